/*
 * Appends bit fields to a growing octet buffer by way of 64-bit big-endian words. put and putMany
 * check the width, let reserve make room and then call store, which relies on both steps. Because
 * store only ORs bits in, the octets beyond nbits must stay zero; reserve and clear keep them so,
 * which lets align pad by moving nbits alone.
 */
#include "base/BitWriter.h"

#include <cstring>
#include <new>

namespace ZOL {

namespace {

uint64_t toBig(uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return w;
#else
  return __builtin_bswap64(w);
#endif
}

// Eight spare octets let every store read and write one whole 64-bit word.
constexpr int64_t kSlack = 8;

}  // namespace

BitWriter::BitWriter() : buf(nullptr), capacity(0), nbits(0) {}

BitWriter::~BitWriter() { delete[] buf; }

int BitWriter::reserve(int64_t bits) {
  int64_t need = ((nbits + bits + 7) >> 3) + kSlack;
  if (need <= capacity) return 1;
  int64_t grown = capacity < 64 ? 64 : capacity;
  while (grown < need) grown *= 2;
  unsigned char* bigger = new (std::nothrow) unsigned char[grown];
  // Refused before the old buffer is touched, so earlier data survives.
  if (!bigger) return 0;
  // Bits are OR-ed into place, so every octet beyond the data stays zero.
  std::memset(bigger, 0, size_t(grown));
  if (buf) std::memcpy(bigger, buf, size());
  delete[] buf;
  buf = bigger;
  capacity = grown;
  return 1;
}

void BitWriter::store(uint32_t value, int width) {
  // Width 32 is separate because shifting a 32-bit value by 32 is undefined.
  uint64_t field = width == 32 ? value : value & ((uint32_t(1) << width) - 1);
  unsigned char* at = buf + (nbits >> 3);
  uint64_t word;
  std::memcpy(&word, at, 8);
  // With nbits = 5 and width = 6 the shift is 53, placing the field just after the five bits
  // already there.
  word = toBig(word) | (field << (64 - width - (nbits & 7)));
  word = toBig(word);
  std::memcpy(at, &word, 8);
  nbits += width;
}

int BitWriter::put(uint32_t value, int width) {
  if (width < 0 || width > 32) return 0;
  if (width == 0) return 1;
  if (!reserve(width)) return 0;
  store(value, width);
  return 1;
}

int BitWriter::putMany(const uint32_t* values, int64_t count, int width) {
  if (width < 0 || width > 32 || count < 0) return 0;
  if (width == 0 || count == 0) return 1;
  // Checked by division, so count * width cannot overflow.
  if (count > (INT64_MAX / 2 - nbits) / width) return 0;
  if (!reserve(count * width)) return 0;
  for (int64_t i = 0; i < count; i++) store(values[i], width);
  return 1;
}

int BitWriter::align() {
  int pad = int((8 - (nbits & 7)) & 7);
  if (!pad) return 1;
  if (!reserve(pad)) return 0;
  nbits += pad;  // the octets beyond the data are zero already
  return 1;
}

void BitWriter::clear() {
  // Must precede the reset of nbits, from which size() is computed.
  if (buf) std::memset(buf, 0, size());
  nbits = 0;
}

}  // namespace ZOL
