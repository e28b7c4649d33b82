/*
 * Splits a 512-byte navigation block into type, parameters and memo. AreaFile fills it for types
 * other than GVAR, and calcDomain() then reads the parameters through word(), converting packed
 * angles with fromDddmmss().
 */
#include "image/AreaNav.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Swap.h"

namespace ZOL {

namespace {

constexpr int kMemoWord = 121;  // words 121 to 128 are the memo text

}  // namespace

AreaNav::AreaNav() {
  npline = npelem = stdlat = spacing = nrmlon = equrad = eccent = 0;
  memset(param, 0, sizeof param);
  memset(reserved, 0, sizeof reserved);
  init();
}

int AreaNav::init() {
  memset(type, 0, sizeof type);
  for (int i = 0; i < 7; i++) param[i] = 0;
  memset(memo, 0, sizeof memo);
  return 1;
}

int AreaNav::set(const unsigned char* b, const Swap& s) {
  memcpy(type, b, 4);
  for (int i = 0; i < kParams; i++) {
    uint32_t v;
    memcpy(&v, b + 4 * (i + 1), 4);
    s.swap4(&v);
    param[i] = int32_t(v);
  }
  // Words count from 1, so the memo starts at byte 480; being text, it skips the swap.
  memcpy(memo, b + 4 * (kMemoWord - 1), sizeof memo);
  return 1;
}

int AreaNav::print() const {
  std::printf("Type: %4.4s\n", type);
  for (int i = 0; i < kParams; i++) std::printf("Param[%d]: %d\n", i, param[i]);
  std::printf("Memo: %32.32s\n", memo);
  return 1;
}

double AreaNav::fromDddmmss(int v) {
  // The sign comes off first so minutes and seconds extend the degrees: -1234530 gives -(123 +
  // 45/60 + 30/3600), about -123.758.
  long a = std::labs(long(v));
  double deg = double(a / 10000) + double((a / 100) % 100) / 60.0 + double(a % 100) / 3600.0;
  return v < 0 ? -deg : deg;
}

}  // namespace ZOL
