// Skyfold satellite files: a header of blank-separated tokens ended by "end", then 8-bit rows.
#pragma once

#include "base/Date.h"
#include "base/File.h"
#include "base/String.h"

namespace ZOL {

class Image;

// The header tokens are also the first bytes of the raster's first row: those pixels read as 0.
// Tokens: "id" description, "x" width (and bytes per row), "y" height, "pl" Lambert conformal,
// "lat"/"lon" centre, "range" cells of 0.08, "ref1".."ref4" reference point and projection
// parameters, "f..." date (seconds since 1970 from the fourth character), "end"; "ssn", "sln",
// "esn", "eln", "sr" and "lr" are recognised and not used.
//
// The caller may give a domain text (in place of the header's), a calibration (the image's value
// table) and the map-line removal flag, between open and read.
class SatSkyFile {
public:
  static constexpr int kMaxTokens = 30;
  static constexpr int kTokenSize = 500;

  SatSkyFile();
  SatSkyFile(const char* name, int mode);
  ~SatSkyFile();
  SatSkyFile(const SatSkyFile&) = delete;
  SatSkyFile& operator=(const SatSkyFile&) = delete;

  int init();
  int open(const char* name, int mode);  // opens "rb"; 1, or 0 when the file cannot be opened
  int close();
  bool isOpen() const { return opened; }
  int rewind();  // back to the start, then past two lines

  int setCalibration(const char* text);
  int setDomain(const char* text);
  int setMapRemove(int flag);

  // 1 when the header was read and names an image of a size that can be held; else 0 with a warning.
  int readHeader(Image& image);
  // 1 when every pixel was read; 0 when nothing is open, the pixels cannot be had, or the file ends
  // early (the remaining pixels then repeat the last octet read, with a warning).
  int readData(Image& image);
  int read(Image& image);

private:
  int ver;
  int type;
  File file;
  bool opened;
  Date date;
  String domain;
  String calib;
  int map;
  int blkwht;
};

}  // namespace ZOL
