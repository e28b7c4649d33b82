// Forecast time or time range of a gridded field.
#pragma once

#include <cstdint>

#include "base/Const.h"
#include "base/DateVal.h"

namespace ZOL {

class String;

// The time of a field relative to its model run: a forecast, an analysis, or a range (average,
// accumulation, difference, maximum, minimum) with a unit and an offset. Outward forms: the integer code
// that grid files and grid selectors store (toCode / set(int)), the short text users type ("12hr",
// "anal", "12hr-6acc", "24") and the caption labels ("12 hour", "1.5 day", "6 hour acc").
class ForeTime {
public:
  // Kinds of time. Type 8 has no name: the labels treat it as a range without a word.
  static constexpr int NONE = Const::MISS;  // no kind of time: the missing value
  static constexpr int FORE = 0;
  static constexpr int ANAL = 1;
  static constexpr int RNG = 2;
  static constexpr int AVG = 3;
  static constexpr int ACC = 4;
  static constexpr int DIFF = 5;
  static constexpr int MAX = 6;
  static constexpr int MIN = 7;
  static constexpr int ANY = 9;
  // Units of tim1 and tim2.
  static constexpr int MINUTE = 0;
  static constexpr int HOUR = 1;
  static constexpr int DAY = 2;
  static constexpr int MONTH = 3;
  static constexpr int YEAR = 4;

  int type;     // kind of time
  int unit;     // unit of tim1 and tim2
  float tim1;   // start, or the forecast time itself
  float tim2;   // end of a range
  float off;    // offset: a further period, the leading digits of the code
  DateVal end;  // end date of the range; init() leaves it alone

  ForeTime();
  explicit ForeTime(int code);
  ForeTime(int type, int t1, int t2);
  explicit ForeTime(const char* text);

  int init();
  int set(int type, float t1, float t2);
  int set(int type, int unit, float t1, float t2);
  int set(int code);  // reads the integer code
  int set(const char* text) { return decode(text); }
  int decode(const char* text);  // reads the short text; 1 or 0
  int setEnd(const DateVal& date);

  float getFore() const;     // tim2 for ranges (RNG, AVG, ACC, DIFF), tim1 otherwise
  float getHours() const;    // getFore() in hours
  int64_t getSeconds() const;  // getFore() in whole seconds

  // The integer code; MISS for an unset time, and MISS with a warning for a time the code cannot hold
  // without turning it into another time.
  int toCode() const;

  int toString(String& out) const;
  int toTimeLabel(String& out) const;
  static int toTimeLabel(float hours, String& out);
  int toTimeLabelDay(String& out) const;
  int toVarLabel(String& out) const;
  int print() const;
};

}  // namespace ZOL
