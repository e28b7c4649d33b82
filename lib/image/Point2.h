// An earth-centred vector in double precision, in earth radii.
#pragma once

namespace ZOL {

class Point2 {
public:
  int set(double x, double y, double z);
  int print() const;  // "X: %f Y: %f Z: %f\n"

  double x = 0;
  double y = 0;
  double z = 0;
};

}  // namespace ZOL
