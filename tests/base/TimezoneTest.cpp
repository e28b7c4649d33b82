/*
 * Checks how a zone text is split into a clock sign, a name and an offset, and that an empty or
 * null text clears a zone set before.
 */
#include "base/Timezone.h"

#include <gtest/gtest.h>

#include "base/Const.h"

using ZOL::Timezone;

TEST(Timezone, ZoneTexts) {
  // The leading sign gives pm: -1, 1, or 0 without one. The offset is in seconds, hours times
  // 3600, so 5.5 gives 19800.
  struct Case { const char* text; int answer; const char* name; int pm; int offset; const char* why; };
  const Case cases[] = {
      {"-CST:-6", 1, "CST", -1, -21600, "12-hour clock with the UTC time in brackets"},
      {"+EST:-5", 1, "EST", 1, -18000, "12-hour clock"},
      {"CST:-6", 1, "CST", 0, -21600, "24-hour clock"},
      {"IST:5.5", 1, "IST", 0, 19800, "fractional hours"},
      {"UTC", 1, "UTC", 0, 0, "no offset given"},
      {"AKST:-9", 1, "AKST", 0, -32400, "four characters"},
      {"ABCDE:5", 1, "ABCD", 0, 0, "a longer name keeps four characters and loses its offset"},
      {"-", 1, "", -1, 0, "a sign alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Timezone z;
    EXPECT_EQ(z.set(c.text), c.answer);
    EXPECT_STREQ(z.getName(), c.name);
    EXPECT_EQ(z.getPM(), c.pm);
    EXPECT_EQ(z.getOffset(), c.offset);
    EXPECT_TRUE(z.isSet());
  }
}

TEST(Timezone, EmptyTextLeavesZoneUnset) {
  Timezone unset;
  EXPECT_FALSE(unset.isSet());
  EXPECT_EQ(unset.getOffset(), ZOL::Const::MISS);
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    // Each pass starts from a zone already set, so the checks prove that name and sign are
    // cleared, not merely never filled.
    Timezone z("-CST:-6");
    EXPECT_EQ(z.set(text), 0);
    EXPECT_FALSE(z.isSet());
    EXPECT_STREQ(z.getName(), "");
    EXPECT_EQ(z.getPM(), 0);
  }
  testing::internal::CaptureStdout();
  Timezone("-CST:-6").print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CST -1 -21600\n");
}
