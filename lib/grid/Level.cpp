#include "grid/Level.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;

// The longest end of a level text ("850mb", "sfc[3]", "0.995sig"); a longer one is no level.
constexpr int kMaxEndText = 29;
// The longest unit word after the number of an end ("mb_ag", "ft_ag").
constexpr int kMaxUnitWord = 9;

// Special values of isobaric levels and of altitudes.
constexpr float kPrSfc1 = 1900, kPrSfc2 = 2000, kPrTrop = 1950, kSfcIndexBase = 2000;
constexpr float kHtTrop1 = 99500, kHtTrop2 = 99600;

// Formats one number into the text (the buffer holds any float in "%.0f").
void appendf(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(String& out, const char* format, ...) {
  char buf[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  out.append(buf);
}

struct Named {
  const char* word;
  int type;
  const char* label;
  const char* token;
};

// Levels without a value. The token is also the word decodeLev reads for the level, so that every
// token written into a selector or a file name reads back as the same level.
const Named kNamed[] = {
    {"snd", Level::SND, "", ""},
    {"cld_bot", Level::CLD_BOT, "Cloud base", "cld_bot"},
    {"cld_top", Level::CLD_TOP, "Cloud top", "cld_top"},
    {"frz", Level::FRZ, "Frz level", "frz"},
    {"lcl", Level::LCL, "LCL", "lcl"},
    {"mwnd", Level::MWND, "Max wind", "mwnd"},
    {"trop", Level::TROP, "Tropopause", "trop"},
    {"top", Level::TOP, "Top", "top"},
    {"whole", Level::WHOLE, "Whole", "whole"},
    {"top_frz", Level::TOP_FRZ, "Top frz level", "top_frz"},
    {"gscld_bot", Level::GSCLD_BOT, "Grid scale cld bot", "gscld_bot"},
    {"gscld_top", Level::GSCLD_TOP, "Grid scale cld top", "gscld_top"},
    {"blcld_bot", Level::BLCLD_BOT, "Bound lyr cld bot", "blcld_bot"},
    {"blcld_top", Level::BLCLD_TOP, "Bound lyr cld top", "blcld_top"},
    {"blcld_lyr", Level::BLCLD_LYR, "Bound lyr cld lyr", "blcld_lyr"},
    {"lcld_bot", Level::LCLD_BOT, "Low cld bot lvl", "lcld_bot"},
    {"lcld_top", Level::LCLD_TOP, "Low cld top lvl", "lcld_top"},
    {"lcld_lyr", Level::LCLD_LYR, "Low cld lyr", "lcld_lyr"},
    {"cld_ceil", Level::CLD_CEIL, "Cld ceiling", "cld_ceil"},
    {"pbl", Level::PBL, "Plan bndry lyr", "pbl"},
    {"mcld_bot", Level::MCLD_BOT, "Mid cld bot lvl", "mcld_bot"},
    {"mcld_top", Level::MCLD_TOP, "Mid cld top lvl", "mcld_top"},
    {"mcld_lyr", Level::MCLD_LYR, "Mid cld lyr", "mcld_lyr"},
    {"hcld_bot", Level::HCLD_BOT, "High cld bot lvl", "hcld_bot"},
    {"hcld_top", Level::HCLD_TOP, "High cld top lvl", "hcld_top"},
    {"hcld_lyr", Level::HCLD_LYR, "High cld lyr", "hcld_lyr"},
    {"conv_bot", Level::CONV_BOT, "Conv cld bot lvl", "conv_bot"},
    {"conv_top", Level::CONV_TOP, "Conv cld top lvl", "conv_top"},
    {"conv_lyr", Level::CONV_LYR, "Conv cld lyr", "conv_lyr"},
    {"wbzero", Level::WBZERO, "Wet bulb zero lvl", "wbzero"},
    {"maxepot", Level::MAXEPOT, "Max eq pot temp lvl", "maxepot"},
    {"equilib", Level::EQUILIB, "Equilibrium lvl", "equilib"},
    {"sccld_bot", Level::SCCLD_BOT, "Shal conv cld bot lvl", "sccld_bot"},
    {"sccld_top", Level::SCCLD_TOP, "Shal conv cld top lvl", "sccld_top"},
    {"dccld_bot", Level::DCCLD_BOT, "Deep conv cld bot lvl", "dccld_bot"},
    {"dccld_top", Level::DCCLD_TOP, "Deep conv cld top lvl", "dccld_top"},
    {"sclw_bot", Level::SCLW_BOT, "Supercool liq wat bot", "sclw_bot"},
    {"sclw_top", Level::SCLW_TOP, "Supercool liq wat top", "sclw_top"},
};

const Named* namedByType(int type) {
  for (const Named& n : kNamed)
    if (n.type == type) return &n;
  return nullptr;
}

// Layers of these types keep their larger value first: the lower end in the atmosphere for pressure
// and sigma-like coordinates, the deeper end in the ground.
bool largerFirst(int type) {
  return type == Level::PR || type == Level::SIG || type == Level::HBG || type == Level::ETA;
}

// Truncation toward zero of v + 0.5, in double: the rounding of level values into codes.
double roundCode(float v) { return std::trunc((double)v + 0.5); }

// A sigma or eta end of a layer in hundredths: the product in single precision, the sum in double.
double hundredths(float v) {
  float p = v * 100.0f;
  return std::trunc((double)p + 0.01);
}

// Codes are built in double from values that fit far below 2^53, then checked against 32 bits.
constexpr double kCodeLimit = 1e15;

bool inCode(double x) { return std::isfinite(x) && std::fabs(x) < kCodeLimit; }

// Integer division truncating toward zero, on values inCode() accepted.
int64_t div(double a, int64_t d) { return (int64_t)a / d; }

// The level code in 64 bits; false when a value cannot be coded.
bool levelCode(const Level& lv, int64_t& code) {
  const Level::Lev& l1 = lv.l1;
  const Level::Lev& l2 = lv.l2;
  bool layer = l2.type != Level::NONE;
  double a = roundCode(l1.lev), b = roundCode(l2.lev);
  code = Const::MISS;
  switch (l1.type) {
    case Level::NONE:
      code = layer ? 0 : Const::MISS;
      return true;
    case Level::PR:
      if (!inCode(a) || (layer && !inCode(b))) return false;
      code = layer ? div(b, 10) * 1000 + div(a, 10) : (int64_t)a;
      break;
    case Level::MSL:
      code = 0;
      return true;
    case Level::HT:
    case Level::HAG:
      if (!inCode(a) || (layer && !inCode(b))) return false;
      code = layer ? div(b, 100) * 1000 + div(a, 100) : (int64_t)a;
      break;
    case Level::SIG:
    case Level::ETA: {
      if (!layer) {
        double x = std::trunc((double)(l1.lev * 10000.0f));
        if (!inCode(x)) return false;
        code = (int64_t)x;
      } else {
        double hi = hundredths(l2.lev), lo = hundredths(l1.lev);
        if (!inCode(hi) || !inCode(lo)) return false;
        code = (int64_t)hi * 1000 + (int64_t)lo;
      }
      break;
    }
    case Level::HYB:
    case Level::HBG:
    case Level::POT:
    case Level::PAG:
      if (!inCode(a) || (layer && !inCode(b))) return false;
      code = layer ? (int64_t)b * 1000 + (int64_t)a : (int64_t)a;
      break;
    case Level::POT_VORT:
      if (!inCode(a)) return false;
      code = (int64_t)a;
      break;
    default:
      code = l1.type >= 11 && l1.type <= 199 ? Const::MISS : 0;
      return true;
  }
  return code >= INT32_MIN && code <= INT32_MAX;
}

// A float at the start of the text, as "%f" reads it (leading blanks skipped); false when none.
bool readNumber(const char* s, float& v, const char** end) {
  char* e = nullptr;
  float x = std::strtof(s, &e);
  if (e == s) return false;
  v = x;
  *end = e;
  return true;
}

}  // namespace

Level::Level() { init(); }

Level::Level(int type, int value) {
  init();
  set(type, (float)value);
}

Level::Level(int type, float value1, float value2) {
  init();
  set(type, value1, type, value2);
}

Level::Level(int type1, float value1, int type2, float value2) {
  init();
  set(type1, value1, type2, value2);
}

Level::Level(const char* text) {
  init();
  set(text);
}

int Level::init() {
  l1.type = l2.type = NONE;
  l1.lev = l2.lev = kMiss;
  return 1;
}

int Level::set(int type, float value) {
  init();
  l1.type = type;
  l1.lev = value;
  return 1;
}

int Level::set(int type, float value1, float value2) {
  l1.type = l2.type = type;
  l1.lev = value1;
  l2.lev = value2;
  return order();
}

int Level::set(int type1, float value1, int type2, float value2) {
  if (type2 == NONE) return set(type1, value1);
  l1.type = type1;
  l1.lev = value1;
  l2.type = type2;
  l2.lev = value2;
  return order();
}

int Level::set(const char* text) { return decode(text); }

int Level::order() {
  if (l2.type == NONE || l1.type != l2.type) return 1;
  if (l1.lev == kMiss || l2.lev == kMiss) return 1;
  bool swap = largerFirst(l1.type) ? l2.lev > l1.lev : l1.lev > l2.lev;
  if (swap) {
    float t = l1.lev;
    l1.lev = l2.lev;
    l2.lev = t;
  }
  return 1;
}

int Level::decode(int typeCode, int levelCode) {
  init();
  l1.type = typeCode;
  l1.lev = (float)levelCode;
  // Layers carry the second end in the thousands and the first end below; set() puts the ends in
  // their one order.
  int hi = levelCode / 1000, lo = levelCode % 1000;
  switch (typeCode) {
    case 100: set(PR, (float)levelCode); break;
    case 101: set(PR, (float)hi * 10, PR, (float)lo * 10); break;
    case 102: l1.type = MSL; break;
    case 103: set(HT, (float)levelCode); break;
    case 104: set(HT, (float)hi * 100, HT, (float)lo * 100); break;
    case 105: set(HAG, (float)levelCode); break;
    case 106: set(HAG, (float)hi * 100, HAG, (float)lo * 100); break;
    case 107: set(SIG, (float)(levelCode / 10000.0)); break;
    case 108: set(SIG, (float)(hi / 100.0), SIG, (float)(lo / 100.0)); break;
    case 109: set(HYB, (float)levelCode); break;
    case 110: set(HYB, (float)hi, HYB, (float)lo); break;
    case 111: set(HBG, (float)levelCode); break;
    case 112: set(HBG, (float)hi, HBG, (float)lo); break;
    case 113: set(POT, (float)levelCode); break;
    case 114: set(POT, (float)hi, POT, (float)lo); break;
    case 115: set(PAG, (float)levelCode); break;
    case 116: set(PAG, (float)hi, PAG, (float)lo); break;
    case PV_CODE:
    case 130: set(POT_VORT, (float)levelCode); break;
    case 119: set(ETA, (float)(levelCode / 10000.0)); break;
    case 120: set(ETA, (float)(hi / 100.0), ETA, (float)(lo / 100.0)); break;
    default: break;
  }
  return 1;
}

int Level::decodeLev(const char* text, Lev& out) {
  out.type = NONE;
  out.lev = kMiss;
  if (!text) text = "";
  if (StrLib::iequal(text, "snd")) {
    out.type = SND;
    out.lev = 0;
    return 3;
  }
  if (StrLib::iequal(text, "sfc[", 4)) {
    // A surface index: the decimal integer after the bracket, 0 when none.
    out.type = SFC;
    out.lev = 0;
    const char* p = text + 4;
    const char* q = p;
    while (*q >= '0' && *q <= '9') q++;
    // Digits alone reach strtof: an integer, one beyond the float range as inf (refused by decode).
    if (q > p) {
      // More digits than a float can hold are out of range as a whole (decode refuses the text).
      constexpr int kMaxDigits = 40;
      char digits[kMaxDigits + 1];
      int n = (int)(q - p);
      out.lev = HUGE_VALF;
      if (n <= kMaxDigits) {
        StrLib::copy(digits, n, p, n);
        out.lev = std::strtof(digits, nullptr);
      }
    }
    return 3;
  }
  static const struct {
    const char* word;
    int type;
  } kRead[] = {{"sfc", SFC}, {"frz", FRZ}, {"lcl", LCL}, {"sea", SFC}, {"sl", MSL}};
  for (const auto& r : kRead)
    if (StrLib::iequal(text, r.word)) {
      out.type = r.type;
      out.lev = 0;
      return 3;
    }
  for (const Named& n : kNamed)
    if (n.type != SND && StrLib::iequal(text, n.word)) {
      out.type = n.type;
      out.lev = 0;
      return 3;
    }

  // A number and a unit word, blanks between them skipped.
  float value = kMiss;
  const char* p = text;
  bool number = readNumber(text, value, &p);
  char word[kMaxUnitWord + 1] = "";
  if (number) {
    while (std::isspace((unsigned char)*p)) p++;
    int n = 0;
    while (p[n] && !std::isspace((unsigned char)p[n]) && n < kMaxUnitWord) {
      word[n] = p[n];
      n++;
    }
    word[n] = 0;
  }
  out.lev = value;
  out.type = PR;
  if (StrLib::iequal(word, "ft")) {
    out.type = HT;
    if (number) out.lev = value * 0.3048f;
  } else if (StrLib::iequal(word, "m")) {
    out.type = HT;
  } else if (StrLib::iequal(word, "ft_ag")) {
    out.type = HAG;
    if (number) out.lev = value * 0.3048f;
  } else if (StrLib::iequal(word, "m_ag")) {
    out.type = HAG;
  } else if (StrLib::iequal(word, "mb_ag")) {
    out.type = PAG;
  } else if (StrLib::iequal(word, "cm_bg")) {
    out.type = HBG;  // the token of depths below ground reads back
  } else if (StrLib::iequal(word, "k")) {
    out.type = POT;
  } else if (StrLib::iequal(word, "sig")) {
    out.type = SIG;
  } else if (StrLib::iequal(word, "eta")) {
    out.type = ETA;
  } else if (StrLib::iequal(word, "pv")) {
    out.type = POT_VORT;
  } else if (StrLib::iequal(word, "hyb")) {
    out.type = HYB;
  }
  return number && word[0] == 0 ? 1 : 2;
}

int Level::decode(const char* text) {
  init();
  if (!StrLib::valid(text) || StrLib::iequal(text, "level") || StrLib::iequal(text, "none") ||
      StrLib::iequal(text, "miss"))
    return 0;

  // Prefix forms: a type letter and one number or two joined by '-' ("p850-700", "a2").
  static const struct {
    char letter;
    int type;
  } kPrefix[] = {{'p', PR}, {'h', HT}, {'a', HAG}, {'k', POT}, {'s', SIG}};
  bool done = false;
  if (text[1] >= '0' && text[1] <= '9') {
    for (const auto& pf : kPrefix) {
      if (text[0] != pf.letter) continue;
      float v1 = kMiss, v2 = kMiss;
      const char* p = text + 1;
      readNumber(p, v1, &p);
      if (*p == '-' && readNumber(p + 1, v2, &p))
        set(pf.type, v1, pf.type, v2);
      else
        set(pf.type, v1);
      done = true;
      break;
    }
  }

  if (!done && StrLib::equal(text, "-")) {
    set(MISC, 0);
    return 1;
  }

  if (!done) {
    // General form: two ends joined by the first '-' (the second ending at a blank), or one end.
    // A text that starts with '-' is one end with a negative value.
    const char* dash = text[0] == '-' ? nullptr : std::strchr(text, '-');
    int n1 = dash ? (int)(dash - text) : (int)std::strlen(text);
    int n2 = 0;
    if (dash)
      while (dash[1 + n2] && dash[1 + n2] != ' ') n2++;
    if (n1 > kMaxEndText || n2 > kMaxEndText) {
      Zol::outWarning("Level: text too long: %s\n", text);
      init();
      return 0;
    }
    char first[kMaxEndText + 1], second[kMaxEndText + 1];
    StrLib::copy(first, n1, text, n1);
    StrLib::copy(second, n2, dash ? dash + 1 : "", n2);
    if (n2 > 0) {
      int r1 = decodeLev(first, l1);
      int r2 = decodeLev(second, l2);
      if (r1 == 1 && r2 == 2) l1.type = l2.type;
      if (r1 == 1 && r2 == 1) l1.type = l2.type = PR;
      order();
    } else {
      decodeLev(first, l1);
    }
  }

  int64_t code;
  if (!std::isfinite(l1.lev) || !std::isfinite(l2.lev) || !levelCode(*this, code)) {
    Zol::outWarning("Level: value out of range: %s\n", text);
    init();
    return 0;
  }
  return 1;
}

int Level::toTypeCode(int type1, int type2) {
  bool layer = type2 != NONE;
  switch (type1) {
    case PR: return layer ? 101 : 100;
    case MSL: return 102;
    case HT: return layer ? 104 : 103;
    case HAG: return layer ? 106 : 105;
    case SIG: return layer ? 108 : 107;
    case HYB: return layer ? 110 : 109;
    case HBG: return layer ? 112 : 111;
    case POT: return layer ? 114 : 113;
    case PAG: return layer ? 116 : 115;
    case POT_VORT: return PV_CODE;
    case ETA: return layer ? 120 : 119;
    default: return type1;
  }
}

int Level::toTypeCode(int type) { return toTypeCode(type, NONE); }

int Level::toTypeCode() const { return toTypeCode(l1.type, l2.type); }

int Level::toLevelCode() const {
  int64_t code;
  if (!levelCode(*this, code)) {
    Zol::outWarning("Level: value out of range for a level code: %g %g\n", l1.lev, l2.lev);
    return NO_CODE;
  }
  return (int)code;
}

int Level::isLayer() const { return l2.type != NONE ? 1 : 0; }
int Level::isPres() const { return l1.type == SFC || l1.type == PR || l1.type == PAG ? 1 : 0; }
int Level::isHght() const { return l1.type == HT || l1.type == HAG ? 1 : 0; }
int Level::isPot() const { return l1.type == POT ? 1 : 0; }

namespace {

// The full text of one end. A MISC end clears what was built: such a level has no text.
void endText(const Level::Lev& e, bool label, bool layerEnd, String& out) {
  float v = e.lev;
  switch (e.type) {
    case Level::MISC:
      out.clear();
      return;
    case Level::SFC:
      if (v > kSfcIndexBase)
        appendf(out, label ? "Surface[%.0f]" : "sfc[%.0f]", v - kSfcIndexBase);
      else if (v > 0)
        appendf(out, label ? "Surface[%.0f]" : "sfc[%.0f]", v);
      else
        out.append(label ? "Surface" : "sfc");
      return;
    case Level::PR:
      if (v == kPrSfc1 || v == kPrSfc2)
        out.append(label ? "Sfc" : "sfc");
      else if (v == kPrTrop)
        out.append(label ? "Trop" : "trop");
      else if (v > kSfcIndexBase)
        appendf(out, label ? "Sfc[%.0f]" : "sfc[%.0f]", v - kSfcIndexBase);
      else
        appendf(out, label ? "%.0f mb" : "%.0fmb", v);
      return;
    case Level::MSL: out.append(label ? "Sea level" : "sl"); return;
    case Level::HT:
      if ((label || layerEnd) && (v == kHtTrop1 || v == kHtTrop2))
        out.append("trop");
      else
        appendf(out, label ? "%.0f m" : "%.0fm", v);
      return;
    case Level::HAG: appendf(out, label ? "%.0f m AG" : "%.0fm_ag", v); return;
    case Level::SIG: appendf(out, label ? "%4.3f sigma" : "%3.2fsig", v); return;
    case Level::HYB: appendf(out, label ? "%.0f hyb" : "%.0fhyb", v); return;
    case Level::HBG: appendf(out, label ? "%.0f cm BG" : "%.0fcm_bg", v); return;
    case Level::POT: appendf(out, label ? "%.0f K" : "%.0fK", v); return;
    case Level::PAG: appendf(out, label ? "%.0f mb AG" : "%.0fmb_ag", v); return;
    case Level::POT_VORT: appendf(out, "%.2f*10^-6 Km2/kgs", v); return;
    default: break;
  }
  const Named* n = namedByType(e.type);
  if (n)
    out.append(label ? n->label : n->token);
  else if (label)
    appendf(out, "Unknown lvl: %d", e.type);
}

}  // namespace

int Level::toText(bool label, String& out) const {
  out.clear();
  if (l1.type == NONE || l1.type == SND) return 1;
  bool layer = l2.type != NONE;
  if (l1.type == l2.type) {
    // A layer of one type names its unit once, after the second end.
    const char* f = l1.type == SIG ? "%4.3f" : l1.type == POT_VORT ? "%.2f" : "%.0f";
    appendf(out, f, l1.lev);
  } else {
    endText(l1, label, layer, out);
  }
  if (layer) {
    out.append('-');
    endText(l2, label, true, out);
  }
  return 1;
}

int Level::toLabel(String& out) const { return toText(true, out); }

int Level::toString(String& out) const { return toText(false, out); }

namespace {

int toVCoord(const Level::Lev& e, VCoord& out) {
  out.init();
  int t;
  switch (e.type) {
    case Level::SFC: t = VCoord::SFC; break;
    case Level::FRZ: t = VCoord::FRZ; break;
    case Level::LCL: t = VCoord::LCL; break;
    case Level::MWND: t = VCoord::MWND; break;
    case Level::TROP: t = VCoord::TROP; break;
    case Level::PR: t = VCoord::PRESS; break;
    case Level::HT: t = VCoord::HGHT; break;
    case Level::POT: t = VCoord::POT; break;
    default: return 0;
  }
  out.set(t, e.lev);
  return 1;
}

}  // namespace

int Level::getLower(VCoord& out) const { return toVCoord(l1, out); }

int Level::getUpper(VCoord& out) const { return toVCoord(l2, out); }

int Level::print() const {
  std::printf("%d %f-%d %f\n", l1.type, l1.lev, l2.type, l2.lev);
  return 1;
}

}  // namespace ZOL
