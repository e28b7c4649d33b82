/*
 * Checks the small coordinate records and the growable list of plane points that the geometry code
 * builds on. The records are tested for missing values at the start, for what their setters keep
 * and for their printed form. The list is tested for index rules, growth, copying and polygon
 * queries, with the public arrays x and y and the counters num and max read directly. Many steps
 * continue from the list left by the step before, so their order matters.
 */
#include "geo/Points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geo/Angle.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "geo/Rect.h"
#include "support/TestSupport.h"

using ZOL::Angle;
using ZOL::EarthPoint;
using ZOL::GridPoint;
using ZOL::Point;
using ZOL::Points;
using ZOL::Rect;

namespace {

// The value of an unset coordinate. A float holds it exactly, so EXPECT_EQ is enough.
constexpr float kMiss = -9999;

using ZOLTest::captureStdout;

Points list(std::initializer_list<std::pair<float, float>> pts) {
  Points p;
  for (const auto& xy : pts) p.add(xy.first, xy.second);
  return p;
}

TEST(Records, StartMissingAndPrint) {
  EarthPoint e;
  EXPECT_EQ(e.lat, kMiss);
  EXPECT_EQ(e.lon, kMiss);
  EXPECT_EQ(e.elev, kMiss);
  EarthPoint two(40, -100);
  EXPECT_EQ(two.elev, kMiss);
  two.set(41, -101);
  // The elevation is printed only when it is set, hence two numbers here and three further down.
  EXPECT_EQ(captureStdout([&] { two.print(); }), "41.000000,-101.000000\n");
  two.setElev(1600);
  two.set(42, -102);  // keeps the elevation
  EXPECT_EQ(captureStdout([&] { two.print(); }), "42.000000,-102.000000,1600.000000\n");

  Point p(1, 2);
  EXPECT_EQ(p.z, kMiss);
  EXPECT_EQ(captureStdout([&] { p.print(); }), "1.000000,2.000000\n");
  p.set(3, 4, 5);
  p.offset(1, -1);
  EXPECT_EQ(captureStdout([&] { p.print(); }), "4.000000,3.000000,5.000000\n");
  // A quarter of the way: x = 0 + 0.25 * 10 = 2.5 and y = 10 + 0.25 * 10 = 12.5. z is not
  // interpolated; it comes out missing even though both ends have 7.
  Point m = Point::interp(Point(0, 10, 7), Point(10, 20, 7), 0.25f);
  EXPECT_FLOAT_EQ(m.x, 2.5f);
  EXPECT_FLOAT_EQ(m.y, 12.5f);
  EXPECT_EQ(m.z, kMiss);

  GridPoint g;
  EXPECT_EQ(g.gx, kMiss);
  g.set(1.5f, 2);
  g.offset(1, 1);
  EXPECT_EQ(captureStdout([&] { g.print(); }), "2.500000,3.000000\n");

  Angle a;
  EXPECT_EQ(a.ang, kMiss);
  // Takes radians and stores the sine and cosine along with the angle.
  a.set(M_PI / 6);
  EXPECT_NEAR(a.sin, 0.5, 1e-15);
  EXPECT_NEAR(a.cos, std::sqrt(3.0) / 2, 1e-15);
  EXPECT_EQ(captureStdout([&] { a.print(); }), "Ang: 0.523599 Sin: 0.500000 Cos: 0.866025\n");
}

TEST(Records, RectOrdersItsCorners) {
  Rect r(5, 1, 2, 4);
  EXPECT_EQ(r.xmin, 2);
  EXPECT_EQ(r.xmax, 5);
  EXPECT_EQ(r.ymin, 1);
  EXPECT_EQ(r.ymax, 4);
  EXPECT_EQ(captureStdout([&] { r.print(); }), "X: 2.000000 5.000000 Y: 1.000000 4.000000\n");
  Rect unset;
  EXPECT_EQ(unset.xmin, kMiss);
}

TEST(Points, IndexingFromEitherEnd) {
  Points p = list({{1, 1}, {2, 2}, {3, 3}});
  Point q(0, 0, 9);
  // For get a negative index counts from the end, so with three points -1 is the last and -4 is
  // out of range. A refused get leaves the caller's point unchanged.
  EXPECT_EQ(p.get(-1, q), 1);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.z, 9);  // kept
  Point r(7, 7);
  EXPECT_EQ(p.get(3, r), 0);
  EXPECT_EQ(r.x, 7);
  EXPECT_EQ(p.get(-4, r), 0);
  EXPECT_EQ(p.get(5).x, kMiss);

  // insert moves an index that is out of range to the nearer end: 99 appends and -5 goes to the
  // front.
  EXPECT_EQ(p.insert(99, 4, 4), 1);
  EXPECT_EQ(p.num, 4);
  EXPECT_EQ(p.x[3], 4);
  EXPECT_EQ(p.insert(-5, 0, 0), 1);
  EXPECT_EQ(p.x[0], 0);
  EXPECT_EQ(p.x[1], 1);

  // The list now has five points, so 5 is one past the end. Unlike get, set does not count back
  // from the end and refuses -1.
  EXPECT_EQ(p.set(5, 9, 9), 0);
  EXPECT_EQ(p.set(-1, 9, 9), 0);
  EXPECT_EQ(p.remove(5), 0);
  EXPECT_EQ(p.remove(0), 1);
  EXPECT_EQ(p.num, 4);
  EXPECT_EQ(p.x[0], 1);
  EXPECT_EQ(p.offset(4, 1, 1), 0);
  EXPECT_EQ(p.offset(0, 1, 1), 1);
  EXPECT_EQ(p.x[0], 2);
  EXPECT_EQ(p.add(7), 0);
  // add with one int appends a copy of the point at that index: x is 2, 2, 3, 4 here, so x[1] = 2
  // becomes x[4].
  EXPECT_EQ(p.add(1), 1);
  EXPECT_EQ(p.x[4], 2);
  EXPECT_EQ(p.getX(10), kMiss);
  EXPECT_EQ(captureStdout([&] { list({{1, 2}}).print(); }), "0 1.000000,2.000000\n");
}

TEST(Points, Growth) {
  struct Case {
    int capacity;
    bool byPoint;
    int after;
    const char* why;
  };
  const Case cases[] = {
      {25, true, 35, "add(Point) grows by 10"},
      {25, false, 37, "add(x, y) grows by half"},
      {0, false, 10, "half of nothing is nothing: 10 instead"},
      {1, false, 11, "half of one rounds to nothing"},
      {0, true, 10, "add(Point) from nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Points p(c.capacity);
    // Adds one point more than the capacity, which forces exactly one growth: 25 becomes 25 + 10 =
    // 35 or 25 + 12 = 37.
    for (int i = 0; i <= c.capacity; i++) {
      if (c.byPoint)
        ASSERT_EQ(p.add(Point(float(i), float(-i))), 1);
      else
        ASSERT_EQ(p.add(float(i), float(-i)), 1);
    }
    EXPECT_EQ(p.max, c.after);
    EXPECT_EQ(p.num, c.capacity + 1);
    // The values must survive the move to larger arrays.
    for (int i = 0; i <= c.capacity; i++) EXPECT_EQ(p.y[i], -i);
  }
  Points empty(0);
  EXPECT_EQ(empty.insert(0, 1, 2), 1);
  EXPECT_EQ(empty.num, 1);
}

TEST(Points, CopiesAndRanges) {
  Points p = list({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  Points q(p);
  EXPECT_EQ(q.num, 4);
  EXPECT_EQ(q.max, 4);
  q.set(0, 9, 9);
  EXPECT_EQ(p.x[0], 1);  // deep

  const Points& same = p;
  p = same;  // self-assignment keeps the list
  EXPECT_EQ(p.num, 4);
  EXPECT_EQ(p.x[3], 4);

  Points part;
  EXPECT_EQ(part.copy(p, 1, 2), 1);
  EXPECT_EQ(part.num, 2);
  EXPECT_EQ(part.x[0], 2);
  EXPECT_EQ(part.copy(p, 3, 2), 0);   // runs past the end
  EXPECT_EQ(part.copy(p, -1, 2), 0);
  EXPECT_EQ(part.copy(p, 1, -1), 0);
  EXPECT_EQ(part.num, 2);  // unchanged by the refusals
  // Source and target are the same list, so the points must be taken before the old ones are
  // dropped; 3 and 4 remain.
  EXPECT_EQ(p.copy(p, 2, 2), 1);  // a part of itself
  EXPECT_EQ(p.num, 2);
  EXPECT_EQ(p.x[0], 3);

  EXPECT_EQ(p.expand(1), 0);
  EXPECT_EQ(p.expand(50), 1);
  EXPECT_EQ(p.max, 50);
  EXPECT_EQ(p.y[1], 4);
  EXPECT_EQ(p.init(-1), 0);
  // init empties the list as well as setting its capacity.
  EXPECT_EQ(p.init(3), 1);
  EXPECT_EQ(p.num, 0);
  EXPECT_EQ(p.max, 3);
}

TEST(Points, CrossingTest) {
  Points closed = list({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  // Lacks the closing point. within does not add the edge from (0, 1) back to (0, 0), so the same
  // centre point that is inside the closed square gives 0.
  Points open = list({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  struct Case {
    // A reference, so the lists must outlive the table.
    const Points& poly;
    Point p;
    int inside;
    const char* why;
  };
  const Case cases[] = {
      {closed, Point(0.5f, 0.5f), 1, "inside the closed square"},
      {open, Point(0.5f, 0.5f), 0, "the open square crosses only its right edge"},
      {closed, Point(1.5f, 0.5f), 0, "right of the square"},
      {closed, Point(-0.5f, 0.5f), 0, "left of the square"},
      {closed, Point(0.5f, 1.5f), 0, "above"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.poly.within(c.p), c.inside);
  }
  EXPECT_EQ(list({{0, 0}}).within(Point(0, 0)), 0);
}

TEST(Points, CentroidAndCenter) {
  Points square = list({{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}});
  Point c;
  EXPECT_EQ(square.getCentroid(c), 1);
  EXPECT_FLOAT_EQ(c.x, 2);
  EXPECT_FLOAT_EQ(c.y, 1);
  Points none;
  // An empty list counts as success with a centroid of (0, 0), whereas getCenter refuses a list
  // that encloses nothing.
  EXPECT_EQ(none.getCentroid(c), 1);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);

  // A U whose box centre lies in the notch: the answer is in the bottom bar.
  Points u = list({{0, 0}, {10, 0}, {10, 4}, {8, 4}, {8, 1}, {2, 1}, {2, 4}, {0, 4}, {0, 0}});
  EXPECT_EQ(u.within(Point(5, 2)), 0);
  // The box centre is (5, 2). The walk along y at x = 5 finds the bar from 0 to 1, whose middle is
  // 0.5.
  EXPECT_EQ(u.getCenter(c), 1);
  EXPECT_EQ(u.within(c), 1);
  EXPECT_FLOAT_EQ(c.x, 5);
  EXPECT_FLOAT_EQ(c.y, 0.5f);

  // The same shape on its side (taller than wide): the walk runs along x.
  Points c_shape = list({{0, 0}, {4, 0}, {4, 2}, {1, 2}, {1, 8}, {4, 8}, {4, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(c_shape.getCenter(c), 1);
  EXPECT_EQ(c_shape.within(c), 1);
  EXPECT_FLOAT_EQ(c.y, 5);

  EXPECT_EQ(square.getCenter(c), 1);
  EXPECT_FLOAT_EQ(c.x, 2);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_EQ(list({{0, 0}, {1, 1}}).getCenter(c), 0);
  // A refusal overwrites the point from the call before with missing values.
  EXPECT_EQ(c.x, kMiss);
}

}  // namespace
