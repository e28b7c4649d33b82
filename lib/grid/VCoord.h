// One end of a level as a vertical coordinate: a kind and a value.
#pragma once

namespace ZOL {

// The kinds a diagram or a profile can place on its vertical axis. Pressure is the default, since
// most levels that reach a vertical axis are isobaric.
class VCoord {
public:
  static constexpr int SFC = 0;    // surface
  static constexpr int FRZ = 1;    // freezing level
  static constexpr int LCL = 2;    // lifting condensation level
  static constexpr int MWND = 3;   // level of maximum wind
  static constexpr int TROP = 4;   // tropopause
  static constexpr int PRESS = 5;  // pressure, mb
  static constexpr int HGHT = 6;   // height, m
  static constexpr int POT = 7;    // potential temperature, K

  VCoord();
  VCoord(int type, float val);

  int init();  // PRESS, -9999
  int set(int type, float val);
  static int equal(VCoord a, VCoord b);  // 1 when kinds and values agree, else 0
  int print() const;

  int type;
  float val;
};

}  // namespace ZOL
