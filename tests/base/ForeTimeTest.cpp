/*
 * Checks a forecast time made of a kind, a unit, two times and an offset, and its translation into
 * an integer code, a short text, labels and plain numbers. Fixed tables pin down both directions
 * of the code and of the text. The round trips then run over the times built by everyKind and
 * compare them in hours, because writing and reading may change the unit. A range holds its start
 * in tim1 and its end in tim2, while the text gives the end and the length.
 */
#include "base/ForeTime.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/String.h"

using ZOL::ForeTime;
using ZOL::String;

namespace {

constexpr int M = ZOL::Const::MISS;

ForeTime make(int type, int unit, float t1, float t2, float off = 0) {
  ForeTime f;
  f.set(type, unit, t1, t2);
  f.off = off;
  return f;
}

// A value in hours, months counted as 30 days; MISS stays MISS.
double hours(float value, int unit) {
  if (value == M) return M;
  switch (unit) {
    case ForeTime::MINUTE: return value / 60.0;
    case ForeTime::DAY: return value * 24.0;
    case ForeTime::MONTH: return value * 720.0;
    // A year is 12 months of 30 days, so 360 days or 8640 hours and not 8760.
    case ForeTime::YEAR: return value * 8640.0;
    default: return value;
  }
}

std::string describe(const ForeTime& f) {
  std::ostringstream o;
  o << "type " << f.type << " unit " << f.unit << " " << f.tim1 << " to " << f.tim2 << " off " << f.off;
  return o.str();
}

std::string str(const ForeTime& f) {
  String s;
  f.toString(s);
  return s.get();
}

const int kUnits[] = {ForeTime::MINUTE, ForeTime::HOUR, ForeTime::DAY, ForeTime::MONTH, ForeTime::YEAR};
const int kRangeTypes[] = {ForeTime::RNG, ForeTime::AVG, ForeTime::ACC, ForeTime::DIFF, ForeTime::MAX, ForeTime::MIN};

// Steps per unit that keep every case inside what the code holds (and minutes in whole hours).
float stepOf(int unit) { return unit == ForeTime::MINUTE ? 60 : unit == ForeTime::HOUR ? 6 : 1; }

// Every kind in every unit: forecasts and "any" at 0, 1 and 2 steps, ranges with a start at 0, a
// positive start, a negative start reaching 0, a negative start reaching past 0, and no start.
std::vector<ForeTime> everyKind(bool withOffsets) {
  std::vector<ForeTime> all;
  for (int unit : kUnits) {
    float s = stepOf(unit);
    for (int type : {ForeTime::FORE, ForeTime::ANY})
      for (float n : {0.0f, 1.0f, 2.0f}) all.push_back(make(type, unit, n * s, 0));
    for (int type : kRangeTypes) {
      // {2, 2}: a range whose start equals its end.
      const float pairs[][2] = {{0, 2}, {1, 2}, {-1, 0}, {-1, 1}, {-2, 1}, {(float)M, 2}, {2, 2}};
      for (const auto& p : pairs) {
        // The missing start must not be scaled: multiplied by 60 it would be an ordinary number
        // and no longer mean that there is no start.
        float t1 = p[0] == M ? (float)M : p[0] * s;
        all.push_back(make(type, unit, t1, p[1] * s));
        if (withOffsets) all.push_back(make(type, unit, t1, p[1] * s, 3));
      }
    }
  }
  return all;
}

}  // namespace

TEST(ForeTime, CodesOfTheFormat) {
  ForeTime startless;
  startless.decode("time-6acc");
  struct Case { ForeTime fore; int code; const char* why; };
  // A code is offset * 10000000 + kind * 1000000 + start * 1000 + end, and a plain forecast has
  // only its time. Days add 800 to a field and months 900, so 2 days are 802 and 2 years, as 24
  // months, 924. A start of 799 means none. A negative start is replaced by the length, so -6 to 6
  // is written as 12 and 6, and is recognized by being larger than the end.
  const Case cases[] = {
      {make(ForeTime::FORE, ForeTime::HOUR, 12, 0), 12, "12-hour forecast"},
      {make(ForeTime::ANAL, ForeTime::HOUR, 0, 0), 0, "analysis"},
      {make(ForeTime::ACC, ForeTime::HOUR, 0, 12), 4000012, "accumulation 0 to 12 hours"},
      {make(ForeTime::AVG, ForeTime::HOUR, 6, 12), 3006012, "average 6 to 12 hours"},
      {make(ForeTime::FORE, ForeTime::DAY, 2, 0), 802, "2-day forecast"},
      {make(ForeTime::ANY, ForeTime::HOUR, 24, 0), 9000024, "any kind at 24 hours"},
      {startless, 4799006, "accumulation to 6 hours without a start"},
      {make(ForeTime::ACC, ForeTime::HOUR, 0, 12, 1), 14000012, "offset 1"},
      {make(ForeTime::AVG, ForeTime::HOUR, -6, 0), 3006000, "average -6 to 0: the start is stored as end - start"},
      {make(ForeTime::AVG, ForeTime::HOUR, -6, 6), 3012006, "average -6 to 6"},
      {make(ForeTime::ACC, ForeTime::DAY, 0, 2), 4000802, "accumulation 0 to 2 days"},
      {make(ForeTime::ACC, ForeTime::DAY, M, 2), 4799802, "the missing start carries no day mark"},
      {make(ForeTime::ACC, ForeTime::MONTH, 1, 2), 4901902, "months"},
      {make(ForeTime::FORE, ForeTime::MINUTE, 180, 0), 3, "minutes in whole hours are written in hours"},
      {make(ForeTime::FORE, ForeTime::YEAR, 2, 0), 924, "years as months"},
      {make(ForeTime::FORE, ForeTime::HOUR, 799, M), 799, "the largest forecast hour"},
      {ForeTime(), M, "unset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.fore.toCode(), c.code);
  }
}

TEST(ForeTime, ReadingCodes) {
  struct Case { int code; int type; int unit; float t1; float t2; float off; };
  // A start larger than the end is turned back into a negative one: 3006000 gives 0 - 6 = -6 and
  // 3012006 gives 6 - 12 = -6. Code 0 comes back as a forecast of 0 hours, since the analysis
  // shares that code. In 14000012 the leading 14 is offset 1 and kind 4.
  const Case cases[] = {
      {12, ForeTime::FORE, ForeTime::HOUR, 12, 0, 0},
      {0, ForeTime::FORE, ForeTime::HOUR, 0, 0, 0},
      {4000802, ForeTime::ACC, ForeTime::DAY, 0, 2, 0},
      {4799006, ForeTime::ACC, ForeTime::HOUR, (float)M, 6, 0},
      {3006000, ForeTime::AVG, ForeTime::HOUR, -6, 0, 0},
      {3012006, ForeTime::AVG, ForeTime::HOUR, -6, 6, 0},
      {9000024, ForeTime::ANY, ForeTime::HOUR, 24, 0, 0},
      {14000012, ForeTime::ACC, ForeTime::HOUR, 0, 12, 1},
      {M, ForeTime::NONE, ForeTime::HOUR, (float)M, (float)M, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ForeTime f(c.code);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.unit, c.unit);
    EXPECT_EQ(f.tim1, c.t1);
    EXPECT_EQ(f.tim2, c.t2);
    EXPECT_EQ(f.off, c.off);
  }
}

// Writing a code and reading it back gives the same time, and writing again the same code.
TEST(ForeTime, CodeRoundTripOverEveryTypeAndUnit) {
  for (const ForeTime& f : everyKind(true)) {
    SCOPED_TRACE(describe(f));
    int code = f.toCode();
    // A refused time gives M, which would read back as an unset time and make the checks below
    // meaningless, so the test stops here.
    ASSERT_NE(code, M);
    ForeTime back(code);
    EXPECT_EQ(back.toCode(), code);
    EXPECT_EQ(back.type, f.type);
    EXPECT_EQ(back.off, f.off);
    EXPECT_DOUBLE_EQ(hours(back.tim1, back.unit), hours(f.tim1, f.unit));
    // These two kinds store a single time in the code, so the second one cannot be compared.
    if (f.type != ForeTime::FORE && f.type != ForeTime::ANY) {
      EXPECT_DOUBLE_EQ(hours(back.tim2, back.unit), hours(f.tim2, f.unit));
    }
    EXPECT_DOUBLE_EQ(back.getHours(), f.getHours());
  }
}

TEST(ForeTime, CodesThatWouldCollideAreRefused) {
  struct Case { ForeTime fore; const char* why; };
  // 850 hours look like 800 + 50, and 100 days make 900, the mark of 0 months. A range from 12 to
  // 6 has a start above its end and would read as starting at 6 - 12 = -6. 9 years are 108 months,
  // and 900 + 108 no longer fits three digits. An offset of 300 needs 3000000000, above the int
  // limit of 2147483647.
  const Case cases[] = {
      {make(ForeTime::FORE, ForeTime::HOUR, 800, 0), "800 hours would read as 0 days"},
      {make(ForeTime::ACC, ForeTime::HOUR, 0, 850), "an end of 850 hours would read as 50 days"},
      {make(ForeTime::ACC, ForeTime::HOUR, 799, 799), "a start of 799 hours would read as no start"},
      {make(ForeTime::FORE, ForeTime::MINUTE, 90, 0), "90 minutes: the code cannot mark minutes"},
      {make(ForeTime::FORE, ForeTime::DAY, 100, 0), "100 days would run into the month mark"},
      {make(ForeTime::FORE, ForeTime::YEAR, 9, 0), "108 months"},
      {make(ForeTime::FORE, ForeTime::HOUR, -6, 0), "a negative forecast"},
      {make(ForeTime::ACC, ForeTime::HOUR, 12, 6), "a start after the end would read as negative"},
      {make(ForeTime::ACC, ForeTime::HOUR, 6, M), "a range without an end"},
      {make(ForeTime::ACC, ForeTime::HOUR, -800, 0), "a negative start too far back"},
      {make(ForeTime::ANY, ForeTime::HOUR, M, 6), "'any' without a start"},
      {make(ForeTime::ACC, ForeTime::HOUR, 0, 6, 300), "an offset beyond 32 bits"},
      {make(ForeTime::ACC, ForeTime::HOUR, 0, 6, -1), "a negative offset"},
      {make(ForeTime::FORE, 7, 6, 0), "an unknown unit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A refusal is reported on stderr besides the M, so it can be told from a time that was never
    // set.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.fore.toCode(), M);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not stored as a code"), std::string::npos);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(ForeTime().toCode(), M);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an unset time is simply MISS";
}

TEST(ForeTime, DecodeShortTexts) {
  struct Case { const char* text; int answer; int type; int unit; float t1; float t2; float off; };
  // The first number is the end and the number before the kind is the length: 12hr-6acc starts at
  // 12 - 6 = 6, and anal-6avg at 0 - 6 = -6. Days turn into hours, and e2 adds 12 to the 48 of 2
  // days. Without a leading number there is no start, the length becomes the end, and a number in
  // between is the offset, as in time-1-6acc. An unknown kind after a length makes a plain range,
  // while no kind at all leaves a forecast.
  const Case cases[] = {
      {"12hr-6acc", 1, ForeTime::ACC, ForeTime::HOUR, 6, 12, 0},
      {"anal-6avg", 1, ForeTime::AVG, ForeTime::HOUR, -6, 0, 0},
      {"24", 1, ForeTime::ANY, ForeTime::HOUR, 24, M, 0},
      {"2day", 1, ForeTime::FORE, ForeTime::HOUR, 48, M, 0},
      {"2 day", 1, ForeTime::FORE, ForeTime::HOUR, 48, M, 0},
      {"24 ", 1, ForeTime::ANY, ForeTime::HOUR, 24, M, 0},
      {"d2", 1, ForeTime::FORE, ForeTime::HOUR, 48, M, 0},
      {"e2", 1, ForeTime::FORE, ForeTime::HOUR, 60, M, 0},
      {"2e", 1, ForeTime::ANY, ForeTime::HOUR, 60, M, 0},
      {"h12-6acc", 1, ForeTime::ACC, ForeTime::HOUR, 6, 12, 0},
      {"init", 1, ForeTime::ANAL, ForeTime::HOUR, 0, M, 0},
      {"obs", 1, ForeTime::ANAL, ForeTime::HOUR, 0, M, 0},
      {"ANAL", 1, ForeTime::ANAL, ForeTime::HOUR, 0, M, 0},
      {"miss", 0, ForeTime::NONE, ForeTime::HOUR, M, M, 0},
      {"MISS", 0, ForeTime::NONE, ForeTime::HOUR, M, M, 0},
      {"", 0, ForeTime::NONE, ForeTime::HOUR, M, M, 0},
      {"time-6acc", 0, ForeTime::ACC, ForeTime::HOUR, M, 6, 0},
      {"time-1-6acc", 0, ForeTime::ACC, ForeTime::HOUR, M, 6, 1},
      {"time-3", 0, ForeTime::NONE, ForeTime::HOUR, M, M, 3},
      {"hr-6acc", 0, ForeTime::ACC, ForeTime::HOUR, M, 6, 0},
      {"day-1avg", 0, ForeTime::AVG, ForeTime::HOUR, M, 24, 0},
      {"mon-2-3max", 0, ForeTime::MAX, ForeTime::MONTH, M, 3, 2},
      {"min-30acc", 0, ForeTime::ACC, ForeTime::MINUTE, M, 30, 0},
      {"2day-1acc", 1, ForeTime::ACC, ForeTime::HOUR, 24, 48, 0},
      {"2month", 1, ForeTime::FORE, ForeTime::MONTH, 2, M, 0},
      {"2mon-1avg", 1, ForeTime::AVG, ForeTime::MONTH, 1, 2, 0},
      {"90min", 1, ForeTime::FORE, ForeTime::MINUTE, 90, M, 0},
      {"2day-any", 1, ForeTime::ANY, ForeTime::HOUR, 48, M, 0},
      {"anal-6max", 1, ForeTime::MAX, ForeTime::HOUR, -6, 0, 0},
      {"anal-6min", 1, ForeTime::MIN, ForeTime::HOUR, -6, 0, 0},
      {"12hr-6xyz", 1, ForeTime::RNG, ForeTime::HOUR, 6, 12, 0},
      {"12hr-6", 1, ForeTime::FORE, ForeTime::HOUR, 12, M, 0},
      {"xyz", 1, ForeTime::NONE, ForeTime::HOUR, M, M, 0},
      {"-5", 1, ForeTime::NONE, ForeTime::HOUR, M, M, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ForeTime f;
    // The answer 1 does not mean that a time was read: xyz and -5 also answer 1 and leave the time
    // unset.
    EXPECT_EQ(f.decode(c.text), c.answer);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.unit, c.unit);
    EXPECT_EQ(f.tim1, c.t1);
    EXPECT_EQ(f.tim2, c.t2);
    EXPECT_EQ(f.off, c.off);
  }
  ForeTime f;
  EXPECT_EQ(f.decode(nullptr), 0);
  EXPECT_EQ(ForeTime("12hr").toCode(), 12);
}

TEST(ForeTime, ShortTexts) {
  struct Case { ForeTime fore; const char* text; };
  // A range is written as its end, then its length and kind: 1 to 3 days is 3day-2max, and -6 to 0
  // ends at 0 and so begins with anal. Without a start, the front number is left out and the end
  // takes the place of the length, after the offset if there is one. Hours of any kind are a bare
  // number, but days need -any, because 2day alone reads as a forecast.
  const Case cases[] = {
      {make(ForeTime::FORE, ForeTime::HOUR, 12, 0), "12hr"},
      {make(ForeTime::ANAL, ForeTime::HOUR, 0, 0), "anal"},
      {make(ForeTime::FORE, ForeTime::DAY, 2, 0), "2day"},
      {make(ForeTime::FORE, ForeTime::MONTH, 2, 0), "2month"},
      {make(ForeTime::FORE, ForeTime::MINUTE, 90, 0), "90min"},
      {make(ForeTime::FORE, ForeTime::YEAR, 1, 0), "12month"},
      {make(ForeTime::ACC, ForeTime::HOUR, 6, 12), "12hr-6acc"},
      {make(ForeTime::AVG, ForeTime::HOUR, -6, 0), "anal-6avg"},
      {make(ForeTime::MAX, ForeTime::DAY, 1, 3), "3day-2max"},
      {make(ForeTime::DIFF, ForeTime::MONTH, 1, 3), "3mon-2dif"},
      {make(ForeTime::ANY, ForeTime::HOUR, 24, 0), "24"},
      {make(ForeTime::ANY, ForeTime::DAY, 2, 0), "2day-any"},
      {make(ForeTime::ACC, ForeTime::HOUR, M, 6), "hr-6acc"},
      {make(ForeTime::ACC, ForeTime::HOUR, M, 6, 1), "hr-1-6acc"},
      {make(ForeTime::RNG, ForeTime::DAY, M, 2), "day-2rng"},
      {ForeTime(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(str(c.fore), c.text);
  }
}

// Every text toString writes reads back to the same time (days read back as hours).
TEST(ForeTime, TextRoundTripOverEveryTypeAndUnit) {
  for (const ForeTime& f : everyKind(false)) {
    std::string text = str(f);
    SCOPED_TRACE(describe(f) + " as \"" + text + "\"");
    ForeTime back;
    int answer = back.decode(text.c_str());
    EXPECT_EQ(answer, f.tim1 == M ? 0 : 1) << "start-less texts answer 0, like time-6acc";
    // A forecast of 0 is written "anal" and reads back as the analysis: the same time.
    int type = f.type == ForeTime::FORE && f.tim1 == 0 ? ForeTime::ANAL : f.type;
    EXPECT_EQ(back.type, type);
    EXPECT_DOUBLE_EQ(hours(back.tim1, back.unit), hours(f.tim1, f.unit));
    if (f.type != ForeTime::FORE && f.type != ForeTime::ANY) {
      EXPECT_DOUBLE_EQ(hours(back.tim2, back.unit), hours(f.tim2, f.unit));
    }
    EXPECT_DOUBLE_EQ(back.getHours(), f.getHours());
  }
}

TEST(ForeTime, ForecastValues) {
  struct Case { ForeTime fore; float fore_val; float hours; long long seconds; };
  // An accumulation counts to its end, 12, but a maximum gives its start, 6. getFore stays in the
  // unit of the time, while the other two convert: 90 minutes are 1.5 hours or 5400 seconds. An
  // unset time gives M in all three, not M converted.
  const Case cases[] = {
      {make(ForeTime::ACC, ForeTime::HOUR, 6, 12), 12, 12, 43200},
      {make(ForeTime::MAX, ForeTime::HOUR, 6, 12), 6, 6, 21600},
      {make(ForeTime::FORE, ForeTime::MINUTE, 90, 0), 90, 1.5f, 5400},
      {make(ForeTime::FORE, ForeTime::DAY, 2, 0), 2, 48, 172800},
      {make(ForeTime::FORE, ForeTime::MONTH, 1, 0), 1, 720, 2592000},
      {make(ForeTime::FORE, ForeTime::YEAR, 1, 0), 1, 8640, 31104000},
      {ForeTime(), M, M, M},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.fore));
    EXPECT_EQ(c.fore.getFore(), c.fore_val);
    EXPECT_FLOAT_EQ(c.fore.getHours(), c.hours);
    EXPECT_EQ(c.fore.getSeconds(), c.seconds);
  }
}

TEST(ForeTime, Labels) {
  struct Case { ForeTime fore; const char* time; const char* day; };
  // toTimeLabel changes from hours to days above 60 hours, so 36 stays 36 hour and 84 becomes 3.5
  // day. toTimeLabelDay writes days when they come out in halves: 36 is 1.5 day, but 30 would be
  // 1.25 and stays in hours. Only the first of the two turns 90 minutes into hours.
  const Case cases[] = {
      {make(ForeTime::FORE, ForeTime::HOUR, 12, 0), "12 hour", "0.5 day"},
      {make(ForeTime::FORE, ForeTime::HOUR, 36, 0), "36 hour", "1.5 day"},
      {make(ForeTime::FORE, ForeTime::HOUR, 72, 0), "3 day", "3 day"},
      {make(ForeTime::FORE, ForeTime::HOUR, 84, 0), "3.5 day", "3.5 day"},
      {make(ForeTime::FORE, ForeTime::HOUR, 30, 0), "30 hour", "30 hour"},
      {make(ForeTime::FORE, ForeTime::HOUR, 0, 0), "analysis", "0 day"},
      {make(ForeTime::FORE, ForeTime::MINUTE, 90, 0), "1.50 hour", "90 min"},
      {make(ForeTime::FORE, ForeTime::MINUTE, 30, 0), "30 min", "30 min"},
      {make(ForeTime::FORE, ForeTime::DAY, 2, 0), "2 day", "2 day"},
      {make(ForeTime::FORE, ForeTime::MONTH, 2, 0), "2 month", "2 month"},
      {make(ForeTime::FORE, ForeTime::YEAR, 2, 0), "2 year", "2 year"},
      {make(ForeTime::ACC, ForeTime::HOUR, 6, 12), "12 hour", "0.5 day"},
      {ForeTime(), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.fore));
    // Starting with old text shows that the label replaces what was there, also when an unset time
    // gives an empty one.
    String out("old");
    c.fore.toTimeLabel(out);
    EXPECT_STREQ(out.get(), c.time);
    c.fore.toTimeLabelDay(out);
    EXPECT_STREQ(out.get(), c.day);
  }
  String out;
  ForeTime::toTimeLabel(36, out);
  EXPECT_STREQ(out.get(), "36 hour") << "36 is not above 60";
  ForeTime::toTimeLabel(static_cast<float>(M), out);
  EXPECT_STREQ(out.get(), "");
}

TEST(ForeTime, VariableLabels) {
  ForeTime startless;
  startless.decode("time-6acc");
  struct Case { ForeTime fore; const char* expect; };
  // The label gives the length and not the end: 6 to 12 is 6 hour. A time without a start uses its
  // end. Kind 8 has no word, so the label stops after the space, and a forecast leaves the
  // caller's text as it was.
  const Case cases[] = {
      {make(ForeTime::ACC, ForeTime::HOUR, 6, 12), "6 hour acc"},
      {make(ForeTime::AVG, ForeTime::DAY, 1, 3), "2 day avg"},
      {make(ForeTime::MAX, ForeTime::MONTH, 0, 1), "1 month max"},
      {make(ForeTime::MIN, ForeTime::MINUTE, 0, 30), "30 min min"},
      {make(ForeTime::AVG, ForeTime::YEAR, 0, 2), "2 year avg"},
      {make(8, ForeTime::HOUR, 0, 6), "6 hour "},
      {startless, "6 hour acc"},
      {make(ForeTime::FORE, ForeTime::HOUR, 12, 0), "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    String out("unchanged");
    EXPECT_EQ(c.fore.toVarLabel(out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
}

TEST(ForeTime, PrintLine) {
  testing::internal::CaptureStdout();
  make(ForeTime::ACC, ForeTime::HOUR, 6, 12).print();
  make(ForeTime::ANAL, ForeTime::HOUR, 0, 0, 1).print();
  // The order is kind, unit, start and end. The analysis prints no word for its kind, and the
  // offset of 0 in the first line is left out.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "acc 1 6.0 12.0\n1 0.0 0.0 O=1.0\n");
}
