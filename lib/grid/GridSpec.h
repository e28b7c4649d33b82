// Grid selector: the integer codes that say which field a grid holds, and their comparison.
#pragma once

namespace ZOL {

// A compact selector: model, grid number, forecast-time code, GRIB1 level type and level code, a
// variable code with up to four alternatives, units, and a record number for the '#' form. Read from
// texts such as "1hr:2m_ag:temp", "0:500mb:tmpc[C]" or "#2", and compared with the selector of each
// field in a file by equal(). Copied and compared by value.
//
// A selector whose variable text names no variable ("variable.lup" lacks the abbreviation, or the
// table is missing) is marked unresolved: it says so when it is decoded, counts as set, and matches
// no field. An empty variable field leaves the variable a wildcard, and a bare number that the table
// lacks is kept as the variable code (the index a GRIB parameter table gives).
class GridSpec {
public:
  static constexpr int kVars = 5;       // var[0] and four alternatives
  static constexpr int units_len = 20;  // 19 characters and the NUL

  int num;    // record number of the '#' form, counted from 0
  int model;  // model number
  int type;   // grid number
  int time;   // forecast-time code (ForeTime::toCode)
  int ltype;  // GRIB1 level type (Level::toTypeCode)
  int level;  // level code (Level::toLevelCode)
  int var[kVars];  // variable code (Variable::toIndCode) and alternatives a wanted selector accepts
  char units[units_len];
  bool unresolved;  // the variable text named no known variable: matches nothing

  GridSpec();
  explicit GridSpec(const char* text);

  int init();  // every code -9999, units empty, resolved; 1
  int set(int model, int type, int time, int ltype, int level, int var);  // var into var[0]; 1
  int setVar(int i, int code);  // 1, or 0 for i outside 0..4
  int setUnits(const char* units);  // at most 19 characters; 1
  int set(const char* text) { return decode(text); }
  int decode(const char* text);  // reads a selector text after init(); 1

  const char* getUnits() const { return units; }
  // 1 when any of num, model, type, time, ltype and var[0] is set, or the variable is unresolved.
  int isSet() const;
  int isVarSet() const;  // var[0] is set, or the variable is unresolved
  int isRecord() const;  // the '#' form: a record number is set
  bool isUnresolved() const { return unresolved; }

  // Writes "n: .. m: .. gt: .. ft: .. lt: .. l: .. v: ..[alternatives] units" to standard output.
  int print() const;

  // Whether the candidate (the selector of a field) fits the wanted selector. A test is skipped only
  // when the wanted value is unset; a candidate whose own value is unset fails a test that wants one.
  // A wanted record number must equal the candidate's; an unresolved wanted selector matches nothing.
  static bool equal(const GridSpec& wanted, const GridSpec& candidate);

  // The units-and-format bracket of a selector or specification text: the first '[' after the
  // variable token, skipping a bracket that belongs to the variable itself (prob[<273]tmpk,
  // ens[+3]tmpc) and brackets of the level (sfc[3]). Answers 1 with open at the '[' and close at the
  // matching ']' (-1 when none follows); 0 when the text has no such bracket. Colons inside brackets
  // do not separate fields.
  static int findBracket(const char* text, int& open, int& close);
  // Position of the variable field in a text of fields separated by ':' outside brackets: field 2 of
  // three or more, field 1 of two, else field 0. Answers the offset of its first character.
  static int findVarField(const char* text);
  // Length of the bracket prefix of a variable token ("prob[<273]" in "prob[<273]tmpk"), 0 when the
  // token has none; -1 when the prefix bracket is not closed.
  static int varPrefixLength(const char* token);
};

}  // namespace ZOL
