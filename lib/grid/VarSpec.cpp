// Variable specification: decoding, variable lookups, labels and merging.
#include "grid/VarSpec.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/Date.h"
#include "base/DateTool.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Timezone.h"
#include "base/Zol.h"
#include "grid/GridSpec.h"

namespace ZOL {

namespace {

constexpr int kMiss = Const::MISS;
constexpr int kPartLen = 101;   // main part and bracket text: 100 characters
constexpr int kPieceLen = 41;   // one ':' piece: 40 characters
constexpr int kInfoLen = 90;    // grid description: 89 characters

void removeWhiteSpace(char* s) {
  int j = 0;
  for (int i = 0; s[i]; i++)
    if (!std::isspace((unsigned char)s[i])) s[j++] = s[i];
  s[j] = '\0';
}

// Piece k of a text cut at its colons, at most 40 characters.
void getPiece(const char* text, int k, char* out) {
  // Emptied first, so a text with fewer than k colons yields an empty piece. k counts from 0:
  // piece 1 of "500mb:tmpc" is "tmpc".
  out[0] = '\0';
  const char* p = text;
  for (int i = 0; i < k; i++) {
    p = std::strchr(p, ':');
    if (!p) return;
    p++;
  }
  const char* end = std::strchr(p, ':');
  int n = end ? int(end - p) : StrLib::length(p);
  StrLib::subString(p, 0, n, out, kPieceLen);
}

char kindLetter(int type) {
  switch (type) {
    case 1: return 'P';
    case 2: return 'V';
    case 3: return 'G';
    case 4: return 'F';
    case 5: return 'M';
    default: return '-';
  }
}

char plotLetter(int plot) {
  switch (plot) {
    case 1: return 'p';
    case 2: return 'd';
    case 3: return 'c';
    case 4: return 'v';
    case 5: return 'M';
    case 6: return 'P';
    default: return '-';
  }
}

}  // namespace

VarSpec::VarSpec() { init(); }

VarSpec::VarSpec(const char* text) {
  init();
  set(text);
}

int VarSpec::init() {
  type = kMiss;
  source = kMiss;
  abs = false;
  plot = 0;
  fore.init();
  level.init();
  var.init();
  format[0] = '\0';
  return 1;
}

// ---- decoding

int VarSpec::decode(const char* text) {
  init();
  type = PLOT;
  if (!text) text = "";
  Zol::outDebug(4, "VS-decode: %s\n", text);

  char main[kPartLen];
  char bracket[kPartLen] = "";
  int open, close;
  if (GridSpec::findBracket(text, open, close)) {
    StrLib::subString(text, 0, open, main, sizeof main);
    if (close < 0) {
      Zol::outWarning("VarSpec: missing ]\n");
      StrLib::copy(bracket, sizeof bracket, text + open + 1);
    } else {
      StrLib::subString(text, open + 1, close - open - 1, bracket, sizeof bracket);
    }
  } else {
    StrLib::copy(main, kPartLen - 1, text);
  }
  // Both texts were cut to their buffers before this, so blanks count towards the length limit.
  // From here on "500 mb" and "500mb" read alike.
  removeWhiteSpace(main);
  removeWhiteSpace(bracket);

  int colons = StrLib::occurs(main, ':');
  char piece[kPieceLen];
  char varText[kPieceLen] = "";
  char unitText[kPieceLen] = "";
  bool haveVar = true;
  if (colons > 3) {
    Zol::outWarning("VarSpec: invalid, wrong number of colons\n");
    haveVar = false;
  } else {
    // Fields are left out from the front, so at counts the pieces already taken. "500mb:+tmpc" has
    // one colon: level takes piece 0 and the variable piece 1. "12hr:500mb:tmpc:C" has three, and
    // at has reached 3 when the units are read. An empty time or level piece keeps its default.
    int at = 0;
    if (colons >= 2) {
      getPiece(main, at++, piece);
      if (piece[0]) fore.set(piece);
    }
    if (colons >= 1) {
      getPiece(main, at++, piece);
      if (piece[0]) level.set(piece);
    }
    getPiece(main, at++, varText);
    if (colons == 3) getPiece(main, at, unitText);
  }

  if (haveVar) {
    const char* name = varText;
    if (name[0] == '+') {
      abs = true;
      name++;
    }
    // A probability or ensemble variable keeps its kind and thresholds; its abbreviation is what
    // the table is asked for.
    if (GridSpec::varPrefixLength(name) > 0 && var.decode(name)) {
      // Only index, abbreviation and long name are taken from the row. For "prob[<273]tmpk",
      // decode() has set type 1 and val1 273, and assigning the whole row to var would lose them.
      Variable row;
      if (var.abbr[0] && vname.get(var.abbr, row)) {
        var.setInd(row.ind);
        var.setAbbr(row.abbr);
        var.setName(row.name);
      }
    } else {
      vname.get(name, var);
    }
    // The fourth field replaces the units even when it is empty; units read from a bracket below
    // replace it in turn.
    if (colons == 3) var.setUnits(unitText);
  }

  // For these two names the whole bracket is format words, with no units in front. setFormat()
  // runs even for an empty bracket, because it derives plot from var.abbr; the variable must
  // therefore be in place before this point.
  if (StrLib::equal(var.abbr, "map") || StrLib::equal(var.abbr, "panel")) {
    setFormat(bracket);
    type = MAP;
  } else if (bracket[0]) {
    // Units, then format words after the first comma; a bracket that begins with a comma holds
    // format words only and leaves the units as they are.
    int comma = StrLib::index(bracket, ',');
    // Without a comma the bracket is units alone: setFormat() is not called and plot stays 0.
    // "tmpc[C,cf]" is split at index 1 into units "C" and format "cf", which makes plot CONTOUR.
    if (comma < 0) {
      var.setUnits(bracket);
    } else {
      bracket[comma] = '\0';
      if (comma > 0) var.setUnits(bracket);
      setFormat(bracket + comma + 1);
    }
  }
  return 1;
}

int VarSpec::set(const Variable& v) {
  var = v;
  return 1;
}

// ---- variables by name or index

int VarSpec::setVar(const char* text) {
  if (!text) text = "";
  Variable v;
  int found;
  // strtol stops at the first non-digit, so a text such as "11abc" is looked up as index 11. The
  // lookup fills a local v, and var changes only once the result is known.
  if (std::isdigit((unsigned char)text[0]))
    found = vname.get(int(std::strtol(text, nullptr, 10)), v);
  else
    found = vname.get(text, v);
  if (found) {
    var = v;
    return 1;
  }
  // text must not point into var's own fields, since init() empties them before text is copied.
  var.init();
  var.setAbbr(text);
  var.setName(text);
  var.setInd(kMiss);
  var.setUnits("");
  return 0;
}

int VarSpec::setVar(const char* text, const char* units) {
  int found = setVar(text);
  var.setUnits(units ? units : "");
  return found;
}

int VarSpec::setVar(int index, const char* units) {
  Variable v;
  if (vname.get(index, v)) {
    var = v;
    var.setUnits(units ? units : "");
    return 1;
  }
  var.init();
  var.setInd(index);
  return 0;
}

// The last recognised word decides plot: "cf,vect" gives CONTOUR first and ends as VECTOR. A
// recognised word also overrides the kind set for "map" or "panel". Plot is not reset on entry, so
// unknown or empty words leave the earlier value. A trailing comma only adds an empty word, which
// matches nothing.
int VarSpec::setFormat(const char* words) {
  StrLib::copy(format, sizeof format, words ? words : "");
  if (StrLib::equal(var.abbr, "map")) plot = PLOT_MAP;
  else if (StrLib::equal(var.abbr, "panel")) plot = PANEL;
  char word[format_len];
  for (const char* w = format; w;) {
    const char* comma = std::strchr(w, ',');
    StrLib::subString(w, 0, comma ? int(comma - w) : StrLib::length(w), word, sizeof word);
    w = comma ? comma + 1 : nullptr;
    if (!std::strcmp(word, "cf") || !std::strcmp(word, "ln") || !std::strcmp(word, "lcf") ||
        !std::strcmp(word, "dln") || !std::strcmp(word, "ndln") || !std::strcmp(word, "gvalue"))
      plot = CONTOUR;
    else if (!std::strcmp(word, "vect") || !std::strcmp(word, "strm"))
      plot = VECTOR;
    else if (!std::strcmp(word, "plot") || !std::strcmp(word, "cplot"))
      plot = LINE;
    else if (!std::strcmp(word, "data") || !std::strcmp(word, "value"))
      plot = DATA;
  }
  return 1;
}

int VarSpec::setForeTime(const ForeTime& f) {
  fore = f;
  return 1;
}

int VarSpec::setLevel(const Level& l) {
  level = l;
  return 1;
}

// The pointer leads into var, so later changes to the variable show through it; copy the text
// first if it must outlast them.
const char* VarSpec::getUnits() const { return var.units; }

// ---- texts

int VarSpec::toString(String& out) const {
  String f, l, v;
  fore.toString(f);
  level.toString(l);
  var.toString(v);
  out.clear();
  out.append(f);
  out.append(':');
  out.append(l);
  out.append(':');
  out.append(v);
  return 1;
}

int VarSpec::toInfoLabel(String& out) const {
  String parts[3];
  fore.toVarLabel(parts[0]);
  level.toLabel(parts[1]);
  var.toLabel(parts[2]);
  char label[kInfoLen] = "";
  for (const String& part : parts) {
    // A part without text is skipped together with its blank, and the blank goes in only once the
    // label has content, so the label neither starts with a separator nor doubles one.
    if (!part.valid()) continue;
    if (label[0]) StrLib::append(label, sizeof label, " ");
    StrLib::append(label, sizeof label, part.get());
  }
  out.copy(label);
  return 1;
}

int VarSpec::toDateLabel(const Date& date, const Timezone& zone, const char* prefix, String& out) const {
  float hours = fore.type == kMiss ? float(kMiss) : fore.getFore();
  DateTool::createLabel(date, zone, prefix, hours, out);
  return 1;
}

int VarSpec::toDateLabel(const Date& date, const char* prefix, String& out) const {
  Timezone zone;
  return toDateLabel(date, zone, prefix, out);
}

int VarSpec::print() const {
  String f, l, v;
  fore.toString(f);
  level.toString(l);
  var.toString(v);
  std::printf("VarSpec: %c%c%c", kindLetter(type), plotLetter(plot), abs ? 'A' : '-');
  std::printf("  F: %s  L: %s  V: %s", f.get(), l.get(), v.get());
  if (format[0]) std::printf("  Format: %s", format);
  std::printf("\n");
  return 1;
}

int VarSpec::printDetails() const {
  std::printf("VarSpec:\n");
  std::printf("  Fore: ");
  fore.print();
  std::printf("  Level: ");
  level.print();
  std::printf("  Var: ");
  var.print();
  if (format[0]) std::printf("  Format: %s\n", format);
  return 1;
}

// ---- merging

namespace {

bool hasTime(const ForeTime& f) { return f.tim1 != kMiss || f.tim2 != kMiss; }

// The forecast time f placed into dst: a range that gives only its length ends at dst's own start.
void placeTime(ForeTime& dst, const ForeTime& f) {
  // Saved before dst is overwritten. With a start of 24, a length f.tim2 of 6 and an off of 0, the
  // range becomes 18 to 24; an off of 6 moves it to 12 to 18. off is then zeroed because both ends
  // already include it.
  float start = dst.tim1;
  if (start != kMiss && f.type > 0 && f.tim1 == kMiss) {
    dst = f;
    int off = int(f.off);
    dst.tim1 = start - f.tim2 - float(off);
    dst.tim2 = start - float(off);
    dst.off = 0;
  } else {
    dst = f;
  }
}

}  // namespace

int VarSpec::update(const ForeTime& f, const Level& l) {
  if (fore.type == kMiss && hasTime(f)) fore = f;
  update(l);
  return 1;
}

int VarSpec::update(const ForeTime& f) {
  if (fore.type == kMiss && hasTime(f)) placeTime(fore, f);
  return 1;
}

int VarSpec::update(const Level& l) {
  // The two tests differ: this level counts as open when its type is missing, while l must bring
  // an actual value to be copied.
  if (level.l1.type == kMiss && l.l1.lev != kMiss) level = l;
  return 1;
}

// Here src wins, unlike in the overloads above, which fill only an unset time or level. Type, time
// and level replace those of dst when src has them; source, abs, var and format are copied even
// when unset or empty. A src.plot of LINE leaves dst.plot alone, but 0 overwrites it. The name
// cache of dst stays its own.
int VarSpec::update(VarSpec& dst, const VarSpec& src) {
  // Updating from itself would hand memcpy overlapping buffers, which is undefined.
  if (&dst == &src) return 1;
  if (src.type != kMiss) dst.type = src.type;
  dst.source = src.source;
  dst.abs = src.abs;
  if (src.plot != LINE) dst.plot = src.plot;
  if (hasTime(src.fore)) placeTime(dst.fore, src.fore);
  if (src.level.l1.lev != kMiss) dst.level = src.level;
  dst.var = src.var;
  std::memcpy(dst.format, src.format, sizeof dst.format);
  return 1;
}

}  // namespace ZOL
