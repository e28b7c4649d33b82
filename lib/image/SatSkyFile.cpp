#include "image/SatSkyFile.h"

#include "base/Zol.h"

namespace ZOL {

int SatSkyFile::refuse() {
  Zol::outWarning("Skyfold files are not supported\n");
  return 0;
}

SatSkyFile::SatSkyFile() : opened(false) {}
SatSkyFile::SatSkyFile(const char*, int) : opened(false) { refuse(); }

SatSkyFile::~SatSkyFile() {}

int SatSkyFile::init() { return refuse(); }
int SatSkyFile::open(const char*, int) { return refuse(); }
int SatSkyFile::close() { return refuse(); }
int SatSkyFile::rewind() { return refuse(); }
int SatSkyFile::setCalibration(const char*) { return refuse(); }
int SatSkyFile::setDomain(const char*) { return refuse(); }
int SatSkyFile::setMapRemove(int) { return refuse(); }
int SatSkyFile::readHeader(Image&) { return refuse(); }
int SatSkyFile::readData(Image&) { return refuse(); }
int SatSkyFile::read(Image&) { return refuse(); }

}  // namespace ZOL
