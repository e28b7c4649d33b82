// 8-bit JPEG streams through libjpeg.
#include "image/JpegDecoder.h"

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

}  // namespace

#include "image/JpegDecoderBody.inc"

int JpegDecoder::decode8(FILE* fp, Image& image, int xdir, int ydir) { return decodeStream(fp, image, xdir, ydir); }

}  // namespace ZOL
