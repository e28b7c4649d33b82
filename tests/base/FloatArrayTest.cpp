/*
 * Checks a growable float array and a pair of minimum and maximum. The array keeps its count and
 * its capacity apart: add and set raise the count and enlarge the storage when needed, while -9999
 * marks skipped elements and answers reads outside the count. The pair gives -9999 as its span
 * when an end is missing.
 */
#include <gtest/gtest.h>

#include "base/FloatArray.h"
#include "base/Range.h"

using ZOL::FloatArray;
using ZOL::Range;

TEST(FloatArray, GrowsByTenWhenFull) {
  FloatArray a;
  EXPECT_EQ(a.getMax(), 25);
  for (int i = 0; i < 25; i++) a.add((float)i);
  EXPECT_EQ(a.getMax(), 25);
  a.add(25);
  EXPECT_EQ(a.getMax(), 35);
  EXPECT_EQ(a.getNum(), 26);
  EXPECT_EQ(a.get(25), 25.0f);
  EXPECT_EQ(a.get(0), 0.0f);
}

TEST(FloatArray, IndexesFromBothEnds) {
  FloatArray empty;
  EXPECT_EQ(empty.get(-1), -9999.0f);
  EXPECT_EQ(empty.get(0), -9999.0f);
  FloatArray a(3);
  a.add(1.5f);
  a.add(2.5f);
  a.add(3.5f);
  struct Case {
    int i;
    float expect;
  };
  // Negative indexes count from the end, so with 3 elements -1 is the last, -3 the first and -4 is
  // outside. The last case is the smallest int, written as a difference because 2147483648 does
  // not fit an int.
  const Case cases[] = {{0, 1.5f}, {2, 3.5f}, {3, -9999.0f}, {-1, 3.5f}, {-3, 1.5f}, {-4, -9999.0f},
                        {-2147483647 - 1, -9999.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(a.get(c.i), c.expect);
    float v = 42.0f;
    EXPECT_EQ(a.get(c.i, v), c.expect == -9999.0f ? 0 : 1);
    EXPECT_EQ(v, c.expect == -9999.0f ? 42.0f : c.expect) << "unchanged outside";
  }
}

TEST(FloatArray, SetGrowsToAnyIndexAndFillsTheGap) {
  FloatArray a(2);
  // Unlike get, set does not count from the end.
  EXPECT_EQ(a.set(-1, 1.0f), 0);
  EXPECT_EQ(a.set(0, 1.0f), 1);
  EXPECT_EQ(a.set(2, 3.0f), 1);
  // Index 2 needs 3 places, and 2 + 10 = 12 covers them.
  EXPECT_EQ(a.getMax(), 12) << "one step of ten";
  EXPECT_EQ(a.getNum(), 3);
  EXPECT_EQ(a.get(1), -9999.0f) << "skipped elements are missing";
  EXPECT_EQ(a.set(100, 7.0f), 1);
  EXPECT_GE(a.getMax(), 101);
  EXPECT_EQ(a.getNum(), 101);
  for (int i = 3; i < 100; i++) ASSERT_EQ(a.get(i), -9999.0f) << i;
  EXPECT_EQ(a.get(100), 7.0f);
  EXPECT_EQ(a.set(1, 2.0f), 1);
  EXPECT_EQ(a.getNum(), 101) << "setting inside keeps the count";
  EXPECT_EQ(a.get(1), 2.0f);
  FloatArray none(0);
  EXPECT_EQ(none.add(5.0f), 1);
  EXPECT_EQ(none.get(-1), 5.0f);
}

TEST(FloatArray, OffsetExpandCopyAndPrint) {
  FloatArray a(5);
  a.add(1.0f);
  a.add(2.0f);
  EXPECT_EQ(a.offset(1, 0.5f), 1);
  EXPECT_EQ(a.get(1), 2.5f);
  // offset changes only elements inside the count: index 2 is within the capacity of 5 but has no
  // element yet.
  EXPECT_EQ(a.offset(2, 1.0f), 0);
  EXPECT_EQ(a.offset(-1, 1.0f), 0);
  EXPECT_EQ(a.expand(4), 0);
  EXPECT_EQ(a.getMax(), 5);
  EXPECT_EQ(a.expand(50), 1);
  EXPECT_EQ(a.getMax(), 50);
  EXPECT_EQ(a.get(1), 2.5f) << "elements kept";
  FloatArray b(a);
  a.set(0, 9.0f);
  EXPECT_EQ(b.get(0), 1.0f) << "copies are deep";
  FloatArray c;
  c = b;
  EXPECT_EQ(c.getNum(), 2);
  testing::internal::CaptureStdout();
  c.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.000000\n2.500000\n");
  // init() empties the array and keeps its capacity; init(3) sets a new one.
  c.init();
  EXPECT_EQ(c.getNum(), 0);
  EXPECT_EQ(c.getMax(), 50);
  c.init(3);
  EXPECT_EQ(c.getMax(), 3);
}

TEST(Range, SpanAndMissingEnds) {
  EXPECT_EQ(Range(3, 1).getRange(), -2.0f) << "not ordered";
  EXPECT_EQ(Range(1, 4).getRange(), 3.0f);
  EXPECT_EQ(Range().getRange(), -9999.0f);
  EXPECT_EQ(Range(-9999, 5).getRange(), -9999.0f);
  Range r;
  EXPECT_EQ(r.getMin(), -9999.0f);
  r.set(2, 8);
  EXPECT_EQ(r.getRange(), 6.0f);
  testing::internal::CaptureStdout();
  r.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Min: 2.000000 Max: 8.000000\n");
}
