// One unit conversion: the two names, the expression of the table and its factor and offset, and the
// numeric prefix factors of the two names.
#pragma once

#include "base/String.h"

namespace ZOL {

// A converted value is ((value * fromScale) * mult + add) / toScale, in single precision.
class UnitData {
public:
  static constexpr int name_len = 15;        // a unit name of the table: 14 characters
  static constexpr int expression_len = 40;  // an expression of the table: 39 characters

  UnitData();
  int init();
  float apply(float value) const;

  // Whole names: the table's names without their prefix, or, in the cache of a Unit, the names as
  // the caller of convert gave them, so that two names never share one entry.
  String from;
  String to;
  char expression[expression_len];
  float mult;
  float add;
  float fromScale;
  float toScale;
  int found;  // 1 when the table has the conversion
  int stamp;  // age mark for replacement in the cache
};

}  // namespace ZOL
