// One zlib stream, inflate or deflate, with the restart that concatenated streams need.
#pragma once

#include <zlib.h>

namespace ZOL {

class Buffer;

// Wraps one zlib stream. An inflate stream that reaches the end of a stream is ended and initialised
// again at once, so that input following it in the same area is read as the next stream; a stream is
// always ended before it is initialised again, so repeated use does not leak zlib's state.
class Zlib {
public:
  static constexpr int OK = Z_OK;                    // 0
  static constexpr int STREAM_END = Z_STREAM_END;    // 1
  static constexpr int NEED_DICT = Z_NEED_DICT;      // 2
  static constexpr int FINISH = Z_FINISH;            // 4

  Zlib();                   // an inflate stream, initialised
  explicit Zlib(int type);  // 1 inflate, any other value deflate; initialised
  ~Zlib();
  Zlib(const Zlib&) = delete;
  Zlib& operator=(const Zlib&) = delete;

  int init();
  int set(unsigned char* in, int nin, unsigned char* out, int nout);
  // Inflates with a partial flush. A request for a preset dictionary is answered as a data error:
  // the system's streams never use one, and a caller looping on the status would never progress.
  int decomp();
  int decomp(Buffer& in, Buffer& out);
  int comp(int flush);
  int finish();
  int print() const;

  int getStatus() const { return stat; }
  int getAvailIn() const { return int(zs.avail_in); }
  int getAvailOut() const { return int(zs.avail_out); }
  long getTotalOut() const { return long(zs.total_out); }
  long getTotalIn() const { return long(zs.total_in); }
  bool isError() const { return stat < 0; }
  // An inflate stream has begun (taken or given bytes) and not yet reached its end mark, the point
  // past its check value: input that ends now cut the stream short.
  bool inStream() const { return begun; }
  // zlib's word on the last failure ("incorrect data check"), "" when it gave none.
  const char* getMessage() const { return zs.msg ? zs.msg : ""; }
  bool isInflate() const { return type == 1; }

private:
  int start();  // initialises zs by type; marks it live
  void end();   // ends zs when live

  int type;
  z_stream zs;
  int stat;
  bool live;   // zs holds state that must be ended
  bool begun;  // see inStream
};

}  // namespace ZOL
