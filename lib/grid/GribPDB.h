// The product description of the current GRIB field, of either edition.
#pragma once

#include "base/DateVal.h"
#include "base/ForeTime.h"
#include "grid/Level.h"
#include "grid/Variable.h"

namespace ZOL {

// Reused from field to field: decoding overwrites what each field gives; the reader resets the
// statistical kind of the variable (ensemble, probability, derived) for every field.
class GribPDB {
public:
  GribPDB();
  int init();
  int print() const;
  // Fills the record from the first message held in memory (the product of its first field); 0 when
  // the bytes hold no message or too few of it.
  int decode(const unsigned char* buf, int n);

  int version;
  int param_ver;
  int source;
  int subcenter;
  int model;
  int grid_type;
  DateVal dv;
  ForeTime fore;
  Level level;
  Variable var;
  int for_num;
  int sect_flag;
  int ens;
  int ens_type;
  int ens_id;
  int ens_prod;
  int ens_smooth;
};

}  // namespace ZOL
