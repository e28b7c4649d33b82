// Packed values of 0 to 32 bits written most significant bit first, the counterpart of BitReader
// for GRIB packing and bit maps. The octets grow as needed; unused bits of the last octet are zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZOL {

// put and putMany answer 1, or 0 for a width outside 0..32 or when the octets cannot grow (the
// allocation never throws); a refused call writes nothing. Only the low `width` bits of a value
// are written.
class BitWriter {
public:
  BitWriter();
  ~BitWriter();
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  int put(uint32_t value, int width);
  int putMany(const uint32_t* values, int64_t count, int width);
  // Zero bits up to the next octet boundary.
  int align();
  // Drops what was written; the storage stays for the next use.
  void clear();

  const unsigned char* data() const { return buf; }  // null while nothing was ever written
  size_t size() const { return size_t((nbits + 7) >> 3); }  // octets, a partial last one counted
  int64_t position() const { return nbits; }               // bits written

private:
  int reserve(int64_t bits);
  void store(uint32_t value, int width);

  unsigned char* buf;
  int64_t capacity;  // octets allocated, always 8 more than the data can reach
  int64_t nbits;
};

}  // namespace ZOL
