// One meteorological variable: abbreviation, long name, units, index, and an ensemble or
// probability kind with its two values.
#pragma once

#include <cstdint>

namespace ZOL {

class String;

// The kinds (type):
//   0 plain; 1 probability below val1, 2 above val2, 5 between val1 and val2 (3 below val2 and
//   4 above val1 are known to the label only); 6 ensemble member val1; 7 ensemble mean;
//   8 ensemble standard deviation; 9 ensemble probability below val1, 10 above val2,
//   11 between val1 and val2.
// Grid selectors compare variables through toIndCode(), the index with the kind folded in.
class Variable {
public:
  static constexpr int max_abbr = 40;
  static constexpr int max_name = 40;
  static constexpr int max_units = 20;
  // The longest abbreviation a kind text carries after its bracket ("prob[<273]tmpk").
  static constexpr int max_kind_abbr = 19;

  // The code of a variable whose folded code does not fit 32 bits. It is never -9999, which
  // selectors read as "any variable", and no codable variable has it.
  static constexpr int NO_CODE = INT32_MIN;

  Variable();
  explicit Variable(const char* abbr);
  Variable(const char* abbr, const char* units);

  int init();
  int setType(int type);
  int setInd(int ind);
  int set(const char* abbr);
  int set(const char* abbr, const char* units);
  int setAbbr(const char* abbr);
  int setName(const char* name);
  int setUnits(const char* units);

  // Reads "tmpc", "11", "prob[<273]tmpk", "prob[0.1-0.5]apcp", "ens[-3]tmpc", "ensmean[]tmpc",
  // "ensprob[>5]apcp" and the like. 0, with the variable reset, for a null or empty text and for
  // a text it refuses (an abbreviation longer than its field, a number out of range, a bracket it
  // cannot read); else 1.
  int decode(const char* text);
  int toAbbrCode(String& out) const;  // the text decode reads
  int toString(String& out) const;    // token for file names and listings
  int toLabel(String& out) const;     // readable label: "Temperature [K]"
  int toIndCode() const;              // NO_CODE, with a warning, when it does not fit 32 bits
  int print() const;

  int type;
  int ind;
  float val1;
  float val2;
  char abbr[max_abbr];
  char name[max_name];
  char units[max_units];
};

}  // namespace ZOL
