// Re-gridding of large grids, whose source positions and values are computed by several threads
// from positions kept for the pair of domains, against the plain per-cell road: every cell's
// source position through the two domains' transforms, then Grid::getValue there. The two must
// agree bit for bit, missing cells included, for a new pair of domains and for a known one.
#include "grid/GridMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grid.h"

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::EarthPoint;
using ZOL::Grid;
using ZOL::GridMath;
using ZOL::GridPoint;

namespace {

constexpr float kMiss = -9999;

Domain domainOf(const char* text) {
  Domain d;
  EXPECT_EQ(DomainTool::decode(d, text), 1) << text;
  return d;
}

// A source field with scattered missing and NaN cells, shifted by `shift` for each new field.
Grid sourceGrid(const char* text, float shift) {
  Grid g;
  g.setDomain(domainOf(text));
  g.allocData();
  for (int y = 0; y < g.getNy(); y++) {
    for (int x = 0; x < g.getNx(); x++) {
      float v = 250 + shift + 20 * std::sin(0.037f * x) * std::cos(0.051f * y) + float((x * 7 + y * 13) % 17) * 0.25f;
      if ((x * 31 + y * 17) % 97 == 0) v = kMiss;
      if ((x * 13 + y * 29) % 211 == 0) v = std::numeric_limits<float>::quiet_NaN();
      g.setValue(x, y, v);
    }
  }
  return g;
}

// The value of column x, row y of out, computed cell by cell.
float perCell(const Grid& out, const Grid& in, int x, int y) {
  EarthPoint e;
  out.tran(GridPoint(float(x), float(y)), e);
  GridPoint g;
  in.tran(e, g);
  return in.getValue(g);
}

// The cells where out differs from the per-cell value in its bits (NaN against NaN of the same
// bits agrees), with the first one found.
int64_t differences(const Grid& out, const Grid& in, int& fx, int& fy) {
  int64_t bad = 0;
  fx = fy = -1;
  for (int y = 0; y < out.getNy(); y++) {
    for (int x = 0; x < out.getNx(); x++) {
      float want = perCell(out, in, x, y);
      float got = out.getValue(x, y);
      if (std::memcmp(&want, &got, sizeof got) == 0) continue;
      if (bad++ == 0) {
        fx = x;
        fy = y;
      }
    }
  }
  return bad;
}

struct Pair {
  const char* source;
  const char* target;
};

// frostzone's pair; a lat-lon source smaller than its Mercator target (cells beyond the source's
// edge); a polar stereographic source under a lat-lon target; a grid remapped onto its own domain,
// whose positions fall on the grid points, the last column and row included.
const Pair kPairs[] = {
    {"lamb:25:-95:25::,39.9589,-98.2203,451,337,.13545,.13545", "ps,38.5,-98,700,500,.08,.08"},
    {"latlon,40,-100,301,161,.1,.1", "merc,40,-100,420,330,.1,.1"},
    {"ps,45,-100,260,240,.2,.2", "latlon,45,-100,500,300,.08,.08"},
    {"lamb:25:-95:25::,38,-98,400,300,.2,.2", "lamb:25:-95:25::,38,-98,400,300,.2,.2"},
};

TEST(GridMathRemapBits, ThreadedRemapMatchesPerCellRoad) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.target);
    Domain target = domainOf(p.target);
    for (int field = 0; field < 2; field++) {  // a new pair, then a known one
      SCOPED_TRACE(field);
      Grid in = sourceGrid(p.source, 3.5f * field);
      Grid out;
      ASSERT_EQ(GridMath::remap(out, target, in), 1);
      ASSERT_EQ(out.getNx(), target.nx);
      ASSERT_EQ(out.getNy(), target.ny);
      int fx, fy;
      EXPECT_EQ(differences(out, in, fx, fy), 0) << "first at " << fx << "," << fy;
      // The output is a real field: some cells set, and for the smaller sources some missing.
      int64_t set = 0;
      for (int64_t k = 0; k < out.getDataSize(); k++) set += out.getData()[k] != kMiss && !std::isnan(out.getData()[k]);
      EXPECT_GT(set, out.getDataSize() / 4);
    }
  }
}

// The threads that share the work are kept between grids. A child process made by fork after its
// parent re-gridded has none of them: it must re-grid all the same (in time, and bit for bit),
// and the parent goes on with its own.
TEST(GridMathRemapBits, ChildProcessRegridsAfterItsParent) {
  const Pair& p = kPairs[2];
  Domain target = domainOf(p.target);
  Grid in = sourceGrid(p.source, 0);
  Grid out;
  ASSERT_EQ(GridMath::remap(out, target, in), 1);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);  // a child waiting for its parent's threads ends by the signal
    Grid later = sourceGrid(p.source, 1.25f);
    Domain other = domainOf(kPairs[0].target);
    Grid a, b;
    int fx, fy;
    bool ok = GridMath::remap(a, target, later) == 1 && differences(a, later, fx, fy) == 0 &&
              GridMath::remap(b, other, later) == 1 && differences(b, later, fx, fy) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's grids differ from the per-cell road";
  Grid third = sourceGrid(p.source, 2.5f), again;
  ASSERT_EQ(GridMath::remap(again, target, third), 1);
  int fx, fy;
  EXPECT_EQ(differences(again, third, fx, fy), 0);
}

// The run of points answers each point as the single-point read does, on the points where the rules
// branch: corners, edges, the last column and row, outside, NaN and infinities, next to a missing
// cell, and a 1 x 1 grid.
TEST(GridMathRemapBits, RunOfPointsMatchesSinglePoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<GridPoint> pts = {{0, 0},       {4, 3},      {4, 0},          {0, 3},         {3.5f, 3},
                                {4, 2.25f},   {1.5f, 1.5f}, {2.25f, 0.75f}, {-0.001f, 1},   {1, -0.001f},
                                {4.001f, 1},  {1, 3.001f}, {nan, 1},        {1, nan},       {inf, 1},
                                {1, -inf},    {kMiss, 1},  {3.999f, 2.999f}, {1e30f, 1e30f}, {0.5f, 2.5f}};
  Grid g;
  g.setSize(5, 4);
  g.allocData();
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) g.setValue(x, y, 10.0f * x + 0.3f * y);
  g.setValue(0, 2, kMiss);  // around (0.5, 2.5)
  Grid one(1, 1);
  one.setValue(0, 0, 7.25f);
  Grid none;
  for (const Grid* grid : {&g, &one}) {
    std::vector<float> run(pts.size());
    ASSERT_EQ(grid->getValues(pts.data(), int64_t(pts.size()), run.data()), 1);
    for (size_t k = 0; k < pts.size(); k++) {
      float single = grid->getValue(pts[k]);
      EXPECT_EQ(std::memcmp(&single, &run[k], sizeof single), 0) << pts[k].gx << "," << pts[k].gy;
    }
  }
  float v = 1;
  EXPECT_EQ(none.getValues(pts.data(), 1, &v), 0) << "a grid without values";
  EXPECT_EQ(v, 1) << "left untouched";

  // The same points located once on g and read from other fields of g's shape, with their missing
  // cells elsewhere: each answers as the single-point read on that field; a field of another shape,
  // or no field, is refused.
  std::vector<Grid::Cell> cells(pts.size());
  ASSERT_EQ(g.locate(pts.data(), int64_t(pts.size()), cells.data()), 1);
  Grid h = g;
  h.setValue(0, 2, 1.5f);
  h.setValue(4, 3, kMiss);  // the last column and row
  h.setValue(2, 1, nan);
  for (const Grid* grid : {&g, &h}) {
    std::vector<float> run(pts.size());
    ASSERT_EQ(grid->getValues(cells.data(), int64_t(cells.size()), 5, 4, run.data()), 1);
    for (size_t k = 0; k < pts.size(); k++) {
      float single = grid->getValue(pts[k]);
      EXPECT_EQ(std::memcmp(&single, &run[k], sizeof single), 0) << pts[k].gx << "," << pts[k].gy;
    }
  }
  Grid wide;
  wide.setSize(6, 4);
  wide.allocData();
  EXPECT_EQ(wide.getValues(cells.data(), 1, 5, 4, &v), 0) << "located on a 5 x 4 array, read from 6 x 4";
  EXPECT_EQ(g.getValues(cells.data(), 1, 6, 4, &v), 0) << "located on another shape";
  EXPECT_EQ(none.getValues(cells.data(), 1, 5, 4, &v), 0) << "a grid without values";
  EXPECT_EQ(none.locate(pts.data(), 1, cells.data()), 0) << "no array to locate on";
  EXPECT_EQ(v, 1) << "left untouched";
}

}  // namespace
