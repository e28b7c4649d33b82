// Packed values of 0 to 32 bits read most significant bit first, as GRIB packs its data and bit maps.
// The reader never runs past the octets it was given: a read that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZOL {

// Results: 1 done, 0 refused (a width outside 0..32, a read or skip past the end, a seek outside
// the data); a refused call consumes nothing and leaves the output untouched. Positions are in bits
// from the first octet's top bit. The reader does not own the octets.
class BitReader {
public:
  BitReader() : data(nullptr), nbits(0), pos(0) {}
  BitReader(const unsigned char* data_, size_t size) : data(data_), nbits(int64_t(size) * 8), pos(0) {
    if (!data) nbits = 0;
  }

  int read(int width, uint32_t& value) {
    if (width < 0 || width > 32 || width > nbits - pos) return 0;
    value = width ? fetch(width) : 0;
    pos += width;
    return 1;
  }
  // count values of one width into out: the bulk form for unpacking a whole field.
  int readMany(int width, uint32_t* out, int64_t count) {
    if (width < 0 || width > 32 || count < 0) return 0;
    if (width && count > (nbits - pos) / width) return 0;
    if (width == 0) {
      for (int64_t i = 0; i < count; i++) out[i] = 0;
      return 1;
    }
    int64_t i = 0;
    // While eight octets stay readable from the current one a single load serves each value.
    const uint64_t octets = uint64_t(nbits >> 3);
    for (; i < count && uint64_t(pos >> 3) + 8 <= octets; i++) {
      out[i] = load64(width);
      pos += width;
    }
    for (; i < count; i++) {
      out[i] = slow(width);
      pos += width;
    }
    return 1;
  }
  int skip(int64_t width) {
    if (width < -pos || width > nbits - pos) return 0;
    pos += width;
    return 1;
  }
  int seekBits(int64_t bit) {
    if (bit < 0 || bit > nbits) return 0;
    pos = bit;
    return 1;
  }
  // To the next octet boundary (nothing when already on one).
  void align() { pos = (pos + 7) & ~int64_t(7); if (pos > nbits) pos = nbits; }
  int64_t position() const { return pos; }
  int64_t bitsLeft() const { return nbits - pos; }
  int64_t size() const { return nbits; }

private:
  // width 1..32, known to fit.
  uint32_t fetch(int width) {
    if (uint64_t(pos >> 3) + 8 <= uint64_t(nbits >> 3)) return load64(width);
    return slow(width);
  }
  uint32_t load64(int width) const {
    // pos never goes below 0 (every move is checked); saying so keeps the compiler from imagining
    // loads before the data.
    if (pos < 0) __builtin_unreachable();
    uint64_t word;
    std::memcpy(&word, data + uint64_t(pos >> 3), 8);
    word = toBig(word);
    // At most 7 bits of offset and 32 of value: the field lies in the word's top 39 bits.
    return uint32_t((word << (pos & 7)) >> (64 - width));
  }
  uint32_t slow(int width) const {
    uint64_t acc = 0;
    int64_t first = pos >> 3;
    int64_t last = (pos + width - 1) >> 3;
    for (int64_t k = first; k <= last; k++) acc = (acc << 8) | data[k];
    int tail = int((last + 1) * 8 - (pos + width));  // bits after the field in the last octet
    acc >>= tail;
    return uint32_t(width == 32 ? acc & 0xffffffffu : acc & ((uint64_t(1) << width) - 1));
  }
  static uint64_t toBig(uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
  }

  const unsigned char* data;
  int64_t nbits;
  int64_t pos;
};

}  // namespace ZOL
