// The GOES I-M earth location model: navigation block words, times, and earth locations checked
// against PROJ's geostationary projection with the GOES scan geometry (the x sweep).
#include "image/Gvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/TestSupport.h"

using namespace ZOL;

namespace {

constexpr double kDeg = M_PI / 180;

// A GVAR navigation block: every term zero, the satellite over lon degrees, the imager, the image
// taken 2008-02-01 15:30 and the orbit terms left off (IMC flag bit set) unless imc is asked for.
std::vector<int> block(double lon, bool imc = false) {
  std::vector<int> w(Gvar::kNavWords, 0);
  auto set = [&](int n, int v) { w[n - 1] = v; };
  std::memcpy(&w[0], "GVAR", 4);
  set(3, imc ? 0 : 0x80);
  set(6, int(std::lround(lon * kDeg * 1e7)));
  set(13, int(0x20080321u));
  set(14, 0x15300000);
  set(368, 108032);
  set(369, 153000000);
  set(370, 1);
  return w;
}

Gvar model(const std::vector<int>& w) {
  Gvar g;
  g.set(w.data());
  return g;
}

// The satellite's height above the equator in metres as the model places it: the nominal orbit
// radius is counted in units of 6378.388 km, the earth in units of 6378.137 km.
const double kHeight = (Gvar::NOMORB * Gvar::REQ / Gvar::RADE_EQUA - Gvar::REQ) * 1000;

std::string geos(double lon) {
  char def[200];
  std::snprintf(def, sizeof def, "+proj=geos +sweep=x +h=%.3f +a=6378137 +b=6356753.3 +lon_0=%.9f", kHeight, lon);
  return def;
}

// PROJ's proj program forward, or inverse (-I), over "a b" pairs.
ZOLTest::ProjPairs runProj(const std::string& def, bool inverse, const ZOLTest::ProjPairs& in) {
  return ZOLTest::runProj((inverse ? "-I " : "") + def, in);
}

// The imager's line and element of an elevation and scan angle with the default bounds.
SatPoint imagerPoint(double elev, double scan) {
  SatPoint p;
  p.set(float((0.220896 - elev) / 28e-6 + 4.5), float((0.24544 + scan) / 16e-6 + 1));
  return p;
}

}  // namespace

TEST(Gvar, EpochTimesCountMinutesSince1950) {
  DateVal start;
  start.set(1950, 1, 1, 0, 0, 0);
  EXPECT_EQ(Gvar::epochTime(start), 0);
  DateVal d;
  d.set(2008, 1, 32, 11, 53, 30);  // the day field holds the day of the year
  EXPECT_DOUBLE_EQ(Gvar::epochTime(d), 21215.0 * 1440 + 713.5);
  // The hour's tens digit is the low nibble of the date word, its units the time word's high nibble.
  EXPECT_DOUBLE_EQ(Gvar::epochTime(0x20080321u, 0x15300000u), 30550313.0);
  EXPECT_NEAR(Gvar::epochTime(0x20080321u, 0x15312345u), 30550313.0 + (12.345 / 60), 1e-6);
}

TEST(Gvar, BlockWordsAreScaledAndTheImageTimeTaken) {
  std::vector<int> w = block(-75);
  w[9 - 1] = 12345678;  // orbit yaw times 10^7
  w[15 - 1] = 250;      // epoch delta, minutes times 100
  Gvar g = model(w);
  EXPECT_NEAR(g.reflon, -75 * kDeg, 1e-6);
  EXPECT_NEAR(g.refyaw, 1.2345678, 1e-6);
  EXPECT_FLOAT_EQ(g.edtime, 2.5f);
  EXPECT_DOUBLE_EQ(g.epoch, 30550313.0);
  DateVal t;
  t.set(2008, 1, 32, 15, 30, 0);
  EXPECT_DOUBLE_EQ(g.imgtim, Gvar::epochTime(t));
  EXPECT_EQ(g.imc, 0);
  EXPECT_EQ(g.getInstrument(), Gvar::IMAGER);
  EarthPoint sub;
  g.getSubPoint(sub);
  EXPECT_NEAR(sub.lat, 0, 1e-9);
  EXPECT_NEAR(sub.lon, -75, 1e-5);
  // Over the date line the longitude stays within -180..180.
  Gvar east = model(block(179.99999));
  east.reflon = float(181 * kDeg);
  east.initParams();
  east.getSubPoint(sub);
  EXPECT_NEAR(sub.lon, -179, 1e-4);
}

TEST(Gvar, LinesAndElementsMeetTheBoundsAtTheDetectorMiddle) {
  struct Case {
    int instrument;
    float line;
    double bound;
    const char* why;
  };
  const Case cases[] = {{1, 4.5f, 0.220896, "imager: line 4.5"}, {2, 2.5f, 0.2208938, "sounder: line 2.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<int> w = block(-75);
    w[370 - 1] = c.instrument;
    Gvar g = model(w);
    SatPoint p;
    p.set(c.line, 1);
    SatAngle a;
    g.tran(p, a);
    EXPECT_FLOAT_EQ(a.elev, float(c.bound));
    EXPECT_FLOAT_EQ(a.scan, -float(g.scan_bnds[g.getInstrument()]));
    SatPoint back;
    g.tran(a, back);
    EXPECT_NEAR(back.line, c.line, 1e-3);
    EXPECT_NEAR(back.elem, 1, 1e-3);
  }
}

TEST(Gvar, CyclesAndIncrementsSetTheBounds) {
  std::vector<int> w = block(-75);
  w[380 - 1] = 4;     // north-south cycles
  w[381 - 1] = 2;     // east-west cycles
  w[382 - 1] = 3000;  // north-south increments
  w[383 - 1] = 3000;  // east-west increments
  Gvar g = model(w);
  EXPECT_FLOAT_EQ(g.elev_bnds[0], float((4 * 6136 + 3000) * 8e-6));
  EXPECT_FLOAT_EQ(g.scan_bnds[0], float((2 * 6136 + 3000) * 16e-6));
  w[370 - 1] = 2;
  Gvar s = model(w);
  EXPECT_FLOAT_EQ(s.elev_bnds[1], float(((9 - 4) * 2805 - 3000) * 17.5e-6));
  EXPECT_FLOAT_EQ(s.scan_bnds[1], float((2 * 2805 + 3000) * 35e-6));
}

// With every orbit and attitude term zero the model is the ideal geostationary view of the GOES
// scan: elevation turns first, scan second, which PROJ calls the x sweep.
TEST(Gvar, IdealSatelliteAgreesWithProjGeostationaryView) {
  ZOL_REQUIRE_TOOL("proj");
  for (double lon : {-75.0, -135.0, 0.0}) {
    SCOPED_TRACE(lon);
    Gvar g = model(block(lon));
    EarthPoint sub;
    g.getSubPoint(sub);

    // Pixels over the disc, each to the earth and PROJ's angles of that earth point back to a pixel.
    std::vector<SatPoint> pixels;
    // The disc spans about lines 2450 to 13330 and elements 5800 to 24900 of the imager's frame.
    for (float line = 2000; line <= 13800; line += 1200)
      for (float elem = 5000; elem <= 25800; elem += 2000) {
        SatPoint p;
        p.set(line, elem);
        pixels.push_back(p);
      }
    std::vector<std::pair<double, double>> earth, angles;
    std::vector<SatPoint> seen;
    int hidden = 0;
    for (const SatPoint& p : pixels) {
      EarthPoint e;
      if (!g.tran(p, e)) {
        hidden++;
        EXPECT_EQ(e.lat, -9999);
        continue;
      }
      earth.push_back({e.lon, e.lat});
      seen.push_back(p);
      SatAngle a;
      g.tran(p, a);
      angles.push_back({a.scan * kHeight, a.elev * kHeight});
    }
    EXPECT_GT(seen.size(), 60u);
    EXPECT_GT(hidden, 4) << "the frame's corners look past the earth";
    auto xy = runProj(geos(sub.lon), false, earth);
    auto ll = runProj(geos(sub.lon), true, angles);
    ASSERT_EQ(xy.size(), seen.size());
    ASSERT_EQ(ll.size(), seen.size());
    for (size_t i = 0; i < seen.size(); i++) {
      SCOPED_TRACE(testing::Message() << "line " << seen[i].line << " element " << seen[i].elem);
      SatPoint back = imagerPoint(xy[i].second / kHeight, xy[i].first / kHeight);
      EXPECT_NEAR(back.line, seen[i].line, 0.1);
      EXPECT_NEAR(back.elem, seen[i].elem, 0.1);
      // PROJ's earth point of the pixel's angles, located by the model.
      ASSERT_FALSE(std::isnan(ll[i].first));
      EarthPoint e(float(ll[i].second), float(ll[i].first));
      SatPoint p;
      ASSERT_EQ(g.tran(e, p), 1);
      EXPECT_NEAR(p.line, seen[i].line, 0.1);
      EXPECT_NEAR(p.elem, seen[i].elem, 0.1);
    }
  }
}

TEST(Gvar, PointsPastTheLimbAreNotSeen) {
  Gvar g = model(block(-75));
  struct Case {
    float lat, lon;
    const char* why;
  };
  const Case cases[] = {{0, 105, "the far side"},
                        {0, -75 + 82, "just past the limb on the equator"},
                        {91, -75, "beyond the pole"},
                        {-90.5f, 0, "beyond the south pole"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SatPoint p;
    EXPECT_EQ(g.tran(EarthPoint(c.lat, c.lon), p), 0);
    EXPECT_EQ(p.line, -9999);
    EXPECT_EQ(p.elem, -9999);
  }
  // A line of sight past the limb misses the earth; one straight down meets it at the sub-point.
  SatAngle past;
  past.set(0, 0.16f);
  EarthPoint e;
  EXPECT_EQ(g.tran(past, e), 0);
  EXPECT_EQ(e.lat, -9999);
  EXPECT_EQ(e.lon, -9999);
  SatAngle down;
  down.set(0, 0);
  ASSERT_EQ(g.tran(down, e), 1);
  EXPECT_NEAR(e.lat, 0, 1e-4);
  EXPECT_NEAR(e.lon, -75, 1e-4);
}

namespace {

// A block with orbit, attitude and misalignment terms of the sizes GOES navigation carries.
std::vector<int> movingBlock() {
  std::vector<int> w = block(-75, true);
  auto set = [&](int n, int v) { w[n - 1] = v; };
  set(10, 2000);    // reference roll 2e-4 rad
  set(11, -1500);   // pitch
  set(12, 3000);    // yaw
  set(19, 1000);    // longitude drift 1e-4 rad
  set(20, 10);
  set(23, 500);
  set(32, 50000000);  // radial distance 5 km
  set(43, 1000);      // geocentric latitude 1e-4 rad
  set(52, 2000);      // orbit yaw
  set(61, 100);       // solar orbit angle rate
  set(62, 1000);      // exponential start, 10 minutes
  // Roll series: exponential, mean, two sinusoids and a monomial sinusoid.
  set(63, 300);
  set(64, 10000);  // time constant 100 minutes
  set(65, 500);
  set(66, 2);
  set(67, 100);
  set(68, 3000000);
  set(69, 80);
  set(70, 1000000);
  set(97, 1);
  set(98, 1);
  set(99, 2);
  set(100, 10);
  set(101, 0);
  set(102, 0);
  set(130 + 2, -400);  // pitch mean
  set(185 + 2, 250);   // yaw mean
  set(258 + 2, 300);   // roll misalignment 3e-5
  set(313 + 2, -200);  // pitch misalignment
  set(16, 100);        // earth-sensor compensation
  return w;
}

}  // namespace

TEST(Gvar, AttitudeTermsKeepRoundTripsAndContinuity) {
  Gvar ideal = model(block(-75));
  Gvar g = model(movingBlock());
  EXPECT_EQ(g.imc, 1);
  EXPECT_NE(g.rma, 0);
  EXPECT_NE(g.pma, 0);
  for (float line = 1500; line <= 13500; line += 1000) {
    for (float elem = 3000; elem <= 28000; elem += 2500) {
      SatPoint p;
      p.set(line, elem);
      EarthPoint e;
      if (!g.tran(p, e)) continue;
      SCOPED_TRACE(testing::Message() << "line " << line << " element " << elem);
      SatPoint back;
      ASSERT_EQ(g.tran(e, back), 1);
      EXPECT_NEAR(back.line, line, 0.02);
      EXPECT_NEAR(back.elem, elem, 0.02);
      // The attitude moves the view by a few pixels, never by a jump.
      SatPoint where;
      if (ideal.tran(e, where)) {
        double shift = std::hypot(where.line - line, where.elem - elem);
        EXPECT_GT(shift, 1);
        EXPECT_LT(shift, 60);
      }
      // Neighbouring pixels stay neighbours on the earth: one pixel's step covers the ground that the
      // ideal view's pixel covers at the same place.
      SatPoint next, idealNext;
      next.set(line + 10, elem + 10);
      idealNext.set(where.line + 10, where.elem + 10);
      EarthPoint en, ei, eni;
      if (!g.tran(next, en) || !ideal.tran(where, ei) || !ideal.tran(idealNext, eni)) continue;
      double step = std::hypot(en.lat - e.lat, en.lon - e.lon);
      double idealStep = std::hypot(eni.lat - ei.lat, eni.lon - ei.lon);
      EXPECT_NEAR(step / idealStep, 1, 0.05);
    }
  }
}

TEST(Gvar, TheModelChangesSmoothlyWithTheImageTime) {
  std::vector<int> w = movingBlock();
  Gvar a = model(w);
  w[369 - 1] += 100000;  // one minute later
  Gvar b = model(w);
  SatPoint p;
  p.set(7000, 15000);
  EarthPoint ea, eb;
  ASSERT_EQ(a.tran(p, ea), 1);
  ASSERT_EQ(b.tran(p, eb), 1);
  SatPoint pb;
  ASSERT_EQ(a.tran(eb, pb), 1);
  EXPECT_LT(std::hypot(pb.line - p.line, pb.elem - p.elem), 0.5) << "a minute moves the view by less than half a pixel";
}

TEST(Gvar, WithoutImcTheReferenceAttitudeHolds) {
  std::vector<int> w = movingBlock();
  w[3 - 1] = 0x80;
  Gvar g = model(w);
  EXPECT_EQ(g.imc, 0);
  EXPECT_DOUBLE_EQ(g.inst_att.roll, g.ref_att.roll);
  EXPECT_DOUBLE_EQ(g.inst_att.pitch, g.ref_att.pitch);
  EXPECT_DOUBLE_EQ(g.inst_att.yaw, g.ref_att.yaw);
  EXPECT_EQ(g.rma, 0);
  EXPECT_EQ(g.pma, 0);
}

TEST(Gvar, FileCountsAndConstantsCannotLeadOutOfRange) {
  std::vector<int> w = movingBlock();
  w[63 + 3 - 1] = 1000000;  // sinusoids far beyond the 15 the block holds
  w[63 + 34 - 1] = 99;      // monomial sinusoids beyond 4
  w[130 + 3 - 1] = -7;      // a negative count
  w[63 + 1 - 1] = 0;        // a time constant of 0
  w[185 + 1 - 1] = -500;    // a negative one
  w[185 - 1] = 1000;
  w[185 + 34 - 1] = 1;      // a monomial of negative order at its zero angle
  w[185 + 36 - 1] = -3;
  w[370 - 1] = 7;           // neither imager nor sounder
  testing::internal::CaptureStderr();
  Gvar g = model(w);
  std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("instrument 7"), std::string::npos) << warning;
  EXPECT_EQ(g.raawds.nsinus, 15);
  EXPECT_EQ(g.raawds.nmsin, 4);
  EXPECT_EQ(g.paawds.nsinus, 0);
  EXPECT_EQ(g.getInstrument(), Gvar::IMAGER);
  EXPECT_TRUE(std::isfinite(g.inst_att.roll));
  EXPECT_TRUE(std::isfinite(g.inst_att.yaw));
  EXPECT_TRUE(std::isfinite(Gvar::adjustAttitude(g.yaawds, g.yaawds.msin[0].sinus[2], 5)));
  SatPoint p;
  p.set(7000, 15000);
  EarthPoint e;
  EXPECT_EQ(g.tran(p, e), 1);
  EXPECT_TRUE(std::isfinite(e.lat) && std::isfinite(e.lon));
}

TEST(Gvar, SounderPointsCountTenthsAndStayTheCallers) {
  std::vector<int> w = block(-75);
  w[370 - 1] = 2;
  Gvar g = model(w);
  EXPECT_EQ(g.getInstrument(), Gvar::SOUNDER);
  SatPoint p;
  p.set(7001, 9001);
  EarthPoint e;
  ASSERT_EQ(g.tran(p, e), 1);
  EXPECT_EQ(p.line, 7001) << "the caller's point is left as it was";
  EXPECT_EQ(p.elem, 9001);
  // Image line 7001 is sounder line 701.
  SatPoint direct;
  direct.set(701, 901);
  SatAngle a;
  g.tran(direct, a);
  EXPECT_FLOAT_EQ(a.elev, float(0.2208938 - 280e-6 * (701 - 2.5)));
  SatPoint back;
  ASSERT_EQ(g.tran(e, back), 1);
  EXPECT_NEAR(back.line, 7001, 0.05);
  EXPECT_NEAR(back.elem, 9001, 0.05);
  EarthPoint same;
  SatAngle sa;
  g.tran(direct, sa);
  ASSERT_EQ(g.tran(sa, same), 1);
  EXPECT_FLOAT_EQ(same.lat, e.lat);
  EXPECT_FLOAT_EQ(same.lon, e.lon);
}
