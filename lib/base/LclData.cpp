#include "base/LclData.h"

#include <cstdio>

#include "base/Const.h"

namespace ZOL {

LclData::LclData() { init(); }

int LclData::init() {
  pressure = temperature = Const::MISS;
  return 1;
}

int LclData::print() const {
  std::printf("P: %f T: %f\n", pressure, temperature);
  return 1;
}

}  // namespace ZOL
