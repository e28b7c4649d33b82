// AREA files: byte order, directory, navigation block, image header and pixel lines.
#include "image/AreaFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/Block.h"
#include "base/Date.h"
#include "base/DateTool.h"
#include "base/Limits.h"
#include "base/Octets.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "image/Image.h"
#include "image/SatTool.h"

namespace ZOL {

namespace {

constexpr uint32_t kVersion = 4;                  // word 2 in the file's own order
constexpr uint32_t kVersionReversed = 0x04000000;  // word 2 in the other order
constexpr int kSyncAttempts = 1024;
constexpr unsigned char kSync[8] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
constexpr int kInfraredBand = 8;  // band map value of the infrared channel
// The eight bytes every PNG stream starts with. AREA files are commonly distributed with their lines
// compressed into one PNG stream near the data offset; this reader takes uncompressed lines only.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int64_t kCommentCardBytes = 80;  // one comment card: 80 characters, no line end

bool isGoes(uint32_t satid) { return satid >= 70 && satid <= 79; }

}  // namespace

AreaFile::AreaFile() : file_type(1), swap(Swap::NEVER), opened(false) {
  memset(nav_type, 0, sizeof nav_type);
  init();
}

AreaFile::~AreaFile() { close(); }

int AreaFile::init() {
  bshift = 0;
  return 0;
}

int AreaFile::open(const char* name) {
  if (opened) close();
  if (!name || !file.open(name, "rb")) return 0;
  opened = true;
  return 1;
}

int AreaFile::close() {
  if (!opened) return 0;
  file.close();
  opened = false;
  return 1;
}

int AreaFile::rewind() {
  if (!opened) return 0;
  file.rewind();
  return 1;
}

int AreaFile::readByte() {
  unsigned char c;
  return opened && file.read(&c, 1) == 1 ? int(c) : -1;
}

int AreaFile::readWord() {
  unsigned char b[4];
  if (!opened || file.read(b, 4) != 4) return 0;
  return int(Octets::getU(b, 4));
}

int AreaFile::getSync() {
  for (int attempt = 0; attempt < kSyncAttempts; attempt++) {
    int i = 0;
    for (; i < 8; i++) {
      int c = readByte();
      if (c < 0) return 0;
      if (c != kSync[i]) break;  // this byte ends the attempt; the next one starts afresh
    }
    if (i == 8) return 1;
  }
  return 0;
}

int AreaFile::readHeader() {
  if (!opened) return 0;
  // Words 1 and 2 first: the version word tells the byte order, or that the file is sync-framed.
  Block head;
  if (!head.read(file, 8, "AreaFile: directory")) return 0;
  unsigned char bytes[AreaDir::kBytes];
  memcpy(bytes, head.data(), 8);
  uint32_t version;
  memcpy(&version, bytes + 4, 4);
  if (version == kVersion) {
    file_type = 1;
    swap.init(Swap::NEVER);
  } else if (version == kVersionReversed) {
    file_type = 2;
    swap.init(Swap::ALWAYS);
  } else {
    file_type = 0;
    swap.init(Swap::MachStand_DataRev);
    if (!getSync()) return 0;
  }
  Block rest;
  if (!rest.read(file, AreaDir::kBytes - 8, "AreaFile: directory")) return 0;
  memcpy(bytes + 8, rest.data(), AreaDir::kBytes - 8);
  dir.set(bytes, swap);
  if (Zol::isDebug(1)) dir.print();
  if (file_type == 0 && !getSync()) return -1;
  return readNavigation();
}

int AreaFile::readNavigation() {
  // The navigation block lies where word 35 says (right after the directory when it says nothing);
  // in the sync-framed variant it follows the second sync pattern.
  if (file_type != 0 && dir.navkey2 != 0 && file.seek(int64_t(dir.navkey2), SEEK_SET) != 0) return 0;
  Block head;
  if (!head.read(file, 4, "AreaFile: navigation block")) return 0;
  memcpy(nav_type, head.data(), 4);
  nav_type[4] = '\0';
  for (int i = 3; i >= 0 && (nav_type[i] == ' ' || nav_type[i] == '\0'); i--) nav_type[i] = '\0';
  Zol::outDebug(2, "Nav type: %s\n", nav_type);

  if (strcmp(nav_type, "GVAR") != 0) {
    Zol::outDebug(1, "Generic Navigation: %4.4s\n", nav_type);
    Block rest;
    if (!rest.read(file, AreaNav::kBytes - 4, "AreaFile: navigation block")) return 0;
    unsigned char block[AreaNav::kBytes];
    memcpy(block, head.data(), 4);
    memcpy(block + 4, rest.data(), AreaNav::kBytes - 4);
    nav.set(block, swap);
    if (Zol::isDebug(1)) nav.print();
    return 1;
  }

  Zol::outDebug(1, "GVAR Navigation\n");
  constexpr int kRest = (Gvar::kNavWords - 1) * 4;
  Block rest;
  if (!rest.read(file, kRest, "AreaFile: GVAR navigation block")) return 0;
  int words[Gvar::kNavWords];
  memcpy(&words[0], head.data(), 4);
  memcpy(&words[1], rest.data(), kRest);
  swap.swap4(&words[1], Gvar::kNavWords - 1);
  gvar.set(words);
  return 1;
}

int AreaFile::getImageDate(Date& d) {
  int year = int(dir.ndate / 1000) + 1900;
  int month = Const::MISS, day = Const::MISS;
  Date::setJulian(year, int(dir.ndate % 1000), month, day);
  d.set(year, month, day, int(dir.ntime / 10000), int(dir.ntime / 100 % 100), float(dir.ntime % 100));
  return 1;
}

int64_t AreaFile::getImageDate() {
  Date d;
  getImageDate(d);
  return d.getSeconds();
}

int AreaFile::getComment(String& s) {
  char text[sizeof dir.comments + 1];
  memcpy(text, dir.comments, sizeof dir.comments);
  text[sizeof dir.comments] = '\0';
  const char* start = text;
  while (*start == ' ') start++;
  s.copy(start);
  s.trimWS();
  return 1;
}

int AreaFile::readHeader(Image& image) {
  if (readHeader() != 1) return 0;
  image.init();
  if (!Limits::isSizeAllowed(dir.esiz, dir.lsiz)) {
    Zol::outWarning("AreaFile: no image of %u x %u pixels\n", dir.esiz, dir.lsiz);
    return 0;
  }
  image.setDepth(8);
  image.setBitsPixel(8);
  image.setWidth(int(dir.esiz));
  image.setBytesLine(int(dir.esiz));
  image.setHeight(int(dir.lsiz));

  Date date;
  getImageDate(date);
  String label;
  DateTool::createLabel(date, label);
  image.setDate(date);
  image.setDatim(label);

  char info[40] = "";
  if (isGoes(dir.satid)) {
    if (dir.satid == 74) StrLib::copy(info, sizeof info, "GOES 10 ");
    if (dir.satid == 76) StrLib::copy(info, sizeof info, "GOES 11 ");
    if (dir.satid == 78) StrLib::copy(info, sizeof info, "GOES 12 ");
    if (dir.filtmap == 1) StrLib::append(info, sizeof info, "Visible");
    if (dir.filtmap == 4) StrLib::append(info, sizeof info, "Water vapor");
    if (dir.filtmap == kInfraredBand) StrLib::append(info, sizeof info, "Infrared");
    StrLib::trimWS(info);
  }
  if (info[0] != '\0') {
    image.setInfo(info);
  } else {
    String comment;
    getComment(comment);
    image.setInfo(comment);
  }

  DomainVal v;
  if (calcDomain(v)) image.setDomain(v);
  return 1;
}

int AreaFile::readData(Image& image) {
  if (!opened) return 0;
  if ((dir.satid == 70 || dir.satid == 72 || dir.satid == 74 || dir.satid == 76 || dir.satid == 78) &&
      dir.filtmap == kInfraredBand && image.allocValues())
    for (int i = 0; i < Image::kNumValues; i++) image.setValue(i, SatTool::toIRG7Temp(i));
  if (file_type == 0) {
    Zol::outWarning("AreaFile: a sync-framed file carries no pixels this reader takes\n");
    return 0;
  }
  return readPixels(image);
}

bool AreaFile::pngAt(int64_t offset) {
  unsigned char start[sizeof kPngSignature];
  return file.seek(offset, SEEK_SET) == 0 && file.read(start, int(sizeof start)) == int(sizeof start) &&
         memcmp(start, kPngSignature, sizeof start) == 0;
}

// As services distribute them, the data offset points at the comment cards (as many as word 64
// says) and the PNG stream follows the cards; files made otherwise have the stream at the data
// offset itself. The card count comes from the file: cards the file cannot hold are no such layout.
bool AreaFile::dataIsPng() {
  if (dir.navkey < uint32_t(AreaDir::kBytes)) return false;
  if (pngAt(int64_t(dir.navkey))) return true;
  if (dir.ncards == 0 || file.seek(int64_t(dir.navkey), SEEK_SET) != 0) return false;
  const int64_t left = file.bytesLeft();
  const int64_t cards = int64_t(dir.ncards) * kCommentCardBytes;
  return left >= 0 && cards + int64_t(sizeof kPngSignature) <= left && pngAt(int64_t(dir.navkey) + cards);
}

int AreaFile::readPixels(Image& image) {
  // Compressed lines are named for what they are before anything in the directory is weighed
  // against them: neither refused for their size nor taken byte for byte as pixels.
  if (dataIsPng()) {
    Zol::outWarning("AreaFile: AREA data compressed as PNG is not read\n");
    return 0;
  }
  if (dir.bands > 1) {
    Zol::outWarning("AreaFile: %u bands: only single-band files are read\n", dir.bands);
    return 0;
  }
  if (dir.zsiz != 1 && dir.zsiz != 2) {
    Zol::outWarning("AreaFile: %u bytes per element: only 1 or 2 are read\n", dir.zsiz);
    return 0;
  }
  if (!Limits::isSizeAllowed(dir.esiz, dir.lsiz) || image.getWidth() != int(dir.esiz) ||
      image.getHeight() != int(dir.lsiz)) {
    Zol::outWarning("AreaFile: no image of %u x %u pixels\n", dir.esiz, dir.lsiz);
    return 0;
  }
  // The data block starts at the offset word 34 gives from the start of the file, past the
  // directory.
  if (dir.navkey < uint32_t(AreaDir::kBytes) || file.seek(int64_t(dir.navkey), SEEK_SET) != 0) {
    Zol::outWarning("AreaFile: the data block offset %u lies outside the file\n", dir.navkey);
    return 0;
  }
  const int width = int(dir.esiz), height = int(dir.lsiz);
  const int64_t elementBytes = int64_t(width) * dir.zsiz;
  const int64_t lineBytes = elementBytes + dir.yzprefix;
  // Every pixel takes at least one byte of the file: a size the file cannot hold is refused before
  // anything is allocated.
  int64_t left = file.bytesLeft();
  if (left >= 0 && int64_t(width) * height > left) {
    Zol::outWarning("AreaFile: %u x %u pixels cannot come from the %lld bytes left\n", dir.esiz, dir.lsiz,
                    (long long)left);
    return 0;
  }
  if (!image.allocData()) return 0;
  std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[size_t(elementBytes)]);
  std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[size_t(width)]);
  if (!raw || !row) {
    Zol::outError("AreaFile: unable to allocate a line of %lld bytes\n", (long long)lineBytes);
    return 0;
  }
  for (int y = 0; y < height; y++) {
    bool prefixed = dir.yzprefix > 0;
    if (prefixed && file.seek(int64_t(dir.yzprefix), SEEK_CUR) != 0) {
      Zol::outWarning("AreaFile: the file ends after %d of %d lines\n", y, height);
      return 0;
    }
    int got = file.read(raw.get(), int(elementBytes));
    if (got < 0) got = 0;
    int elements = got / int(dir.zsiz);
    memset(row.get(), 0, size_t(width));
    for (int x = 0; x < elements; x++) {
      int v;
      if (dir.zsiz == 1) {
        v = raw[x];
      } else {
        // Two-byte elements hold a 10-bit count times 32 in the file's byte order: the top eight
        // bits of the count are the pixel.
        uint16_t w;
        memcpy(&w, &raw[2 * x], 2);
        swap.swap2(&w);
        v = w >> 7;
      }
      if (prefixed || dir.zsiz == 2) v <<= bshift;
      row[x] = (unsigned char)(v > 255 ? 255 : v);
    }
    image.setRow(y, row.get());
    if (got < elementBytes) {
      Zol::outWarning("AreaFile: the file ends in line %d of %d\n", y + 1, height);
      return 0;
    }
  }
  return 1;
}

int AreaFile::read(Image& image) {
  if (!readHeader(image)) return 0;
  return readData(image);
}

int AreaFile::print() {
  dir.print();
  std::printf("NavType: %s\n", nav_type);
  return 1;
}

int AreaFile::printNav() { return nav.print(); }

int AreaFile::printGvar() { return 1; }

}  // namespace ZOL
