/*
 * Keeps a rectangle as ordered limits, whichever opposite corners it is given.
 */
#include "geo/Rect.h"

#include <algorithm>
#include <cstdio>

#include "base/Const.h"

namespace ZOL {

Rect::Rect() { init(); }

Rect::Rect(float a, float b, float c, float d) { set(a, b, c, d); }

int Rect::init() {
  xmin = ymin = xmax = ymax = Const::MISS;
  return 1;
}

// Each axis is sorted separately: set(5, 1, 2, 8) gives x 2 to 5 and y 1 to 8.
int Rect::set(float a, float b, float c, float d) {
  xmin = std::min(a, c);
  xmax = std::max(a, c);
  ymin = std::min(b, d);
  ymax = std::max(b, d);
  return 1;
}

int Rect::print() const {
  std::printf("X: %f %f Y: %f %f\n", xmin, xmax, ymin, ymax);
  return 1;
}

}  // namespace ZOL
