/*
 * Passes each operation on a satellite or image file to the format reader that the type code
 * selects, and writes raw pixel rows itself. open() stores the code, and reading, writing and
 * closing switch on it, so open() has to come first. A failed raw write is remembered in
 * raw_failed until closing, which then discards the output. The overloads that take both a file
 * and an image chain open, transfer and close in one call.
 */
#include "image/SatFile.h"

#include <cstring>

#include "base/FileAttr.h"
#include "base/Filename.h"
#include "base/Limits.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

struct TypeName {
  const char* name;
  int code;
};

const TypeName kTypeNames[] = {
    {"raw", SatFile::RAW},     {"img", SatFile::IMG},         {"imgz", SatFile::IMGZ},
    {"gini", SatFile::GINI},   {"giniz", SatFile::GINIZ},     {"skyfold", SatFile::SKYFOLD},
    {"skysat", SatFile::SKYFOLD}, {"area", SatFile::AREA},    {"tiff", SatFile::TIFF},
    {"lrit", SatFile::LRIT},   {"gif", SatFile::GIF},         {"png", SatFile::PNG},
};

}  // namespace

SatFile::SatFile() { init(); }

// Delegating to the default constructor runs init() first, which open() needs: it calls
// closeReader(), and that switches on type.
SatFile::SatFile(const char* name, int mode, const char* t) : SatFile() { open(name, mode, t); }

SatFile::SatFile(const char* name, int mode, int t) : SatFile() { open(name, mode, t); }

SatFile::~SatFile() { close(); }

int SatFile::init() {
  type = Zol::MISS;
  subtype = Zol::MISS;
  ver = Zol::MISS;
  access = Zol::MISS;
  pos = Zol::MISS;
  cnt = Zol::MISS;
  opened = false;
  raw_failed = false;
  return 1;
}

int SatFile::getType(const char* name) {
  if (name)
    for (const TypeName& t : kTypeNames)
      if (strcmp(name, t.name) == 0) return t.code;
  Zol::outWarning("SatFile: unknown type: %s\n", name ? name : "");
  // open() refuses 0 before it closes or changes anything, so an unknown name leaves a file that
  // is already open untouched.
  return 0;
}

int SatFile::checkType(const char* name) {
  File f;
  if (!name || !f.open(name, "r")) return -1;
  // Nine characters and the terminator fill the array exactly; a file without any word leaves it
  // empty and gives 0.
  char word[10] = "";
  f.scanf("%9s", word);
  f.close();
  if (strncmp(word, "ZOLSAT", 6) == 0) return 2;
  // The longer word has to be tested first, since "ZOLIMGZ" also begins with "ZOLIMG" and would
  // otherwise be answered as 2.
  if (strncmp(word, "ZOLIMGZ", 7) == 0) return 3;
  if (strncmp(word, "ZOLIMG", 6) == 0) return 2;
  return 0;
}

int SatFile::open(const char* name, int mode, int t) {
  if (t == 0) return 0;
  // A reader left open by an earlier open would otherwise hold its file until destruction.
  closeReader();
  // The type may change only after closeReader(), which finds what to close by the old code.
  type = t;
  int ok = 0;
  if (mode == FileAttr::READ) {
    switch (t) {
      case IMG: ok = img.open(name, FileAttr::READ, ImgZolFile::PLAIN); break;
      case IMGZ: ok = img.open(name, FileAttr::READ, ImgZolFile::COMPRESSED); break;
      case GINI: ok = gini.open(name, GiniFile::PLAIN); break;
      case GINIZ: ok = gini.open(name, GiniFile::COMPRESSED); break;
      case SKYFOLD: ok = skyfold.open(name, 1); break;
      case AREA: ok = area.open(name); break;
      case TIFF: ok = tiff.open(name, FileAttr::READ); break;
      case LRIT: ok = lrit.open(name); break;
      case GIF: ok = gif.open(name, FileAttr::READ); break;
      case PNG: ok = png.open(name, FileAttr::READ); break;
      default: ok = 0; break;
    }
  } else if (mode == FileAttr::WRITE) {
    switch (t) {
      case RAW:
        // A failure of an earlier raw output must not make closing discard this one.
        raw_failed = false;
        ok = output.open(name);
        break;
      case IMG: ok = img.open(name, FileAttr::WRITE, ImgZolFile::PLAIN); break;
      case IMGZ: ok = img.open(name, FileAttr::WRITE, ImgZolFile::COMPRESSED); break;
      default: ok = 0; break;
    }
  }
  if (!ok) return 0;
  ver = 1;
  cnt = 0;
  opened = true;
  return 1;
}

int SatFile::open(Filename& f, int mode) { return open(f.getName(), mode, f.getType()); }

SatFile::SatFile(Filename& f, int mode) : SatFile() { open(f, mode); }

int SatFile::read(Image& image) {
  // The reset comes before the type is looked at, so a type without a reader also leaves the image
  // emptied.
  image.init();
  switch (type) {
    case IMG:
    case IMGZ: return img.read(image);
    case GINI:
    case GINIZ: return gini.read(image);
    case SKYFOLD: return skyfold.read(image);
    case AREA: return area.read(image);
    case TIFF: return tiff.read(image);
    case LRIT: return lrit.read(image);
    case GIF: return gif.read(image);
    case PNG: return png.read(image);
    default: return 0;
  }
}

int SatFile::getHeader(Image& image) {
  image.init();
  switch (type) {
    case IMG:
    case IMGZ: return img.readHeader(image);
    case GINI:
    case GINIZ: return gini.readHeader(image);
    case SKYFOLD: return skyfold.readHeader(image);
    case AREA: return area.readHeader(image);
    case LRIT: return lrit.readHeader(image);
    default: return 0;  // TIFF, GIF and PNG have no header-only read
  }
}

int SatFile::write(Image& image) {
  if (type != RAW) return 0;
  if (!output.isOpen()) return 0;
  // The product is formed in 64 bits because it can pass the int range: 50000 rows of 50000 bytes
  // are 2,500,000,000. Comparing it with the data size then keeps the write inside the pixel
  // array.
  int64_t bytes = int64_t(image.getHeight()) * image.getBytesLine();
  if (bytes < 0 || bytes > image.getDataSize() || bytes > int64_t(Limits::kMaxBytes)) {
    raw_failed = true;
    return 0;
  }
  // An image of zero bytes skips the write and counts as success; a short write counts as failure.
  if (bytes > 0 && output.file().write(image.getData(), int(bytes)) != int(bytes)) {
    Zol::outError("SatFile: unable to write %lld bytes\n", (long long)bytes);
    raw_failed = true;
    return 0;
  }
  return 1;
}

// Closes what the current type uses and gives 1 when that is not open, so open() and the
// destructor can call it at any time.
int SatFile::closeReader() {
  switch (type) {
    case RAW:
      if (!output.isOpen()) return 1;
      return output.finish(!raw_failed);
    case IMG:
    case IMGZ: return img.isOpen() ? img.close() : 1;
    case GINI:
    case GINIZ: return gini.isOpen() ? gini.close() : 1;
    case SKYFOLD: return skyfold.isOpen() ? skyfold.close() : 1;
    case AREA: return area.isOpen() ? area.close() : 1;
    case TIFF: return tiff.isOpen() ? tiff.close() : 1;
    case LRIT: return lrit.isOpen() ? lrit.close() : 1;
    case GIF: return gif.isOpen() ? gif.close() : 1;
    case PNG: return png.isOpen() ? png.close() : 1;
    default: return 1;
  }
}

int SatFile::close() {
  int ok = closeReader();
  // Only raw output reports its closing result, because only there does closing decide whether the
  // file is completed; other types give 1 even if their reader's close() failed.
  return type == RAW ? ok : 1;
}

int SatFile::rewind() {
  cnt = 0;
  return 1;
}

int SatFile::read(const char* name, int t, Image& image) {
  if (!open(name, FileAttr::READ, t)) return 0;
  if (!read(image)) return 0;
  close();
  return 1;
}

int SatFile::read(const char* name, const char* t, Image& image) { return read(name, getType(t), image); }

int SatFile::read(Filename& f, Image& image) {
  if (!open(f, FileAttr::READ)) return 0;
  if (!read(image)) return 0;
  close();
  return 1;
}

int SatFile::write(const char* name, int t, Image& image) {
  if (!open(name, FileAttr::WRITE, t)) return 0;
  if (!write(image)) return 0;
  // Closing completes the raw file, so its result is the answer: rows that were all written can
  // still end in 0 here.
  return close();
}

int SatFile::setDomain(const char* text) {
  if (type == SKYFOLD) skyfold.setDomain(text);
  return 1;
}

// Unlike the other two settings, which give 1 even when they are ignored, this one gives 0 for any
// type but SKYFOLD.
int SatFile::setCalibration(const char* text) { return type == SKYFOLD ? skyfold.setCalibration(text) : 0; }

int SatFile::setMapRemove(int flag) {
  if (type == SKYFOLD) skyfold.setMapRemove(flag);
  return 1;
}

}  // namespace ZOL
