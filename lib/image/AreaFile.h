// McIDAS AREA satellite files: directory, navigation block, calibration and pixel lines.
#pragma once

#include <cstdint>

namespace ZOL {

class Date;
class DomainVal;
class Image;
class String;

// Holds the place of the AREA reader in the satellite file front end with the reader's interface.
// This build does not read AREA files: every operation prints the warning
// "AREA files are not supported" and answers 0; construction, destruction and the isOpen() query
// stay silent so that holding the reader costs nothing.
class AreaFile {
public:
  AreaFile();
  ~AreaFile();
  AreaFile(const AreaFile&) = delete;
  AreaFile& operator=(const AreaFile&) = delete;

  int init();
  int open(const char* name);
  int close();
  int rewind();
  int readHeader();
  int readHeader(Image& image);
  int readData(Image& image);
  int read(Image& image);
  int calcDomain(DomainVal& v);
  int getImageDate(Date& d);
  int64_t getImageDate();
  int getComment(String& s);
  int readByte();
  int readWord();
  int getSync();
  int print();
  int printNav();
  int printGvar();
  bool isOpen() const { return opened; }

private:
  static int refuse();

  bool opened;
};

}  // namespace ZOL
