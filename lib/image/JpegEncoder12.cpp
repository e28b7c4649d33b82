// 12-bit JPEG streams through the 12-bit IJG build.
#include "image/JpegEncoder.h"

#include "image/JpegLib12.inc"

namespace ZOL {

#ifdef ZOL_HAVE_JPEG12

namespace {

// The library's 12-bit samples take the low 12 bits of each input sample.
JSAMPROW sampleRow(const uint16_t* samples, JSAMPROW scratch, int width) {
  for (int i = 0; i < width; i++) scratch[i] = JSAMPLE(samples[i] & 0x0FFF);
  return scratch;
}

}  // namespace

#include "image/JpegEncoderBody.inc"

int JpegEncoder::encode12(FILE* fp, const uint16_t* samples, int width, int height, int quality) {
  return encodeStream(fp, samples, width, height, quality);
}

#else

int JpegEncoder::encode12(FILE*, const uint16_t*, int, int, int) { return 0; }

#endif

}  // namespace ZOL
