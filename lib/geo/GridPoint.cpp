/*
 * Keeps a fractional column and row that can be replaced, shifted or printed.
 */
#include "geo/GridPoint.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

GridPoint::GridPoint() { init(); }

GridPoint::GridPoint(float gx, float gy) : gx(gx), gy(gy) {}

int GridPoint::init() {
  gx = gy = Const::MISS;
  return 1;
}

int GridPoint::set(float x, float y) {
  gx = x;
  gy = y;
  return 1;
}

int GridPoint::set(const GridPoint& other) {
  *this = other;
  return 1;
}

// Rows count from the northern edge, so a positive dy moves the point south.
int GridPoint::offset(float dx, float dy) {
  gx += dx;
  gy += dy;
  return 1;
}

int GridPoint::print() const {
  std::printf("%f,%f\n", gx, gy);
  return 1;
}

}  // namespace ZOL
