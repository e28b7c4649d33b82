// One entry of an image's colour table.
#pragma once

namespace ZOL {

// Components from 0 to 1; a red component of -1 marks a transparent entry. `val` is the data value
// that the entry stands for.
struct PaletteEntry {
  float r;
  float g;
  float b;
  int val;

  PaletteEntry() { init(); }
  int init();
  bool isTransparent() const { return r == -1.0f; }
};

}  // namespace ZOL
