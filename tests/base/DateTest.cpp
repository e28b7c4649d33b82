/*
 * Tests calendar dates that hold separate fields, any of which may be missing, together with a
 * count of seconds since 1970. The calendar is checked against Python in both directions, from
 * fields to seconds and back, and then at extreme years and counts. Operations such as adding
 * hours or changing the zone run through tables giving the date before, the call and the date
 * after; one shared helper compares both the fields and the seconds, since the two must stay in
 * step. The remaining tests cover setters, repair of bad fields, and reading and writing text.
 */
#include "base/Date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>

#include "base/Const.h"
#include "base/String.h"
#include "support/TestSupport.h"

using ZOL::Date;
using ZOL::DateVal;
using ZOL::String;

namespace {

// The marker for a missing field; it shows up as -9999 in the strings that fields() builds.
constexpr int M = ZOL::Const::MISS;

DateVal val(int y, int mo, int d, int h, int mi, float s) {
  DateVal v;
  v.set(y, mo, d, h, mi, s);
  return v;
}

// Prints the raw fields without padding, so a second of 5.0 reads "5" and a missing field stays
// visible instead of being hidden by the formatting under test.
std::string fields(const DateVal& v) {
  std::ostringstream o;
  o << v.year << "/" << v.month << "/" << v.day << " " << v.hour << ":" << v.min << ":" << v.sec;
  return o.str();
}

std::string text(const Date& d, const char* fmt) {
  String s;
  d.toText(fmt, s);
  return s.get();
}

}  // namespace

// Every day from 1901 to 2199, at a time of day that varies, against Python's calendar.timegm and
// datetime: fields to seconds, seconds back to fields, day of year and weekday.
TEST(Date, GregorianCalendarAgreesWithTimegm) {
  // The time of day steps by 1 hour, 7 minutes and 13 seconds per row, each wrapping on its own.
  // The script is passed to the shell inside single quotes, so it must not contain one itself.
  const char* script =
      "import calendar, datetime, sys\n"
      "d, end, i, rows = datetime.date(1901, 1, 1), datetime.date(2200, 1, 1), 0, []\n"
      "while d < end:\n"
      "    h, mi, s = i % 24, (i * 7) % 60, (i * 13) % 60\n"
      "    t = calendar.timegm((d.year, d.month, d.day, h, mi, s))\n"
      "    rows.append(\"%d %d %d %d %d %d %d %d %d\" % (d.year, d.month, d.day, h, mi, s, t,\n"
      "                d.timetuple().tm_yday, d.isoweekday() % 7))\n"
      "    d, i = d + datetime.timedelta(days=1), i + 1\n"
      "sys.stdout.write(\"\\n\".join(rows) + \"\\n\")\n";
  // Starts at a failing value, so a run that never reports a status cannot pass for success.
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c '" + script + "'", &status);
  ASSERT_EQ(status, 0) << "python oracle failed";
  std::istringstream in(out);
  int y, mo, d, h, mi, s, yday, wday, rows = 0, bad = 0;
  int64_t t;
  // Reading stops at the first row that does not parse, so cut-off output shows up only in the row
  // count checked after the loop.
  while (in >> y >> mo >> d >> h >> mi >> s >> t >> yday >> wday) {
    rows++;
    Date fromFields(y, mo, d, h, mi, static_cast<float>(s));
    Date fromSecs(t);
    bool ok = fromFields.getSeconds() == t && fromFields.getJulian() == yday && fromFields.getDayOfWeek() == wday &&
              fromSecs.year == y && fromSecs.month == mo && fromSecs.day == d && fromSecs.hour == h &&
              fromSecs.min == mi && fromSecs.sec == s && fromSecs.getJulian() == yday &&
              fromSecs.getDayOfWeek() == wday;
    // Every mismatch is counted, but only the first five are reported in detail, which keeps a
    // systematic error from flooding the log.
    if (!ok && ++bad <= 5)
      ADD_FAILURE() << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s << " expected " << t
                    << " got " << fromFields.getSeconds() << " (back: " << fields(fromSecs) << ")";
  }
  // 299 years of 365 days make 109135, and the 73 leap days (2100 has none) bring it to 109208.
  EXPECT_EQ(rows, 109208) << "every day of 1901 to 2199";
  EXPECT_EQ(bad, 0);
}

TEST(Date, FarFromNineteenSeventy) {
  // Day numbers and weekdays from Python's datetime (ordinal differences and isoweekday).
  struct Case { int year; int64_t days; int wday; };
  // Weekday 0 is Sunday and 1 January 1970 was a Thursday, 4. For 1600, -135140 % 7 is -5 in C++,
  // and 4 - 5 = -1 has to come out as 6.
  const Case cases[] = {{200, -646479, 3}, {1000, -354285, 3}, {1600, -135140, 6}, {1800, -62091, 3},
                        {1900, -25567, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    Date d(c.year, 1, 1, 0, 0, 0);
    EXPECT_EQ(d.getSeconds(), c.days * 86400);
    EXPECT_EQ(d.getDayOfWeek(), c.wday) << "weekdays before 1970 stay inside 0 to 6";
    EXPECT_EQ(d.getJulian(), 1);
    // One second before the new year must round down to the previous day, not toward zero. In the
    // first row the result is the year 199, which must stay 199: the short-year rule for years
    // given as fields would turn it into 2099.
    Date back(c.days * 86400 - 1);
    EXPECT_EQ(back.year, c.year - 1);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 31);
    EXPECT_EQ(back.hour, 23);
  }
  // This count is one more than the largest signed 32-bit value.
  Date y2038(2038, 1, 19, 3, 14, 8);
  EXPECT_EQ(y2038.getSeconds(), 2147483648LL) << "seconds are 64-bit";
}

// Counts at the ends of the 64-bit range (a file's date field can hold them) still give the time of
// day without overflow; hour, minute and second from Python's floor remainder by 86400.
TEST(Date, CountsAtTheEndsOfTheRange) {
  struct Case { int64_t count; int hour, min, sec; };
  // The floor remainders are 55807 for the first count, which is 15:30:07, and 86400 - 55807 =
  // 30593 for the second, which is 8:29:53. The year is not compared; at some 292 billion it would
  // not fit an int.
  const Case cases[] = {{INT64_MAX, 15, 30, 7}, {INT64_MIN + 1, 8, 29, 53}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Date d(c.count);
    EXPECT_EQ(d.getSeconds(), c.count);
    EXPECT_EQ(d.hour, c.hour);
    EXPECT_EQ(d.min, c.min);
    EXPECT_EQ(d.sec, c.sec);
  }
}

TEST(Date, ShortYears) {
  struct Case { int year; int expect; };
  // Years 0 to 49 get 2000 added and 50 to 199 get 1900, so 150 becomes 2050. From 200 on a year
  // is taken as written. The constructor turns a negative year into 1980, whereas setYear refuses
  // it.
  const Case cases[] = {{8, 2008}, {49, 2049}, {50, 1950}, {99, 1999}, {150, 2050},
                        {199, 2099}, {200, 200}, {-5, 1980}, {2008, 2008}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(Date(c.year, 12, 25, 12, 0, 0).year, c.expect);
    Date d(2001, 1, 1, 0, 0, 0);
    if (c.year >= 0) {
      EXPECT_EQ(d.setYear(c.year), 1);
      EXPECT_EQ(d.year, c.expect);
    } else {
      EXPECT_EQ(d.setYear(c.year), 0) << "setYear refuses negative years";
      EXPECT_EQ(d.year, 2001);
    }
  }
}

TEST(Date, DayOfYear) {
  struct Case { int year; int jday; int month; int day; int fullYear; const char* why; };
  const Case cases[] = {
      {2008, 60, 2, 29, 2008, "leap year"},
      {2009, 60, 3, 1, 2009, "common year"},
      {2009, 365, 12, 31, 2009, "last day of a common year"},
      {2008, 366, 12, 31, 2008, "last day of a leap year"},
      {8, 60, 2, 29, 2008, "two-digit year"},
      {100, 60, 2, 29, 2000, "year 100 is 2000, a leap year: the short-year rule comes first"},
      {0, 366, 12, 31, 2000, "year 0 is 2000"},
      {2100, 60, 3, 1, 2100, "2100 is no leap year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // With the month missing, the third argument is read as a day of the year, and month and day
    // are worked out from it: day 60 of 2008 is 31 + 29, so 29 February.
    Date d(c.year, M, c.jday, 12, M, M);
    EXPECT_EQ(d.year, c.fullYear);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.min, M);
    EXPECT_EQ(d.sec, M);
    EXPECT_EQ(d.getJulian(), c.jday);
    // The static form takes the short year too, so it has to expand 8 to 2008 before deciding on a
    // leap year.
    EXPECT_EQ(Date::getJulian(c.year, c.month, c.day), c.jday);
  }
  int m = -1, d = -1;
  EXPECT_EQ(Date::setJulian(2009, 0, m, d), 0);
  EXPECT_EQ(Date::setJulian(2008, 367, m, d), 0);
  EXPECT_EQ(Date::setJulian(2009, 366, m, d), 0);
  EXPECT_EQ(m, -1) << "outputs untouched when refused";

  Date leap(2009, 1, 1, 0, 0, 0);
  // The member form takes the leap year decision from the date's own year, 2009 here, and a
  // refused day leaves the month alone.
  EXPECT_EQ(leap.setJulian(366), 0);
  EXPECT_EQ(leap.month, 1);
  EXPECT_EQ(leap.setJulian(32), 1);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 1);

  // Day numbers start at 1 on 1 January 1970, so they are one more than the whole days in the
  // seconds count.
  EXPECT_EQ(Date(1970, 1, 1, M, M, M).getDays(), 1);
  EXPECT_EQ(Date(1970, 2, 1, M, M, M).getDays(), 32);
  EXPECT_EQ(Date(1969, 12, 31, M, M, M).getDays(), 0);
  Date days;
  days.setDays(14239);
  EXPECT_EQ(fields(days), "2008/12/25 -9999:-9999:-9999");
  EXPECT_EQ(days.getDays(), 14239);
}

namespace {

// An operation on a date: the date before, the operation, the date after.
struct OpCase {
  DateVal start;
  std::function<void(Date&)> op;
  DateVal expect;
  const char* why;
};

// N is deduced from the table, so the loop covers every row without a length to maintain.
template <size_t N>
void expectOps(const OpCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Date d(c.start);
    c.op(d);
    EXPECT_EQ(fields(d), fields(c.expect));
    // The count is stored apart from the fields, so an operation could get the fields right and
    // leave a stale count; a date built afresh from the expected fields exposes that.
    EXPECT_EQ(d.getSeconds(), Date(c.expect).getSeconds()) << "secs follows the fields";
  }
}

}  // namespace

// Every operation keeps a missing field missing.
TEST(Date, OperationsKeepMissingFields) {
  // A time without a date wraps within the day: 12 - 13 = -1 becomes hour 23. A date without an
  // hour moves as if it stood at midnight, so six hours back gives the day before, while a zone
  // change leaves it alone. In the last row 86400 - 9999 = 76401 seconds is 21:13:21; the
  // intermediate -9999 must not be mistaken for the missing marker.
  const OpCase cases[] = {
      {val(M, M, M, 12, 0, M), [](Date& d) { d.addHours(-13); }, val(M, M, M, 23, 0, M),
       "a time of day moved back past midnight gets no date"},
      {val(M, M, M, 23, 30, M), [](Date& d) { d.addMinutes(45); }, val(M, M, M, 0, 15, M),
       "a time of day moved on past midnight"},
      {val(M, M, M, 3, M, M), [](Date& d) { d.changeTimezone(-21600, "CST"); }, val(M, M, M, 21, M, M),
       "changing the zone of a time of day invents no year or month"},
      {val(2008, 12, 25, 12, M, M), [](Date& d) { d.addHours(-13); }, val(2008, 12, 24, 23, M, M),
       "the minute stays missing"},
      {val(2008, 2, 28, 12, M, M), [](Date& d) { d.addDays(1); }, val(2008, 2, 29, 12, M, M), "leap day"},
      {val(2008, 12, 25, M, M, M), [](Date& d) { d.changeTimezone(-21600, "CST"); }, val(2008, 12, 25, M, M, M),
       "a date without an hour is not shifted by a zone"},
      {val(2008, 12, 25, M, M, M), [](Date& d) { d.addHours(-6); }, val(2008, 12, 24, M, M, M),
       "a date without an hour moves by whole days only"},
      {val(M, 3, 10, 12, M, M), [](Date& d) { d.addMonths(11); }, val(M, 2, 10, 12, M, M),
       "months wrap without a year"},
      {val(2008, M, M, M, M, M), [](Date& d) { d.addMonths(13); }, val(2008, M, M, M, M, M),
       "adding months to a date without a month changes nothing"},
      {val(M, 6, 1, M, M, M), [](Date& d) { d.addYears(3); }, val(M, 6, 1, M, M, M), "no year to add to"},
      {val(2009, 1, 15, 0, 0, 0), [](Date& d) { d.addMonths(-1); }, val(2008, 12, 15, 0, 0, 0),
       "January less one month"},
      {val(2008, 12, 15, 0, 0, 0), [](Date& d) { d.addMonths(-24); }, val(2006, 12, 15, 0, 0, 0),
       "two years back"},
      {val(2008, 11, 15, 0, 0, 0), [](Date& d) { d.addMonths(14); }, val(2010, 1, 15, 0, 0, 0), "carry forward"},
      {val(2008, 12, 25, 3, M, M), [](Date& d) { d.changeTimezone(-21600, "CST"); }, val(2008, 12, 24, 21, M, M),
       "zone change across midnight"},
      {val(2008, 12, 25, 12, 0, 5.25f), [](Date& d) { d.addSeconds(10); }, val(2008, 12, 25, 12, 0, 15.25f),
       "the fraction of the second stays"},
      {val(M, M, 31, 12, M, M), [](Date& d) { d.addHours(13); }, val(M, M, 1, 1, M, M),
       "a day without a month rolls as January does"},
      {val(M, M, M, 0, 0, 0), [](Date& d) { d.addSeconds(-9999); }, val(M, M, M, 21, 13, 21),
       "a moved count that equals MISS is still a time"},
  };
  expectOps(cases);
}

TEST(Date, MonthArithmeticAndZones) {
  Date jan(2008, 1, 31, 0, 0, 0);
  // Only the month field changes, giving 31 February. The count treats that as days past the end
  // of the month: two beyond the 29th in 2008, three beyond the 28th in 2009.
  jan.addMonths(1);
  EXPECT_EQ(jan.month, 2);
  EXPECT_EQ(jan.day, 31) << "the day stays unchanged";
  EXPECT_EQ(jan.getSeconds(), Date(2008, 3, 2, 0, 0, 0).getSeconds()) << "the count runs on into March";
  Date common(2009, 1, 31, 0, 0, 0);
  common.addMonths(1);
  EXPECT_EQ(common.getSeconds(), Date(2009, 3, 3, 0, 0, 0).getSeconds());

  Date z(2008, 12, 25, 3, 0, 0);
  z.changeTimezone(-21600, "CST");
  EXPECT_EQ(fields(z), "2008/12/24 21:0:0");
  EXPECT_STREQ(z.getZone(), "CST");
  EXPECT_EQ(z.getOffset(), -21600);
  // The shift is the difference between the new offset and the current one, so going from -21600
  // back to 0 adds six hours and restores the original time.
  z.changeTimezone(0, "Z");
  EXPECT_EQ(fields(z), "2008/12/25 3:0:0");
  z.changeTimezone(3600, "LONGNAME");
  EXPECT_STREQ(z.getZone(), "LON") << "zone names keep 3 characters";

  Date unset;
  // Neither call may turn a date with no fields at all into a set one.
  unset.addHours(5);
  unset.changeTimezone(3600, "A");
  EXPECT_FALSE(unset.isSet());
}

TEST(Date, AdjustToNearestHourDayMonth) {
  // The given hour lands on whichever day brings it closest: from 5 to 18 is 13 hours ahead, so
  // the day before, 11 hours back, wins. Exactly 12 hours either way keeps the day. The
  // two-argument adjustHour takes day and hour and picks the month in the same manner; with three
  // arguments the month comes first and the year is picked.
  const OpCase cases[] = {
      {val(2008, 12, 25, 1, 0, 0), [](Date& d) { d.adjustHour(23); }, val(2008, 12, 24, 23, 0, 0),
       "23Z nearest to 01Z is the evening before"},
      {val(2008, 12, 25, 23, 0, 0), [](Date& d) { d.adjustHour(1); }, val(2008, 12, 26, 1, 0, 0),
       "01Z nearest to 23Z is the next morning"},
      {val(2008, 12, 25, 10, 0, 0), [](Date& d) { d.adjustHour(18); }, val(2008, 12, 25, 18, 0, 0), "same day"},
      {val(2008, 12, 25, 6, 0, 0), [](Date& d) { d.adjustHour(18); }, val(2008, 12, 25, 18, 0, 0),
       "exactly 12 hours later stays on the day"},
      {val(2008, 12, 25, 18, 0, 0), [](Date& d) { d.adjustHour(6); }, val(2008, 12, 25, 6, 0, 0),
       "exactly 12 hours earlier stays on the day"},
      {val(2008, 12, 25, 5, 0, 0), [](Date& d) { d.adjustHour(18); }, val(2008, 12, 24, 18, 0, 0),
       "13 hours later is the evening before"},
      {val(2008, 12, 25, 18, 0, 0), [](Date& d) { d.adjustHour(5); }, val(2008, 12, 26, 5, 0, 0),
       "13 hours earlier is the next morning"},
      {val(2008, 12, 2, 12, 0, 0), [](Date& d) { d.adjustHour(30, 6); }, val(2008, 11, 30, 6, 0, 0),
       "day 30 seen on the 2nd is last month's"},
      {val(2008, 12, 30, 12, 0, 0), [](Date& d) { d.adjustHour(2, 6); }, val(2009, 1, 2, 6, 0, 0),
       "day 2 seen on the 30th is next month's"},
      {val(2008, 12, 25, 12, 0, 0), [](Date& d) { d.adjustHour(27, 0); }, val(2008, 12, 27, 0, 0, 0), "nearby day"},
      {val(2009, 1, 2, 12, 0, 0), [](Date& d) { d.adjustHour(12, 31, 18); }, val(2008, 12, 31, 18, 0, 0),
       "December seen in January is last year's"},
      {val(2008, 12, 30, 12, 0, 0), [](Date& d) { d.adjustHour(1, 2, 6); }, val(2009, 1, 2, 6, 0, 0),
       "January seen in December is next year's"},
      {val(2008, 12, 25, 1, 0, 0), [](Date& d) { d.adjustMinute(23, 45); }, val(2008, 12, 24, 23, 45, 0),
       "then the minute"},
      {val(2008, 12, 25, 1, 0, 0), [](Date& d) { d.adjustSecond(23, 45, 30); }, val(2008, 12, 24, 23, 45, 30),
       "then minute and second"},
  };
  expectOps(cases);
}

TEST(Date, SettersRefuseOutOfRange) {
  struct Case { std::function<int(Date&)> op; int answer; const char* why; };
  const Case cases[] = {
      {[](Date& d) { return d.setHour(24); }, 0, "hour 24"},
      {[](Date& d) { return d.setHour(-1); }, 0, "negative hour"},
      {[](Date& d) { return d.setMinute(60); }, 0, "minute 60"},
      {[](Date& d) { return d.setSecond(60); }, 0, "second 60"},
      {[](Date& d) { return d.setDay(0); }, 0, "day 0"},
      {[](Date& d) { return d.setDay(32); }, 0, "day 32"},
      {[](Date& d) { return d.setMonth(13); }, 0, "month 13"},
      {[](Date& d) { return d.setFractionalSecond(1.0f); }, 0, "a fraction is below 1"},
      {[](Date& d) { return d.setFractionalSecond(-0.1f); }, 0, "and not negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each row starts from a fresh date, so the checks below show that a refused setter left both
    // the fields and the count as they were.
    Date d(2008, 12, 25, 12, 30, 5);
    EXPECT_EQ(c.op(d), c.answer);
    EXPECT_EQ(fields(d), "2008/12/25 12:30:5");
    EXPECT_EQ(d.getSeconds(), 1230208205);
  }
  Date d(2008, 12, 25, 12, 30, 5);
  // The missing marker lies outside 0 to 23 but is accepted, unlike the -1 refused in the table.
  EXPECT_EQ(d.setHour(M), 1);
  EXPECT_EQ(d.hour, M) << "MISS clears a field";
  EXPECT_EQ(d.setFractionalSecond(0.5f), 1);
  EXPECT_FLOAT_EQ(d.sec, 5.5f);
  Date noSecond(2008, 12, 25, 12, 30, M);
  EXPECT_EQ(noSecond.setFractionalSecond(0.5f), 1);
  EXPECT_EQ(noSecond.sec, M) << "a second that was never set stays missing";
}

TEST(Date, ValidationRepairsFields) {
  DateVal v = val(2008, 13, 32, 24, 61, 61);
  // A field out of range falls back to its lowest value; it is neither clamped to the highest nor
  // carried over. Month 13 thus becomes 1, with no effect on the year.
  EXPECT_EQ(v.validate(), 1);
  EXPECT_EQ(fields(v), "2008/1/1 0:0:0");
  DateVal empty;
  EXPECT_EQ(empty.validate(), 0);
  EXPECT_EQ(empty.computeSecs(), M);
  Date unset;
  EXPECT_FALSE(unset.isSet());
  EXPECT_EQ(unset.getJulian(), M);
  EXPECT_EQ(unset.getDayOfWeek(), M);
  EXPECT_EQ(unset.getYear00(), M);
  // As a plain count, -9999 would be 21:13:21 on 31 December 1969, but the constructor reads it as
  // missing.
  EXPECT_FALSE(Date(M).isSet()) << "MISS seconds make an unset date";
  Date time;
  time.setTime(12, 30, 0);
  EXPECT_EQ(time.getSeconds(), 45000) << "a time of day counts the second of the day";
  Date lrit;
  lrit.setDays(14239);
  // 45005.5 seconds are 12 hours (43200), 30 minutes (1800) and 5.5 seconds.
  lrit.setTime(45005.5f);
  EXPECT_EQ(fields(lrit), "2008/12/25 12:30:5.5") << "setTime(seconds) keeps the date part";
}

TEST(Date, TextFormsReadBack) {
  // The digits end at the minute, so the second is missing and the default text leaves it out.
  Date d("#200812251230");
  EXPECT_EQ(fields(d), "2008/12/25 12:30:-9999");
  String out;
  d.toText(out);
  EXPECT_STREQ(out.get(), "12:30Z 25 DEC 2008");

  Date full(2008, 12, 25, 12, 30, 5);
  full.toString(out);
  EXPECT_STREQ(out.get(), "20081225123005.0000");
  // The constructor also takes the form that toString writes, without a leading '#', so a date
  // survives the trip through text.
  Date back(out.get());
  EXPECT_EQ(fields(back), fields(full));
  EXPECT_EQ(back.getSeconds(), full.getSeconds());

  struct Case { DateVal v; const char* expect; };
  // The default form shortens as fields go missing: no seconds and minutes, then no time at all. A
  // single-digit day is padded with a blank, hence the two spaces after "12Z".
  const Case defaults[] = {
      {val(2008, 12, 25, 12, 30, 5), "12:30:05Z 25 DEC 2008"},
      {val(2009, 1, 5, 12, M, M), "12Z  5 JAN 2009"},
      {val(2009, 1, 5, M, M, M), " 5 JAN 2009"},
  };
  for (const auto& c : defaults) {
    Date(c.v).toText(out);
    EXPECT_STREQ(out.get(), c.expect);
  }

  // The clock form: bracketed by two clock readings, so it holds whatever the clock says.
  int64_t before = time(nullptr);
  Date now("current");
  int64_t after = time(nullptr);
  EXPECT_GE(now.getSeconds(), before);
  EXPECT_LE(now.getSeconds(), after);
}

TEST(Date, TextCodes) {
  Date d(2008, 12, 25, 13, 5, 5.25f);
  Date unset;
  Date midnight(2008, 12, 25, 0, 0, 35.5f);
  struct Case { const Date& date; const char* fmt; const char* expect; const char* why; };
  // Hour 13 reads as 01 PM and hour 0 as 12 AM. %S rounds 35.5 up to 36, whereas %s keeps four
  // decimals. A missing number gives one X per digit, but %p still answers AM when there is no
  // hour.
  const Case cases[] = {
      {d, "%Y-%m-%d %H:%M:%S", "2008-12-25 13:05:05", "numbers"},
      {d, "%y %e %j %a %b %u", "08 25 360 THU DEC 4", "names, day of year, weekday"},
      {d, "%l%p", "01PM", "12-hour clock"},
      {midnight, "%l%p", "12AM", "midnight is 12 AM"},
      {d, "%s", "05.2500", "second with four decimals"},
      {midnight, "%s|%S", "35.5000|36", "rounded second"},
      {d, "%%%q%", "%q", "%% and an unknown code copy a character; a final % writes nothing"},
      {d, "RFC1123", "25 DEC 2008 13:05:05 Z", "named format"},
      {d, "ISO8601", "2008-12-25T13:05:05Z", "named format"},
      {unset, "%Y %y %m %d %e %H %M %S", "XXXX XX XX XX XX XX XX XX", "missing fields"},
      {unset, "%j %a %b %u %p %s", "XXX XXX XXX X AM XX.XXXX", "missing derived values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(text(c.date, c.fmt), c.expect);
  }
}

TEST(Date, PrintLines) {
  testing::internal::CaptureStdout();
  Date(2008, 12, 25, 12, 30, 5.25f).print();
  Date(2008, 12, 25, 12, 30, 35.5f).print();
  Date().print();
  // A DateVal prints a single M for a missing field and does not pad, whereas an unset Date fills
  // each field's full width with M.
  DateVal partial = val(2008, M, 25, M, 30, M);
  partial.print();
  Date(1230206400).printSeconds();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "2008/12/25 12:30:05.250\n"
            "2008/12/25 12:30:35.500\n"
            "MMMM/MM/MM MM:MM:MM\n"
            "2008/M/25 M:30:M\n"
            "1230206400\n");
}
