#include "geo/Points.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Const.h"

namespace ZOL {

namespace {

// Fresh array of n floats, or null for n of 0 (and when memory runs out).
float* newArray(int n) { return n > 0 ? new (std::nothrow) float[n] : nullptr; }

// Puts arrays of n values in place of x and y, holding their first keep values. When memory runs
// out nothing changes and the answer is false.
bool replaceArrays(float*& x, float*& y, int n, int keep) {
  float* nx = newArray(n);
  float* ny = newArray(n);
  if (n > 0 && (!nx || !ny)) {
    delete[] nx;
    delete[] ny;
    return false;
  }
  if (keep > 0) {
    std::memcpy(nx, x, sizeof(float) * keep);
    std::memcpy(ny, y, sizeof(float) * keep);
  }
  delete[] x;
  delete[] y;
  x = nx;
  y = ny;
  return true;
}

}  // namespace

Points::Points() : num(0), max(0), ind(0), x(nullptr), y(nullptr) { init(kDefaultSize); }

Points::Points(int n) : num(0), max(0), ind(0), x(nullptr), y(nullptr) { init(n < 0 ? 0 : n); }

Points::Points(const Points& other) : num(0), max(0), ind(0), x(nullptr), y(nullptr) { copy(other); }

Points& Points::operator=(const Points& other) {
  if (this != &other) copy(other);
  return *this;
}

Points::~Points() {
  delete[] x;
  delete[] y;
}

int Points::init() {
  num = 0;
  ind = 0;
  return 1;
}

int Points::init(int n) {
  if (n < 0 || !replaceArrays(x, y, n, 0)) return 0;
  max = n;
  return init();
}

int Points::copy(const Points& other) { return copy(other, 0, other.num); }

int Points::copy(const Points& other, int start, int count) {
  if (start < 0 || count < 0 || start > other.num || count > other.num - start) return 0;
  if (this == &other) {
    // Copying a part of itself: move the range down and keep the arrays.
    if (count > 0) {
      std::memmove(x, x + start, sizeof(float) * count);
      std::memmove(y, y + start, sizeof(float) * count);
    }
    num = count;
    ind = 0;
    return 1;
  }
  if (!init(count)) return 0;
  if (count > 0) {
    std::memcpy(x, other.x + start, sizeof(float) * count);
    std::memcpy(y, other.y + start, sizeof(float) * count);
  }
  num = count;
  return 1;
}

int Points::grow(int n) {
  if (n < num || !replaceArrays(x, y, n, num)) return 0;
  max = n;
  return 1;
}

int Points::expand(int n) { return grow(n); }

int Points::add(float px, float py) {
  if (num >= max) {
    // Half as much again; a capacity of 0 or 1 would not grow that way.
    int n = max > INT_MAX / 2 ? INT_MAX : int(max * 1.5);
    if (n <= max) n = max + 10;
    if (n <= max || !grow(n)) return 0;
  }
  x[num] = px;
  y[num] = py;
  num++;
  return 1;
}

int Points::add(const Point& p) {
  if (num >= max && (max > INT_MAX - 10 || !grow(max + 10))) return 0;
  x[num] = p.x;
  y[num] = p.y;
  num++;
  return 1;
}

int Points::add(int i) {
  if (i < 0 || i >= num) return 0;
  // The point is read before the arrays can move.
  return add(Point(x[i], y[i]));
}

int Points::insert(int i, float px, float py) {
  if (i < 0) i = 0;
  if (i > num) i = num;
  if (num >= max && (max > INT_MAX - 10 || !grow(max + 10))) return 0;
  std::memmove(x + i + 1, x + i, sizeof(float) * (num - i));
  std::memmove(y + i + 1, y + i, sizeof(float) * (num - i));
  x[i] = px;
  y[i] = py;
  num++;
  return 1;
}

int Points::insert(int i, const Point& p) { return insert(i, p.x, p.y); }

int Points::set(int i, float px, float py) {
  if (i < 0 || i >= num) return 0;
  x[i] = px;
  y[i] = py;
  return 1;
}

int Points::set(int i, const Point& p) { return set(i, p.x, p.y); }

int Points::get(int i, Point& p) const {
  if (i < 0) i += num;
  if (i < 0 || i >= num) return 0;
  p.x = x[i];
  p.y = y[i];
  return 1;
}

Point Points::get(int i) const {
  Point p;
  get(i, p);
  return p;
}

float Points::getX(int i) const { return i >= 0 && i < num ? x[i] : float(Const::MISS); }

float Points::getY(int i) const { return i >= 0 && i < num ? y[i] : float(Const::MISS); }

int Points::remove(int i) {
  if (i < 0 || i >= num) return 0;
  std::memmove(x + i, x + i + 1, sizeof(float) * (num - i - 1));
  std::memmove(y + i, y + i + 1, sizeof(float) * (num - i - 1));
  num--;
  return 1;
}

int Points::offset(int i, float dx, float dy) {
  if (i < 0 || i >= num) return 0;
  x[i] += dx;
  y[i] += dy;
  return 1;
}

int Points::offset(float dx, float dy) {
  for (int i = 0; i < num; i++) {
    x[i] += dx;
    y[i] += dy;
  }
  return 1;
}

int Points::within(const Point& p) const {
  if (num < 2) return 0;
  int right = 0;  // crossings west of the point
  int left = 0;   // crossings at or east of it
  for (int j = 1; j < num; j++) {
    float dy = y[j] - y[j - 1];
    if (dy == 0) continue;  // a horizontal segment never counts
    float a = (p.y - y[j - 1]) / dy;
    if (a > 0 && a <= 1) {
      float cx = x[j - 1] + (x[j] - x[j - 1]) * a;
      if (p.x > cx)
        right++;
      else
        left++;
    }
  }
  return (right % 2 == 1 && left > 0) ? 1 : 0;
}

int Points::getCentroid(Point& c) const {
  c.set(0, 0);
  double sx = 0, sy = 0;
  int n = 0;
  for (int i = 0; i < num; i++) {
    if (i > 0 && x[i] == x[0] && y[i] == y[0]) continue;  // the closing repeat of the first point
    sx += x[i];
    sy += y[i];
    n++;
  }
  if (n > 0) c.set(float(sx / n), float(sy / n));
  return 1;
}

int Points::getCenter(Point& c) const {
  c.init();
  if (num < 3) return 0;
  float xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (int i = 1; i < num; i++) {
    if (x[i] < xmin) xmin = x[i];
    if (x[i] > xmax) xmax = x[i];
    if (y[i] < ymin) ymin = y[i];
    if (y[i] > ymax) ymax = y[i];
  }
  float mx = (xmin + xmax) / 2;
  float my = (ymin + ymax) / 2;
  // Walk a line through the middle of the long side of the box; between two successive crossings
  // whose midpoint is inside lies the answer.
  bool wide = xmax - xmin > ymax - ymin;
  const float* along = wide ? x : y;   // coordinate the line is fixed in
  const float* across = wide ? y : x;  // coordinate the crossings are read in
  float m = wide ? mx : my;
  float first = wide ? ymin : xmin;
  float second = wide ? ymax : xmax;
  int crossings = 0;
  auto crossing = [&](int a, int b, float& at) {
    float d = along[b] - along[a];
    if (d == 0) return false;
    float g = (m - along[a]) / d;
    if (!(g > 0 && g <= 1)) return false;
    at = across[a] + (across[b] - across[a]) * g;
    return true;
  };
  for (int j = 1; j < num; j++) {
    float at;
    if (!crossing(j - 1, j, at)) continue;
    crossings++;
    if (crossings == 1) {
      first = at;
      continue;
    }
    second = at;
    float mid = (first + second) / 2;
    if (within(wide ? Point(m, mid) : Point(mid, m))) break;
    first = at;
  }
  if (crossings == 1) {
    float at;
    if (crossing(num - 1, 0, at)) second = at;
  }
  float mid = (first + second) / 2;
  if (wide)
    c.set(m, mid);
  else
    c.set(mid, m);
  return 1;
}

int Points::print() const {
  for (int i = 0; i < num; i++) std::printf("%d %f,%f\n", i, x[i], y[i]);
  return 1;
}

}  // namespace ZOL
