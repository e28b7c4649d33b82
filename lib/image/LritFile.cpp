#include "image/LritFile.h"

#include "base/Zol.h"
#include "image/Image.h"

namespace ZOL {

LritFile::LritFile() : opened(false) { clearSegment(); init(); }
LritFile::LritFile(const char* name) : LritFile() { open(name); }
LritFile::~LritFile() { opened = false; }

int LritFile::init() {
  opened = false;
  bytes = 0;
  hdr_len = -1;
  xdir = ydir = 1;
  return 1;
}

int LritFile::clearSegment() {
  type = len = 0;
  data_type = bits_pixel = ncol = nrow = nseg = seg = compress = 0;
  pname[0] = info[0] = '\0';
  cfac = lfac = coff = loff = lseg = 0;
  got_primary = got_structure = broken = false;
  return 1;
}

int LritFile::open(const char*) { init(); return 0; }
int LritFile::close() { file.close(); opened = false; return 1; }
int LritFile::getHeader() { return 0; }
int LritFile::readHeader(Image&) { return 0; }
int LritFile::read(Image&) { return 0; }
int LritFile::readRecordData(int, bool) { return 0; }
int LritFile::takeRecord(int) { return 0; }
int LritFile::setNavigation(Image&) { return 0; }
int LritFile::readRaw(Image&) { return 0; }
int LritFile::readJpeg(Image&) { return 0; }

}  // namespace ZOL
