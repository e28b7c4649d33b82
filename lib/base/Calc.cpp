#include "base/Calc.h"

#include <algorithm>
#include <cmath>

#include "base/Const.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;
constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;
constexpr double kKappa = 0.286;       // R/cp of dry air as the diagrams use it
constexpr double kEpsilon = 622.0;     // ratio of the gas constants of dry air and vapour, in g/kg
constexpr double kZeroC = 273.15;

// A missing or non-finite input: the formula answers missing.
bool missing(float v) { return v == kMiss || !std::isfinite(v); }
template <typename... T>
bool missing(float v, T... rest) {
  return missing(v) || missing(rest...);
}

float result(double v) { return std::isfinite(v) ? float(v) : kMiss; }

double kToF(double t) { return (t - kZeroC) * 9.0 / 5.0 + 32.0; }
double fToK(double f) { return (f - 32.0) * 5.0 / 9.0 + kZeroC; }

// The vapour pressure an argument stands for: itself up to 100, else the saturation vapour pressure
// of it taken as a temperature.
float vapourOf(float x) { return x <= 100 ? x : Calc::vaporPres(x); }

}  // namespace

// Goff-Gratch saturation vapour pressure over water, expanded around the steam point 373.16 K.
float Calc::vaporPres(float t) {
  if (missing(t) || t < 0) return kMiss;
  if (t < 100) return 0;
  double T = t;
  double e = 23.832241 - 5.02808 * std::log10(T) - 1.3816e-07 * std::pow(10.0, 11.344 - 0.0303998 * T) +
             0.008132801 * std::pow(10.0, 3.49149 - 1302.8844 / T) - 2949.076 / T;
  return result(std::pow(10.0, e));
}

// A fit of the inverse of the saturation vapour pressure curve.
float Calc::tempVaporPres(float e) {
  if (missing(e)) return kMiss;
  if (e <= 0) return 0;
  double E = e;
  double a = std::pow(E, 0.0915) - 1.2035;
  return result(std::pow(10.0, 0.0498646455 * std::log10(E) + 2.4082965) - 7.08475 + 38.9114 * a * a);
}

float Calc::mixRatio(float x, float p) {
  if (missing(x, p)) return kMiss;
  if (x <= 0 || p <= 0) return 0;
  double e = vapourOf(x);
  // Vapour at or above the whole pressure has no finite mixing ratio.
  if (p - e <= 0) return kMiss;
  return result(kEpsilon * e / (p - e));
}

float Calc::specHum(float x, float p) {
  if (missing(x, p)) return kMiss;
  if (x <= 0 || p <= 0) return 0;
  return result(kEpsilon * vapourOf(x) / p);
}

float Calc::tempOnMixRat(float w, float p) {
  if (missing(w, p)) return kMiss;
  if (w <= 0 || p <= 0) return 0;
  return tempVaporPres(float(double(w) * p / (kEpsilon + w)));
}

float Calc::dewTemp(float t, float rh) {
  if (missing(t, rh) || t <= 0) return kMiss;
  rh = std::min(100.0f, std::max(2.0f, rh));
  float es = vaporPres(t);
  if (es <= 0) return kMiss;  // too cold for the vapour curve: no dew point rather than 0 K
  return tempVaporPres(float(double(es) * rh / 100.0));
}

float Calc::relHum(float t, float td) {
  if (missing(t, td)) return kMiss;
  if (t <= 100 && td <= 100) {
    t += kZeroC;
    td += kZeroC;
  }
  if (t <= 0 || td <= 0) return kMiss;
  float es = vaporPres(t);
  if (es <= 0) return kMiss;
  return result(100.0 * vaporPres(td) / es);
}

float Calc::potTemp(float t, float p) {
  if (missing(t, p) || p <= 0 || t <= 0) return kMiss;
  return result(t * std::pow(1000.0 / p, kKappa));
}

float Calc::tempOnDryAd(float theta, float p) {
  if (missing(theta, p)) return kMiss;
  if (theta <= 0 || p <= 0) return 0;
  return result(theta * std::pow(p / 1000.0, kKappa));
}

float Calc::lclTemp(float t, float p, float p2) { return tempOnDryAd(potTemp(t, p), p2); }

float Calc::convTemp(float w, float p, float p2) { return tempOnDryAd(potTemp(tempOnMixRat(w, p), p), p2); }

float Calc::virtTemp(float t, float x, float p) {
  if (missing(t, x, p) || t <= 0 || x < 0 || p < 0) return kMiss;
  if (x == 0) return t;
  float w = x <= 100 ? x : mixRatio(x, p);
  if (w == kMiss) return kMiss;
  return result(t * (1 + 0.609 * w / 1000.0));
}

float Calc::virtPotTemp(float t, float x, float p) {
  if (missing(t, x, p) || t <= 0 || x < 0 || p <= 0) return kMiss;
  if (x == 0) return potTemp(t, p);
  float tv = virtTemp(t, x, p);
  if (tv == kMiss) return kMiss;
  return result(tv * std::pow(1000.0 / p, kKappa));
}

// Lifts the parcel by halving steps in log pressure until its dry adiabat meets the mixing-ratio
// line of its dew point.
int Calc::lcl(float t, float td, float p, LclData& out) {
  out.init();
  if (missing(t, td, p) || t <= 100 || td <= 100 || p <= 0 || p > 1100) return 0;
  float w = mixRatio(td, p);
  float theta = potTemp(t, p);
  if (w == kMiss || w <= 0 || theta == kMiss) return 0;
  double P = p;
  auto gap = [&](double pres) {
    return double(tempOnMixRat(w, float(pres))) - double(tempOnDryAd(theta, float(pres)));
  };
  double d = gap(P);
  for (int i = 0; i < 8 && d * d > 0.0001; i++) {
    P *= std::pow(2.0, 0.02 * d);
    d = gap(P);
  }
  if (!std::isfinite(P) || P <= 0) return 0;
  out.pressure = float(P);
  out.temperature = tempOnDryAd(theta, float(P));
  return 1;
}

LclData Calc::lcl(float t, float td, float p) {
  LclData out;
  lcl(t, td, p, out);
  return out;
}

float Calc::lclPres(float t, float td, float p) { return lcl(t, td, p).pressure; }

float Calc::thetaeOnSatAd(float t, float p) {
  if (missing(t, p)) return kMiss;
  if (t <= 0 || p <= 0) return 0;
  float w = mixRatio(t, p);
  if (w == kMiss) return kMiss;
  return result(t * std::pow(1000.0 / p, kKappa) / std::exp(-2.6518986 * w / t));
}

float Calc::eqPotTemp(float t, float td, float p) {
  if (missing(t, td, p) || t <= 0 || td < 0 || p < 0) return kMiss;
  if (td == 0) return potTemp(t, p);
  float pl = lclPres(t, td, p);
  return thetaeOnSatAd(lclTemp(t, p, pl), pl);
}

// Bisection along the temperature: the saturated adiabat through thetae at p.
float Calc::tempOnSatAd(float thetae, float p) {
  if (missing(thetae, p) || thetae <= 0 || p <= 0 || p > 2000) return kMiss;
  double t = 253.16;
  double step = 120;
  for (int i = 0; i < 12; i++) {
    float w = mixRatio(float(t), p);
    double theta = potTemp(float(t), p);
    // Where the vapour pressure reaches the pressure the saturated parcel is all vapour: its
    // thetae is unbounded, so the answer lies colder.
    double d = w == kMiss ? -theta : thetae * std::exp(-2.6519 * w / t) - theta;
    if (d * d < 2e-05) break;
    step /= 2;
    t += d > 0 ? step : -step;
  }
  return float(t);
}

float Calc::wetBulb(float t, float td, float p) {
  if (missing(t, td, p) || t <= 0 || td < 0 || p < 0) return kMiss;
  if (td == 0) return 0;
  float pl = lclPres(t, td, p);
  return tempOnSatAd(thetaeOnSatAd(lclTemp(t, p, pl), pl), p);
}

float Calc::wetBulbPotTemp(float t, float td, float p) {
  if (missing(t, td, p) || t <= 0 || td < 0 || p < 0) return kMiss;
  if (td == 0) return 0;
  float pl = lclPres(t, td, p);
  return tempOnSatAd(thetaeOnSatAd(lclTemp(t, p, pl), pl), 1000);
}

float Calc::windSpd(float u, float v) {
  if (missing(u, v)) return kMiss;
  return result(std::sqrt(double(u) * u + double(v) * v));
}

float Calc::windDir(float u, float v) {
  if (missing(u, v)) return kMiss;
  if (std::fabs(u) + std::fabs(v) < 0.01) return 0;
  double d = std::atan2(-double(u), -double(v)) * kRadToDeg;
  if (d < 0) d += 360;
  return float(d);
}

float Calc::windU(float dir, float spd) {
  if (missing(dir, spd)) return kMiss;
  return result(-spd * std::sin(dir * kDegToRad));
}

float Calc::windV(float dir, float spd) {
  if (missing(dir, spd)) return kMiss;
  return result(-spd * std::cos(dir * kDegToRad));
}

// Siple and Passel's heat loss of a body at 33 C, converted from kcal/(m2 h) to W/m2.
float Calc::windChill(float t, float v) {
  if (missing(t, v) || v < 0 || t < 0) return kMiss;
  if (v < 2 || t > 306.15f) return t;
  double s = std::min(v, 26.0f);
  return result((10 * std::sqrt(s) + 10.45 - s) * 1.1627 * (306.15 - t));
}

// The temperature at which calm air gives the heat loss above.
float Calc::windChillTemp(float t, float v) {
  if (missing(t, v) || v < 0 || t < 0) return kMiss;
  if (v < 2 || t > 306.15f) return t;
  double s = std::min(v, 26.0f);
  return result(306.15 - (0.453843 * std::sqrt(s) + 0.474266 - 0.0453843 * s) * (306.15 - t));
}

// The 2001 index, 35.74 + 0.6215 T - 35.75 V^0.16 + 0.4275 T V^0.16 in F and mph, rewritten for K and m/s.
float Calc::windChillTemp2(float t, float v) {
  if (missing(t, v) || v < 0 || t < 0) return kMiss;
  if (v < 1 || t > 306.15f) return t;
  double wc = 0.6215 * t + 116.514 + (0.4863 * t - 146.774) * std::pow(double(v), 0.16);
  return result(std::min(double(t), wc));
}

float Calc::heatIndex(float t, float td) {
  if (missing(t, td) || t < 0 || td < 0 || td > t) return kMiss;
  double es = vaporPres(t);
  if (es <= 0) return kMiss;
  double F = kToF(t);
  double RH = 100.0 * vaporPres(td) / es;
  double H = (F - 68) * 1.2 + 60.8 + 0.0936 * RH;
  if (H < 77) return result(fToK(H));
  // The sixteen-term fit to Steadman's apparent temperature tables (F and percent).
  double F2 = F * F, F3 = F2 * F, R2 = RH * RH, R3 = R2 * RH;
  H = 16.923 + 0.185212 * F + 5.37941 * RH - 0.100254 * F * RH + 0.00941695 * F2 + 0.00728898 * R2 +
      0.000345372 * F2 * RH - 0.000814971 * F * R2 + 1.02102e-05 * F2 * R2 - 3.8646e-05 * F3 +
      2.91583e-05 * R3 + 1.42721e-06 * F3 * RH + 1.97483e-07 * F * R3 - 2.18429e-08 * F3 * R2 +
      8.43296e-10 * F2 * R3 - 4.81975e-11 * F3 * R3;
  return result(fToK(H));
}

// The temperature in F raised by the vapour pressure above 21 mb; both branches answer F.
float Calc::humiture(float t, float td) {
  if (missing(t, td) || t < 0 || td < 0) return kMiss;
  double e = vaporPres(td);
  double F = kToF(t);
  return result(e >= 21 ? (e - 21) + F : F);
}

float Calc::tempHumIndex(float a, float b) {
  if (missing(a, b) || a < 0 || b < 0) return kMiss;
  return result(0.55 * a + 0.2 * b + 17.5);
}

// Altitude of a pressure in the standard atmosphere: the troposphere's lapse rate of 6.5 K/km
// up to 11 km (226.32 mb), the isothermal layer at 216.65 K above.
float Calc::presAlt(float p) {
  if (missing(p) || p <= 0) return kMiss;
  if (p >= 226.32f) return result((288.15 - 288.15 * std::pow(p / 1013.25, 0.190263)) / 0.0065);
  return result(11000 + 6341.62 * std::log(226.32 / p));
}

float Calc::sfcPrAlt(float p, float z) {
  if (missing(p, z) || p <= 0) return kMiss;
  double base = (288.15 - 0.0065 * z) / 288.15;
  if (base <= 0) return kMiss;  // above the top of the lapse-rate layer's formula
  return result(p * std::pow(base, 5.2558));
}

float Calc::earthAngle(float lat1, float lon1, float lat2, float lon2) {
  if (missing(lat1, lon1, lat2, lon2)) return kMiss;
  double p1 = lat1 * kDegToRad, l1 = lon1 * kDegToRad, p2 = lat2 * kDegToRad, l2 = lon2 * kDegToRad;
  double c = std::cos(p1) * std::cos(l1) * std::cos(p2) * std::cos(l2) +
             std::cos(p1) * std::sin(l1) * std::cos(p2) * std::sin(l2) + std::sin(p1) * std::sin(p2);
  // Rounding can carry the cosine of identical or antipodal points just past 1.
  c = std::max(-1.0, std::min(1.0, c));
  return result(std::acos(c) * kRadToDeg);
}

float Calc::earthDist(float lat1, float lon1, float lat2, float lon2) {
  float a = earthAngle(lat1, lon1, lat2, lon2);
  if (a == kMiss) return kMiss;
  return result(a * kDegToRad * 100.0 * Const::EARTH);
}

float Calc::dist(float x1, float y1, float x2, float y2) {
  if (missing(x1, y1, x2, y2)) return kMiss;
  double dx = double(x1) - x2, dy = double(y1) - y2;
  return result(std::sqrt(dx * dx + dy * dy));
}

float Calc::interpLinear(float x, float x1, float x2, float y1, float y2) {
  if (missing(x, x1, x2) || missing(y1, y2) || x1 == x2) return kMiss;
  return result((double(y2) - y1) * (double(x) - x1) / (double(x2) - x1) + y1);
}

float Calc::interpTemp(float t1, float t2, float p1, float p2, float p) {
  if (missing(p1, p2, p) || p1 <= 0 || p2 <= 0 || p <= 0) return kMiss;
  bool m1 = missing(t1), m2 = missing(t2);
  if (m1 && m2) return kMiss;
  if (m1) return t2;
  if (m2) return t1;
  if (p1 == p2) return kMiss;  // one level gives no gradient
  return result(t1 - (double(t2) - t1) * std::log(double(p) / p1) / std::log(double(p1) / p2));
}

}  // namespace ZOL
