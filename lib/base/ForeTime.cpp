#include "base/ForeTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr int MISS = Const::MISS;

// Layout of the forecast-time code: offset x 10,000,000 + type x 1,000,000 + start x 1000 + end.
constexpr int kOffsetScale = 10000000;
constexpr int kTypeScale = 1000000;
constexpr int kFieldScale = 1000;
constexpr int kMissingStart = 799;  // start field of a range that has only a length
constexpr int kDayMark = 800;
constexpr int kMonthMark = 900;
constexpr int kMaxOffset = 213;  // the largest offset whose codes stay inside 32 bits

bool isRange(int type) { return type >= ForeTime::RNG && type <= ForeTime::MIN; }

const char* rangeWord(int type) {
  switch (type) {
    case ForeTime::RNG: return "rng";
    case ForeTime::AVG: return "avg";
    case ForeTime::ACC: return "acc";
    case ForeTime::DIFF: return "dif";
    case ForeTime::MAX: return "max";
    case ForeTime::MIN: return "min";
    case ForeTime::ANY: return "any";
    default: return "";
  }
}

// Forecast times that make a label or a count of seconds: set, and small enough to be a count.
bool isCount(float f) { return f != MISS && std::fabs(f) < 1e9f; }

// The word of a count in a unit that labels in its own name; null for hours.
const char* unitWord(int unit) {
  switch (unit) {
    case ForeTime::MINUTE: return "min";
    case ForeTime::DAY: return "day";
    case ForeTime::MONTH: return "month";
    case ForeTime::YEAR: return "year";
    default: return nullptr;
  }
}

// A count of hours as days where it falls on a whole or half day, else as hours.
void hoursAsDays(int f, char* text, size_t size) {
  if (f % 24 == 0) snprintf(text, size, "%d day", f / 24);
  else if (f % 24 == 12) snprintf(text, size, "%d.5 day", f / 24);
  else snprintf(text, size, "%d hour", f);
}

// The kind a range word names; anything else is a plain range.
int rangeType(const char* word) {
  if (StrLib::iequal(word, "avg")) return ForeTime::AVG;
  if (StrLib::iequal(word, "acc")) return ForeTime::ACC;
  if (StrLib::iequal(word, "dif")) return ForeTime::DIFF;
  if (StrLib::iequal(word, "max")) return ForeTime::MAX;
  if (StrLib::iequal(word, "min")) return ForeTime::MIN;
  if (StrLib::iequal(word, "any")) return ForeTime::ANY;
  return ForeTime::RNG;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An unsigned decimal number (digits, a point and digits, an exponent when digits follow the 'e') at
// *p after optional blanks and sign, as the scanner of the short texts reads it. Hexadecimal, "inf" and
// "nan" are not numbers here. Advances *p past it.
bool readNumber(const char*& p, float& value) {
  const char* q = p;
  while (*q == ' ' || *q == '\t') q++;
  const char* start = q;
  if (*q == '+' || *q == '-') q++;
  const char* first = q;
  while (isDigit(*q)) q++;
  bool digits = q > first;
  if (*q == '.') {
    const char* fraction = ++q;
    while (isDigit(*q)) q++;
    digits = digits || q > fraction;
  }
  if (!digits) return false;
  if ((*q == 'e' || *q == 'E') && (isDigit(q[1]) || ((q[1] == '+' || q[1] == '-') && isDigit(q[2])))) {
    q += 2;
    while (isDigit(*q)) q++;
  }
  // Only the characters just checked are converted (the text may go on with a unit word).
  char buf[40];
  long n = q - start;
  StrLib::copy(buf, static_cast<int>(n < static_cast<long>(sizeof buf) ? n + 1 : sizeof buf), start);
  value = strtof(buf, nullptr);
  p = q;
  return true;
}

// Units a word after a number names in the short text: factor to the unit kept, and that unit.
struct UnitWord {
  float factor;
  int unit;
};

UnitWord unitOfWord(const char* word) {
  if (StrLib::iequal(word, "day") || StrLib::iequal(word, "d")) return {24, ForeTime::HOUR};
  if (StrLib::iequal(word, "mon") || StrLib::iequal(word, "month")) return {1, ForeTime::MONTH};
  if (StrLib::iequal(word, "min")) return {1, ForeTime::MINUTE};
  return {1, ForeTime::HOUR};
}

}  // namespace

ForeTime::ForeTime() { init(); }

ForeTime::ForeTime(int code) {
  init();
  set(code);
}

ForeTime::ForeTime(int t, int t1, int t2) {
  init();
  set(t, static_cast<float>(t1), static_cast<float>(t2));
}

ForeTime::ForeTime(const char* text) {
  init();
  decode(text);
}

int ForeTime::init() {
  type = NONE;
  unit = HOUR;
  tim1 = MISS;
  tim2 = MISS;
  off = 0;
  return 1;
}

int ForeTime::set(int t, float t1, float t2) {
  type = t;
  tim1 = t1;
  tim2 = t2;
  return 1;
}

int ForeTime::set(int t, int u, float t1, float t2) {
  unit = u;
  return set(t, t1, t2);
}

int ForeTime::setEnd(const DateVal& date) {
  end = date;
  return 1;
}

// ---------------------------------------------------------------- the integer code

int ForeTime::set(int code) {
  if (code == MISS) return init();
  init();
  int o = code / kOffsetScale;
  int t = (code / kTypeScale) % 10;
  int m = (code / kFieldScale) % 1000;
  int l = code % 1000;
  off = static_cast<float>(o);
  // A start written as end - start lies above the end: that is how negative starts are stored.
  bool negative = m != kMissingStart && m > l;
  if (m >= kMonthMark || l >= kMonthMark) {
    unit = MONTH;
    if (m >= kMonthMark) m -= kMonthMark;
    if (l >= kMonthMark) l -= kMonthMark;
  } else if (m >= kDayMark || l >= kDayMark) {
    unit = DAY;
    if (m >= kDayMark) m -= kDayMark;
    if (l >= kDayMark) l -= kDayMark;
  }
  if (t == 0 || t == 9) {
    type = t == 0 ? FORE : ANY;
    tim1 = static_cast<float>(l);
    tim2 = 0;
  } else {
    type = t;
    tim2 = static_cast<float>(l);
    if (m == kMissingStart) tim1 = MISS;
    else tim1 = static_cast<float>(negative ? l - m : m);
  }
  return 1;
}

int ForeTime::toCode() const {
  if (type == NONE || (tim1 == MISS && tim2 == MISS)) return MISS;
  const char* why = nullptr;
  double s = tim1, e = tim2;
  int u = unit;
  // The code marks days and months only. Minutes that make whole hours are written in hours, years as
  // twelve months; anything else would read back as another time.
  if (u == MINUTE) {
    bool whole = (s == MISS || std::fmod(s, 60.0) == 0) && (e == MISS || std::fmod(e, 60.0) == 0);
    if (!whole) why = "minutes that are not whole hours";
    if (s != MISS) s /= 60;
    if (e != MISS) e /= 60;
    u = HOUR;
  } else if (u == YEAR) {
    if (s != MISS) s *= 12;
    if (e != MISS) e *= 12;
    u = MONTH;
  } else if (u != HOUR && u != DAY && u != MONTH) {
    why = "a unit the code cannot mark";
  }
  // Largest value each field holds without running into the marks (the hour start stops short of the
  // missing-start mark).
  int limit = u == HOUR ? kDayMark - 1 : 99;
  int mark = u == DAY ? kDayMark : u == MONTH ? kMonthMark : 0;
  double o = std::trunc(off);
  if (!why && !(o >= 0 && o <= kMaxOffset)) why = "an offset outside 0 to 213";

  int code = 0;
  if (!why && isRange(type)) {
    if (e == MISS) {
      why = "a range without an end";
    } else {
      double endv = std::trunc(e);
      double startv = s == MISS ? kMissingStart : std::trunc(s);
      if (s != MISS && startv < 0) startv = endv - startv;  // negative start: stored above the end
      else if (s != MISS && startv > endv) why = "a start after the end";
      if (!why && !(endv >= 0 && endv <= limit)) why = "an end the code cannot hold";
      if (!why && s != MISS && !(startv <= (u == HOUR ? kMissingStart - 1 : limit)))
        why = "a start the code cannot hold";
      if (!why) {
        int S = static_cast<int>(startv), E = static_cast<int>(endv);
        if (s != MISS && S >= 1) S += mark;
        if (E >= 1) E += mark;
        code = static_cast<int>(o) * kOffsetScale + type * kTypeScale + S * kFieldScale + E;
      }
    }
  } else if (!why) {
    double startv = s == MISS ? -1 : std::trunc(s);
    if (s == MISS) why = "a forecast without a start";
    else if (!(startv >= 0 && startv <= limit)) why = "a forecast time the code cannot hold";
    if (!why) {
      int S = static_cast<int>(startv);
      if (S >= 1) S += mark;
      code = static_cast<int>(o) * kOffsetScale + (type == ANY ? ANY * kTypeScale : 0) + S;
    }
  }
  if (why) {
    Zol::outWarning("Forecast time type %d unit %d %g to %g offset %g not stored as a code: %s\n", type, unit,
                    tim1, tim2, off, why);
    return MISS;
  }
  return code;
}

// ---------------------------------------------------------------- values

float ForeTime::getFore() const {
  if (type == RNG || type == AVG || type == ACC || type == DIFF) return tim2;
  return tim1;
}

float ForeTime::getHours() const {
  float f = getFore();
  if (f == MISS) return MISS;
  switch (unit) {
    case MINUTE: return f / 60;
    case DAY: return f * 24;
    case MONTH: return f * 720;
    case YEAR: return f * 8640;  // twelve months of 30 days, as months count here
    default: return f;
  }
}

int64_t ForeTime::getSeconds() const {
  float f = getFore();
  if (!isCount(f)) return MISS;
  double s = f;
  switch (unit) {
    case MINUTE: s *= 60; break;
    case DAY: s *= 86400; break;
    case MONTH: s *= 2592000; break;
    case YEAR: s *= 31104000; break;
    default: s *= 3600; break;
  }
  return static_cast<int64_t>(s);
}

// ---------------------------------------------------------------- the short text

int ForeTime::decode(const char* text) {
  init();
  if (!StrLib::valid(text) || StrLib::iequal(text, "miss")) return 0;

  // W: up to 9 characters before the first '-'; then a number N, a word R, and for the start-less
  // forms a second number N2 and word R2 ("time-1-6acc": offset 1, 6-hour accumulation).
  char w[10];
  int wl = 0;
  while (text[wl] && text[wl] != '-' && wl < 9) {
    w[wl] = text[wl];
    wl++;
  }
  w[wl] = 0;
  if (wl == 0) {
    type = NONE;
    return 1;
  }
  const char* p = text + wl;
  float n = 0, n2 = 0;
  char r[10] = "", r2[10] = "";
  bool haveN = false, haveR = false, haveSecond = false, anySuffix = false;
  if (*p == '-') {
    const char* q = p + 1;
    if (readNumber(q, n)) {
      haveN = true;
      while (*q == ' ' || *q == '\t') q++;
      int k = 0;
      for (const char* c = q; *c && !isspace(static_cast<unsigned char>(*c)) && k < 9; c++) r[k++] = *c;
      r[k] = 0;
      haveR = k > 0;
      if (*q == '-') {
        const char* q2 = q + 1;
        if (readNumber(q2, n2)) {
          while (*q2 == ' ' || *q2 == '\t') q2++;
          k = 0;
          for (const char* c = q2; *c && !isspace(static_cast<unsigned char>(*c)) && k < 9; c++) r2[k++] = *c;
          r2[k] = 0;
          haveSecond = k > 0;
        }
      }
    } else if (StrLib::iequal(p + 1, "any")) {
      anySuffix = true;  // "2day-any": the kind "any" in a unit other than hours
    }
  }

  // Start-less forms: "time-6acc", and the unit words toString writes for them ("hr-6acc", "day-6acc",
  // "mon-1-2avg", "min-30acc"). They answer 0: a length without a start is not a time by itself.
  bool timeWord = StrLib::iequal(w, "time");
  if (timeWord || StrLib::iequal(w, "hr") || StrLib::iequal(w, "day") || StrLib::iequal(w, "mon") ||
      StrLib::iequal(w, "min")) {
    UnitWord uw = timeWord ? UnitWord{1, HOUR} : unitOfWord(w);
    unit = uw.unit;
    if (haveN && haveR && haveSecond) {
      off = n;
      tim2 = n2 * uw.factor;
      type = rangeType(r2);
    } else if (haveN && haveR) {
      tim2 = n * uw.factor;
      type = rangeType(r);
    } else if (haveN) {
      off = n;
    }
    return 0;
  }
  if (StrLib::iequal(w, "anal") || StrLib::iequal(w, "obs")) {
    type = ANAL;
    tim1 = 0;
    if (haveN && haveR) {
      tim1 = -n;
      tim2 = 0;
      type = rangeType(r);
    }
    return 1;
  }
  if (StrLib::iequal(w, "init") || StrLib::iequal(w, "in")) {
    type = ANAL;
    tim1 = 0;
    return 1;
  }
  if ((w[0] == 'h' || w[0] == 'H') && isDigit(w[1])) {
    type = FORE;
    float value = static_cast<float>(atoi(w + 1));
    tim1 = value;
    if (haveN && haveR) {
      tim2 = value;
      tim1 = value - n;
      type = rangeType(r);
    }
    return 1;
  }
  if ((w[0] == 'd' || w[0] == 'D') && isDigit(w[1])) {
    type = FORE;
    tim1 = 24.0f * atoi(w + 1);
    return 1;
  }
  if ((w[0] == 'e' || w[0] == 'E') && isDigit(w[1])) {
    type = FORE;
    tim1 = 24.0f * atoi(w + 1) + 12;
    return 1;
  }
  if (isDigit(w[0]) || (w[0] == '.' && isDigit(w[1]))) {
    type = FORE;
    const char* q = w;
    float value = 0;
    readNumber(q, value);
    // A lone 'e' after the number belongs to it ("2e", evening of day 2, read below).
    if ((*q == 'e' || *q == 'E') && q[1] == 0) q++;
    // The unit word is the next blank-free word ("2day", "2 day").
    while (*q == ' ' || *q == '\t') q++;
    char word[10];
    int k = 0;
    for (; q[k] && !isspace(static_cast<unsigned char>(q[k])) && k < 9; k++) word[k] = q[k];
    word[k] = 0;
    UnitWord uw = unitOfWord(word);
    unit = uw.unit;
    tim1 = value * uw.factor;
    if (!word[0]) {
      type = ANY;
      size_t len = strlen(text);
      if (text[len - 1] == 'e' || text[len - 1] == 'E') tim1 = 24 * tim1 + 12;
    }
    if (anySuffix) type = ANY;
    if (haveN && haveR) {
      tim2 = tim1;
      tim1 = tim1 - n * uw.factor;
      type = rangeType(r);
    }
    return 1;
  }
  type = NONE;
  return 1;
}

int ForeTime::toString(String& out) const {
  out.clear();
  float t1 = tim1, t2 = tim2;
  int u = unit;
  // Years are written as months: the text has no word for years.
  if (u == YEAR) {
    if (t1 != MISS) t1 *= 12;
    if (t2 != MISS) t2 *= 12;
    u = MONTH;
  }
  const char* shortWord = u == DAY ? "day" : u == MONTH ? "mon" : u == MINUTE ? "min" : "hr";
  char text[160];
  text[0] = 0;
  bool range = isRange(type) || type == 8;
  if (t1 != MISS) {
    if (type == ANY) {
      if (u == HOUR) snprintf(text, sizeof text, "%.0f", t1);
      else snprintf(text, sizeof text, "%.0f%s-any", t1, u == MONTH ? "month" : shortWord);
      out.copy(text);
      return 1;
    }
    if (range && t2 != MISS) {
      if (u == HOUR && t2 == 0) snprintf(text, sizeof text, "anal-%.0f", t2 - t1);
      else snprintf(text, sizeof text, "%.0f%s-%.0f", t2, shortWord, t2 - t1);
    } else if (t1 == 0) {
      snprintf(text, sizeof text, "anal");
    } else {
      snprintf(text, sizeof text, "%.0f%s", t1, u == MONTH ? "month" : shortWord);
      out.copy(text);
      return 1;
    }
  } else {
    if (t2 == MISS) return 1;
    if (off != 0) snprintf(text, sizeof text, "%s-%.0f-%.0f", shortWord, off, t2);
    else snprintf(text, sizeof text, "%s-%.0f", shortWord, t2);
  }
  out.copy(text);
  if (range || t1 == MISS) out.append(rangeWord(type));
  return 1;
}

// ---------------------------------------------------------------- labels

namespace {

// The label of a forecast time in its unit. Hours: the plain label says "analysis" at 0 and counts
// days only beyond 60 hours, the day label counts days wherever they are whole or half. Minutes:
// the plain label gives an hour or more in hours.
int unitLabel(float fore, int unit, bool dayLabel, String& out) {
  out.clear();
  if (!isCount(fore)) return 1;
  const char* word = unitWord(unit);
  if (word == nullptr && !dayLabel) return ForeTime::toTimeLabel(fore, out);
  int f = static_cast<int>(fore);
  char text[48];
  if (word == nullptr) hoursAsDays(f, text, sizeof text);
  else if (!dayLabel && unit == ForeTime::MINUTE && f >= 60)
    snprintf(text, sizeof text, "%.2f hour", f / 60.0);
  else snprintf(text, sizeof text, "%d %s", f, word);
  out.copy(text);
  return 1;
}

}  // namespace

int ForeTime::toTimeLabel(float hours, String& out) {
  out.clear();
  if (!isCount(hours)) return 1;
  int f = static_cast<int>(hours);
  char text[48];
  if (f > 60) hoursAsDays(f, text, sizeof text);
  else if (f == 0) snprintf(text, sizeof text, "analysis");
  else snprintf(text, sizeof text, "%d hour", f);
  out.copy(text);
  return 1;
}

int ForeTime::toTimeLabel(String& out) const { return unitLabel(getFore(), unit, false, out); }

int ForeTime::toTimeLabelDay(String& out) const { return unitLabel(getFore(), unit, true, out); }

int ForeTime::toVarLabel(String& out) const {
  if (type < RNG || type > 8) return 1;
  // A range without a start carries only its length, in its end.
  float length = tim1 == MISS ? tim2 : tim2 - tim1;
  char text[64];
  if (tim2 == MISS) text[0] = 0;
  else if (unitWord(unit) != nullptr) snprintf(text, sizeof text, "%.0f %s ", length, unitWord(unit));
  else if (tim2 >= kMonthMark) snprintf(text, sizeof text, "%.0f month ", length);
  else if (tim2 >= kDayMark) snprintf(text, sizeof text, "%.0f day ", length);
  else snprintf(text, sizeof text, "%.0f hour ", length);
  out.copy(text);
  if (type != 8) out.append(rangeWord(type));
  return 1;
}

int ForeTime::print() const {
  const char* word = "";
  switch (type) {
    case FORE: word = "fore "; break;
    case RNG: word = "rng "; break;
    case AVG: word = "avg "; break;
    case ACC: word = "acc "; break;
    case DIFF: word = "diff "; break;
    case MAX: word = "max "; break;
    case MIN: word = "min "; break;
    case ANY: word = "any "; break;
    default: break;
  }
  printf("%s%d %.1f %.1f", word, unit, tim1, tim2);
  if (off != 0) printf(" O=%.1f", off);
  printf("\n");
  return 1;
}

}  // namespace ZOL
