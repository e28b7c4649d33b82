// One monomial sinusoid of a GOES attitude series.
#pragma once

namespace ZOL {

// magnitude * (orbit angle - zero angle)^mord * cos(ord * orbit angle + phase).
class MonoSinus {
public:
  long ord = 0;                // order of the sinusoid
  long mord = 0;               // order of the monomial
  float sinus[3] = {0, 0, 0};  // magnitude, phase, the angle from epoch at which the monomial is zero
};

}  // namespace ZOL
