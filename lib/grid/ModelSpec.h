// The description of one model from "model.lup": its file name conventions and their panel layout.
#pragma once

#include "grid/ModelSpecItem.h"

namespace ZOL {

// "model.lup" under the database path holds one model a line: its name, the layout as "NxM"
// (columns x rows) or as a single column count, and a comma-separated list of file name conventions,
// each optionally followed by '#' and the grid number that goes with it:
//     ruc4 2x2 ruc236,ruc#236,ruc40
// A plain record: its users read the members directly.
class ModelSpec {
public:
  static constexpr int kNameSize = 20;   // 19 characters
  static constexpr int kMaxItems = 12;
  static constexpr int kLineSize = 160;  // lines are read as at most 159 characters

  ModelSpec();
  explicit ModelSpec(const char* name);
  int init();
  // Reads the model's first line from the table: 1 when found, 0 when the model is absent, the
  // table cannot be opened, or the line's layout is no layout (a count of 0 or less).
  int set(const char* name);
  int print() const;

  char name[kNameSize];
  int num;   // entries read
  int nx;    // columns of the panel layout
  int ny;    // rows
  int grid;  // grid number of the entries that name none
  ModelSpecItem items[kMaxItems];
};

}  // namespace ZOL
