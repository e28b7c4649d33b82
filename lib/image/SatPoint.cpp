/*
 * Keeps a line and element pair that holds the missing value from construction until set()
 * overwrites both, unchecked.
 */
#include "image/SatPoint.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

SatPoint::SatPoint() { init(); }

int SatPoint::init() {
  line = elem = Const::MISS;
  return 1;
}

int SatPoint::set(float l, float e) {
  line = l;
  elem = e;
  return 1;
}

int SatPoint::print() const {
  std::printf("Line: %f Elem: %f\n", line, elem);
  return 1;
}

}  // namespace ZOL
