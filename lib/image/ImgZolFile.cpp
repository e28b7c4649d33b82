#include "image/ImgZolFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Const.h"
#include "base/Block.h"
#include "base/DateTool.h"
#include "base/FileTool.h"
#include "base/Limits.h"
#include "base/StrLib.h"
#include "base/Swap.h"
#include "base/Zol.h"
#include "geo/DomainTool.h"
#include "image/Zlib.h"

namespace ZOL {

namespace {

constexpr const char* kMagic = "ZOLIMG";
constexpr int kMagicLen = 6;
constexpr int kMagicLine = 80;
constexpr int kFlagExternal = 1;
constexpr int kFlagCompressed = 2;
constexpr int kFlagValues = 4;
constexpr int kFlagCutoff = 8;
constexpr int kMaxExternalName = 80;
constexpr int kMaxCutoffCount = 256;
// Pixel bytes beyond width * height are dropped; this many more end the read as corrupt, so that a
// small file cannot keep the inflater busy for long.
constexpr int64_t kExtraPixels = int64_t(1) << 20;
constexpr int MISS = Const::MISS;

// Copies produced pixel bytes into the image in row order (row 0 first, each row from column 0),
// dropping bytes beyond width * height.
class PixelSink {
public:
  explicit PixelSink(Image& image)
      : img(image), width(image.getWidth()), total(int64_t(image.getWidth()) * image.getHeight()) {}
  void put(const unsigned char* p, int64_t n) {
    while (n > 0 && filled < total) {
      int y = int(filled / width), x = int(filled % width);
      unsigned char* row = img.getRowData(y);
      if (!row) return;  // cannot happen for an allocated image; never write past it
      int64_t take = width - x;
      if (take > n) take = n;
      memcpy(row + x, p, size_t(take));
      p += take;
      n -= take;
      filled += take;
    }
  }
  bool complete() const { return filled >= total; }
  int64_t count() const { return filled; }
  int64_t wanted() const { return total; }

private:
  Image& img;
  int width;
  int64_t total;
  int64_t filled = 0;
};

bool startsWithIgnoreCase(const char* s, const char* prefix) {
  return StrLib::iequal(s, prefix, int(strlen(prefix)));
}

}  // namespace

ImgZolFile::ImgZolFile() : type(0), dtype(0), ver(4), access(0), opened(false) {}

ImgZolFile::~ImgZolFile() { close(); }

int ImgZolFile::open(const char* fname, int acc, int typ) {
  if (opened) close();
  opened = false;
  access = acc;
  name.copy(fname ? fname : "");
  if (!fname || !*fname) return 0;
  if (acc == FileAttr::READ) {
    unsigned char head[10] = {0};
    File probe;
    if (!probe.open(fname, "r")) return 0;
    int n = probe.read(head, 10);
    probe.close();
    if (n < kMagicLen || memcmp(head, kMagic, kMagicLen) != 0) return 0;
    if (!file.open(fname, "r")) return 0;
    type = PLAIN;
    opened = true;
    return 1;
  }
  if (acc == FileAttr::WRITE) {
    type = typ;
    if (!output.open(fname)) return 0;
    opened = true;
    return 1;
  }
  return 0;
}

int ImgZolFile::close() {
  if (!opened) return 1;
  // A file still open for writing was not written whole: it never takes the final name.
  OutputFile::closeByAccess(access, file, output);
  opened = false;
  return 1;
}

int ImgZolFile::readLine(char* buf, int size, const char* which) {
  return HeaderLine::read(file, buf, size, "Image file", name.get(), which);
}

// ---------------------------------------------------------------------------------------------
// Reading

// The domain line: a domain text (no blank), a version 3 projection line, "NONE" followed by a line
// with width and height, or width and height alone.
int ImgZolFile::readDomainLine(DomainVal& dv) {
  char line[kDomainLine];
  int got = readLine(line, sizeof line, "domain");
  if (got < 0) return got == HeaderLine::REFUSED ? got : 0;
  dv.init();
  if (!strchr(line, ' ') && !strchr(line, '\t')) {
    return DomainTool::decodeText(dv, line);
  }
  int proj = MISS;
  if (startsWithIgnoreCase(line, "LL")) {
    proj = 2;
  } else if (startsWithIgnoreCase(line, "ME")) {
    proj = 3;
  } else if (startsWithIgnoreCase(line, "PS")) {
    proj = 1;
    if (line[2] == ':') dv.plon = float(atof(line + 3));
  } else if (startsWithIgnoreCase(line, "LC")) {
    proj = 4;
    if (line[2] == ':') {
      float v[5];
      int n = sscanf(line + 3, "%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
      if (n == 5) {
        dv.plat = v[0];
        dv.plon = v[1];
        dv.param[0] = v[2];
        dv.param[1] = v[3];
        dv.param[2] = v[4];
      } else if (n >= 1) {
        dv.plon = v[0];
        dv.param[0] = 30;
        dv.param[1] = 60;
      }
    }
  } else if (startsWithIgnoreCase(line, "SAT")) {
    proj = 9;
    if (line[3] == ':') {
      float v[5];
      int n = sscanf(line + 4, "%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
      if (n >= 1) dv.plat = v[0];
      if (n >= 2) dv.plon = v[1];
      if (n >= 3) dv.param[0] = v[2];
      if (n >= 4) dv.param[1] = v[3];
      if (n >= 5) dv.param[2] = v[4];
    }
  } else if (startsWithIgnoreCase(line, "NONE")) {
    char size[kDomainLine];
    got = readLine(size, sizeof size, "size");
    if (got < 0) return got == HeaderLine::REFUSED ? got : 0;
    return sscanf(size, "%d %d", &dv.nx, &dv.ny) == 2 ? 1 : 0;
  } else {
    return sscanf(line, "%d %d", &dv.nx, &dv.ny) == 2 ? 1 : 0;
  }
  if (sscanf(line, "%*s %f %f %f %f %d %d", &dv.clat, &dv.clon, &dv.dx, &dv.dy, &dv.nx, &dv.ny) != 6) return 0;
  dv.proj = proj;
  return 1;
}

int ImgZolFile::readHeader(Image& img) {
  if (!opened || access != FileAttr::READ) return 0;
  char line[kMagicLine];
  if (readLine(line, sizeof line, "first") < 0 || strncmp(line, kMagic, kMagicLen) != 0) return 0;
  img.init();
  dtype = 0;
  for (const char* p = line + kMagicLen; *p; p++) {
    switch (*p) {
      case '*': dtype |= kFlagExternal; break;
      case 'Z': dtype |= kFlagCompressed; break;
      case 'V': dtype |= kFlagValues; break;
      case 'C': dtype |= kFlagCutoff; break;
      default: break;
    }
  }
  char text[kDateLine];
  if (readLine(text, sizeof text, "date") < 0) return 0;
  img.setDatim(text);
  DateTool::decode(text, date);
  img.setDate(date);
  if (readLine(text, sizeof text, "description") < 0) return 0;
  img.setInfo(text);

  DomainVal dv;
  int domain = readDomainLine(dv);
  if (domain != 1) {
    if (domain != HeaderLine::REFUSED) Zol::outWarning("Image header without a size\n");
    return 0;
  }
  if (!Limits::isSizeAllowed(dv.nx, dv.ny)) {
    Zol::outWarning("Image size %d x %d refused\n", dv.nx, dv.ny);
    return 0;
  }
  img.setDomain(dv);
  img.set(dv.nx, dv.ny, 8);
  img.setSource(1);
  img.setColorType(1);
  return readBlocks(img);
}

// The value block (256 big-endian floats) and the cutoff block (16-bit base, count and bounds).
int ImgZolFile::readBlocks(Image& img) {
  if (dtype & kFlagValues) {
    img.allocValues();
    Block values;
    if (!values.read(file, int64_t(Image::kNumValues) * 4)) {
      Zol::outWarning("Image value table cut short\n");
      return 0;
    }
    for (int i = 0; i < Image::kNumValues; i++) {
      uint32_t bits = values.u(4 * i, 4);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      img.setValue(i, v);
    }
    img.setColorType(2);
  }
  if (dtype & kFlagCutoff) {
    Block head;
    int count = head.read(file, 4) ? head.s(2, 2) : -1;
    if (count < 0 || count > kMaxCutoffCount) {
      Zol::outWarning("Image cutoff block unreadable\n");
      return 0;
    }
    Block bounds;
    if (!bounds.read(file, int64_t(count) * 2)) {
      Zol::outWarning("Image cutoff block cut short\n");
      return 0;
    }
    img.setCutBase(head.s(0, 2));
    // Bounds beyond the fifth are dropped.
    for (int i = 0; i < count; i++) img.setCutoff(i, bounds.s(2 * i, 2));
  }
  return 1;
}

int ImgZolFile::readRaw(File& in, Image& img, const char* what) {
  int64_t want = int64_t(img.getWidth()) * img.getHeight();
  if (!Block::available(in, want)) {
    Zol::outWarning("Image pixel data too short in %s: %lld of %lld bytes\n", what, (long long)in.bytesLeft(),
                    (long long)want);
    return 0;
  }
  if (!img.allocData() || !img.validData()) return 0;
  int w = img.getWidth();
  for (int y = 0; y < img.getHeight(); y++) {
    unsigned char* row = img.getRowData(y);
    if (!row || in.read(row, w) != w) {
      Zol::outWarning("Image pixel data cut short in %s at row %d\n", what, y);
      return 0;
    }
  }
  return 1;
}

int ImgZolFile::readCompressed(Image& img) {
  int64_t want = int64_t(img.getWidth()) * img.getHeight();
  int64_t left = file.bytesLeft();
  // A compressed file of n bytes cannot hold more pixels than deflate's expansion bound allows.
  if (!Limits::canInflateTo(left, want)) {
    Zol::outWarning("Image size %d x %d cannot fit in %lld compressed bytes\n", img.getWidth(), img.getHeight(),
                    (long long)left);
    return 0;
  }
  if (!img.allocData() || !img.validData()) return 0;
  unsigned char* in = new (std::nothrow) unsigned char[kBlockSize];
  unsigned char* out = new (std::nothrow) unsigned char[kOutSize];
  if (!in || !out) {
    delete[] in;
    delete[] out;
    Zol::outError("Unable to allocate inflate buffers\n");
    return 0;
  }
  PixelSink sink(img);
  Zlib z(1);
  int inLen = 0, inPos = 0;
  bool midStream = false;  // a stream has begun and not reached its end
  bool pending = false;    // the last call filled the output area: inflate may hold more
  int64_t produced = 0;
  int status = 1;
  for (;;) {
    if (inPos >= inLen && !pending) {
      inLen = file.read(in, kBlockSize);
      inPos = 0;
      if (inLen <= 0) break;
    }
    int avail = inLen - inPos;
    z.set(in + inPos, avail, out, kOutSize);
    int st = z.decomp();
    int used = avail - z.getAvailIn();
    int made = kOutSize - z.getAvailOut();
    sink.put(out, made);
    inPos += used;
    produced += made;
    pending = made == kOutSize;
    if (avail == 0 && st == Z_BUF_ERROR) continue;  // nothing was left to flush
    if (z.isError() || (used == 0 && made == 0 && st != Zlib::STREAM_END)) {
      // Corrupt data, or a stream that cannot move on: stop rather than loop.
      z.print();
      status = 0;
      break;
    }
    if (produced > sink.wanted() + kExtraPixels) {
      Zol::outWarning("Compressed image data holds far more than %lld pixels\n", (long long)sink.wanted());
      status = 0;
      break;
    }
    if (st == Zlib::STREAM_END)
      midStream = false;
    else if (used > 0 || made > 0)
      midStream = true;
  }
  z.finish();
  delete[] in;
  delete[] out;
  if (!status) return 0;
  if (midStream || !sink.complete()) {
    Zol::outWarning("Compressed image data cut short: %lld of %lld pixels\n", (long long)sink.count(),
                    (long long)sink.wanted());
    return 0;
  }
  return 1;
}

int ImgZolFile::readExternal(Image& img) {
  // The next word of the file names the pixel file: a header line like the others, so a name cut
  // to its field or by a NUL, which would open another file, is refused. Blank lines before it are
  // passed over.
  char line[kMaxExternalName + 1];
  int got;
  do {
    got = readLine(line, sizeof line, "external pixel");
  } while (got == 0);
  if (got == HeaderLine::REFUSED) return 0;
  char word[kMaxExternalName + 1] = {0};
  if (got < 0 || sscanf(line, "%80s", word) != 1) {
    Zol::outWarning("Image names no external pixel file\n");
    return 0;
  }
  String path;
  if (!FileTool::resolveDataName(name.get(), word, path)) return 0;
  File ext;
  if (!ext.open(path.get(), "r")) {
    Zol::outWarning("Unable to open external pixel file: %s\n", path.get());
    return 0;
  }
  int ok = readRaw(ext, img, path.get());
  ext.close();
  return ok;
}

int ImgZolFile::readData(Image& img) {
  if (!opened || access != FileAttr::READ) return 0;
  if (!Limits::isSizeAllowed(img.getWidth(), img.getHeight())) return 0;
  int ok;
  if (dtype & kFlagExternal)
    ok = readExternal(img);
  else if (dtype & kFlagCompressed)
    ok = readCompressed(img);
  else
    ok = readRaw(file, img, name.get());
  if (!ok) return 0;
  close();
  return 1;
}

int ImgZolFile::read(Image& img) {
  if (!opened || access != FileAttr::READ) return 0;
  if (!readHeader(img)) return 0;
  return readData(img);
}

int ImgZolFile::read(const char* fname, Image& img) {
  if (!open(fname, FileAttr::READ, 0)) return 0;
  int ok = read(img);
  close();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Writing

// The version 3 domain line: the old line of grid files, whose words satellite views add to.
static void version3Domain(const DomainVal& dv, String& out) {
  if (dv.proj == DomainVal::SAT) {
    out.aprintf("SAT:%f:%f", dv.plat, dv.plon);
    // A view in the x sweep also writes the second and third parameters (scan angles and sweep),
    // which a reader of the shorter word passes over; the y sweep keeps the shorter word.
    if (dv.isSweepX())
      out.aprintf(":%f:%f:%f", dv.param[0], dv.param[1], dv.param[2]);
    else if (dv.param[0] != float(MISS))
      out.aprintf(":%f", dv.param[0]);
    out.append(" ");
  }
  dv.appendOldLine(out);
}

int ImgZolFile::writeHeader(Image& img, String& head) {
  bool compressed = type == COMPRESSED;
  head.init(512);
  head.copy(kMagic);
  if (ver == 3) {
    if (compressed) head.append('Z');
  } else {
    head.append('4');
    if (compressed) head.append('Z');
    if (img.hasValues()) head.append('V');
    if (img.hasCutoff()) head.append('C');
  }
  head.append('\n');
  HeaderLine::append(head, img.getDatim());
  HeaderLine::append(head, img.getInfo());

  // The domain always describes the pixels that follow: its grid size is the image's.
  DomainVal dv = img.getDomainVal();
  dv.nx = img.getWidth();
  dv.ny = img.getHeight();
  String line(kDomainLine);
  bool v3prefix = dv.proj == 1 || dv.proj == 2 || dv.proj == 3 || dv.proj == 4 || dv.proj == 9;
  if (dv.proj == MISS || (ver == 3 && !v3prefix)) {
    // Version 3 has no line for the other projections; the size alone reads back faithfully.
    line.printf("%d %d\n", dv.nx, dv.ny);
  } else if (ver == 3) {
    version3Domain(dv, line);
  } else {
    Domain d;
    d.set(dv);
    d.toString(line);
    line.append('\n');
  }
  head.append(line);
  return 1;
}

int ImgZolFile::writeBlocks(Image& img) {
  if (ver == 3) return 1;
  Swap swap(Swap::MachRev_DataStand);
  if (img.hasValues()) {
    for (int i = 0; i < Image::kNumValues; i++)
      if (swap.writeFloat(output.file(), img.getValue(i)) != 4) return 0;
  }
  if (img.hasCutoff()) {
    int n = img.getNumCut();
    if (swap.writeInt2(output.file(), short(img.getCutBase())) != 2 || swap.writeInt2(output.file(), short(n)) != 2) return 0;
    for (int i = 1; i <= n; i++)
      if (swap.writeInt2(output.file(), short(img.getCutoff(i))) != 2) return 0;
  }
  return 1;
}

int ImgZolFile::writePixels(Image& img) {
  if (type == COMPRESSED) return writeCompressed(img);
  int w = img.getWidth();
  for (int y = 0; y < img.getHeight(); y++) {
    const unsigned char* row = img.getRowData(y);
    if (!row || output.file().write(row, w) != w) return 0;
  }
  return 1;
}

// Every 10000 pixel bytes become one complete zlib stream of their own.
int ImgZolFile::writeCompressed(Image& img) {
  unsigned char* block = new (std::nothrow) unsigned char[kBlockSize];
  unsigned char* out = new (std::nothrow) unsigned char[kOutSize];
  if (!block || !out) {
    delete[] block;
    delete[] out;
    Zol::outError("Unable to allocate deflate buffers\n");
    return 0;
  }
  // One deflate stream serves every block: init() starts it over for each.
  Zlib z(0);
  int fill = 0;
  int ok = 1;
  auto flush = [&]() {
    z.init();
    z.set(block, fill, out, kOutSize);
    int st = z.comp(Zlib::FINISH);
    int n = int(z.getTotalOut());
    if (st != Zlib::STREAM_END) {
      z.print();
      ok = 0;
    } else if (output.file().write(out, n) != n) {
      ok = 0;
    }
    fill = 0;
  };
  int w = img.getWidth();
  for (int y = 0; y < img.getHeight() && ok; y++) {
    const unsigned char* row = img.getRowData(y);
    if (!row) {
      ok = 0;
      break;
    }
    int x = 0;
    while (x < w && ok) {
      int take = w - x;
      if (take > kBlockSize - fill) take = kBlockSize - fill;
      memcpy(block + fill, row + x, size_t(take));
      fill += take;
      x += take;
      if (fill == kBlockSize) flush();
    }
  }
  if (ok && fill > 0) flush();
  z.finish();
  delete[] block;
  delete[] out;
  return ok;
}

int ImgZolFile::write(Image& img) {
  if (!opened || access != FileAttr::WRITE) return 0;
  // The format carries 8-bit pixels without a colour table; anything else would leave a header
  // without its pixels, which no reader can use.
  if (!img.validData()) {
    Zol::outError("Image has no pixels to write\n");
    return 0;
  }
  if (img.getDepth() != 8 || img.hasColors()) {
    Zol::outError("The own image format holds 8-bit images without a colour table\n");
    return 0;
  }
  if (!Limits::isSizeAllowed(img.getWidth(), img.getHeight()) || img.getBytesLine() < img.getWidth() ||
      !img.getRowData(img.getHeight() - 1)) {
    Zol::outError("Image pixels do not cover %d x %d\n", img.getWidth(), img.getHeight());
    return 0;
  }
  String head;
  writeHeader(img, head);
  int ok = output.file().write(head.get(), head.length()) == head.length();
  if (ok) ok = writeBlocks(img);
  if (ok) ok = writePixels(img);
  // The file takes its name only once every byte and the close succeeded.
  opened = false;
  if (!output.finish(ok)) {
    Zol::outError("Unable to write image file: %s\n", name.get());
    return 0;
  }
  return 1;
}

int ImgZolFile::write(const char* fname, int typ, Image& img) {
  if (!open(fname, FileAttr::WRITE, typ)) return 0;
  return write(img);
}

}  // namespace ZOL
