// Plain date record: the form in which dates cross classes and files.
#pragma once

#include <cstdint>

namespace ZOL {

// Year, month, day, hour, minute and second, each -9999 (Const::MISS) when not set. Missing fields are
// normal: a record may hold only a day and an hour, or only a time of day.
//
// The Gregorian calendar lives here, in one place: day numbers (days since 1970-01-01) to and from
// calendar fields, weekday and day of year. Every conversion in Date and DateTool goes through it.
class DateVal {
public:
  int year;   // four-digit year
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;   // 0 to 23
  int min;    // 0 to 60
  float sec;  // 0 to 60, fractions allowed

  // Days before each month, the year's length last.
  static const int num_day[13];
  static const int num_day_leap[13];

  DateVal();
  int init();  // all six fields missing; answers 1
  int set(int year, int month, int day, int hour, int min, float sec);  // stored unchanged; answers 1
  // Repairs out-of-range fields and expands short years; answers 0 (changing nothing) when all six
  // fields are missing, else 1. A missing field stays missing.
  int validate();
  // Seconds since 1970-01-01 00:00 of the fields read as UTC, after validate(); MISS when all are
  // missing. A missing year counts as 1970, a missing month as January, a missing day as the 1st and
  // missing time fields as 0.
  int64_t computeSecs();
  int print() const;

  // Calendar core (proleptic Gregorian, 64-bit day numbers).
  static bool isLeapYear(int64_t year);
  // Day number of a date: 0 is 1970-01-01, negative before it. The month must be 1 to 12; the day may
  // run past the month's end (it counts on into the next month).
  static int64_t toDayNumber(int64_t year, int month, int day);
  // Calendar date of a day number.
  static void fromDayNumber(int64_t days, int64_t& year, int& month, int& day);
  static int weekdayOfDayNumber(int64_t days);  // 0 = Sunday to 6 = Saturday, also before 1970
  // Short years as dates read them: below 0 means 1980, 0 to 49 mean 2000 to 2049, 50 to 199 mean
  // 1900 plus the year, 200 and above stay; MISS stays MISS.
  static int fullYear(int year);
};

}  // namespace ZOL
