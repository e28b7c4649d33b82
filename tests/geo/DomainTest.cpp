#include "geo/Domain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/String.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "geo/Points.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::DomainVal;
using ZOL::EarthPoint;
using ZOL::GridPoint;
using ZOL::Point;
using ZOL::Points;
using ZOL::Rect;
using ZOL::String;

namespace {

constexpr float kMiss = -9999;
constexpr double kR = 63.7122;
constexpr double kDeg = M_PI / 180;

using ZOLTest::captureStdout;

std::string text(const Domain& d) {
  String s;
  d.toString(s);
  return s.get();
}

Domain domain(const char* t) {
  Domain d;
  EXPECT_EQ(d.set(t), 1) << t;
  return d;
}

TEST(DomainVal, StartsUnsetAndCompares) {
  DomainVal v;
  EXPECT_EQ(v.proj, kMiss);
  EXPECT_EQ(v.plat, kMiss);
  EXPECT_EQ(v.param[4], kMiss);
  EXPECT_EQ(v.nx, kMiss);
  EXPECT_FALSE(v.ellipse);
  EXPECT_EQ(v.getAspect(), kMiss);
  v.nx = 11;
  v.ny = 6;
  EXPECT_FLOAT_EQ(v.getAspect(), 2);
  v.ny = 1;  // one row: no aspect rather than a division by zero
  EXPECT_EQ(v.getAspect(), kMiss);

  DomainVal a = domain("lamb:40:-100:30:60:,40,-100,10,10,1,1").get();
  DomainVal b = a;
  EXPECT_TRUE(DomainVal::compare(a, b));
  b.nx = 11;
  EXPECT_FALSE(DomainVal::compare(a, b));
  EXPECT_TRUE(DomainVal::compareProj(a, b));
  b.param[3] = 1;  // parameters 4 and 5 count although the text does not carry them
  EXPECT_FALSE(DomainVal::compareProj(a, b));

  // The record prints its text, without a name for the tephigrams.
  DomainVal t = domain("teph:0:1000:::,0,1000,41,41,1,0.02").get();
  EXPECT_EQ(captureStdout([&] { t.print(); }),
            ":0.000000:1000.000000:::,0.000000,1000.000000,41,41,1.000000,0.020000\n");
  EXPECT_EQ(captureStdout([&] { domain("teph:0:1000:::,0,1000,41,41,1,0.02").print(); }),
            "teph:0.000000:1000.000000:::,0.000000,1000.000000,41,41,1.000000,0.020000\n");
}

// The domain line of own grid and image files of version 3 and before: a word for the four
// projections that have one, then centre, cell sizes and grid size.
TEST(DomainVal, OldLineOfOwnFiles) {
  struct Case {
    int proj;
    float plat, plon, p1;
    const char* expect;
    const char* why;
  };
  const Case cases[] = {
      {DomainVal::PSTEREO, kMiss, -98, kMiss, "PS 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "a polar stereographic pole at the centre longitude is not written"},
      {DomainVal::PSTEREO, kMiss, -105, kMiss, "PS:-105.000000 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "another pole longitude follows a colon"},
      {DomainVal::PSTEREO, kMiss, kMiss, kMiss, "PS 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "no pole longitude"},
      {DomainVal::LATLON, kMiss, kMiss, kMiss, "LL 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "latitude-longitude"},
      {DomainVal::MERC, kMiss, kMiss, kMiss, "ME 40.000000 -98.000000 2.000000 3.000000 5 4\n", "Mercator"},
      {DomainVal::LAMB, 25, -95, 25,
       "LC:25.000000:-95.000000:25.000000:25.000000:0.000000 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "a Lambert projection with its parameters"},
      {DomainVal::LAMB, kMiss, -95, kMiss, "LC:-95.000000 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "a Lambert projection with its longitude alone"},
      {DomainVal::LAMB, kMiss, kMiss, kMiss, "LC 40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "a Lambert projection without either"},
      {DomainVal::SAT, 0, -75, kMiss, "40.000000 -98.000000 2.000000 3.000000 5 4\n",
       "projections without a word write the numbers alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DomainVal v;
    v.proj = c.proj;
    v.plat = c.plat;
    v.plon = c.plon;
    v.param[0] = c.p1;
    v.param[1] = c.p1 == kMiss ? kMiss : c.p1;
    v.param[2] = c.p1 == kMiss ? kMiss : 0;
    v.clat = 40;
    v.clon = -98;
    v.dx = 2;
    v.dy = 3;
    v.nx = 5;
    v.ny = 4;
    String out(200);
    out.copy("before ");
    EXPECT_EQ(v.appendOldLine(out), 1);
    EXPECT_EQ(std::string(out.get()), std::string("before ") + c.expect) << "appended, not replaced";
  }
}

// The example domain of the precipitation mask: the extent is 699 by 499 cells of 0.08 around the
// forward transform of the centre, 38.5 N 98 W, which lies on the central meridian.
TEST(Domain, ExampleDomainAndItsExtent) {
  for (int how = 0; how < 2; how++) {
    SCOPED_TRACE(how ? "through DomainTool::decode" : "through Domain::set");
    Domain d;
    const char* t = "ps,38.5,-98,700,500,.08,.08";
    ASSERT_EQ(how ? DomainTool::decode(d, t) : d.set(t), 1);
    EXPECT_EQ(d.proj, Domain::PSTEREO);
    EXPECT_EQ(d.tlat1, 60);
    Point c;
    d.tranCenter(c);
    double k = (1 + std::sin(60 * kDeg)) * kR;
    EXPECT_NEAR(c.x, 0, 1e-5);
    EXPECT_NEAR(c.y, -k * std::tan(25.75 * kDeg), 1e-4);
    Rect r = d.getLimits();
    EXPECT_NEAR(r.xmax - r.xmin, 55.92, 1e-4);
    EXPECT_NEAR(r.ymax - r.ymin, 39.92, 1e-4);
    EXPECT_NEAR((r.ymax + r.ymin) / 2, c.y, 1e-4);
    EXPECT_NEAR(d.getVert(), 39.92, 1e-4);
    EXPECT_EQ(text(d), "pstereo:38.500000:-98.000000:::,38.500000,-98.000000,700,500,0.080000,0.080000");
    EXPECT_EQ(captureStdout([&] { d.print(); }), text(d) + "\n");
  }
}

// Every projection name: the written text reads back to the same record, by Domain::set and by
// DomainTool::decode (which grid and image files use).
TEST(Domain, TextRoundTripsForEveryProjection) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {{1, "pstereo"}, {2, "latlon"}, {3, "merc"},   {4, "lamb"},   {5, "ortho"},
                        {6, "gnom"},    {7, "moll"},   {8, "lambaz"}, {9, "sat"},    {20, "pixel"},
                        {21, "xy"},     {23, "xp"},    {24, "xlogp"}, {25, "hodo"},  {26, "cat"},
                        {40, "skewt"},  {41, "stuve"}, {42, "ema"},   {43, "teph"},  {44, "rteph"},
                        {50, "zoom"},   {51, "size"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DomainVal v;
    v.proj = c.code;
    v.plat = 35;
    v.plon = -95;
    v.param[0] = 25;
    v.param[1] = c.code == 4 ? 45 : 1;
    v.param[2] = 2.5f;
    v.clat = 30;
    v.clon = 850;
    v.nx = 61;
    v.ny = 41;
    v.dx = 0.5f;
    v.dy = 0.25f;
    v.ellipse = c.code == 3 || c.code == 9;
    Domain d;
    d.set(v);
    std::string t = text(d);
    EXPECT_EQ(t.rfind(std::string(c.name) + (v.ellipse ? ":e:" : ":"), 0), 0u) << t;
    Domain back;
    ASSERT_EQ(back.set(t.c_str()), 1) << t;
    EXPECT_TRUE(Domain::compare(d, back)) << t << " / " << text(back);
    // DomainTool tests the whole projection item against the names, fields included, so the
    // whole-name "xp" is not found there.
    if (c.code == Domain::XP) continue;
    Domain decoded;
    ASSERT_EQ(DomainTool::decode(decoded, t.c_str()), 1) << t;
    EXPECT_TRUE(Domain::compare(d, decoded)) << t << " / " << text(decoded);
  }
}

// The sweep of a geostationary view is its third parameter: the x sweep writes it, the y sweep
// writes the text it always wrote, and every reader brings the sweep back.
TEST(Domain, GeostationaryTextsKeepTheSweep) {
  struct Case {
    const char* in;
    const char* out;
    bool sweepX;
    const char* why;
  };
  const Case cases[] = {
      {"sat:e:0:140.7:421.641:1:,2,139,5,4,0.04,0.04",
       "sat:e:0.000000:140.699997:421.640991:1.000000:,2.000000,139.000000,5,4,0.040000,0.040000", false,
       "an LRIT view, y sweep"},
      {"sat:e:0:-75:421.643:1:1,30,-80,5,4,0.04,0.04",
       "sat:e:0.000000:-75.000000:421.643005:1.000000:1.000000,30.000000,-80.000000,5,4,0.040000,0.040000",
       true, "a GVAR view, x sweep"},
      {"sat:0:-75:421.64:0:1,0,-75,5,4,1,1",
       "sat:0.000000:-75.000000:421.640015:0.000000:1.000000,0.000000,-75.000000,5,4,1.000000,1.000000", true,
       "tangents of the scan angles, x sweep"},
      {"sat:0:-75:421.64:1:2,0,-75,5,4,1,1",
       "sat:0.000000:-75.000000:421.640015:1.000000:2.000000,0.000000,-75.000000,5,4,1.000000,1.000000", false,
       "only exactly 1 is the x sweep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Domain d = domain(c.in);
    EXPECT_EQ(d.isSweepX(), c.sweepX);
    EXPECT_EQ(text(d), c.out);
    Domain direct, decoded, fromFile;
    ASSERT_EQ(direct.set(c.out), 1);
    ASSERT_EQ(DomainTool::decode(decoded, c.out), 1);
    ASSERT_EQ(DomainTool::decodeText(fromFile, c.out), 1);
    for (const Domain* back : {&direct, &decoded, &fromFile}) {
      EXPECT_TRUE(Domain::compare(d, *back)) << text(*back);
      EXPECT_EQ(back->isSweepX(), c.sweepX);
    }
  }
  // Only geostationary views sweep.
  EXPECT_FALSE(domain("lamb:25:-95:25:25:1,40,-100,10,10,1,1").isSweepX());
}

TEST(Domain, TextReaderForms) {
  // A missing first parameter stops the colon fields for the direct reader.
  Domain d = domain("lamb:40:-100::60:1,40,-100,10,10,1,1");
  EXPECT_EQ(d.param[0], kMiss);
  EXPECT_EQ(d.param[1], kMiss);
  EXPECT_EQ(d.param[2], kMiss);
  EXPECT_EQ(text(d), "lamb:40.000000:-100.000000:::,40.000000,-100.000000,10,10,1.000000,1.000000");

  d = domain("lamb:25:-95:25:25,40,-100,10,10,1,1");
  EXPECT_EQ(d.proj, Domain::LAMB);
  EXPECT_EQ(d.tlat1, 25);
  EXPECT_EQ(d.tlat2, 25);

  d = domain("merc:e:20:-80:::,20,-80,10,10,1,1");
  EXPECT_TRUE(d.ellipse);
  EXPECT_EQ(d.plat, 20);

  d = domain("ortho");  // the name part alone
  EXPECT_EQ(d.proj, Domain::ORTHO);
  EXPECT_EQ(d.clat, kMiss);

  struct Bad {
    const char* text;
    const char* why;
  };
  std::string longName = "ps:" + std::string(120, '1') + ",40,-100,10,10,1,1";
  std::string longProj = "ps" + std::string(45, 'x') + ":40,40,-100,10,10,1,1";
  const Bad bad[] = {
      {"ps,40,-100", "three items"},
      {"ps,40,-100,10,10,1", "six items"},
      {"ps,40,-100,10.5,10,1,1", "a fractional size"},
      {"ps,nan,-100,10,10,1,1", "a centre that is not a number"},
      {"ps:inf:-100,40,-100,10,10,1,1", "an infinite reference"},
      {longName.c_str(), "a name part longer than 111 characters"},
      {longProj.c_str(), "a projection name longer than 39 characters"},
      {"", "empty"},
      {nullptr, "null"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.why);
    Domain x = domain("ps,40,-100,10,10,1,1");
    EXPECT_EQ(x.set(b.text), 0);
    EXPECT_EQ(x.proj, kMiss);  // the domain is unset
  }
}

// Values of any magnitude are written in full: the text grows rather than being cut or overrunning
// a fixed buffer.
TEST(Domain, TextOfHugeValues) {
  DomainVal v;
  v.proj = Domain::XY;
  v.plat = 1e38f;
  v.plon = -3.4e38f;
  v.param[0] = 3.4e38f;
  v.param[1] = -1e38f;
  v.param[2] = 2e38f;
  v.clat = -3.4e38f;
  v.clon = 3.4e38f;
  v.dx = 3.4e38f;
  v.dy = -3.4e38f;
  v.nx = -2147483647;
  v.ny = 2147483647;
  String s;
  EXPECT_EQ(v.toString(s), 1);
  std::string t = s.get();
  EXPECT_GT(t.size(), 207u);
  EXPECT_NE(t.find("99999996802856924650656260769173209088.000000"), std::string::npos) << t;
  EXPECT_NE(t.find(",-2147483647,2147483647,"), std::string::npos) << t;
  EXPECT_EQ(std::count(t.begin(), t.end(), ','), 6);
  EXPECT_EQ(std::count(t.begin(), t.end(), ':'), 5);
}

// Cell counts come from texts and files: the extent of any int count is taken without overflow.
TEST(Domain, ExtentOfExtremeCounts) {
  DomainVal v;
  v.proj = Domain::XY;
  v.clat = 0;
  v.clon = 0;
  v.dx = 1;
  v.dy = 1;
  v.nx = INT_MIN;
  v.ny = INT_MAX;
  Domain d;
  ASSERT_EQ(d.set(v), 1);
  Rect r = d.getLimits();
  EXPECT_FLOAT_EQ(r.xmax - r.xmin, -2147483649.0f);
  EXPECT_FLOAT_EQ(r.ymax - r.ymin, 2147483646.0f);
}

TEST(Domain, ProjectionNames) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"POLAR", 1},  {"ps", 1},     {"pstereo", 1}, {"La", 8},      {"lambaz", 8},  {"az", 8},
      {"lamb", 4},   {"lc", 4},     {"latitude", 2}, {"llx", 2},    {"latlon", 2},  {"merc", 3},
      {"ortho", 5},  {"gnom", 6},   {"moll", 7},    {"sat", 9},     {"pixel", 20},  {"xy", 21},
      {"xz", -1},    {"xp", 23},    {"xpx", -1},    {"xlogy", 24},  {"vert", 24},   {"hodo", 25},
      {"cat", 26},   {"skewt", 40}, {"therm", 40},  {"stuve", 41},  {"ema", 42},    {"teph", 43},
      {"rteph", 44}, {"zoom", 50},  {"size", 51},   {"miss", -9999}, {"missing", -1}, {"", -1},
      {"grid", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Domain::getProj(c.name), c.code) << c.name;
  EXPECT_EQ(Domain::getProj(nullptr), -1);
}

TEST(Domain, GridAndPlane) {
  Domain d = domain("latlon::0:::,40,-100,11,5,1,1");  // columns 95..105 W, rows 42..38 N
  Rect r = d.getLimits();
  EXPECT_FLOAT_EQ(r.xmin, -5);  // plane x is the longitude less plon... here plon 0: -105 + 100
  GridPoint g;
  Point p;
  EarthPoint e(42, -105);
  d.tran(e, g);
  EXPECT_NEAR(g.gx, 0, 1e-5);
  EXPECT_NEAR(g.gy, 0, 1e-5);
  d.tran(GridPoint(10, 4), e);
  EXPECT_NEAR(e.lat, 38, 1e-5);
  EXPECT_NEAR(e.lon, -95, 1e-5);
  // A plane x more than a turn away from the western edge is brought back by one turn.
  ASSERT_EQ(d.tran(Point(r.xmin + 362, 40), g), 1);
  EXPECT_NEAR(g.gx, 2, 1e-4);
  EXPECT_EQ(d.tran(Point(kMiss, 1), g), 0);
  EXPECT_EQ(g.gx, kMiss);
  EXPECT_EQ(d.tran(GridPoint(kMiss, 1), p), 0);
  EXPECT_EQ(p.x, kMiss);

  struct Corner {
    int corner;
    float lat, lon;
  };
  const Corner corners[] = {{0, 42, -105}, {1, 42, -95}, {2, 38, -105}, {3, 38, -95}, {4, 40, -100}};
  for (const auto& c : corners) {
    SCOPED_TRACE(c.corner);
    EarthPoint ce;
    EXPECT_EQ(d.tran(c.corner, ce), 1);
    EXPECT_NEAR(ce.lat, c.lat, 1e-5);
    EXPECT_NEAR(ce.lon, c.lon, 1e-5);
  }
  GridPoint cg;
  EXPECT_EQ(d.tran(3, cg), 1);
  EXPECT_NEAR(cg.gx, 10, 1e-5);
  EXPECT_NEAR(cg.gy, 4, 1e-5);
  Point untouched(1, 2);
  EXPECT_EQ(d.tran(5, untouched), 0);
  EXPECT_EQ(untouched.x, 1);

  // An empty cell size has no grid position.
  Domain flat = domain("xy,0,0,10,10,0,1");
  EXPECT_EQ(flat.tran(Point(1, 1), g), 0);
  EXPECT_EQ(g.gx, kMiss);
}

TEST(Domain, PositionTests) {
  Domain d = domain("xy,0,0,11,11,1,1");  // -5..5 both ways
  struct Case {
    float x, y;
    int where;
  };
  const Case cases[] = {{-6, 6, 1}, {0, 6, 2}, {6, 6, 3}, {-6, 0, 4}, {0, 0, 5},
                        {6, 0, 6},  {-6, -6, 7}, {0, -6, 8}, {6, -6, 9}, {5, -5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(d.where(Point(c.x, c.y)), c.where);
    EXPECT_EQ(d.within(Point(c.x, c.y)), c.where == 5);
  }
  EXPECT_TRUE(d.withinExt(Point(6, 0), 1));
  EXPECT_FALSE(d.withinExt(Point(6.5f, 0), 1));

  Domain unset;
  EXPECT_TRUE(unset.within(Point(1e6, 1e6)));
  EXPECT_EQ(unset.where(Point(1e6, 1e6)), 0);

  Domain ortho = domain("ortho:40:-100:::,40,-100,101,101,1,1");
  EarthPoint near(40, -100), far(-40, 80);
  EXPECT_TRUE(ortho.within(near));
  EXPECT_FALSE(ortho.within(far));  // the far side is nowhere on the map
  EXPECT_EQ(ortho.where(far), 0);
}

TEST(Domain, Adjust) {
  Domain ll = domain("latlon::0:::,0,0,10,10,1,1");
  Point p(181, 0);
  EXPECT_EQ(ll.adjust(p), -1);
  EXPECT_FLOAT_EQ(p.x, -179);
  p.set(-190, 0);
  EXPECT_EQ(ll.adjust(p), 1);
  EXPECT_FLOAT_EQ(p.x, 170);
  Domain merc = domain("merc:0:0:::,0,0,10,10,1,1");
  p.set(201, 0);
  EXPECT_EQ(merc.adjust(p), -1);
  EXPECT_NEAR(p.x, 201 - 400.31558, 1e-4);
  // On the ellipsoid the turn is the ellipsoid's own (PROJ's +proj=merc +ellps=WGS84 puts 180E at
  // x = 20037508.34 m, half of 400.75017): 200.3 is within half a turn, 200.5 a turn east of -200.25.
  Domain mercE = domain("merc:e:0:0:::,0,0,10,10,1,1");
  p.set(200.3f, 0);
  EXPECT_EQ(mercE.adjust(p), 0);
  EXPECT_FLOAT_EQ(p.x, 200.3f);
  p.set(200.5f, 0);
  EXPECT_EQ(mercE.adjust(p), -1);
  EXPECT_NEAR(p.x, 200.5 - 400.75017, 1e-4);
  p.set(-200.5f, 0);
  EXPECT_EQ(mercE.adjust(p), 1);
  EXPECT_NEAR(p.x, -200.5 + 400.75017, 1e-4);
  Domain ps = domain("ps,60,0,10,10,1,1");
  p.set(500, 0);
  EXPECT_EQ(ps.adjust(p), 0);
  Points list;
  list.add(190, 0);
  list.add(10, 0);
  EXPECT_EQ(ll.adjust(list), -1);
  EXPECT_FLOAT_EQ(list.x[0], -170);
  EXPECT_FLOAT_EQ(list.x[1], 10);
}

TEST(Domain, FitBetweenTwoPoints) {
  Domain d = domain("lamb:40:-100:30:60:,40,-100,2,2,1,1");
  EarthPoint nw(50, -120), se(30, -80);
  ASSERT_EQ(d.set(nw, se, 41, 31), 1);
  GridPoint g;
  d.tran(nw, g);
  EXPECT_NEAR(g.gx, 0, 1e-3);
  EXPECT_NEAR(g.gy, 0, 1e-3);
  d.tran(se, g);
  EXPECT_NEAR(g.gx, 40, 1e-3);
  EXPECT_NEAR(g.gy, 30, 1e-3);

  // A single row or column, or two equal points, leave no cell size to divide by.
  Domain keep = d;
  EXPECT_EQ(d.set(nw, se, 1, 31), 0);
  EXPECT_EQ(d.set(nw, se, 41, 1), 0);
  EXPECT_EQ(d.set(nw, nw, 41, 31), 0);
  EXPECT_TRUE(Domain::compare(d, keep));
}

TEST(Domain, Scaling) {
  Domain d = domain("xy,0,0,11,6,2,2");  // 20 by 10
  ASSERT_EQ(d.scaleSize(21, 21), 1);       // taller than the extent: width decides
  EXPECT_FLOAT_EQ(d.dx, 1);
  EXPECT_FLOAT_EQ(d.dy, 1);
  d = domain("xy,0,0,11,6,2,2");
  ASSERT_EQ(d.scaleSize(41, 6), 1);  // wider: height decides
  EXPECT_FLOAT_EQ(d.dx, 2);
  EXPECT_EQ(d.scaleSize(1, 5), 0);
  EXPECT_EQ(d.scaleSize(5, 1), 0);

  d = domain("xy,0,0,11,6,2,2");
  ASSERT_EQ(d.scaleGrid(2), 1);
  EXPECT_EQ(d.nx, 21);
  EXPECT_EQ(d.ny, 11);
  EXPECT_FLOAT_EQ(d.dx, 1);
  ASSERT_EQ(d.scaleGrid(0.01f), 1);  // never below two cells
  EXPECT_EQ(d.nx, 2);
  EXPECT_FLOAT_EQ(d.dx, 20);
  EXPECT_EQ(d.scaleGrid(0), 0);
  EXPECT_EQ(d.scaleGrid(NAN), 0);
  EXPECT_EQ(d.scaleGrid(1e30f), 0);
  Domain one = domain("xy,0,0,1,5,1,1");
  EXPECT_EQ(one.scaleGrid(2), 0);
}

// Rescaling changes nx and dx: whether the columns go once round the earth is counted again.
TEST(Domain, ScalingRecountsTheColumnsRoundTheEarth) {
  struct Case {
    const char* text;
    int nx, ny;   // scaleSize when nx > 0
    float f;      // else scaleGrid
    int columns;  // turnColumns after
    const char* why;
  };
  const Case cases[] = {
      {"ll,0,178.75,144,73,2.5,2.5", 288, 145, 0, 288, "the 2.5-degree ring halved: 288 columns of 1.25"},
      {"ll,0,178.75,144,73,2.5,2.5", 0, 0, 2, 0, "scaleGrid keeps first to last: 287 of 1.25 fall short"},
      {"ll,0,0,4,3,100,60", 0, 0, 1.7f, 6, "4 columns of 100 made 6 of 60: a ring"},
      {"ll,0,0,4,3,100,60", 6, 3, 0, 6, "the same by size"},
      {"merc:e:0:0:::,0,0,2880,100,.13914936,.13914936", 1440, 50, 0, 0,
       "Mercator ring to 1440 columns over the same extent: short of the turn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.text);
    Domain d = domain(c.text);
    ASSERT_EQ(c.nx > 0 ? d.scaleSize(c.nx, c.ny) : d.scaleGrid(c.f), 1);
    EXPECT_EQ(d.turnColumns(), c.columns) << d.nx << " columns of " << d.dx;
    Domain fresh;
    ASSERT_EQ(fresh.set(d.get()), 1);
    EXPECT_EQ(d.turnColumns(), fresh.turnColumns()) << "the same as the domain set afresh";
  }
}

TEST(Domain, PanAndZoom) {
  Domain d = domain("merc:0:0:::,0,0,11,11,1,1");
  Point to(0, 0);
  EarthPoint target(10, 20);
  d.tran(target, to);
  ASSERT_EQ(d.pan(to), 1);
  EXPECT_NEAR(d.clat, 10, 1e-4);
  EXPECT_NEAR(d.clon, 20, 1e-4);
  Rect r = d.getLimits();
  EXPECT_NEAR((r.xmin + r.xmax) / 2, to.x, 1e-4);
  ASSERT_EQ(d.zoom(to, 2), 1);
  EXPECT_FLOAT_EQ(d.dx, 0.5f);
  EXPECT_EQ(d.zoom(to, 0), 0);
  Domain o = domain("ortho:0:0:::,0,0,11,11,1,1");
  EXPECT_EQ(o.pan(Point(100, 100)), 0);  // off the earth
  EXPECT_EQ(o.clat, 0);
}

// Any longitude is wrapped into -180..180 by whole turns in the caller's point; non-finite and
// absurd longitudes are refused at once.
TEST(Domain, LongitudeWrapping) {
  const char* maps[] = {"pstereo:60:0:::,60,0,5,5,1,1", "latlon::0:::,0,0,5,5,1,1",
                        "merc:0:0:::,0,0,5,5,1,1",      "lamb:40:0:30:60:,40,0,5,5,1,1",
                        "ortho:0:-170:::,0,-170,5,5,1,1", "gnom:0:-170:::,0,-170,5,5,1,1",
                        "moll:0:0:::,0,0,5,5,1,1",      "lambaz:0:0:::,0,0,5,5,1,1",
                        "sat:0:-170:::,0,-170,5,5,1,1"};
  for (const char* t : maps) {
    SCOPED_TRACE(t);
    Domain d = domain(t);
    EarthPoint e(10, 190);
    Point p;
    EXPECT_EQ(d.tran(e, p), 1);
    EXPECT_FLOAT_EQ(e.lon, -170);
    EarthPoint same(10, -170);
    Point q;
    d.tran(same, q);
    EXPECT_FLOAT_EQ(p.x, q.x);
    EXPECT_FLOAT_EQ(p.y, q.y);
    EarthPoint many(10, 190 + 360 * 9);
    EXPECT_EQ(d.tran(many, p), 1);
    EXPECT_NEAR(many.lon, -170, 1e-3);
    for (float lon : {1e30f, -5000.0f, INFINITY, NAN}) {
      EarthPoint bad(10, lon);
      EXPECT_EQ(d.tran(bad, p), 0) << lon;
      EXPECT_EQ(p.x, kMiss);
    }
    EarthPoint missing(kMiss, 20);
    EXPECT_EQ(d.tran(missing, p), 1);
    EXPECT_EQ(p.x, kMiss);
  }
}

// A latitude-longitude or Mercator domain whose reference longitude lies far from its centre (a
// geographic image spanning 160E to 200E has the reference 0, a global grid running 0 to 360 may
// too): every point of the domain lands in its own column whichever turn of the longitude the
// caller gives, and every column comes back to itself through the inverse transform.
TEST(Domain, LongitudesInTheTurnOfTheCentre) {
  const float degreeOnSphere = float(kR * kDeg);  // one degree of longitude on the Mercator sphere
  struct Case {
    std::string text;
    float lat, lon;  // an earth point of the domain
    float column;    // its column, worked out by hand
    const char* why;
  };
  const Case cases[] = {
      {"latlon:0:0:::,50,180,40,11,1,1", 45, -175, 24.5f, "160E to 200E, reference 0: 175W is 185E"},
      {"latlon:0:0:::,50,180,40,11,1,1", 45, 185, 24.5f, "the same point given as 185E"},
      {"latlon:0:0:::,50,180,40,11,1,1", 45, 170, 9.5f, "west of the date line, as before"},
      {"latlon:0:0:::,0,180,361,181,1,1", 10, -10, 350, "a global grid 0 to 360, reference 0"},
      {"latlon:0:0:::,0,180,361,181,1,1", 10, 0, 0, "Greenwich is its first column"},
      {"latlon:0:0:::,0,180,361,181,1,1", 10, 180, 180, "the date line its middle one"},
      {"latlon:0:0:::,0,180,361,181,1,1", 10, -180, 180, "the date line given as 180W"},
      {"latlon:0:100:::,40,-80,21,11,1,1", 40, -85, 5, "the centre half a turn from the reference"},
      {"latlon:0:100:::,40,-80,21,11,1,1", 40, -75, 15, "east of the centre"},
      {"latlon:0:-90:::,0,180,361,181,1,1", 10, 80, 80, "reference 90W: Greenwich 90 degrees east of it"},
      {"latlon:0:-90:::,0,180,361,181,1,1", 10, -10, 350, "and 10W 80 degrees east of it"},
      {"merc:0:0:::,50,180,40,11," + std::to_string(degreeOnSphere) + ",1", 50, -175, 24.5f,
       "Mercator on the sphere, 160E to 200E, reference 0"},
      {"merc:0:0:::,50,180,40,11," + std::to_string(degreeOnSphere) + ",1", 50, 170, 9.5f,
       "Mercator west of the date line"},
      {"merc:0:0:::,-30,-180,40,11," + std::to_string(degreeOnSphere) + ",1", -30, 175, 14.5f,
       "Mercator centred on 180W, a point west of the date line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.text);
    Domain d = domain(c.text.c_str());
    EarthPoint e(c.lat, c.lon);
    GridPoint g;
    d.tran(e, g);
    EXPECT_NEAR(g.gx, c.column, 2e-3);
    EXPECT_GE(e.lon, -180) << "the caller's longitude is still wrapped into -180..180";
    EXPECT_LE(e.lon, 180);
    EarthPoint inside(c.lat, c.lon);
    EXPECT_TRUE(d.within(inside));
  }

  // Every column through the inverse transform and back, on the sphere and on the ellipsoid.
  const std::string rows[] = {"latlon:0:0:::,50,180,40,11,1,1",
                              "latlon:0:0:::,0,180,361,181,1,1",
                              "latlon:0:100:::,40,-80,21,11,1,1",
                              "latlon:0:0:::,-20,-170,15,11,2,1",
                              "merc:0:0:::,50,180,40,11,1,1",
                              "merc:0:-60:::,-10,150,60,11,1.5,1.5",
                              "merc:e:20:0:::,30,180,40,11,1,1"};
  for (const std::string& t : rows) {
    SCOPED_TRACE(t);
    Domain d = domain(t.c_str());
    for (int x = 0; x < d.nx - 1; x++) {  // the last column of a global grid is its first again
      EarthPoint e;
      d.tran(GridPoint(float(x), 3), e);
      GridPoint g;
      d.tran(e, g);
      EXPECT_NEAR(g.gx, x, 2e-3) << "column " << x << " at longitude " << e.lon;
    }
  }
}

// Rasters whose columns go once round the earth. The Mercator turns are PROJ's: twice the plane x
// of 180E, 20037508.34 m on WGS 84 (+proj=merc +ellps=WGS84), 17367530.45 m with +lat_ts=30, and
// 20015777.95 m on the sphere of radius 6371.22 km, in cells of 100 km.
TEST(Domain, ColumnsThatGoOnceRoundTheEarth) {
  struct Case {
    const char* text;
    int columns;
    const char* why;
  };
  const Case cases[] = {
      {"ll,0,178.75,144,73,2.5,2.5", 144, "the 2.5-degree global grid from 0 to 357.5"},
      {"ll,0,-1.25,144,73,2.5,2.5", 144, "the same grid from -180 to 177.5"},
      {"latlon:0:0:::,0,0,2880,1440,.125,.125", 2880, "a world image from -180 to 180 in pixels of 0.125"},
      {"ll,0,178.75,144,73,2.5017,2.5", 144, "360.245 degrees: within a tenth of a cell of a turn"},
      {"ll,0,178.75,144,73,2.5019,2.5", 0, "360.274 degrees: more than a tenth of a cell over"},
      {"ll,0,178.75,144,73,2.508,2.5", 0, "361.15 degrees: within half a cell, yet no turn"},
      {"ll,0,0,512,256,.703,.703", 512, "512 columns of 0.703 (millidegrees): 0.064 short of the turn"},
      {"ll,0,0,4,3,100,60", 0, "4 columns of 100 degrees: 400 is no turn"},
      {"ll,0,0,3,3,130,60", 0, "3 columns of 130 degrees: 390 is no turn"},
      {"ll,0,0,3,3,120,60", 3, "3 columns of 120 degrees: the coarsest ring"},
      {"ll,0,177.5,143,73,2.5,2.5", 0, "143 columns stop a cell short of the turn"},
      {"ll,0,180,145,73,2.5,2.5", 0, "0 to 360 with the first column again at 360: no gap to bridge"},
      {"ll,50,0,61,21,1,1", 0, "a regional grid"},
      {"merc:0:0:::,0,0,144,50,2.7799693,2.7799693", 144, "Mercator on the sphere: 400.31558 round"},
      {"merc:0:0:::,0,0,144,50,2.5,2.5", 0, "Mercator cells are 100 km, not degrees"},
      {"merc:e:0:0:::,0,0,2880,100,.13914936,.13914936", 2880, "Mercator on the ellipsoid: 400.75017 round"},
      {"merc:0:0:::,0,0,2880,100,.13914936,.13914936", 0, "the ellipsoid's cells on the sphere: 3 cells over"},
      {"merc:e:0:0:::,0,0,2880,100,.13899846,.13899846", 0, "the sphere's cells on the ellipsoid: 3 short"},
      {"merc:e:30:0:::,0,0,2880,100,.12060785,.12060785", 2880, "the ellipsoid's cylinder true at 30N"},
      {"ps,60,-100,144,73,2.5,2.5", 0, "a polar stereographic grid has no turn of columns"},
      {"ll,0,180,1,73,360,2.5", 0, "a single column is no ring of columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.text);
    EXPECT_EQ(domain(c.text).turnColumns(), c.columns);
  }
  EXPECT_EQ(Domain().turnColumns(), 0) << "an unset domain";

  struct Column {
    float gx;
    float inTurn;
    const char* why;
  };
  const Column columns[] = {
      {143.5f, 143.5f, "within the turn: unchanged"},
      {0, 0, "the first column"},
      {-0.5f, 143.5f, "half a column west of the first: between the last and the first"},
      {144, 0, "a whole turn on: the first column"},
      {-1e-6f, 0, "a hair west of the first rounds to the turn: the first column"},
      {288.25f, 0.25f, "two turns on"},
      {-144.75f, 143.25f, "a turn and a bit west"},
  };
  for (const auto& c : columns) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(Domain::columnInTurn(c.gx, 144), c.inTurn);
  }
}

// Cells millions of columns from the centre keep their place: the plane point between grid and earth
// is kept in double, and the longitude brought into its turn before it is rounded. Worked out by
// hand: on the latitude-longitude plane the longitude is the centre's plus the columns' degrees, on
// the Mercator plane the columns' 100 km over the system's radius (63.7122 as a float holds it).
TEST(Domain, CellsMillionsOfColumnsOutKeepTheirPlace) {
  const double radius = double(63.7122f);
  const double mercY = radius * std::log(std::tan(M_PI / 4 + 20 * kDeg));  // plane y of 40 N
  struct Case {
    const char* text;
    double gx, gy;
    double lat, lon;
    const char* why;
  };
  const Case cases[] = {
      {"latlon,0,0,24,10,15,15", 8388606, 2, 37.5, -172.5 + std::fmod(8388606 * 15.0, 360), "east, at the limit"},
      {"latlon,0,0,24,10,15,15", -8388607, 3.5, 15, -172.5 + 360 + std::fmod(-8388607 * 15.0, 360),
       "west, at the limit"},
      {"latlon,40,-100,20,16,0.01,0.01", -8388600.75, 0, 40.075,
       std::remainder(-100.095 - 8388600.75 * double(0.01f), 360), "small cells, a fractional column"},
      {"merc:0:-100:::,40,-100,20,16,1,1", -8388600.5, 7.5, 40,
       std::remainder(-100 + (-8388600.5 - 9.5) / radius / kDeg, 360), "Mercator, west"},
      {"merc:0:-100:::,40,-100,20,16,1,1", 4194303.25, 0,
       2 * std::atan(std::exp((mercY + 7.5) / radius)) / kDeg - 90,
       std::remainder(-100 + (4194303.25 - 9.5) / radius / kDeg, 360), "Mercator, east"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Domain d = domain(c.text);
    EarthPoint e;
    ASSERT_EQ(d.placeOfCell(c.gx, c.gy, e), 1);
    EXPECT_NEAR(e.lat, c.lat, 1e-4);
    EXPECT_NEAR(std::remainder(e.lon - c.lon, 360), 0, 1e-4);
    // A cell that a float holds gives the same place through the grid point.
    if (double(float(c.gx)) == c.gx) {
      EarthPoint g;
      d.tran(GridPoint(float(c.gx), float(c.gy)), g);
      EXPECT_EQ(g.lat, e.lat);
      EXPECT_EQ(g.lon, e.lon);
    }
    // Back to the cell, a whole number of turns away.
    double gx = 0, gy = 0;
    ASSERT_EQ(d.cellOfPlace(e, gx, gy), 1);
    double turn = d.turnPlaneWidth() / d.getDx();
    EXPECT_NEAR(std::remainder(gx - c.gx, turn), 0, 1e-3);
    EXPECT_NEAR(gy, c.gy, 1e-3);
  }
  EXPECT_DOUBLE_EQ(domain("latlon,0,0,24,10,15,15").turnPlaneWidth(), 360);
  EXPECT_DOUBLE_EQ(domain("merc:0:0:::,0,0,24,10,16,16").turnPlaneWidth(), 2 * M_PI * radius);
  EXPECT_EQ(domain("gnom:40:-100:::,40,-100,12,9,1,1").turnPlaneWidth(), 0);
  EarthPoint none;
  EXPECT_EQ(domain("latlon,0,0,24,10,15,15").placeOfCell(NAN, 1, none), 0);
  EXPECT_EQ(none.lat, kMiss);
}

// The exact plane of the first cell is used only while the limits are the ones the domain made: a
// caller that sets the limits itself moves the grid with them. latlon,0,0,11,11,1,1 has row 0 at
// 5 N and column 0 at 5 W; with the limits moved up and east by 5, row 0 lies at 10 N and column 0
// at 0, both ways.
TEST(Domain, CellsFollowTheLimitsACallerSets) {
  Domain d = domain("latlon,0,0,11,11,1,1");
  EarthPoint e;
  d.tran(GridPoint(0, 0), e);
  EXPECT_FLOAT_EQ(e.lat, 5);
  EXPECT_FLOAT_EQ(e.lon, -5);
  d.limits.set(0, 0, 10, 10);
  d.tran(GridPoint(0, 0), e);
  EXPECT_FLOAT_EQ(e.lat, 10);
  EXPECT_FLOAT_EQ(e.lon, 0);
  ASSERT_EQ(d.placeOfCell(2.5, 4, e), 1);
  EXPECT_FLOAT_EQ(e.lat, 6);
  EXPECT_FLOAT_EQ(e.lon, 2.5);
  EarthPoint place(10, 0);
  double gx = kMiss, gy = kMiss;
  ASSERT_EQ(d.cellOfPlace(place, gx, gy), 1);
  EXPECT_DOUBLE_EQ(gx, 0);
  EXPECT_DOUBLE_EQ(gy, 0);
}

// A grid point with a missing coordinate has no place, and a cell size of 0 gives no cell, on the
// maps too (whose cells are placed in full precision): on latlon,0,0,11,11,0.01,0.01 column -9999
// taken as a number would lie at 100.04 W, and a cell of 0 degrees would give an infinite column.
TEST(Domain, MissingCoordinatesAndEmptyCellsHaveNoPlace) {
  Domain fine = domain("latlon,0,0,11,11,0.01,0.01");
  for (GridPoint g : {GridPoint(kMiss, 0), GridPoint(0, kMiss), GridPoint(kMiss, kMiss)}) {
    SCOPED_TRACE(testing::Message() << g.gx << " " << g.gy);
    EarthPoint e(1, 2);
    fine.tran(g, e);
    EXPECT_EQ(e.lat, kMiss);
    EXPECT_EQ(e.lon, kMiss);
  }
  for (const char* text : {"latlon,0,0,11,11,0,1", "latlon,0,0,11,11,1,0", "merc:0:0:::,0,0,11,11,0,1",
                           "ps,60,0,11,11,1,0"}) {
    SCOPED_TRACE(text);
    Domain d = domain(text);
    EarthPoint off(d.getCLat() + 1, d.getCLon() + 1);
    double gx = 0, gy = 0;
    EXPECT_EQ(d.cellOfPlace(off, gx, gy), 0);
    EXPECT_EQ(gx, kMiss);
    EXPECT_EQ(gy, kMiss);
    GridPoint g;
    d.tran(off, g);
    EXPECT_EQ(g.gx, kMiss);
  }
}

// A latitude-longitude grid wider than a turn holds a longitude in more than one column; a plane x
// more than a turn east (west) of the western edge is taken a turn back. latlon,0,0,1000,11,1,1
// runs from 499.5 W: longitude 100 E (plane x 100) is 599.5 columns east of its edge and is taken
// at column 239.5, longitude 0 at 139.5, 100 W at 39.5; 140 W, within a turn of the edge, stays
// at 359.5. A plane x of -900, 400.5 columns west of the edge, is taken at column -40.5.
TEST(Domain, LatitudeLongitudeColumnsMoreThanATurnOutComeBackOne) {
  Domain d = domain("latlon,0,0,1000,11,1,1");
  struct Case {
    float lon;
    double gx;
  };
  const Case cases[] = {{100, 239.5}, {0, 139.5}, {-100, 39.5}, {-140, 359.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lon);
    EarthPoint e(2, c.lon);
    double gx = 0, gy = 0;
    ASSERT_EQ(d.cellOfPlace(e, gx, gy), 1);
    EXPECT_DOUBLE_EQ(gx, c.gx);
    EXPECT_DOUBLE_EQ(gy, 3);
    GridPoint g;
    ASSERT_EQ(d.tran(Point(c.lon, 2), g), 1);
    EXPECT_FLOAT_EQ(g.gx, float(c.gx));
    EXPECT_FLOAT_EQ(g.gy, 3);
  }
  GridPoint g;
  ASSERT_EQ(d.tran(Point(-900, 2), g), 1);
  EXPECT_FLOAT_EQ(g.gx, -40.5);
}

// Plane points are floats: one that a float cannot hold is none, even where the double it was
// computed in still is. A cell 1e38 columns of 10 degrees out lies at a plane x of 1e39, and the
// skew-T point of 0 C at 10 hPa on skewt,0,1000,10,10,1e19,1e-19 (x skewed by dx / dy = 1e38 per
// unit of -ln p above 1000 hPa) at 1e38 x ln 100 = 4.6e38, past the largest float (3.4e38).
TEST(Domain, PlanePointsAFloatCannotHoldAreNone) {
  Domain ll = domain("latlon,0,0,11,11,10,10");
  EarthPoint e;
  EXPECT_EQ(ll.placeOfCell(1e38, 0, e), 0);
  EXPECT_EQ(e.lat, kMiss);
  EXPECT_EQ(ll.placeOfCell(0, 1e38, e), 0);
  EXPECT_EQ(e.lat, kMiss);
  ASSERT_EQ(ll.placeOfCell(1e6, 0, e), 1);  // 1e7 degrees: a turn of them is still a place
  EXPECT_FLOAT_EQ(e.lon, float(std::remainder(-50 + 1e7, 360)));

  Domain skewt = domain("skewt,0,1000,10,10,1e19,1e-19");
  Point p;
  EarthPoint high(0, 10);
  EXPECT_EQ(skewt.tran(high, p), 0);
  EXPECT_EQ(p.x, kMiss);
  EXPECT_EQ(p.y, kMiss);
  EarthPoint low(0, 100);  // 1e38 x ln 10 = 2.3e38: held
  ASSERT_EQ(skewt.tran(low, p), 1);
  EXPECT_NEAR(p.x / (1e38 * std::log(10.0)), 1, 2e-6);
}

// A fine geostationary grid keeps its rows apart to a quarter of a row: its cells are placed in
// full precision, as on the other maps. Near 70 N on the tangent plane seen from 75 W, a row of
// 1e-5 is 4.2e-5 degrees of latitude, and a float plane y there (63.1) steps by 3.8e-6, more than
// a quarter row. The truth is PROJ's geostationary view on the sphere: its forward transform of
// the centre, the rows added, and its inverse.
TEST(Domain, QuarterRowsOfAFineGeostationaryGridStandApart) {
  ZOL_REQUIRE_TOOL("proj");
  const double satRad = 421.64, height = (421.64 - 63.7122) * 1e5, dy = 1e-5;
  const std::string geos = "+proj=geos +sweep=y +lon_0=-75 +h=" + std::to_string(height) + " +R=6371220 -f %.12f";
  double cx = 0, cy = 0;
  ASSERT_TRUE(ZOLTest::runProj(geos, -75, 70, cx, cy));
  const double centreY = satRad * std::tan(cy / height);  // the plane's y: the tangent of the scan angle
  Domain d = domain("sat:0:-75:::,70,-75,5,5,1e-5,1e-5");
  ZOLTest::ProjPairs rows;
  std::vector<double> gys;
  for (double gy = 1; gy <= 3; gy += 0.25) {
    gys.push_back(gy);
    rows.push_back({0, std::atan((centreY + (2 - gy) * dy) / satRad) * height});
  }
  const ZOLTest::ProjPairs truth = ZOLTest::runProj("-I " + geos, rows);
  ASSERT_EQ(truth.size(), rows.size());
  float before = 91;
  for (size_t i = 0; i < gys.size(); i++) {
    SCOPED_TRACE(gys[i]);
    EarthPoint e;
    ASSERT_EQ(d.placeOfCell(2, gys[i], e), 1);
    EXPECT_NEAR(e.lat, truth[i].second, 5e-6);
    EXPECT_NEAR(e.lon, -75, 1e-6);
    EXPECT_LT(e.lat, before) << "a quarter row further south";
    before = e.lat;
  }
}

TEST(Domain, LatitudeClamps) {
  Domain ps = domain("ps,40,-100,10,10,1,1");
  EarthPoint e(-80, -100);
  Point p;
  ps.tran(e, p);
  EXPECT_EQ(e.lat, -75);
  Domain south = domain("pstereo:-60:0:::,-60,0,10,10,1,1");
  e.set(80, 0);
  south.tran(e, p);
  EXPECT_EQ(e.lat, 75);
  Domain lc = domain("lamb:40:-100:30:60:,40,-100,10,10,1,1");
  e.set(-90, 0);
  EXPECT_EQ(lc.tran(e, p), 1);
  EXPECT_FLOAT_EQ(e.lat, -89.99f);
}

// Scale along the standard parallels: plane distance over earth distance between two points a
// hundredth of a degree apart on the parallel.
double parallelScale(const Domain& d, double lat) {
  EarthPoint a(float(lat), -100.005f), b(float(lat), -99.995f);
  Point pa, pb;
  d.tran(a, pa);
  d.tran(b, pb);
  double plane = std::hypot(double(pb.x) - pa.x, double(pb.y) - pa.y);
  double earth = kR * std::cos(lat * kDeg) * (double(b.lon) - a.lon) * kDeg;
  return plane / earth;
}

TEST(Domain, LambertConesAreTrueOnTheirParallels) {
  struct Case {
    const char* text;
    double lat1, lat2;
  };
  const Case cases[] = {{"lamb:40:-100:30:60:,40,-100,10,10,1,1", 30, 60},
                        {"lamb:-40:-100:-30:-60:,-40,-100,10,10,1,1", -30, -60},
                        {"lamb:-40:-100:::,-40,-100,10,10,1,1", -30, -60},  // the default cone, mirrored
                        {"lamb:-90:-100:-25::,-40,-100,10,10,1,1", -25, -25},
                        {"lamb:90:-100:25::,40,-100,10,10,1,1", 25, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Domain d = domain(c.text);
    EXPECT_NEAR(parallelScale(d, c.lat1), 1, 2e-4);
    EXPECT_NEAR(parallelScale(d, c.lat2), 1, 2e-4);
    if (c.lat1 != c.lat2) {
      EXPECT_LT(parallelScale(d, (c.lat1 + c.lat2) / 2), 0.99);  // a secant cone shrinks between
    } else {
      EXPECT_GT(parallelScale(d, c.lat1 + 10), 1.01);  // a tangent one grows away from its parallel
      EXPECT_GT(parallelScale(d, c.lat1 - 10), 1.01);
    }
  }
  // A missing second parallel is the tangent cone at the first.
  Domain tangent = domain("lamb:40:-100:33::,40,-100,10,10,1,1");
  Domain both = domain("lamb:40:-100:33:33:,40,-100,10,10,1,1");
  EarthPoint e(50, -80);
  Point a, b;
  tangent.tran(e, a);
  both.tran(e, b);
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_EQ(tangent.tlat2, 33);
}

TEST(Domain, SpecialPoints) {
  Domain az = domain("lambaz:40:-100:::,40,-100,10,10,1,1");
  EarthPoint e;
  EXPECT_EQ(az.tran(Point(0, 0), e), 1);
  EXPECT_FLOAT_EQ(e.lat, 40);
  EXPECT_FLOAT_EQ(e.lon, -100);
  EXPECT_EQ(az.tran(Point(127.5f, 0), e), 0);
  EXPECT_EQ(e.lat, kMiss);

  Domain sat = domain("sat:0:-75:421.64:1:,0,-75,10,10,1,1");
  EarthPoint sub(0, -75);
  Point p;
  EXPECT_EQ(sat.tran(sub, p), 1);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  // With scan angles the plane point is the distance times the angle: the limb of the sphere on
  // the equator is seen at asin(R / h).
  EarthPoint limb(0, float(-75 + std::acos(kR / 421.64) / kDeg - 1e-4));
  EXPECT_EQ(sat.tran(limb, p), 1);
  EXPECT_NEAR(p.x, 421.64 * std::asin(kR / 421.64), 1e-3);

  // The satellite distance comes from the first parameter.
  Domain lrit = domain("sat:0:0:421.641:1:,0,0,10,10,1,1");
  EXPECT_FLOAT_EQ(lrit.sat_rad, 421.641f);
  EXPECT_NEAR(lrit.sat2_earth2, 421.641 * 421.641 - 4068.063, 0.02);
  EXPECT_FLOAT_EQ(domain("sat:0:0:::,0,0,10,10,1,1").sat_rad, 421.64f);
  EXPECT_EQ(lrit.view.xmax, 1);

  Domain unset;
  EarthPoint any(12, 34);
  EXPECT_EQ(unset.tran(any, p), 1);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  EXPECT_EQ(unset.tran(Point(5, 6), e), 1);
  EXPECT_EQ(e.lat, 5);
}

// The polar stereographic map factor against PROJ's scale factor (proj -S).
TEST(Domain, MapFactorMatchesProj) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    const char* text;
    std::string proj;
    float lat;
  };
  const std::string sphere = " +R=6371220";
  const Case cases[] = {
      {"ps,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-100", 45},
      {"ps,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-100", 60},
      {"ps,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-100", 89},
      {"pstereo:40:-100:90::,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=90 +lon_0=-100", 45},
      {"pstereo:-50:-100:::,-50,-100,10,10,1,1", "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=-100", -30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.lat);
    std::string out = ZOLTest::runProjText("-S " + c.proj + sphere, -100, c.lat);
    double x, y, h;
    ASSERT_EQ(sscanf(out.c_str(), "%lf %lf <%lf", &x, &y, &h), 3) << out;
    Domain d = domain(c.text);
    EXPECT_NEAR(d.getMapFactor(EarthPoint(c.lat, -100)), h, 1e-5);
  }
  EXPECT_EQ(domain("lamb:40:-100:30:60:,40,-100,10,10,1,1").getMapFactor(EarthPoint(50, 0)), 1);
}

// Grid-relative directions: the bearing of a short northward or eastward step, seen in the plane.
TEST(Domain, WindDirections) {
  const char* maps[] = {"ps,40,-100,10,10,1,1", "pstereo:-50:30:::,-50,30,10,10,1,1",
                        "lamb:40:-100:30:60:,40,-100,10,10,1,1", "lamb:-40:140:-30:-60:,-40,140,10,10,1,1",
                        "sat:0:-75:421.64:1:,0,-75,10,10,1,1", "latlon::0:::,0,0,10,10,1,1"};
  const EarthPoint spots[] = {EarthPoint(45, -120), EarthPoint(-35, 150), EarthPoint(20, -60), EarthPoint(-50, 30)};
  for (const char* t : maps) {
    Domain d = domain(t);
    for (EarthPoint e : spots) {
      for (float dir : {0.0f, 90.0f}) {
        SCOPED_TRACE(testing::Message() << t << " at " << e.lat << "," << e.lon << " toward " << dir);
        Point p;
        if (d.tran(e, p) != 1) continue;
        EarthPoint step;
        Domain::offsetLatLon(e, dir, 0.5f, step);
        Point q;
        ASSERT_EQ(d.tran(step, q), 1);
        double expected = std::atan2(double(q.x) - p.x, double(q.y) - p.y) / kDeg;
        if (expected < 0) expected += 360;
        float got = d.adjustDir(dir, p);
        double diff = std::fmod(std::fabs(got - expected), 360.0);
        EXPECT_LT(std::min(diff, 360 - diff), 0.05) << got << " " << expected;
        float back = d.unadjustDir(got, p);
        if (d.proj != Domain::SAT) {
          double bd = std::fmod(std::fabs(back - dir), 360.0);
          EXPECT_LT(std::min(bd, 360 - bd), 1e-3);
        }
        EXPECT_EQ(d.adjustDir(dir, e), got);
      }
    }
  }
  Domain ps = domain("ps,40,-100,10,10,1,1");
  EXPECT_EQ(ps.adjustDir(kMiss, Point(1, 1)), kMiss);
  // A point whose meridian points at -20 degrees in the plane.
  Point p(float(-std::sin(20 * kDeg)), float(-std::cos(20 * kDeg)));
  EXPECT_NEAR(ps.adjustDir(350, p), 10, 1e-4);
  EXPECT_NEAR(ps.adjustDir(10, Point(0, 0)), 110, 1e-4);  // at the pole: dir - plon

  // The Lambert constants a direction needs are the transform's.
  Domain a = domain("lamb:-40:140:-30:-60:,-40,140,10,10,1,1");
  Domain b = a;
  a.adjustDir(10, Point(3, 4));
  Point dummy;
  EarthPoint somewhere(-40, 150);
  b.tran(somewhere, dummy);
  EXPECT_EQ(a.xfactor, b.xfactor);
  EXPECT_EQ(a.mult, b.mult);
  EXPECT_EQ(a.scale, b.scale);
}

TEST(Domain, LinesAcrossTheEdge) {
  Domain ll = domain("latlon::0:::,0,0,10,10,1,1");
  Point a(170, 0), b(-170, 0);
  EXPECT_EQ(ll.wrapLine(a, b), 1);
  EXPECT_FLOAT_EQ(b.x, 190);
  a.set(-170, 0);
  b.set(170, 0);
  EXPECT_EQ(ll.wrapLine(a, b), -1);
  EXPECT_FLOAT_EQ(b.x, -190);
  a.set(10, 0);
  b.set(20, 0);
  EXPECT_EQ(ll.wrapLine(a, b), 0);
  EXPECT_EQ(ll.offsetLine(a, b, 0), 0);
  EXPECT_EQ(ll.offsetLine(a, b, 1), 1);
  EXPECT_FLOAT_EQ(a.x, -350);
  EXPECT_EQ(ll.offsetLine(a, b, 2), 1);
  EXPECT_FLOAT_EQ(a.x, 10);

  Points line;
  for (float x : {150.0f, 175.0f, -175.0f, -150.0f, 170.0f}) line.add(x, 0);
  EXPECT_EQ(ll.wrapLine(line), 1);
  EXPECT_FLOAT_EQ(line.x[2], 185);
  EXPECT_FLOAT_EQ(line.x[3], 210);
  EXPECT_FLOAT_EQ(line.x[4], 170);
  EXPECT_EQ(ll.offsetLine(line, 1), 1);
  EXPECT_FLOAT_EQ(line.x[0], -210);

  // On a Lambert cone the two edges of the map are the meridian opposite plon, at n * 180 degrees
  // either side: the turn width joins their plane points.
  Domain lc = domain("lamb:40:-100:25::,40,-100,10,10,1,1");
  EarthPoint west(45, 79.999f), east(45, 80.001f);
  Point pw, pe;
  lc.tran(west, pw);
  lc.tran(east, pe);
  EXPECT_EQ(lc.wrapLine(pw, pe), 1);
  EXPECT_NEAR(pe.x, pw.x, 0.01);
  Domain south = domain("lamb:-40:-100:-25::,-40,-100,10,10,1,1");
  west.set(-45, 79.999f);
  east.set(-45, 80.001f);
  south.tran(west, pw);
  south.tran(east, pe);
  EXPECT_EQ(south.wrapLine(pw, pe), 1);
  EXPECT_NEAR(pe.x, pw.x, 0.01);

  // The Mercator turn is the plane's own: on the sphere 2 pi R, on the ellipsoid the cylinder's at
  // the reference latitude (PROJ: 180E at x = 20015777.95 m on the sphere of 6371.22 km, 20037508.34
  // m on WGS 84, 17367530.45 m with +lat_ts=30). A line from 179.999W to 179.999E joins them across
  // the edge: its ends land 0.002 degrees apart.
  struct Mercator {
    const char* text;
    double turn;  // 100 km
  };
  const Mercator mercators[] = {
      {"merc:0:0:::,0,0,10,10,1,1", 400.3155590},
      {"merc:e:0:0:::,0,0,10,10,1,1", 400.7501668},
      {"merc:e:30:0:::,0,0,10,10,1,1", 347.3506090},
  };
  for (const Mercator& m : mercators) {
    SCOPED_TRACE(m.text);
    Domain merc = domain(m.text);
    EarthPoint w(20, -179.999f), e(20, 179.999f);
    Point pw, pe;
    ASSERT_EQ(merc.tran(w, pw), 1);
    ASSERT_EQ(merc.tran(e, pe), 1);
    EXPECT_EQ(merc.wrapLine(pe, pw), 1);
    EXPECT_NEAR(pw.x - pe.x, 0.002 * m.turn / 360, 1e-4) << "the ends 0.002 degrees apart";
    a.set(10, 5);
    b.set(20, 5);
    EXPECT_EQ(merc.offsetLine(a, b, 1), 1);
    EXPECT_NEAR(a.x, 10 - m.turn, 1e-4);
    EXPECT_NEAR(b.x, 20 - m.turn, 1e-4);
  }

  Domain ps = domain("ps,40,-100,10,10,1,1");
  a.set(170, 0);
  b.set(-170, 0);
  EXPECT_EQ(ps.wrapLine(a, b), 0);
  EXPECT_EQ(ps.offsetLine(a, b, 1), 1);
  EXPECT_FLOAT_EQ(a.x, 170);
}

TEST(Domain, BetweenDomainsAndDistances) {
  Domain ps = domain("ps,40,-100,10,10,1,1");
  Domain lc = domain("lamb:40:-100:30:60:,40,-100,10,10,1,1");
  EarthPoint e(45, -90);
  Point inPs, inLc, out;
  ps.tran(e, inPs);
  lc.tran(e, inLc);
  EXPECT_EQ(Domain::translate(ps, lc, inPs, out), 1);
  EXPECT_NEAR(out.x, inLc.x, 1e-4);
  EXPECT_NEAR(out.y, inLc.y, 1e-4);
  Point z(1, 2, 3);
  Domain::translate(ps, ps, z, out);
  EXPECT_EQ(out.z, 3);

  EarthPoint to;
  Domain::offsetLatLon(EarthPoint(10, 20), 0, 111.195f, to);
  EXPECT_NEAR(to.lat, 11, 1e-5);
  EXPECT_NEAR(to.lon, 20, 1e-5);
  Domain::offsetLatLon(EarthPoint(60, 20), 90, 111.195f, to);
  EXPECT_NEAR(to.lon, 22, 1e-4);
  Domain::offsetLatLon(EarthPoint(90, 20), 90, 100, to);  // no longitude step on the pole
  EXPECT_EQ(to.lon, 20);
  EXPECT_NEAR(Domain::calcEarthDist(EarthPoint(0, 0), EarthPoint(0, 1)), 111.2, 0.05);

  Point moved;
  Domain merc = domain("merc:0:0:::,0,0,10,10,1,1");
  merc.offset(Point(0, 0), 90, 111.195f, moved);
  EXPECT_NEAR(moved.x, kR * kDeg, 1e-4);

  EXPECT_NEAR(merc.direct(Point(0, 0), Point(1, 1)), 45, 1e-4);
  // In the polar plane the bearing is taken from the meridian through the first point.
  EXPECT_NEAR(ps.direct(Point(-10, 0), Point(-5, 0)), 0, 1e-4);
  EXPECT_NEAR(std::fabs(ps.direct(Point(-10, 0), Point(-20, 0))), 180, 1e-4);
}

TEST(Domain, DiagramsRoundTrip) {
  struct Case {
    const char* text;
    float a, b;
  };
  const Case cases[] = {{"skewt:::::,20,1000,50,50,1,0.02", -10, 500},
                        {"stuve:::::,20,1000,50,50,1,0.02", 15, 700},
                        {"xlogp:::::,20,1000,50,50,1,0.02", 3, 850},
                        {"ema:::::,20,1000,50,50,1,0.02", 3, 300},
                        {"teph:0:1000:::,0,1000,41,41,1,0.02", -20, 400},
                        {"rteph:::::,0,1000,41,41,1,0.02", 25, 900},
                        {"hodo:::::,0,0,41,41,1,1", 250, 15},
                        {"pixel:::::,0,0,41,41,1,1", 12, 7},
                        {"xy:::::,0,0,41,41,1,1", 12, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Domain d = domain(c.text);
    EarthPoint e(c.a, c.b), back;
    Point p;
    ASSERT_EQ(d.tran(e, p), 1);
    ASSERT_EQ(d.tran(p, back), 1);
    EXPECT_NEAR(back.lat, c.a, 1e-3);
    EXPECT_NEAR(back.lon, c.b, c.b * 1e-5);
  }
  // A skew-T line of constant temperature leans to the right with height.
  Domain skew = domain("skewt:::::,20,1000,50,50,1,0.02");
  Point low, high;
  EarthPoint t1(0, 1000), t2(0, 500);
  skew.tran(t1, low);
  skew.tran(t2, high);
  EXPECT_GT(high.x, low.x);
  EXPECT_NEAR(low.y, -std::log(1000.0), 1e-5);
  // A log-pressure axis has no place for a pressure of zero.
  EarthPoint zero(0, 0);
  EXPECT_EQ(skew.tran(zero, low), 0);
}

}  // namespace

// A grid described by its first point, its steps and its counts, as gridded products give it: the
// centre lies half the extent away from the first point. The truth is PROJ's forward transform of
// the first point, the half extent added in metres, and PROJ's inverse.
TEST(Domain, SetFromTheFirstPointStepsAndCounts) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    const char* domain;  // the projection (its centre and grid are replaced)
    const char* proj;
    float lat, lon;      // the first point
    float stepx, stepy;  // plane units of 100 km
    int nx, ny;
    const char* why;
  };
  const Case cases[] = {
      {"pstereo:90:-105:::,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105", 20, -120, 0.5f, 0.5f,
       101, 81, "polar stereographic, first point at the lower left"},
      {"pstereo:90:-105:::,40,-100,10,10,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105", 55, -130, 0.3f, -0.3f,
       40, 30, "rows running south from an upper-left first point"},
      {"lamb:25:-95:25:25:,38.5,-98,3,2,0.08,0.08", "+proj=lcc +lat_1=25 +lat_2=25 +lon_0=-95", 12.19f, -133.459f,
       0.8128f, 0.8128f, 93, 65, "Lambert conformal, tangent at 25 N"},
      {"merc:0:-100:::,40,-100,10,10,1,1", "+proj=merc +lon_0=-100", -10, -120, 0.2f, 0.25f, 201, 161,
       "Mercator across the equator"},
      {"pstereo:-90:140:::,-60,140,10,10,1,1", "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=140", -50, 100, -0.4f, 0.4f,
       30, 20, "southern polar stereographic, columns running west"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string proj = std::string(c.proj) + " +R=6371220";
    double x = 0, y = 0, lon = 0, lat = 0;
    ASSERT_TRUE(ZOLTest::runProj(proj, c.lon, c.lat, x, y));
    double cx = x + (c.nx - 1) / 2.0 * c.stepx * 1e5, cy = y + (c.ny - 1) / 2.0 * c.stepy * 1e5;
    ASSERT_TRUE(ZOLTest::runProj("-I " + proj, cx, cy, lon, lat));

    Domain d = domain(c.domain);
    EarthPoint first(c.lat, c.lon);
    ASSERT_EQ(d.setFromFirst(first, c.stepx, c.stepy, c.nx, c.ny), 1);
    EXPECT_NEAR(d.getCLat(), lat, 1e-3);
    EXPECT_NEAR(d.getCLon(), lon, 1e-3);
    EXPECT_FLOAT_EQ(d.getDx(), std::fabs(c.stepx));
    EXPECT_FLOAT_EQ(d.getDy(), std::fabs(c.stepy));
    EXPECT_EQ(d.getNx(), c.nx);
    EXPECT_EQ(d.getNy(), c.ny);
  }

  struct Refusal {
    float lon, stepx, stepy;
    int nx, ny;
    const char* why;
  };
  const Refusal refusals[] = {
      {-120, 0.0f, 0.5f, 10, 10, "no step along the rows"},
      {-120, 0.5f, NAN, 10, 10, "a step that is not a number"},
      {-120, 0.5f, 0.5f, 0, 10, "no columns"},
      {-120, 0.5f, 0.5f, 10, -1, "negative rows"},
      {4000, 0.5f, 0.5f, 10, 10, "a first point beyond ten turns of longitude"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    Domain d = domain("merc:0:-100:::,40,-100,10,10,1,1");
    EarthPoint first(20, r.lon);
    EXPECT_EQ(d.setFromFirst(first, r.stepx, r.stepy, r.nx, r.ny), 0);
    EXPECT_EQ(text(d), text(domain("merc:0:-100:::,40,-100,10,10,1,1"))) << "the domain is unchanged";
  }
}
