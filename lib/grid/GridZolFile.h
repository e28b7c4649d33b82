// The system's own grid format "ZOLGRID": a few text header lines (magic, date label, description,
// codes of forecast time, level and variable, map domain) and the values as text or as big-endian
// 32-bit floats.
#pragma once

#include <cstdint>

#include "base/Date.h"
#include "base/File.h"
#include "base/HeaderLine.h"
#include "base/OutputFile.h"
#include "base/String.h"

namespace ZOL {

class DomainVal;
class Grid;

// Layout written by default (version 4):
//   "ZOLGRID4B" (binary values) or "ZOLGRID4" (text values)
//   the date label
//   the description
//   "source version model type ltype level fore var[:units]"
//   the domain text
//   the values row by row from the northern row, each row from column 0: nx * ny big-endian floats
//   and one newline, or one number a line.
// Version 3 starts with a bare "ZOLGRID", marks the value encoding by a "3-" (binary) or "2-"
// (text) in front of the description, and keeps the old domain line ("PS 40 -100 0.4 0.4 50 40");
// a "4-" there names an external value file on the line after the domain. Version 2 has no prefix
// (text values), version 1 neither a codes line, and its centre longitudes count west.
class GridZolFile {
public:
  static constexpr int TEXT = 1;
  static constexpr int BINARY = 2;
  static constexpr int EXTERNAL = 3;  // reading only

  static constexpr int kFormatLen = 15;   // a value format keeps 14 characters
  static constexpr int kMagicLine = 150;  // the first line keeps 149
  static constexpr int kDomainLine = HeaderLine::kDomainLine;
  static constexpr int kUnitsLen = 29;    // units written on the codes line

  GridZolFile();
  explicit GridZolFile(const char* name);
  GridZolFile(const char* name, int access, int type);
  ~GridZolFile();
  GridZolFile(const GridZolFile&) = delete;
  GridZolFile& operator=(const GridZolFile&) = delete;

  int init();  // version 4, the default value format
  // access 0 reads, 1 writes (through a temporary name that takes the final name once the grid was
  // written whole); type 1 text, 2 binary values (0 counts as text; a file read tells its own).
  // A name that opens no regular file, and standard input that is a folder, are refused with one
  // warning naming it and the reason ("Grid file -: Is a directory").
  int open(const char* name, int access, int type);
  int open(const char* name) { return open(name, 0, 0); }
  bool isOpen() const { return opened; }
  // Closes the file; a file opened for writing whose grid was not written whole is discarded.
  int close();

  int read(Grid& grid);  // readHdr, then readData
  int read(const char* name, int type, Grid& grid);
  // The header lines into the grid's labels, date, variable specification and domain; 0 (the grid
  // as it was) for a file that is not one of these, or a header that cannot be read whole.
  int readHdr(Grid& grid);
  // The values after a successful readHdr; 0 for a body that is short or cannot be parsed (the
  // values read so far stay in the grid, the rest missing).
  int readData(Grid& grid);
  // The grid in the version set; 1 only when every line, the close and the rename succeeded.
  int write(Grid& grid);
  int write(const char* name, int type, Grid& grid);

  int setVer(int v);  // 3 or 4; 0 for any other version, which nothing could read back
  int getVer() const { return ver; }
  int getType() const { return type; }
  // A printf format of one floating conversion for text values ("%10.3f"); empty for "%14.8e".
  // 0, format unchanged, for a text that is not one.
  int setFormat(const char* f);
  const char* getFormat() const { return format; }
  int print() const;

private:
  // One header line (HeaderLine::read), named `which` in the warning for a line refused.
  int readLine(char* buf, int size, const char* which);
  int readOldDomain(const char* line, DomainVal& dv);  // 1, 0 unreadable, -1 a number out of range
  int outOfRange(const char* what, const char* line);  // the warning; 0
  int readBinary(Grid& grid);
  int readText(Grid& grid);
  int readExternal(Grid& grid);
  int writeHeader(Grid& grid, String& head);
  int writeValues(Grid& grid);

  File file;
  OutputFile output;  // the file being written
  String name;        // the name given to open, for resolving an external value file
  int access;
  Date date;
  int ver;
  int type;
  char format[kFormatLen];
  bool opened;
  bool header;  // readHdr succeeded and the values wait
};

}  // namespace ZOL
