// Grid selector: decoding of selector texts and the comparison of selectors.
#include "grid/GridSpec.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/ForeTime.h"
#include "base/StrLib.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "grid/Level.h"
#include "grid/VarName.h"
#include "grid/Variable.h"

namespace ZOL {

namespace {

constexpr int kMiss = Const::MISS;
constexpr int kTextLen = 150;     // selector text without its bracket: 149 characters
constexpr int kBracketLen = 100;  // bracket text: 99 characters
constexpr int kAbbrLen = 10;      // abbreviations as "variable.lup" holds them: 9 characters

// Variables whose text carries a bracket of its own before the abbreviation.
const char* const kVarPrefixes[] = {"ensmean[", "ensdev[", "ensprob[", "prob[", "ens["};

// Whether a forecast-time code is of the kind "any": its millions digit is 9.
bool isAnyTime(int code) { return (code / 1000000) % 10 == 9; }

// Reads the variable field of a selector into the variable code of s. An empty field leaves the
// variable a wildcard; a bare number the table lacks stays the code (a GRIB parameter index); any
// other text that names no variable marks the selector unresolved, with a warning.
void decodeVariable(const char* field, GridSpec& s) {
  if (!field) return;
  while (*field == ' ') field++;
  if (*field == '+') field++;
  if (!*field) return;
  Variable v;
  if (!v.decode(field)) {
    Zol::outWarning("GridSpec: unreadable variable: %s\n", field);
    s.unresolved = true;
    return;
  }
  VarName names;  // a cache of its own: each lookup reads the table
  Variable row;
  char abbr[kAbbrLen];
  StrLib::copy(abbr, sizeof abbr, v.abbr);
  if (abbr[0]) {
    if (names.get(abbr, row)) {
      v.setInd(row.ind);
      v.setAbbr(row.abbr);
      v.setName(row.name);
    } else {
      Zol::outWarning("GridSpec: unknown variable: %s\n", field);
      s.unresolved = true;
      return;
    }
  } else if (v.ind != kMiss) {
    if (names.get(v.ind, row)) {
      v.setAbbr(row.abbr);
      v.setName(row.name);
    }
  } else {
    Zol::outWarning("GridSpec: no variable in: %s\n", field);
    s.unresolved = true;
    return;
  }
  s.var[0] = v.toIndCode();
}

}  // namespace

GridSpec::GridSpec() { init(); }

GridSpec::GridSpec(const char* text) {
  init();
  decode(text);
}

int GridSpec::init() {
  num = model = type = time = ltype = level = kMiss;
  for (int& v : var) v = kMiss;
  units[0] = '\0';
  unresolved = false;
  return 1;
}

int GridSpec::set(int m, int t, int tm, int lt, int lv, int v) {
  model = m;
  type = t;
  time = tm;
  ltype = lt;
  level = lv;
  var[0] = v;
  return 1;
}

int GridSpec::setVar(int i, int code) {
  if (i < 0 || i >= kVars) return 0;
  var[i] = code;
  return 1;
}

int GridSpec::setUnits(const char* u) {
  StrLib::copy(units, sizeof units, u ? u : "");
  return 1;
}

int GridSpec::isSet() const {
  return num != kMiss || model != kMiss || type != kMiss || time != kMiss || ltype != kMiss ||
         var[0] != kMiss || unresolved;
}

int GridSpec::isVarSet() const { return var[0] != kMiss || unresolved; }

int GridSpec::isRecord() const { return num != kMiss; }

// ---- the bracket of a selector text

int GridSpec::varPrefixLength(const char* token) {
  if (!token) return 0;
  for (const char* prefix : kVarPrefixes) {
    size_t n = std::strlen(prefix);
    if (std::strncmp(token, prefix, n) == 0) {
      const char* close = std::strchr(token + n, ']');
      return close ? int(close - token) + 1 : -1;
    }
  }
  return 0;
}

int GridSpec::findVarField(const char* text) {
  if (!text) return 0;
  // Field starts at colons outside brackets: a level such as sfc[3] or a bracket holding a colon
  // does not move the variable field.
  int starts[3] = {0, 0, 0};
  int fields = 1;
  int depth = 0;
  for (int i = 0; text[i]; i++) {
    char c = text[i];
    if (c == '[') depth++;
    else if (c == ']' && depth > 0) depth--;
    else if (c == ':' && depth == 0) {
      if (fields < 3) starts[fields] = i + 1;
      fields++;
    }
  }
  if (fields >= 3) return starts[2];
  if (fields == 2) return starts[1];
  return 0;
}

// Only a bracket behind the variable token carries units and format words; the bracket of a
// probability or ensemble variable is part of the variable and stays with it.
int GridSpec::findBracket(const char* text, int& open, int& close) {
  open = close = -1;
  if (!text) return 0;
  int at = findVarField(text);
  while (text[at] == ' ' || text[at] == '\t') at++;
  if (text[at] == '+') at++;
  while (text[at] == ' ' || text[at] == '\t') at++;
  int skip = varPrefixLength(text + at);
  if (skip < 0) return 0;  // an unclosed variable bracket: no units bracket behind it
  at += skip;
  const char* p = std::strchr(text + at, '[');
  if (!p) return 0;
  open = int(p - text);
  const char* q = std::strchr(p + 1, ']');
  close = q ? int(q - text) : -1;
  return 1;
}

// ---- decoding

int GridSpec::decode(const char* text) {
  init();
  if (!text) return 1;

  // Record form: '#', the record number, optionally ':' and units.
  if (text[0] == '#') {
    long n = std::strtol(text + 1, nullptr, 10);
    num = n > 2147483647L ? 2147483647 : (n < -2147483647L ? -2147483647 : int(n));
    const char* colon = std::strchr(text + 1, ':');
    if (colon) setUnits(colon + 1);
    return 1;
  }

  if (text[0] == '+') text++;
  char main[kTextLen];
  StrLib::copy(main, sizeof main, text);
  char bracket[kBracketLen] = "";
  bool hasBracket = false;
  int open, close;
  if (findBracket(main, open, close) && open > 0) {
    int len = (close < 0 ? StrLib::length(main) : close) - open - 1;
    StrLib::subString(main, open + 1, len, bracket, sizeof bracket);
    main[open] = '\0';
    hasBracket = true;
  }

  Strings fields(main, ':');
  int n = fields.getNum();
  if (n == 1) {
    decodeVariable(fields.getString(0), *this);
    return 1;
  }
  if (n < 3) return 1;

  ForeTime fore;
  fore.decode(fields.getString(0));
  time = fore.toCode();
  Level lev;
  lev.decode(fields.getString(1));
  ltype = lev.toTypeCode();
  level = lev.toLevelCode();
  decodeVariable(fields.getString(2), *this);
  if (n == 4) setUnits(fields.getString(3));

  // Units are the bracket's text before its first comma; format words after it are not a
  // selector's concern. A bracket that begins with a comma leaves the units alone.
  if (hasBracket && bracket[0] != ',') {
    int comma = StrLib::index(bracket, ',');
    if (comma > 0) bracket[comma] = '\0';
    setUnits(bracket);
  }
  return 1;
}

// ---- printing and matching

int GridSpec::print() const {
  std::printf("n: %d m: %d gt: %d ft: %d lt: %d l: %d v: %d", num, model, type, time, ltype, level, var[0]);
  int k = 0;
  for (int i = 1; i < kVars; i++)
    if (var[i] != kMiss) k++;
  if (k > 0) {
    std::printf("[");
    for (int i = 1; i <= k; i++) std::printf(i > 1 ? ",%d" : "%d", var[i]);
    std::printf("]");
  }
  std::printf(" %s\n", units);
  return 1;
}

// A test is skipped only when the wanted value is unset: a field whose header lacks a forecast time,
// a level or a variable fits only selectors that leave that item open.
bool GridSpec::equal(const GridSpec& wanted, const GridSpec& candidate) {
  if (wanted.unresolved) return false;
  if (wanted.num != kMiss && candidate.num != wanted.num) return false;
  if (wanted.model != kMiss && candidate.model != wanted.model) return false;
  if (wanted.type != kMiss && candidate.type != wanted.type) return false;
  if (wanted.time != kMiss) {
    if (candidate.time == kMiss) return false;
    if (isAnyTime(wanted.time) || isAnyTime(candidate.time)) {
      if (wanted.time % 1000 != candidate.time % 1000) return false;
    } else if (wanted.time != candidate.time) {
      return false;
    }
  }
  if (wanted.ltype != kMiss) {
    if (candidate.ltype != wanted.ltype) return false;
    if (wanted.level != kMiss && candidate.level != wanted.level) return false;
  }
  if (wanted.var[0] != kMiss) {
    if (candidate.var[0] == kMiss) return false;
    bool any = false;
    for (int i = 0; i < kVars && !any; i++)
      any = wanted.var[i] != kMiss && wanted.var[i] == candidate.var[0];
    if (!any) return false;
  }
  return true;
}

}  // namespace ZOL
