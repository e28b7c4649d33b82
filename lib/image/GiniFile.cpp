// GINI framing: the heading, the product definition block window, and the pixel rows of the plain
// and the compressed form.
#include "image/GiniFile.h"

#include <cstring>
#include <string>

#include "base/Limits.h"
#include "base/Zol.h"
#include "image/PlainRaster.h"

namespace ZOL {

namespace {

constexpr unsigned char kSoh = 1;
constexpr const char* kTrailer = "\r\r\n\x03";  // may close a compressed file after its last stream
constexpr int kTrailerSize = 4;
constexpr int kDumpSize = 32;
// Deflate codes a row in less than twice its octets plus the zlib frame and one block's code
// tables: a stream that takes more input than that holds more than a row.
constexpr int64_t kRowStreamSlack = 1024;

}  // namespace

GiniFile::GiniFile() : ver(1), type(0), opened(false), zs(1) { init(); }

GiniFile::GiniFile(const char* name, int t) : GiniFile() { open(name, t); }

GiniFile::~GiniFile() { close(); }

int GiniFile::init() {
  ver = 1;
  opened = false;
  in.init(kBufferSize);
  buf.init(kBufferSize);
  return 1;
}

int GiniFile::open(const char* name, int t) {
  opened = false;
  if (!name || !file.open(name, "rb")) return 0;
  type = t;
  ver = 1;
  opened = true;
  in.clear();
  buf.clear();
  return 1;
}

int GiniFile::close() {
  if (file.isOpen()) file.close();
  opened = false;
  return 1;
}

int GiniFile::rewind() {
  file.rewind();
  file.skipLine();
  file.skipLine();
  return 1;
}

int GiniFile::refuse(const char* why) {
  Zol::outWarning("GiniFile::readHeader: %s\n", why);
  close();
  return 0;
}

int GiniFile::findPdb(const unsigned char* w, int n) {
  int limit = n < kHeadingLimit + 1 ? n : kHeadingLimit + 1;  // offsets 0 to 32 are searched
  int i = 0;
  while (i < limit && w[i] == '\n') i++;
  int from = -1;
  if (i < limit && w[i] == 'T') {
    from = i;
  } else if (i + 5 <= n && memcmp(w + i, "** TI", 5) == 0) {
    from = i;
  } else if (i + 3 <= n && w[i] == kSoh && w[i + 1] == '\r' && w[i + 2] == '\r') {
    // A broadcast frame: SOH, a sequence number line, then the WMO heading line.
    from = i;
    while (from < limit && w[from] != 'T') from++;
  } else {
    return 0;
  }
  for (int k = from; k < limit; k++)
    if (w[k] == '\n') return k + 1;
  return -1;
}

// The text heading of the compressed form, sought in the first input window: one line, two when the
// first is empty, three when the first opens a broadcast frame (SOH). A heading is a few dozen
// bytes: one that runs on past the window without a line end is no GINI heading, however long the
// input (a device such as /dev/zero never ends). Answers the bytes the heading takes, 0 for an empty
// file, -1 when a line runs past the window. A last line that the end of the file cuts off ends there.
int GiniFile::headingSize() const {
  const unsigned char* d = in.getData();
  const int n = in.getSize();
  if (n == 0) return 0;
  const bool whole = n < in.getMax();  // the file ended within the window
  int lines = d[0] == '\n' ? 2 : d[0] == kSoh ? 3 : 1;
  int pos = 0;
  while (lines-- > 0 && pos < n) {
    const void* end = memchr(d + pos, '\n', size_t(n - pos));
    if (end) {
      pos = int(static_cast<const unsigned char*>(end) - d) + 1;
    } else {
      if (!whole) return -1;
      pos = n;
    }
  }
  return pos;
}

// The first 512 bytes of the file, or of the first inflated stream for the compressed form.
int GiniFile::readWindow(unsigned char* window) {
  if (type == PLAIN) {
    file.rewind();
    return file.read(window, kPdbSize) == kPdbSize ? 1 : 0;
  }
  file.rewind();
  in.clear();
  buf.clear();
  file.read(in);
  int heading = headingSize();
  if (heading == 0) return 0;  // an empty file
  if (heading < 0) return refuse("no line break ends the heading");
  in.inc(heading);
  in.clearUsed();
  // The block compresses well: a whole small file may hold fewer than 512 bytes after its heading,
  // so only the inflated first stream is held to the block's size (below).
  file.read(in);
  in.print();
  in.dump(0, kDumpSize);
  zs.init();
  int status = zs.decomp(in, buf);
  if (Zol::isDebug(0)) zs.print();
  // The first stream must be whole and hold at least the block: anything less is not a GINI file
  // (and its bytes must not pass for a product definition block).
  if (status != Zlib::STREAM_END || buf.getSize() < kPdbSize) {
    Zol::outWarning("GiniFile::readHeader: the first stream does not hold a product definition block\n");
    return 0;
  }
  memcpy(window, buf.getData(), kPdbSize);
  in.clearUsed();
  in.dump(0, kDumpSize);
  buf.clear();  // the rest of the first stream is not needed
  return 1;
}

int GiniFile::readHeader(Image& image) {
  if (!opened) return 0;
  unsigned char window[kPdbSize];
  if (!readWindow(window)) return 0;
  int offset = findPdb(window, kPdbSize);
  if (offset < 0) return refuse("no line break ends the heading");
  // Every octet the reader uses lies within the first 41 of the block, so a block behind a heading
  // of up to 33 bytes is whole enough in the window.
  Block pdb;
  pdb.view(window + offset, kPdbSize - offset);
  if (!decodePdb(pdb, image)) return 0;
  if (type == PLAIN && offset > 0) {
    // The window ended inside the block: read on to its end, where the pixels begin.
    unsigned char rest[kHeadingLimit + 1];
    if (file.read(rest, offset) != offset) return 0;
  }
  return 1;
}

int GiniFile::readData(Image& image) {
  if (!opened) return 0;
  if (type != PLAIN && !fitsCompressed(image)) return 0;
  if (type == PLAIN && !PlainRaster::fits("GiniFile::readData", file.bytesLeft(),
                                      int64_t(image.getWidth()) * image.getHeight()))
    return 0;
  if (!image.allocData() || !image.validData()) return 0;
  return type == PLAIN ? readPlain(image) : readCompressed(image);
}

// Deflate's expansion is bounded, so the rest of a compressed file bounds the pixels it can hold: a
// header that names more is refused before its pixels are allocated (a few kilobytes could otherwise
// claim a quarter of a gigabyte of zeros).
bool GiniFile::fitsCompressed(const Image& image) {
  int64_t left = file.bytesLeft();
  if (left < 0) return true;  // a stream whose length is not known
  int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
  if (Limits::canInflateTo(left + in.getLeft(), pixels)) return true;
  Zol::outWarning("GiniFile::readData: %d x %d pixels cannot come from the %lld bytes left\n", image.getWidth(),
                  image.getHeight(), static_cast<long long>(left + in.getLeft()));
  return false;
}

int GiniFile::read(Image& image) {
  if (!opened) return 0;
  if (!readHeader(image)) return 0;
  return readData(image);
}

// Plain rows follow the block as they are.
int GiniFile::readPlain(Image& image) {
  int width = image.getWidth();
  int height = image.getHeight();
  for (int y = 0; y < height; y++) {
    unsigned char* row = image.getRowData(y);
    int got = file.read(row, width);
    if (got < 0) got = 0;
    if (got == width) continue;
    // The file ends early: the remaining pixels repeat the last byte read.
    unsigned char last = got > 0 ? row[got - 1] : y > 0 ? image.getRowData(y - 1)[width - 1] : 0;
    memset(row + got, last, size_t(width - got));
    for (int k = y + 1; k < height; k++) memset(image.getRowData(k), last, size_t(width));
    Zol::outWarning("GiniFile::readData: the file ends after %d of %d rows\n", y, height);
    return 0;
  }
  return 1;
}

// Compressed rows: chunks of input are inflated one after another, streams restarting at their ends,
// and the bytes fill the rows column first, running on across stream boundaries. The stream that
// completes the last row is inflated on to its end mark, past its check value: its last rows are only
// good once its Adler-32 holds. After it only a closing row is inflated (onlyClosingRow), since a
// few megabytes of input can hold gigabytes of zeros. The bytes it gives past the image are dropped,
// and it is given up unfinished once they outnumber the image's own pixels, so a file costs at most
// about twice the work of its image.
int GiniFile::readCompressed(Image& image) {
  const int width = image.getWidth();
  const int height = image.getHeight();
  const int64_t pixels = int64_t(width) * height;
  int row = 0, col = 0;
  int64_t past = 0;  // bytes inflated after the last row
  int status = Zlib::OK;
  bool stalled = false;
  bool cutShort = false;  // the input ended inside a stream
  bool after = false;  // input follows the stream that completed the image
  for (;;) {
    fillInput();
    // The image complete and the stream that completed it ended: what follows is no part of the
    // rows (at most the closing row, sought below).
    // Otherwise input left, or a stream begun, goes on: inflate may still hold output for the rows,
    // and only the inflater can tell a finished stream from one cut short.
    if (!zs.inStream() && (row >= height || in.getLeft() <= 0)) {
      after = row >= height && in.getLeft() > 0;
      break;
    }
    int before = in.getIndex();
    cutShort = in.getLeft() <= 0;
    status = zs.decomp(in, buf);
    zs.print();
    if (Zol::isDebug(2)) zs.print();
    if (status == Zlib::STREAM_END) {
      zs.finish();
      zs.init();
    }
    const unsigned char* src = buf.getData();
    int n = buf.getSize();
    while (n > 0 && row < height) {
      int take = width - col < n ? width - col : n;
      memcpy(image.getRowData(row) + col, src, size_t(take));
      src += take;
      n -= take;
      col += take;
      if (col == width) {
        col = 0;
        row++;
      }
    }
    past += n;
    // A step that neither takes input nor gives output would repeat for ever.
    stalled = in.getIndex() == before && buf.getSize() == 0;
    cutShort = cutShort && stalled;
    in.clearUsed();
    buf.clear();
    if (status < 0 || stalled) break;
    if (zs.inStream() && past > pixels) break;
  }
  const std::string reason = *zs.getMessage() ? zs.getMessage() : "it cannot be inflated";
  const bool runsOn = zs.inStream() && past > pixels;
  zs.finish();
  const bool failed = status < 0 || stalled;
  if (row >= height) {
    if (failed) {
      if (cutShort)
        Zol::outWarning("GiniFile::readData: the file ends before the last stream's end\n");
      else
        Zol::outWarning("GiniFile::readData: the last stream is corrupt: %s\n", reason.c_str());
      return 0;
    }
    if (runsOn) {
      Zol::outWarning("GiniFile::readData: the last stream runs on past the image for more than its %lld pixels: "
                      "its check value is not reached\n",
                      static_cast<long long>(pixels));
      return 0;
    }
    // Broadcast files close with one row more than the block names (a row of alternating 255 and 0
    // in the real ones), at the end of the last stream or in a stream of its own after it: that
    // row is part of the product, not data past it.
    const bool extra = past > width || (after && !onlyClosingRow(width - past, width));
    zs.finish();
    if (extra) Zol::outWarning("GiniFile::readData: the file holds data past the image\n");
    return 1;
  }
  if (failed && !cutShort)
    Zol::outWarning("GiniFile::readData: the compressed rows break off after %d of %d rows\n", row, height);
  else
    Zol::outWarning("GiniFile::readData: the file ends after %d of %d rows\n", row, height);
  return 0;
}

// The input's next chunk, with its state printed; the trailer is cut once the file ends with it.
void GiniFile::fillInput() {
  file.read(in);
  in.print();
  in.dump(0, kDumpSize);
  if (in.getSize() < kBufferSize && in.getLeft() >= kTrailerSize && in.equal(-kTrailerSize, kTrailer))
    in.trunc(in.getSize() - kTrailerSize);
}

// The input after the stream that completed the image: true when it is one whole stream holding at
// most room octets (the closing row, less what the last stream already gave of it) and nothing
// follows. That stream is inflated to its end mark, so its Adler-32 is checked, but given up as soon
// as it gives more than room octets or takes more input than a row can need: trailing data of any
// size costs at most about a row's work, and a few megabytes of zeros are never inflated.
bool GiniFile::onlyClosingRow(int64_t room, int width) {
  const int64_t inputLimit = 2 * int64_t(width) + kRowStreamSlack;
  int64_t used = 0, made = 0;
  zs.init();
  for (;;) {
    if (in.getLeft() <= 0) {
      in.clearUsed();
      fillInput();
      if (in.getLeft() <= 0) return false;  // the file ends inside the stream
    }
    const int nin = in.getLeft();
    const int nout = int(room + 1 - made < buf.getMax() ? room + 1 - made : buf.getMax());
    zs.set(in.getData() + in.getIndex(), nin, buf.getData(), nout);
    const int status = zs.decomp();
    zs.print();
    if (Zol::isDebug(2)) zs.print();
    const int took = nin - zs.getAvailIn();
    in.inc(took);
    used += took;
    made += nout - zs.getAvailOut();
    if (status < 0 || made > room || used > inputLimit) return false;
    if (took == 0 && nout == zs.getAvailOut()) return false;  // no step forward: never repeat it
    if (status == Zlib::STREAM_END) {
      // Nothing but the trailer may follow the closing row; a trailer that came at the end of a
      // full chunk is cut once the next read finds the file ended.
      in.clearUsed();
      fillInput();
      return in.getLeft() <= 0;
    }
  }
}

}  // namespace ZOL
