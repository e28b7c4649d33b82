#include "image/JpegDecoder.h"

#include <cstring>
#include <sys/types.h>

#include "base/Zol.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr int kMarker = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

// SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isFrameHeader(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Markers that stand alone, without a length.
bool isStandalone(int m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

}  // namespace

int JpegDecoder::precision(FILE* fp) {
  if (!fp) return 0;
  off_t start = ftello(fp);
  int found = 0;
  if (std::fgetc(fp) == kMarker && std::fgetc(fp) == kStartOfImage) {
    for (;;) {
      int c = std::fgetc(fp);
      if (c != kMarker) break;
      int m;
      do m = std::fgetc(fp);
      while (m == kMarker);  // fill octets
      if (m == EOF || m == kEndOfImage || m == kStartOfScan) break;
      if (isStandalone(m)) continue;
      int hi = std::fgetc(fp), lo = std::fgetc(fp);
      if (hi == EOF || lo == EOF) break;
      int length = (hi << 8) | lo;
      if (length < 2) break;
      if (isFrameHeader(m)) {
        int p = length >= 3 ? std::fgetc(fp) : EOF;
        if (p != EOF) found = p;
        break;
      }
      if (fseeko(fp, length - 2, SEEK_CUR) != 0) break;
    }
  }
  fseeko(fp, start, SEEK_SET);
  return found;
}

int JpegDecoder::decode(FILE* fp, Image& image, int xdir, int ydir) {
  int bits = precision(fp);
  if (bits == 8) return decode8(fp, image, xdir, ydir);
  if (bits == 12) {
    if (has12()) return decode12(fp, image, xdir, ydir);
    Zol::outWarning("JPEG: this build cannot decode 12-bit data\n");
    return 0;
  }
  if (bits == 0)
    Zol::outWarning("JPEG: no frame header in the image data\n");
  else
    Zol::outWarning("JPEG: %d-bit samples are not supported\n", bits);
  return 0;
}

void JpegDecoder::putRow(Image& image, int line, const unsigned char* samples, int n, int xdir) {
  unsigned char* row = image.getRowData(line);
  if (!row || line >= image.getHeight()) return;
  int width = image.getWidth();
  if (xdir >= 0) {
    std::memcpy(row, samples, size_t(n < width ? n : width));
    return;
  }
  // Stored right to left: sample i to column n - 1 - i.
  for (int i = 0; i < n; i++) {
    int x = n - 1 - i;
    if (x < width) row[x] = samples[i];
  }
}

int JpegDecoder::finish(Image& image, int width, int height, bool ended) {
  if (ended) {
    Zol::outWarning("JPEG: image data end early\n");
    return 0;
  }
  if (width != image.getWidth() || height != image.getHeight()) {
    Zol::outWarning("JPEG: stream of %d x %d for an image of %d x %d\n", width, height, image.getWidth(),
                    image.getHeight());
    return 0;
  }
  return 1;
}

}  // namespace ZOL
