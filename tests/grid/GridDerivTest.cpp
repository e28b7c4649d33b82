// Horizontal derivatives and kinematic fields: first differences against numpy's gradient (edge
// order 1) on analytic fields, on a projected grid and on a latitude-longitude grid whose rows reach
// both poles; vorticity, convergence and deformation of linear wind fields on plane grids, where the
// finite differences are exact; the Laplacian's edge forms; the Coriolis parameter against 2 Omega
// sin(latitude); refusals and outputs that are also inputs.
#include "grid/GridMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grid.h"
#include "grid/VarSpec.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::DomainVal;
using ZOL::Grid;
using ZOL::GridMath;
using ZOL::VarSpec;
using ZOL::Zol;

namespace {

constexpr float kMiss = -9999;

// A variable table and a units table on the database path for the whole program: relabelled results
// find their variables, and winds in knots their conversion.
class VariableTable : public testing::Environment {
public:
  void SetUp() override {
    ZOLTest::writeFile(dir.file("variable.lup"), "# codes abbr long name\n41 rvort Relative vorticity\n");
    ZOLTest::writeFile(dir.file("units.lup"), "# from to expression\nkts m/s *0.514444\n");
    Zol::setDatabasePath(dir.path().c_str());
  }
  ZOLTest::TempDir dir;
};
testing::Environment* const kVariableTable = testing::AddGlobalTestEnvironment(new VariableTable);

using CellFn = std::function<float(int x, int y)>;

Domain domainOf(const char* text) {
  Domain d;
  EXPECT_EQ(DomainTool::decode(d, text), 1) << text;
  return d;
}

Grid makeGrid(const char* domain, const CellFn& value, const char* units = "m/s") {
  Grid g;
  g.setDomain(domainOf(domain));
  VarSpec s;
  s.setVar("field", units);
  g.setVar(s);
  g.allocData();
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, value(x, y));
  return g;
}

// A plain plane grid and a polar stereographic one, both with 0.5 plane units (50 km) per cell, and
// a latitude-longitude grid of 10 degrees whose rows run from 90 to -90.
const char* const kPlane = "xy,0,0,9,7,.5,.5";
const char* const kStereo = "ps,45,-100,13,11,.5,.5";
const char* const kLatLon = "ll,0,0,37,19,10,10";

// Plane coordinates of a cell on a grid of cell size d: x eastwards from column 0, y northwards
// from the last row.
float planeX(int x, float d) { return x * d; }
float planeY(int y, int ny, float d) { return (ny - 1 - y) * d; }

// numpy's answer for the row and column derivatives of g. The x-spacing of each row is computed
// here independently (on latitude-longitude grids from the row's latitude, 90 at row 0), and rows
// at a pole come back as NaN.
struct Gradient {
  std::vector<double> dx, dy;  // row by row
};

Gradient numpyGradient(const Grid& g, bool latlon, double cellX, double cellY, double firstLat) {
  ZOLTest::TempDir dir;
  std::ostringstream values;
  values.precision(9);
  values << g.getNx() << " " << g.getNy() << " " << (latlon ? 1 : 0) << " " << cellX << " " << cellY << " "
         << firstLat << "\n";
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) values << g.getValue(x, y) << "\n";
  EXPECT_TRUE(ZOLTest::writeFile(dir.file("field.txt"), values.str()));
  const char* script =
      "import sys, numpy as np\n"
      "v = open(sys.argv[1]).read().split()\n"
      "nx, ny, ll = int(v[0]), int(v[1]), int(v[2])\n"
      "cx, cy, lat0 = float(v[3]), float(v[4]), float(v[5])\n"
      "f = np.array(v[6:], dtype=float).reshape(ny, nx)\n"
      "if ll:\n"
      "    lat = lat0 - cy * np.arange(ny)\n"
      "    c = np.cos(np.radians(lat))\n"
      "    xs = cx * 1.11195 * c\n"
      "    ys = cy * 1.11195\n"
      "else:\n"
      "    c = np.ones(ny)\n"
      "    xs = cx * c\n"
      "    ys = cy\n"
      "gx = np.gradient(f, axis=1, edge_order=1) if nx > 1 else np.zeros_like(f)\n"
      "with np.errstate(divide='ignore', invalid='ignore'):\n"
      "    gx = gx / xs[:, None]\n"
      "gx[np.abs(c) < 1e-5, :] = np.nan\n"
      "gy = -np.gradient(f, ys, axis=0, edge_order=1)\n"
      "for a in (gx, gy):\n"
      "    print(' '.join(repr(float(x)) for x in a.ravel()))\n";
  EXPECT_TRUE(ZOLTest::writeFile(dir.file("grad.py"), script));
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + dir.file("grad.py") + " " +
                                            dir.file("field.txt"),
                                        &status);
  EXPECT_EQ(status, 0) << out;
  Gradient r;
  std::istringstream lines(out);
  std::string line;
  for (std::vector<double>* target : {&r.dx, &r.dy}) {
    if (!std::getline(lines, line)) break;
    std::istringstream words(line);
    std::string w;
    while (words >> w) target->push_back(w == "nan" ? NAN : std::stod(w));
  }
  EXPECT_EQ(r.dx.size(), size_t(g.getNx()) * g.getNy());
  EXPECT_EQ(r.dy.size(), size_t(g.getNx()) * g.getNy());
  return r;
}

bool haveNumpy() {
  return ZOLTest::haveTool(ZOLTest::kPython) &&
         ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import numpy' 2>&1").find("Error") ==
             std::string::npos;
}

// Every cell of got against numpy's value: -9999 where numpy has NaN, else within a relative
// tolerance fit for single precision.
void expectMatches(const Grid& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(want.size(), size_t(got.getNx()) * got.getNy());
  for (int y = 0; y < got.getNy(); y++) {
    for (int x = 0; x < got.getNx(); x++) {
      double w = want[size_t(y) * got.getNx() + x];
      float v = got.getValue(x, y);
      if (std::isnan(w))
        EXPECT_EQ(v, kMiss) << what << " at " << x << "," << y;
      else
        EXPECT_NEAR(v, w, 2e-5 * std::fabs(w) + 2e-4) << what << " at " << x << "," << y;
    }
  }
}

TEST(GridDerivNumpy, ProjectedGrids) {
  if (!haveNumpy()) GTEST_SKIP() << "numpy not installed for " << ZOLTest::kPython;
  for (const char* domain : {kPlane, kStereo}) {
    SCOPED_TRACE(domain);
    Grid f = makeGrid(domain, [](int x, int y) {
      return float(100 * std::sin(x / 3.0) * std::cos(y / 4.0) + 0.5 * x * y + 3 * y);
    });
    Gradient want = numpyGradient(f, false, 0.5, 0.5, 0);
    Grid gx, gy;
    ASSERT_EQ(GridMath::dx(gx, f), 1);
    ASSERT_EQ(GridMath::dy(gy, f), 1);
    EXPECT_TRUE(GridMath::isDomainEqual(gx, f));
    EXPECT_STREQ(gx.getUnits(), "m/s") << "dx keeps the field's description";
    expectMatches(gx, want.dx, "dx");
    expectMatches(gy, want.dy, "dy");
  }
}

TEST(GridDerivNumpy, LatitudeLongitudeGridWithPoleRows) {
  if (!haveNumpy()) GTEST_SKIP() << "numpy not installed for " << ZOLTest::kPython;
  Grid f = makeGrid(kLatLon, [](int x, int y) {
    double lon = -180 + 10.0 * x, lat = 90 - 10.0 * y;
    return float(50 * std::cos(lon * M_PI / 90) + 0.02 * lat * lat + 0.3 * lon);
  });
  // The grid's own idea of its rows: 90 at the top, -90 at the bottom.
  ZOL::EarthPoint top, bottom;
  f.tran(ZOL::GridPoint(0, 0), top);
  f.tran(ZOL::GridPoint(0, 18), bottom);
  ASSERT_NEAR(top.lat, 90, 1e-4);
  ASSERT_NEAR(bottom.lat, -90, 1e-4);

  Gradient want = numpyGradient(f, true, 10, 10, 90);
  Grid gx, gy;
  ASSERT_EQ(GridMath::dx(gx, f), 1);
  ASSERT_EQ(GridMath::dy(gy, f), 1);
  expectMatches(gx, want.dx, "dx");
  expectMatches(gy, want.dy, "dy");
  // dy keeps its values on the pole rows; dx has none there.
  EXPECT_NE(gy.getValue(3, 0), kMiss);
  EXPECT_NE(gy.getValue(3, 18), kMiss);
  EXPECT_EQ(gx.getValue(3, 0), kMiss);
  EXPECT_EQ(gx.getValue(3, 18), kMiss);
}

// A global grid of 36 columns of 10 degrees from 0 to 350E goes once round the earth: dx and the
// Laplacian along the rows take the first and last columns' neighbours across the seam, as numpy
// does with the rows rolled round (np.roll); the 10-degree grid's 37 columns from 180W to 180E
// (kLatLon) have two edges, on which numpy's one-sided differences stand. A value array narrower than
// the turn has edges too, whatever its domain.
TEST(GridDerivNumpy, AcrossTheSeamOfAGlobalGrid) {
  if (!haveNumpy()) GTEST_SKIP() << "numpy not installed for " << ZOLTest::kPython;
  const char* const ring = "ll,0,175,36,19,10,10";
  auto field = [](int x, int y) {
    double lon = 10.0 * x, lat = 90 - 10.0 * y;
    return float(50 * std::cos(lon * M_PI / 90) + 20 * std::sin(lon * M_PI / 180) + 0.02 * lat * lat);
  };
  Grid f = makeGrid(ring, field);
  ASSERT_EQ(f.getDomainRef().turnColumns(), 36);
  ZOLTest::TempDir dir;
  std::ostringstream values;
  values.precision(9);
  for (int y = 0; y < 19; y++)
    for (int x = 0; x < 36; x++) values << f.getValue(x, y) << "\n";
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("field.txt"), values.str()));
  const char* script =
      "import sys, numpy as np\n"
      "f = np.array(open(sys.argv[1]).read().split(), dtype=float).reshape(19, 36)\n"
      "lat = 90 - 10.0 * np.arange(19)\n"
      "xs = (10 * 1.11195 * np.cos(np.radians(lat)))[:, None]\n"
      "ys = 10 * 1.11195\n"
      "east, west = np.roll(f, -1, axis=1), np.roll(f, 1, axis=1)\n"
      "gx = (east - west) / (2 * xs)\n"
      "lap = (east - 2 * f + west) / xs ** 2\n"
      "lap[1:-1] += (f[:-2] - 2 * f[1:-1] + f[2:]) / ys ** 2\n"
      "for a in (gx, lap):\n"
      "    print(' '.join(repr(float(x)) for x in a[1:-1].ravel()))\n";
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("ring.py"), script));
  int status = -1;
  std::string out = ZOLTest::runCapture(
      std::string(ZOLTest::kPython) + " " + dir.file("ring.py") + " " + dir.file("field.txt"), &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  Grid gx, lap;
  ASSERT_EQ(GridMath::dx(gx, f), 1);
  ASSERT_EQ(GridMath::laplacian(lap, f), 1);
  for (Grid* got : {&gx, &lap}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream words(line);
    for (int y = 1; y < 18; y++) {  // the pole rows have no x-spacing
      for (int x = 0; x < 36; x++) {
        double want = 0;
        ASSERT_TRUE(words >> want);
        EXPECT_NEAR(got->getValue(x, y), want, 2e-5 * std::fabs(want) + 2e-4)
            << (got == &gx ? "dx" : "laplacian") << " at " << x << "," << y;
      }
    }
  }

  // The same domain over an array of 35 columns (allocated before the domain was set): column 0
  // has no western neighbour, and dx there is the forward difference.
  Grid narrow = makeGrid("ll,0,170,35,19,10,10", field);
  narrow.setDomain(domainOf(ring));
  ASSERT_EQ(narrow.getDataNx(), 35);
  Grid ngx;
  ASSERT_EQ(GridMath::dx(ngx, narrow), 1);
  double xs = 10 * 1.11195 * std::cos(50 * M_PI / 180);  // row 4 lies at 50N
  EXPECT_NEAR(ngx.getValue(0, 4), (field(1, 4) - field(0, 4)) / xs, 1e-3) << "forward at the first column";
  EXPECT_NEAR(ngx.getValue(34, 4), (field(34, 4) - field(33, 4)) / xs, 1e-3) << "backward at its last";
}

TEST(GridDeriv, PoleRowsAreMissingForEveryOperationButDyAndCoriolis) {
  // Rows whose latitude is a hair off 90 in single precision still lie on the pole.
  Grid u = makeGrid(kLatLon, [](int x, int y) { return float(x + 2 * y); });
  Grid v = makeGrid(kLatLon, [](int x, int y) { return float(3 * x - y); });
  Grid s = makeGrid(kLatLon, [](int x, int y) { return float(x * y); }, "K");
  using Op = std::function<int(Grid&)>;
  struct Case {
    const char* name;
    Op op;
  };
  const Case cases[] = {
      {"dx", [&](Grid& o) { return GridMath::dx(o, s); }},
      {"laplacian", [&](Grid& o) { return GridMath::laplacian(o, s); }},
      {"vorticity", [&](Grid& o) { return GridMath::vorticity(o, u, v); }},
      {"converge", [&](Grid& o) { return GridMath::converge(o, u, v); }},
      {"converge q", [&](Grid& o) { return GridMath::converge(o, u, v, s); }},
      {"advection", [&](Grid& o) { return GridMath::advection(o, u, v, s); }},
      {"deformation1", [&](Grid& o) { return GridMath::deformation1(o, u, v); }},
      {"deformation2", [&](Grid& o) { return GridMath::deformation2(o, u, v); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid out;
    ASSERT_EQ(c.op(out), 1);
    for (int x = 0; x < out.getNx(); x++) {
      EXPECT_EQ(out.getValue(x, 0), kMiss);
      EXPECT_EQ(out.getValue(x, 18), kMiss);
    }
    EXPECT_NE(out.getValue(4, 1), kMiss);
    EXPECT_NE(out.getValue(4, 17), kMiss);
  }
  Grid f;
  ASSERT_EQ(GridMath::coriolis(f, s, "add"), 1);
  EXPECT_NE(f.getValue(4, 0), kMiss);
}

TEST(GridDeriv, FirstDifferenceEdgesAndMissingNeighbours) {
  // One row on 0.5-unit cells; the middle cell is missing.
  Grid f = makeGrid("xy,0,0,7,1,.5,.5", [](int x, int) { return x == 3 ? kMiss : float(x * x); });
  Grid g;
  ASSERT_EQ(GridMath::dx(g, f), 1);
  struct Case {
    int x;
    float want;
    const char* why;
  };
  const Case cases[] = {
      {0, (1 - 0) / 0.5f, "first column: forward over one spacing"},
      {1, (4 - 0) / 1.0f, "centred over two spacings"},
      {2, (4 - 1) / 0.5f, "east neighbour missing: backward"},
      {3, kMiss, "the cell itself missing"},
      {4, (25 - 16) / 0.5f, "west neighbour missing: forward"},
      {6, (36 - 25) / 0.5f, "last column: backward"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(g.getValue(c.x, 0), c.want);
  }
  // A field that rises by 1 a column on 0.5-unit cells: 2 everywhere, the edges included.
  Grid ramp = makeGrid("xy,0,0,6,4,.5,.5", [](int x, int) { return float(x); });
  ASSERT_EQ(GridMath::dx(g, ramp), 1);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) EXPECT_FLOAT_EQ(g.getValue(x, y), 2);
  // One column, and a cell with both neighbours missing: 0.
  Grid column = makeGrid("xy,0,0,1,3,.5,.5", [](int, int y) { return float(y * 7); });
  ASSERT_EQ(GridMath::dx(g, column), 1);
  for (int y = 0; y < 3; y++) EXPECT_EQ(g.getValue(0, y), 0);
  Grid lonely = makeGrid("xy,0,0,3,1,.5,.5", [](int x, int) { return x == 1 ? 5.0f : kMiss; });
  ASSERT_EQ(GridMath::dx(g, lonely), 1);
  EXPECT_EQ(g.getValue(1, 0), 0);
}

TEST(GridDeriv, LaplacianEdgeForms) {
  // 3 X^2 + 2 Y^2 on plane units: the second differences are 6 and 4 wherever they can be formed,
  // the backward and forward forms on the edges as well as the centred form inside.
  const float d = 0.5f;
  const int ny = 6;
  CellFn quad = [&](int x, int y) {
    float px = planeX(x, d), py = planeY(y, ny, d);
    return 3 * px * px + 2 * py * py;
  };
  Grid f = makeGrid("xy,0,0,7,6,.5,.5", quad);
  Grid g;
  ASSERT_EQ(GridMath::laplacian(g, f), 1);
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < 7; x++) EXPECT_NEAR(g.getValue(x, y), 10, 1e-3) << x << "," << y;

  // Around holes at (3, 3) and (5, 5) of an 8-row grid: each neighbour falls back on a one-sided
  // form where it has room for one, and a cell without room is -9999.
  const int tall = 8;
  CellFn quadTall = [&](int x, int y) {
    float px = planeX(x, d), py = planeY(y, tall, d);
    return 3 * px * px + 2 * py * py;
  };
  Grid holes = makeGrid("xy,0,0,7,8,.5,.5", [&](int x, int y) {
    return (x == 3 && y == 3) || (x == 5 && y == 5) ? kMiss : quadTall(x, y);
  });
  ASSERT_EQ(GridMath::laplacian(g, holes), 1);
  struct Case {
    int x, y;
    float want;
    const char* why;
  };
  const Case cases[] = {
      {3, 3, kMiss, "the cell itself"},
      {3, 2, 10, "south missing: backward over the two rows above"},
      {3, 4, 10, "north missing: forward over the two rows below"},
      {2, 3, 10, "east missing: backward over the two columns west"},
      {4, 3, 10, "west missing: forward over the two columns east"},
      {5, 7, kMiss, "last row, two rows up missing"},
      {5, 6, kMiss, "north missing, one row below: no room for the forward form"},
      {6, 5, kMiss, "last column, two columns west missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.want == kMiss)
      EXPECT_EQ(g.getValue(c.x, c.y), kMiss);
    else
      EXPECT_NEAR(g.getValue(c.x, c.y), c.want, 1e-3);
  }
  // A single row has no second difference along the column.
  Grid row = makeGrid("xy,0,0,5,1,.5,.5", [](int x, int) { return float(x * x); });
  ASSERT_EQ(GridMath::laplacian(g, row), 1);
  EXPECT_EQ(g.getValue(2, 0), kMiss);
}

// Winds linear in the plane coordinates: u = a X + b Y, v = c X + d Y. Every first difference is
// exact, edges included.
struct Linear {
  float a, b, c, d;
};

void linearWinds(const Linear& w, Grid& u, Grid& v, const char* domain = kPlane) {
  Domain dom = domainOf(domain);
  int ny = dom.ny;
  float cell = dom.dx;
  u = makeGrid(domain, [&](int x, int y) { return w.a * planeX(x, cell) + w.b * planeY(y, ny, cell); });
  v = makeGrid(domain, [&](int x, int y) { return w.c * planeX(x, cell) + w.d * planeY(y, ny, cell); });
}

void expectEverywhere(const Grid& g, float want, const char* what) {
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) EXPECT_NEAR(g.getValue(x, y), want, 1e-4) << what << " " << x << "," << y;
}

TEST(GridDerivKinematics, SolidBodyRotationAndPureDivergence) {
  Grid u, v, out;
  // Solid-body rotation at omega = 3: vorticity 2 omega, no divergence, no deformation.
  linearWinds({0, -3, 3, 0}, u, v);
  ASSERT_EQ(GridMath::vorticity(out, u, v), 1);
  expectEverywhere(out, 6, "vorticity of rotation");
  EXPECT_STREQ(out.getVarSpecRef().var.abbr, "rvort");
  EXPECT_STREQ(out.getUnits(), "10^-5 /s");
  ASSERT_EQ(GridMath::converge(out, u, v), 1);
  expectEverywhere(out, 0, "convergence of rotation");
  EXPECT_STREQ(out.getVarSpecRef().var.abbr, "conv");
  ASSERT_EQ(GridMath::deformation1(out, u, v), 1);
  expectEverywhere(out, 0, "stretching of rotation");
  ASSERT_EQ(GridMath::deformation2(out, u, v), 1);
  expectEverywhere(out, 0, "shearing of rotation");

  // Pure divergence at k = 2: convergence -2k, no vorticity; the same on a projected grid, where
  // no map factor enters.
  for (const char* domain : {kPlane, kStereo}) {
    SCOPED_TRACE(domain);
    linearWinds({2, 0, 0, 2}, u, v, domain);
    ASSERT_EQ(GridMath::converge(out, u, v), 1);
    expectEverywhere(out, -4, "convergence of divergence");
    ASSERT_EQ(GridMath::vorticity(out, u, v), 1);
    expectEverywhere(out, 0, "vorticity of divergence");
  }
}

TEST(GridDerivKinematics, DeformationConvergenceTimesScalarAndAdvection) {
  Grid u, v, out;
  linearWinds({1.5f, 0.25f, -0.75f, 0.5f}, u, v);
  ASSERT_EQ(GridMath::deformation1(out, u, v), 1);
  expectEverywhere(out, 1.5f - 0.5f, "Dx(u) - Dy(v)");
  EXPECT_STREQ(out.getVarSpecRef().var.abbr, "field") << "u's description unchanged";
  ASSERT_EQ(GridMath::deformation2(out, u, v), 1);
  expectEverywhere(out, 0.75f - 0.25f, "-Dx(v) - Dy(u)");

  Grid q = makeGrid(kPlane, [](int x, int y) { return float(1 + x + y); });
  ASSERT_EQ(GridMath::converge(out, u, v, q), 1);
  for (int y = 0; y < out.getNy(); y++)
    for (int x = 0; x < out.getNx(); x++) EXPECT_NEAR(out.getValue(x, y), -(1 + x + y) * 2.0f, 1e-4);

  // A scalar 4 X - 6 Y carried by a uniform wind (3, -2): -(3 * 4 + (-2) * (-6)) = -24.
  Grid cu = makeGrid(kPlane, [](int, int) { return 3.0f; });
  Grid cv = makeGrid(kPlane, [](int, int) { return -2.0f; });
  Grid s = makeGrid(kPlane, [](int x, int y) { return 4 * planeX(x, .5f) - 6 * planeY(y, 7, .5f); }, "K");
  ASSERT_EQ(GridMath::advection(out, cu, cv, s), 1);
  expectEverywhere(out, -24, "advection");
  EXPECT_STREQ(out.getVarSpecRef().var.abbr, "adv");
  EXPECT_NE(std::string(out.getUnits()).find("K/s"), std::string::npos) << out.getUnits();
}

TEST(GridDerivKinematics, MissingInputCellsGiveMissing) {
  Grid u, v, out;
  linearWinds({0, -3, 3, 0}, u, v);
  v.setValue(4, 3, kMiss);
  ASSERT_EQ(GridMath::vorticity(out, u, v), 1);
  EXPECT_EQ(out.getValue(4, 3), kMiss);
  // The neighbours fall back on one-sided differences of v, still exact for a linear field.
  EXPECT_NEAR(out.getValue(3, 3), 6, 1e-4);
  EXPECT_NEAR(out.getValue(5, 3), 6, 1e-4);
}

TEST(GridDerivKinematics, VorticityConvertsKnotsToMetresPerSecond) {
  Grid u, v, out;
  linearWinds({0, -3, 3, 0}, u, v);
  u.setUnits("kts");
  v.setUnits("kts");
  ASSERT_EQ(GridMath::vorticity(out, u, v), 1);
  EXPECT_STREQ(u.getUnits(), "m/s");
  EXPECT_STREQ(v.getUnits(), "m/s");
  EXPECT_NEAR(u.getValue(0, 0), -3 * 3.0f * 0.514444f, 1e-4) << "the input itself converted";
  expectEverywhere(out, 6 * 0.514444f, "vorticity in 10^-5 /s");
}

TEST(GridDeriv, Refusals) {
  Grid u, v;
  linearWinds({0, -3, 3, 0}, u, v);
  Grid other = makeGrid("xy,0,0,8,7,.5,.5", [](int, int) { return 1.0f; });
  Grid empty;
  empty.setDomain(domainOf(kPlane));
  // Cell sizes of 0 and missing.
  DomainVal flat = u.getDomainVal();
  flat.dx = 0;
  Grid zeroCell = u;
  zeroCell.setDomain(flat);
  DomainVal unset = u.getDomainVal();
  unset.dy = kMiss;
  Grid missCell = u;
  missCell.setDomain(unset);

  using Op = std::function<int(Grid&)>;
  struct Case {
    const char* why;
    Op op;
    bool resets;  // out emptied even when refused
  };
  const Case cases[] = {
      {"dx without values", [&](Grid& o) { return GridMath::dx(o, empty); }, true},
      {"dy with a zero cell size", [&](Grid& o) { return GridMath::dy(o, zeroCell); }, true},
      {"laplacian with a missing cell size", [&](Grid& o) { return GridMath::laplacian(o, missCell); }, true},
      {"vorticity on two domains", [&](Grid& o) { return GridMath::vorticity(o, u, other); }, false},
      {"vorticity with a zero cell size", [&](Grid& o) { return GridMath::vorticity(o, zeroCell, zeroCell); }, false},
      {"converge without values", [&](Grid& o) { return GridMath::converge(o, u, empty); }, false},
      {"converge q on two domains", [&](Grid& o) { return GridMath::converge(o, u, v, other); }, false},
      {"advection without values", [&](Grid& o) { return GridMath::advection(o, empty, v, u); }, false},
      {"deformation1 with a missing cell size", [&](Grid& o) { return GridMath::deformation1(o, missCell, missCell); }, false},
      {"deformation2 on two domains", [&](Grid& o) { return GridMath::deformation2(o, other, v); }, false},
      {"coriolis without values", [&](Grid& o) { return GridMath::coriolis(o, empty, "add"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid out = makeGrid(kStereo, [](int, int) { return 7.0f; });
    out.setInfo("Before");
    EXPECT_EQ(c.op(out), 0);
    if (c.resets) {
      EXPECT_FALSE(out.isData());
    } else {
      EXPECT_STREQ(out.getInfo(), "Before");
      EXPECT_EQ(out.getValue(0, 0), 7.0f);
    }
  }
}

TEST(GridDeriv, OutputThatIsAlsoAnInput) {
  Grid f = makeGrid(kStereo, [](int x, int y) { return float(x * x - 3 * y + x * y); });
  Grid copy = f;
  Grid want;
  ASSERT_EQ(GridMath::dx(want, copy), 1);
  ASSERT_EQ(GridMath::dx(f, f), 1);
  for (int y = 0; y < f.getNy(); y++)
    for (int x = 0; x < f.getNx(); x++) EXPECT_EQ(f.getValue(x, y), want.getValue(x, y));

  Grid u, v;
  linearWinds({0, -3, 3, 0}, u, v);
  ASSERT_EQ(GridMath::vorticity(u, u, v), 1);
  expectEverywhere(u, 6, "vorticity into u");
  linearWinds({2, 0, 0, 2}, u, v);
  Grid q = makeGrid(kPlane, [](int, int) { return 0.5f; });
  ASSERT_EQ(GridMath::converge(q, u, v, q), 1);
  expectEverywhere(q, -2, "convergence times q into q");
}

TEST(GridDerivCoriolis, AgainstTwiceTheEarthRotation) {
  // 2 Omega in 10^-5 /s; the parameter used is 14.584, within 2e-5 of it.
  const double twoOmega = 2 * 7.2921159e-5 * 1e5;
  Grid ones = makeGrid(kLatLon, [](int, int) { return 1.0f; });
  Grid f;
  ASSERT_EQ(GridMath::coriolis(f, ones, "mul"), 1);
  EXPECT_STREQ(f.getUnits(), "m/s") << "in's description";
  for (int y = 0; y < 19; y++) {
    double want = twoOmega * std::sin((90 - 10.0 * y) * M_PI / 180);
    if (y == 9) {
      EXPECT_NEAR(f.getValue(5, y), 0, 1e-5) << "equator";
      continue;
    }
    EXPECT_NEAR(f.getValue(5, y), want, 2e-5 * std::fabs(want)) << "row " << y;
  }
}

TEST(GridDerivCoriolis, OperationWords) {
  // Rows at 40, 30, 20 ... on a small latitude-longitude grid; column 1 holds 0.
  Grid in = makeGrid("ll,20,-100,3,5,10,10", [](int x, int y) { return x == 1 ? 0.0f : 10.0f + y; });
  in.setValue(2, 2, kMiss);
  const double f30 = 14.584 * std::sin(30 * M_PI / 180);  // 7.292
  struct Case {
    const char* op;
    float want;       // at column 0, row 1 (30 N), value 11
    float wantZero;   // at column 1, row 1, value 0
  };
  const Case cases[] = {
      {"add", float(11 + f30), float(f30)},
      {"sub", float(11 - f30), float(-f30)},
      {"sub-", float(f30 - 11), float(f30)},
      {"mul", float(f30 * 11), 0},
      {"div", float(11 / f30), 0},
      {"div-", float(f30 / 11), kMiss},
      {"other", 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Grid out;
    ASSERT_EQ(GridMath::coriolis(out, in, c.op), 1);
    EXPECT_NEAR(out.getValue(0, 1), c.want, 1e-4);
    if (c.wantZero == kMiss)
      EXPECT_EQ(out.getValue(1, 1), kMiss);
    else
      EXPECT_NEAR(out.getValue(1, 1), c.wantZero, 1e-4);
    EXPECT_EQ(out.getValue(2, 2), kMiss) << "missing stays missing";
  }
  EXPECT_NEAR(f30, 7.292, 1e-6);

  // On the equator f is 0: a division by it gives -9999, the other words their plain values.
  Grid equator = makeGrid("ll,0,0,3,3,1,1", [](int, int) { return 4.0f; });
  Grid out;
  ASSERT_EQ(GridMath::coriolis(out, equator, "div"), 1);
  EXPECT_EQ(out.getValue(1, 1), kMiss);
  EXPECT_NE(out.getValue(1, 0), kMiss) << "one degree north";
  ASSERT_EQ(GridMath::coriolis(out, equator, "add"), 1);
  EXPECT_NEAR(out.getValue(1, 1), 4, 1e-5);

  // In place.
  ASSERT_EQ(GridMath::coriolis(in, in, "add"), 1);
  EXPECT_NEAR(in.getValue(0, 1), 11 + f30, 1e-4);
}

}  // namespace
