/*
 * Stores plane coordinates with an optional third value, which shifting leaves alone and printing
 * omits when missing.
 */
#include "geo/Point.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

Point::Point() { init(); }

Point::Point(float x, float y) : x(x), y(y), z(Const::MISS) {}

Point::Point(float x, float y, float z) : x(x), y(y), z(z) {}

int Point::init() {
  x = y = z = Const::MISS;
  return 1;
}

int Point::set(float px, float py) {
  x = px;
  y = py;
  return 1;
}

int Point::set(float px, float py, float pz) {
  x = px;
  y = py;
  z = pz;
  return 1;
}

int Point::set(const Point& other) {
  *this = other;
  return 1;
}

int Point::offset(float dx, float dy) {
  x += dx;
  y += dy;
  return 1;
}

int Point::print() const {
  std::printf("%f,%f", x, y);
  if (z != Const::MISS) std::printf(",%f", z);
  std::printf("\n");
  return 1;
}

// The fraction is not limited to 0..1; values outside extend the line past its ends. From (0, 0)
// to (10, 20), 0.25 gives (2.5, 5).
Point Point::interp(const Point& a, const Point& b, float f) {
  return Point(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
}

}  // namespace ZOL
