/*
 * Stores and prints three coordinates unchecked; both methods return 1 whatever the values.
 */
#include "image/Point2.h"

#include <cstdio>

namespace ZOL {

int Point2::set(double px, double py, double pz) {
  x = px;
  y = py;
  z = pz;
  return 1;
}

int Point2::print() const {
  std::printf("X: %f Y: %f Z: %f\n", x, y, z);
  return 1;
}

}  // namespace ZOL
