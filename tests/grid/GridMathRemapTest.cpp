// Re-gridding and wind re-orientation against an independent computation: the target cells'
// latitude and longitude and the source grid positions from PROJ (proj, proj -I), the bilinear
// values from numpy, the turn of north between the two planes from PROJ.
//
// Plane units are 100 km on a sphere of radius 6371.22 km; a domain's centre point lies at the
// middle of its grid, row 0 at the north. Positions are carried in single precision, so a source
// position is good to about 1e-5 cells; the tests allow 1e-3 cells. A cell whose value could change
// from set to missing within that distance (next to the source grid's edge or to a missing cell) is
// checked for being missing or not, never for its value.
#include "grid/GridMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/Calc.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::EarthPoint;
using ZOL::Grid;
using ZOL::GridMath;
using ZOL::GridPoint;

namespace {

constexpr float kMiss = -9999;
constexpr double kPositionTolerance = 1e-3;  // cells
const std::string kSphere = " +R=6371220";

using Pairs = ZOLTest::ProjPairs;

// One PROJ run over "a b" pairs: forward, or inverse (-I); NaNs where PROJ answers "*".
Pairs runProj(const std::string& def, bool inverse, const Pairs& in) {
  return ZOLTest::runProj(std::string(inverse ? "-I " : "") + def, in);
}

// A grid described by its domain text and PROJ definition.
struct GridDef {
  const char* text;
  std::string proj;
};

const GridDef kLambert = {"lamb:25:-95:25::,38,-98,31,23,.5,.5",
                          "+proj=lcc +lat_1=25 +lat_0=90 +lon_0=-95" + kSphere};
const GridDef kStereo = {"pstereo:90:-97:60::,39,-95,36,24,0.45,0.45",
                         "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-97" + kSphere};

Domain domainOf(const GridDef& g) {
  Domain d;
  EXPECT_EQ(DomainTool::decode(d, g.text), 1) << g.text;
  return d;
}

// The plane position (metres) of every cell, row by row, from the projected centre point.
Pairs cellPlanes(const GridDef& g, const Domain& d) {
  Pairs centre = runProj(g.proj, false, {{d.clon, d.clat}});
  Pairs out;
  for (int y = 0; y < d.ny; y++)
    for (int x = 0; x < d.nx; x++)
      out.push_back({centre[0].first + (x - (d.nx - 1) / 2.0) * d.dx * 1e5,
                     centre[0].second + ((d.ny - 1) / 2.0 - y) * d.dy * 1e5});
  return out;
}

// Longitude and latitude of every cell.
Pairs cellEarth(const GridDef& g, const Domain& d) { return runProj(g.proj, true, cellPlanes(g, d)); }

// Grid positions in g of earth points (longitude, latitude).
Pairs gridPositions(const GridDef& g, const Domain& d, const Pairs& earth) {
  Pairs centre = runProj(g.proj, false, {{d.clon, d.clat}});
  Pairs plane = runProj(g.proj, false, earth);
  Pairs out;
  for (const auto& p : plane)
    out.push_back({(p.first - centre[0].first) / (d.dx * 1e5) + (d.nx - 1) / 2.0,
                   (d.ny - 1) / 2.0 - (p.second - centre[0].second) / (d.dy * 1e5)});
  return out;
}

float sourceValue(int x, int y) {
  if ((x == 10 && y == 10) || (x == 20 && y == 5) || (x == 14 && y == 16) || (x == 15 && y == 16)) return kMiss;
  return 270 + 10 * std::sin(0.3f * x) * std::cos(0.2f * y) + ((x * 7 + y * 13) % 11) * 0.5f;
}

// numpy's bilinear value at each position, with the cell's class: "V" set, "M" missing, "A" either
// within the position tolerance.
const char* const kBilinear = R"(
import sys
import numpy as np
src = np.loadtxt(sys.argv[1], ndmin=2)
pos = np.loadtxt(sys.argv[2], ndmin=2)
tol = float(sys.argv[3])
src[src == -9999] = np.nan
ny, nx = src.shape

def corners(gx, gy):
    inside = (gx >= 0) & (gy >= 0) & (gx <= nx - 1) & (gy <= ny - 1) & np.isfinite(gx) & np.isfinite(gy)
    ix = np.clip(np.floor(np.nan_to_num(gx)), 0, nx - 2).astype(int)
    iy = np.clip(np.floor(np.nan_to_num(gy)), 0, ny - 2).astype(int)
    return inside, ix, iy

def value(gx, gy):
    inside, ix, iy = corners(gx, gy)
    fx = np.nan_to_num(gx) - ix
    fy = np.nan_to_num(gy) - iy
    a, b = src[iy, ix], src[iy, ix + 1]
    c, d = src[iy + 1, ix], src[iy + 1, ix + 1]
    v = a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy
    spread = np.nanmax(np.stack([a, b, c, d]), axis=0) - np.nanmin(np.stack([a, b, c, d]), axis=0)
    return np.where(inside, v, np.nan), spread

gx, gy = pos[:, 0], pos[:, 1]
v, spread = value(gx, gy)
missing = [np.isnan(v)]
for dx in (-tol, tol):
    for dy in (-tol, tol):
        missing.append(np.isnan(value(gx + dx, gy + dy)[0]))
missing = np.stack(missing)
for k in range(len(gx)):
    if missing[:, k].all():
        print("M 0 0")
    elif not missing[:, k].any():
        print("V %.9g %.9g" % (v[k], spread[k]))
    else:
        print("A 0 0")
)";

struct Expected {
  char kind;
  double value, spread;
};

std::vector<Expected> bilinear(const Grid& src, const Pairs& positions) {
  ZOLTest::TempDir dir;
  std::ostringstream values, pos;
  values.precision(9);
  pos.precision(12);
  for (int y = 0; y < src.getNy(); y++) {
    for (int x = 0; x < src.getNx(); x++) values << src.getValue(x, y) << ' ';
    values << '\n';
  }
  for (const auto& p : positions) pos << p.first << ' ' << p.second << '\n';
  EXPECT_TRUE(ZOLTest::writeFile(dir.file("src.txt"), values.str()));
  EXPECT_TRUE(ZOLTest::writeFile(dir.file("pos.txt"), pos.str()));
  EXPECT_TRUE(ZOLTest::writeFile(dir.file("bilinear.py"), kBilinear));
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + dir.file("bilinear.py") + " " +
                                            dir.file("src.txt") + " " + dir.file("pos.txt") + " " +
                                            std::to_string(kPositionTolerance),
                                        &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<Expected> result;
  std::istringstream lines(out);
  Expected e;
  while (lines >> e.kind >> e.value >> e.spread) result.push_back(e);
  EXPECT_EQ(result.size(), positions.size());
  return result;
}

bool haveNumpy() {
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import numpy' 2>/dev/null", &status);
  return status == 0;
}

Grid sourceGrid() {
  Grid src;
  Domain d = domainOf(kLambert);
  src.setDomain(d);
  src.allocData();
  for (int y = 0; y < src.getNy(); y++)
    for (int x = 0; x < src.getNx(); x++) src.setValue(x, y, sourceValue(x, y));
  return src;
}

TEST(GridMathRemap, ValuesAgreeWithProjAndNumpy) {
  ZOL_REQUIRE_TOOL("proj");
  if (!haveNumpy()) GTEST_SKIP() << "numpy not available to " << ZOLTest::kPython;
  Grid src = sourceGrid();
  Domain target = domainOf(kStereo);
  Grid out;
  ASSERT_EQ(GridMath::remap(out, target, src), 1);
  ASSERT_EQ(out.getNx(), 36);
  ASSERT_EQ(out.getNy(), 24);

  Pairs earth = cellEarth(kStereo, target);
  Pairs positions = gridPositions(kLambert, src.getDomainRef(), earth);
  std::vector<Expected> expected = bilinear(src, positions);
  ASSERT_EQ(expected.size(), size_t(36 * 24));
  int counts[3] = {0, 0, 0};
  for (int y = 0; y < 24; y++) {
    for (int x = 0; x < 36; x++) {
      const Expected& e = expected[y * 36 + x];
      float got = out.getValue(x, y);
      SCOPED_TRACE(testing::Message() << "cell " << x << "," << y << " at source " << positions[y * 36 + x].first
                                      << "," << positions[y * 36 + x].second);
      if (e.kind == 'M') {
        counts[0]++;
        EXPECT_EQ(got, kMiss);
      } else if (e.kind == 'V') {
        counts[1]++;
        // The position's tolerance times the steepest change between the corners, and the
        // rounding of single-precision sums of values near 280.
        double tol = kPositionTolerance * e.spread + 8 * std::ldexp(1.0, -23) * std::fabs(e.value);
        EXPECT_NEAR(got, e.value, tol);
      } else {
        counts[2]++;
      }
    }
  }
  // The target reaches beyond the source in the east, and four source cells are missing.
  EXPECT_GT(counts[0], 50);
  EXPECT_GT(counts[1], 400);
  EXPECT_LT(counts[2], 20);
}

// The north direction's bearing in a plane at each point, clockwise from the plane's +y, from PROJ.
std::vector<double> northBearing(const GridDef& g, const Pairs& earth) {
  Pairs shifted;
  for (const auto& e : earth) shifted.push_back({e.first, e.second + 1e-3});
  Pairs a = runProj(g.proj, false, earth);
  Pairs b = runProj(g.proj, false, shifted);
  std::vector<double> out;
  for (size_t i = 0; i < a.size(); i++) out.push_back(std::atan2(b[i].first - a[i].first, b[i].second - a[i].second));
  return out;
}

// A wind's components turned by the bearing: a vector at bearing B moves to bearing B + turn.
std::pair<double, double> turned(double u, double v, double turn) {
  return {u * std::cos(turn) + v * std::sin(turn), -u * std::sin(turn) + v * std::cos(turn)};
}

struct Winds {
  Grid u, v;
};

Winds windGrids() {
  Winds w;
  Domain d = domainOf(kLambert);
  for (Grid* g : {&w.u, &w.v}) {
    g->setDomain(d);
    g->allocData();
  }
  for (int y = 0; y < d.ny; y++) {
    for (int x = 0; x < d.nx; x++) {
      w.u.setValue(x, y, 5 + 0.7f * x - 0.3f * y);
      w.v.setValue(x, y, -8 + 0.4f * y + 0.2f * x);
    }
  }
  w.u.setValue(3, 4, kMiss);  // a cell with one component missing stays as it is
  return w;
}

TEST(GridMathWinds, TurnsAgreeWithProj) {
  ZOL_REQUIRE_TOOL("proj");
  Domain lambert = domainOf(kLambert);
  Domain stereo = domainOf(kStereo);
  Pairs earth = cellEarth(kLambert, lambert);
  std::vector<double> ownNorth = northBearing(kLambert, earth);
  std::vector<double> targetNorth = northBearing(kStereo, earth);

  struct Case {
    const char* why;
    int mode;  // adjustDir mode, or -1 for adjustUV
    bool toTarget;
  };
  const Case cases[] = {
      {"grid-relative on the Lambert grid to the stereographic grid", 0, true},
      {"north-relative to the stereographic grid", 1, true},
      {"north-relative to the own grid (adjustUV)", -1, false},
      {"north-relative to the own domain, mode 1 still turns", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Winds w = windGrids();
    Winds before = windGrids();
    int answer = c.mode < 0 ? GridMath::adjustUV(w.u, w.v)
                            : GridMath::adjustDir(w.u, w.v, c.toTarget ? stereo : lambert, c.mode);
    ASSERT_EQ(answer, 1);
    for (int y = 0; y < lambert.ny; y++) {
      for (int x = 0; x < lambert.nx; x++) {
        size_t k = size_t(y) * lambert.nx + x;
        float u0 = before.u.getValue(x, y), v0 = before.v.getValue(x, y);
        if (u0 == kMiss) {
          EXPECT_EQ(w.u.getValue(x, y), kMiss);
          EXPECT_EQ(w.v.getValue(x, y), v0);
          continue;
        }
        double turn = c.toTarget ? targetNorth[k] : ownNorth[k];
        if (c.mode == 0) turn -= ownNorth[k];
        auto e = turned(u0, v0, turn);
        EXPECT_NEAR(w.u.getValue(x, y), e.first, 2e-3) << x << "," << y;
        EXPECT_NEAR(w.v.getValue(x, y), e.second, 2e-3) << x << "," << y;
      }
    }
  }
}

TEST(GridMathWinds, Refusals) {
  Domain lambert = domainOf(kLambert);
  Domain stereo = domainOf(kStereo);
  Winds w = windGrids();
  Winds before = windGrids();
  EXPECT_EQ(GridMath::adjustDir(w.u, w.v, lambert, 0), 0) << "already in the domain's orientation";
  Grid other;
  other.setDomain(stereo);
  other.allocData();
  EXPECT_EQ(GridMath::adjustDir(w.u, other, stereo, 1), 0) << "components on different domains";
  EXPECT_EQ(GridMath::adjustUV(w.u, other), 0);
  Grid empty;
  empty.setDomain(lambert);
  EXPECT_EQ(GridMath::adjustUV(w.u, empty), 0) << "a component without values";
  for (int y = 0; y < lambert.ny; y++)
    for (int x = 0; x < lambert.nx; x++) {
      EXPECT_EQ(w.u.getValue(x, y), before.u.getValue(x, y));
      EXPECT_EQ(w.v.getValue(x, y), before.v.getValue(x, y));
    }
}

// The positions kept for a pair of domains give every cell exactly the value that the per-cell
// transforms give, for each field remapped between them.
TEST(GridMathRemap, KeptPositionsGiveThePerCellValues) {
  Grid src = sourceGrid();
  Domain target = domainOf(kStereo);
  for (int field = 0; field < 3; field++) {
    SCOPED_TRACE(field);
    for (int y = 0; y < src.getNy(); y++)
      for (int x = 0; x < src.getNx(); x++)
        if (src.getValue(x, y) != kMiss) src.setValue(x, y, sourceValue(x, y) + 3.5f * field);
    Grid out;
    ASSERT_EQ(GridMath::remap(out, target, src), 1);
    for (int y = 0; y < out.getNy(); y++) {
      for (int x = 0; x < out.getNx(); x++) {
        EarthPoint e;
        out.tran(GridPoint(float(x), float(y)), e);
        float direct = src.getValue(e);
        float got = out.getValue(x, y);
        ASSERT_EQ(std::memcmp(&got, &direct, sizeof got), 0) << x << "," << y;
      }
    }
  }
  // Another source domain of the same size is another pair.
  Domain moved = domainOf(kLambert);
  moved.clat += 1;
  moved.setParam();
  src.setDomain(moved);
  Grid out;
  ASSERT_EQ(GridMath::remap(out, target, src), 1);
  for (int y = 0; y < out.getNy(); y++)
    for (int x = 0; x < out.getNx(); x++) {
      EarthPoint e;
      out.tran(GridPoint(float(x), float(y)), e);
      ASSERT_EQ(out.getValue(x, y), src.getValue(e)) << x << "," << y;
    }
}

// Global latitude-longitude grids running east from Greenwich, whatever their reference longitude
// (GRIB gives the grid's centre; a grid may as well keep Greenwich): a point at 10W is the column
// of 350E, and a grid re-gridded onto domains across Greenwich fills both sides. The source holds
// a field linear in column and row, the column counted round the earth (a column at 360 holds
// Greenwich's values again); each target cell's value is the bilinear blend, worked out here, at
// the source position of its longitude counted east from Greenwich, missing only past the last
// column of a grid that does not go round the earth (the column after the last of one that does is
// its first).
TEST(GridMathRemap, GlobalLatitudeLongitudeGridsFromGreenwichEastward) {
  struct Source {
    const char* text;
    double step;  // degrees
    bool round;   // its columns go once round the earth
    const char* why;
  };
  const Source sources[] = {
      {"latlon:0:0:::,0,180,361,181,1,1", 1, false, "0 to 360 with the reference at Greenwich"},
      {"latlon:0:180:::,0,180,361,181,1,1", 1, false, "0 to 360 with the reference at its centre, as GRIB gives it"},
      {"latlon:0:-90:::,0,180,361,181,1,1", 1, false, "0 to 360 with the reference at 90W"},
      {"latlon:0:0:::,0,179.75,720,361,.5,.5", 0.5, true, "0 to 359.5 in half degrees, reference at Greenwich"},
  };
  const char* targets[] = {"latlon:0:0:::,10,0,41,21,1,1", "ps:90:0:60::,70,0,31,31,1,1"};
  for (const Source& s : sources) {
    SCOPED_TRACE(s.why);
    Domain d = domainOf({s.text, ""});
    const int turn = int(std::lround(360 / s.step));
    auto stored = [turn](int column, int row) { return 100 + 0.25 * (column % turn) + 2 * row; };
    Grid src;
    src.setDomain(d);
    ASSERT_EQ(src.allocData(), 1);
    for (int y = 0; y < src.getNy(); y++)
      for (int x = 0; x < src.getNx(); x++) src.setValue(x, y, float(stored(x, y)));
    EarthPoint tenWest(10, -10);
    GridPoint g;
    d.tran(tenWest, g);
    EXPECT_NEAR(g.gx, 350 / s.step, 1e-3);
    EXPECT_NEAR(g.gy, 80 / s.step, 1e-3);

    for (const char* t : targets) {
      SCOPED_TRACE(t);
      Domain target = domainOf({t, ""});
      Grid out;
      ASSERT_EQ(GridMath::remap(out, target, src), 1);
      int west = 0, east = 0;
      for (int y = 0; y < out.getNy(); y++) {
        for (int x = 0; x < out.getNx(); x++) {
          SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
          EarthPoint e;
          out.tran(GridPoint(float(x), float(y)), e);
          double column = (e.lon < 0 ? e.lon + 360.0 : double(e.lon)) / s.step;
          double row = (90 - double(e.lat)) / s.step;
          float got = out.getValue(x, y);
          if (column > src.getNx() - 1 && !s.round) {
            EXPECT_EQ(got, kMiss) << "between the last column and Greenwich";
            continue;
          }
          int c0 = int(column), r0 = int(row);
          double fx = column - c0, fy = row - r0;
          int c1 = fx > 0 ? c0 + 1 : c0, r1 = fy > 0 ? r0 + 1 : r0;
          double want = (1 - fx) * (1 - fy) * stored(c0, r0) + fx * (1 - fy) * stored(c1, r0) +
                        (1 - fx) * fy * stored(c0, r1) + fx * fy * stored(c1, r1);
          EXPECT_NEAR(got, want, 2e-3) << "at " << e.lat << "," << e.lon;
          (e.lon < 0 ? west : east)++;
        }
      }
      EXPECT_GT(west, 100) << "cells west of Greenwich";
      EXPECT_GT(east, 100) << "cells east of Greenwich";
    }
  }
}

// The 2.5-degree global grid (144 columns, 73 rows from 90N) goes once round the earth from either
// reference, so a domain across its seam (Greenwich for the grid from 0, the date line for the grid
// from 180W) has no missing cell: between its last and first column a cell takes both. The field is
// 10 x + 1000 y at column x, row y, which jumps by 1430 across the seam; each target cell's value is
// the bilinear blend worked out here, the column counted east from the grid's first longitude round
// the earth and the column after the last one the first; two columns of 21 cells lie across the seam. A grid of 143 columns from 0.25E to 355.25E
// stops short: the cells from 356E to Greenwich (5 columns of 21 rows on the first domain) are
// missing, and none of its columns lies on a target cell's longitude. A grid of 144 columns of 2.508
// degrees from 0.25E spans 361.15 degrees: more than a tenth of a cell over the turn, it has a last
// column at 358.894E, and the cells at 359E and Greenwich (two columns of 21) lie past it.
TEST(GridMathRemap, GlobalGridsHaveNoSeam) {
  struct Case {
    const char* source;
    double first;  // longitude of column 0
    double step;   // degrees between columns
    bool ring;     // the columns go once round the earth
    const char* target;
    int across;   // target cells between the last and the first column
    int missing;
    const char* why;
  };
  const Case cases[] = {
      {"ll,0,178.75,144,73,2.5,2.5", 0, 2.5, true, "ll,50,0,61,21,1,1", 42, 0, "0 to 357.5 onto a domain about Greenwich"},
      {"ll,0,178.75,144,73,2.5,2.5", 0, 2.5, true, "ll,0,180,41,21,1,1", 0, 0, "0 to 357.5 onto a domain about 180"},
      {"ll,0,-1.25,144,73,2.5,2.5", -180, 2.5, true, "ll,0,180,41,21,1,1", 42, 0, "-180 to 177.5 onto a domain about 180"},
      {"ll,0,-1.25,144,73,2.5,2.5", -180, 2.5, true, "ll,50,0,61,21,1,1", 0, 0, "-180 to 177.5 about Greenwich"},
      {"ll,0,177.75,143,73,2.5,2.5", 0.25, 2.5, false, "ll,50,0,61,21,1,1", 0, 105, "0.25 to 355.25 stops short of a turn"},
      {"ll,0,179.572,144,73,2.508,2.5", 0.25, 2.508, false, "ll,50,0,61,21,1,1", 0, 42, "0.25 to 358.894: 1.15 over a turn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Domain d = domainOf({c.source, ""});
    const int columns = d.getNx();
    Grid src;
    src.setDomain(d);
    ASSERT_EQ(src.allocData(), 1);
    for (int y = 0; y < src.getNy(); y++)
      for (int x = 0; x < columns; x++) src.setValue(x, y, float(10 * x + 1000 * y));
    auto stored = [columns](int column, int row) { return 10.0 * (column % columns) + 1000.0 * row; };
    Domain target = domainOf({c.target, ""});
    Grid out;
    ASSERT_EQ(GridMath::remap(out, target, src), 1);
    int missing = 0, across = 0;
    for (int y = 0; y < out.getNy(); y++) {
      for (int x = 0; x < out.getNx(); x++) {
        SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
        EarthPoint e;
        out.tran(GridPoint(float(x), float(y)), e);
        double column = std::fmod(double(e.lon) - c.first + 720, 360.0) / c.step;
        double row = (90 - double(e.lat)) / 2.5;
        float got = out.getValue(x, y);
        if (got == kMiss) missing++;
        if (column > columns - 1 && !c.ring) {
          EXPECT_EQ(got, kMiss) << "past the last column of a grid that is no ring, at " << e.lon;
          continue;
        }
        if (column > columns - 1) across++;
        int c0 = int(column), r0 = int(row);
        double fx = column - c0, fy = row - r0;
        double want = (1 - fx) * (1 - fy) * stored(c0, r0) + fx * (1 - fy) * stored(c0 + 1, r0) +
                      (1 - fx) * fy * stored(c0, r0 + 1) + fx * fy * stored(c0 + 1, r0 + 1);
        EXPECT_NEAR(got, want, 0.05) << "at " << e.lat << "," << e.lon;
      }
    }
    EXPECT_EQ(missing, c.missing);
    EXPECT_EQ(across, c.across);
  }
}

}  // namespace
