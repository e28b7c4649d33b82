// Reader of the fixed-column station database files ("sao.cty", "rad.cty").
#pragma once

#include "base/File.h"

namespace ZOL {

class CityData;

// One station per line of 59 bytes with its newline: name (15 columns), state, region, identifier,
// a flag, the priority with a flag right after it, latitude, longitude, elevation, WMO number and a
// trailing number. A line that does not hold a station is skipped with a warning, so one damaged line
// does not hide the stations after it.
class CityFile {
public:
  static constexpr int kLineBytes = 59;   // one record with its newline
  static constexpr int kMaxLine = 119;    // longest line read; a longer one loses its tail
  static constexpr int kMinItems = 11;    // every item but the trailing number

  CityFile();
  explicit CityFile(const char* name);
  CityFile(const char* name, int mode);
  ~CityFile();
  CityFile(const CityFile&) = delete;
  CityFile& operator=(const CityFile&) = delete;

  // Mode 0 reads, 1 writes; any other mode answers 0. The record count is the file size over 59.
  // A database is read only from a regular file: a FIFO, a socket or a device is refused at once
  // (openFailure then says "not a regular file"), and so is a folder (errno EISDIR).
  int open(const char* name, int mode);
  int open(const char* name) { return open(name, 0); }
  bool isOpen() const { return opened; }
  // Why the last open failed, for err the errno taken right after it (as File::openFailure).
  const char* openFailure(int err) const { return file.openFailure(err); }
  int getNum() const { return num; }
  int rewind();
  int close();

  // The next station into d: 1, or 0 when nothing is open or no station line is left. Fields the
  // line does not fill (the trailing number may be absent) keep their values.
  int read(CityData& d);

  // Scans one station line into d (the same rules as read); 1 when it held a station. A bad line
  // leaves d unchanged.
  static int scanLine(const char* line, CityData& d);

private:
  File file;
  int num;
  bool opened;
  int line_no;  // lines read since the open or the last rewind, for the warnings
};

}  // namespace ZOL
