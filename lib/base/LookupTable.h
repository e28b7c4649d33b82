// The look-up tables of the database path as their readers open them, and the tables found unreadable.
#pragma once

#include <string>

namespace ZOL {

class File;
class String;

// A table ("variable.lup", "units.lup", "grib_var.lup", "mod_name.lup", "model.lup", "name.cnv" ...)
// is read from its start at every look-up that its reader's own cache cannot answer, so a table that
// cannot answer would be tried, and warned of, once per field or parameter. A table that cannot be
// opened (not there, no rights, a folder), is not a regular file (a FIFO, which would keep the
// reader waiting for a writer, a socket, a device such as /dev/zero), or runs past the line
// readers' limit without a line end is unreadable for the rest of the run: it is tried once, its
// reader warns once, and later opens are refused without a word. A table is known by its path and
// by what stands there (the file's identity, size and time): a table put right, or one that appears
// where none was, is tried again.
class LookupTable {
public:
  enum Open { KNOWN = -1, REFUSED = 0, OPENED = 1 };
  static constexpr int kMaxKnown = 64;  // unreadable tables remembered

  // Opens the table named `table` in the database path for reading; path gets where it was looked
  // for. OPENED; REFUSED the first time it cannot be read (its reader warns, with reason(path));
  // KNOWN when it was found unreadable before (its reader says nothing more).
  static Open open(const char* table, File& file, String& path);
  // The same for a table whose path its reader found itself.
  static Open openPath(const char* path, File& file);
  // Closes a table opened here; a table whose reading gave up on a line without end is unreadable
  // from then on.
  static void close(const char* path, File& file);
  // Why the table at path cannot be read ("not a regular file", "no line end within N characters",
  // the system's reason for a failed open), empty when nothing is known against it as it stands now.
  static std::string reason(const char* path);
  // Forgets every table found unreadable.
  static void forget();
};

}  // namespace ZOL
