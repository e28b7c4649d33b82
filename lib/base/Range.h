// A minimum and a maximum float, -9999 when not set.
#pragma once

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

class Range {
public:
  Range() : min((float)Const::MISS), max((float)Const::MISS) {}
  Range(float lo, float hi) : min(lo), max(hi) {}

  int set(float lo, float hi) {  // stored as given, not ordered
    min = lo;
    max = hi;
    return 1;
  }
  float getMin() const { return min; }
  float getMax() const { return max; }
  // max - min, or -9999 when either end is not set.
  float getRange() const {
    if (min == (float)Const::MISS || max == (float)Const::MISS) return (float)Const::MISS;
    return max - min;
  }
  int print() const {
    std::printf("Min: %f Max: %f\n", min, max);
    return 1;
  }

  float min;
  float max;
};

}  // namespace ZOL
