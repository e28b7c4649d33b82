#include "image/SatSkyFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Limits.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "image/Image.h"
#include "image/PlainRaster.h"
#include "image/SatTool.h"

namespace ZOL {

namespace {

// Cells of the Lambert conformal and "range" views, in 100 km.
constexpr float kLambertCell = 0.08f;
// Pixels above this are map lines drawn into the picture.
constexpr int kMapLine = 250;

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The integer or number right after a prefix; false when none follows.
bool intAfter(const char* text, size_t skip, int& v) {
  if (std::strlen(text) <= skip) return false;
  char* end = nullptr;
  long n = std::strtol(text + skip, &end, 10);
  if (end == text + skip || n < -2147483647L || n > 2147483647L) return false;
  v = int(n);
  return true;
}

bool floatAfter(const char* text, size_t skip, float& v) {
  if (std::strlen(text) <= skip) return false;
  char* end = nullptr;
  float f = std::strtof(text + skip, &end);
  if (end == text + skip) return false;
  v = f;
  return true;
}

}  // namespace

SatSkyFile::SatSkyFile() : ver(1), type(0), opened(false), map(0), blkwht(0) { init(); }

SatSkyFile::SatSkyFile(const char* name, int mode) : SatSkyFile() { open(name, mode); }

SatSkyFile::~SatSkyFile() { close(); }

int SatSkyFile::init() {
  ver = 1;
  opened = false;
  domain.copy("");
  calib.copy("");
  map = 0;
  blkwht = 0;
  return 1;
}

int SatSkyFile::open(const char* name, int mode) {
  if (!name || !file.open(name, "rb")) return 0;
  type = mode;
  ver = 1;
  opened = true;
  return 1;
}

int SatSkyFile::close() {
  if (file.isOpen()) file.close();
  opened = false;
  return 1;
}

int SatSkyFile::rewind() {
  file.rewind();
  file.skipLine();
  file.skipLine();
  return 1;
}

int SatSkyFile::setCalibration(const char* text) {
  calib.copy(text ? text : "");
  return 1;
}

int SatSkyFile::setDomain(const char* text) {
  domain.copy(text ? text : "");
  return 1;
}

int SatSkyFile::setMapRemove(int flag) {
  map = flag;
  return 1;
}

int SatSkyFile::readHeader(Image& image) {
  if (!opened) return 0;
  image.init();
  image.setSource(1);
  image.setDepth(8);
  image.setBitsPixel(8);
  DomainVal dv;
  dv.proj = DomainVal::PIXEL;
  dv.clat = 0;
  dv.clon = 0;
  dv.dx = 1;
  dv.dy = 1;

  char token[kTokenSize + 1];
  int known = 0;
  bool ended = false;
  int rowBytes = 0;
  for (int n = 0; n < kMaxTokens; n++) {
    if (file.scanf("%500s", token) != 1) break;
    int iv = 0;
    float fv = 0;
    bool ok = true;
    if (std::strcmp(token, "end") == 0) {
      ended = true;
    } else if (startsWith(token, "id")) {
      image.setInfo(token + 2);
    } else if (std::strcmp(token, "pl") == 0) {
      dv.proj = DomainVal::LAMB;
      dv.dx = dv.dy = kLambertCell;
    } else if (std::strcmp(token, "range") == 0) {
      dv.dx = dv.dy = kLambertCell;
    } else if (startsWith(token, "lat") && floatAfter(token, 3, fv)) {
      dv.clat = fv;
    } else if (startsWith(token, "lon") && floatAfter(token, 3, fv)) {
      dv.clon = fv;
    } else if (startsWith(token, "ref1") && floatAfter(token, 4, fv)) {
      dv.plat = fv;
    } else if (startsWith(token, "ref2") && floatAfter(token, 4, fv)) {
      dv.plon = fv;
    } else if (startsWith(token, "ref3") && floatAfter(token, 4, fv)) {
      dv.param[0] = fv;
    } else if (startsWith(token, "ref4") && floatAfter(token, 4, fv)) {
      dv.param[1] = fv;
    } else if ((startsWith(token, "ssn") || startsWith(token, "sln") || startsWith(token, "esn") ||
                startsWith(token, "eln")) && floatAfter(token, 3, fv)) {
      // start and end sample and line: not needed for the picture
    } else if ((startsWith(token, "sr") || startsWith(token, "lr")) && floatAfter(token, 2, fv)) {
      // resolutions: not needed for the picture
    } else if (token[0] == 'x' && intAfter(token, 1, iv)) {
      rowBytes = iv;
      image.setWidth(iv);
      dv.nx = iv;
    } else if (token[0] == 'y' && intAfter(token, 1, iv)) {
      image.setHeight(iv);
      dv.ny = iv;
    } else if (token[0] == 'f') {
      // "fld" and the seconds since 1970
      long long secs = 0;
      char* end = nullptr;
      if (std::strlen(token) > 3) secs = std::strtoll(token + 3, &end, 10);
      if (end && end != token + 3) image.setDate(long(secs));
      else ok = false;
    } else {
      ok = false;
    }
    if (ok) known++;
    if (ended) break;
  }
  if (!ended && known <= 2) {
    Zol::outWarning("SatSkyFile::read: Unable to determine image parameters\n");
    return 0;
  }
  SatTool::addCalibration(image, calib.get());
  if (domain.length() > 0) {
    DomainTool::decode(dv, domain.get());
  } else {
    const char* text = Zol::getResrc("grid_domain");
    if (text) DomainTool::decode(dv, text);
  }
  image.setDomain(dv);
  // A row holds at least the image's width, whatever the header and the domain said, so that no
  // pixel lies beyond its row.
  int width = image.getWidth();
  image.setBytesLine(rowBytes > width ? rowBytes : width);
  if (!Limits::isSizeAllowed(width, image.getHeight()) ||
      !Limits::isSizeAllowed(image.getBytesLine(), image.getHeight())) {
    Zol::outWarning("SatSkyFile::read: image size %d x %d cannot be read\n", width, image.getHeight());
    return 0;
  }
  unsigned char separator;
  file.read(&separator, 1);
  return 1;
}

int SatSkyFile::readData(Image& image) {
  if (!opened) return 0;
  int64_t h = file.tell();
  if (h < 0) h = 0;
  int width = image.getWidth();
  int height = image.getHeight();
  // The header stands in the first pixels of row 0; every other pixel is an octet of the file.
  if (width > 0 && height > 0 &&
      !PlainRaster::fits("SatSkyFile::read", file.bytesLeft(),
                         int64_t(width) * height - (h < width ? h : int64_t(width))))
    return 0;
  if (!image.allocData() || !image.validData()) return 0;
  int last = 0;  // the last octet read fills what a short file lacks
  bool shortData = false;
  for (int y = 0; y < height; y++) {
    unsigned char* row = image.getRowData(y);
    if (!row) break;
    // The header is the start of the first row: those pixels are 0.
    int x = 0;
    if (y == 0) {
      x = h < width ? int(h) : width;
      std::memset(row, 0, size_t(x));
    }
    if (!shortData) {
      int n = file.read(row + x, width - x);
      int got = n > 0 ? n : 0;
      if (got > 0) last = row[x + got - 1];
      x += got;
      if (x < width) shortData = true;
    }
    if (x < width) std::memset(row + x, last, size_t(width - x));
  }
  if (blkwht) {
    for (int y = 0; y < height; y++) {
      unsigned char* row = image.getRowData(y);
      for (int x = 0; row && x < width; x++)
        if (row[x] == 0) row[x] = 255;
    }
  }
  if (map) {
    // A map line takes the value before it, so a run of line pixels takes the value before the run.
    for (int y = 0; y < height; y++) {
      unsigned char* row = image.getRowData(y);
      for (int x = 0; row && x < width; x++)
        if (row[x] > kMapLine) row[x] = x > 0 ? row[x - 1] : 0;
    }
  }
  if (shortData) {
    Zol::outWarning("SatSkyFile::read: image data end early\n");
    return 0;
  }
  return 1;
}

int SatSkyFile::read(Image& image) {
  if (!opened || !readHeader(image)) return 0;
  return readData(image);
}

}  // namespace ZOL
