/*
 * Runs one z_stream that inflates when type is 1 and deflates otherwise. The constructors ready it
 * through init(); after that set() hands over the input and output areas, and decomp() or comp()
 * advances through them, leaving the status in stat and the octets not yet used in zs. The live
 * flag ties these together: it guards zlib's calls and lets end() run more than once.
 */
#include "image/Zlib.h"

#include <cstdio>
#include <cstring>

#include "base/Buffer.h"

namespace ZOL {

Zlib::Zlib() : type(1), stat(0), live(false), begun(false) {
  memset(&zs, 0, sizeof zs);
  init();
}

Zlib::Zlib(int t) : type(t), stat(0), live(false), begun(false) {
  memset(&zs, 0, sizeof zs);
  init();
}

Zlib::~Zlib() { end(); }

void Zlib::end() {
  if (!live) return;
  if (type == 1)
    inflateEnd(&zs);
  else
    deflateEnd(&zs);
  live = false;
}

int Zlib::start() {
  zs.zalloc = Z_NULL;
  zs.zfree = Z_NULL;
  zs.opaque = Z_NULL;
  int rc = type == 1 ? inflateInit(&zs) : deflateInit(&zs, Z_DEFAULT_COMPRESSION);
  live = rc == Z_OK;
  if (!live) stat = rc;
  return live ? 1 : 0;
}

int Zlib::init() {
  // Cleared before start() because inflateInit looks at next_in and avail_in.
  zs.next_in = Z_NULL;
  zs.avail_in = 0;
  zs.next_out = Z_NULL;
  zs.avail_out = 0;
  stat = 0;
  begun = false;
  if (live) {
    // A live stream starts over in place: the same as ending it and initialising it again,
    // without giving its memory back and taking it anew.
    int rc = type == 1 ? inflateReset(&zs) : deflateReset(&zs);
    if (rc == Z_OK) return 1;
    // Frees the state that would not reset, since start() would otherwise overwrite it and leak
    // it.
    end();
  }
  return start();
}

int Zlib::set(unsigned char* in, int nin, unsigned char* out, int nout) {
  zs.next_in = in;
  zs.avail_in = nin > 0 ? unsigned(nin) : 0;
  zs.next_out = out;
  zs.avail_out = nout > 0 ? unsigned(nout) : 0;
  return 1;
}

int Zlib::decomp() {
  if (type != 1) return -1;
  if (!live) {
    stat = Z_STREAM_ERROR;
    return stat;
  }
  const unsigned inBefore = zs.avail_in, outBefore = zs.avail_out;
  stat = inflate(&zs, Z_PARTIAL_FLUSH);
  // A call that moves no octets leaves begun as it was.
  if (zs.avail_in != inBefore || zs.avail_out != outBefore) begun = true;
  if (stat == Z_STREAM_END) begun = false;
  if (stat == Z_NEED_DICT) {
    stat = Z_DATA_ERROR;
  } else if (stat == Z_STREAM_END) {
    // Start the next stream at once; the unread input that follows is its beginning.
    if (inflateReset(&zs) != Z_OK) {
      end();
      stat = Z_STREAM_ERROR;
      return stat;
    }
    // The reset has zeroed total_in and total_out but kept avail_in and avail_out, which the
    // Buffer form counts from.
    stat = Z_STREAM_END;
  }
  return stat;
}

int Zlib::decomp(Buffer& in, Buffer& out) {
  if (type != 1) return -1;
  int inStart = in.getIndex();
  int outStart = out.getIndex();
  int nin = in.getSize() - inStart;
  int nout = out.getMax() - outStart;
  if (nin < 0) nin = 0;
  if (nout < 0) nout = 0;
  set(in.getData() + inStart, nin, out.getData() + outStart, nout);
  decomp();
  // With index 10 and size 110, nin is 100; if 30 octets stay unread, used is 70 and the index
  // moves to 80.
  int used = nin - int(zs.avail_in);
  int made = nout - int(zs.avail_out);
  in.inc(used);
  out.setSize(outStart + made);
  return stat;
}

int Zlib::comp(int flush) {
  if (type == 1) return -1;
  if (!live) {
    stat = Z_STREAM_ERROR;
    return stat;
  }
  stat = deflate(&zs, flush);
  return stat;
}

// Afterwards a matching decomp() or comp() answers Z_STREAM_ERROR until init() starts a new
// stream.
int Zlib::finish() {
  end();
  return 1;
}

int Zlib::print() const {
  const char* word = nullptr;
  switch (stat) {
    case Z_OK: word = "OK"; break;
    case Z_STREAM_END: word = "END"; break;
    case Z_FINISH: word = "FIN"; break;
    case Z_DATA_ERROR: word = "DATA ERR"; break;
    case Z_STREAM_ERROR: word = "STRM ERR"; break;
    case Z_MEM_ERROR: word = "MEM ERR"; break;
    case Z_BUF_ERROR: word = "BUF ERR"; break;
    default: break;
  }
  printf("%s", type == 1 ? "Decomp " : "Comp ");
  if (word)
    printf("%s", word);
  else
    printf("%d", stat);
  printf(" = %d %ld = %d %ld\n", int(zs.avail_in), long(zs.total_in), int(zs.avail_out), long(zs.total_out));
  return 1;
}

}  // namespace ZOL
