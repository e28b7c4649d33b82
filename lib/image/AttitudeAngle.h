// One GOES attitude (or misalignment) series: an exponential, a mean angle, sinusoids and
// monomial sinusoids of the solar orbit angle.
#pragma once

#include "image/MonoSinus.h"

namespace ZOL {

class AttitudeAngle {
public:
  static constexpr int kMaxSinus = 15;     // sinusoids a navigation block holds room for
  static constexpr int kMaxMonoSinus = 4;  // monomial sinusoids

  float expn[3] = {0, 0, 0};  // exponential magnitude, exponential time constant, mean angle
  long nsinus = 0;            // sinusoids in use, 0 to kMaxSinus
  float sinus[2 * kMaxSinus] = {};  // magnitude and phase of each sinusoid
  long nmsin = 0;             // monomial sinusoids in use, 0 to kMaxMonoSinus
  MonoSinus msin[kMaxMonoSinus];
};

}  // namespace ZOL
