/*
 * Stores a position with an optional third value; the two-value constructor marks that value
 * missing, whereas the two-value set() leaves it as it was.
 */
#include "geo/EarthPoint.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

EarthPoint::EarthPoint() { init(); }

EarthPoint::EarthPoint(float lat, float lon) : lat(lat), lon(lon), elev(Const::MISS) {}

EarthPoint::EarthPoint(float lat, float lon, float elev) : lat(lat), lon(lon), elev(elev) {}

int EarthPoint::init() {
  lat = lon = elev = Const::MISS;
  return 1;
}

int EarthPoint::set(float la, float lo) {
  lat = la;
  lon = lo;
  return 1;
}

int EarthPoint::set(float la, float lo, float el) {
  lat = la;
  lon = lo;
  elev = el;
  return 1;
}

int EarthPoint::set(const EarthPoint& other) {
  *this = other;
  return 1;
}

int EarthPoint::setElev(float el) {
  elev = el;
  return 1;
}

int EarthPoint::print() const {
  // The marker itself decides, so an elevation of exactly -9999 prints like an unset one.
  if (elev != Const::MISS)
    std::printf("%f,%f,%f\n", lat, lon, elev);
  else
    std::printf("%f,%f\n", lat, lon);
  return 1;
}

}  // namespace ZOL
