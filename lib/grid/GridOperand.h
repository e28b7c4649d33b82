// An operand of a grid operation that may also be the operation's output.
#pragma once

#include <new>

#include "grid/Grid.h"

namespace ZOL {

// Operations reset or rewrite their output before they have read all of their operands. When the
// output is one of the operands, the operand is read from a copy taken before the output is touched;
// otherwise the operand itself is used (so conversions an operation applies to its inputs in place
// still reach the caller's grid).
class GridOperand {
public:
  GridOperand(const Grid& out, Grid& in) : copy(nullptr), grid(&in) {
    if (&out == &in) {
      copy = new (std::nothrow) Grid(in);
      // Without memory for the copy the operand reads as a grid without values, which every
      // operation refuses.
      grid = copy ? copy : &empty;
    }
  }
  ~GridOperand() { delete copy; }
  GridOperand(const GridOperand&) = delete;
  GridOperand& operator=(const GridOperand&) = delete;

  Grid& get() { return *grid; }

private:
  Grid* copy;
  Grid* grid;
  Grid empty;
};

}  // namespace ZOL
