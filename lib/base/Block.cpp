/*
 * Fills a block from a file or points it at octets held elsewhere, then cuts bit readers and
 * smaller views out of it. Accessors go through bytes, while only owned is ever freed; the two are
 * equal or owned is null. read() allocates the full size when the file knows what it has left and
 * otherwise hands over to readGrowing(). Both finish in adopt(), so a block ends up complete or
 * empty.
 */
#include "base/Block.h"

#include <cstring>
#include <new>

#include "base/File.h"
#include "base/Limits.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// A stream of unknown length is read in pieces of at least this size, doubling as octets arrive.
constexpr int64_t kFirstPiece = int64_t(1) << 16;
// File::read takes an int count.
constexpr int64_t kMaxRead = int64_t(1) << 30;

// Keeps asking until n octets are in, since one read may deliver fewer. An answer of zero or less
// ends the loop, so a result below n tells the caller of a shortfall.
int64_t readWhole(File& f, unsigned char* into, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    int64_t want = n - got < kMaxRead ? n - got : kMaxRead;
    int k = f.read(into + got, int(want));
    if (k <= 0) break;
    got += k;
  }
  return got;
}

}  // namespace

Block::Block() : bytes(nullptr), owned(nullptr), length(0), failed(false) {}

Block::~Block() { delete[] owned; }

Block::Block(Block&& other) noexcept
    : bytes(other.bytes), owned(other.owned), length(other.length), failed(other.failed) {
  // The source must give up owned, or both destructors would free the same array.
  other.bytes = other.owned = nullptr;
  other.length = 0;
  other.failed = false;
}

Block& Block::operator=(Block&& other) noexcept {
  if (this != &other) {
    delete[] owned;
    bytes = other.bytes;
    owned = other.owned;
    length = other.length;
    failed = other.failed;
    other.bytes = other.owned = nullptr;
    other.length = 0;
    other.failed = false;
  }
  return *this;
}

void Block::clear() {
  delete[] owned;
  bytes = owned = nullptr;
  length = 0;
  failed = false;
}

void Block::adopt(unsigned char* octets, int64_t size) {
  clear();
  // Ownership passes even when nothing is kept, so the array is freed here.
  if (!octets || size <= 0) {
    delete[] octets;
    return;
  }
  bytes = owned = octets;
  length = size;
}

void Block::view(const unsigned char* octets, int64_t size) {
  clear();
  if (!octets || size <= 0) return;
  bytes = octets;
  length = size;
}

unsigned char* Block::release() {
  unsigned char* out = owned;
  // Nulling owned first keeps clear() from freeing the array being returned.
  owned = nullptr;
  clear();
  return out;
}

bool Block::available(const File& f, int64_t length) {
  if (length < 0) return false;
  int64_t left = f.bytesLeft();
  return left < 0 || length <= left;
}

int Block::read(File& f, int64_t want, const char* what) {
  clear();
  if (want < 0 || want > Limits::kMaxBytes) {
    if (what) Zol::outWarning("%s: a length of %lld octets is refused\n", what, static_cast<long long>(want));
    return 0;
  }
  if (want == 0) return 1;
  int64_t left = f.bytesLeft();
  if (!available(f, want)) {
    if (what)
      Zol::outWarning("%s: %lld octets named, only %lld left in the file\n", what, static_cast<long long>(want),
                      static_cast<long long>(left));
    return 0;
  }
  // available() also passes an unknown length, so that case has to branch off before want is
  // allocated in full.
  if (left < 0) {
    if (readGrowing(f, want)) return 1;
    if (what) Zol::outWarning("%s: file ends early\n", what);
    return 0;
  }
  unsigned char* buf = new (std::nothrow) unsigned char[want];
  if (!buf) {
    if (what) Zol::outError("%s: unable to allocate %lld octets\n", what, static_cast<long long>(want));
    return 0;
  }
  if (readWhole(f, buf, want) != want) {
    delete[] buf;
    if (what) Zol::outWarning("%s: file ends early\n", what);
    return 0;
  }
  adopt(buf, want);
  return 1;
}

// The octets come in pieces, each allocation at most twice what already arrived.
int Block::readGrowing(File& f, int64_t want) {
  unsigned char* buf = nullptr;
  int64_t have = 0, room = 0;
  while (have < want) {
    if (have == room) {
      // With want at 150000 the room goes 65536, 131072, 150000.
      int64_t grown = room ? room * 2 : kFirstPiece;
      if (grown > want) grown = want;
      unsigned char* bigger = new (std::nothrow) unsigned char[grown];
      if (!bigger) break;
      if (have) std::memcpy(bigger, buf, size_t(have));
      delete[] buf;
      buf = bigger;
      room = grown;
    }
    int64_t got = readWhole(f, buf + have, room - have);
    have += got;
    if (have < room) break;
  }
  if (have < want) {
    delete[] buf;
    return 0;
  }
  adopt(buf, want);
  return 1;
}

BitReader Block::bits(int64_t off) const {
  // An offset equal to length passes and gives a reader of zero octets.
  if (!check(off, 0)) return BitReader();
  return BitReader(bytes + off, size_t(length - off));
}

BitReader Block::bits(int64_t off, int64_t n) const {
  if (!check(off, n)) return BitReader();
  return BitReader(bytes + off, size_t(n));
}

Block Block::part(int64_t off, int64_t n) const {
  Block b;
  // A refused range sets the flag on this block, not on the returned one.
  if (check(off, n)) b.view(bytes + off, n);
  return b;
}

}  // namespace ZOL
