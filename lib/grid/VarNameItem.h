// One row of the variable table "variable.lup": codes, abbreviation, long name, use stamp.
#pragma once

namespace ZOL {

class VarNameItem {
public:
  static constexpr int abbr_len = 10;
  static constexpr int name_len = 50;
  static constexpr int num_ind = 5;

  VarNameItem();
  int init();
  int setAbbr(const char* abbr);  // cut to 9 characters
  int setName(const char* name);  // cut to 49 characters
  int getInd(int i) const;        // ind[i] for i 0 to 4, else 0
  int print() const;

  int num;            // use stamp; -9999 marks an empty row
  int ind[num_ind];   // the variable's index and up to four alternative codes
  char abbr[abbr_len];
  char name[name_len];
};

}  // namespace ZOL
