// One file name convention of a model description, with its place in the panel layout.
#pragma once

#include "base/Const.h"

namespace ZOL {

class ModelSpecItem {
public:
  static constexpr int kNameSize = 20;  // 19 characters

  ModelSpecItem() { init(); }
  int init() {
    x = 0;
    y = 0;
    grid = Const::MISS;
    name[0] = '\0';
    return 1;
  }

  int x;     // column in the panel layout, 0 first
  int y;     // row, 0 first
  int grid;  // grid number bound to the convention, -9999 when none is given
  char name[kNameSize];  // file name convention
};

}  // namespace ZOL
