/*
 * Converts 2-, 4- and 8-byte numbers between file and machine byte order. A code given to init is
 * reduced to one flag, type, which the swaps, reads and writes consult. The swap calls reverse the
 * caller's memory in place, while the typed readers and writers go through readBytes and
 * writeBytes, which reverse a local buffer instead.
 */
#include "base/Swap.h"

#include <cstdint>
#include <cstring>

#include "base/File.h"

namespace ZOL {

namespace {

inline void reverse2(unsigned char* b) {
  unsigned char t = b[0];
  b[0] = b[1];
  b[1] = t;
}

inline void reverse4(unsigned char* b) {
  // Going through a local integer with memcpy lets b have any alignment, as fields inside a byte
  // buffer often do.
  uint32_t v;
  memcpy(&v, b, 4);
  v = __builtin_bswap32(v);
  memcpy(b, &v, 4);
}

inline void reverse8(unsigned char* b) {
  uint64_t v;
  memcpy(&v, b, 8);
  v = __builtin_bswap64(v);
  memcpy(b, &v, 8);
}

}  // namespace

bool Swap::isLittleEndian() {
  static const bool little = [] {
    const uint32_t one = 1;
    unsigned char first;
    // The lowest address holds the 1 only when the low byte is stored first.
    memcpy(&first, &one, 1);
    return first == 1;
  }();
  return little;
}

Swap::Swap() : type(1) {}

// Reversal is set before init runs, because init leaves type untouched for an unknown code.
Swap::Swap(int code) : type(1) { init(code); }

int Swap::init(int code) {
  switch (code) {
    case NEVER:
      type = 0;
      return 1;
    case ALWAYS:
      type = 1;
      return 1;
    case MachRev_DataStand:
      type = isLittleEndian() ? 1 : 0;
      return 1;
    case MachStand_DataRev:
      type = isLittleEndian() ? 0 : 1;
      return 1;
    default:
      return 0;  // an unknown code keeps the order chosen before
  }
}

int Swap::swap2(void* p) const { return swap2(p, 1); }
int Swap::swap4(void* p) const { return swap4(p, 1); }
int Swap::swap8(void* p) const { return swap8(p, 1); }

int Swap::swap2(void* p, int count) const {
  if (type != 1 || !p) return 0;
  unsigned char* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < count; i++) reverse2(b + 2 * (size_t)i);
  return 1;
}

int Swap::swap4(void* p, int count) const {
  if (type != 1 || !p) return 0;
  unsigned char* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < count; i++) reverse4(b + 4 * (size_t)i);
  return 1;
}

int Swap::swap8(void* p, int count) const {
  if (type != 1 || !p) return 0;
  unsigned char* b = static_cast<unsigned char*>(p);
  // The index is widened before scaling, since 8 * i in int would overflow from i = 268435456 on.
  for (int i = 0; i < count; i++) reverse8(b + 8 * (size_t)i);
  return 1;
}

// A value is assigned only when all its bytes were read: a short read at the end of a file answers 0.
int Swap::readBytes(File& f, void* v, int n) const {
  unsigned char b[8];
  int got = f.read(b, n);
  if (got < 0) return -1;
  if (got < n) return 0;
  // File bytes 01 02 become 02 01 here, which a little-endian machine reads as 258. n must be 2, 4
  // or 8, as the last branch reverses a full 8 bytes.
  if (type == 1) {
    if (n == 2) reverse2(b);
    else if (n == 4) reverse4(b);
    else reverse8(b);
  }
  memcpy(v, b, (size_t)n);
  return got;
}

int Swap::writeBytes(File& f, const void* v, int n) const {
  unsigned char b[8];
  // Reversing a copy keeps the caller's value in machine order.
  memcpy(b, v, (size_t)n);
  if (type == 1) {
    if (n == 2) reverse2(b);
    else if (n == 4) reverse4(b);
    else reverse8(b);
  }
  return f.write(b, n);
}

int Swap::readInt2(File& f, short& v) const { return readBytes(f, &v, 2); }
int Swap::readUInt2(File& f, unsigned short& v) const { return readBytes(f, &v, 2); }
int Swap::readInt4(File& f, int& v) const { return readBytes(f, &v, 4); }
int Swap::readUInt4(File& f, unsigned& v) const { return readBytes(f, &v, 4); }
int Swap::readFloat(File& f, float& v) const { return readBytes(f, &v, 4); }
int Swap::readDouble(File& f, double& v) const { return readBytes(f, &v, 8); }

int Swap::writeInt2(File& f, short v) const { return writeBytes(f, &v, 2); }
int Swap::writeInt4(File& f, int v) const { return writeBytes(f, &v, 4); }
int Swap::writeFloat(File& f, float v) const { return writeBytes(f, &v, 4); }
int Swap::writeDouble(File& f, double v) const { return writeBytes(f, &v, 8); }

}  // namespace ZOL
