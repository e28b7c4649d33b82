// The octets of a GRIB file read in chunks for the search of messages and kept from one search to
// the next: passing over candidates one after another reads each octet once, and so does looking at
// the end marks and the section lengths they name, wherever these lie within 16 MiB ahead (the
// longest edition 1 message): a chunk stays until one 16 MiB further on takes its place. Successive
// small messages are found in the chunk read for the first of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/FileLook.h"

namespace ZOL {

class GribLookahead {
public:
  explicit GribLookahead(File& f) : file(f) {}
  ~GribLookahead() { release(); }
  GribLookahead(const GribLookahead&) = delete;
  GribLookahead& operator=(const GribLookahead&) = delete;

  // Looks at the file again, as each search begins: its length and when it was last written
  // (modified) or changed (written, or its times set), to the nanosecond. When any of them differs
  // from the last look (the file grew while it is written, shrank, or was written over), nothing
  // read of it before is kept, neither the chunks nor the octets its stream read ahead, and the
  // answer is true. The looks that follow go by the file's length as it is now (-1 when not known:
  // no regular file). The look is of the file opened: a file moved over its name is another file,
  // which the open stream never reads.
  bool sync();
  int64_t length() const { return size; }
  // Nothing held is kept: the file was opened again, rewound or closed.
  void forget();
  // After a search that read many chunks (a block of candidates), their memory is given back.
  void trim() {
    if (loaded > kKept) release();
  }

  // Up to n octets (n at most kSpan) from offset off copied to out: their number (fewer at the
  // file's end or when the file cannot be read).
  int copy(int64_t off, int n, unsigned char* out) {
    const unsigned char* p;
    const int got = at(off, n, p);
    // The callers' n is a constant: a whole copy is a few moves, not a call.
    if (got == n)
      std::memcpy(out, p, size_t(n));
    else if (got > 0)
      std::memcpy(out, p, size_t(got));
    return got;
  }
  // Where n octets lie in a kept chunk, asked for from memory ahead of their use (see where).
  struct Place {
    const unsigned char* p = nullptr;
    const void* slot = nullptr;  // the slot of its chunk
    uint64_t stamp = 0;          // the read that put the chunk there
  };
  // Where the n octets at off lie when one chunk holds them all; no place when they run past a
  // chunk or the file. A later look may read another chunk into the same slot: the octets are had
  // through still(), never kept as a bare pointer.
  Place where(int64_t off, int n) {
    Place in;
    if (off < 0 || (size >= 0 && off + n > size)) return in;
    const Slot* s = chunk(off / kChunk);
    if (!s) return in;
    int i = int(off - s->base);
    if (i + n > s->held) return in;
    __builtin_prefetch(s->data + i);
    in.p = s->data + i;
    in.slot = s;
    in.stamp = s->stamp;
    return in;
  }
  // The octets of a place while its chunk is still the one read into its slot then; null when
  // another has taken the slot or the chunks were given back or forgotten since (the slots stay
  // where they are for the keeper's life; their stamps change with every read, release or forget).
  const unsigned char* still(const Place& in) const {
    return in.p && static_cast<const Slot*>(in.slot)->stamp == in.stamp ? in.p : nullptr;
  }
  // Whether the four octets at off are "7777": the end marks of a chunk are noted when it is read, so
  // looking at the marks that candidates name all over a block costs a bit each.
  bool endMark(int64_t off) {
    // Blocks of candidates often name one end again and again.
    if (off == markAt) return markOk;
    markAt = off;
    markOk = isMark(off);
    return markOk;
  }
  bool isMark(int64_t off);
  // The offset of the first occurrence of the four octets `what` that begins in [from, before), -1
  // when none does.
  int64_t find(const char* what, int64_t from, int64_t before);

private:
  static constexpr int kChunk = 16384;
  static constexpr int kSpan = 32;
  // Enough chunks for 16 MiB and the two partly covered at its ends.
  static constexpr int kSlots = (1 << 24) / kChunk + 2;
  struct Slot {
    int64_t index = -1;
    int64_t base = -1;  // the offset of its first octet
    int held = 0;
    unsigned char* data = nullptr;
    uint64_t* marks = nullptr;  // bit i: "7777" begins at octet i and lies in the chunk
    bool anyMark = false;       // some bit is set
    uint64_t stamp = 0;         // the change that read the chunk into the slot; 0 none
  };
  // Up to n octets (n at most kSpan) from offset off, at p: their number (fewer at the file's end
  // or when the file cannot be read). p is good only until the next look, which may read a chunk
  // into the slot it points into or put other octets together in span: it is used at once.
  int at(int64_t off, int n, const unsigned char*& p) {
    // Most looks fall in the chunk of the one before.
    if (last && off >= last->base && off + n <= last->base + last->held && n <= kSpan) {
      p = last->data + (off - last->base);
      return n;
    }
    p = span;
    if (off < 0 || n <= 0 || (size >= 0 && off >= size)) return 0;
    n = std::min(n, kSpan);
    const Slot* s = chunk(off / kChunk);
    if (!s) return 0;
    int in = int(off - s->base);
    if (in >= s->held) return 0;
    if (in + n <= s->held || s->held < kChunk) {
      last = s;
      p = s->data + in;
      return std::min(n, s->held - in);
    }
    // The octets run into the next chunk: they are put together (the first part copied before the
    // next chunk is read, which never takes the same slot).
    int first = s->held - in;
    std::memcpy(span, s->data + in, size_t(first));
    const Slot* t = chunk(s->index + 1);
    int second = t ? std::min(n - first, t->held) : 0;
    if (second > 0) std::memcpy(span + first, t->data, size_t(second));
    return first + second;
  }
  // The chunks' memory given back.
  void release();
  // A search that reads many chunks (a block of candidates naming octets all over it) puts them in
  // one piece of memory in pages of 2 MiB where the system gives them: looks all over 16 MiB then
  // cost no walk through the page tables each. Where it cannot be had, the chunks stay apart.
  void useArena();
  // The chunk of the given number, read when it is not held; null when it cannot be.
  const Slot* chunk(int64_t index);

  static constexpr int kKept = 16;  // chunks read since the last trim that it lets stay
  static constexpr int kArenaAfter = 64;  // chunks read before they are put in one piece
  unsigned char* arena = nullptr;
  File& file;
  int64_t size = -1;
  FileLook seen;  // what the last sync saw of the file
  int loaded = 0;  // chunks read since the last release
  // Changes of the kept chunks, never reset: every chunk read counts one, and its number stamps the
  // slot it was read into, so that no two reads leave the same stamp.
  uint64_t changes = 0;
  int64_t markAt = -1;  // the end mark looked at last, and whether it is one
  bool markOk = false;
  std::vector<Slot> slots;
  const Slot* last = nullptr;  // the chunk of the last look
  unsigned char span[kSpan];
};

}  // namespace ZOL
