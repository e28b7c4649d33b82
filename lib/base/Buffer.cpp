/*
 * Keeps a byte array with a fill count and a read index, where 0 <= ind <= size <= max. Appends go
 * through insert(), which asks check() for room, and check() grows by way of resize(). New storage
 * is made in replaceBytes(), which swaps it in only once it has been allocated, so a failure
 * leaves the old bytes in place. Pointers taken from getData() go stale whenever storage is
 * replaced.
 */
#include "base/Buffer.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Tools.h"

namespace ZOL {

namespace {

// Puts storage of n bytes (n > 0) in place of data, holding the first keep bytes of from. When
// memory runs out nothing changes and the answer is false.
bool replaceBytes(unsigned char*& data, int n, const unsigned char* from, int keep) {
  unsigned char* p = new (std::nothrow) unsigned char[n];
  if (!p) return false;
  // resize() passes data itself as from, so the copy has to come before the delete.
  if (keep > 0) memcpy(p, from, (size_t)keep);
  delete[] data;
  data = p;
  return true;
}

}  // namespace

Buffer::Buffer() : size(0), max(0), ind(0), data(nullptr) {}

Buffer::Buffer(int n) : Buffer() { init(n); }

Buffer::Buffer(const Buffer& other) : Buffer() { *this = other; }

Buffer& Buffer::operator=(const Buffer& other) {
  if (this == &other) return *this;
  // An empty source only resets the counts; the storage here stays for reuse.
  if (other.size <= 0) {
    clear();
    return *this;
  }
  // Without memory it keeps what it held: allocation never throws.
  if (!replaceBytes(data, other.size, other.data, other.size)) return *this;
  size = max = other.size;
  ind = other.ind;
  return *this;
}

Buffer::~Buffer() { delete[] data; }

int Buffer::initClass() {
  delete[] data;
  data = nullptr;
  size = max = ind = 0;
  return 1;
}

int Buffer::init(int n) {
  if (n <= 0) return initClass();
  if (!replaceBytes(data, n, nullptr, 0)) return 0;
  max = n;
  size = ind = 0;
  return 1;
}

int Buffer::check(int n) {
  if (n <= max) return 1;
  // The sum is made in 64 bits and capped, so a request near INT_MAX cannot wrap. With max at 100,
  // check(101) asks for 2101 bytes.
  int64_t want = (int64_t)n + kGrowth;
  return resize(want > INT_MAX ? INT_MAX : (int)want);
}

int Buffer::resize(int n) {
  if (n < 0) return 0;
  if (n == 0) return initClass();
  int keep = size < n ? size : n;
  if (!replaceBytes(data, n, data, keep)) return 0;
  max = n;
  size = keep;
  if (ind > size) ind = size;
  return 1;
}

int Buffer::add(const void* src, int n) { return insert(size, src, n); }

int Buffer::insert(int pos, const void* src, int n) {
  if (n == 0) return 1;
  if (n < 0 || !src || pos < 0 || pos > size) return 0;
  if ((int64_t)size + n > INT_MAX) return 0;
  // The source may lie in this buffer's own storage, which growing moves.
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int64_t inside = -1;
  if (data && s >= data && s < data + max) inside = s - data;
  if (!check(size + n)) return 0;
  if (inside >= 0) s = data + inside;
  // True when the source reaches past pos, into bytes the move will shift. Inserting 3 bytes from
  // offset 1 at pos 2 of "abcdef" gives 1 + 3 > 2, so "bcd" is set aside first and the result is
  // "abbcdcdef". A source ending at or before pos stays put.
  if (inside >= 0 && inside + n > pos) {
    // Copy out first: the move below would shift the source under our feet.
    unsigned char* tmp = new (std::nothrow) unsigned char[n];
    if (!tmp) return 0;
    memcpy(tmp, s, (size_t)n);
    memmove(data + pos + n, data + pos, (size_t)(size - pos));
    memcpy(data + pos, tmp, (size_t)n);
    delete[] tmp;
  } else {
    memmove(data + pos + n, data + pos, (size_t)(size - pos));
    memcpy(data + pos, s, (size_t)n);
  }
  size += n;
  return 1;
}

unsigned char Buffer::get(int i) const {
  int64_t p = (int64_t)ind + i;
  if (p < 0 || p >= size) return 0;
  return data[p];
}

int Buffer::inc(int n) {
  // Landing exactly on size is allowed and means nothing is left to read.
  int64_t p = (int64_t)ind + n;
  if (p < 0 || p > size) return 0;
  ind = (int)p;
  return 1;
}

int Buffer::clear() {
  size = ind = 0;
  return 1;
}

int Buffer::clearUsed() {
  if (ind > 0) {
    // The ranges can overlap, hence memmove. Capacity is unchanged.
    memmove(data, data + ind, (size_t)(size - ind));
    size -= ind;
    ind = 0;
  }
  return 1;
}

int Buffer::trunc(int n) {
  if (n > size || n < -size) return 0;
  // A negative n drops bytes from the end: size 10 with n = -3 keeps 7.
  int keep = n >= 0 ? n : size + n;
  size = keep;
  if (ind >= size) ind = size > 0 ? size - 1 : 0;
  return 1;
}

bool Buffer::equal(int pos, const char* text) const {
  if (!text) return false;
  // Positions here count from the start of the data, not from ind as in dump(). With size 10, pos
  // -4 compares from byte 6, and a text longer than 4 characters fails the fit test.
  int64_t p = pos < 0 ? (int64_t)size + pos : pos;
  int64_t n = (int64_t)strlen(text);
  if (p < 0 || p + n > size) return false;
  return n == 0 || memcmp(data + p, text, (size_t)n) == 0;
}

int Buffer::dump(int pos, int n) const {
  int64_t start = pos < 0 ? (int64_t)size + pos : (int64_t)ind + pos;
  if (start < 0) start = 0;
  int64_t count = n;
  if (start + count > size) count = size - start;
  if (count > 0) Tools::dumpHex(data + start, (int)count);
  return 1;
}

int Buffer::print() const {
  printf("Ind: %d Num: %d Max: %d\n", ind, size, max);
  return 1;
}

int Buffer::setSize(int n) {
  // Nothing is allocated here, so the caller needs init() or check() to provide room before
  // writing.
  if (n < 0 || n > max) return 0;
  size = n;
  if (ind > size) ind = size;
  return 1;
}

int Buffer::setIndex(int i) {
  if (i < 0 || i > size) return 0;
  ind = i;
  return 1;
}

}  // namespace ZOL
