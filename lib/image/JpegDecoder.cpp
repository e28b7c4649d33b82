/*
 * Checks a JPEG stream before any decoding, and holds the steps the 8-bit and 12-bit decoders have
 * in common. The marker walk in frame() feeds both precision() and accepts(); decode() asks
 * accepts() first and only then picks a decoder by precision. No state is kept between calls: the
 * file position is the one thing they share, so each walk has to put it back for the next reader
 * of the stream.
 */
#include "image/JpegDecoder.h"

#include <cstring>
#include <sys/types.h>

#include "base/Octets.h"
#include "base/Zol.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr int kMarker = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kFrameSize = 5;  // the frame header's precision, lines and columns

// SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isFrameHeader(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Markers that stand alone, without a length.
bool isStandalone(int m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// Whether a frame of width x height is not the image's size, with the warning that says so.
bool otherSize(const char* name, int64_t width, int64_t height, int imageWidth, int imageHeight) {
  if (width == imageWidth && height == imageHeight) return false;
  Zol::outWarning("JPEG: %s: a frame of %lld x %lld for an image of %d x %d\n", JpegDecoder::label(name),
                  (long long)width, (long long)height, imageWidth, imageHeight);
  return true;
}

}  // namespace

bool JpegDecoder::frame(FILE* fp, Frame& f) {
  // Cleared first, so a caller that gets false finds zeros and not an earlier stream's values.
  f = Frame();
  if (!fp) return false;
  off_t start = ftello(fp);
  bool found = false;
  if (std::fgetc(fp) == kMarker && std::fgetc(fp) == kStartOfImage) {
    for (;;) {
      int c = std::fgetc(fp);
      if (c != kMarker) break;
      int m;
      do m = std::fgetc(fp);
      while (m == kMarker);  // fill octets
      if (m == EOF || m == kEndOfImage || m == kStartOfScan) break;
      if (isStandalone(m)) continue;
      unsigned char field[2];
      if (std::fread(field, 1, 2, fp) != 2) break;
      int length = int(Octets::getU(field, 2));
      // The length counts its own two octets; a smaller value would make the skip below step
      // backwards and could loop for ever.
      if (length < 2) break;
      if (isFrameHeader(m)) {
        // Precision (1 octet), lines and columns (2 each) follow the length.
        unsigned char head[kFrameSize];
        // The segment must claim at least 7 octets: 2 of length and 5 of frame fields.
        if (length >= 2 + kFrameSize && std::fread(head, 1, kFrameSize, fp) == kFrameSize) {
          f.precision = head[0];
          // Big-endian, lines before columns: octets 08 04 00 05 00 give precision 8, 1024 lines
          // and 1280 columns.
          f.lines = int64_t(Octets::getU(head + 1, 2));
          f.columns = int64_t(Octets::getU(head + 3, 2));
          found = true;
        }
        break;
      }
      if (fseeko(fp, length - 2, SEEK_CUR) != 0) break;
    }
  }
  // Every way out of the walk comes through here, found or not.
  fseeko(fp, start, SEEK_SET);
  return found;
}

int JpegDecoder::precision(FILE* fp) {
  Frame f;
  return frame(fp, f) ? f.precision : 0;
}

bool JpegDecoder::accepts(FILE* fp, int width, int height, const char* name) {
  Frame f;
  if (!frame(fp, f)) {
    Zol::outWarning("JPEG: %s: no frame header in the image data\n", label(name));
    return false;
  }
  if (f.precision == 12 && !has12()) {
    Zol::outWarning("JPEG: %s: this build cannot decode 12-bit data\n", label(name));
    return false;
  }
  if (f.precision != 8 && f.precision != 12) {
    Zol::outWarning("JPEG: %s: %d-bit samples are not supported\n", label(name), f.precision);
    return false;
  }
  // The frame's columns are matched with the width and its lines with the height.
  return !otherSize(name, f.columns, f.lines, width, height);
}

int JpegDecoder::decode(FILE* fp, Image& image, int xdir, int ydir, const char* name) {
  if (!accepts(fp, image.getWidth(), image.getHeight(), name)) return 0;
  // The header is walked a second time here, which works only because accepts() restored the
  // position.
  return precision(fp) == 12 ? decode12(fp, image, xdir, ydir, name) : decode8(fp, image, xdir, ydir, name);
}

const char* JpegDecoder::label(const char* name) { return name && *name ? name : "image data"; }

int64_t JpegDecoder::memoryLimit(const Image& image) {
  // Widened before multiplying, so large images do not overflow an int. 1000 x 1000 pixels allow
  // 16777216 + 4000000 = 20777216 octets.
  return kMemoryBase + kMemoryPerPixel * int64_t(image.getWidth()) * int64_t(image.getHeight());
}

bool JpegDecoder::refuseFrame(const Image& image, const char* name, int64_t width, int64_t height, int64_t need) {
  if (otherSize(name, width, height, image.getWidth(), image.getHeight())) return true;
  // A need exactly at the limit still passes.
  if (need > memoryLimit(image)) {
    Zol::outWarning("JPEG: %s: a stream of several scans that needs %lld octets of coefficients for %d x %d "
                    "pixels\n",
                    label(name), (long long)need, image.getWidth(), image.getHeight());
    return true;
  }
  return false;
}

void JpegDecoder::putRow(Image& image, int line, const unsigned char* samples, int n, int xdir) {
  unsigned char* row = image.getRowData(line);
  if (!row || line >= image.getHeight()) return;
  int width = image.getWidth();
  if (xdir >= 0) {
    // Surplus samples are dropped; when there are fewer than the width, the rest of the row keeps
    // what it held.
    std::memcpy(row, samples, size_t(n < width ? n : width));
    return;
  }
  // Stored right to left: sample i to column n - 1 - i.
  for (int i = 0; i < n; i++) {
    // Mirrored about the n samples, not the image width: with n 5 and width 3, samples 0 and 1
    // fall outside and samples 2, 3, 4 go to columns 2, 1, 0.
    int x = n - 1 - i;
    if (x < width) row[x] = samples[i];
  }
}

int JpegDecoder::finish(const char* name, int warnings, const char* first, const char* fatal) {
  // A fatal error outranks the warnings: only its text is told, whatever their count.
  if (fatal) {
    Zol::outWarning("JPEG: %s: %s\n", label(name), fatal);
    return 0;
  }
  if (warnings == 0) return 1;
  // The library filled in what the stream lacked: the image stays, but it is not the file's.
  if (warnings == 1)
    Zol::outWarning("JPEG: %s: %s\n", label(name), first);
  else
    Zol::outWarning("JPEG: %s: %s (%d warnings)\n", label(name), first, warnings);
  return 0;
}

}  // namespace ZOL
