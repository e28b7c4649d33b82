#include "image/ImageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileTool.h"
#include "base/StrLib.h"
#include "base/Zol.h"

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
  if (n >= 4 && memcmp(head + 1, "PNG", 3) == 0) return PNG;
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
  if (endsWith("img")) return IMG;
  if (endsWith("imgz")) return IMGZ;
  if (endsWith("gif")) return GIF;
  if (endsWith("png")) return PNG;
  return NONE;
}

int ImageFile::open(const char* name, int acc, int typ) {
  if (opened) close();
  opened = false;
  access = acc;
  type = typ;
  if (!name || !*name) return 0;
  int ok = 0;
  if (acc == 0) {
    if (type == NONE) type = checkType(name);
    if (type == NONE) type = checkFilename(name);
    switch (type) {
      case GIF: ok = gif.open(name, 0) && gif.isOpen(); break;
      case PNG: ok = png.open(name, 0) && png.isOpen(); break;
      case IMG:
      case IMGZ: ok = img.open(name, 0) && img.isOpen(); break;
      default: ok = 0; break;
    }
  } else if (acc == 1) {
    if (type == NONE) type = checkFilename(name);
    switch (type) {
      case GIF: ok = gif.open(name, 1); break;
      case PNG: ok = png.open(name, 1); break;
      case IMG: ok = img.open(name, 1, IMG); break;
      case IMGZ: ok = img.open(name, 1, IMGZ); break;
      default: ok = 0; break;
    }
  }
  opened = ok != 0;
  return opened ? 1 : 0;
}

int ImageFile::read(Image& image) {
  if (!opened || access != 0) return 0;
  switch (type) {
    case GIF: return gif.read(image);
    case PNG: return png.read(image);
    case IMG:
    case IMGZ: return img.read(image);
    default: return 0;
  }
}

int ImageFile::write(Image& image) {
  if (!opened || access != 1) return 0;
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
  if (!open(path, 1, typ)) return 0;
  int ok = write(image);
  // A failed write is discarded here: its partial file never takes the final name.
  close();
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Output files written under a temporary name

static constexpr const char* kTempSuffix = ".XXXXXX";
static constexpr int kTempSuffixLen = 7;

int ImageFile::openOutput(File& file, const char* name, String& tempName) {
  tempName.clear();
  if (!name || !*name) return 0;
  if (name[0] == '|' || FileTool::isStdio(name)) return file.open(name, "w");
  String path;
  FileTool::addUserPath(name, path);
  struct stat st;
  if (lstat(path.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    char* target = realpath(path.get(), nullptr);
    if (!target) return file.open(path.get(), "w");
    path.copy(target);
    free(target);
  }
  if (stat(path.get(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Devices and FIFOs are written in place; a directory fails to open as it should.
    return file.open(path.get(), "w");
  }
  FileTool::makeDir(path.get(), 0);
  String temp(path.length() + kTempSuffixLen + 1);
  temp.copy(path.get());
  temp.append(kTempSuffix);
  int fd = mkstemp(temp.get());
  if (fd < 0) {
    Zol::outError("Unable to create %s: %s\n", path.get(), strerror(errno));
    return 0;
  }
  // mkstemp creates the file private; give it the permissions a plain creation would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  ::close(fd);
  if (!file.open(temp.get(), "w")) {
    unlink(temp.get());
    return 0;
  }
  tempName.copy(temp);
  return 1;
}

int ImageFile::commitOutput(File& file, String& tempName) {
  // The close flushes and reports a failed flush or close as a failed write.
  int ok = file.isOpen() && file.close();
  if (!tempName.valid()) return ok;
  String final;
  final.copy(tempName.get(), tempName.length() - kTempSuffixLen);
  if (ok && rename(tempName.get(), final.get()) != 0) {
    Zol::outError("Unable to rename %s to %s: %s\n", tempName.get(), final.get(), strerror(errno));
    ok = 0;
  }
  if (!ok) unlink(tempName.get());
  tempName.clear();
  return ok;
}

int ImageFile::discardOutput(File& file, String& tempName) {
  file.close();
  if (tempName.valid()) unlink(tempName.get());
  tempName.clear();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Names found inside data files

int ImageFile::resolveDataName(const char* dataFile, const char* word, String& out) {
  out.clear();
  if (!word || !*word) return 0;
  bool refused = word[0] == '|' || word[0] == '~' || word[0] == '/' || FileTool::isStdio(word);
  // A ".." component anywhere could climb out of the data file's directory.
  for (const char* p = word; !refused && *p;) {
    const char* end = strchr(p, '/');
    size_t n = end ? size_t(end - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') refused = true;
    p = end ? end + 1 : p + n;
  }
  if (refused) {
    Zol::outWarning("Refused external file name: %s\n", word);
    return 0;
  }
  int slash = StrLib::lastIndex(dataFile, '/');
  if (slash >= 0) out.copy(dataFile, slash + 1);
  out.append(word);
  return 1;
}

}  // namespace ZOL
