// How an open file looks from outside: its length and the times it was last written and changed.
#pragma once

#include <cstdint>
#include <cstdio>

struct stat;

namespace ZOL {

// A reader takes a look before it reads and another after: two looks that differ tell that the file
// was written over, cut or grown in between, and what was read may mix the old file and the new one.
// The look is the file's length, its last write (modification) and its last change (a write, or its
// times or attributes set), each to the nanosecond: a writer that puts the modification time back
// still moves the change time. It is the look of the file open, not of its name: a file moved over
// the name is another file.
//
// Two writes within the clock tick of the file system may leave the same times. Kernels that give a
// file finer times once they were looked at (Linux 6.13 and later on the common file systems) tell
// every write after a look; on others, a write in the same tick as the look goes unseen.
//
// Taking a name away from a file moves its change time too (removed, renamed, another file renamed
// over the name), while its length, its modification time and what it holds stand: a reader that
// finds only the change time moved asks whether its name still leads to the file it read (sameFile)
// before it takes the change for a write.
class FileLook {
public:
  FileLook() = default;
  // The look of the file open on fp. A stream that is not on a regular file (a pipe, a terminal, a
  // device) or none at all gives a look that is not known.
  static FileLook of(FILE* fp);
  // The look of the regular file the name leads to now (through links); not known when it leads to
  // none (missing, a folder, a FIFO, a device).
  static FileLook ofName(const char* name);

  bool known() const { return size >= 0; }
  int64_t length() const { return size; }  // -1 when not known
  // Both looks are of one file (device and inode), whatever it holds.
  bool sameFile(const FileLook& o) const { return known() && o.known() && device == o.device && inode == o.inode; }
  // The same length and modification time: only the change time may differ.
  bool sameContent(const FileLook& o) const {
    return size == o.size && modified == o.modified && modifiedNs == o.modifiedNs;
  }
  bool operator==(const FileLook& o) const {
    return size == o.size && modified == o.modified && modifiedNs == o.modifiedNs && changed == o.changed &&
           changedNs == o.changedNs;
  }
  bool operator!=(const FileLook& o) const { return !(*this == o); }

private:
  static FileLook ofStatus(const struct stat& st);  // not known unless a regular file

  int64_t size = -1;
  uint64_t device = 0, inode = 0;
  int64_t modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
};

}  // namespace ZOL
