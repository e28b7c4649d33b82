#include "grid/Unit.h"

#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;
constexpr int kMaxName = UnitData::name_len - 1;              // a unit name of the table
constexpr int kMaxExpression = UnitData::expression_len - 1;  // an expression of the table
constexpr int kMaxLine = 255;                                 // a line of the table

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number starts here: a digit, or a point or sign before one.
bool startsNumber(const char* p) {
  if (*p == '+' || *p == '-') p++;
  if (*p == '.') p++;
  return isDigit(*p);
}

// The next blank-separated word of a line: its start and length, 0 at the end.
int nextWord(const char*& p, const char** word) {
  while (std::isspace((unsigned char)*p)) p++;
  *word = p;
  while (*p && !std::isspace((unsigned char)*p)) p++;
  return (int)(p - *word);
}

// The factor and offset of an expression ("*1.8+32", "-273.15", "*0.5144"); false when a number
// in it is not finite.
bool readExpression(const char* e, float& mult, float& add) {
  char* end = nullptr;
  mult = 1.0f;
  add = 0.0f;
  if (*e == '*') {
    float x = std::strtof(e + 1, &end);
    if (end != e + 1) {
      mult = x;
      e = end;
    }
  }
  if (*e == '+') {
    float x = std::strtof(e + 1, &end);
    if (end != e + 1) {
      add = x;
      e = end;
    }
  }
  if (*e == '-') {
    float x = std::strtof(e + 1, &end);
    if (end != e + 1) add = -x;
  }
  return std::isfinite(mult) && std::isfinite(add);
}

}  // namespace

Unit::Unit() { init(); }

int Unit::init() {
  for (UnitData& d : slots) d.init();
  count = 0;
  return 1;
}

float Unit::prefix(const char* name, const char** rest) {
  const char* p = name ? name : "";
  float factor = 1.0f;
  if (startsNumber(p)) {
    char* end = nullptr;
    factor = std::strtof(p, &end);
    p = end;
    if (*p == '^' && startsNumber(p + 1)) {
      float power = std::strtof(p + 1, &end);
      factor = powf(factor, power);
      p = end;
    }
    while (std::isspace((unsigned char)*p)) p++;
  } else if (*p == '-') {
    factor = -1.0f;
    p++;
    while (std::isspace((unsigned char)*p)) p++;
  }
  if (rest) *rest = p;
  return factor;
}

int Unit::readFile(const char* from, const char* to, UnitData& data) {
  data.init();
  data.from.copy(from ? from : "");
  data.to.copy(to ? to : "");
  String path;
  File in;
  // A table that cannot be read is tried once for the run; a missing one is no fault of its own
  // (no conversion is then known), one that is there but unreadable is named.
  LookupTable::Open opened = LookupTable::open(kFileName, in, path);
  if (opened != LookupTable::OPENED) {
    if (opened == LookupTable::REFUSED && FileTool::exist(path.get()))
      Zol::outWarning("Unit: Unable to open file: %s: %s\n", path.get(), LookupTable::reason(path.get()).c_str());
    return 0;
  }
  // Line by line: a short or broken line is passed over alone and never shifts the words of the
  // lines after it.
  char line[kMaxLine + 1];
  while (in.readLine(line, sizeof line) > 0) {
    const char* p = line;
    const char *w1, *w2, *w3;
    int n1 = nextWord(p, &w1);
    if (n1 == 0 || *w1 == '#') continue;
    int n2 = nextWord(p, &w2);
    int n3 = nextWord(p, &w3);
    if (n2 == 0 || n3 == 0) continue;
    if (n1 > kMaxName || n2 > kMaxName || n3 > kMaxExpression) {
      StrLib::trimWS(line);
      Zol::outWarning("Unit: line refused in %s: %s\n", kFileName, line);
      continue;
    }
    char src[kMaxName + 1], dst[kMaxName + 1], expr[kMaxExpression + 1];
    StrLib::copy(src, sizeof src, w1, n1);
    StrLib::copy(dst, sizeof dst, w2, n2);
    StrLib::copy(expr, sizeof expr, w3, n3);
    if (!StrLib::iequal(src, data.from.get()) || !StrLib::iequal(dst, data.to.get())) continue;
    float mult, add;
    if (!readExpression(expr, mult, add)) {
      Zol::outWarning("Unit: line refused in %s: %s %s %s\n", kFileName, src, dst, expr);
      continue;
    }
    data.mult = mult;
    data.add = add;
    StrLib::copy(data.expression, UnitData::expression_len, expr);
    data.found = 1;
    return 1;
  }
  LookupTable::close(path.get(), in);
  return 0;
}

int Unit::lookup(const char* from, const char* to, bool debug) {
  String f(from), t(to);
  f.replace('_', ' ');
  t.replace('_', ' ');
  if (f.iequal(t.get())) return -1;

  // The cache holds the names whole, as the caller gave them.
  for (int i = 0; i < count; i++)
    if (slots[i].from.iequal(from) && slots[i].to.iequal(to)) return i;

  int r, lo, hi, stamp;
  if (count < max_slots) {
    r = count++;
    lo = 1;
    hi = r;
    stamp = count;
  } else {
    r = 0;
    for (int i = 1; i < max_slots; i++)
      if (slots[i].stamp < slots[r].stamp) r = i;
    lo = slots[r].stamp;
    hi = slots[0].stamp;
    for (int i = 1; i < max_slots; i++)
      if (slots[i].stamp > hi) hi = slots[i].stamp;
    if (hi == INT_MAX) {
      // The stamps ran out: number the entries again by age, 1 to max_slots.
      int rank[max_slots];
      for (int i = 0; i < max_slots; i++) {
        rank[i] = 1;
        for (int j = 0; j < max_slots; j++)
          if (slots[j].stamp < slots[i].stamp || (slots[j].stamp == slots[i].stamp && j < i)) rank[i]++;
      }
      for (int i = 0; i < max_slots; i++) slots[i].stamp = rank[i];
      hi = max_slots;
    }
    stamp = hi + 1;
  }
  if (debug) Zol::outDebug(5, "UNIT: %s %s - %d %d - %d %d\n", from, to, lo, hi, r, count);

  const char *fr, *tr;
  float fs = prefix(f.get(), &fr);
  float ts = prefix(t.get(), &tr);
  String fn(fr), tn(tr);
  fn.replace(' ', '_');
  tn.replace(' ', '_');
  UnitData d;
  if (fs == 0 || ts == 0 || !std::isfinite(fs) || !std::isfinite(ts)) {
    // A zero or overflowing prefix converts nothing: refused, never divided by.
    Zol::outWarning("Unit: no conversion with a prefix of zero or out of range: %s to %s\n", from, to);
  } else if (fn.iequal(tn.get())) {
    d.found = 1;  // the same unit: only the prefixes apply
  } else {
    readFile(fn.get(), tn.get(), d);
    if (debug)
      Zol::outDebug(5, "%s %s %s - %f %f - %f %f - %d\n", d.from.get(), d.to.get(), d.expression, d.mult, d.add,
                    fs, ts, d.found);
  }
  slots[r] = d;
  slots[r].from.copy(from);
  slots[r].to.copy(to);
  slots[r].fromScale = fs;
  slots[r].toScale = ts;
  slots[r].stamp = stamp;
  if (debug && Zol::isDebug(4)) {
    for (int i = 0; i < count; i++) {
      const UnitData& s = slots[i];
      Zol::outDebug(5, "%d %s %s %s - %f %f - %f %f - %d %d\n", i, s.from.get(), s.to.get(), s.expression, s.mult,
                    s.add, s.fromScale, s.toScale, s.found, s.stamp);
    }
  }
  return r;
}

float Unit::convert(float value, const char* from, const char* to) {
  if (value == kMiss) return kMiss;
  if (!StrLib::valid(from) && !StrLib::valid(to)) return value;
  int r = lookup(from ? from : "", to ? to : "", true);
  if (r < 0) return value;
  return slots[r].found ? slots[r].apply(value) : kMiss;
}

bool Unit::valid(const char* from, const char* to) {
  if (!StrLib::valid(from) && !StrLib::valid(to)) return false;
  int r = lookup(from ? from : "", to ? to : "", false);
  return r < 0 || slots[r].found != 0;
}

int Unit::conversion(const char* from, const char* to, UnitData& data) {
  if (!StrLib::valid(from) && !StrLib::valid(to)) return -1;
  int r = lookup(from ? from : "", to ? to : "", true);
  if (r < 0) return -1;
  if (!slots[r].found) return 0;
  data = slots[r];
  return 1;
}

bool Unit::equal(const char* a, const char* b) { return StrLib::equal(a, b); }

int Unit::scale(const char* units, float factor, const char* suffix, String& out) {
  const char* rest;
  float s = prefix(units, &rest) * factor;
  float l = log10f(s);
  char num[64];
  if (std::isfinite(l) && l == truncf(l))
    std::snprintf(num, sizeof num, "10^%.0f ", l);
  else
    std::snprintf(num, sizeof num, "%.0e ", s);
  out.copy(num);
  out.append(rest);
  out.append(suffix ? suffix : "");
  return 1;
}

int Unit::simplify(char* text) {
  if (!text) return 1;
  if (char* p = std::strstr(text, "kg/kg")) std::memmove(p, p + 5, std::strlen(p + 5) + 1);
  if (char* p = std::strstr(text, "g/g")) std::memmove(p, p + 3, std::strlen(p + 3) + 1);
  if (char* p = std::strstr(text, "/s/s")) std::memcpy(p, "/s^2", 5);  // as long as what it replaces
  return 1;
}

int Unit::simplify(String& text) {
  // The rewrite never lengthens the text, so it works in the String's own buffer, whole.
  if (text.length() == 0) return 1;
  simplify(text.get());
  text.reset();
  return 1;
}

int Unit::parse(const char* label, String& name, String& units) {
  name.clear();
  units.clear();
  if (!label) return 1;
  char close = ']';
  const char* open = std::strchr(label, '[');
  if (!open) {
    open = std::strchr(label, '(');
    close = ')';
  }
  if (!open) return 1;
  const char* end = std::strchr(open + 1, close);
  if (end) units.copy(open + 1, (int)(end - open - 1));
  // The name ends before the blanks in front of the bracket.
  name.copy(label, (int)(open - label));
  name.trimWS();
  return 1;
}

int Unit::change(String& label, const char* units) {
  String name, old;
  parse(label.get(), name, old);
  label.copy(name);
  label.append(" [");
  label.append(units ? units : "");
  label.append("]");
  return 1;
}

}  // namespace ZOL
