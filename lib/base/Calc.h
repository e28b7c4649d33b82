// Scalar meteorological formulas on single values.
#pragma once

#include "base/LclData.h"

namespace ZOL {

// Units: temperatures in kelvin (a few accept degrees Celsius, as said), pressures and vapour
// pressures in mb, mixing ratios and specific humidities in g/kg, speeds in m/s, directions in
// degrees (where the wind blows from), heights in metres.
//
// A missing input (-9999) gives -9999, so chained formulas carry the missing value through instead
// of turning it into a number. Inputs out of a formula's range answer -9999 or 0 as listed per
// function; no formula divides by zero or takes the logarithm of a non-positive value.
//
// Where one argument x stands for either a vapour pressure (or mixing ratio) or a temperature, the
// value decides: x <= 100 is the former, x > 100 a temperature.
class Calc {
public:
  // Moist air.
  static float vaporPres(float t);                 // saturation vapour pressure (Goff-Gratch); 0 below 100 K
  static float tempVaporPres(float e);             // temperature of saturation vapour pressure e; 0 for e <= 0
  static float mixRatio(float x, float p);         // 0 for x <= 0 or p <= 0
  static float specHum(float x, float p);
  static float tempOnMixRat(float w, float p);     // 0 for w <= 0 or p <= 0
  static float dewTemp(float t, float rh);         // rh held to 2..100
  static float relHum(float t, float td);          // both <= 100: degrees Celsius
  static float potTemp(float t, float p);
  static float tempOnDryAd(float theta, float p);  // 0 for theta <= 0 or p <= 0
  static float lclTemp(float t, float p, float p2);
  static float convTemp(float w, float p, float p2);
  static float virtTemp(float t, float x, float p);     // x a mixing ratio (<= 100) or a dew point
  static float virtPotTemp(float t, float x, float p);
  static int lcl(float t, float td, float p, LclData& out);  // 1, or 0 with both fields -9999
  static LclData lcl(float t, float td, float p);
  static float lclPres(float t, float td, float p);
  static float thetaeOnSatAd(float t, float p);
  static float eqPotTemp(float t, float td, float p);
  static float tempOnSatAd(float thetae, float p);
  static float wetBulb(float t, float td, float p);
  static float wetBulbPotTemp(float t, float td, float p);

  // Wind.
  static float windSpd(float u, float v);
  static float windDir(float u, float v);
  static float windU(float dir, float spd);
  static float windV(float dir, float spd);

  // Comfort indices.
  static float windChill(float t, float v);       // heat loss, W/m2
  static float windChillTemp(float t, float v);   // K
  static float windChillTemp2(float t, float v);  // K, the 2001 North American index
  static float heatIndex(float t, float td);      // K
  static float humiture(float t, float td);       // degrees Fahrenheit
  static float tempHumIndex(float a, float b);

  // Standard atmosphere.
  static float presAlt(float p);            // m
  static float sfcPrAlt(float p, float z);  // mb

  // Great circles and plane distance.
  static float earthAngle(float lat1, float lon1, float lat2, float lon2);  // degrees
  static float earthDist(float lat1, float lon1, float lat2, float lon2);   // km
  static float dist(float x1, float y1, float x2, float y2);

  // Interpolation.
  static float interpLinear(float x, float x1, float x2, float y1, float y2);
  static float interpTemp(float t1, float t2, float p1, float p2, float p);  // in log pressure
};

}  // namespace ZOL
