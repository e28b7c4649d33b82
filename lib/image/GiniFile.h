// NOAAPort GINI satellite images, plain or zlib-compressed, read into an Image with their date,
// description, map domain and (for the 11 um infrared channel) a temperature table.
#pragma once

#include "base/Block.h"
#include "base/Buffer.h"
#include "base/Date.h"
#include "base/File.h"
#include "image/Image.h"
#include "image/Zlib.h"

namespace ZOL {

// A GINI file is an optional WMO heading, the 512-byte product definition block and 8-bit pixel
// rows, top row first. The compressed form is a text heading followed by complete zlib streams one
// after another: the first inflates to a copy of the heading and the block, the others to pixel
// bytes that run on across stream boundaries; the bytes "\r\r\n\x03" may close the file.
//
// While it inflates the compressed form the reader prints, whatever the message level, the state
// of its input buffer, a hex dump of the next input bytes and the inflater state for every chunk.
//
// A file that ends early, or whose streams break off or fail their check value (the last stream's
// too, after every row has come), keeps the pixels read so far, prints a warning and answers 0, so
// callers can tell a partial image from a good one. Broadcast files close with one row after the
// last, at the end of the last stream or in a stream of its own after it; that stream is inflated
// to its end mark and checked only while it holds at most that row. Anything more after the image
// (more bytes, more streams, a stream that fails) is not inflated further and is left out with one
// warning; it does not change the answer. A last stream that runs on for more than the image's
// size past it is given up unchecked: answer 0.
class GiniFile {
public:
  static constexpr int kPdbSize = 512;        // the product definition block
  static constexpr int kBufferSize = 10000;   // staged input and inflated output per chunk
  static constexpr int kMaxSide = 20000;      // largest width or height accepted
  static constexpr int kHeadingLimit = 32;    // the heading search never passes this offset
  // The two forms (the type argument of open).
  static constexpr int PLAIN = 1;
  static constexpr int COMPRESSED = 2;

  GiniFile();
  GiniFile(const char* name, int type);
  ~GiniFile();
  GiniFile(const GiniFile&) = delete;
  GiniFile& operator=(const GiniFile&) = delete;

  int init();
  // type PLAIN (1) or COMPRESSED (2). The file is opened "rb"; 0 when it cannot be.
  int open(const char* name, int type);
  int close();
  bool isOpen() const { return opened; }
  int rewind();  // to the start, then past two lines

  int readHeader(Image& image);
  int readData(Image& image);
  int read(Image& image);

  // Offset of the product definition block within the first bytes of a file (or of the first
  // inflated stream): past a WMO heading line when one starts there, else 0; -1 when a heading
  // starts but no line feed ends it within the search limit.
  static int findPdb(const unsigned char* window, int n);

private:
  int headingSize() const;
  int readWindow(unsigned char* window);
  int decodePdb(const Block& pdb, Image& image);
  int setDomain(const Block& pdb, int nx, int ny, Image& image);
  int refuse(const char* why);
  int readPlain(Image& image);
  int readCompressed(Image& image);
  void fillInput();
  bool onlyClosingRow(int64_t room, int width);
  bool fitsCompressed(const Image& image);

  int ver;
  int type;
  File file;
  bool opened;
  Date date;
  Zlib zs;
  Buffer in;
  Buffer buf;
};

}  // namespace ZOL
