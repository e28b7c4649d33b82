#include "base/Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/TestSupport.h"

using ZOL::Calc;
using ZOL::LclData;

namespace {

constexpr float kMiss = -9999;

double fToK(double f) { return (f - 32) * 5 / 9 + 273.15; }
double kToF(double k) { return (k - 273.15) * 9 / 5 + 32; }
double mphToMps(double v) { return v * 0.44704; }

// The dew point at which the saturation vapour pressure is rh percent of that at t (by bisection on
// vaporPres, which is checked against the Goff-Gratch tables below).
float dewPointFor(float t, float rh) {
  double target = Calc::vaporPres(t) * rh / 100;
  double lo = 150, hi = t;
  for (int i = 0; i < 60; i++) {
    double mid = (lo + hi) / 2;
    (Calc::vaporPres(float(mid)) < target ? lo : hi) = mid;
  }
  return float((lo + hi) / 2);
}

// Saturation vapour pressure over water from the Smithsonian Meteorological Tables (List 1951),
// computed with the Goff-Gratch formula on the ice point 273.16 K of that time.
TEST(Calc, VaporPressureMatchesGoffGratchTables) {
  struct Case {
    float celsius;
    double mb;
  };
  const Case table[] = {{-40, 0.1891}, {-30, 0.5088}, {-20, 1.2540}, {-10, 2.8627}, {0, 6.1078},
                        {10, 12.272},  {20, 23.373},  {30, 42.430},  {40, 73.777}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.celsius);
    EXPECT_NEAR(Calc::vaporPres(c.celsius + 273.16f), c.mb, c.mb * 3e-4);
  }
  EXPECT_NEAR(Calc::vaporPres(273.15f), 6.10, 0.01);
}

TEST(Calc, TemperatureFromVaporPressureInvertsIt) {
  for (float t = 230; t <= 320; t += 0.5f) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(Calc::tempVaporPres(Calc::vaporPres(t)), t, 0.06);
  }
}

TEST(Calc, MoistAirRelations) {
  // 20 is a vapour pressure, 293.15 a temperature.
  EXPECT_NEAR(Calc::mixRatio(20, 1000), 622.0 * 20 / 980, 1e-3);
  EXPECT_NEAR(Calc::mixRatio(20, 1000), 12.7, 0.05);
  EXPECT_FLOAT_EQ(Calc::mixRatio(293.15f, 1000), Calc::mixRatio(Calc::vaporPres(293.15f), 1000));
  EXPECT_NEAR(Calc::specHum(20, 1000), 12.44, 0.01);
  EXPECT_NEAR(Calc::dewTemp(290, 100), 290, 0.06);
  EXPECT_FLOAT_EQ(Calc::dewTemp(290, 1), Calc::dewTemp(290, 2));
  EXPECT_FLOAT_EQ(Calc::dewTemp(290, 150), Calc::dewTemp(290, 100));
  EXPECT_FLOAT_EQ(Calc::relHum(20, 10), Calc::relHum(293.15f, 283.15f));
  EXPECT_NEAR(Calc::relHum(293.15f, 283.15f), 52.6, 0.2);
  EXPECT_FLOAT_EQ(Calc::potTemp(273.15f, 1000), 273.15f);
  EXPECT_NEAR(Calc::potTemp(273.15f, 500), 273.15 * std::pow(2.0, 0.286), 1e-3);
  EXPECT_NEAR(Calc::tempOnDryAd(Calc::potTemp(280, 700), 700), 280, 1e-3);
  EXPECT_NEAR(Calc::tempOnMixRat(Calc::mixRatio(280, 850), 850), 280, 0.06);
  EXPECT_NEAR(Calc::virtTemp(300, 10, 1000), 300 * 1.00609, 1e-3);
  EXPECT_FLOAT_EQ(Calc::virtTemp(300, 0, 1000), 300);
}

// Bolton (1980), equation 15 for the temperature of the lifting condensation level; its pressure
// follows along the dry adiabat (kappa 0.2854). The diagram's iteration must land close to it.
TEST(Calc, LiftingCondensationLevelMatchesBolton) {
  struct Case {
    float t, td, p;
  };
  const Case cases[] = {{300, 290, 1000}, {303.15f, 293.15f, 1010}, {288, 280, 950},
                        {280, 265, 900},  {310, 280, 1000},         {295, 294, 1005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " " << c.td << " " << c.p);
    double tl = 1 / (1 / (c.td - 56.0) + std::log(double(c.t) / c.td) / 800) + 56;
    double pl = c.p * std::pow(tl / c.t, 1 / 0.2854);
    LclData out;
    ASSERT_EQ(Calc::lcl(c.t, c.td, c.p, out), 1);
    EXPECT_NEAR(out.temperature, tl, 0.3);
    EXPECT_NEAR(out.pressure, pl, 3);
    EXPECT_FLOAT_EQ(Calc::lclPres(c.t, c.td, c.p), out.pressure);
  }
  LclData out = Calc::lcl(300, 290, 1000);
  EXPECT_NEAR(out.pressure, 864, 1.5);
  EXPECT_NEAR(out.temperature, 287.7, 0.2);
  out = Calc::lcl(290, 290, 980);
  EXPECT_NEAR(out.pressure, 980, 1);
  EXPECT_NEAR(out.temperature, 290, 0.1);
}

TEST(Calc, SaturatedAdiabatsAndWetBulb) {
  // Lifting along a saturated adiabat and reading it back.
  for (float p : {1000.0f, 850.0f, 500.0f}) {
    for (float t : {250.0f, 275.0f, 295.0f}) {
      SCOPED_TRACE(testing::Message() << t << " " << p);
      EXPECT_NEAR(Calc::tempOnSatAd(Calc::thetaeOnSatAd(t, p), p), t, 0.05);
    }
  }
  // Stull (2011): 20 C and 50 percent at sea level give a wet-bulb temperature of 13.7 C.
  float t = 293.15f;
  float wb = Calc::wetBulb(t, dewPointFor(t, 50), 1013.25f);
  EXPECT_NEAR(wb - 273.15, 13.7, 0.4);
  // Saturated air: the wet bulb is the temperature.
  EXPECT_NEAR(Calc::wetBulb(285, 285, 1000), 285, 0.1);
  EXPECT_NEAR(Calc::wetBulbPotTemp(285, 285, 1000), 285, 0.1);
  EXPECT_GT(Calc::eqPotTemp(300, 290, 1000), Calc::potTemp(300, 1000) + 30);
}

TEST(Calc, Winds) {
  struct Case {
    float u, v, dir, spd;
  };
  const Case cases[] = {{0, -10, 0, 10}, {-10, 0, 90, 10}, {0, 10, 180, 10}, {10, 0, 270, 10}, {-3, -4, 36.8699f, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << " " << c.v);
    EXPECT_NEAR(Calc::windDir(c.u, c.v), c.dir, 1e-4);
    EXPECT_NEAR(Calc::windSpd(c.u, c.v), c.spd, 1e-5);
    EXPECT_NEAR(Calc::windU(c.dir, c.spd), c.u, 1e-4);
    EXPECT_NEAR(Calc::windV(c.dir, c.spd), c.v, 1e-4);
  }
  EXPECT_EQ(Calc::windDir(0.001f, 0.001f), 0);
  EXPECT_NEAR(Calc::windU(90, 10), -10, 1e-5);
}

// The National Weather Service wind chill chart of 2001 (F and mph).
TEST(Calc, WindChillMatchesNwsChart) {
  struct Case {
    int f, mph, chill;
  };
  const Case chart[] = {{30, 5, 25},   {30, 10, 21},  {30, 40, 13},  {0, 5, -11},   {0, 15, -19},
                        {0, 40, -29},  {-20, 5, -34}, {-20, 20, -48}, {-20, 30, -53}, {-20, 40, -57}};
  for (const auto& c : chart) {
    SCOPED_TRACE(testing::Message() << c.f << " F " << c.mph << " mph");
    float k = Calc::windChillTemp2(float(fToK(c.f)), float(mphToMps(c.mph)));
    EXPECT_NEAR(kToF(k), c.chill, 0.55);
  }
  // Calm air and warm air keep their temperature.
  EXPECT_FLOAT_EQ(Calc::windChillTemp2(260, 0.5f), 260);
  EXPECT_FLOAT_EQ(Calc::windChillTemp2(310, 10), 310);
}

// The chart in use before 2001 (Siple and Passel's index, F and mph).
TEST(Calc, OldWindChillMatchesOldNwsChart) {
  struct Case {
    int f, mph, chill;
  };
  const Case chart[] = {{30, 10, 16}, {20, 20, -10}, {0, 15, -31}, {-10, 25, -59}};
  for (const auto& c : chart) {
    SCOPED_TRACE(testing::Message() << c.f << " F " << c.mph << " mph");
    float k = Calc::windChillTemp(float(fToK(c.f)), float(mphToMps(c.mph)));
    EXPECT_NEAR(kToF(k), c.chill, 1);
  }
  EXPECT_GT(Calc::windChill(263.15f, 5), 1300);
  EXPECT_FLOAT_EQ(Calc::windChill(263.15f, 1), 263.15f);
}

// The National Weather Service heat index chart (F, percent). Its values come from Rothfusz's
// regression, this system's from the sixteen-term fit to the same tables; the two agree within
// 1.7 F over the rows checked, and within rounding where both fits coincide.
TEST(Calc, HeatIndexMatchesNwsChart) {
  struct Case {
    int f, rh, index;
    double tolerance;
  };
  const Case chart[] = {
      {80, 40, 80, 0.5},  {80, 50, 81, 0.5},  {84, 60, 88, 0.5},  {90, 60, 100, 0.5}, {100, 60, 129, 0.7},
      {82, 40, 81, 1.7},  {86, 50, 88, 1.7},  {88, 60, 95, 1.7},  {90, 40, 91, 1.7},  {94, 50, 103, 1.7},
      {100, 40, 109, 1.7}, {100, 50, 118, 1.7},
  };
  for (const auto& c : chart) {
    SCOPED_TRACE(testing::Message() << c.f << " F " << c.rh << " %");
    float t = float(fToK(c.f));
    float k = Calc::heatIndex(t, dewPointFor(t, float(c.rh)));
    EXPECT_NEAR(kToF(k), c.index, c.tolerance);
  }
  // Below the chart the simple linear form applies: 295 K with a dew point of 280 K stays within
  // 2 K of the air temperature (and below 77 F, where the fit would take over).
  EXPECT_NEAR(Calc::heatIndex(295, 280), 295, 2);
  EXPECT_LT(Calc::heatIndex(295, 280), fToK(77));
  EXPECT_GT(Calc::heatIndex(305, 295), 305);
}

// US Standard Atmosphere 1976: its defining layer bases (geopotential metres) and its table by
// geometric altitude Z, which is H = r0 Z / (r0 + Z) geopotential metres with r0 = 6356766 m.
TEST(Calc, PressureAltitudeMatchesStandardAtmosphere) {
  struct Case {
    double metres;
    bool geometric;
    double mb;
  };
  const Case table[] = {{0, false, 1013.25},   {11000, false, 226.321}, {20000, false, 54.7489},
                        {1000, true, 898.76},  {2000, true, 795.01},    {3000, true, 701.21},
                        {5000, true, 540.48},  {8000, true, 356.51}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.metres);
    double h = c.geometric ? 6356766 * c.metres / (6356766 + c.metres) : c.metres;
    EXPECT_NEAR(Calc::presAlt(float(c.mb)), h, 2);
    if (h <= 11000) {
      EXPECT_NEAR(Calc::sfcPrAlt(1013.25f, float(h)), c.mb, c.mb * 2e-4);
    }
  }
}

// Great-circle distances against PROJ's geod on the same sphere.
TEST(Calc, EarthDistanceMatchesGeod) {
  ZOL_REQUIRE_TOOL("geod");
  struct Case {
    float lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {{0, 0, 0, 1}, {0, 0, 0, 90}, {51.5f, -0.12f, 48.86f, 2.35f}, {40, -100, -40, 80},
                        {-33.9f, 151.2f, 40.7f, -74}, {89, 0, 89, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2);
    char cmd[256];
    snprintf(cmd, sizeof cmd, "echo '%.6f %.6f %.6f %.6f' | geod +R=6371220 -I +units=km -f %%.6f", c.lat1, c.lon1,
             c.lat2, c.lon2);
    std::string out = ZOLTest::runCapture(cmd);
    double az1, az2, km;
    ASSERT_EQ(sscanf(out.c_str(), "%lf %lf %lf", &az1, &az2, &km), 3) << out;
    EXPECT_NEAR(Calc::earthDist(c.lat1, c.lon1, c.lat2, c.lon2), km, std::max(0.02, km * 2e-6));
  }
  EXPECT_NEAR(Calc::earthDist(0, 0, 0, 1), 111.2, 0.05);
}

// The cosine of the angle between identical or antipodal points can round past 1.
TEST(Calc, EarthAngleOfIdenticalPointsIsZero) {
  for (float lat : {0.0f, 10.0f, 37.123457f, 60.5f, -89.99f}) {
    for (float lon : {0.0f, 33.3f, -120.77f, 179.99f}) {
      float a = Calc::earthAngle(lat, lon, lat, lon);
      EXPECT_FALSE(std::isnan(a)) << lat << " " << lon;
      EXPECT_NEAR(a, 0, 0.01);
    }
  }
  EXPECT_NEAR(Calc::earthAngle(30, 20, -30, -160), 180, 0.01);
}

TEST(Calc, Interpolation) {
  EXPECT_FLOAT_EQ(Calc::interpLinear(5, 0, 10, 100, 200), 150);
  EXPECT_NEAR(Calc::interpTemp(280, 260, 1000, 500, 500), 260, 1e-4);
  EXPECT_NEAR(Calc::interpTemp(280, 260, 1000, 500, std::sqrt(1000.0f * 500)), 270, 1e-3);
  EXPECT_FLOAT_EQ(Calc::interpTemp(kMiss, 260, 1000, 500, 700), 260);
  EXPECT_FLOAT_EQ(Calc::interpTemp(280, kMiss, 1000, 500, 700), 280);
  EXPECT_FLOAT_EQ(Calc::dist(0, 0, 3, 4), 5);
}

TEST(Calc, HumitureIsFahrenheitOnBothSides) {
  // Below 21 mb of vapour the temperature itself, above it raised by the excess.
  EXPECT_NEAR(Calc::humiture(293.15f, 273.15f), 68, 1e-3);
  float td = 300;
  float e = Calc::vaporPres(td);
  ASSERT_GT(e, 21);
  EXPECT_NEAR(Calc::humiture(303.15f, td), 86 + e - 21, 1e-3);
}

// Missing and out-of-range inputs: each formula answers the missing value or its documented 0,
// and a missing input never turns into a number further down a chain.
TEST(Calc, GuardTable) {
  struct Case {
    const char* what;
    float got;
    float want;
  };
  const float M = kMiss;
  const Case cases[] = {
      {"vaporPres of missing", Calc::vaporPres(M), M},
      {"vaporPres below 0 K", Calc::vaporPres(-1), M},
      {"vaporPres below 100 K", Calc::vaporPres(50), 0},
      {"tempVaporPres of missing", Calc::tempVaporPres(M), M},
      {"tempVaporPres of 0", Calc::tempVaporPres(0), 0},
      {"mixRatio of missing", Calc::mixRatio(M, 1000), M},
      {"mixRatio at missing pressure", Calc::mixRatio(280, M), M},
      {"mixRatio at no pressure", Calc::mixRatio(280, 0), 0},
      {"mixRatio with vapour above the pressure", Calc::mixRatio(380, 500), M},
      {"mixRatio with vapour equal to the pressure", Calc::mixRatio(50, 50), M},
      {"specHum of missing", Calc::specHum(M, 1000), M},
      {"tempOnMixRat of missing", Calc::tempOnMixRat(M, 1000), M},
      {"tempOnMixRat of 0", Calc::tempOnMixRat(0, 1000), 0},
      {"dewTemp of missing humidity", Calc::dewTemp(290, M), M},
      {"dewTemp of missing temperature", Calc::dewTemp(M, 50), M},
      {"dewTemp below the vapour curve", Calc::dewTemp(50, 50), M},
      {"relHum of missing", Calc::relHum(M, 280), M},
      {"relHum of a missing dew point", Calc::relHum(290, M), M},
      {"potTemp at no pressure", Calc::potTemp(280, 0), M},
      {"potTemp of 0 K", Calc::potTemp(0, 500), M},
      {"potTemp of missing", Calc::potTemp(M, 500), M},
      {"tempOnDryAd of 0", Calc::tempOnDryAd(0, 500), 0},
      {"tempOnDryAd of missing", Calc::tempOnDryAd(M, 500), M},
      {"lclTemp of missing", Calc::lclTemp(M, 1000, 800), M},
      {"lclTemp to missing", Calc::lclTemp(290, 1000, M), M},
      {"convTemp of missing", Calc::convTemp(M, 1000, 800), M},
      {"virtTemp of missing", Calc::virtTemp(M, 10, 1000), M},
      {"virtTemp of a missing mixing ratio", Calc::virtTemp(300, M, 1000), M},
      {"virtPotTemp at no pressure", Calc::virtPotTemp(300, 10, 0), M},
      {"lclPres above 1100 mb", Calc::lclPres(300, 290, 1200), M},
      {"lclPres of missing", Calc::lclPres(M, 290, 1000), M},
      {"thetaeOnSatAd of missing", Calc::thetaeOnSatAd(M, 1000), M},
      {"thetaeOnSatAd of 0 K", Calc::thetaeOnSatAd(0, 1000), 0},
      {"eqPotTemp of missing", Calc::eqPotTemp(M, 290, 1000), M},
      {"eqPotTemp of a missing dew point", Calc::eqPotTemp(300, M, 1000), M},
      {"eqPotTemp above 1100 mb", Calc::eqPotTemp(300, 290, 1200), M},
      {"tempOnSatAd above 2000 mb", Calc::tempOnSatAd(300, 2500), M},
      {"tempOnSatAd of missing", Calc::tempOnSatAd(M, 500), M},
      {"wetBulb of missing", Calc::wetBulb(M, 290, 1000), M},
      {"wetBulb at missing pressure", Calc::wetBulb(300, 290, M), M},
      {"wetBulbPotTemp of missing", Calc::wetBulbPotTemp(300, M, 1000), M},
      {"windSpd of missing", Calc::windSpd(M, 3), M},
      {"windDir of missing", Calc::windDir(3, M), M},
      {"windU of missing direction", Calc::windU(M, 3), M},
      {"windV of missing speed", Calc::windV(90, M), M},
      {"windChill of missing", Calc::windChill(M, 5), M},
      {"windChillTemp of negative speed", Calc::windChillTemp(260, -1), M},
      {"windChillTemp2 of missing", Calc::windChillTemp2(260, M), M},
      {"heatIndex with the dew point above the temperature", Calc::heatIndex(300, 301), M},
      {"heatIndex of missing", Calc::heatIndex(M, 290), M},
      {"heatIndex of 50 K", Calc::heatIndex(50, 40), M},
      {"humiture of missing", Calc::humiture(300, M), M},
      {"tempHumIndex of missing", Calc::tempHumIndex(M, 50), M},
      {"presAlt of missing", Calc::presAlt(M), M},
      {"presAlt of no pressure", Calc::presAlt(0), M},
      {"sfcPrAlt of missing height", Calc::sfcPrAlt(1000, M), M},
      {"sfcPrAlt above the formula's top", Calc::sfcPrAlt(1000, 50000), M},
      {"earthAngle of a missing longitude", Calc::earthAngle(10, M, 20, 30), M},
      {"earthDist of missing", Calc::earthDist(M, 0, 0, 0), M},
      {"dist of missing", Calc::dist(0, 0, M, 0), M},
      {"interpLinear over an empty interval", Calc::interpLinear(5, 1, 1, 2, 3), M},
      {"interpLinear of missing", Calc::interpLinear(5, 0, 10, M, 3), M},
      {"interpTemp of both missing", Calc::interpTemp(M, M, 1000, 500, 700), M},
      {"interpTemp on one level", Calc::interpTemp(280, 270, 700, 700, 700), M},
      {"interpTemp at no pressure", Calc::interpTemp(280, 270, 1000, 500, 0), M},
      {"potTemp of not-a-number", Calc::potTemp(NAN, 500), M},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(std::isnan(c.got));
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Calc, LclDataStartsMissing) {
  LclData d;
  EXPECT_EQ(d.pressure, kMiss);
  EXPECT_EQ(d.temperature, kMiss);
  d.pressure = 800;
  EXPECT_EQ(d.init(), 1);
  EXPECT_EQ(d.pressure, kMiss);
  LclData out;
  EXPECT_EQ(Calc::lcl(300, 290, 1200, out), 0);
  EXPECT_EQ(out.pressure, kMiss);
  EXPECT_EQ(out.temperature, kMiss);
  testing::internal::CaptureStdout();
  LclData(Calc::lcl(300, 290, 1000)).print();
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.rfind("P: 86", 0), 0u) << text;
}

}  // namespace
