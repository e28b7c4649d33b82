// Dates with derived values (weekday, day of year, seconds since 1970) and a display zone.
#pragma once

#include <cstdint>

#include "base/DateVal.h"

namespace ZOL {

class String;

// A DateVal with the values derived from its fields and a display zone. The count of seconds treats the
// field values as UTC; the zone is only a name and an offset used by labels. Every setter and every
// arithmetic operation recomputes secs, jday and wday from the fields (fix() and
// setFractionalSecond() excepted), and every operation keeps a missing field missing.
class Date : public DateVal {
public:
  int wday;      // weekday, 0 = Sunday to 6 = Saturday
  int jday;      // day of year, 1 to 366
  int64_t secs;  // seconds since 1970-01-01 00:00 of the fields, read as UTC
  int off;       // offset of the display zone in seconds
  char zone[5];  // display zone name, at most 3 characters

  Date();
  explicit Date(int64_t secs);
  explicit Date(int secs) : Date(static_cast<int64_t>(secs)) {}
  explicit Date(const char* text);
  Date(const DateVal& val);
  Date(int year, int month, int day, int hour, int min, float sec);

  int init();

  // Plain access.
  bool isSet() const;  // secs is set
  int64_t getSeconds() const { return secs; }
  int getJulian() const { return jday; }
  int getDayOfWeek() const { return wday; }
  int getYear00() const;  // year % 100, or MISS
  int getOffset() const { return off; }
  const char* getZone() const { return zone; }
  DateVal get() const;
  int getVals(DateVal& out) const;
  bool isLeap() const;
  static bool isYearLeap(int year);
  int fix();  // missing sec/min 0, day/month 1, year 1970; hour unchanged; secs not recomputed
  int print() const;
  int printSeconds() const;

  // Setters: 1, or 0 when the value is refused (the date then stays unchanged).
  int set(int year, int month, int day, int hour, int min, float sec);
  int set(const DateVal& val);
  int set(const DateVal& val, int off, const char* zone);
  int set(const char* text);  // "cu..." the clock; else ['#']YYYYMMDDHHMM[SS.s]
  int set(int64_t secs);      // fields from a count of seconds (UTC); off and zone stay
  int set(int secs) { return set(static_cast<int64_t>(secs)); }
  int set();                  // the clock
  static int64_t getCurrentSeconds();
  int setTime(int hour, int min, float sec);  // a time of day alone
  int setTime(float seconds);                 // seconds into the day; the date part stays
  int setHour(int hour);
  int setMinute(int min);
  int setSecond(float sec);
  int setDay(int day);
  int setMonth(int month);
  int setYear(int year);
  int setFractionalSecond(float f);
  int setDays(int n);       // day number n, 1 = 1970-01-01
  int setJulian(int jday);  // month and day from a day of the date's year
  int changeTimezone(int off, const char* zone);

  // Arithmetic (each answers 1).
  int addSeconds(float s);
  int addMinutes(int n);
  int addHours(int n);
  int addDays(int n);
  int addMonths(int n);
  int addYears(int n);
  int adjustHour(int hour);
  int adjustHour(int day, int hour);
  int adjustHour(int month, int day, int hour);
  int adjustMinute(int hour, int min);
  int adjustMinute(int day, int hour, int min);
  int adjustMinute(int month, int day, int hour, int min);
  int adjustSecond(int hour, int min, int sec);

  // Day-of-year helpers. setJulian answers 0 (outputs untouched) for a day outside the year.
  static int setJulian(int year, int jday, int& month, int& day);
  static int getJulian(int year, int month, int day);
  int getDays() const;  // day number of the fields, 1 = 1970-01-01

  // Recomputes secs, jday and wday from the fields; answers 1.
  int computeSecs();

  // Text forms: strftime-like codes (%Y %y %m %d %e %H %l %p %M %S %s %j %a %b %u %Z %%); the names
  // "RFC1123" and "ISO8601" stand for their formats.
  int toText(const char* fmt, String& out) const;
  int toText(String& out) const;    // by the fields that are set, e.g. "12:30Z 25 DEC 2008"
  int toString(String& out) const;  // compact form that set(const char*) reads back

private:
  int fieldsFromCount(int64_t count);  // every field from a count, as UTC
  int deriveFields(int64_t count);     // fields from a count, keeping missing fields missing
  int moveSeconds(int64_t delta);   // secs + delta, fields derived, missing fields kept
};

}  // namespace ZOL
