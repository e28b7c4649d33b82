// A run of octets read from a file whole, after its length was checked against what the file still
// holds, and handed out only through accessors that cannot run past its end. Every length, count
// and offset a reader takes from a file passes through one of these before it is used.
#pragma once

#include <cstdint>

#include "base/BitReader.h"
#include "base/Octets.h"

namespace ZOL {

class File;

// Out-of-range access: an accessor asked for octets beyond the block (or a negative offset or
// width) answers 0 (a null pointer, an empty BitReader, an empty part) and sets the sticky bad()
// flag, so a reader can take a run of fields and check once at the end. The flag stays set until
// clearBad(), a new read or adopt/view.
//
// A Block owns its octets (after read or adopt) or only looks at someone else's (view, part); a
// view must not outlive what it looks at. Blocks move but do not copy.
class Block {
public:
  Block();
  ~Block();
  Block(Block&& other) noexcept;
  Block& operator=(Block&& other) noexcept;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // Reads `length` octets from the file's position. Refused before anything is allocated or read
  // (answer 0, a warning naming `what` when given): a negative length, one above Limits::kMaxBytes,
  // or one longer than the bytes the file has left. Where the file's length is not known (a
  // standard stream) the block grows as the octets arrive, so a short stream cannot claim a large
  // allocation. A shortfall answers 0 and keeps nothing. A zero length answers 1 with an empty block.
  int read(File& f, int64_t length, const char* what = nullptr);
  // Whether the file can still hold `length` octets from its position: false for a negative length,
  // true where the file's length is not known. The check read() makes, for readers that take the
  // octets straight into their own storage (pixel rows).
  static bool available(const File& f, int64_t length);
  // Takes ownership of octets allocated with new[] (null with size 0 makes an empty block).
  void adopt(unsigned char* octets, int64_t size);
  // Looks at octets owned elsewhere.
  void view(const unsigned char* octets, int64_t size);
  // Hands the owned octets to the caller (delete[] is theirs) and empties the block; null for a view.
  unsigned char* release();
  void clear();

  int64_t size() const { return length; }
  const unsigned char* data() const { return bytes; }
  bool empty() const { return length == 0; }
  bool bad() const { return failed; }
  void clearBad() { failed = false; }

  // Whether octets off .. off+n-1 lie in the block (n = 0 asks only that off <= size()).
  bool has(int64_t off, int64_t n) const { return off >= 0 && n >= 0 && off <= length && n <= length - off; }

  // Big-endian fields of n = 1..4 octets: unsigned, two's complement, sign-and-magnitude.
  // A width outside 1..4 is out of range too.
  uint32_t u(int64_t off, int n) const { return field(off, n) ? Octets::getU(bytes + off, n) : 0; }
  int32_t s(int64_t off, int n) const { return field(off, n) ? Octets::getS(bytes + off, n) : 0; }
  int32_t sm(int64_t off, int n) const { return field(off, n) ? Octets::getSM(bytes + off, n) : 0; }
  // The octets off .. off+n-1 themselves.
  const unsigned char* at(int64_t off, int64_t n) const { return check(off, n) ? bytes + off : nullptr; }
  // Bits from octet off to the end of the block, or through n octets.
  BitReader bits(int64_t off) const;
  BitReader bits(int64_t off, int64_t n) const;
  // A view of octets off .. off+n-1 (the new block does not own them).
  Block part(int64_t off, int64_t n) const;

private:
  bool check(int64_t off, int64_t n) const {
    if (has(off, n)) return true;
    failed = true;
    return false;
  }
  bool field(int64_t off, int n) const { return n >= 1 && n <= 4 ? check(off, n) : check(-1, 0); }
  int readGrowing(File& f, int64_t want);

  const unsigned char* bytes;
  unsigned char* owned;  // bytes when the block owns them, else null
  int64_t length;
  mutable bool failed;
};

}  // namespace ZOL
