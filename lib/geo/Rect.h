// An axis-parallel rectangle.
#pragma once

namespace ZOL {

// Setting it from two corners orders them, so xmin <= xmax and ymin <= ymax hold for any pair of
// corners given. Every field is -9999 until set.
class Rect {
public:
  Rect();
  Rect(float a, float b, float c, float d);  // corners (a, b) and (c, d)

  int init();
  int set(float a, float b, float c, float d);
  float getXMin() const { return xmin; }
  float getXMax() const { return xmax; }
  float getYMin() const { return ymin; }
  float getYMax() const { return ymax; }
  int print() const;  // "X: %f %f Y: %f %f\n"

  float xmin;
  float ymin;
  float xmax;
  float ymax;
};

}  // namespace ZOL
