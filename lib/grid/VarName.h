// Look-up of variable abbreviations, long names and indexes in "variable.lup", through a cache.
#pragma once

#include "base/String.h"
#include "grid/VarNameItem.h"

namespace ZOL {

class Variable;

// "variable.lup" lies on the database path. One line a row: the codes (up to five integers joined by
// commas), the abbreviation (at most 9 characters) and the long name (the rest of the line, at most 49
// characters); '#' starts a comment line. Rows once loaded stay in a cache of max_vname rows and serve
// later look-ups without reading the file; when the cache is full the least recently used row gives
// way, but only to a row that was found. Every answer is a copy: nothing points into the cache.
class VarName {
public:
  static constexpr int max_vname = 40;
  static constexpr const char* kFileName = "variable.lup";

  VarName();
  int init();  // restarts the use clock; the rows stay

  // The first row of the file with this abbreviation (case-sensitive), or an empty item. No cache.
  static VarNameItem searchFile(const char* abbr);
  // Loads the row with ind[0] == ind (abbr null or empty) or with this abbreviation into the cache:
  // its row number, or -1.
  int searchFile(int ind, const char* abbr);
  // The long name of abbr, then " [units]" when units are given.
  static int makeLabel(const char* abbr, const char* units, String& out);

  String get(int ind);      // the abbreviation of index ind, empty when unknown
  String getAbbr(int ind);  // the same
  int get(int ind, String& out);  // 1 when found
  int get(const char* abbr);      // the index of abbr (the cache compares without case), or -1
  int get(int ind, VarNameItem& item);
  int get(const char* abbr, VarNameItem& item);
  int get(const char* abbr, Variable& var);
  int get(int ind, Variable& var);
  int print() const;

  VarNameItem vname[max_vname];
  int cur_num;  // the use clock

private:
  int findInd(int ind) const;
  int findAbbr(const char* abbr, bool anyCase) const;
  int use(int row);  // stamps the row; answers it
  int lookInd(int ind);
  int lookAbbr(const char* abbr, bool anyCase);
};

}  // namespace ZOL
