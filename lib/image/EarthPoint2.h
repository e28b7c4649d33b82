// A point on the earth in double precision: latitude and longitude in degrees and a height.
#pragma once

namespace ZOL {

class EarthPoint2 {
public:
  double lat = 0;
  double lon = 0;
  double hgt = 0;
};

}  // namespace ZOL
