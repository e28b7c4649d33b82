// Pressure and temperature of the lifting condensation level.
#pragma once

namespace ZOL {

class LclData {
public:
  LclData();

  int init();         // both -9999
  int print() const;  // "P: %f T: %f\n"

  float pressure;     // mb
  float temperature;  // K
};

}  // namespace ZOL
