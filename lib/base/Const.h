// Program-wide constants shared by every component.
#pragma once

namespace ZOL {

// Reached as Zol::MISS, Zol::PI and so on, since Zol derives from this class.
class Const {
public:
  // The missing value for integers and floats alike; float fields hold it as -9999.0.
  static constexpr int MISS = -9999;
  static constexpr float PI = 3.1415927f;
  static constexpr float TWO_PI = 6.2831855f;
  static constexpr float DRC = 0.017453292f;  // degrees to radians
  static constexpr float RDC = 57.29578f;     // radians to degrees
  static constexpr float EARTH = 63.7122f;    // earth radius in units of 100 km
  static constexpr float R = 287.05f;         // gas constant of dry air, J/(kg K)
  static constexpr float G = 9.8f;            // gravity, m/s2
  static constexpr float CP = 1004.0f;        // specific heat at constant pressure, J/(kg K)
  static constexpr float CV = 717.0f;         // specific heat at constant volume, J/(kg K)
};

}  // namespace ZOL
