/*
 * Holds two angles that start as the missing value through init(), until set() replaces both
 * without a range check.
 */
#include "image/SatAngle.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

SatAngle::SatAngle() { init(); }

int SatAngle::init() {
  elev = scan = Const::MISS;
  return 1;
}

int SatAngle::set(float e, float s) {
  elev = e;
  scan = s;
  return 1;
}

int SatAngle::print() const {
  std::printf("Elev: %f Scan: %f\n", elev, scan);
  return 1;
}

}  // namespace ZOL
