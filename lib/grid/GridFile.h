// The grid file front end: one grid read from or written to a file in the own grid format or GRIB,
// the format chosen by a type code or recognised from the file's first bytes.
#pragma once

#include "grid/GribFile.h"
#include "grid/GridZolFile.h"

namespace ZOL {

class Filename;
class Grid;
class Grids;
class GridSpec;

// Type codes: 0 recognise by content (reading only), 1 own format with values as text, 2 own format
// with big-endian binary values, 3 netCDF (recognised, refused), 4 GRIB. One reader object per format;
// the object of the current type does the work, and every operation answers 1 for done and 0 for
// refused or failed.
class GridFile {
public:
  static constexpr int RECOGNISE = 0;
  static constexpr int ZOL_TEXT = 1;
  static constexpr int ZOL_BINARY = 2;
  static constexpr int NETCDF = 3;
  static constexpr int GRIB = 4;
  static constexpr int kCheckBytes = 200;  // how far the content test looks

  GridFile();
  GridFile(const char* name, int access, int type);
  GridFile(Filename& fn, int access, int type);
  explicit GridFile(const char* name);
  explicit GridFile(Filename& fn);
  ~GridFile();
  GridFile(const GridFile&) = delete;
  GridFile& operator=(const GridFile&) = delete;

  int initClass();  // GRIB files are read through their header files
  int init();       // type 0, subtype 1, closed

  // The type code of an existing file from its first bytes: "ZOLGRID" 1, "CDF" 3, "GRIB" anywhere
  // in them 4, anything else 0; a standard stream counts as an own text file.
  static int checkType(const char* name);

  int open(const char* name, int access, int type);
  int open(Filename& fn, int access, int type);  // GRIB through the header file the convention names
  int open(const char* name) { return open(name, 0, 0); }
  int open(Filename& fn) { return open(fn, 0, 0); }
  int close();
  int rewind();

  int write(Grid& grid);
  // Opens, writes and closes; 1 when the grid reached the file whole.
  int write(const char* name, int type, Grid& grid);
  int write(const char* name, Grid& grid) { return write(name, ZOL_BINARY, grid); }

  int read(Grid& grid);
  int read(const char* name, Grid& grid);
  int read(const char* name, int type, Grid& grid);
  int peek(Grid& grid);  // GRIB: the next field's description; own format: the whole grid
  int readHdr(Grid& grid);
  int readData(Grid& grid);
  // GRIB only: every field, the field a selector names, the field a selector text names.
  int read(Grids& grids);
  int read(GridSpec& spec, Grid& grid);
  int read(Grid& grid, const char* spec);

  int useHdrFile(bool flag);
  int setFormat(const char* f) { return zol.setFormat(f); }
  int setVer(int v) { return zol.setVer(v); }
  int setMaxBad(int n) {
    max_bad = n;
    return grib.setMaxBad(n);
  }
  int setMissValue(float v) { return grib.setMissValue(v); }
  int setValueBits(int n) { return grib.setValueBits(n); }
  // Comma-separated words, any case: "nohdr", "usehdr", "max_bad=n" (5 when n is missing or not
  // positive); others are ignored.
  int setParam(const char* words);

  bool isOpen() const { return opened; }
  int getType() const { return type; }
  bool isHdrFile() const { return use_header != 0; }
  int getMaxBad() const { return max_bad; }  // the last limit set here, -9999 before
  int print() const;

private:
  int openType(const char* name, Filename* fn, int access, int type);
  static bool refused(const char* name, String& why);
  // The answer of a GRIB read of one grid: 1 only when the grid holds values.
  static int gribValues(int answer, const Grid& grid);

  int type;
  int subtype;
  int access;
  bool opened;
  int use_header;
  int max_bad;
  GridZolFile zol;
  GribFile grib;
};

}  // namespace ZOL
