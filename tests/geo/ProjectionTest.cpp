// Map projections against PROJ (the proj program of proj-bin) on the same sphere or ellipsoid.
//
// Plane units are 100 km, so PROJ's metres are divided by 1e5; the latitude-longitude plane is in
// degrees (PROJ's equidistant cylindrical on a sphere of radius 180/pi metres); the geostationary
// plane is the satellite distance times the scan angle (or its tangent), where PROJ gives the height
// above the surface times the scan angle.
#include "geo/Domain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "geo/EarthPoint.h"
#include "geo/Point.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::EarthPoint;
using ZOL::Point;

namespace {

constexpr float kMiss = -9999;
// The leading space lets this be appended straight to a PROJ definition. The radius is 63.7122 in
// plane units.
const std::string kSphere = " +R=6371220";
// The equatorial radius is 63.781368 in plane units, the figure that the satellite heights below
// subtract.
const std::string kEllipsoid = " +a=6378136.8 +b=6356752";

// Says how a case's PROJ output relates to this system's plane. The two scan kinds follow the
// second parameter of a "sat" text: 1 means the angle itself, 0 or missing means its tangent.
enum class Plane { Metres, Degrees, ScanAngle, ScanTangent };

// Edge: next to a limb or pole, where 32-bit plane points cannot carry the position back to 2e-4
// degrees. Hidden: beyond the limb of the spherical geostationary view, which PROJ projects anyway.
enum Mark { Plain, Edge, Hidden };

struct LatLon {
  float lat, lon;
  Mark mark;
  // Lets the tables write {lat, lon} for an ordinary point and name a mark only where it matters.
  // Latitude comes first here, while PROJ is given longitude first.
  LatLon(float lat, float lon, Mark mark = Plain) : lat(lat), lon(lon), mark(mark) {}
};

// One projection described twice, as a domain text and as a PROJ definition, with points to send
// through both. The two descriptions must be changed together, or the tests compare different
// maps.
struct ProjCase {
  const char* why;
  const char* domain;  // full domain text
  std::string proj;    // the same projection for PROJ
  Plane plane;
  // Zero in the cases that are not scan planes. For the scan planes this and height must be set,
  // since the conversions divide by them.
  double satRad;  // geostationary distance from the centre, 100 km (scan planes)
  double height;  // PROJ's satellite height above the surface, m (scan planes)
  std::vector<LatLon> earth;           // forward cases
  std::vector<std::pair<float, float>> plane_points;  // inverse cases, plane units
};

// One PROJ run over a list of "a b" pairs; each answer is a pair, or NaNs where PROJ refused ("*").
std::vector<std::pair<double, double>> runProj(const std::string& def, bool inverse,
                                               const std::vector<std::pair<double, double>>& in) {
  // "-I" asks PROJ for the inverse. Nine decimals keep the rounding of the printed answer far
  // below the tolerances of the tests.
  return ZOLTest::runProj(std::string(inverse ? "-I " : "") + def + " -f %.9f", in);
}

// PROJ's output in metres (or scaled degrees) to this system's plane, and back.
double toPlane(const ProjCase& c, double v) {
  switch (c.plane) {
    case Plane::Metres: return v / 1e5;
    case Plane::Degrees: return v;
    // Dividing by the height gives the scan angle in radians, which is then scaled by the distance
    // from the earth's centre. For the sphere, 5368917 m / 35792780 m = 0.15, and 421.64 * 0.15 =
    // 63.246 plane units.
    case Plane::ScanAngle: return c.satRad * (v / c.height);
    case Plane::ScanTangent: return c.satRad * std::tan(v / c.height);
  }
  return v;
}

// The exact reverse of toPlane, so a change to one switch needs the matching change in the other.
// The tangent form takes the arc tangent before it scales by the height.
double fromPlane(const ProjCase& c, double v) {
  switch (c.plane) {
    case Plane::Metres: return v * 1e5;
    case Plane::Degrees: return v;
    case Plane::ScanAngle: return v / c.satRad * c.height;
    case Plane::ScanTangent: return std::atan(v / c.satRad) * c.height;
  }
  return v;
}

// Distance between two longitudes the short way round, from 0 to 180. For 179.9 and -179.9 the
// plain difference is 359.8, which becomes 0.2, so a result on the other side of the date line
// still counts as equal.
double lonDiff(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// Formats a number for a PROJ definition with nine decimals; std::to_string would stop at six.
std::string num(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.9f", v);
  return buf;
}

// PROJ wants the height above the surface in metres, while a domain text has the distance from the
// centre in units of 100 km. Here 421.64 - 63.7122 = 357.9278, or 35792780 m.
const double kGeoHeightSphere = (421.64 - 63.7122) * 1e5;
// The same distance less the equatorial radius of the ellipsoid, so it must agree with +a in
// kEllipsoid.
const double kGeoHeightEllipsoid = (421.64 - 63.781368) * 1e5;
const double kGeoHeightGvar = (421.643 - 63.781368) * 1e5;

// Builds the table that the forward, inverse and round trip tests share, so a row added here is
// run by all three.
std::vector<ProjCase> cases() {
  // Points near the limb of the geostationary view (81.3 degrees from the sub-satellite point),
  // shared by its three forms.
  std::vector<LatLon> geoPoints = {{0, -75},        {40, -100},         {-50, -20},         {60, -75},
                                   {0, 5.8, Edge},   {0, 6.5, Hidden},   {81, -75, Edge},    {81.5, -75, Hidden},
                                   {-70, -140, Hidden}, {30, 100, Hidden},  {45, -130},         {-80, -60, Edge},
                                   {10, -155.5, Edge}};
  // The same points seen from 135 E: every longitude turned by 210 degrees.
  std::vector<LatLon> geoPointsEast;
  // Wraps the turned longitude into -180 to 180: -75 becomes 135, while -20 would become 190 and
  // so takes -20 - 150 = -170. The marks go along, because the view from the satellite is the
  // same.
  for (const LatLon& p : geoPoints) geoPointsEast.push_back({p.lat, p.lon + 210 > 180 ? p.lon - 150 : p.lon + 210, p.mark});
  std::vector<std::pair<float, float>> geoPlane = {{0, 0},       {20, 30},    {-45, -50}, {60, 10},
                                                   {-10, 62.5},  {63.5, 0},   {50, 50},   {0, -64}};
  // A domain text is the name with its reference point and parameters, then the centre and the
  // grid; the centre and grid do not enter the PROJ definitions. For the polar stereographic and
  // Lambert conformal rows +lat_0 is 90 or -90, because the plane has its origin at the pole
  // whatever the reference latitude. That latitude does set the scale of the ellipsoidal Mercator
  // row, through +lat_ts=40, but not that of the spherical one.
  return {
      {"polar stereographic, north, true at 60", "pstereo:38.5:-98:::,38.5,-98,700,500,0.08,0.08",
       "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-98" + kSphere, Plane::Metres, 0, 0,
       {{90, 0}, {38.5, -98}, {60, -98}, {45, -180}, {45, 180}, {30, 82}, {0, -30}, {-20, 100},
        {-74.9, -98}, {10, 179.9}, {89.99, 45}, {55, -60}},
       {{0, 0}, {0, -57.3}, {100, 100}, {-300, 20}, {0.001, 0}, {-150, -150}}},
      {"polar stereographic, south, true at 71 S", "pstereo:-60:140:-71::,-60,140,100,100,0.5,0.5",
       "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=140" + kSphere, Plane::Metres, 0, 0,
       {{-90, 0}, {-71, 140}, {-60, -40}, {-45, 180}, {-30, -179.9}, {0, 0}, {20, 60}, {74.9, -10},
        {-85, 100}, {-50, 10}, {-10, 140}, {-65, -100}},
       {{0, 0}, {30, -40}, {-100, 5}, {250, 250}, {0, 80}}},
      {"latitude-longitude", "latlon::-100:::,40,-100,100,100,1,1",
       "+proj=eqc +lon_0=-100 +R=57.295779513082321", Plane::Degrees, 0, 0,
       {{0, 0}, {90, -100}, {-90, 70}, {45, 179.9}, {45, -179.9}, {10, 79}, {-33.3, -170.25},
        {60, -12}, {-5, 44}, {89.5, 120}, {-60, -99}, {20, 81}},
       {{0, 0}, {-179, 45}, {120, -30}, {79.5, 89.9}}},
      {"Mercator, sphere", "merc:40:-100:::,40,-100,100,100,1,1", "+proj=merc +lon_0=-100" + kSphere,
       Plane::Metres, 0, 0,
       {{0, 0}, {45, -100}, {-60, 120}, {80, 179.9}, {-80, -179.9}, {89, 10}, {30, 80.5}, {-45, -20},
        {10, 78}, {-89, -100}, {65, 170}, {5, -179.5}},
       {{0, 0}, {50, 60}, {-190, -120}, {199, 300}, {-5, -400}}},
      {"Mercator, ellipsoid, true at 40", "merc:e:40:-100:::,40,-100,100,100,1,1",
       "+proj=merc +lat_ts=40 +lon_0=-100" + kEllipsoid, Plane::Metres, 0, 0,
       {{0, 0}, {45, -100}, {-60, 120}, {80, 179.9}, {-80, -179.9}, {89, 10}, {30, 80.5}, {-45, -20},
        {10, 78}, {-89, -100}, {65, 170}, {5, -179.5}},
       {{0, 0}, {50, 60}, {-150, -120}, {152, 300}, {-5, -400}}},
      {"Lambert conformal, north, secant 30 and 60", "lamb:40:-100:30:60:,40,-100,100,100,1,1",
       "+proj=lcc +lat_1=30 +lat_2=60 +lat_0=90 +lon_0=-100" + kSphere, Plane::Metres, 0, 0,
       {{40, -100}, {90, 0}, {60, -60}, {20, -140}, {0, -100}, {-45, -100}, {-60, 70}, {30, 79},
        {45, 179.9}, {45, -179.9}, {30, 60}, {-70, -100}},
       {{0, 0}, {0, -50}, {40, -70}, {-200, -100}, {300, 10}}},
      {"Lambert conformal, north, tangent at 25 (grid 211)", "lamb:25:-95:25::,40,-100,93,65,0.8127,0.8127",
       "+proj=lcc +lat_1=25 +lat_0=90 +lon_0=-95" + kSphere, Plane::Metres, 0, 0,
       {{40.607f, -100.553f}, {25, -95}, {90, 0}, {12.19f, -133.459f}, {57.29f, -49.38f}, {0, 0},
        {-30, -95}, {60, 100}, {-70, 85}, {10, -179.99f}, {80, 30}, {35, -60}},
       {{0, 0}, {10, -70}, {-50, -60}, {100, 100}}},
      {"Lambert conformal, south, secant 30 S and 60 S", "lamb:-40:140:-30:-60:,-40,140,100,100,1,1",
       "+proj=lcc +lat_1=-30 +lat_2=-60 +lat_0=-90 +lon_0=140" + kSphere, Plane::Metres, 0, 0,
       {{-40, 140}, {-90, 0}, {-60, 180}, {-20, 100}, {0, 140}, {45, 140}, {60, -40}, {-30, -41},
        {-45, -179.9}, {-45, 179.9}, {-30, 160}, {70, 140}},
       {{0, 0}, {0, 50}, {40, 70}, {-200, 100}, {300, -10}}},
      {"Lambert conformal, south, tangent at 35 S", "lamb:-90:140:-35::,-35,140,100,100,1,1",
       "+proj=lcc +lat_1=-35 +lat_0=-90 +lon_0=140" + kSphere, Plane::Metres, 0, 0,
       {{-35, 140}, {-90, 0}, {-10, 100}, {0, -40.5}, {30, 170}, {-70, -100}, {-50, 179.9}},
       {{0, 0}, {0, 40}, {-60, 20}}},
      {"orthographic", "ortho:40:-100:::,40,-100,100,100,1,1", "+proj=ortho +lat_0=40 +lon_0=-100" + kSphere,
       Plane::Metres, 0, 0,
       {{40, -100}, {90, 0}, {0, -100}, {-49.9, -100, Edge}, {-50.1, -100}, {40, 80}, {0, -10.1, Edge}, {0, 80},
        {60, 0}, {-20, -150}, {10, 170}, {-30, -170}},
       {{0, 0}, {20, 30}, {-63, 5}, {60, 30}, {0, 63.7}}},
      {"gnomonic", "gnom:40:-100:::,40,-100,100,100,1,1", "+proj=gnom +lat_0=40 +lon_0=-100" + kSphere,
       Plane::Metres, 0, 0,
       {{40, -100}, {60, -60}, {20, -130}, {89, 0}, {0, -100}, {-45, -100}, {-50.5, -100}, {0, 80},
        {70, 120}, {10, -160}, {45, -20}, {-10, -80}},
       {{0, 0}, {30, 30}, {-300, 200}, {1000, -1000}}},
      {"Mollweide at 1/sqrt(2) of the usual scale", "moll:0:0:::,0,0,100,100,1,1",
       "+proj=moll +lon_0=0 +R=" + num(6371220 / std::sqrt(2.0)), Plane::Metres, 0, 0,
       {{0, 0}, {90, 0}, {-90, 0}, {45, 179.9}, {-45, -179.9}, {89.9, 100, Edge}, {60, -120}, {-30, 45},
        {89, 170, Edge}, {-89.5, -170, Edge}, {10, -179.99f}, {75, 60}},
       {{0, 0}, {100, 30}, {-120, -20}, {0, 63.7}, {120, 40}, {130, 0}, {0, -64}}},
      {"Lambert azimuthal equal-area", "lambaz:40:-100:::,40,-100,100,100,1,1",
       "+proj=laea +lat_0=40 +lon_0=-100" + kSphere, Plane::Metres, 0, 0,
       {{40, -100}, {90, 0}, {-90, 0}, {0, 80}, {-40, 80}, {-39, 80, Edge}, {10, 170}, {-60, -100},
        {0, -10}, {60, 10}, {-20, 20}, {70, 150}},
       {{0, 0}, {50, -20}, {-100, 60}, {127, 0}, {100, 100}}},
      {"Lambert azimuthal equal-area, polar", "lambaz:90:0:::,90,0,100,100,1,1",
       "+proj=laea +lat_0=90 +lon_0=0" + kSphere, Plane::Metres, 0, 0,
       {{90, 0}, {45, 45}, {0, -90}, {-45, 135}, {-89, 10, Edge}, {-90, 0}, {60, 179.9}, {30, -179.9}},
       {{0, 0}, {40, -30}, {-100, -20}, {0, 127}, {90, 90}}},
      {"geostationary, sphere, scan angles", "sat:0:-75:421.64:1:,0,-75,100,100,1,1",
       "+proj=geos +sweep=y +lon_0=-75 +h=" + num(kGeoHeightSphere) + kSphere, Plane::ScanAngle, 421.64,
       kGeoHeightSphere, geoPoints, geoPlane},
      {"geostationary, sphere, tangents of scan angles", "sat:0:-75:::,0,-75,100,100,1,1",
       "+proj=geos +sweep=y +lon_0=-75 +h=" + num(kGeoHeightSphere) + kSphere, Plane::ScanTangent, 421.64,
       kGeoHeightSphere, geoPoints, geoPlane},
      {"geostationary, ellipsoid, scan angles", "sat:e:0:-75:421.64:1:,0,-75,100,100,1,1",
       "+proj=geos +sweep=y +lon_0=-75 +h=" + num(kGeoHeightEllipsoid) + kEllipsoid, Plane::ScanAngle,
       421.64, kGeoHeightEllipsoid, geoPoints, geoPlane},
      // Parameter 3 = 1: the x sweep of the GOES imager.
      {"geostationary x sweep, sphere, scan angles", "sat:0:-75:421.64:1:1,0,-75,100,100,1,1",
       "+proj=geos +sweep=x +lon_0=-75 +h=" + num(kGeoHeightSphere) + kSphere, Plane::ScanAngle, 421.64,
       kGeoHeightSphere, geoPoints, geoPlane},
      {"geostationary x sweep, sphere, tangents of scan angles", "sat:0:-75:421.64:0:1,0,-75,100,100,1,1",
       "+proj=geos +sweep=x +lon_0=-75 +h=" + num(kGeoHeightSphere) + kSphere, Plane::ScanTangent, 421.64,
       kGeoHeightSphere, geoPoints, geoPlane},
      {"geostationary x sweep, ellipsoid, scan angles", "sat:e:0:-75:421.64:1:1,0,-75,100,100,1,1",
       "+proj=geos +sweep=x +lon_0=-75 +h=" + num(kGeoHeightEllipsoid) + kEllipsoid, Plane::ScanAngle,
       421.64, kGeoHeightEllipsoid, geoPoints, geoPlane},
      {"geostationary x sweep, ellipsoid, GVAR distance, east of Greenwich",
       "sat:e:0:135:421.643:1:1,0,135,100,100,1,1",
       "+proj=geos +sweep=x +lon_0=135 +h=" + num(kGeoHeightGvar) + kEllipsoid, Plane::ScanAngle, 421.643,
       kGeoHeightGvar, geoPointsEast, geoPlane},
  };
}

// Sends all the earth points of a case through PROJ in one run and compares them one by one with
// tran. Where PROJ has no answer, tran must refuse as well.
TEST(Projection, ForwardAgreesWithProj) {
  ZOL_REQUIRE_TOOL("proj");
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.why);
    Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    std::vector<std::pair<double, double>> in;
    // PROJ reads longitude before latitude, the reverse of LatLon and EarthPoint.
    for (const auto& e : c.earth) in.push_back({e.lon, e.lat});
    auto ref = runProj(c.proj, false, in);
    // The answers are matched to the points by index, so a lost line must stop the test before the
    // loop reads them.
    ASSERT_EQ(ref.size(), c.earth.size());
    for (size_t i = 0; i < c.earth.size(); i++) {
      SCOPED_TRACE(testing::Message() << "lat " << c.earth[i].lat << " lon " << c.earth[i].lon);
      EarthPoint e(c.earth[i].lat, c.earth[i].lon);
      Point p;
      int ok = d.tran(e, p);
      // Two reasons to expect a refusal: PROJ gave none, or the point is marked Hidden, where
      // PROJ's answer is passed over. In both cases the plane point must be missing, and there is
      // nothing further to compare.
      if (std::isnan(ref[i].first) || c.earth[i].mark == Hidden) {
        EXPECT_EQ(ok, 0) << "not visible";
        EXPECT_EQ(p.x, kMiss);
        continue;
      }
      ASSERT_EQ(ok, 1);
      // 1e-4 plane units (10 m), or the resolution of a 32-bit float where values are large.
      double x = toPlane(c, ref[i].first), y = toPlane(c, ref[i].second);
      // The relative term is about the spacing of 32-bit floats and takes over above some 833
      // units: at 1000 units the tolerance is 1.2e-4.
      EXPECT_NEAR(p.x, x, std::max(1e-4, std::fabs(x) * 1.2e-7));
      EXPECT_NEAR(p.y, y, std::max(1e-4, std::fabs(y) * 1.2e-7));
    }
  }
}

// The reverse direction: the plane points are converted to PROJ's units first, and the answers
// come back in degrees. Some plane points lie off the map on purpose, to check that tran refuses
// them.
TEST(Projection, InverseAgreesWithProj) {
  ZOL_REQUIRE_TOOL("proj");
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.why);
    Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    std::vector<std::pair<double, double>> in;
    // x and y go to PROJ in that order, so the answers hold longitude in first and latitude in
    // second.
    for (const auto& p : c.plane_points) in.push_back({fromPlane(c, p.first), fromPlane(c, p.second)});
    auto ref = runProj(c.proj, true, in);
    ASSERT_EQ(ref.size(), c.plane_points.size());
    for (size_t i = 0; i < c.plane_points.size(); i++) {
      SCOPED_TRACE(testing::Message() << "x " << c.plane_points[i].first << " y " << c.plane_points[i].second);
      Point p(c.plane_points[i].first, c.plane_points[i].second);
      EarthPoint e;
      int ok = d.tran(p, e);
      if (std::isnan(ref[i].first)) {
        EXPECT_EQ(ok, 0) << "off the earth for PROJ";
        EXPECT_EQ(e.lat, kMiss);
        continue;
      }
      ASSERT_EQ(ok, 1);
      EXPECT_NEAR(e.lat, ref[i].second, 1e-5);
      // At a pole every longitude names the same place, so longitudes are compared only away from
      // it.
      if (std::fabs(ref[i].second) < 89.999) {
        EXPECT_NEAR(lonDiff(e.lon, ref[i].first), 0, 1e-5);
      }
      // Both ends are allowed: -180 and 180 are the same meridian, and lonDiff treats them as
      // equal.
      EXPECT_GE(e.lon, -180);
      EXPECT_LE(e.lon, 180);
    }
  }
}

// Needs no PROJ, because each point is compared with itself after going to the plane and back. It
// therefore also runs where the tool is not installed, but it cannot notice an error that both
// directions share.
TEST(Projection, InverseUndoesForward) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.why);
    Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    for (const auto& ll : c.earth) {
      SCOPED_TRACE(testing::Message() << "lat " << ll.lat << " lon " << ll.lon);
      EarthPoint e(ll.lat, ll.lon);
      Point p;
      // The transform comes first in the condition because it fills p. Points that are not visible
      // are passed over, as are Edge and Hidden ones.
      if (d.tran(e, p) != 1 || ll.mark != Plain) continue;
      EarthPoint back;
      ASSERT_EQ(d.tran(p, back), 1);
      // e holds what the forward transform made of the point (wrapped, clamped).
      EXPECT_NEAR(back.lat, e.lat, 2e-4);
      // The longitude is left out close to a pole, where a tiny shift in the plane turns it by
      // many degrees.
      if (std::fabs(e.lat) < 89.99) {
        EXPECT_NEAR(lonDiff(back.lon, e.lon), 0, 2e-4);
      }
    }
  }
}

// The geostationary inverse over the whole visible disk of the sphere: every visible earth point of a
// one-degree lattice comes back. Plane points are 32-bit floats, which bounds the agreement.
TEST(Projection, GeostationaryInverseCoversTheDisk) {
  // Covers scan angles and tangents, sphere and ellipsoid, and both sweep axes, though not every
  // combination of them.
  for (const char* text : {"sat:0:-75:421.64:1:,0,-75,100,100,1,1", "sat:0:-75:::,0,-75,100,100,1,1",
                           "sat:e:0:-75:421.64:1:,0,-75,100,100,1,1", "sat:0:-75:421.64:1:1,0,-75,100,100,1,1",
                           "sat:0:-75:421.64:0:1,0,-75,100,100,1,1", "sat:e:0:-75:421.64:1:1,0,-75,100,100,1,1"}) {
    SCOPED_TRACE(text);
    Domain d;
    ASSERT_EQ(d.set(text), 1);
    // The largest errors in degrees: within 60 degrees of the point below the satellite, within 75
    // degrees, and over the whole disk.
    double worstInner = 0, worstMiddle = 0, worstAll = 0;
    int visible = 0;
    // The limb is 81.3 degrees away, so whole degrees up to 81 on either side reach all of the
    // disk. Lattice corners beyond the limb are refused by tran and skipped.
    for (int lat = -81; lat <= 81; lat++) {
      for (int dlon = -81; dlon <= 81; dlon++) {
        EarthPoint e(float(lat), float(-75 + dlon));
        Point p;
        if (d.tran(e, p) != 1) continue;
        visible++;
        EarthPoint back;
        // Any point that the forward transform accepts must be accepted on the way back, even
        // right at the limb.
        ASSERT_EQ(d.tran(p, back), 1) << lat << " " << dlon;
        double err = std::max(double(std::fabs(back.lat - e.lat)), lonDiff(back.lon, e.lon));
        worstAll = std::max(worstAll, err);
        // Great-circle distance from the point below the satellite, which is at latitude 0. For
        // lat 60 and dlon 60 the cosine is 0.5 * 0.5 = 0.25, about 75.5 degrees, so that point
        // counts only towards worstAll.
        double angle = std::acos(std::cos(lat * M_PI / 180) * std::cos(dlon * M_PI / 180)) * 180 / M_PI;
        if (angle < 60) worstInner = std::max(worstInner, err);
        if (angle < 75) worstMiddle = std::max(worstMiddle, err);
      }
    }
    // Guards against an empty success: if tran refused most of the 163 x 163 lattice, the error
    // limits below would hold with little tested.
    EXPECT_GT(visible, 15000);
    // The limits loosen outwards because near the limb a whole degree on the earth moves the plane
    // point very little, so the rounding of p to 32 bits grows into a larger error in degrees.
    EXPECT_LT(worstInner, 1e-5);
    EXPECT_LT(worstMiddle, 1e-4);
    EXPECT_LT(worstAll, 2e-2);
  }
}

}  // namespace
