/*
 * Checks that DateTool turns Date values into text and text back into Date values, and that it
 * handles forecast hours, minute counts and the current time. Most tests walk a table of inputs
 * and expected strings, with SCOPED_TRACE naming the failing row. The helpers reduce both
 * directions to plain strings: one writes a label, one reads a label, and one prints the raw
 * fields for comparison. The round trip chains them, so a change to a written form must be matched
 * in the reader. Missing parts of a date are a rule of their own here: they shorten a label and
 * must come back as missing.
 */
#include "base/DateTool.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "base/Const.h"
#include "base/Date.h"
#include "base/ForeTime.h"
#include "base/String.h"
#include "base/Timezone.h"

using ZOL::Date;
using ZOL::DateTool;
using ZOL::DateVal;
using ZOL::ForeTime;
using ZOL::String;
using ZOL::Timezone;

namespace {

// Stands for a part that is not set, in the int and the float arguments alike; it shows up as
// -9999 in the strings that the decoding tests expect.
constexpr int M = ZOL::Const::MISS;

// Prints the numbers unpadded and missing parts as they are stored, so a date without minutes
// reads "2008/12/25 12:-9999:-9999" and a lost field cannot pass unnoticed. The zone is not
// printed, so it needs checks of its own.
std::string fields(const DateVal& v) {
  std::ostringstream o;
  o << v.year << "/" << v.month << "/" << v.day << " " << v.hour << ":" << v.min << ":" << v.sec;
  return o.str();
}

// Takes the prefix last, unlike createLabel, so that most calls can leave it out. The status is
// dropped; tests that care about it call createLabel themselves. The text is copied into the
// returned string because the local String ends here.
std::string label(const Date& d, const Timezone& zone, int flags = 0, const char* prefix = nullptr) {
  String out;
  DateTool::createLabel(prefix, d, zone, flags, out);
  return out.get();
}

// Expects 1 for whatever text is given, including "" and text without a date, so the status does
// not tell whether a date was found; only the fields do.
std::string decoded(const char* text) {
  Date d;
  EXPECT_EQ(DateTool::decode(text, d), 1);
  return fields(d);
}

}  // namespace

// The parts that are set choose the form: a missing hour drops the time, a missing day leaves
// month and year, and a missing year suppresses the weekday even with flag 1, since a weekday
// cannot be worked out without it.
TEST(DateTool, LabelForms) {
  Timezone utc;
  struct Case { Date date; int flags; const char* expect; const char* why; };
  const Case cases[] = {
      {Date(2008, 12, 25, 12, M, M), 0, "12Z 25 DEC 08", "hour"},
      {Date(2009, 1, 5, 12, 30, M), 0, "1230Z  5 JAN 09", "hour and minute; the day is padded"},
      {Date(2008, 12, 25, 12, 30, 5.4f), 0, "12:30:05Z 25 DEC 08", "with seconds, rounded"},
      {Date(2008, 12, 25, M, M, M), 0, "25 DEC 08", "no hour"},
      {Date(2008, 12, M, M, M, M), 0, "DEC 08", "no day"},
      {Date(2008, M, M, M, M, M), 0, "08", "no month"},
      {Date(2008, 12, 25, 12, M, M), 1, "12Z THU 25 DEC 08", "with the weekday"},
      {Date(2008, 12, 25, 12, 30, M), 1, "1230Z THU 25 DEC 08", "weekday and minute"},
      {Date(2008, 12, 25, M, M, M), 1, "THU 25 DEC 08", "weekday without hour"},
      {Date(M, 12, 25, 12, M, M), 1, "12Z 25 DEC", "no year: none written, and no weekday"},
      {Date(M, 12, 25, M, M, M), 0, "25 DEC", "no year, no hour"},
      {Date(M, 12, M, M, M, M), 0, "DEC", "month alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String out;
    EXPECT_EQ(DateTool::createLabel(nullptr, c.date, utc, c.flags, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
  // Starts with old text to prove that a refused label empties the output instead of leaving what
  // was there.
  String out("old");
  EXPECT_EQ(DateTool::createLabel(Date(), out), 0) << "an unset date";
  EXPECT_STREQ(out.get(), "");
  // Success with an empty text is possible: the date counts as set through its time alone, so a
  // caller cannot take 1 to mean that there is something to show.
  Date time;
  time.setTime(12, 0, 0);
  EXPECT_EQ(DateTool::createLabel(time, out), 1);
  EXPECT_STREQ(out.get(), "") << "a time of day has no year, month or day to show";
  EXPECT_EQ(label(Date(2008, 12, 25, 12, M, M), utc, 0, "ruc4"), "ruc4 12Z 25 DEC 08");
}

TEST(DateTool, LabelsInZones) {
  Date d(2008, 12, 25, 12, M, M);
  struct Case { const char* zone; Date date; const char* expect; };
  // The sign before the zone name picks the clock: "+" gives AM and PM, "-" adds the UTC time in
  // brackets, and no sign gives 24 hours. Dates go in as UTC and are shifted first, so 03Z on the
  // 25th less 6 hours is 21CST on the 24th, and 06Z becomes 12 AM. Without an hour nothing is
  // shifted and no zone is written. In the 24-hour form a blank precedes the zone only when
  // minutes are shown.
  const Case cases[] = {
      {"+CST:-6", d, "6 AM CST 25 DEC 08"},
      {"-CST:-6", d, "6 AM CST [12Z] 25 DEC 08"},
      {"CST:-6", d, "06CST 25 DEC 08"},
      {"CST:-6", Date(2008, 12, 25, 12, 30, M), "0630 CST 25 DEC 08"},
      {"CST:-6", Date(2008, 12, 25, 12, 30, 5), "06:30:05 CST 25 DEC 08"},
      {"+CST:-6", Date(2008, 12, 25, 19, 5, M), "1:05 PM CST 25 DEC 08"},
      {"-CST:-6", Date(2008, 12, 25, 19, 5, 9), "1:05:09 PM CST [190509Z] 25 DEC 08"},
      {"-CST:-6", Date(2008, 12, 25, 18, 30, M), "12:30 PM CST [1830Z] 25 DEC 08"},
      {"+CST:-6", Date(2008, 12, 26, 6, M, M), "12 AM CST 26 DEC 08"},
      {"CST:-6", Date(2008, 12, 25, 3, M, M), "21CST 24 DEC 08"},
      {"CST:-6", Date(2008, 12, 25, M, M, M), "25 DEC 08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    EXPECT_EQ(label(c.date, Timezone(c.zone)), c.expect);
  }
}

TEST(DateTool, DecodeLabels) {
  struct Case { const char* text; const char* expect; const char* why; };
  // Several rows guard against a form matching too early or in the wrong place. In "ruc4 12Z 25
  // DEC 08" the 4 must be taken neither for part of the hour nor for an hour with 12 as its
  // minutes. "12 25 12 08" is read as hour, day, month, year.
  const Case cases[] = {
      {"12Z 25 DEC 08", "2008/12/25 12:-9999:-9999", "first form; 08 is 2008"},
      {"1230Z 25 DEC 08", "2008/12/25 12:30:-9999", "hour and minute"},
      {"1230Z  5 JAN 09", "2009/1/5 12:30:-9999", "padded day"},
      {"12:30:05Z 25 DEC 2008", "2008/12/25 12:30:5", "seconds, four-digit year"},
      {"12:30:05Z 25 DEC 08", "2008/12/25 12:30:5", "seconds, two-digit year"},
      {"ruc4 analysis for 12Z THU 25 DEC 08", "2008/12/25 12:-9999:-9999", "caption with weekday"},
      {"x 930Z 25 DEC 2008", "2008/12/25 9:30:-9999", "hour padded with a blank"},
      {"25 DEC 08", "2008/12/25 -9999:-9999:-9999", "no hour"},
      {"12 25 12 08", "2008/12/25 12:-9999:-9999", "numeric month"},
      {"ruc4 12 hour valid 1230Z FRI 26 DEC 08", "2008/12/26 12:30:-9999", "weekday and minute"},
      {"12:30:05Z THU 25 DEC 2008", "2008/12/25 12:30:5", "weekday and seconds"},
      {"ruc4 12Z THU 25 DEC 08", "2008/12/25 12:-9999:-9999", "a digit before the hour is no minute form"},
      {"ruc4 12Z 25 DEC 08", "2008/12/25 12:-9999:-9999", "a name ending in a digit: the hour starts a word"},
      {"ruc4 12Z 25 DEC 2008", "2008/12/25 12:-9999:-9999", "the same with a four-digit year"},
      {"eta12 1230Z 25 DEC 08", "2008/12/25 12:30:-9999", "a digit-ended name before hour and minute"},
      {"12 25 11 08 x 1230Z 25 DEC YYYY", "2008/11/25 12:-9999:-9999",
       "a rejected form (minute, month name read, then no year) leaves nothing to the form that matches"},
      {"12Z 25 jun 08", "2008/6/25 12:-9999:-9999", "lower-case month"},
      {"12Z 25 Jun 08", "2008/6/25 12:-9999:-9999", "mixed-case month"},
      {"12Z 25 XYZ 08", "2008/-9999/25 12:-9999:-9999", "an unknown month stays missing"},
      {"12Z 25 DEC 49", "2049/12/25 12:-9999:-9999", "49 is 2049"},
      {"12Z 25 DEC 50", "1950/12/25 12:-9999:-9999", "50 is 1950"},
      {"THU 25 DEC 08", "2008/12/25 -9999:-9999:-9999", "weekday without hour"},
      {"DEC 08", "2008/12/-9999 -9999:-9999:-9999", "month and year"},
      {"08", "2008/-9999/-9999 -9999:-9999:-9999", "year alone"},
      {"", "-9999/-9999/-9999 -9999:-9999:-9999", "empty"},
      {"no date here", "-9999/-9999/-9999 -9999:-9999:-9999", "nothing matches"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decoded(c.text), c.expect);
  }
  // Filled with a date and a foreign zone beforehand, so that the calls below have something to
  // clear: null text must unset the date, and after the next label neither the zone "A" nor its
  // 3600 seconds may remain.
  Date d(2008, 1, 1, 0, 0, 0);
  d.changeTimezone(3600, "A");
  DateTool::decode(nullptr, d);
  EXPECT_FALSE(d.isSet());
  DateTool::decode("12Z 25 DEC 08", d);
  EXPECT_STREQ(d.getZone(), "Z");
  EXPECT_EQ(d.getOffset(), 0);
}

// Every label form, written and read back, for every year 1950 to 2049.
TEST(DateTool, LabelRoundTrip) {
  Timezone utc;
  // The day and month flags say whether the form carries that part; where false, the loop stores
  // the missing value instead.
  struct Form { int hour, min; float sec; int flags; bool day, month; const char* name; };
  const Form forms[] = {
      {6, M, M, 0, true, true, "hour"},          {6, 7, M, 0, true, true, "hour and minute"},
      {6, 7, 8, 0, true, true, "seconds"},       {M, M, M, 0, true, true, "no hour"},
      {6, M, M, 1, true, true, "weekday, hour"}, {6, 7, M, 1, true, true, "weekday, minute"},
      {6, 7, 8, 1, true, true, "weekday, seconds"}, {M, M, M, 1, true, true, "weekday, no hour"},
      {M, M, M, 0, false, true, "month"},        {M, M, M, 0, false, false, "year"},
  };
  int failures = 0;
  // These hundred years are exactly those that two digits can name: 50 to 99 read as 19xx and 00
  // to 49 as 20xx. A year outside would come back a century off.
  for (int year = 1950; year <= 2049; year++) {
    for (const auto& f : forms) {
      // Month and day vary with the year yet stay valid: the month runs through 1 to 12 and the
      // day is 1, 8, 15 or 22, so February needs no special case and the padded one-digit days are
      // covered. For 1950 this gives month 7 and day 15.
      int month = f.month ? 1 + year % 12 : M;
      int day = f.day ? 1 + (year * 7) % 28 : M;
      Date d(year, month, day, f.hour, f.min, f.sec);
      std::string text = label(d, utc, f.flags);
      Date back;
      DateTool::decode(text.c_str(), back);
      // The counter rises only on a mismatch, since && stops at equal fields. After five messages
      // the rest are counted silently, which keeps a broken form from flooding the output.
      if (fields(back) != fields(d) && ++failures <= 5)
        ADD_FAILURE() << f.name << ": \"" << text << "\" read back as " << fields(back) << ", wrote " << fields(d);
      // The same label after a name that ends in a digit, as captions carry it.
      if (f.hour == M) continue;
      text = label(d, utc, f.flags, "ruc4");
      // Reads into the Date that already holds the first result, so decode has to replace the
      // earlier fields rather than add to them.
      DateTool::decode(text.c_str(), back);
      if (fields(back) != fields(d) && ++failures <= 5)
        ADD_FAILURE() << f.name << ": \"" << text << "\" read back as " << fields(back) << ", wrote " << fields(d);
    }
  }
  EXPECT_EQ(failures, 0);
  // A rounded second reads back rounded.
  Date half(2008, 12, 25, 12, 30, 5.6f), back;
  // The label says 12:30:06, so the fraction is lost in writing. This is why the forms above use
  // whole seconds.
  DateTool::decode(label(half, utc).c_str(), back);
  EXPECT_EQ(back.sec, 6);
}

TEST(DateTool, DecodeMonthInEveryCase) {
  const char* longNames[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
  for (int m = 1; m <= 12; m++) {
    std::string upper = DateTool::getMonth(m), lower = DateTool::getMonthLower(m);
    // For January these are "Jan" and "jAN"; together with the full name they show that case does
    // not matter and that letters after the third do no harm.
    std::string mixed = upper.substr(0, 1) + lower.substr(1), odd = lower.substr(0, 1) + upper.substr(1);
    for (const std::string& s : {upper, lower, mixed, odd, std::string(longNames[m - 1])}) {
      SCOPED_TRACE(s);
      EXPECT_EQ(DateTool::decodeMonth(s.c_str()), m);
    }
    EXPECT_STREQ(DateTool::getMonthLong(m), longNames[m - 1]);
  }
  // Fewer than three letters, a wrong letter or a number give 0, which is no month, so callers can
  // test for it.
  for (const char* s : {"XYZ", "Ju", "J", "", "Fxb", "13"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(DateTool::decodeMonth(s), 0);
  }
  EXPECT_EQ(DateTool::decodeMonth(nullptr), 0);
  // Numbers outside the range give an empty string, not null. Months count from 1, weekdays from 0
  // for Sunday.
  EXPECT_STREQ(DateTool::getMonth(0), "");
  EXPECT_STREQ(DateTool::getMonth(13), "");
  EXPECT_STREQ(DateTool::getMonthLower(12), "dec");
  EXPECT_STREQ(DateTool::getDayWeek(0), "SUN");
  EXPECT_STREQ(DateTool::getDayWeek(6), "SAT");
  EXPECT_STREQ(DateTool::getDayWeek(7), "");
  EXPECT_STREQ(DateTool::getDayWeek(-1), "");
}

TEST(DateTool, HourLabels) {
  struct Case { float hours; int days; const char* expect; };
  // With days set to 1 the hours are divided by 24 whatever their size: 12 gives 0.5 day and 60
  // gives 2.5. With 0, the rows for 72 and 84 turn into 3 and 3.5 days while 60, 61 and 66 stay in
  // hours. Zero and missing hours give an empty text but still return 1.
  const Case cases[] = {
      {12, 0, "12 hour"}, {12, 1, "0.5 day"}, {24, 1, "1 day"},  {60, 1, "2.5 day"}, {72, 0, "3 day"},
      {84, 0, "3.5 day"}, {66, 0, "66 hour"}, {36, 0, "36 hour"}, {0, 0, ""},        {M, 0, ""},
      {60, 0, "60 hour"}, {61, 0, "61 hour"},
      {-6, 0, "-6 hour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    String out("old");
    EXPECT_EQ(DateTool::createHourLabel(c.hours, c.days, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
}

TEST(DateTool, Captions) {
  Date run(2008, 12, 25, 12, M, M);
  Timezone utc;
  struct Case { const char* name; float hours; const char* expect; };
  // The hours decide the wording and move the date: 12 hours after 12Z is 00Z on the next day,
  // with "valid" and the weekday. Zero says "analysis", missing says "data", and neither has a
  // weekday. Negative hours go back, 12Z to 06Z, and say "for".
  const Case cases[] = {
      {"ruc4", 12, "ruc4 12 hour valid 00Z FRI 26 DEC 08"},
      {"ruc4", 0, "ruc4 analysis for 12Z 25 DEC 08"},
      {"ruc4", M, "ruc4 data for 12Z 25 DEC 08"},
      {"", M, "Data for 12Z 25 DEC 08"},
      {"", 0, "Analysis for 12Z 25 DEC 08"},
      {"", 72, "3 day valid 12Z SUN 28 DEC 08"},
      {"eta", -6, "eta -6 hour for 06Z THU 25 DEC 08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    String out;
    EXPECT_EQ(DateTool::createLabel(run, utc, c.name, c.hours, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
    // The overload without a zone must give the same text as the one with the default zone.
    DateTool::createLabel(run, c.name, c.hours, out);
    EXPECT_STREQ(out.get(), c.expect);
  }

  String out;
  DateTool::createLabel(run, utc, 6.0f, out);
  EXPECT_STREQ(out.get(), "18Z 25 DEC 08");
  // Missing hours must leave the run time at 12Z, not be added to it as -9999.
  DateTool::createLabel(run, utc, static_cast<float>(M), out);
  EXPECT_STREQ(out.get(), "12Z 25 DEC 08");
}

TEST(DateTool, ForecastCaptionsMoveByHours) {
  Date run(2008, 12, 25, 12, M, M);
  Timezone utc;
  ForeTime twoDays;
  twoDays.set(ForeTime::FORE, ForeTime::DAY, 2, M);
  ForeTime minutes;
  minutes.set(ForeTime::FORE, ForeTime::MINUTE, 90, M);
  struct Case { ForeTime fore; const char* expect; const char* why; };
  // The shift depends on the kind of forecast, not just on its number: 3006012 moves 12 hours to
  // 00Z, while 6006012, with the same last digits, moves 6 hours to 18Z. Unlike the captions made
  // from plain hours, these carry no weekday.
  const Case cases[] = {
      {ForeTime(12), "ruc4 12 hour valid 00Z 26 DEC 08", "forecast hours"},
      {ForeTime(4000012), "ruc4 12 hour valid 00Z 26 DEC 08", "an accumulation ends at its end"},
      {ForeTime(3006012), "ruc4 12 hour valid 00Z 26 DEC 08", "an average too"},
      {ForeTime(6006012), "ruc4 6 hour valid 18Z 25 DEC 08", "a maximum is labelled by its start"},
      {twoDays, "ruc4 2 day valid 12Z 27 DEC 08", "two days move 48 hours, not 2"},
      {ForeTime(0), "ruc4 analysis for 12Z 25 DEC 08", "analysis"},
      {ForeTime(), "ruc4 for 12Z 25 DEC 08", "no forecast time moves nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String out;
    EXPECT_EQ(DateTool::createLabel(run, utc, "ruc4", c.fore, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
  // Name and forecast label are joined by one blank only when both are there.
  struct Join { const char* name; ForeTime fore; const char* expect; };
  // A null name behaves as an empty one. With neither name nor forecast label, the blank before
  // "for" stays at the start of the text.
  const Join joins[] = {
      {"", ForeTime(12), "12 hour valid 00Z 26 DEC 08"},
      {nullptr, ForeTime(12), "12 hour valid 00Z 26 DEC 08"},
      {"ruc4", ForeTime(), "ruc4 for 12Z 25 DEC 08"},
      {"", ForeTime(), " for 12Z 25 DEC 08"},
  };
  for (const auto& j : joins) {
    SCOPED_TRACE(j.expect);
    String out;
    DateTool::createLabel(run, utc, j.name, j.fore, out);
    EXPECT_STREQ(out.get(), j.expect);
  }
  String out;
  // 90 minutes are shown as 1.50 hour, and 12:00 plus 1:30 gives 1330Z; a shift in whole hours
  // would lose the half.
  DateTool::createLabel(Date(2008, 12, 25, 12, 0, M), utc, "ruc4", minutes, out);
  EXPECT_STREQ(out.get(), "ruc4 1.50 hour valid 1330Z 25 DEC 08") << "ninety minutes move an hour and a half";
}

TEST(DateTool, Minutes) {
  struct Case { const char* text; int expect; };
  // A number alone counts as hours, so "5" is 300. The sign covers the whole value, even when the
  // hour is zero: "-0:30" is -30. The limit is exact: 35791394 * 60 + 7 is 2147483647, the largest
  // int, and one minute more gives 0. Refused text thus returns the same 0 as no minutes at all.
  const Case cases[] = {{"1:30", 90}, {"-1:30", -90}, {"5", 300}, {"-0:30", -30}, {"0:45", 45},
                        {"abc", 0},   {"", 0},         {":30", 0}, {"2:", 120},
                        // Counts beyond an int of minutes are refused, never wrapped.
                        {"35791394:7", 2147483647}, {"35791394:8", 0}, {"1:9999999999", 0},
                        {"2008122200812251225/12", 0}, {"-35791394:7", -2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTool::getMinutes(c.text), c.expect);
  }
  EXPECT_EQ(DateTool::getMinutes(nullptr), 0);
}

TEST(DateTool, CurTimeSeconds) {
  // The leading "#" marks a time; the same digits without it are refused below. Parts left out
  // after the year are filled in, so "#2008" is the start of that year.
  EXPECT_EQ(DateTool::getSeconds("#200812251200"), 1230206400);
  EXPECT_EQ(DateTool::getSeconds("#2008"), Date(2008, 1, 1, 0, 0, 0).getSeconds()) << "a year alone";
  EXPECT_EQ(DateTool::getSeconds("#20381231"), Date(2038, 12, 31, M, M, M).getSeconds()) << "past 2038";
  for (const char* bad : {"now", "", "200812251200", "1230206400", "#now"}) {
    SCOPED_TRACE(bad);
    // Capturing has to begin before the call and end once per pass, as GoogleTest allows only one
    // capture of stderr at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(DateTool::getSeconds(bad), M) << "not a time: refused, 'now' stays unset";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a time"), std::string::npos) << "with a warning";
  }
  // Null is checked outside the loop, for the returned value alone; whether it warns is left open.
  EXPECT_EQ(DateTool::getSeconds(nullptr), M);
}

TEST(DateTool, CurrentTimeForms) {
  // Only the shape: the clock's value is not the test's business.
  struct Case { const char* form; const char* pattern; };
  // The third row stands for a form name that is not known, and its pattern is used again below by
  // index for the overload without a form, so the order of the rows matters. It has two blanks
  // between date and time.
  const Case cases[] = {
      {"RFC1123", "[0-9]{2} [A-Z]{3} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT"},
      {"ISO8601", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"},
      {"other", "[0-9]{2} [A-Z]{3} [0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    String out;
    EXPECT_EQ(DateTool::getCurrent(c.form, out), 1);
    // regex_match has to cover the whole text, so stray characters before or after the time fail
    // too.
    EXPECT_TRUE(std::regex_match(out.get(), std::regex(c.pattern))) << out.get();
  }
  String out;
  DateTool::getCurrent(out);
  EXPECT_TRUE(std::regex_match(out.get(), std::regex(cases[2].pattern))) << out.get();
}
