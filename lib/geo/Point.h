// A point in a projection plane.
#pragma once

namespace ZOL {

// Plane coordinates are in units of 100 km for the map projections (the diagram's own units for
// diagrams); z is a third value. Every field is -9999 (missing) until set.
class Point {
public:
  Point();
  Point(float x, float y);  // z missing
  Point(float x, float y, float z);

  int init();
  int set(float x, float y);  // keeps z
  int set(float x, float y, float z);
  int set(const Point& other);
  int offset(float dx, float dy);
  float getX() const { return x; }
  float getY() const { return y; }
  int print() const;  // "%f,%f", ",%f" with z when set, "\n"

  // The point a fraction f of the way from a to b; z missing.
  static Point interp(const Point& a, const Point& b, float f);

  float x;
  float y;
  float z;
};

}  // namespace ZOL
