// Writing a GIF89a: the indexed copy, the screen descriptor with the global colour table, the
// comments and the graphic control extension, and the LZW-coded pixels.
#include <new>

#include "base/Const.h"
#include "base/Octets.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "image/GifFile.h"
#include "image/ImageMath.h"

namespace ZOL {

namespace {

constexpr int MISS = Const::MISS;
constexpr int kMaxSide = 65535;
constexpr int kMaxColors = 256;
constexpr int kSubBlock = 255;

}  // namespace

int GifFile::put(const void* bytes, int n) {
  if (write_failed) return 0;
  if (output.file().write(bytes, n) != n) write_failed = true;
  return write_failed ? 0 : 1;
}

int GifFile::write(Image& img) {
  if (!opened || access != FileAttr::WRITE) return 0;
  Zol::outDebug(3, "width: %d\n", img.getWidth());
  Zol::outDebug(3, "height: %d\n", img.getHeight());
  Zol::outDebug(3, "depth: %d\n", img.getDepth());
  Zol::outDebug(3, "bytes_per_line: %d\n", img.getBytesLine());
  Zol::outDebug(3, "trans_color: %d\n", img.getTransColor());

  Image c;
  bool ok = img.validData() && ImageMath::toIndex(img, 8, c) != 0;
  int w = c.getWidth(), h = c.getHeight();
  if (ok && c.getBitsPixel() != 8) {
    Zol::outError("GIF pixels are 8-bit colour indexes, not %d bits\n", c.getBitsPixel());
    ok = false;
  }
  if (ok && (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || !c.getRowData(h - 1) ||
             c.getBytesLine() < w)) {
    Zol::outError("GIF holds images of 1 to %d pixels a side with their pixels, not %d x %d\n", kMaxSide, w, h);
    ok = false;
  }
  if (ok) {
    depth = c.getDepth();
    // The table covers the colours and every pixel value: a pixel beyond the table would be coded
    // at or above the clear code.
    int n = c.hasColors() ? c.getNumColors() : kMaxColors;
    for (int y = 0; y < h; y++) {
      const unsigned char* row = c.getRowData(y);
      for (int x = 0; x < w; x++)
        if (row[x] >= n) n = row[x] + 1;
    }
    if (n > kMaxColors) n = kMaxColors;
    Zol::outDebug(4, "num_color: %d\n", n);
    int s = 1;
    while ((1 << s) < n) s++;
    Zol::outDebug(4, "num_color+: %d\n", 1 << s);
    code_size = s < 2 ? 2 : s;
    Zol::outDebug(4, "code_size: %d\n", code_size);
    ok = writeHeader(img, c, s, n) && writePixels(c);
    unsigned char tail[2] = {0x00, 0x3B};
    ok = ok && put(tail, 2);
  }
  clearTable();
  // The file takes its name only once every byte and the close succeeded.
  opened = false;
  int done = output.finish(ok && !write_failed);
  if (!done) Zol::outError("Unable to write GIF file: %s\n", name.get());
  return done;
}

int GifFile::writeHeader(Image& img, Image& c, int s, int) {
  int table = 1 << s;
  unsigned char head[13] = {'G', 'I', 'F', '8', '9', 'a'};
  Octets::putUL(head + 6, 2, uint32_t(c.getWidth()));
  Octets::putUL(head + 8, 2, uint32_t(c.getHeight()));
  head[10] = (unsigned char)(0x80 | ((s - 1) << 4) | (s - 1));
  head[11] = 0;  // background colour
  head[12] = 0;  // no aspect ratio
  if (!put(head, sizeof head)) return 0;

  // The global colour table; an indexed image without colours is written as grey levels.
  unsigned char rgb[3 * kMaxColors] = {0};
  for (int k = 0; k < table; k++) {
    if (!c.hasColors()) {
      rgb[3 * k] = rgb[3 * k + 1] = rgb[3 * k + 2] = (unsigned char)k;
    } else if (k < c.getNumColors()) {
      rgb[3 * k] = (unsigned char)RGB::toByte(c.getRed(k));
      rgb[3 * k + 1] = (unsigned char)RGB::toByte(c.getGrn(k));
      rgb[3 * k + 2] = (unsigned char)RGB::toByte(c.getBlu(k));
    }
  }
  if (!put(rgb, 3 * table)) return 0;

  if (!writeComment("ti=", img.getInfo())) return 0;
  if (img.getDomainProj() != MISS) {
    // The domain with the grid size of the pixels it describes.
    DomainVal dv = img.getDomainVal();
    dv.nx = c.getWidth();
    dv.ny = c.getHeight();
    Domain dom;
    dom.set(dv);
    String text(256);
    dom.toString(text);
    if (!writeComment("pd=", text.get())) return 0;
  }

  int t = c.getTransColor() != -1 ? c.getTransColor() : trans;
  if (t > 255) {
    Zol::outWarning("Transparent colour %d is no GIF colour index; written without transparency\n", t);
  } else if (t >= 0) {
    unsigned char gce[8] = {0x21, 0xF9, 0x04, 0x01, 0x0A, 0x00, (unsigned char)t, 0x00};
    if (!put(gce, sizeof gce)) return 0;
  }

  unsigned char desc[11] = {0x2C, 0, 0, 0, 0};
  Octets::putUL(desc + 5, 2, uint32_t(c.getWidth()));
  Octets::putUL(desc + 7, 2, uint32_t(c.getHeight()));
  desc[9] = use_inter ? 0x40 : 0x00;
  desc[10] = (unsigned char)code_size;
  return put(desc, sizeof desc);
}

// A comment extension: the key and the text, in as many sub-blocks as they need.
int GifFile::writeComment(const char* key, const char* text) {
  String s(key);
  s.append(text ? text : "");
  unsigned char intro[2] = {0x21, 0xFE};
  if (!put(intro, 2)) return 0;
  const char* p = s.get();
  int left = s.length();
  while (left > 0) {
    unsigned char n = (unsigned char)(left < kSubBlock ? left : kSubBlock);
    if (!put(&n, 1) || !put(p, n)) return 0;
    p += n;
    left -= n;
  }
  unsigned char end = 0;
  return put(&end, 1);
}

int GifFile::writePixels(Image& c) {
  if (!nodes) nodes = new (std::nothrow) GifHashNode[kTableSize];
  if (!nodes) {
    Zol::outError("Unable to allocate the GIF string table\n");
    return 0;
  }
  int w = c.getWidth(), h = c.getHeight();
  clear_code = 1 << code_size;
  end_info_code = clear_code + 1;
  data_bits = 0;
  temp_data = 0;
  out_bytes = 1;
  clearTable();
  outCode(unsigned(clear_code));
  cur_data = unsigned(c.getVal(0, 0));
  bool first = true;
  // Interlaced rows go in four passes: every 8th row from 0, every 8th from 4, every 4th from 2,
  // every 2nd from 1.
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  int passes = use_inter ? 4 : 1;
  for (int pass = 0; pass < passes; pass++) {
    int start = use_inter ? kStart[pass] : 0, step = use_inter ? kStep[pass] : 1;
    for (int y = start; y < h; y += step) {
      const unsigned char* row = c.getRowData(y);
      for (int x = 0; x < w; x++) {
        if (first) {
          first = false;
          continue;
        }
        prev_data = cur_data;
        unsigned p = row[x];
        int key = int(prev_data + (p << 12));
        GifHashNode* node = htable[(prev_data ^ (p << 4)) & (kTableSize - 1)];
        while (node && node->hash != key) node = node->next;
        if (node) {
          cur_data = unsigned(node->val);
          continue;
        }
        outCode(prev_data);
        if (hnodes >= kTableSize) {
          outCode(unsigned(clear_code));
          clearTable();
        } else {
          GifHashNode*& chain = htable[(prev_data ^ (p << 4)) & (kTableSize - 1)];
          GifHashNode* n = &nodes[hnodes];
          n->hash = key;
          n->val = hnodes++;
          n->next = chain;
          chain = n;
        }
        cur_data = p;
      }
    }
  }
  outCode(cur_data);
  outCode(unsigned(end_info_code));
  return write_failed ? 0 : 1;
}

}  // namespace ZOL
