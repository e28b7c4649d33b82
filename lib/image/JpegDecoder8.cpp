// 8-bit JPEG streams through libjpeg.
#include "image/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "base/Zol.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr int kSampleBits = 8;

// 8-bit samples are the pixels as they stand.
const unsigned char* narrowRow(const JSAMPLE* row, unsigned char*, int) { return row; }

// A stream of several scans (progressive, or components in scans of their own) is decoded from all
// its coefficients at once: 64 two-octet values per block of 8 x 8 samples.
int64_t wholeImageBytes(const jpeg_decompress_struct& c) {
  if (!c.progressive_mode && c.comps_in_scan >= c.num_components) return 0;
  int64_t total = 0;
  for (int i = 0; i < c.num_components; i++)
    total += int64_t(c.comp_info[i].width_in_blocks) * int64_t(c.comp_info[i].height_in_blocks) * DCTSIZE2 *
             int64_t(sizeof(JCOEF));
  return total;
}

}  // namespace

#include "image/JpegDecoderBody.inc"

int JpegDecoder::decode8(FILE* fp, Image& image, int xdir, int ydir, const char* name) {
  return decodeStream(fp, image, xdir, ydir, name);
}

}  // namespace ZOL
