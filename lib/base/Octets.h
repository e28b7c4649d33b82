// Big-endian fields of 1 to 4 octets in the three sign forms the formats use: unsigned,
// two's complement, and sign-and-magnitude (the top bit is the sign, the rest the magnitude, as in
// GRIB and in GINI's latitudes and longitudes). Every reader and writer of binary headers goes
// through these, so the byte order and the sign rules live in one place.
#pragma once

#include <cstdint>

namespace ZOL {

// A width n outside 1..4 reads as 0 and writes nothing. The callers bound the pointer; a Block hands
// out the same fields with its own end checked.
class Octets {
public:
  static uint32_t getU(const unsigned char* p, int n) {
    if (n < 1 || n > 4) return 0;
    uint32_t v = 0;
    for (int k = 0; k < n; k++) v = (v << 8) | p[k];
    return v;
  }
  static int32_t getS(const unsigned char* p, int n) {
    if (n < 1 || n > 4) return 0;
    uint32_t v = getU(p, n);
    int shift = 32 - 8 * n;
    // Move the field's sign bit to bit 31, then shift back arithmetically (well defined since C++20
    // and done by every compiler the project builds with; the cast itself is modular).
    return int32_t(v << shift) >> shift;
  }
  static int32_t getSM(const unsigned char* p, int n) {
    if (n < 1 || n > 4) return 0;
    uint32_t v = getU(p, n);
    uint32_t sign = uint32_t(1) << (8 * n - 1);
    int32_t magnitude = int32_t(v & (sign - 1));
    return (v & sign) ? -magnitude : magnitude;
  }

  // The writers answer 1, or 0 (nothing written) for a width outside 1..4 or a value the field
  // cannot hold: a value is never cut silently.
  static int putU(unsigned char* p, int n, uint32_t v) {
    if (n < 1 || n > 4) return 0;
    if (n < 4 && v >> (8 * n) != 0) return 0;
    for (int k = n - 1; k >= 0; k--, v >>= 8) p[k] = (unsigned char)(v & 0xff);
    return 1;
  }
  static int putS(unsigned char* p, int n, int32_t v) {
    if (n < 1 || n > 4) return 0;
    if (n < 4) {
      int32_t limit = int32_t(1) << (8 * n - 1);
      if (v < -limit || v >= limit) return 0;
      return putU(p, n, uint32_t(v) & ((uint32_t(1) << (8 * n)) - 1));
    }
    return putU(p, n, uint32_t(v));
  }
  // Zero is written with a clear sign bit; -2^31 has no sign-and-magnitude form in four octets.
  static int putSM(unsigned char* p, int n, int32_t v) {
    if (n < 1 || n > 4) return 0;
    uint32_t sign = uint32_t(1) << (8 * n - 1);
    uint32_t magnitude = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    if (magnitude >= sign) return 0;
    return putU(p, n, v < 0 ? (magnitude | sign) : magnitude);
  }

  // Unsigned fields stored least significant octet first (GIF and other formats of little-endian
  // machines), under the same rules: a width outside 1..4 reads as 0 and writes nothing, and a
  // value the field cannot hold is refused.
  static uint32_t getUL(const unsigned char* p, int n) {
    if (n < 1 || n > 4) return 0;
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; k--) v = (v << 8) | p[k];
    return v;
  }
  static int putUL(unsigned char* p, int n, uint32_t v) {
    if (n < 1 || n > 4) return 0;
    if (n < 4 && v >> (8 * n) != 0) return 0;
    for (int k = 0; k < n; k++, v >>= 8) p[k] = (unsigned char)(v & 0xff);
    return 1;
  }
};

}  // namespace ZOL
