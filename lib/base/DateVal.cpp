#include "base/DateVal.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

const int DateVal::num_day[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int DateVal::num_day_leap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

namespace {
constexpr int MISS = Const::MISS;
}  // namespace

DateVal::DateVal() { init(); }

int DateVal::init() {
  year = month = day = hour = min = MISS;
  sec = MISS;
  return 1;
}

int DateVal::set(int y, int mo, int d, int h, int mi, float s) {
  year = y;
  month = mo;
  day = d;
  hour = h;
  min = mi;
  sec = s;
  return 1;
}

int DateVal::fullYear(int y) {
  if (y == MISS) return MISS;
  if (y < 0) return 1980;
  if (y < 50) return 2000 + y;
  if (y < 200) return 1900 + y;
  return y;
}

int DateVal::validate() {
  if (year == MISS && month == MISS && day == MISS && hour == MISS && min == MISS && sec == MISS) return 0;
  year = fullYear(year);
  if (month != MISS && (month < 1 || month > 12)) month = 1;
  if (day != MISS && (day < 1 || day > 31)) day = 1;
  if (hour != MISS && (hour < 0 || hour > 23)) hour = 0;
  if (min != MISS && (min < 0 || min > 60)) min = 0;
  // Written so that a NaN second read from text is repaired as well.
  if (sec != MISS && !(sec >= 0 && sec <= 60)) sec = 0;
  return 1;
}

int64_t DateVal::computeSecs() {
  if (!validate()) return MISS;
  int64_t count = sec != MISS ? static_cast<int64_t>(sec) : 0;
  if (min != MISS) count += min * 60;
  if (hour != MISS) count += hour * 3600;
  // A missing month or day adds nothing, a missing year counts as 1970: the count of a time-only
  // record is the second of the day.
  count += toDayNumber(year != MISS ? year : 1970, month != MISS ? month : 1, day != MISS ? day : 1) * 86400;
  return count;
}

int DateVal::print() const {
  if (year != MISS) printf("%d/", year); else printf("M/");
  if (month != MISS) printf("%d/", month); else printf("M/");
  if (day != MISS) printf("%d ", day); else printf("M ");
  if (hour != MISS) printf("%d:", hour); else printf("M:");
  if (min != MISS) printf("%d:", min); else printf("M:");
  if (sec != MISS) printf("%.3f", sec); else printf("M");
  printf("\n");
  return 1;
}

bool DateVal::isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from civil date: March-based years put the leap day at the end of the year, so the day of the
// year follows from the month by one linear formula; 400-year eras of 146097 days keep the arithmetic
// exact for negative years too.
int64_t DateVal::toDayNumber(int64_t y, int m, int d) {
  if (m < 1) m = 1;
  if (m > 12) m = 12;
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;                                    // 0 to 399
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // from 1 March
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0 to 146096
  return era * 146097 + doe - 719468;                             // 719468: 0000-03-01 to 1970-01-01
}

void DateVal::fromDayNumber(int64_t days, int64_t& y, int& m, int& d) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

int DateVal::weekdayOfDayNumber(int64_t days) {
  // 1970-01-01 was a Thursday. A floor modulo keeps days before 1970 inside 0 to 6.
  int64_t w = (days + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace ZOL
