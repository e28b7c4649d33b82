// One named colour of a colour map.
#pragma once

namespace ZOL {

// Components from 0 to 1; (-1, -1, -1) stands for no colour. `value` is a data value attached to the
// colour, -1 while none is.
class Color {
public:
  static constexpr int kNameSize = 20;

  Color() { init(); }

  int init();
  // Stores the name (cut to 19 characters) and the components; the value is kept.
  int set(const char* text, float red, float grn, float blu);
  int setRGB(float red, float grn, float blu);

  char name[kNameSize];
  float r;
  float g;
  float b;
  int value;
};

}  // namespace ZOL
