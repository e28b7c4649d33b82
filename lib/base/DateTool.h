// Date texts: date labels, month and weekday names, the current time as text, cur_time values.
#pragma once

#include <cstdint>

namespace ZOL {

class Date;
class ForeTime;
class String;
class Timezone;

// Static helpers that turn dates into the short texts the system prints and stores, and read them back.
// The date label (12Z 25 DEC 08, 1230Z 25 DEC 08, 12Z THU 25 DEC 08) is what grid and image headers
// store: createLabel writes it, decode reads it, also from the end of a longer caption.
class DateTool {
public:
  static const char* const months[12];     // "JAN" to "DEC"
  static const char* const months_lc[12];  // "jan" to "dec"
  static const char* const day_of_week[7]; // "SUN" to "SAT", index = Date::wday

  static const char* getMonth(int m);       // "JAN".."DEC" for 1..12, else ""
  static const char* getMonthLower(int m);  // "jan".."dec", else ""
  static const char* getMonthLong(int m);   // "January".."December", else ""
  static const char* getDayWeek(int d);     // "SUN".."SAT" for 0..6, else ""
  // Month number from a month name, any case ("Jun", "JUN", "jun", "June"); 0 when not a month.
  static int decodeMonth(const char* s);

  static int print(int64_t secs);

  // Minutes from "H" or "H:M" ("-1:30" is -90); 0 for anything else.
  static int getMinutes(const char* s);
  // Seconds since 1970 from a cur_time value: '#' and year, month, day, hour and minute digits
  // ("#200812251200"). Anything else is refused with a warning and answers MISS.
  static int64_t getSeconds(const char* s);

  // The current UTC time from the system clock: "RFC1123", "ISO8601", or the short default form.
  static int getCurrent(const char* form, String& out);
  static int getCurrent(String& out);

  // "12 hour", "0.5 day" (with days non-zero), "3 day", "3.5 day"; empty for 0 and missing.
  static int createHourLabel(float hours, int days, String& out);

  // Date labels. flags bit 0 adds the weekday. Answers 0 with an empty text for an unset date.
  static int createLabel(const char* prefix, const Date& date, const Timezone& zone, int flags, String& out);
  static int createLabel(const char* prefix, const Date& date, const Timezone& zone, String& out);
  static int createLabel(const Date& date, const Timezone& zone, String& out);
  static int createLabel(const Date& date, String& out);  // the stored label: UTC, no weekday
  // The label of the date moved by hours (a missing hours moves nothing), without weekday.
  static int createLabel(const Date& date, const Timezone& zone, float hours, String& out);
  // Captions: "ruc4 12 hour valid 00Z FRI 26 DEC 08", "ruc4 analysis for 12Z 25 DEC 08".
  static int createLabel(const Date& date, const Timezone& zone, const char* name, float hours, String& out);
  static int createLabel(const Date& date, const char* name, float hours, String& out);
  static int createLabel(const Date& date, const Timezone& zone, const char* name, const ForeTime& fore,
                         String& out);

  // Reads a label (alone or at the end of a caption) into date; answers 1.
  static int decode(const char* text, Date& date);
};

}  // namespace ZOL
