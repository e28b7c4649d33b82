// A point on the earth: latitude and longitude in degrees and a third value.
#pragma once

namespace ZOL {

// For thermodynamic and wind diagrams the two coordinates are the diagram's own (a temperature and a
// pressure, a direction and a speed); elev carries an elevation, a pressure or a data value.
// Every field is -9999 (missing) until set.
class EarthPoint {
public:
  EarthPoint();
  EarthPoint(float lat, float lon);
  EarthPoint(float lat, float lon, float elev);

  int init();
  int set(float lat, float lon);  // keeps elev
  int set(float lat, float lon, float elev);
  int set(const EarthPoint& other);
  int setElev(float elev);
  float getLat() const { return lat; }
  float getLon() const { return lon; }
  float getElev() const { return elev; }
  int print() const;  // "%f,%f,%f\n" when elev is set, else "%f,%f\n"

  float lat;
  float lon;
  float elev;
};

}  // namespace ZOL
