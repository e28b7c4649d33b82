/*
 * Compares the octets present with those a header claims, warning on refusal.
 */
#include "image/PlainRaster.h"

#include "base/Zol.h"

namespace ZOL {

int PlainRaster::fits(const char* reader, int64_t left, int64_t named) {
  // Subtracting the half rounds odd sizes up and cannot overflow: 5 named octets need 3.
  if (left < 0 || named <= 0 || left >= named - named / 2) return 1;
  Zol::outWarning("%s: the file holds %lld octets of pixels where its header names %lld\n", reader ? reader : "",
                  static_cast<long long>(left), static_cast<long long>(named));
  return 0;
}

}  // namespace ZOL
