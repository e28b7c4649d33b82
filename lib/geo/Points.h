// A growable list of plane points with polygon helpers.
#pragma once

#include "geo/Point.h"

namespace ZOL {

// The list owns its two coordinate arrays. Indexes are checked on every access; operations that
// would reach outside the list answer 0 and change nothing. A list that describes a closed polygon
// repeats its first point at the end.
class Points {
public:
  static constexpr int kDefaultSize = 25;

  Points();
  explicit Points(int n);  // capacity n (a negative n counts as 0)
  Points(const Points& other);
  Points& operator=(const Points& other);
  ~Points();

  int init();       // empty, arrays kept
  int init(int n);  // empty, fresh arrays of capacity n; 0 when n < 0 or memory runs out
  int copy(const Points& other);                        // capacity other.num
  int copy(const Points& other, int start, int count);  // count points from start; 0 unless within other
  int expand(int n);  // capacity n, points kept; 0 when n < num

  int add(float x, float y);  // grows by half its capacity when full (by 10 from a capacity of 0 or 1)
  int add(const Point& p);    // grows by 10 when full
  int add(int i);             // appends a copy of point i; 0 unless 0 <= i < num
  int insert(int i, float x, float y);  // i limited to 0..num
  int insert(int i, const Point& p);
  int set(int i, float x, float y);     // 0 unless 0 <= i < num
  int set(int i, const Point& p);
  int get(int i, Point& p) const;       // a negative i counts from the end; p.z kept
  Point get(int i) const;               // all missing when out of range
  int remove(int i);
  int offset(int i, float dx, float dy);
  int offset(float dx, float dy);

  int getNum() const { return num; }
  int getMax() const { return max; }
  float getX(int i) const;  // -9999 out of range
  float getY(int i) const;

  // Crossing test over the list as an open line.
  int within(const Point& p) const;
  // Mean of the points (a repeat of the first point is not counted); (0, 0) for an empty list.
  int getCentroid(Point& c) const;
  // A point inside the polygon near the middle of its bounding box; 0 for fewer than 3 points.
  int getCenter(Point& c) const;
  int print() const;

  int num;
  int max;
  int ind;
  float* x;
  float* y;

private:
  int grow(int n);  // capacity n, points kept
};

}  // namespace ZOL
