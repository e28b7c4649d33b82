#include "image/LritFile.h"

#include "base/Zol.h"

namespace ZOL {

int LritFile::refuse() {
  Zol::outWarning("LRIT files are not supported\n");
  return 0;
}

LritFile::LritFile() : opened(false) {}
LritFile::LritFile(const char*) : opened(false) { refuse(); }

LritFile::~LritFile() {}

int LritFile::init() { return refuse(); }
int LritFile::open(const char*) { return refuse(); }
int LritFile::close() { return refuse(); }
int LritFile::getHeader() { return refuse(); }
int LritFile::readHeader(Image&) { return refuse(); }
int LritFile::read(Image&) { return refuse(); }

}  // namespace ZOL
