// The system's own image format "ZOLIMG": text header lines, optional value and cutoff blocks, and
// 8-bit pixels raw or as a run of independent zlib streams.
#pragma once

#include <cstdint>

#include "base/Date.h"
#include "base/File.h"
#include "base/HeaderLine.h"
#include "base/OutputFile.h"
#include "base/String.h"
#include "image/Image.h"

namespace ZOL {

// Layout of a file:
//   "ZOLIMG" and flag letters ('4' version 4, 'Z' compressed pixels, 'V' value block, 'C' cutoff block,
//   '*' pixels in an external file), the date label line, the description line, the domain line
//   (a domain text, a version 3 projection line, or width and height), the big-endian value block
//   (256 floats), the big-endian cutoff block (16-bit base, count, bounds), then width * height pixel
//   bytes, raw or cut into 10000-byte blocks that are each one complete zlib stream.
class ImgZolFile {
public:
  static constexpr int kBlockSize = 10000;     // pixel bytes per compressed stream
  static constexpr int kOutSize = 12000;       // a compressed block never exceeds this
  static constexpr int kDateLine = 80;         // the date and description lines keep 79 characters
  static constexpr int kDomainLine = HeaderLine::kDomainLine;
  // The pixel forms (the type argument of open).
  static constexpr int PLAIN = 1;
  static constexpr int COMPRESSED = 2;

  ImgZolFile();
  ~ImgZolFile();
  ImgZolFile(const ImgZolFile&) = delete;
  ImgZolFile& operator=(const ImgZolFile&) = delete;

  int open(const char* name, int access, int type);
  int open(const char* name, int access) { return open(name, access, 0); }
  int open(const char* name) { return open(name, FileAttr::READ, 0); }
  bool isOpen() const { return opened; }
  // Closes the file. A file being written whose write did not complete is discarded.
  int close();

  int readHeader(Image& img);
  int readData(Image& img);
  int read(Image& img);
  int read(const char* name, Image& img);
  int write(Image& img);
  int write(const char* name, int type, Image& img);
  int setVer(int v) {
    ver = v;
    return 1;
  }
  const Date& getDate() const { return date; }

private:
  // One header line (HeaderLine::read), named `which` in the warning for a line refused.
  int readLine(char* buf, int size, const char* which);
  int readDomainLine(DomainVal& dv);  // 1, 0 unreadable, HeaderLine::REFUSED refused
  int readBlocks(Image& img);
  int readRaw(File& in, Image& img, const char* what);
  int readCompressed(Image& img);
  int readExternal(Image& img);
  int writeHeader(Image& img, String& head);
  int writeBlocks(Image& img);
  int writePixels(Image& img);
  int writeCompressed(Image& img);

  int type;
  int dtype;
  int ver;
  int access;
  File file;
  Date date;
  bool opened;
  String name;       // the name given to open, for resolving an external pixel file
  OutputFile output;  // a file being written lives under a temporary name until it is complete
};

}  // namespace ZOL
