/*
 * Holds three angles that start as Const::MISS and are replaced together by set(), which stores
 * them as given.
 */
#include "image/Attitude.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

Attitude::Attitude() { init(); }

int Attitude::init() {
  roll = pitch = yaw = Const::MISS;
  return 1;
}

int Attitude::set(double r, double p, double y) {
  roll = r;
  pitch = p;
  yaw = y;
  return 1;
}

int Attitude::print() const {
  std::printf("Roll: %f Pitch: %f Yaw: %f\n", roll, pitch, yaw);
  return 1;
}

}  // namespace ZOL
