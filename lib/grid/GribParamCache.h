// The parameter-table rows one GRIB reader has used, and the parameters the tables do not hold.
#pragma once

#include "grid/GribParam.h"

namespace ZOL {

// A long GRIB file asks for the same few parameters field after field: each distinct parameter
// costs one scan of its table, later fields are answered from the rows kept here (up to 200, in the
// order they were first found; beyond that the table is read every time).
// A parameter that no table row holds is remembered as absent: it is warned about once and the
// table is not read for it again, however many fields carry it (up to kMaxAbsent of them).
// init() empties both, as a reader does for each file it opens.
class GribParamCache {
public:
  static constexpr int kMaxParams = 200;
  static constexpr int kMaxAbsent = 1024;

  GribParamCache();
  ~GribParamCache();
  GribParamCache(const GribParamCache&) = delete;
  GribParamCache& operator=(const GribParamCache&) = delete;
  int init();

  // The rows of GribParam::getVer1Param and getVer2Param, through the cache.
  GribParam getVer1Param(int ver, int src, int table, int param);
  GribParam getVer2Param(int src, int disc, int cat, int param);

  int getNum() const { return nparam; }        // rows kept
  int getNumAbsent() const { return nabsent; }  // parameters remembered as absent

private:
  // A request that no row matched: the edition (1 or 2) and its four numbers.
  struct Absent {
    int edition, a, b, c, d;
  };
  bool findAbsent(int edition, int a, int b, int c, int d) const;
  void addAbsent(int edition, int a, int b, int c, int d);
  void add(const GribParam& row);

  GribParam gparam[kMaxParams];
  int nparam;
  Absent* absent;  // kMaxAbsent entries, allocated with the first absent parameter
  int nabsent;
};

}  // namespace ZOL
