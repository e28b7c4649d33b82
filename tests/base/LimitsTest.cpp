/*
 * Checks the limits on grid size and on deflate output with tables of cases that sit on a bound
 * and one step past it.
 */
#include <gtest/gtest.h>

#include "base/Limits.h"

using ZOL::Limits;

TEST(Limits, SizesAtTheCap) {
  struct Case {
    int64_t w, h;
    bool allowed;
    const char* why;
  };
  // Worked out here and not taken from Limits, so that a changed constant fails the test; 2^28 is
  // 268435456, or 16384 squared.
  const int64_t cap = int64_t(1) << 28;
  const Case cases[] = {
      {1, 1, true, "one cell"},
      {16384, 16384, true, "exactly 2^28 cells"},
      {16384, 16385, false, "one row over"},
      {cap, 1, true, "one row of 2^28"},
      {cap + 1, 1, false, "one row too long"},
      {int64_t(1) << 40, int64_t(1) << 40, false, "a product that would overflow 64 bits as well"},
      {0, 10, false, "no columns"},
      {10, -1, false, "negative rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Limits::isSizeAllowed(c.w, c.h), c.allowed);
  }
  EXPECT_EQ(Limits::kMaxCells, cap);
  EXPECT_EQ(Limits::kMaxBytes, 4 * cap);
}

TEST(Limits, DeflateExpansionBound) {
  struct Case {
    int64_t compressed, output;
    bool possible;
    const char* why;
  };
  // The bound is compressed times 1032, so 10 octets give 10320; for INT64_MAX / 2 that product
  // would not fit in 64 bits.
  const Case cases[] = {
      {10, 10320, true, "1032 to one at most"},
      {10, 10321, false, "one octet more than deflate can give"},
      {0, 1, false, "nothing compressed gives nothing"},
      {-1, int64_t(1) << 40, true, "a length not known bounds nothing"},
      {INT64_MAX / 2, INT64_MAX, true, "no overflow in the product"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Limits::canInflateTo(c.compressed, c.output), c.possible);
  }
}
