#include "image/GifFile.h"

#include "base/Zol.h"

namespace ZOL {

int GifFile::refuse() {
  Zol::outWarning("GIF files are not supported\n");
  return 0;
}

GifFile::GifFile() : access(0), opened(false) {}

GifFile::GifFile(const char*, int acc) : access(acc), opened(false) { refuse(); }

GifFile::~GifFile() {}

int GifFile::init() { return refuse(); }
int GifFile::open(const char*, int acc) {
  access = acc;
  opened = false;
  return refuse();
}
int GifFile::close() { return refuse(); }
int GifFile::setInterlace(int) { return refuse(); }
int GifFile::write(Image&) { return refuse(); }
int GifFile::read(Image&) { return refuse(); }
int GifFile::write(const char*) { return refuse(); }
int GifFile::outCode(unsigned) { return refuse(); }
int GifFile::clearTable() { return refuse(); }
int GifFile::readData() { return refuse(); }
int GifFile::pushPix(int) { return refuse(); }
int GifFile::popPix() { return refuse(); }

}  // namespace ZOL
