/*
 * Converts between calendar fields and a count of seconds since 1970, and moves, adjusts and
 * formats the dates. Setters write fields and then call computeSecs() to derive secs, jday and
 * wday, while fieldsFromCount() goes the other way and splits a count into fields. Steps of
 * seconds up to days pass through moveSeconds() and deriveFields(); months and years change the
 * fields directly. MISS marks an unknown field and has to survive these operations. Code that
 * writes a field itself must call computeSecs() before it reads a derived value.
 */
#include "base/Date.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/Const.h"
#include "base/DateTool.h"
#include "base/StrLib.h"
#include "base/String.h"

namespace ZOL {

namespace {

constexpr int MISS = Const::MISS;
constexpr int64_t kDaySeconds = 86400;

// Rounds towards minus infinity where plain division rounds towards zero, so moments before 1970
// land on the right day: -1 / 86400 is 0 with remainder -1, and the differing signs make it day
// -1, 1969-12-31. b must not be zero.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

// ---------------------------------------------------------------- construction and plain access

Date::Date() { init(); }

Date::Date(int64_t count) {
  // set(count) leaves off and zone alone, so init() has to give them their first values.
  init();
  set(count);
}

Date::Date(const char* text) {
  init();
  set(text);
}

Date::Date(const DateVal& val) {
  init();
  set(val);
}

Date::Date(int y, int mo, int d, int h, int mi, float s) {
  init();
  set(y, mo, d, h, mi, s);
}

int Date::init() {
  DateVal::init();
  wday = jday = MISS;
  secs = MISS;
  off = 0;
  StrLib::copy(zone, sizeof zone, "Z");
  return 1;
}

bool Date::isSet() const { return secs != MISS; }

int Date::getYear00() const { return year != MISS ? year % 100 : MISS; }

DateVal Date::get() const {
  DateVal val;
  val.set(year, month, day, hour, min, sec);
  return val;
}

int Date::getVals(DateVal& out) const {
  out.set(year, month, day, hour, min, sec);
  return 1;
}

bool Date::isLeap() const { return isYearLeap(year); }

bool Date::isYearLeap(int y) { return isLeapYear(y); }

int Date::fix() {
  if (sec == MISS) sec = 0;
  if (min == MISS) min = 0;
  if (day == MISS) day = 1;
  if (month == MISS) month = 1;
  if (year == MISS) year = 1970;
  return 1;
}

int Date::print() const {
  if (year != MISS) printf("%4.4d/", year); else printf("MMMM/");
  if (month != MISS) printf("%2.2d/", month); else printf("MM/");
  if (day != MISS) printf("%2.2d ", day); else printf("MM ");
  if (hour != MISS) printf("%2.2d:", hour); else printf("MM:");
  if (min != MISS) printf("%2.2d:", min); else printf("MM:");
  if (sec == MISS) printf("MM");
  else if (sec >= 10) printf("%6.3f", sec);
  else printf("0%5.3f", sec);
  printf("\n");
  return 1;
}

int Date::printSeconds() const {
  printf("%ld\n", static_cast<long>(secs));
  return 1;
}

int Date::computeSecs() {
  secs = DateVal::computeSecs();
  if (secs == MISS) {
    jday = wday = MISS;
    return 1;
  }
  // A missing year, month or day enters the count as a placeholder, so jday and wday then describe
  // the placeholder date and mean something only once the year is known.
  int64_t days = floorDiv(secs, kDaySeconds);
  int64_t y;
  int m, d;
  fromDayNumber(days, y, m, d);
  // The difference to 1 January starts at 0, hence the + 1: 1970-02-01 is day number 31 and 1
  // January is 0, which gives 32.
  jday = static_cast<int>(days - toDayNumber(y, 1, 1) + 1);
  wday = weekdayOfDayNumber(days);
  return 1;
}

// ---------------------------------------------------------------- setters

int Date::set(int y, int mo, int d, int h, int mi, float s) {
  // Also resets off and zone, so a caller that wants a display zone has to set it afterwards.
  init();
  DateVal::set(y, mo, d, h, mi, s);
  // A year and a day without a month: the day is a day of the year.
  if (year != MISS && day != MISS && month == MISS) {
    int m, dd;
    if (setJulian(year, day, m, dd)) {
      month = m;
      day = dd;
    }
  }
  validate();
  return computeSecs();
}

// val may be this object itself: its fields are copied into the parameters before init() clears
// them.
int Date::set(const DateVal& val) { return set(val.year, val.month, val.day, val.hour, val.min, val.sec); }

int Date::set(const DateVal& val, int offset, const char* name) {
  set(val);
  // Has to follow set(val), whose init() puts the zone back to "Z". The fields are not shifted by
  // the offset; it is only recorded.
  off = offset;
  StrLib::copy(zone, 4, name ? name : "");
  return 1;
}

int Date::set(const char* text) {
  init();
  if (!text) return 0;
  if (text[0] == 'c' && text[1] == 'u') return set();
  if (*text == '#') text++;
  int y = MISS, mo = MISS, d = MISS, h = MISS, mi = MISS;
  float s = MISS;
  // Scanning stops at the first field that cannot be read, and the rest keep MISS: "2008122512"
  // gives 2008, 12, 25 and hour 12 with minute and second missing.
  sscanf(text, "%4d%2d%2d%2d%2d%f", &y, &mo, &d, &h, &mi, &s);
  DateVal::set(y, mo, d, h, mi, s);
  validate();
  return computeSecs();
}

int Date::set(int64_t count) {
  // MISS is the library's "not set", never the second 1969-12-31 21:13:21.
  if (count == MISS) {
    DateVal::init();
    wday = jday = MISS;
    secs = MISS;
    return 1;
  }
  return fieldsFromCount(count);
}

int Date::fieldsFromCount(int64_t count) {
  int64_t days = floorDiv(count, kDaySeconds);
  // The second of the day by the remainder: days * 86400 overflows for counts near the ends of the
  // 64-bit range, which files can hold.
  int64_t rest64 = count % kDaySeconds;
  // The remainder takes the sign of count, so it is lifted into 0 to 86399 to match the floored
  // day: count -1 gives 86399, which is 23:59:59 on day -1.
  if (rest64 < 0) rest64 += kDaySeconds;
  int rest = static_cast<int>(rest64);
  int64_t y;
  fromDayNumber(days, y, month, day);
  year = static_cast<int>(y);
  hour = rest / 3600;
  min = rest % 3600 / 60;
  sec = static_cast<float>(rest % 60);
  // The count is stored as given and jday and wday follow from days, so no computeSecs() is needed
  // here.
  secs = count;
  jday = static_cast<int>(days - toDayNumber(y, 1, 1) + 1);
  wday = weekdayOfDayNumber(days);
  return 1;
}

int Date::set() { return set(getCurrentSeconds()); }

int64_t Date::getCurrentSeconds() { return static_cast<int64_t>(time(nullptr)); }

int Date::setTime(int h, int mi, float s) {
  // Drops the date and zone held before, which setTime(float) keeps.
  init();
  hour = h;
  min = mi;
  sec = s;
  validate();
  return computeSecs();
}

int Date::setTime(float seconds) {
  // Negative, non-finite or absurd counts give midnight rather than an undefined conversion.
  double count = (seconds >= 0 && seconds < 1e9) ? seconds : 0;
  int h = static_cast<int>(count / 3600);
  // Hours are taken off before the minutes are counted: 5025 gives hour 1, leaves 1425, then
  // minute 23 and second 45.
  count -= h * 3600.0;
  int mi = static_cast<int>(count / 60);
  hour = h;
  min = mi;
  sec = static_cast<float>(count - mi * 60.0);
  return computeSecs();
}

int Date::setHour(int h) {
  // MISS is let through to clear the field, and a refused value returns before anything is
  // written. The setters for minute, second, day, month and year follow the same pattern.
  if (h != MISS && (h < 0 || h > 23)) return 0;
  hour = h;
  return computeSecs();
}

int Date::setMinute(int mi) {
  if (mi != MISS && (mi < 0 || mi > 59)) return 0;
  min = mi;
  return computeSecs();
}

int Date::setSecond(float s) {
  // The negated range also refuses NaN, which fails both comparisons.
  if (s != MISS && !(s >= 0 && s <= 59.99999f)) return 0;
  sec = s;
  return computeSecs();
}

int Date::setDay(int d) {
  if (d != MISS && (d < 1 || d > 31)) return 0;
  day = d;
  return computeSecs();
}

int Date::setMonth(int m) {
  if (m != MISS && (m < 1 || m > 12)) return 0;
  month = m;
  return computeSecs();
}

int Date::setYear(int y) {
  // MISS is itself negative, so it has to be excluded before the sign test.
  if (y != MISS && y < 0) return 0;
  year = fullYear(y);
  return computeSecs();
}

int Date::setFractionalSecond(float f) {
  // f is added to sec, so sec should hold a whole second beforehand if f is to be its fraction.
  if (!(f >= 0 && f < 1)) return 0;
  // A second that was never set stays missing: no fraction of it is known.
  if (sec != MISS) sec += f;
  return 1;
}

int Date::setDays(int n) {
  int64_t y;
  int m, d;
  // Day numbers here start at 1 and those of fromDayNumber() at 0; getDays() adds the 1 back. The
  // time of day is kept.
  fromDayNumber(static_cast<int64_t>(n) - 1, y, m, d);
  year = static_cast<int>(y);
  month = m;
  day = d;
  return computeSecs();
}

int Date::setJulian(int jd) {
  int m, d;
  // Works on locals so that a refused day leaves the date unchanged. Without a year the
  // common-year table applies, and day 366 is refused.
  if (!setJulian(year, jd, m, d)) return 0;
  month = m;
  day = d;
  return computeSecs();
}

// Moves the fields by the difference between the new and the held offset, so successive changes do
// not add up: from -18000 to -21600 is a move of -3600 seconds. Afterwards secs counts the shifted
// local fields, not the original UTC moment.
int Date::changeTimezone(int offset, const char* name) {
  // A date without an hour names a whole day: moving it by a few hours would only change its day.
  if (hour != MISS) moveSeconds(static_cast<int64_t>(offset) - off);
  off = offset;
  StrLib::copy(zone, 4, name ? name : "");
  return 1;
}

// ---------------------------------------------------------------- arithmetic

int Date::deriveFields(int64_t count) {
  // Taken before fieldsFromCount() overwrites the fields, as it is the only record of which were
  // missing. The count holds whole seconds, so the fraction of sec is saved too and added back
  // below.
  DateVal before = get();
  float fraction = sec != MISS ? sec - std::floor(sec) : 0;
  fieldsFromCount(count);
  // Fields derived from the count stand in only for fields that were set: the count of a missing
  // field was a placeholder (1970, January, the 1st, 0), not a value.
  if (before.year == MISS) year = MISS;
  if (before.month == MISS) month = MISS;
  if (before.day == MISS) day = MISS;
  if (before.hour == MISS) hour = MISS;
  if (before.min == MISS) min = MISS;
  if (before.sec == MISS) sec = MISS;
  else sec += fraction;
  // Restoring missing fields can change the count. 23:00 without a date plus two hours is count
  // 90000, 01:00 on 2 January 1970; with the date missing again, secs becomes 3600.
  return computeSecs();
}

int Date::moveSeconds(int64_t delta) {
  if (secs == MISS || delta == 0) return 1;
  return deriveFields(secs + delta);
}

int Date::addSeconds(float s) {
  // About three million years either way; beyond that (or NaN) there is nothing sensible to move by.
  if (!(std::fabs(s) < 1e14f)) return 1;
  // The cast drops the fraction of s: 1.9 moves the date by one second.
  return moveSeconds(static_cast<int64_t>(s));
}

int Date::addMinutes(int n) { return moveSeconds(static_cast<int64_t>(n) * 60); }

// Widened before multiplying, since 600000 hours are 2160000000 seconds, more than an int holds.
int Date::addHours(int n) { return moveSeconds(static_cast<int64_t>(n) * 3600); }

int Date::addDays(int n) { return moveSeconds(static_cast<int64_t>(n) * kDaySeconds); }

int Date::addMonths(int n) {
  if (month == MISS) return computeSecs();
  int64_t m0 = static_cast<int64_t>(month) - 1 + n;
  // Floored so that going back past January borrows a year: January minus one month gives m0 = -1,
  // carry -1 and month 12 of the year before. Without a year the carry is dropped.
  int64_t carry = floorDiv(m0, 12);
  month = static_cast<int>(m0 - carry * 12) + 1;
  if (year != MISS) year = static_cast<int>(year + carry);
  return computeSecs();
}

int Date::addYears(int n) {
  if (year != MISS) {
    int64_t y = static_cast<int64_t>(year) + n;
    // A year outside this range is not stored, and the date stays as it was.
    if (y >= 0 && y <= 2147483647) year = static_cast<int>(y);
  }
  return computeSecs();
}

int Date::adjustHour(int h) {
  if (h != hour) {
    int old = hour;
    if (!setHour(h)) return 1;
    if (old != MISS && h != MISS) {
      // Takes the day on which h lies closest to the old hour. From 01:00, hour 23 is 22 ahead and
      // so belongs to the day before; from 23:00, hour 1 belongs to the next day. A gap of exactly
      // 12 stays on the same day.
      if (h - old > 12) addDays(-1);
      else if (old - h > 12) addDays(1);
    }
  }
  validate();
  return computeSecs();
}

int Date::adjustHour(int d, int h) {
  if (h != hour) setHour(h);
  int held = day;
  if (d != held) {
    if (held == MISS || d == MISS) {
      setDay(d);
    } else if (d >= 1 && d <= 31) {
      // A gap of more than five days is read as crossing a month boundary: day 31 asked for on 1
      // January becomes 31 December of the year before, and day 1 asked for on 31 December becomes
      // 1 January of the next.
      if (d - held > 5) {
        setDay(d);
        addMonths(-1);
      } else if (held - d > 5) {
        setDay(d);
        addMonths(1);
      } else {
        addDays(d - held);
      }
    }
  }
  validate();
  return computeSecs();
}

int Date::adjustHour(int m, int d, int h) {
  // The year rolls by the month held before the call, as the day rolls the month above: December
  // asked for in January is last year's.
  int held = month;
  setHour(h);
  setDay(d);
  setMonth(m);
  // month == m fails when setMonth() refused m, and the year then stays. Gaps of up to five months
  // also stay within the year.
  if (held != MISS && m != MISS && month == m) {
    if (m - held > 5) addYears(-1);
    else if (held - m > 5) addYears(1);
  }
  validate();
  return computeSecs();
}

int Date::adjustMinute(int h, int mi) {
  adjustHour(h);
  // Set after the hour, which alone decides whether the day rolls; a refused minute leaves the new
  // hour in place.
  setMinute(mi);
  return 1;
}

int Date::adjustMinute(int d, int h, int mi) {
  adjustHour(d, h);
  setMinute(mi);
  return 1;
}

int Date::adjustMinute(int m, int d, int h, int mi) {
  adjustHour(m, d, h);
  setMinute(mi);
  return 1;
}

int Date::adjustSecond(int h, int mi, int s) {
  adjustHour(h);
  setMinute(mi);
  setSecond(static_cast<float>(s));
  return 1;
}

// ---------------------------------------------------------------- day of year

int Date::setJulian(int y, int jd, int& m, int& d) {
  // Short years are expanded first: year 0 is 2000, a leap year.
  y = fullYear(y);
  const int* table = (y != MISS && isYearLeap(y)) ? num_day_leap : num_day;
  if (jd < 1 || jd > table[12]) return 0;
  // table[i] counts the days to the end of month i, and the check above makes the loop stop by
  // month 12. Day 60 passes 31 and stops at 60 in a leap year, giving 29 February; in a common
  // year it also passes 59 and gives 1 March.
  int i = 1;
  while (table[i] < jd) i++;
  m = i;
  d = jd - table[i - 1];
  return 1;
}

int Date::getJulian(int y, int m, int d) {
  y = fullYear(y);
  // Keeps the table index in range, so a missing month counts as January. d is added unchecked.
  if (m < 1) m = 1;
  if (m > 12) m = 12;
  const int* table = (y != MISS && isYearLeap(y)) ? num_day_leap : num_day;
  return d + table[m - 1];
}

int Date::getDays() const {
  // Validates a copy, because this method must not alter the date itself.
  DateVal val = get();
  if (!val.validate()) return MISS;
  int64_t n = toDayNumber(val.year != MISS ? val.year : 1970, val.month != MISS ? val.month : 1,
                          val.day != MISS ? val.day : 1);
  return static_cast<int>(n + 1);
}

// ---------------------------------------------------------------- text forms

int Date::toText(const char* fmt, String& out) const {
  out.clear();
  if (!fmt) return 1;
  if (!strcmp(fmt, "RFC1123")) fmt = "%d %b %Y %H:%M:%S %Z";
  else if (!strcmp(fmt, "ISO8601")) fmt = "%Y-%m-%dT%H:%M:%S%Z";
  char piece[32];
  for (const char* p = fmt; *p; p++) {
    if (*p != '%') {
      out.append(*p);
      continue;
    }
    p++;
    if (!*p) break;  // a '%' at the end writes nothing
    piece[0] = 0;
    switch (*p) {
      case 'Y':
        if (year != MISS) snprintf(piece, sizeof piece, "%4d", year); else strcpy(piece, "XXXX");
        break;
      case 'y':
        if (year != MISS) snprintf(piece, sizeof piece, "%2.2d", year % 100); else strcpy(piece, "XX");
        break;
      case 'm':
        if (month != MISS) snprintf(piece, sizeof piece, "%2.2d", month); else strcpy(piece, "XX");
        break;
      case 'd':
        if (day != MISS) snprintf(piece, sizeof piece, "%2.2d", day); else strcpy(piece, "XX");
        break;
      case 'e':
        if (day != MISS) snprintf(piece, sizeof piece, "%2d", day); else strcpy(piece, "XX");
        break;
      case 'H':
        if (hour != MISS) snprintf(piece, sizeof piece, "%2.2d", hour); else strcpy(piece, "XX");
        break;
      case 'l':
        // Hours 0 and 12 both read 12 on a 12-hour clock, and 13 reads 01.
        if (hour != MISS) snprintf(piece, sizeof piece, "%2.2d", hour % 12 == 0 ? 12 : hour % 12);
        else strcpy(piece, "XX");
        break;
      case 'p':
        strcpy(piece, hour != MISS && hour > 11 ? "PM" : "AM");
        break;
      case 'M':
        if (min != MISS) snprintf(piece, sizeof piece, "%2.2d", min); else strcpy(piece, "XX");
        break;
      case 'S':
        if (sec != MISS) snprintf(piece, sizeof piece, "%2.2d", static_cast<int>(sec + 0.5f));
        else strcpy(piece, "XX");
        break;
      case 's':
        if (sec == MISS) strcpy(piece, "XX.XXXX");
        else if (sec < 10) snprintf(piece, sizeof piece, "0%6.4f", sec);
        else snprintf(piece, sizeof piece, "%7.4f", sec);
        break;
      case 'j':
        if (jday != MISS) snprintf(piece, sizeof piece, "%3d", jday); else strcpy(piece, "XXX");
        break;
      case 'a':
        // The range test also catches MISS, which would index outside the names.
        strcpy(piece, wday >= 0 && wday <= 6 ? DateTool::day_of_week[wday] : "XXX");
        break;
      case 'b':
        strcpy(piece, month >= 1 && month <= 12 ? DateTool::months[month - 1] : "XXX");
        break;
      case 'u':
        if (wday != MISS) snprintf(piece, sizeof piece, "%d", wday); else strcpy(piece, "X");
        break;
      case 'Z':
        StrLib::copy(piece, sizeof piece, zone);
        break;
      default:  // "%%" and unknown codes copy the character
        piece[0] = *p;
        piece[1] = 0;
        break;
    }
    out.append(piece);
  }
  return 1;
}

// Picks the form by the finest time field that is set, so missing time fields are left out rather
// than shown as "XX".
int Date::toText(String& out) const {
  if (sec != MISS) return toText("%H:%M:%S%Z %e %b %Y", out);
  if (min != MISS) return toText("%H:%M%Z %e %b %Y", out);
  if (hour != MISS) return toText("%H%Z %e %b %Y", out);
  return toText("%e %b %Y", out);
}

// Missing fields become X's, where reading back stops, so fields after the first missing one are
// not recovered.
int Date::toString(String& out) const { return toText("%Y%m%d%H%M%s", out); }

}  // namespace ZOL
