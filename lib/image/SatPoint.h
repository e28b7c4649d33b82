// An image line and element in a satellite instrument's full-resolution numbering.
#pragma once

namespace ZOL {

// Both -9999 after init().
class SatPoint {
public:
  SatPoint();

  int init();
  int set(float line, float elem);
  int print() const;  // "Line: %f Elem: %f\n"

  float line;
  float elem;
};

}  // namespace ZOL
