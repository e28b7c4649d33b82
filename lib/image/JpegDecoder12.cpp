// 12-bit JPEG streams through the 12-bit IJG build, whose symbols carry their own prefix so that it
// lives beside the 8-bit library.
#include "image/JpegDecoder.h"

#include <cstdio>

#include "base/Zol.h"
#include "image/Image.h"
#include "image/JpegLib12.inc"

namespace ZOL {

#ifdef ZOL_HAVE_JPEG12

namespace {

constexpr int kSampleBits = 12;
constexpr int kDropBits = kSampleBits - 8;  // the pixel keeps the top 8 of the 12 bits

const unsigned char* narrowRow(const JSAMPLE* row, unsigned char* scratch, int width) {
  for (int i = 0; i < width; i++) {
    int v = int(row[i]) >> kDropBits;
    scratch[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return scratch;
}

}  // namespace

#include "image/JpegDecoderBody.inc"

bool JpegDecoder::has12() { return true; }

int JpegDecoder::decode12(FILE* fp, Image& image, int xdir, int ydir) { return decodeStream(fp, image, xdir, ydir); }

#else

bool JpegDecoder::has12() { return false; }

int JpegDecoder::decode12(FILE*, Image&, int, int) {
  Zol::outWarning("JPEG: this build cannot decode 12-bit data\n");
  return 0;
}

#endif

}  // namespace ZOL
