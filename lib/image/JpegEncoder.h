// JPEG streams written from image rows: 8-bit samples through libjpeg, 12-bit samples through the
// 12-bit IJG build. The sample generators and the tests make their compressed segments with it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace ZOL {

// One grey-scale baseline (8-bit) or extended (12-bit) stream written at the file's current position.
// Quality 1 to 100; 100 keeps 12-bit samples within one count. A fatal library error ends the
// process with status 1 after the library's message.
class JpegEncoder {
public:
  // width x height samples, row by row. 1 when the stream was written, 0 when the sizes are not
  // positive (or, for 12 bits, when this build has no 12-bit library).
  static int encode8(FILE* fp, const unsigned char* samples, int width, int height, int quality);
  static int encode12(FILE* fp, const uint16_t* samples, int width, int height, int quality);
};

}  // namespace ZOL
