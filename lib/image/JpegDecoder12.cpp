// 12-bit JPEG streams through the 12-bit IJG build, whose symbols carry their own prefix so that it
// lives beside the 8-bit library.
#include "image/JpegDecoder.h"

#include <csetjmp>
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

// A stream of several scans (progressive, or components in scans of their own) is decoded from all
// its data units at once: a DCT stream keeps 64 two-octet coefficients per block of 8 x 8 samples, a
// lossless one a difference value per sample.
int64_t wholeImageBytes(const jpeg_decompress_struct& c) {
  if (c.process != JPROC_PROGRESSIVE && c.comps_in_scan >= c.num_components) return 0;
  int64_t unit = c.process == JPROC_LOSSLESS ? int64_t(sizeof(JDIFF)) : int64_t(DCTSIZE2 * sizeof(JCOEF));
  int64_t total = 0;
  for (int i = 0; i < c.num_components; i++)
    total += int64_t(c.comp_info[i].width_in_data_units) * int64_t(c.comp_info[i].height_in_data_units) * unit;
  return total;
}

}  // namespace

#include "image/JpegDecoderBody.inc"

bool JpegDecoder::has12() { return true; }

int JpegDecoder::decode12(FILE* fp, Image& image, int xdir, int ydir, const char* name) {
  return decodeStream(fp, image, xdir, ydir, name);
}

#else

bool JpegDecoder::has12() { return false; }

int JpegDecoder::decode12(FILE*, Image&, int, int, const char*) {
  Zol::outWarning("JPEG: this build cannot decode 12-bit data\n");
  return 0;
}

#endif

}  // namespace ZOL
