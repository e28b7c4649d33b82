#include "grid/Variable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Tools.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;

// Bases of the folded codes: the kind sits in the high digits, the index below.
constexpr int64_t kProbBase = 1940000000;     // probability kinds 1, 2, 5: + 1000 × sub-kind
constexpr int64_t kEnsProbBase = 1910000000;  // ensemble probability kinds 9, 10, 11
constexpr int64_t kMemberZero = 19300000;     // ensemble member 0
constexpr int64_t kMemberNeg = 19320000;      // negative members: + 1000 × |member|
constexpr int64_t kMemberPos = 19340000;      // positive members: + 1000 × member
constexpr int64_t kEnsMean = 19000000;
constexpr int64_t kEnsDev = 19001000;
// A negative ensemble-probability threshold code t is folded to kNegFold - t.
constexpr int64_t kNegFold = 5000;

// A member number written back as an integer: truncated, "-0" avoided.
double member(float v) { return std::trunc((double)v) + 0.0; }

// The word after a kind's closing bracket ("%s"): up to the first white space. False when it is
// longer than the field of a kind text.
bool restWord(const char* p, char* out) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  int n = 0;
  while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\n' && p[n] != '\r') n++;
  if (n > Variable::max_kind_abbr) return false;
  std::memcpy(out, p, n);
  out[n] = 0;
  return true;
}

// A float as "%f" reads it; false when there is none or it is not finite.
bool readFloat(const char* s, float& v, const char** end) {
  char* e = nullptr;
  float x = std::strtof(s, &e);
  if (e == s || !std::isfinite(x)) return false;
  v = x;
  *end = e;
  return true;
}

void appendValue(String& out, float v) {
  String t;
  Tools::toString(v, t);
  out.append(t);
}

// The words of the two readable forms of a variable, the token of file names and listings and the
// label; the forms differ in nothing else.
struct KindWords {
  const char* prob;      // before the variable of every probability kind
  const char* ens;       // an ensemble member: ens, '[', the member number, ']', then memberEnd
  const char* memberEnd;
  const char* mean;
  const char* sdev;
  const char* ensProb;
  bool reversed;         // kinds 3 and 4 (below val2, above val1) are written, not passed over
  const char* gap;       // after the variable
  const char* below;
  const char* above;
  const char* boundEnd;  // after the value of "below" and "above"
  const char* between;
  const char* betweenAnd;
};

// "prob[%]_tmpk_below_273[K]"
const KindWords kTokenWords = {"prob[%]_", "ens",     "_",     "ens_mean_", "ens_sdev_", "ens prob[%]_", false,
                               "",         "_below_", "_above_", "",        "_between_", "_and_"};
// "Prob [%] Temperature below 273 [K]"
const KindWords kLabelWords = {"Prob [%] ", "Ens",    " ",      "Ens mean ", "Ens std dev ", "Ens prob [%] ", true,
                               " ",         "below ", "above ", " ",         "between ",     " and "};

void appendBound(String& out, const KindWords& w, const char* word, float v) {
  out.append(word);
  appendValue(out, v);
  out.append(w.boundEnd);
}

// The kind's words around the variable's text (what), then the units in brackets.
int describe(String& out, const Variable& v, const char* what, const KindWords& w) {
  out.clear();
  char buf[64];
  switch (v.type) {
    case 3:
    case 4:
      if (w.reversed) out.append(w.prob);
      break;
    case 1:
    case 2:
    case 5: out.append(w.prob); break;
    case 6:
      std::snprintf(buf, sizeof buf, v.val1 > 0 ? "%s[+%.0f]%s" : "%s[%.0f]%s", w.ens, member(v.val1), w.memberEnd);
      out.append(buf);
      break;
    case 7: out.append(w.mean); break;
    case 8: out.append(w.sdev); break;
    case 9:
    case 10:
    case 11: out.append(w.ensProb); break;
    default: break;
  }
  out.append(what);
  out.append(w.gap);
  switch (v.type) {
    case 9:
    case 1: appendBound(out, w, w.below, v.val1); break;
    case 3:
      if (w.reversed) appendBound(out, w, w.below, v.val2);
      break;
    case 10:
    case 2: appendBound(out, w, w.above, v.val2); break;
    case 4:
      if (w.reversed) appendBound(out, w, w.above, v.val1);
      break;
    case 11:
    case 5:
      out.append(w.between);
      appendValue(out, v.val1);
      out.append(w.betweenAnd);
      appendValue(out, v.val2);
      break;
    default: break;
  }
  if (v.units[0]) {
    out.append('[');
    out.append(v.units);
    out.append(']');
  }
  return 1;
}

}  // namespace

Variable::Variable() { init(); }

Variable::Variable(const char* a) {
  init();
  set(a);
}

Variable::Variable(const char* a, const char* u) {
  init();
  set(a, u);
}

int Variable::init() {
  type = 0;
  ind = Const::MISS;
  val1 = val2 = kMiss;
  abbr[0] = name[0] = units[0] = 0;
  return 1;
}

int Variable::setType(int t) {
  type = t;
  return 1;
}

int Variable::setInd(int i) {
  ind = i;
  return 1;
}

int Variable::set(const char* a) { return setAbbr(a); }

int Variable::set(const char* a, const char* u) {
  setAbbr(a);
  setUnits(u);
  return 1;
}

int Variable::setAbbr(const char* a) {
  StrLib::copy(abbr, max_abbr, a ? a : "");
  return 1;
}

int Variable::setName(const char* n) {
  StrLib::copy(name, max_name, n ? n : "");
  return 1;
}

int Variable::setUnits(const char* u) {
  StrLib::copy(units, max_units, u ? u : "");
  return 1;
}

int Variable::decode(const char* text) {
  init();
  if (!StrLib::valid(text)) return 0;
  char rest[max_kind_abbr + 1] = "";
  bool ok = true;

  if (Tools::isInt(text)) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
      Zol::outWarning("Variable: index out of range: %s\n", text);
      init();
      return 0;
    }
    ind = (int)v;
    return 1;
  }

  if (StrLib::equal(text, "ensmean[", 8) || StrLib::equal(text, "ensdev[", 7)) {
    bool mean = text[3] == 'm';
    const char* p = text + (mean ? 8 : 7);
    type = mean ? 7 : 8;
    if (*p == ']') ok = restWord(p + 1, rest);
  } else if (StrLib::equal(text, "ensprob[", 8) || StrLib::equal(text, "prob[", 5)) {
    bool ens = text[0] == 'e';
    const char* p = text + (ens ? 8 : 5);
    char sign = *p;
    float t1 = kMiss, t2 = kMiss;
    if (sign == '<' || sign == '>' || (!ens && sign == '^')) {
      // One threshold after its sign.
      const char* q;
      if (!readFloat(p + 1, t1, &q) || *q != ']') {
        ok = false;
      } else {
        ok = restWord(q + 1, rest);
        Zol::outDebug(4, ens ? "ensprob: %c - %f - %s\n" : "prob: %c - %f - %s\n", sign, t1, rest);
        if (sign == '<') {
          type = ens ? 9 : 1;
          val1 = t1;
        } else if (sign == '>') {
          type = ens ? 10 : 2;
          val2 = t1;
        } else {
          type = 5;
          val1 = t1;
        }
      }
    } else if ((sign >= '0' && sign <= '9') || sign == '-' || sign == '+' || sign == '.') {
      // Two thresholds joined by '-': "prob[5-10]" is a probability between 5 and 10, never a sign
      // '5' and a threshold -10.
      const char* q;
      if (!readFloat(p, t1, &q) || *q != '-' || !readFloat(q + 1, t2, &q) || *q != ']') {
        ok = false;
      } else {
        ok = restWord(q + 1, rest);
        Zol::outDebug(4, ens ? "ensprob: %c - %f - %s\n" : "prob: %c - %f - %s\n", sign, t1, rest);
        type = ens ? 11 : 5;
        val1 = t1;
        val2 = t2;
      }
    } else {
      // Any other sign: a plain variable named by the word after the bracket.
      const char* q = std::strchr(p, ']');
      if (q) ok = restWord(q + 1, rest);
    }
  } else if (StrLib::equal(text, "ens[", 4)) {
    const char* p = text + 4;
    char sign = *p == '+' || *p == '-' ? *p : 'c';
    const char* d = sign == 'c' ? p : p + 1;
    const char* q = d;
    while (*q >= '0' && *q <= '9') q++;
    if (q == d || *q != ']' || q - d > 9) {
      ok = false;
    } else {
      long m = std::strtol(d, nullptr, 10);
      if (sign == '-') m = -m;
      ok = restWord(q + 1, rest);
      Zol::outDebug(4, "ens: %c - %ld - %s\n", sign, m, rest);
      type = 6;
      val1 = (float)m;
    }
  } else {
    if (StrLib::length(text) >= max_abbr) {
      Zol::outWarning("Variable: abbreviation too long: %s\n", text);
      init();
      return 0;
    }
    setAbbr(text);
    return 1;
  }

  if (!ok) {
    Zol::outWarning("Variable: unreadable variable text: %s\n", text);
    init();
    return 0;
  }
  setAbbr(rest);
  return 1;
}

int Variable::toAbbrCode(String& out) const {
  out.clear();
  char buf[64];
  switch (type) {
    case 7: out.append("ensmean[]"); break;
    case 8: out.append("ensdev[]"); break;
    case 6:
      if (val1 == 0)
        out.append("ens[0]");
      else {
        std::snprintf(buf, sizeof buf, val1 < 0 ? "ens[%.0f]" : "ens[+%.0f]", member(val1));
        out.append(buf);
      }
      break;
    case 9: out.append("ensprob[<"); appendValue(out, val1); out.append(']'); break;
    case 10: out.append("ensprob[>"); appendValue(out, val2); out.append(']'); break;
    case 11:
      out.append("ensprob[");
      appendValue(out, val1);
      out.append('-');
      appendValue(out, val2);
      out.append(']');
      break;
    case 1: out.append("prob[<"); appendValue(out, val1); out.append(']'); break;
    case 2: out.append("prob[>"); appendValue(out, val2); out.append(']'); break;
    case 5:
      out.append("prob[");
      appendValue(out, val1);
      out.append('-');
      appendValue(out, val2);
      out.append(']');
      break;
    default: break;
  }
  out.append(abbr);
  return 1;
}

int Variable::toString(String& out) const { return describe(out, *this, abbr, kTokenWords); }

int Variable::toLabel(String& out) const { return describe(out, *this, name[0] ? name : abbr, kLabelWords); }

int Variable::toIndCode() const {
  // Folded in 64 bits: the index times 10000 leaves 32 bits for the large indexes that GRIB
  // parameter tables hand out.
  int64_t i = ind;
  int64_t code;
  bool ok = true;
  switch (type) {
    case 1: code = i * 10000 + Tools::toInt(val1) + kProbBase + 1000; break;
    case 2: code = i * 10000 + Tools::toInt(val2) + kProbBase + 2000; break;
    case 5: code = i * 10000 + Tools::toInt(val1) + kProbBase + 3000; break;
    case 6: {
      double m = std::trunc((double)val1);
      if (!std::isfinite(m) || std::fabs(m) > 1e9) {
        ok = false;
        code = 0;
      } else if (m == 0) {
        code = i + kMemberZero;
      } else if (m < 0) {
        code = i + kMemberNeg + (int64_t)(-m) * 1000;
      } else {
        code = i + kMemberPos + (int64_t)m * 1000;
      }
      break;
    }
    case 7: code = i + kEnsMean; break;
    case 8: code = i + kEnsDev; break;
    case 9:
    case 10:
    case 11: {
      int64_t t = Tools::toInt(type == 10 ? val2 : val1);
      if (t < 0) t = kNegFold - t;
      code = i * 10000 + t + kEnsProbBase + 1000 * (type - 8);
      break;
    }
    default: return ind;
  }
  if (!ok || code < INT32_MIN || code > INT32_MAX || code == Const::MISS) {
    Zol::outWarning("Variable: code out of range: index %d, kind %d\n", ind, type);
    return NO_CODE;
  }
  return (int)code;
}

int Variable::print() const {
  std::printf("%d - %d (%s) - %s", type, ind, abbr, name);
  if (units[0]) std::printf(" [%s]", units);
  std::printf("\n");
  return 1;
}

}  // namespace ZOL
