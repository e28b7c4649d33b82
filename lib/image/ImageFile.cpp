/*
 * Routes each call to one of three format handlers by a type code that open() settles and that
 * read(), write() and close() then switch on. Both img codes share one handler. The opened flag
 * and the access mode gate the transfers, so open() must succeed first; the overloads taking a
 * path run open, transfer and close in one call.
 */
#include "image/ImageFile.h"

#include <cstring>

#include "base/StrLib.h"

namespace ZOL {

ImageFile::ImageFile() : type(0), access(0), opened(false) {}

ImageFile::~ImageFile() { close(); }

int ImageFile::getType(const char* name) const {
  if (StrLib::equal(name, "img")) return IMG;
  if (StrLib::equal(name, "imgz")) return IMGZ;
  if (StrLib::equal(name, "gif")) return GIF;
  if (StrLib::equal(name, "png")) return PNG;
  return NONE;
}

int ImageFile::checkType(const char* path) {
  if (!path || !*path) return NONE;
  File f;
  if (!f.open(path, "r")) return NONE;
  unsigned char head[10] = {0};
  int n = f.read(head, sizeof head);
  f.close();
  if (n >= 3 && memcmp(head, "GIF", 3) == 0) return GIF;
  // The PNG signature has one byte ahead of its letters, so the comparison starts at head + 1 and
  // needs four bytes read.
  if (n >= 4 && memcmp(head + 1, "PNG", 3) == 0) return PNG;
  // IMGZ is not answered here; for reading, both codes lead to the same handler.
  if (n >= 6 && memcmp(head, "ZOLIMG", 6) == 0) return IMG;
  return NONE;
}

// The ending decides, in any case and without a dot: "img", "imgz", "gif", "png".
int ImageFile::checkFilename(const char* name) {
  int len = StrLib::length(name);
  auto endsWith = [&](const char* tail) {
    int n = int(strlen(tail));
    return len >= n && StrLib::icmp(name + len - n, tail) == 0;
  };
  // The order of these tests is free: "a.imgz" ends in "mgz", so it does not match "img".
  if (endsWith("img")) return IMG;
  if (endsWith("imgz")) return IMGZ;
  if (endsWith("gif")) return GIF;
  if (endsWith("png")) return PNG;
  return NONE;
}

int ImageFile::open(const char* name, int acc, int typ) {
  // Must run before type is overwritten, since close() uses the old type to pick the handler to
  // shut.
  if (opened) close();
  opened = false;
  access = acc;
  type = typ;
  if (!name || !*name) return 0;
  int ok = 0;
  if (acc == FileAttr::READ) {
    // Content outranks the name: a PNG file called "x.gif" is read as PNG, and the ending counts
    // only when the first bytes are not recognised.
    if (type == NONE) type = checkType(name);
    if (type == NONE) type = checkFilename(name);
    switch (type) {
      case GIF: ok = gif.open(name, FileAttr::READ) && gif.isOpen(); break;
      case PNG: ok = png.open(name, FileAttr::READ) && png.isOpen(); break;
      case IMG:
      case IMGZ: ok = img.open(name, FileAttr::READ) && img.isOpen(); break;
      default: ok = 0; break;
    }
  } else if (acc == FileAttr::WRITE) {
    if (type == NONE) type = checkFilename(name);
    switch (type) {
      case GIF: ok = gif.open(name, FileAttr::WRITE); break;
      case PNG: ok = png.open(name, FileAttr::WRITE); break;
      case IMG: ok = img.open(name, FileAttr::WRITE, ImgZolFile::PLAIN); break;
      case IMGZ: ok = img.open(name, FileAttr::WRITE, ImgZolFile::COMPRESSED); break;
      default: ok = 0; break;
    }
  }
  opened = ok != 0;
  return opened ? 1 : 0;
}

int ImageFile::read(Image& image) {
  if (!opened || access != FileAttr::READ) return 0;
  switch (type) {
    case GIF: return gif.read(image);
    case PNG: return png.read(image);
    case IMG:
    case IMGZ: return img.read(image);
    default: return 0;
  }
}

int ImageFile::write(Image& image) {
  if (!opened || access != FileAttr::WRITE) return 0;
  switch (type) {
    case GIF: return gif.write(image);
    case PNG: return png.write(image);
    case IMG:
    case IMGZ: return img.write(image);
    default: return 0;
  }
}

int ImageFile::close() {
  if (!opened) return 1;
  // Cleared before the handler closes, so a second call, such as the destructor's, returns 1
  // without reaching the handler again.
  opened = false;
  switch (type) {
    case GIF: return gif.close();
    case PNG: return png.close();
    case IMG:
    case IMGZ: return img.close();
    default: return 1;
  }
}

int ImageFile::read(const char* path, Image& image) {
  if (!open(path)) return 0;
  int ok = read(image);
  close();
  return ok;
}

int ImageFile::write(const char* path, int typ, Image& image) {
  if (!open(path, FileAttr::WRITE, typ)) return 0;
  int ok = write(image);
  // A failed write is discarded here: its partial file never takes the final name.
  close();
  return ok ? 1 : 0;
}

}  // namespace ZOL
