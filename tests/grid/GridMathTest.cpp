// Unit conversion, re-gridding shapes and refusals, cell transforms and position grids.
#include "grid/GridMath.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::EarthPoint;
using ZOL::Grid;
using ZOL::GridMath;
using ZOL::Zol;

namespace {

constexpr float kMiss = -9999;

Domain domainOf(const char* text) {
  Domain d;
  EXPECT_EQ(DomainTool::decode(d, text), 1) << text;
  return d;
}

// A grid on the domain with value(x, y) in every cell.
template <typename F>
Grid makeGrid(const char* domain, F value) {
  Grid g;
  g.setDomain(domainOf(domain));
  g.allocData();
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, value(x, y));
  return g;
}

const char* const kSmall = "lamb:25:-95:25::,38,-98,6,5,.5,.5";

class GridMathUnitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("units.lup"), "# from to expression\nK C -273.15\nC F *1.8+32\n"));
  }
  ZOLTest::TableDir dir;
};

TEST_F(GridMathUnitsTest, ConvertsValuesAndLabel) {
  Grid g = makeGrid(kSmall, [](int x, int y) { return x == 2 && y == 3 ? kMiss : 273.15f + x - y; });
  g.setInfo("2 m Temperature [K]");
  g.setUnits("K");
  ASSERT_EQ(GridMath::units(g, "C"), 1);
  EXPECT_STREQ(g.getUnits(), "C");
  EXPECT_STREQ(g.getInfo(), "2 m Temperature [C]");
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) {
      if (x == 2 && y == 3)
        EXPECT_EQ(g.getValue(x, y), kMiss);
      else
        EXPECT_FLOAT_EQ(g.getValue(x, y), (273.15f + x - y) - 273.15f);
    }
  EXPECT_EQ(GridMath::units(g, "C"), 0) << "already in C";
  ASSERT_EQ(GridMath::units(g, "F"), 1);
  EXPECT_FLOAT_EQ(g.getValue(0, 0), 32);
}

TEST_F(GridMathUnitsTest, Refusals) {
  struct Case {
    const char* units;
    const char* why;
  };
  const Case cases[] = {{"", "empty units"}, {nullptr, "no units"}, {"m/s", "no conversion known"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid g = makeGrid(kSmall, [](int x, int) { return 280.0f + x; });
    g.setInfo("Temperature [K]");
    g.setUnits("K");
    EXPECT_EQ(GridMath::units(g, c.units), 0);
    EXPECT_STREQ(g.getUnits(), "K");
    EXPECT_STREQ(g.getInfo(), "Temperature [K]");
    EXPECT_EQ(g.getValue(1, 0), 281.0f);
  }
}

TEST_F(GridMathUnitsTest, GridWithoutValuesChangesItsLabel) {
  Grid g;
  g.setDomain(domainOf(kSmall));
  g.setUnits("K");
  EXPECT_EQ(GridMath::units(g, "C"), 1);
  EXPECT_STREQ(g.getUnits(), "C");
  EXPECT_FALSE(g.isData());
}

TEST(GridMathRemapShape, TargetSizeAndUnsetDomain) {
  Grid in = makeGrid(kSmall, [](int x, int y) { return float(x + 10 * y); });
  in.setInfo("Field");
  struct Case {
    const char* domain;
    int nx, ny;
  };
  // Larger and smaller targets over the same centre, of 10 x 8 cells each.
  for (const char* text : {"ps,38,-98,10,8,.1,.1", "ps,38,-98,10,8,2,2"}) {
    SCOPED_TRACE(text);
    Domain d = domainOf(text);
    Grid out;
    ASSERT_EQ(GridMath::remap(out, d, in), 1);
    EXPECT_EQ(out.getNx(), 10);
    EXPECT_EQ(out.getNy(), 8);
    EXPECT_STREQ(out.getInfo(), "Field");
    EXPECT_TRUE(GridMath::isDomainEqual(out, d));
  }
  // The wide target reaches far beyond in: its corners are missing.
  Domain wide = domainOf("ps,38,-98,10,8,2,2");
  Grid out;
  GridMath::remap(out, wide, in);
  EXPECT_EQ(out.getValue(0, 0), kMiss);
  EXPECT_EQ(out.getValue(9, 7), kMiss);

  Domain unset;
  Grid copy;
  ASSERT_EQ(GridMath::remap(copy, unset, in), 1);
  EXPECT_TRUE(GridMath::isDomainEqual(copy, in));
  for (int y = 0; y < in.getNy(); y++)
    for (int x = 0; x < in.getNx(); x++) EXPECT_EQ(copy.getValue(x, y), in.getValue(x, y));
}

TEST(GridMathRemapShape, OneByOneInputOnlyAtItsPoint) {
  // A 1 x 1 grid at the centre of a plain plane: only a target cell falling exactly on it reads it.
  Grid in;
  Domain one = domainOf("ps,38,-98,1,1,.5,.5");
  in.setDomain(one);
  in.allocData();
  in.setValue(0, 0, 5);
  Domain d = domainOf("ps,38,-98,3,3,.5,.5");  // its middle cell lies on in's point
  Grid out;
  ASSERT_EQ(GridMath::remap(out, d, in), 1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(out.getValue(x, y), x == 1 && y == 1 ? 5.0f : kMiss) << x << "," << y;
}

TEST(GridMathRemapShape, RefusedWithoutValuesOrMemory) {
  Domain d = domainOf("ps,38,-98,10,8,.5,.5");
  Grid empty;
  empty.setDomain(domainOf(kSmall));
  Grid out;
  EXPECT_EQ(GridMath::remap(out, d, empty), 0) << "a source without values";
  EXPECT_EQ(out.getNx(), 10);
  EXPECT_EQ(out.getValue(3, 3), kMiss);

  Grid in = makeGrid(kSmall, [](int, int) { return 1.0f; });
  Domain huge = domainOf("ps,38,-98,40000,40000,.5,.5");  // beyond the largest grid there can be
  EXPECT_EQ(GridMath::remap(out, huge, in), 0) << "a target that cannot be allocated";
}

TEST(GridMathRemapShape, SourceWithoutAMapPositionIsRefused) {
  // Values without a map position (a rotated GRIB grid, read but not placed): the target's
  // latitudes and longitudes are no columns and rows of it, though on 100 x 100 cells those near
  // 38N 30E would find cells if they were taken as such. The unset domain has a centre and cell
  // sizes, so that its plane extent exists: taken as a plain plane, 38N 30E would be column 37.5,
  // row 69.5 and answer 7.
  ZOL::DomainVal unset100;  // the projection unset, as the GRIB reader leaves such a grid
  unset100.nx = unset100.ny = 100;
  unset100.clat = unset100.clon = 50;
  unset100.dx = unset100.dy = 1;
  Grid unplaced;
  unplaced.setDomain(unset100);
  ASSERT_EQ(unplaced.getProj(), kMiss);
  unplaced.allocData();
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 100; x++) unplaced.setValue(x, y, 7.0f);
  Domain d = domainOf("ll,38,30,4,4,1,1");
  Grid out;
  EXPECT_EQ(GridMath::remap(out, d, unplaced), 0);
  EXPECT_EQ(out.getNx(), 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(out.getValue(x, y), kMiss) << x << "," << y;

  EarthPoint p(38.0f, 30.0f);
  EXPECT_EQ(unplaced.getValue(p), kMiss) << "a point look-up";

  Domain unset;
  Grid copy;
  EXPECT_EQ(GridMath::remap(copy, unset, unplaced), 1) << "a copy needs no map position";
  EXPECT_EQ(copy.getValue(38, 30), 7.0f);
}

TEST(GridMathRemapShape, OntoItself) {
  Grid g = makeGrid(kSmall, [](int x, int y) { return float(x + 10 * y); });
  Grid expected;
  Domain d = domainOf("ps,38,-98,10,8,.3,.3");
  Grid original(g);
  ASSERT_EQ(GridMath::remap(expected, d, original), 1);
  ASSERT_EQ(GridMath::remap(g, d, g), 1);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 10; x++) EXPECT_EQ(g.getValue(x, y), expected.getValue(x, y));
}

TEST(GridMathCells, ResetScaleOffset) {
  auto value = [](int x, int y) { return x == 1 && y == 1 ? kMiss : float(x - y); };
  Grid g = makeGrid(kSmall, value);
  EXPECT_EQ(GridMath::scale(g, 2), 1);
  EXPECT_EQ(GridMath::offset(g, 1), 1);
  EXPECT_EQ(g.getValue(3, 1), 5.0f);
  EXPECT_EQ(g.getValue(1, 1), kMiss);
  EXPECT_EQ(GridMath::resetMiss(g, 0), 1);
  EXPECT_EQ(g.getValue(1, 1), 0.0f);
  Grid empty;
  EXPECT_EQ(GridMath::scale(empty, 2), 0);
  EXPECT_EQ(GridMath::offset(empty, 2), 0);
}

TEST(GridMathCells, Cutoff) {
  // Row 1 holds -2 .. 3 from column 0 on; the cell (0, 0) is missing. The limit and the replacement
  // differ, and one value sits exactly at the limit: only values beyond it are replaced.
  Grid in = makeGrid(kSmall, [](int x, int y) { return x == 0 && y == 0 ? kMiss : float(x - 2); });
  struct Case {
    const char* mode;
    float limit, value;
    int answer;
    float row[6];
    const char* why;
  };
  const Case cases[] = {
      {"lower", 1, -5, 1, {-5, -5, -5, 1, 2, 3}, "values below 1 become -5; 1 itself stays"},
      {"higher", 1, 7, 1, {-2, -1, 0, 1, 7, 7}, "values above 1 become 7; 1 itself stays"},
      {"lower", -2, 9, 1, {-2, -1, 0, 1, 2, 3}, "nothing lies below the lowest value"},
      {"higher", 3, -9, 1, {-2, -1, 0, 1, 2, 3}, "nothing lies above the highest value"},
      {"middle", 0, 0, 0, {kMiss, kMiss, kMiss, kMiss, kMiss, kMiss}, "an unknown mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid out;
    EXPECT_EQ(GridMath::cutoff(out, c.mode, c.limit, c.value, in), c.answer);
    EXPECT_EQ(out.getNx(), in.getNx());
    for (int x = 0; x < 6; x++) EXPECT_EQ(out.getValue(x, 1), c.row[x]) << "column " << x;
    EXPECT_EQ(out.getValue(0, 0), kMiss) << "a missing value stays missing";
  }
}

TEST(GridMathCells, Interp) {
  Grid a = makeGrid(kSmall, [](int x, int) { return x == 2 ? kMiss : 10.0f; });
  Grid b = makeGrid(kSmall, [](int, int y) { return y == 1 ? kMiss : 20.0f; });
  a.setInfo("first");
  Grid out;
  ASSERT_EQ(GridMath::interp(out, a, 0.25f, b), 1);
  EXPECT_STREQ(out.getInfo(), "first");
  EXPECT_EQ(out.getValue(0, 0), 12.5f);
  EXPECT_EQ(out.getValue(2, 0), kMiss);
  EXPECT_EQ(out.getValue(0, 1), kMiss);

  Grid empty;
  empty.setDomain(domainOf(kSmall));
  EXPECT_EQ(GridMath::interp(out, a, 0.5f, empty), 0) << "a grid without values";
  EXPECT_EQ(GridMath::interp(out, empty, 0.5f, b), 0);
  Grid other = makeGrid("ps,38,-98,6,5,.5,.5", [](int, int) { return 1.0f; });
  EXPECT_EQ(GridMath::interp(out, a, 0.5f, other), 0) << "domains differ";
  // Into one of its own inputs.
  ASSERT_EQ(GridMath::interp(a, a, 0.5f, b), 1);
  EXPECT_EQ(a.getValue(0, 0), 15.0f);
}

TEST(GridMathCells, LocatePoint) {
  // A latitude-longitude grid across the date line: longitudes 170 to 200 come back as -170.
  Grid in = makeGrid("latlon:0:180:::,0,185,31,11,1,1", [](int, int) { return 0.0f; });
  Grid lon;
  ASSERT_EQ(GridMath::locatePoint(lon, in, "lon"), 1);
  EXPECT_STREQ(lon.getUnits(), "deg");
  EXPECT_STREQ(lon.getInfo(), "Longitude [deg]");
  for (int x = 0; x < 31; x++) {
    float v = lon.getValue(x, 5);
    EXPECT_GE(v, -180);
    EXPECT_LE(v, 180);
  }
  EXPECT_NEAR(lon.getValue(0, 5), 170, 1e-3);
  EXPECT_NEAR(lon.getValue(30, 5), -160, 1e-3);
  // The cell on the date line itself keeps 180: only longitudes beyond it turn west.
  EXPECT_EQ(lon.getValue(10, 5), 180.0f);
  EXPECT_NEAR(lon.getValue(11, 5), -179, 1e-3);
  Grid lat;
  ASSERT_EQ(GridMath::locatePoint(lat, in, "lat"), 1);
  EXPECT_STREQ(lat.getInfo(), "Latitude [deg]");
  EXPECT_NEAR(lat.getValue(0, 0), 5, 1e-3);
  Grid px;
  ASSERT_EQ(GridMath::locatePoint(px, in, "projx"), 1);
  EXPECT_STREQ(px.getInfo(), "Projection X");
  EXPECT_NEAR(px.getValue(1, 0) - px.getValue(0, 0), 1, 1e-4);
  Grid none;
  ASSERT_EQ(GridMath::locatePoint(none, in, "height"), 1);
  EXPECT_EQ(none.getValue(3, 3), kMiss);
}

}  // namespace

namespace {

TEST(GridMathLabels, SetInfoAndCheckVar) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("variable.lup"), "11 tmpk Temperature\n52 rhum Relative Humidity\n"));
  Zol::setDatabasePath(dir.path().c_str());
  Grid g = makeGrid(kSmall, [](int, int) { return 1.0f; });
  ASSERT_EQ(GridMath::setInfo(g, "tmpk", "C"), 1);
  EXPECT_TRUE(GridMath::checkVar(g, "tmpk"));
  EXPECT_FALSE(GridMath::checkVar(g, "TMPK")) << "case counts";
  EXPECT_FALSE(GridMath::checkVar(g, "rhum"));
  EXPECT_STREQ(g.getUnits(), "C");
  EXPECT_EQ(g.getVar().ind, 11) << "the variable looked up in variable.lup";
  std::string info = g.getInfo();
  EXPECT_NE(info.find("Temperature"), std::string::npos) << info;
  EXPECT_NE(info.find("[C]"), std::string::npos) << info;
  Zol::setDatabasePath("");
}

}  // namespace
