#include "image/TiffFile.h"

#include "base/Zol.h"

namespace ZOL {

int TiffFile::refuse() {
  Zol::outWarning("TIFF files are not supported\n");
  return 0;
}

TiffFile::TiffFile() : opened(false) {}
TiffFile::TiffFile(const char*, int) : opened(false) { refuse(); }

TiffFile::~TiffFile() {}

int TiffFile::init() { return refuse(); }
int TiffFile::open(const char*, int) { return refuse(); }
int TiffFile::close() { return refuse(); }
int TiffFile::read(Image&) { return refuse(); }
int TiffFile::write(Image&) { return refuse(); }

}  // namespace ZOL
