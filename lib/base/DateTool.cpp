#include "base/DateTool.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Date.h"
#include "base/ForeTime.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Timezone.h"
#include "base/Zol.h"

namespace ZOL {

const char* const DateTool::months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const DateTool::months_lc[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const DateTool::day_of_week[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

namespace {

constexpr int MISS = Const::MISS;

const char* const kMonthLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

bool isWeekday(const char* word) {
  for (const char* name : DateTool::day_of_week)
    if (StrLib::iequal(word, name)) return true;
  return false;
}

// Only blanks (or nothing) left after position n of text.
bool restIsBlank(const char* text, int n) {
  for (const char* p = text + n; *p; p++)
    if (!isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The time part of a label at its anchor: "HHMMZ " (or " HMMZ ") for the hour-and-minute forms,
// "HH:MM:SSZ " for the forms with seconds. The weekday forms with minutes are checked this strictly so
// that a caption such as "ruc4 12Z THU 25 DEC 08" never reads as 4:12.
bool hasMinuteShape(const char* t) {
  bool lead = isDigit(t[0]) || t[0] == ' ';
  return lead && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) && t[4] == 'Z' && t[5] == ' ';
}

bool hasSecondShape(const char* t) {
  return isDigit(t[0]) && isDigit(t[1]) && t[2] == ':' && isDigit(t[3]) && isDigit(t[4]) && t[5] == ':' &&
         isDigit(t[6]) && isDigit(t[7]) && t[8] == 'Z' && t[9] == ' ';
}

// Hour and minute of "HMMZ" after a leading blank: the writer of such labels padded the hour with a
// blank, so "%2d%2d" would take the first three digits as two fields.
void rereadHourMinute(const char* t, DateVal& v) {
  if (t[0] == ' ') sscanf(t + 1, "%1d%2d", &v.hour, &v.min);
}

}  // namespace

// ---------------------------------------------------------------- names

const char* DateTool::getMonth(int m) { return m >= 1 && m <= 12 ? months[m - 1] : ""; }

const char* DateTool::getMonthLower(int m) { return m >= 1 && m <= 12 ? months_lc[m - 1] : ""; }

const char* DateTool::getMonthLong(int m) { return m >= 1 && m <= 12 ? kMonthLong[m - 1] : ""; }

const char* DateTool::getDayWeek(int d) { return d >= 0 && d <= 6 ? day_of_week[d] : ""; }

int DateTool::decodeMonth(const char* s) {
  if (!s) return 0;
  for (int m = 0; m < 12; m++)
    if (StrLib::iequal(s, months[m], 3)) return m + 1;
  return 0;
}

int DateTool::print(int64_t secs) {
  Date(secs).print();
  return 1;
}

// ---------------------------------------------------------------- numbers from text

int DateTool::getMinutes(const char* s) {
  if (!s) return 0;
  const char* p = s;
  while (isspace(static_cast<unsigned char>(*p))) p++;
  bool negative = *p == '-';
  char* end;
  errno = 0;
  long h = strtol(p, &end, 10);
  if (end == p || errno) return 0;
  long m = 0;
  if (*end == ':') {
    const char* q = end + 1;
    if (isDigit(*q) || ((*q == '-' || *q == '+') && isDigit(q[1]))) {
      m = strtol(q, &end, 10);
      if (errno) return 0;
    }
  }
  // Hours and minutes are bounded before they are combined, so that the sum is taken in range and
  // a count too large for an int is refused rather than wrapped.
  if (h > 35791394 || h < -35791394 || m > INT_MAX || m < -INT_MAX) return 0;
  // The sign of the text holds for the minutes too: "-0:30" is half an hour back.
  long total = h * 60 + (negative ? -m : m);
  if (total > INT_MAX || total < -INT_MAX) return 0;
  return static_cast<int>(total);
}

int64_t DateTool::getSeconds(const char* s) {
  if (!s) return MISS;
  if (s[0] == '#' && isDigit(s[1])) {
    DateVal v;
    sscanf(s + 1, "%4d%2d%2d%2d%2d", &v.year, &v.month, &v.day, &v.hour, &v.min);
    return Date(v).getSeconds();
  }
  // "now", an empty text or bare digits would otherwise count from 1970 without a word.
  Zol::outWarning("cur_time \"%s\" is not a time ('#' with year, month, day, hour and minute digits): "
                  "ignored\n", s);
  return MISS;
}

int DateTool::getCurrent(const char* form, String& out) {
  Date now(Date::getCurrentSeconds());
  if (StrLib::equal(form, "RFC1123")) return now.toText("%d %b %Y %H:%M:%S GMT", out);
  if (StrLib::equal(form, "ISO8601")) return now.toText("%Y-%m-%dT%H:%M:%SZ", out);
  return now.toText("%y %b %d  %H:%M:%SZ", out);
}

int DateTool::getCurrent(String& out) { return getCurrent(nullptr, out); }

// ---------------------------------------------------------------- labels

int DateTool::createHourLabel(float hours, int days, String& out) {
  out.clear();
  if (days != 0) {
    static const float kHalfDays[] = {12, 24, 36, 48, 60};
    static const char* const kWords[] = {"0.5 day", "1 day", "1.5 day", "2 day", "2.5 day"};
    for (int i = 0; i < 5; i++)
      if (hours == kHalfDays[i]) return out.copy(kWords[i]);
  }
  char text[48] = "";
  int whole = hours > 60 && hours < 1e9f ? static_cast<int>(hours) : 0;
  if (whole && whole % 24 == 0) snprintf(text, sizeof text, "%d day", whole / 24);
  else if (whole && whole % 24 == 12) snprintf(text, sizeof text, "%d.5 day", whole / 24);
  else if (hours != 0 && hours != MISS) snprintf(text, sizeof text, "%.0f hour", hours);
  out.copy(text);
  return 1;
}

int DateTool::createLabel(const char* prefix, const Date& date, const Timezone& zone, int flags, String& out) {
  out.clear();
  if (!date.isSet()) return 0;
  if (StrLib::valid(prefix)) {
    out.copy(prefix);
    out.append(' ');
  }
  Date moved = date;  // changeTimezone keeps missing fields missing and leaves hourless dates alone
  if (zone.isSet()) moved.changeTimezone(zone.offset, zone.name);
  const Date& utc = date;

  // The year closes every form; a date without one is labelled without it.
  char yy[16] = "";
  if (moved.year != MISS) snprintf(yy, sizeof yy, " %2.2d", moved.getYear00());
  // A weekday is only known with the year.
  bool weekday = (flags & 1) && moved.year != MISS && moved.wday >= 0 && moved.wday <= 6;
  const char* www = weekday ? day_of_week[moved.wday] : "";
  const char* mon = getMonth(moved.month);

  if (moved.month == MISS) {
    out.append(yy[0] ? yy + 1 : "");
    return 1;
  }
  char rest[48];
  if (moved.day == MISS) {
    snprintf(rest, sizeof rest, "%3s%s", mon, yy);
    out.append(rest);
    return 1;
  }
  snprintf(rest, sizeof rest, "%2d %3s%s", moved.day, mon, yy);
  if (moved.hour == MISS) {
    if (weekday) {
      out.append(www);
      out.append(' ');
    }
    out.append(rest);
    return 1;
  }

  // Time part: the hour alone, hour and minute, or hour, minute and second, as far as they are set.
  int precision = moved.min == MISS ? 0 : moved.sec == MISS ? 1 : 2;
  int h = moved.hour, mi = moved.min, s = precision == 2 ? static_cast<int>(moved.sec + 0.5f) : 0;
  char t[64];
  if (!zone.isSet()) {
    if (precision == 0) snprintf(t, sizeof t, "%2.2dZ", h);
    else if (precision == 1) snprintf(t, sizeof t, "%2.2d%2.2dZ", h, mi);
    else snprintf(t, sizeof t, "%2.2d:%2.2d:%2.2dZ", h, mi, s);
  } else if (zone.pm == 0) {
    if (precision == 0) snprintf(t, sizeof t, "%2.2d%s", h, zone.name);
    else if (precision == 1) snprintf(t, sizeof t, "%2.2d%2.2d %s", h, mi, zone.name);
    else snprintf(t, sizeof t, "%2.2d:%2.2d:%2.2d %s", h, mi, s, zone.name);
  } else {
    int h12 = h % 12 == 0 ? 12 : h % 12;
    const char* ampm = h > 11 ? "PM" : "AM";
    if (precision == 0) snprintf(t, sizeof t, "%d %s %s", h12, ampm, zone.name);
    else if (precision == 1) snprintf(t, sizeof t, "%d:%2.2d %s %s", h12, mi, ampm, zone.name);
    else snprintf(t, sizeof t, "%d:%2.2d:%2.2d %s %s", h12, mi, s, ampm, zone.name);
    if (zone.pm == -1) {
      size_t n = strlen(t);
      int uh = utc.hour != MISS ? utc.hour : 0, um = utc.min != MISS ? utc.min : 0;
      if (precision == 0) snprintf(t + n, sizeof t - n, " [%2.2dZ]", uh);
      else if (precision == 1) snprintf(t + n, sizeof t - n, " [%2.2d%2.2dZ]", uh, um);
      else snprintf(t + n, sizeof t - n, " [%2.2d%2.2d%2.2dZ]", uh, um, s);
    }
  }
  out.append(t);
  out.append(' ');
  if (weekday) {
    out.append(www);
    out.append(' ');
  }
  out.append(rest);
  return 1;
}

int DateTool::createLabel(const char* prefix, const Date& date, const Timezone& zone, String& out) {
  return createLabel(prefix, date, zone, 0, out);
}

int DateTool::createLabel(const Date& date, const Timezone& zone, String& out) {
  return createLabel(nullptr, date, zone, 0, out);
}

int DateTool::createLabel(const Date& date, String& out) {
  Timezone utc;
  return createLabel(nullptr, date, utc, 0, out);
}

int DateTool::createLabel(const Date& date, const Timezone& zone, float hours, String& out) {
  Date moved = date;
  if (hours != MISS) moved.addSeconds(hours * 3600);
  return createLabel(nullptr, moved, zone, 0, out);
}

int DateTool::createLabel(const Date& date, const Timezone& zone, const char* name, float hours, String& out) {
  out.copy(name ? name : "");
  bool named = StrLib::valid(name);
  String word;
  if (hours == MISS) word.copy(named ? "data" : "Data");
  else if (hours == 0) word.copy(named ? "analysis" : "Analysis");
  else createHourLabel(hours, 0, word);
  if (word.valid()) {
    if (out.valid()) out.append(' ');
    out.append(word);
  }
  Date moved = date;
  String label;
  if (hours != MISS && hours != 0) {
    moved.addSeconds(hours * 3600);
    createLabel(nullptr, moved, zone, 1, label);
  } else {
    createLabel(nullptr, moved, zone, 0, label);
  }
  out.append(hours != MISS && hours > 0 ? " valid " : " for ");
  out.append(label);
  return 1;
}

int DateTool::createLabel(const Date& date, const char* name, float hours, String& out) {
  Timezone utc;
  return createLabel(date, utc, name, hours, out);
}

int DateTool::createLabel(const Date& date, const Timezone& zone, const char* name, const ForeTime& fore,
                          String& out) {
  out.copy(name ? name : "");
  String word;
  fore.toTimeLabel(word);
  if (out.valid() && word.valid()) out.append(' ');
  out.append(word);
  // The valid time is the run's date moved by the forecast in hours, whatever unit the forecast counts.
  Date moved = date;
  float fore_val = fore.getFore();
  if (fore_val != MISS) moved.addSeconds(fore.getHours() * 3600);
  String label;
  createLabel(nullptr, moved, zone, 0, label);
  out.append(fore_val != MISS && fore_val > 0 ? " valid " : " for ");
  out.append(label);
  return 1;
}

// ---------------------------------------------------------------- reading a label

namespace {

// The fields one form reads: a form that does not match hands over nothing, so that no field of a
// rejected reading (a minute, a month name) survives into the form that matches.
struct LabelFields {
  DateVal v;
  char mon[4] = "";
};

// The time field of a form anchored at the end of a caption starts at a word boundary: at the start
// of the text, or after a blank. Without it "ruc4 12Z 25 DEC 08" would read as 04:12, the "4" of the
// name taken for the hour.
bool startsWord(const char* text, const char* t) {
  if (!t) return false;
  if (t == text || isspace(static_cast<unsigned char>(t[0]))) return true;
  return isspace(static_cast<unsigned char>(t[-1]));
}

}  // namespace

int DateTool::decode(const char* text, Date& date) {
  date.init();
  if (!text) return 1;
  LabelFields got;
  int len = static_cast<int>(strlen(text));
  // The tail of the text of n characters where it starts a word, or null.
  auto tail = [&](int n) -> const char* {
    const char* t = len >= n ? text + len - n : nullptr;
    return startsWord(text, t) ? t : nullptr;
  };
  // One form: fields of its own, taken over only when all of them were read.
  auto attempt = [&](const char* t, int want, auto scan) -> bool {
    if (!t) return false;
    LabelFields f;
    if (scan(t, f.v, f.mon) != want) return false;
    got = f;
    return true;
  };
  const char* t;
  bool done = false;

  // Forms anchored at the start, then at the end of a caption, in the order that keeps each label
  // from being read by a shorter form.
  done = attempt(text, 4, [](const char* s, DateVal& v, char* mon) {
           return sscanf(s, "%2dZ %2d %3s %4d", &v.hour, &v.day, mon, &v.year);
         }) ||
         attempt(text, 4, [](const char* s, DateVal& v, char* mon) {
           return sscanf(s, "%2dZ %2d %3s %2d", &v.hour, &v.day, mon, &v.year);
         });
  if (!done && (t = tail(17)) && attempt(t, 5, [](const char* s, DateVal& v, char* mon) {
        return sscanf(s, "%2d%2dZ %2d %3s %4d", &v.hour, &v.min, &v.day, mon, &v.year);
      })) {
    rereadHourMinute(t, got.v);
    done = true;
  }
  if (!done && (t = tail(15)) && attempt(t, 5, [](const char* s, DateVal& v, char* mon) {
        return sscanf(s, "%2d%2dZ %2d %3s %2d", &v.hour, &v.min, &v.day, mon, &v.year);
      })) {
    rereadHourMinute(t, got.v);
    done = true;
  }
  if (!done)
    done = attempt(tail(21), 6, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2d:%2d:%2fZ %2d %3s %4d", &v.hour, &v.min, &v.sec, &v.day, mon, &v.year);
           }) ||
           attempt(tail(19), 6, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2d:%2d:%2fZ %2d %3s %2d", &v.hour, &v.min, &v.sec, &v.day, mon, &v.year);
           });
  // Hour and minute, or hour, minute and second, with a weekday: the captions of forecasts valid at a
  // time with minutes. Tried before the hour-only weekday forms, which would read "1230Z" as hour 30.
  if (!done) {
    if ((t = tail(25)) && hasSecondShape(t) && attempt(t, 6, [](const char* s, DateVal& v, char* mon) {
          return sscanf(s, "%2d:%2d:%2fZ %*3s %2d %3s %4d", &v.hour, &v.min, &v.sec, &v.day, mon, &v.year);
        })) {
      done = true;
    } else if ((t = tail(23)) && hasSecondShape(t) && attempt(t, 6, [](const char* s, DateVal& v, char* mon) {
                 return sscanf(s, "%2d:%2d:%2fZ %*3s %2d %3s %2d", &v.hour, &v.min, &v.sec, &v.day, mon, &v.year);
               })) {
      done = true;
    } else if ((t = tail(21)) && hasMinuteShape(t) && attempt(t, 5, [](const char* s, DateVal& v, char* mon) {
                 return sscanf(s, "%2d%2dZ %*3s %2d %3s %4d", &v.hour, &v.min, &v.day, mon, &v.year);
               })) {
      rereadHourMinute(t, got.v);
      done = true;
    } else if ((t = tail(19)) && hasMinuteShape(t) && attempt(t, 5, [](const char* s, DateVal& v, char* mon) {
                 return sscanf(s, "%2d%2dZ %*3s %2d %3s %2d", &v.hour, &v.min, &v.day, mon, &v.year);
               })) {
      rereadHourMinute(t, got.v);
      done = true;
    }
  }
  if (!done)
    done = attempt(tail(19), 4, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2dZ %*3s %2d %3s %4d", &v.hour, &v.day, mon, &v.year);
           }) ||
           attempt(tail(17), 4, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2dZ %*3s %2d %3s %2d", &v.hour, &v.day, mon, &v.year);
           }) ||
           attempt(tail(15), 4, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2dZ %2d %3s %4d", &v.hour, &v.day, mon, &v.year);
           }) ||
           attempt(tail(13), 4, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2dZ %2d %3s %2d", &v.hour, &v.day, mon, &v.year);
           }) ||
           attempt(text, 4, [](const char* s, DateVal& v, char*) {
             return sscanf(s, "%2d %2d %2d %2d", &v.hour, &v.day, &v.month, &v.year);
           }) ||
           attempt(text, 3, [](const char* s, DateVal& v, char* mon) {
             return sscanf(s, "%2d %3s %2d", &v.day, mon, &v.year);
           });
  // The shorter labels the writer makes for dates without an hour or a day, read only as whole texts:
  // "THU 25 DEC 08", "DEC 08" (also "DEC" of a date without year) and "08".
  if (!done) {
    char w1[4] = "", w2[4] = "";
    int d = MISS, y = MISS, n = 0;
    if (sscanf(text, " %3s %2d %3s %4d%n", w1, &d, w2, &y, &n) == 4 && restIsBlank(text, n) && isWeekday(w1) &&
        decodeMonth(w2)) {
      got.v.day = d;
      got.v.year = y;
      StrLib::copy(got.mon, sizeof got.mon, w2);
    } else if (n = 0, y = MISS, sscanf(text, " %3s%n %4d%n", w1, &n, &y, &n) >= 1 && restIsBlank(text, n) &&
               decodeMonth(w1) && !isDigit(w1[0])) {
      got.v.year = y;
      StrLib::copy(got.mon, sizeof got.mon, w1);
    } else {
      int digits = 0;
      while (isDigit(text[digits])) digits++;
      if ((digits == 2 || digits == 4) && restIsBlank(text, digits)) got.v.year = atoi(text);
    }
  }

  DateVal& v = got.v;
  if (v.year != MISS) {
    if (v.year < 50) v.year += 2000;
    if (v.year < 200) v.year += 1900;
  }
  // An unknown month name stays missing rather than becoming January.
  if (got.mon[0]) {
    int m = decodeMonth(got.mon);
    if (m) v.month = m;
  }
  // Set field by field: Date::set would read a day without a month as a day of the year.
  date.DateVal::set(v.year, v.month, v.day, v.hour, v.min, v.sec);
  date.validate();
  date.computeSecs();
  return 1;
}

}  // namespace ZOL
