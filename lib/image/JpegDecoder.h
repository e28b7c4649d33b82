// JPEG-compressed image data inside a satellite file: 8-bit streams through libjpeg, 12-bit streams
// through the 12-bit IJG build, chosen by the sample precision of the stream's frame header.
#pragma once

#include <cstdio>

namespace ZOL {

class Image;

// The stream is read from the current position of an open file. Rows go into the image's allocated
// rows: row r of the stream to row r (ydir 1) or to the mirrored row (ydir -1), sample i to column i
// (xdir 1) or to the mirrored column (xdir -1); samples wider than 8 bits keep their top 8 bits.
// A fatal decoding error ends the process with status 1 after the library's message.
class JpegDecoder {
public:
  // Sample precision in the first frame header (SOFn) after the start of image, with the file left
  // where it was; 0 when the stream has no frame header.
  static int precision(FILE* fp);
  // Decodes by the stream's precision. 1 when the stream filled the image; 0 when the precision is
  // not one of 8 and 12, the stream ended early, or its size is not the image's (what fits is kept).
  static int decode(FILE* fp, Image& image, int xdir, int ydir);
  static int decode8(FILE* fp, Image& image, int xdir, int ydir);
  static int decode12(FILE* fp, Image& image, int xdir, int ydir);
  static bool has12();  // whether this build can decode 12-bit streams

  // Stores n 8-bit samples as the row of the stream that maps to image row `line`.
  static void putRow(Image& image, int line, const unsigned char* samples, int n, int xdir);
  // The closing verdict shared by both decoders.
  static int finish(Image& image, int width, int height, bool ended);
};

}  // namespace ZOL
