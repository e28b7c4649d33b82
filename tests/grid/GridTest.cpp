// The grid record: allocation and its bounds, bilinear sampling with the missing-cell rules (by hand
// and against numpy), statistics in row order, units labels, copying and the selector of a grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/Range.h"
#include "base/StrLib.h"
#include "geo/Domain.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "grid/Grid.h"
#include "grid/GridSpec.h"
#include "grid/VarTableFixture.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// A whole number of this size is exact in float, so missing cells can be compared with EXPECT_EQ
// and need no tolerance.
constexpr float M = float(Const::MISS);

// A grid of w x h with the values given row by row from row 0.
Grid filled(int w, int h, const std::vector<float>& v) {
  // The constructor with sizes also allocates, so setValue has cells to write. The vector must
  // hold at least w * h values, as it is indexed unchecked: in a 3 x 2 grid cell (1,1) takes v[1 *
  // 3 + 1], the fifth value.
  Grid g(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) g.setValue(x, y, v[size_t(y * w + x)]);
  return g;
}

// Goes through the GridPoint overload, which interpolates between cells, while getValue with two
// integers reads one stored cell. The two differ off the cells and on a 1 x 1 grid, so the tests
// pick one or the other on purpose.
float at(const Grid& g, float x, float y) { return g.getValue(GridPoint(x, y)); }

// ---- allocation and bounds

TEST(GridAlloc, NewGridHoldsMissingValues) {
  Grid g(4, 3);
  ASSERT_TRUE(g.isData());
  EXPECT_EQ(g.getDataSize(), 12);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(g.getValue(x, y), M);
  // With nothing to count, the average is the missing value and not 0 / 0.
  EXPECT_EQ(g.getAverage(), M);
  // Both start at 0 so that the checks below show getRange storing the missing value in them. It
  // answers 1 here because an array exists; a grid without one answers 0.
  float lo = 0, hi = 0;
  EXPECT_EQ(g.getRange(lo, hi), 1);
  EXPECT_EQ(lo, M);
  EXPECT_EQ(hi, M);
}

TEST(GridAlloc, RefusedSizesLeaveTheArrayAlone) {
  struct Case {
    int nx, ny;
    const char* why;
  };
  // 65536 * 65536 is 0 when kept in 32 bits, which would pass for a small size. 16385 * 16384 is
  // 268451840, one row of 16384 cells more than 2^28 = 268435456.
  const Case cases[] = {
      {0, 5, "no columns"},         {5, -1, "negative rows"},
      {Const::MISS, Const::MISS, "size never set"},
      {65536, 65536, "2^32 cells: the product overflows 32 bits"},
      {16385, 16384, "just above 2^28 cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Grid g(2, 2);
    // One marked cell in the old array: if the refusal had freed or replaced the array, the 7
    // would be gone.
    g.setValue(1, 1, 7);
    g.setSize(c.nx, c.ny);
    // Anything the refusal prints is taken off the test output and dropped; its wording is not
    // checked here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.allocData(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.getDataSize(), 4);
    EXPECT_EQ(g.getValue(1, 1), 7);
  }
  // A grid built without sizes has nothing to allocate from, so allocData answers 0 and there is
  // still no array.
  Grid none;
  EXPECT_EQ(none.allocData(), 0);
  EXPECT_FALSE(none.isData());
}

// Sizes changed after allocation do not move any access outside the array.
TEST(GridAlloc, AccessorsFollowTheAllocatedShape) {
  Grid g = filled(2, 2, {1, 2, 3, 4});
  g.setSize(100, 100);  // header only
  EXPECT_EQ(g.getNx(), 100);
  EXPECT_EQ(g.getDataNx(), 2);
  // Cell (50,50) lies inside the header's 100 x 100 but outside the 2 x 2 array. Writes must be
  // tested against the array, or they would land in foreign memory.
  EXPECT_EQ(g.setValue(50, 50, 9), 0);
  EXPECT_EQ(g.setValue(2, 0, 9), 0);
  EXPECT_EQ(g.getValue(50, 50), M);
  EXPECT_EQ(g.getValue(1, 1), 4);
  EXPECT_EQ(g.getValue(0, 1), 3);  // the row length of the array, not of the header
  EXPECT_EQ(at(g, 50, 50), M);
  // The middle of the four cells weighs each by a quarter: (1 + 2 + 3 + 4) / 4 = 2.5. Sampling
  // therefore takes its limits from the array as well.
  EXPECT_FLOAT_EQ(at(g, 0.5f, 0.5f), 2.5f);
  EXPECT_FLOAT_EQ(g.getAverage(), 2.5f);
  // Scaling runs over the four allocated cells, not the 10000 of the header, and turns 1, 2, 3, 4
  // into 2, 4, 6, 8, which the printout below lists with the column first.
  EXPECT_EQ(g.scale(2), 1);
  EXPECT_EQ(g.getValue(1, 1), 8);
  std::string data = ZOLTest::captureStdout([&] { g.printData(); });
  EXPECT_EQ(data, "[0,0] = 2.000000\n[1,0] = 4.000000\n[0,1] = 6.000000\n[1,1] = 8.000000\n");
  // A smaller header: the array is still read whole.
  g.setSize(1, 1);
  EXPECT_EQ(g.getValue(1, 1), 8);
  // isValue holds with a 1 x 1 header over four cells, yet getValue still answers cell (1,1), 8,
  // and not the 2 of cell (0,0).
  EXPECT_TRUE(g.isValue());
  // The next allocation takes the header's size.
  g.setSize(3, 2);
  // The new array starts out missing: cell (2,1), its last one, holds M and nothing of the 2 x 2
  // values.
  ASSERT_EQ(g.allocData(), 1);
  EXPECT_EQ(g.getDataSize(), 6);
  EXPECT_EQ(g.getValue(2, 1), M);
}

TEST(GridAlloc, OutOfRangeValues) {
  Grid g = filled(3, 2, {1, 2, 3, 4, 5, 6});
  // Read in pairs with ys: one step outside on each side, then the extremes of int. The smallest
  // int is spelled as a difference because 2147483648 does not fit an int. In the last pair y * 3
  // + x would overflow, so the bounds must be tested before an index is computed.
  const int xs[] = {-1, 3, 0, 0, -2147483647 - 1, 2147483647};
  const int ys[] = {0, 0, -1, 2, 0, 2147483647};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(g.getValue(xs[i], ys[i]), M);
    EXPECT_EQ(g.setValue(xs[i], ys[i], 1), 0);
  }
  // Without an array, reads answer missing and writes answer 0, for cell (0,0) too.
  Grid empty;
  EXPECT_EQ(empty.getValue(0, 0), M);
  EXPECT_EQ(empty.setValue(0, 0, 1), 0);
  EXPECT_EQ(at(empty, 0, 0), M);
}

TEST(GridAlloc, LocationArrays) {
  // A grid one column wide is refused a location array, although its values are allocated.
  Grid thin(1, 5);
  EXPECT_EQ(thin.allocLocate(), 0);
  EXPECT_FALSE(thin.isLocate());
  Grid g(3, 2);
  Point p;
  // Locations have an allocation of their own: until allocLocate has succeeded, setLocate answers
  // 0 even for a valid cell.
  EXPECT_EQ(g.setLocate(0, 0, Point(1, 2)), 0);
  ASSERT_EQ(g.allocLocate(), 1);
  EXPECT_EQ(g.setLocate(2, 1, Point(1.5f, -2.5f)), 1);
  EXPECT_EQ(g.setLocate(3, 1, Point(1, 1)), 0);
  EXPECT_EQ(g.getLocate(2, 1, p), 1);
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.5f);
  // This overload returns the point itself and so has no status to give. A cell outside shows as
  // missing coordinates, as r does below; z is missing here because the stored point was given x
  // and y alone.
  Point q = g.getLocate(2, 1);
  EXPECT_EQ(q.x, 1.5f);
  EXPECT_EQ(q.z, M);
  Point r = g.getLocate(5, 5);
  EXPECT_EQ(r.x, M);
  EXPECT_EQ(r.y, M);
  g.setSize(50, 50);  // header only: the locations keep their shape
  EXPECT_EQ(g.setLocate(10, 10, Point(0, 0)), 0);
  EXPECT_EQ(g.getLocate(2, 1, p), 1);
}

// ---- sampling

TEST(GridSample, OneByOneIsAConstantOnlyForCellAccess) {
  Grid g(1, 1);
  g.setValue(0, 0, 5);
  EXPECT_TRUE(g.isValue());
  // Cell access on a single value ignores the position, negative ones included, so such a grid can
  // stand in for a constant field. Sampling keeps to the one real point (0,0) and answers missing
  // half a cell away.
  EXPECT_EQ(g.getValue(3, 7), 5);
  EXPECT_EQ(g.getValue(-4, 0), 5);
  EXPECT_EQ(at(g, 0, 0), 5);
  EXPECT_EQ(at(g, 0.5f, 0), M);
}

// A 3 x 3 grid:   row 0:  10  20  30
//                 row 1:  40  50   M
//                 row 2:  70  80   M
TEST(GridSample, EdgesAndMissingCells) {
  Grid g = filled(3, 3, {10, 20, 30, 40, 50, M, 70, 80, M});
  struct Case {
    float x, y, value;
    const char* why;
  };
  // A missing corner spoils the whole square even where its weight is 0. At (1,0) the value would
  // be the stored 20, but the square's fourth corner, cell (2,1), is missing, so the answer is M.
  // The last column and row have no neighbour beyond them and use two cells or one.
  const Case cases[] = {
      {2, 2, M, "last column and row: the stored corner, even missing"},
      {0, 0, 10, "a cell whose four corners are set"},
      {0.5f, 0.5f, 30, "10*.25 + 20*.25 + 40*.25 + 50*.25"},
      {0.25f, 0, 12.5f, "along row 0: 10*.75 + 20*.25"},
      {0.5f, 2, 75, "last row: between 70 and 80"},
      {2, 0.5f, M, "last column: the cell below is missing"},
      {1, 0, M, "on a set cell, but a corner of the square is missing"},
      {1.5f, 0.5f, M, "square with a missing corner"},
      {2.01f, 1, M, "beyond the last column"},
      {-0.01f, 0, M, "before the first column"},
      {0, 2.01f, M, "below the last row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(at(g, c.x, c.y), c.value);
  }
  Grid full = filled(3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90});
  EXPECT_FLOAT_EQ(at(full, 2, 0.5f), 45);  // last column: (1-.5)*30 + .5*60
  EXPECT_FLOAT_EQ(at(full, 2, 2), 90);
}

TEST(GridSample, NotANumberIsMissing) {
  Grid g = filled(2, 2, {1, 2, 3, 4});
  // Comparisons with NaN are false, so a test such as x < 0 or x > nx - 1 lets it pass; it has to
  // be caught before the coordinate is turned into an integer column. The same goes for
  // infinities, which no int can hold.
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(at(g, nan, 0), M);
  EXPECT_EQ(at(g, 0, nan), M);
  EXPECT_EQ(at(g, inf, 0), M);
  EXPECT_EQ(at(g, -inf, 0), M);
  EXPECT_EQ(g.getValue(Point(nan, nan)), M);
}

TEST(GridSample, ThroughTheDomain) {
  // A plain plane: grid point (column, row) of plane point (x, y).
  Grid g = filled(3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90});
  GridPoint gp;
  Point centre(0, 0);
  ASSERT_EQ(g.tran(centre, gp), 1);
  // Sampling at a plane point must equal the two steps done by hand: tran to a grid point, then
  // the interpolation there. The centre of a 3 x 3 grid is grid point (1,1), hence the 50.
  EXPECT_FLOAT_EQ(g.getValue(centre), at(g, gp.gx, gp.gy));
  EXPECT_FLOAT_EQ(g.getValue(centre), 50);
  EarthPoint e;  // unset: no grid point
  EXPECT_EQ(g.getValue(e), M);
}

// Global grids whose 144 columns of 2.5 degrees go once round the earth, with 10 x + 1000 y in
// column x, row y (row 0 at 90N, row 18 at 45N, row 72 at 90S): between the last column and the
// first the value takes its neighbours across the seam. By hand, at 45N: the last column holds 19430
// and the first 18000; at 47.5N 18430 and 17000; at 90S 73430 and 72000. One degree west of the
// first column is 0.6 of the way from the last to it.
TEST(GridSample, AcrossTheSeamOfAGlobalGrid) {
  struct Case {
    const char* domain;
    float lat, lon;
    float want;
    const char* why;
  };
  // The domain texts give centre latitude and longitude, columns, rows and steps. The first column
  // of the first grid is 178.75 - 71.5 * 2.5 = 0. At 359 the column is 143.6, so the value is 0.4
  // * 19430 + 0.6 * 18000 = 18572. The 400 and 390 degree grids overlap themselves and are no
  // ring, so nothing is interpolated past their last column.
  const Case cases[] = {
      {"ll,0,178.75,144,73,2.5,2.5", 45, 358.75f, 18715, "0 to 357.5: halfway across the seam"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, -1, 18572, "0 to 357.5: 1W, between 357.5E and Greenwich"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, 359, 18572, "0 to 357.5: the same point as 359E"},
      {"ll,0,178.75,144,73,2.5,2.5", 46, 359, 18172, "0 to 357.5: between two rows as well"},
      {"ll,0,178.75,144,73,2.5,2.5", -90, 359, 72572, "0 to 357.5: the last row across the seam"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, 0, 18000, "0 to 357.5: exactly on the seam"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, 360, 18000, "0 to 357.5: the seam as 360E"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, 357.5f, 19430, "0 to 357.5: on the last column"},
      {"ll,0,178.75,144,73,2.5,2.5", 45, 1, 18004, "0 to 357.5: inside, as before"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, 178.75f, 18715, "-180 to 177.5: halfway across the seam"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, 179, 18572, "-180 to 177.5: 1 degree west of 180"},
      {"ll,0,-1.25,144,73,2.5,2.5", 46, 179, 18172, "-180 to 177.5: between two rows as well"},
      {"ll,0,-1.25,144,73,2.5,2.5", -90, -181, 72572, "-180 to 177.5: the last row, as 181W"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, 180, 18000, "-180 to 177.5: exactly on the seam, 180E"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, -180, 18000, "-180 to 177.5: exactly on the seam, 180W"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, 177.5f, 19430, "-180 to 177.5: on the last column"},
      {"ll,0,-1.25,144,73,2.5,2.5", 45, -179, 18004, "-180 to 177.5: inside, as before"},
      {"ll,0,177.5,143,73,2.5,2.5", 45, 356, M, "0 to 355 stops short: past the last column"},
      {"ll,0,177.5,143,73,2.5,2.5", 45, 359, M, "0 to 355 stops short: west of the first"},
      {"ll,0,177.5,143,73,2.5,2.5", 45, 355, 19420, "0 to 355 stops short: its last column"},
      {"ll,0,177.5,143,73,2.5,2.5", 45, 0, 18000, "0 to 355 stops short: its first column"},
      {"ll,0,0,4,3,100,60", 0, 179.99f, M, "4 columns of 100 degrees (400): past the last column"},
      {"ll,0,0,4,3,100,60", 0, -179.99f, M, "4 columns of 100 degrees (400): west of the first"},
      {"ll,0,0,4,3,100,60", 0, 150, 1030, "4 columns of 100 degrees (400): its last column"},
      {"ll,0,0,3,3,130,60", 0, 179.99f, M, "3 columns of 130 degrees (390): past the last column"},
      {"ll,0,0,3,3,130,60", 0, 130, 1020, "3 columns of 130 degrees (390): its last column"},
      {"ll,0,0,3,3,120,60", 0, 180, 1010, "3 columns of 120 degrees: a ring, halfway across the seam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.why << ": " << c.domain << " at " << c.lat << "," << c.lon);
    Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    Grid g;
    // The domain must come before allocData, which takes the number of columns and rows from it.
    g.setDomain(d);
    ASSERT_EQ(g.allocData(), 1);
    for (int y = 0; y < g.getNy(); y++)
      for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, float(10 * x + 1000 * y));
    EarthPoint e(c.lat, c.lon);
    // A missing answer has to match exactly. Interpolated values get a tolerance, since turning a
    // longitude into a column rounds in float.
    if (c.want == M)
      EXPECT_EQ(g.getValue(e), M);
    else
      EXPECT_NEAR(g.getValue(e), c.want, 0.05f);
  }

  // Grid points on either side of the turn, and a missing neighbour across the seam.
  Domain d;
  ASSERT_EQ(d.set("ll,0,178.75,144,73,2.5,2.5"), 1);
  Grid g;
  g.setDomain(d);
  ASSERT_EQ(g.allocData(), 1);
  for (int y = 0; y < 73; y++)
    for (int x = 0; x < 144; x++) g.setValue(x, y, float(10 * x + 1000 * y));
  EXPECT_FLOAT_EQ(at(g, 143.5f, 18), 18715);
  EXPECT_FLOAT_EQ(at(g, -0.5f, 18), 18715) << "half a column west of the first";
  EXPECT_FLOAT_EQ(at(g, 144, 18), 18000) << "a turn on: the first column";
  EXPECT_FLOAT_EQ(at(g, 1.5f + 144 * 2, 18), 18015) << "two turns on";
  // Columns wrap, rows do not: row 72 is the last, and 72.5 is outside even on a ring.
  EXPECT_EQ(at(g, 143.5f, 72.5f), M) << "below the last row";
  // The missing cell sits in column 0. Column 143.5 uses it across the seam and turns missing,
  // while 142.5 lies between 19420 and 19430 and still answers 19425.
  g.setValue(0, 18, M);
  EXPECT_EQ(at(g, 143.5f, 18), M) << "a missing cell across the seam";
  EXPECT_FLOAT_EQ(at(g, 142.5f, 18), 19425) << "the cells west of the last are not its neighbours";

  // A domain that goes round over a value array one column short of the turn (allocated for 143
  // columns, the domain set afterwards): the array has a last column and no seam.
  Domain short143;
  ASSERT_EQ(short143.set("ll,0,177.5,143,73,2.5,2.5"), 1);
  Grid narrow;
  narrow.setDomain(short143);
  ASSERT_EQ(narrow.allocData(), 1);
  for (int y = 0; y < 73; y++)
    for (int x = 0; x < 143; x++) narrow.setValue(x, y, float(10 * x + 1000 * y));
  // Only the header changes here. The two assertions that follow pin down the situation under
  // test: a domain that closes after 144 columns over an array of 143. Taking column 0 as the
  // neighbour of column 142 would skip the column that is absent between them.
  narrow.setDomain(d);
  ASSERT_EQ(narrow.getDomainRef().turnColumns(), 144);
  ASSERT_EQ(narrow.getDataNx(), 143);
  EXPECT_FLOAT_EQ(at(narrow, 142, 18), 19420) << "its last column";
  EXPECT_EQ(at(narrow, 142.5f, 18), M) << "past its last column: nothing across a seam";
  EXPECT_EQ(at(narrow, -0.5f, 18), M) << "west of its first column";
  EXPECT_EQ(at(narrow, 143, 18), M) << "a turn of its array on";
}

// The same sampling computed by numpy in float32, term by term in the grid's order of terms.
TEST(GridSample, AgreesWithNumpy) {
  ZOL_REQUIRE_TOOL(ZOLTest::kPython);
  const int w = 7, h = 5;
  std::vector<float> v;
  // 37 and 23 share no factor, so the remainders run through 23 different values in scattered
  // order; cell 1 gets 14 * 1.37 - 9.5 = 9.68. The results have no regular pattern that could hide
  // swapped neighbours.
  for (int i = 0; i < w * h; i++) v.push_back(float((i * 37) % 23) * 1.37f - 9.5f);
  v[size_t(2 * w + 3)] = M;  // one missing cell inside
  v[size_t(4 * w + 6)] = M;  // and the last corner
  Grid g = filled(w, h, v);
  std::vector<std::pair<float, float>> pts;
  // The points run from -0.1 to 6.1 in x and from -0.05 to 4.054 in y, so they pass the edges 0, 6
  // and 4 on both sides. None of them falls exactly on the last column or row, which is why three
  // are added by hand.
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 24; j++) pts.push_back({i * 0.155f - 0.1f, j * 0.171f - 0.05f});
  pts.push_back({6, 2.5f});
  pts.push_back({3.5f, 4});
  pts.push_back({6, 4});

  std::ostringstream script;
  // Nine significant digits identify a float uniquely, so the script rebuilds the same float32
  // values and coordinates.
  script.precision(9);
  script << "import numpy as np\n"
         << "f=np.float32\nM=f(-9999)\nw,h=" << w << "," << h << "\nv=np.array([";
  for (float x : v) script << x << ",";
  script << "],dtype=np.float32).reshape(h,w)\npts=[";
  for (auto& p : pts) script << "(" << p.first << "," << p.second << "),";
  // The branches go from the range test to the corner, the last column, the last row and the
  // inside, so that no index runs off the array. Every factor stays float32, including the one,
  // and the products keep the grid's order; a different order would round differently and break
  // the exact comparison below.
  script << "]\n"
         << "def val(gx,gy):\n"
         << "  gx=f(gx);gy=f(gy)\n"
         << "  if gx<0 or gy<0 or gx>w-1 or gy>h-1: return M\n"
         << "  ix=int(gx);iy=int(gy);fx=gx-f(ix);fy=gy-f(iy);one=f(1)\n"
         << "  a=v[iy,ix]\n"
         << "  if ix==w-1 and iy==h-1: return a\n"
         << "  if ix==w-1:\n"
         << "    c=v[iy+1,ix]\n"
         << "    return M if M in (a,c) else (one-fy)*a+fy*c\n"
         << "  b=v[iy,ix+1]\n"
         << "  if iy==h-1: return M if M in (a,b) else (one-fx)*a+fx*b\n"
         << "  c=v[iy+1,ix];d=v[iy+1,ix+1]\n"
         << "  if M in (a,b,c,d): return M\n"
         << "  return a*(one-fx)*(one-fy)+b*fx*(one-fy)+c*(one-fx)*fy+d*fx*fy\n"
         << "for p in pts: print(repr(float(np.float32(val(*p)))))\n";
  ZOLTest::TempDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("bilinear.py"), script.str()));
  // Starts as a failure, so a run that never sets the status cannot pass for a good one.
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + dir.file("bilinear.py"), &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  int missing = 0;
  // The script prints one number per point in the order of pts, so the two lists are walked
  // together and a short output fails at the extraction.
  for (auto& p : pts) {
    double expect;
    ASSERT_TRUE(lines >> expect);
    float got = at(g, p.first, p.second);
    EXPECT_EQ(got, float(expect)) << "at " << p.first << ", " << p.second;
    if (got == M) missing++;
  }
  // Guards the test itself: both missing and real results must have occurred, or one side of the
  // rules went unexercised.
  EXPECT_GT(missing, 0);
  EXPECT_LT(missing, int(pts.size()));
}

// ---- statistics

TEST(GridStats, AverageSumsRowByRowInSinglePrecision) {
  // 2^24 and three ones: each 1 is lost against 2^24 when summed in float, in row order.
  Grid g = filled(2, 2, {16777216, 1, 1, 1});
  // Floats are 2 apart above 2^24, so 16777216 + 1 rounds back to 16777216. The sum stays there
  // and the mean is 16777216 / 4 = 4194304, not 4194304.75. Summing in double or in another order
  // would change the answer.
  EXPECT_EQ(g.getAverage(), 4194304.0f);
  // Missing cells are left out of the sum and the count.
  Grid h = filled(3, 2, {1, M, 2, M, 3, 6});
  EXPECT_EQ(h.getAverage(), 3.0f);
}

TEST(GridStats, AverageAgreesWithNumpyCumulativeSum) {
  ZOL_REQUIRE_TOOL(ZOLTest::kPython);
  const int w = 31, h = 17;
  std::vector<float> v;
  // Cells 0, 11, 22 and so on are missing. The added 1 / (i + 1) gives the values uneven last
  // digits, so nearly any change in the order or precision of the sum shows in the result.
  for (int i = 0; i < w * h; i++) v.push_back(i % 11 == 0 ? M : 1000.0f + float(i) * 0.3f + 1.0f / float(i + 1));
  Grid g = filled(w, h, v);
  std::ostringstream script;
  script.precision(9);
  script << "import numpy as np\nv=np.array([";
  for (float x : v) script << x << ",";
  // A plain numpy sum adds in pairs and rounds differently; the last element of a cumulative sum
  // has gone through the additions one after the other, as the grid does them.
  script << "],dtype=np.float32)\nv=v[v!=np.float32(-9999)]\n"
         << "s=np.cumsum(v,dtype=np.float32)[-1]\n"  // sequential: one float32 addition per cell
         << "print(repr(float(s/np.float32(len(v)))))\n";
  ZOLTest::TempDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("mean.py"), script.str()));
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + dir.file("mean.py"), &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(g.getAverage(), float(std::stod(out)));
}

TEST(GridStats, RangeScaleAndOffsetSkipMissingCells) {
  Grid g = filled(3, 2, {4, M, -2, 9, M, 0});
  float lo, hi;
  // Were missing cells counted, the minimum would be -9999 and not -2.
  EXPECT_EQ(g.getRange(lo, hi), 1);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 9);
  Range r;
  g.getRange(r);
  EXPECT_EQ(r.min, -2);
  EXPECT_EQ(r.max, 9);
  // The factor comes first and the offset second: 4 * 2 + 1 = 9 and -2 * 2 + 1 = -3. Missing cells
  // must stay exactly M, or they would turn into ordinary-looking numbers that no later test
  // recognises.
  EXPECT_EQ(g.scale(2), 1);
  EXPECT_EQ(g.offset(1), 1);
  EXPECT_EQ(g.getValue(0, 0), 9);
  EXPECT_EQ(g.getValue(1, 0), M);
  EXPECT_EQ(g.getValue(2, 0), -3);
  EXPECT_EQ(g.getValue(1, 1), M);
  Grid empty;
  // lo still holds -2 from the first call, so finding M shows that getRange stores missing limits
  // even when it answers 0.
  EXPECT_EQ(empty.getRange(lo, hi), 0);
  EXPECT_EQ(lo, M);
  EXPECT_EQ(empty.scale(2), 0);
  EXPECT_EQ(empty.offset(2), 0);
  EXPECT_EQ(empty.getAverage(), M);
}

TEST(GridStats, PrintStats) {
  Grid g = filled(2, 2, {1, M, 3, 5});
  // The average is 9 / 3 over the set cells. The Miss line appears because one cell is missing;
  // the full grid below prints none.
  EXPECT_EQ(ZOLTest::captureStdout([&] { g.printStats(); }),
            "Size: 2 2\nMax: 5.000000 Min: 1.000000 Ave: 3.000000\nMiss: 1\n");
  Grid full = filled(1, 2, {1, 2});
  EXPECT_EQ(ZOLTest::captureStdout([&] { full.printStats(); }),
            "Size: 1 2\nMax: 2.000000 Min: 1.000000 Ave: 1.500000\n");
}

// ---- labels

TEST(GridUnits, TheInfoLabelGetsTheUnitsInBrackets) {
  struct Case {
    const char* info;
    const char* expect;
  };
  // The label is cut at its first bracket, round or square, and the new units go there. Text
  // behind the bracket is lost with it: " at 2 m" goes along with "(K)".
  const Case cases[] = {
      {"", " [C]"},
      {"Temperature [K]", "Temperature [C]"},
      {"Temperature (K) at 2 m", "Temperature [C]"},
      {"Temperature", "Temperature [C]"},
      {"Temp [K] (x)", "Temp [C]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    Grid g;
    g.setInfo(c.info);
    EXPECT_EQ(g.setUnits("C"), 1);
    EXPECT_STREQ(g.getInfo(), c.expect);
    EXPECT_STREQ(g.getUnits(), "C");
  }
  Grid g;
  g.setInfo("Temperature [K]");
  // Empty and null units are refused before the label is touched, so the old brackets survive.
  EXPECT_EQ(g.setUnits(""), 0);
  EXPECT_EQ(g.setUnits(nullptr), 0);
  EXPECT_STREQ(g.getInfo(), "Temperature [K]");
}

TEST(GridUnits, NeverWritesPastTheLabel) {
  std::string full(89, 'x');
  std::string units(30, 'u');
  Grid g;
  g.setInfo(full.c_str());
  // The label already fills its 89 characters. The call still answers 1, but nothing can be
  // appended and the length must not grow.
  EXPECT_EQ(g.setUnits(units.c_str()), 1);
  EXPECT_EQ(StrLib::length(g.getInfo()), 89);
  Grid h;
  std::string label = std::string(70, 'x') + " [K]";
  h.setInfo(label.c_str());
  h.setUnits(units.c_str());
  // The old " [K]" goes first, leaving 70 characters. The opening " [" takes two, so 17 of the 30
  // unit characters fit, 70 + 2 + 17 = 89, and the closing bracket is cut off.
  EXPECT_EQ(std::string(h.getInfo()), std::string(70, 'x') + " [" + std::string(17, 'u'));
}

TEST(GridText, FieldsAreCut) {
  Grid g;
  std::string longText(200, 'a');
  g.setGenName(longText.c_str());
  g.setDatim(longText.c_str());
  g.setInfo(longText.c_str());
  EXPECT_EQ(StrLib::length(g.getGenName()), 19);
  EXPECT_EQ(StrLib::length(g.getDatim()), 49);
  EXPECT_EQ(StrLib::length(g.getInfo()), 89);
  // Null empties the label rather than leaving the 89 characters of the call before.
  g.setInfo(nullptr);
  EXPECT_STREQ(g.getInfo(), "");
}

// ---- copying

Grid described() {
  // The tests below repeat these settings as literals: model 84, grid 236, hour 1 and the height
  // level as 105 and 2 in the selector test, the label, date and 2 x 3 in the printouts. A change
  // here has to be carried into them.
  Grid g = filled(2, 3, {1, 2, 3, 4, 5, 6});
  g.setModel(84);
  g.setGenName("ruc4");
  g.setGridType(236);
  g.setType(2);
  g.setSource(7);
  g.setVersion(1);
  g.setInfo("Temperature [K]");
  g.setDatim("12Z 25 DEC 08");
  g.setForeTime(ForeTime(ForeTime::FORE, 1, Const::MISS));
  g.setLevel(Level(Level::HAG, 2));
  return g;
}

// Compares the header and nothing of the arrays; callers check values and allocated shape
// themselves. Forecast time, level and variable are covered through the GridSpec at the end.
void expectSameDescription(const Grid& a, const Grid& b) {
  EXPECT_EQ(a.getModel(), b.getModel());
  EXPECT_STREQ(a.getGenName(), b.getGenName());
  EXPECT_EQ(a.getGridType(), b.getGridType());
  EXPECT_EQ(a.getType(), b.getType());
  EXPECT_EQ(a.getSource(), b.getSource());
  EXPECT_EQ(a.getVersion(), b.getVersion());
  EXPECT_STREQ(a.getInfo(), b.getInfo());
  EXPECT_STREQ(a.getDatim(), b.getDatim());
  EXPECT_EQ(a.getNx(), b.getNx());
  EXPECT_EQ(a.getNy(), b.getNy());
  EXPECT_TRUE(GridSpec::equal(a.getSpec(), b.getSpec()));
}

TEST(GridCopy, CopyAndAssignmentCarryTheModelNumber) {
  Grid a = described();
  Grid b(a);
  expectSameDescription(a, b);
  EXPECT_EQ(b.getModel(), 84);
  // The target starts with another size and model, so the assignment has to replace an existing
  // array: 25 cells become 6.
  Grid c(5, 5);
  c.setModel(7);
  c = a;
  EXPECT_EQ(c.getModel(), 84);
  expectSameDescription(a, c);
  EXPECT_EQ(c.getDataSize(), 6);
  EXPECT_EQ(c.getValue(1, 2), 6);
  // Deep: the copy's values are its own.
  c.setValue(1, 2, 60);
  EXPECT_EQ(a.getValue(1, 2), 6);
  // The reference names the same object. An assignment that released its own array before copying
  // would lose the 60 written above.
  const Grid& same = c;
  c = same;  // self-assignment keeps everything
  EXPECT_EQ(c.getValue(1, 2), 60);
}

TEST(GridCopy, CopyDataCopiesWhatTheSourceAllocated) {
  Grid a = filled(2, 2, {1, 2, 3, 4});
  a.allocLocate();
  a.setLocate(1, 1, Point(3, 4));
  a.setSize(40, 40);  // header changed after allocation
  Grid b;
  EXPECT_EQ(b.copyData(a), 1);
  // Four cells, not the 1600 of the header: the copy is sized by the source's array. Taking the
  // header's size would read far beyond it.
  EXPECT_EQ(b.getDataSize(), 4);
  EXPECT_EQ(b.getValue(1, 1), 4);
  EXPECT_EQ(b.getValue(39, 39), M);
  Point p;
  EXPECT_EQ(b.getLocate(1, 1, p), 1);
  EXPECT_EQ(p.y, 4);
  // The copy constructor keeps the mismatch as it is, a header of 40 over rows of 2, and (0,1)
  // still finds the third value.
  Grid c(a);
  EXPECT_EQ(c.getNx(), 40);
  EXPECT_EQ(c.getDataNx(), 2);
  EXPECT_EQ(c.getValue(0, 1), 3);
  // A source without arrays leaves the target without arrays.
  Grid empty;
  // Copying nothing counts as success, and the arrays c held before are dropped, so no old values
  // stay under a new source.
  EXPECT_EQ(c.copyData(empty), 1);
  EXPECT_FALSE(c.isData());
  EXPECT_FALSE(c.isLocate());
}

TEST(GridCopy, CopyInfoLeavesTheArrays) {
  Grid a = described();
  Grid b = filled(1, 2, {8, 9});
  // The target is the first argument and the source the second. Afterwards b has a 2 x 3 header
  // over its own 1 x 2 array.
  EXPECT_EQ(Grid::copyInfo(b, a), 1);
  expectSameDescription(a, b);
  EXPECT_EQ(b.getDataNx(), 1);
  EXPECT_EQ(b.getValue(0, 1), 9);
}

TEST(GridCopy, InitClearsTheDescriptionAndTheVariable) {
  Grid g = described();
  g.allocLocate();
  g.init();
  EXPECT_FALSE(g.isData());
  EXPECT_FALSE(g.isLocate());
  EXPECT_EQ(g.getModel(), Const::MISS);
  EXPECT_EQ(g.getNx(), Const::MISS);
  EXPECT_STREQ(g.getInfo(), "");
  // The level, time and variable have to be cleared along with the sizes, or a reused grid would
  // still match the selector of its former field.
  GridSpec s = g.getSpec();
  EXPECT_FALSE(s.isSet());
  EXPECT_EQ(s.ltype, Const::MISS);
  EXPECT_EQ(s.time, Const::MISS);
  EXPECT_EQ(g.getForeTime().type, Const::MISS);
}

// ---- description

class GridSelector : public ZOLTest::VarTableFixture {};

TEST_F(GridSelector, TheSpecOfAGridFitsTheSelectorThatNamesIt) {
  Grid g = described();
  VarSpec v = g.getVarSpec();
  // The name is looked up in the fixture's variable table and becomes index 11, which the spec
  // shows further down.
  v.setVar("temp");
  g.setVar(v);
  GridSpec s;
  // Filled in beforehand with things a grid does not know: the number, the units and a second
  // variable. getSpec(s) must overwrite the model, grid, time, level and first variable and leave
  // these alone.
  s.num = 3;
  s.setUnits("C");
  s.setVar(1, 52);
  EXPECT_EQ(g.getSpec(s), 1);
  EXPECT_EQ(s.model, 84);
  EXPECT_EQ(s.type, 236);
  EXPECT_EQ(s.time, 1);
  EXPECT_EQ(s.ltype, 105);
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.var[0], 11);
  EXPECT_EQ(s.num, 3);  // kept
  EXPECT_EQ(s.var[1], 52);
  EXPECT_STREQ(s.units, "C");
  // The selector text names a time, a level and a variable but no model or grid. It still fits a
  // grid that has both, so unset parts of a selector do not count against it.
  EXPECT_TRUE(GridSpec::equal(GridSpec("1hr:2m_ag:temp"), g.getSpec()));
  EXPECT_FALSE(GridSpec::equal(GridSpec("1hr:2m_ag:relh"), g.getSpec()));
}

TEST(GridDescription, PrintAndPrintInfo) {
  Grid g = described();
  Variable v("tmpc", "K");
  v.setInd(11);
  // Replaces the variable alone: the time and the level set in described() still appear in both
  // printouts.
  g.setVar(v);
  EXPECT_EQ(ZOLTest::captureStdout([&] { g.print(); }),
            "Date: 12Z 25 DEC 08\nInfo: Temperature [K]\n"
            "Time: 1 1hr Level: 105 2 2m_ag Variable: tmpc [K] Size: 2 x 3\n"
            "Domain: xy:0.000000:0.000000:::,0.000000,0.000000,2,3,1.000000,1.000000\n");
  EXPECT_EQ(ZOLTest::captureStdout([&] { g.printInfo(); }),
            "Model: ruc4 Grid: 236 Time: 1 1hr Level: 105 2 2m_ag Variable: 11 tmpc [K]\n");
}

TEST(GridDescription, SizeDomainAndDates) {
  Grid g;
  g.setSize(4, 3);
  // A size without a domain gives a plain plane of that many columns and rows; the projection set
  // afterwards brings its own 7 x 5.
  EXPECT_EQ(g.getDomainVal().nx, 4);
  EXPECT_EQ(g.getProj(), DomainVal::XY);
  DomainVal dv;
  dv.proj = DomainVal::PSTEREO;
  dv.plat = 60;
  dv.plon = -98;
  dv.nx = 7;
  dv.ny = 5;
  dv.dx = dv.dy = 0.5f;
  dv.clat = 40;
  dv.clon = -98;
  g.setDomain(dv);
  EXPECT_EQ(g.getNx(), 7);
  EXPECT_EQ(g.getNy(), 5);
  EXPECT_EQ(g.getProj(), DomainVal::PSTEREO);
  EXPECT_EQ(g.getDx(), 0.5f);
  Date run(2008, 12, 25, 12, 0, 0);
  g.setDate(run);
  g.setForeTime(ForeTime(ForeTime::FORE, 12, Const::MISS));
  // 12 hours are 12 * 3600 = 43200 seconds. The valid date is the run plus the forecast, 12Z on
  // the 25th plus 12 hours = 00Z on the 26th, and computing it leaves the run date unchanged.
  EXPECT_EQ(g.getForeSeconds(), 43200);
  EXPECT_EQ(g.getForeHours(), 12);
  Date valid = g.getValidDate();
  EXPECT_EQ(valid.day, 26);
  EXPECT_EQ(valid.hour, 0);
  EXPECT_EQ(g.getDate().day, 25);
}

}  // namespace
