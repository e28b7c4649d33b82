// Variable specification: forecast time, level, variable with units, and plot format of a grid.
#pragma once

#include "base/ForeTime.h"
#include "grid/Level.h"
#include "grid/VarName.h"
#include "grid/Variable.h"

namespace ZOL {

class Date;
class String;
class Timezone;

// The full description that every Grid carries. Read from texts such as "12hr:500mb:tmpc:C",
// "500mb:+tmpc", "tmpc[C,cf]" or "map[states]": forecast time, level and variable separated by ':',
// units as a fourth field or in a bracket after the variable, format words after the units in the
// bracket, and a '+' before the variable for absolute values. Copied by value with its Grid.
class VarSpec {
public:
  static constexpr int format_len = 100;  // 99 characters and the NUL
  // Kinds of specification (type), printed 'P', 'V', 'G', 'F', 'M'.
  static constexpr int PLOT = 1;
  static constexpr int MAP = 5;
  // Plot kinds derived from the format words (plot), printed 'p', 'd', 'c', 'v', 'M', 'P'.
  static constexpr int LINE = 1;
  static constexpr int DATA = 2;
  static constexpr int CONTOUR = 3;
  static constexpr int VECTOR = 4;
  static constexpr int PLOT_MAP = 5;
  static constexpr int PANEL = 6;

  int type;    // kind of specification, -9999 until decoded
  int source;  // -9999
  bool abs;    // '+' before the variable: absolute values
  int plot;    // plot kind from the format words, 0 none
  ForeTime fore;
  Level level;
  Variable var;
  char format[format_len];  // comma-separated format words
  VarName vname;            // variable-name cache; built once, kept by init()

  VarSpec();
  explicit VarSpec(const char* text);

  int init();  // the defaults above; the name cache is kept
  int set(const char* text) { return decode(text); }
  int decode(const char* text);  // reads a specification text; 1
  int set(const Variable& v);    // copies the variable; 1

  // Variable by name: looked up in the name cache by abbreviation, or by index when the text begins
  // with a digit. Found: index, abbreviation and long name from the table, answer 1. Not found: the
  // text as abbreviation and long name, index -9999, answer 0.
  int setVar(const char* text);
  int setVar(const char* text, const char* units);  // as above, then the units
  // By index: found, the row with the given units and 1; else an empty variable keeping the index, 0.
  int setVar(int index, const char* units);
  int setFormat(const char* words);  // stores the words (99 characters) and derives plot; 1

  // Plain access.
  ForeTime getForeTime() const { return fore; }
  Level getLevel() const { return level; }
  Variable getVar() const { return var; }
  int setForeTime(const ForeTime& f);
  int setLevel(const Level& l);
  const char* getUnits() const;
  const char* getFormat() const { return format; }
  int getType() const { return type; }
  int getPlot() const { return plot; }
  bool isAbs() const { return abs; }

  // Texts.
  int toString(String& out) const;     // "fore:level:variable" tokens
  int toInfoLabel(String& out) const;  // the grid description, at most 89 characters
  int toDateLabel(const Date& date, const Timezone& zone, const char* prefix, String& out) const;
  int toDateLabel(const Date& date, const char* prefix, String& out) const;
  int print() const;
  int printDetails() const;

  // Filling from another specification: only what this one lacks (see VarSpec.cpp).
  int update(const ForeTime& f, const Level& l);
  int update(const ForeTime& f);
  int update(const Level& l);
  int update(const VarSpec& src) { return update(*this, src); }
  static int update(VarSpec& dst, const VarSpec& src);
};

}  // namespace ZOL
