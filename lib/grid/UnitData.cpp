#include "grid/UnitData.h"

namespace ZOL {

UnitData::UnitData() { init(); }

int UnitData::init() {
  from.clear();
  to.clear();
  expression[0] = 0;
  mult = 1.0f;
  add = 0.0f;
  fromScale = toScale = 1.0f;
  found = 0;
  stamp = -1;
  return 1;
}

float UnitData::apply(float value) const {
  // Single precision, in this order: the prefix of the source, the table's expression, then the
  // prefix of the target.
  float v = value * fromScale;
  v = v * mult + add;
  return v / toScale;
}

}  // namespace ZOL
