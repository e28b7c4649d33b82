// Roll, pitch and yaw of a spacecraft or an instrument, in radians.
#pragma once

namespace ZOL {

// All three -9999 (missing) after init().
class Attitude {
public:
  Attitude();

  int init();
  int set(double roll, double pitch, double yaw);
  int print() const;  // "Roll: %f Pitch: %f Yaw: %f\n"

  double roll;
  double pitch;
  double yaw;
};

}  // namespace ZOL
