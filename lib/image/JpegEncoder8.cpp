// 8-bit JPEG streams through libjpeg.
#include "image/JpegEncoder.h"

#include <jpeglib.h>

namespace ZOL {

namespace {

// 8-bit samples go to the library in place.
JSAMPROW sampleRow(const unsigned char* samples, JSAMPROW, int) { return const_cast<JSAMPROW>(samples); }

}  // namespace

#include "image/JpegEncoderBody.inc"

int JpegEncoder::encode8(FILE* fp, const unsigned char* samples, int width, int height, int quality) {
  return encodeStream(fp, samples, width, height, quality);
}

}  // namespace ZOL
