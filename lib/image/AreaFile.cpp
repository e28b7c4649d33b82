#include "image/AreaFile.h"

#include "base/Zol.h"

namespace ZOL {

int AreaFile::refuse() {
  Zol::outWarning("AREA files are not supported\n");
  return 0;
}

AreaFile::AreaFile() : opened(false) {}

AreaFile::~AreaFile() {}

int AreaFile::init() { return refuse(); }
int AreaFile::open(const char*) { return refuse(); }
int AreaFile::close() { return refuse(); }
int AreaFile::rewind() { return refuse(); }
int AreaFile::readHeader() { return refuse(); }
int AreaFile::readHeader(Image&) { return refuse(); }
int AreaFile::readData(Image&) { return refuse(); }
int AreaFile::read(Image&) { return refuse(); }
int AreaFile::calcDomain(DomainVal&) { return refuse(); }
int AreaFile::getImageDate(Date&) { return refuse(); }
int64_t AreaFile::getImageDate() { return refuse(); }
int AreaFile::getComment(String&) { return refuse(); }
int AreaFile::readByte() { return refuse(); }
int AreaFile::readWord() { return refuse(); }
int AreaFile::getSync() { return refuse(); }
int AreaFile::print() { return refuse(); }
int AreaFile::printNav() { return refuse(); }
int AreaFile::printGvar() { return refuse(); }

}  // namespace ZOL
