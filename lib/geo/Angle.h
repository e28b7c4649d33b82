// An angle in radians with its sine and cosine computed once.
#pragma once

namespace ZOL {

class Angle {
public:
  Angle();

  int init();          // all -9999
  int set(double a);   // a in radians
  int print() const;   // "Ang: %f Sin: %f Cos: %f\n"

  double ang;
  double sin;
  double cos;
};

}  // namespace ZOL
