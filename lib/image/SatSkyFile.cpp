#include "image/SatSkyFile.h"

#include "image/Image.h"

namespace ZOL {

SatSkyFile::SatSkyFile() { init(); }
SatSkyFile::SatSkyFile(const char* name, int mode) : SatSkyFile() { open(name, mode); }
SatSkyFile::~SatSkyFile() { close(); }

int SatSkyFile::init() {
  ver = 1;
  type = 0;
  opened = false;
  domain.copy("");
  calib.copy("");
  map = 0;
  blkwht = 0;
  return 1;
}

int SatSkyFile::open(const char*, int) { return 0; }
int SatSkyFile::close() { file.close(); opened = false; return 1; }
int SatSkyFile::rewind() { return 1; }
int SatSkyFile::setCalibration(const char* text) { calib.copy(text ? text : ""); return 1; }
int SatSkyFile::setDomain(const char* text) { domain.copy(text ? text : ""); return 1; }
int SatSkyFile::setMapRemove(int flag) { map = flag; return 1; }
int SatSkyFile::readHeader(Image&) { return 0; }
int SatSkyFile::readData(Image&) { return 0; }
int SatSkyFile::read(Image&) { return 0; }

}  // namespace ZOL
