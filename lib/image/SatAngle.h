// The elevation and scan angles of a satellite instrument's line of sight, in radians.
#pragma once

namespace ZOL {

// Elevation turns the line of sight north-south, scan east-west; both -9999 after init().
class SatAngle {
public:
  SatAngle();

  int init();
  int set(float elev, float scan);
  int print() const;  // "Elev: %f Scan: %f\n"

  float elev;
  float scan;
};

}  // namespace ZOL
