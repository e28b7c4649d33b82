/*
 * Keeps one table row of codes and two short texts: the constructor and init() mark the codes
 * missing and empty the texts, the setters treat null as empty, and print() writes the row on one
 * line.
 */
#include "grid/VarNameItem.h"

#include <cstdio>

#include "base/Const.h"
#include "base/StrLib.h"

namespace ZOL {

VarNameItem::VarNameItem() { init(); }

int VarNameItem::init() {
  num = Const::MISS;
  for (int& i : ind) i = Const::MISS;
  abbr[0] = name[0] = 0;
  return 1;
}

int VarNameItem::setAbbr(const char* a) {
  StrLib::copy(abbr, abbr_len, a ? a : "");
  return 1;
}

int VarNameItem::setName(const char* n) {
  StrLib::copy(name, name_len, n ? n : "");
  return 1;
}

// Out-of-range positions give 0, while an unused slot within the range gives Const::MISS, so
// callers can meet both.
int VarNameItem::getInd(int i) const { return i >= 0 && i < num_ind ? ind[i] : 0; }

int VarNameItem::print() const {
  std::printf("a: %s n: %s i: %d", abbr, name, ind[0]);
  int k = 0;
  for (int i = 1; i < num_ind; i++)
    if (ind[i] != Const::MISS) k++;
  if (k > 0) {
    std::printf("[");
    for (int i = 1; i <= k; i++) std::printf(i > 1 ? ",%d" : "%d", ind[i]);
    std::printf("]");
  }
  std::printf("\n");
  return 1;
}

}  // namespace ZOL
