/*
 * Answers a parameter request from the kept rows first, then from the list of absent parameters,
 * and only then by a table scan in GribParam, whose matched flag decides which of the two lists
 * takes the outcome.
 */
#include "grid/GribParamCache.h"

#include <new>

#include "base/Zol.h"

namespace ZOL {

namespace {

// What the table look-up answers for a parameter it does not hold: an empty row with the packed index.
GribParam absentRow(int a, int b, int c) {
  GribParam row;
  row.ind = GribParam::packIndex(a, b, c);
  return row;
}

}  // namespace

GribParamCache::GribParamCache() : nparam(0), absent(nullptr), nabsent(0) {}

GribParamCache::~GribParamCache() { delete[] absent; }

// The absent array stays allocated for reuse; only its count returns to 0.
int GribParamCache::init() {
  for (int i = 0; i < nparam; i++) gparam[i].init();
  nparam = 0;
  nabsent = 0;
  return 1;
}

bool GribParamCache::findAbsent(int edition, int a, int b, int c, int d) const {
  for (int i = 0; i < nabsent; i++) {
    const Absent& x = absent[i];
    if (x.edition == edition && x.a == a && x.b == b && x.c == c && x.d == d) return true;
  }
  return false;
}

void GribParamCache::addAbsent(int edition, int a, int b, int c, int d) {
  if (nabsent >= kMaxAbsent) return;
  if (!absent) {
    absent = new (std::nothrow) Absent[kMaxAbsent];
    // Without memory the parameter goes unremembered, and its next request scans the table again.
    if (!absent) return;
  }
  absent[nabsent++] = Absent{edition, a, b, c, d};
}

void GribParamCache::add(const GribParam& row) {
  if (row.ind != Zol::MISS && nparam < kMaxParams) gparam[nparam++] = row;
}

GribParam GribParamCache::getVer1Param(int ver, int src, int table, int param) {
  for (int i = 0; i < nparam; i++)
    if (gparam[i].isVer1(ver, src, table, param)) return gparam[i];
  // The edition number is part of the key but not of the index: centre 7, table 2, parameter 11
  // give 7002011, as the table look-up would.
  if (findAbsent(1, ver, src, table, param)) return absentRow(src, table, param);
  bool matched = false;
  GribParam row = GribParam::getVer1Param(ver, src, table, param, &matched);
  if (matched)
    add(row);
  else
    addAbsent(1, ver, src, table, param);
  return row;
}

GribParam GribParamCache::getVer2Param(int src, int disc, int cat, int param) {
  for (int i = 0; i < nparam; i++)
    if (gparam[i].isVer2(src, disc, cat, param)) return gparam[i];
  // Here the centre is in the key only: discipline 0, category 2, parameter 3 give 2003 for any
  // centre.
  if (findAbsent(2, src, disc, cat, param)) return absentRow(disc, cat, param);
  bool matched = false;
  GribParam row = GribParam::getVer2Param(src, disc, cat, param, &matched);
  if (matched)
    add(row);
  else
    addAbsent(2, src, disc, cat, param);
  return row;
}

}  // namespace ZOL
