// A fractional grid position.
#pragma once

namespace ZOL {

// gx is the column (0 at the western edge), gy the row (0 at the northern edge); both -9999 until set.
class GridPoint {
public:
  GridPoint();
  GridPoint(float gx, float gy);

  int init();
  int set(float gx, float gy);
  int set(const GridPoint& other);
  int offset(float dx, float dy);
  float getGX() const { return gx; }
  float getGY() const { return gy; }
  int print() const;  // "%f,%f\n"

  float gx;
  float gy;
};

}  // namespace ZOL
