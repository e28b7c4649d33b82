// JPEG-compressed image data inside a satellite file: 8-bit streams through libjpeg, 12-bit streams
// through the 12-bit IJG build, chosen by the sample precision of the stream's frame header.
#pragma once

#include <cstdint>
#include <cstdio>

namespace ZOL {

class Image;

// The stream is read from the current position of an open file into an image whose size the file's
// own header gave. Rows go into the image's allocated rows: row r of the stream to row r (ydir 1) or
// to the mirrored row (ydir -1), sample i to column i (xdir 1) or to the mirrored column (xdir -1);
// samples wider than 8 bits keep their top 8 bits.
//
// Nothing in a stream ends the process. A frame whose size is not the image's is refused before
// anything is decompressed, and so is a stream of several scans that would need more working memory
// than its size allows (the library's own memory is capped the same way). A fatal error of the
// library comes back as a warning that names the file and quotes the library's message; the rows
// decoded so far stay. The library reports a stream cut off or corrupt only as warnings and fills in
// what is missing: such an image is kept, and the first warning is quoted. Each of these answers 0.
class JpegDecoder {
public:
  // Working memory allowed for a stream, in octets per pixel of the image, beyond a fixed part for
  // tables, row buffers and the padding of small images to whole blocks. A grey stream of several
  // scans keeps 2 octets per pixel of coefficients, a colour one with subsampled chroma 3.
  static constexpr int64_t kMemoryPerPixel = 4;
  static constexpr int64_t kMemoryBase = 16 << 20;

  // The first frame header (SOFn) after the start of image: its sample precision and size.
  struct Frame {
    int precision = 0;
    int64_t columns = 0, lines = 0;
  };
  // The frame header of the stream at fp, with the file left where it was. False when the stream
  // has none, or one too short to hold its size.
  static bool frame(FILE* fp, Frame& f);
  // Sample precision in the frame header, with the file left where it was; 0 when the stream has no
  // frame header.
  static int precision(FILE* fp);
  // Whether the stream at fp can be decoded into an image of width x height: its frame header is
  // there, of 8 or 12 bits that this build decodes, and of that size. Otherwise the warning that
  // says why, and false. Only the markers up to the frame header are read, and the file is left
  // where it was: a reader asks before it reserves the image's pixels.
  static bool accepts(FILE* fp, int width, int height, const char* name = nullptr);
  // Decodes by the stream's precision; `name` (the file's name) is what the warnings call it.
  // 1 when the stream filled the image without a warning; 0 when the stream is not one that
  // accepts() takes for the image, or the library failed or warned (what was decoded stays).
  static int decode(FILE* fp, Image& image, int xdir, int ydir, const char* name = nullptr);
  static int decode8(FILE* fp, Image& image, int xdir, int ydir, const char* name = nullptr);
  static int decode12(FILE* fp, Image& image, int xdir, int ydir, const char* name = nullptr);
  static bool has12();  // whether this build can decode 12-bit streams

  // The working memory allowed for an image of this size (see kMemoryPerPixel).
  static int64_t memoryLimit(const Image& image);

  // Shared by both decoders. The name the warnings use; the refusal of a frame of another size or of
  // a stream that needs too much memory (true when refused, with its warning); row storage; and the
  // closing verdict from the library's warnings about the data (their count and the first one's
  // text) or its fatal error (`fatal` non-null).
  static const char* label(const char* name);
  static bool refuseFrame(const Image& image, const char* name, int64_t width, int64_t height, int64_t need);
  static void putRow(Image& image, int line, const unsigned char* samples, int n, int xdir);
  static int finish(const char* name, int warnings, const char* first, const char* fatal);
};

}  // namespace ZOL
