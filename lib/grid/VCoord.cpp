/*
 * Keeps a vertical coordinate as a kind and a value, stored unchecked; both constructors fill the
 * two fields through init or set.
 */
#include "grid/VCoord.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

VCoord::VCoord() { init(); }

VCoord::VCoord(int t, float v) { set(t, v); }

int VCoord::init() {
  type = PRESS;
  val = Const::MISS;
  return 1;
}

int VCoord::set(int t, float v) {
  type = t;
  val = v;
  return 1;
}

// The values must match exactly, even for kinds that print without one: SFC with 0 and SFC with
// -9999 are not equal.
int VCoord::equal(VCoord a, VCoord b) { return a.type == b.type && a.val == b.val ? 1 : 0; }

int VCoord::print() const {
  std::printf("VCoord: ");
  switch (type) {
    case SFC: std::printf("sfc\n"); break;
    case FRZ: std::printf("frz\n"); break;
    case LCL: std::printf("lcl\n"); break;
    case MWND: std::printf("mwnd\n"); break;
    case TROP: std::printf("trop\n"); break;
    case PRESS: std::printf("%.2f mb\n", val); break;
    case HGHT: std::printf("%.2f m\n", val); break;
    case POT: std::printf("%.2f K\n", val); break;
    default: break;
  }
  return 1;
}

}  // namespace ZOL
