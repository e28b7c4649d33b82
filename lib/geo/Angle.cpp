/*
 * Keeps sine and cosine in step with the angle as long as it is changed through set.
 */
#include "geo/Angle.h"

#include <cmath>
#include <cstdio>

#include "base/Const.h"

namespace ZOL {

Angle::Angle() { init(); }

int Angle::init() {
  ang = sin = cos = Const::MISS;
  return 1;
}

int Angle::set(double a) {
  ang = a;
  // The std:: is needed: the members sin and cos hide the functions of the same names.
  sin = std::sin(a);
  cos = std::cos(a);
  return 1;
}

int Angle::print() const {
  std::printf("Ang: %f Sin: %f Cos: %f\n", ang, sin, cos);
  return 1;
}

}  // namespace ZOL
