/*
 * Puts a station record into a defined state before it is read, and prints it as one line.
 */
#include "geo/CityData.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

CityData::CityData() { init(); }

int CityData::init() {
  name[0] = '\0';
  state[0] = '\0';
  region[0] = '\0';
  id[0] = '\0';
  prior = kNoPriority;
  mos = '\0';
  ua = '\0';
  // From here to wmo, MISS (-9999) marks a value as unknown, since 0 is a valid position and
  // elevation.
  lat = Const::MISS;
  lon = Const::MISS;
  el = Const::MISS;
  wmo = Const::MISS;
  num = 0;
  return 1;
}

int CityData::print() const {
  printf("%15s %2s %2s %9s %c %d %c %.3f %.3f %.0f %ld %d\n", name, state, region, id, mos, prior, ua, lat,
         lon, el, wmo, num);
  return 0;
}

}  // namespace ZOL
