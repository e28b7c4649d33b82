// The grid record: value arrays, sampling between grid points, statistics and printing.
#include <cmath>
#include <cstdio>

#include "base/Limits.h"
#include "base/Range.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "grid/Grid.h"

namespace ZOL {

namespace {
constexpr float kMiss = float(Const::MISS);
}

int64_t Grid::cellIndex(int x, int y, int w, int h) {
  if (x < 0 || y < 0 || x >= w || y >= h) return -1;
  return int64_t(x) + int64_t(y) * w;
}

int64_t Grid::getDataSize() const { return data ? int64_t(data_nx) * data_ny : 0; }

int Grid::allocData() { return allocData(true); }

int Grid::allocDataToWrite() { return allocData(false); }

int Grid::allocData(bool fill) {
  if (!Limits::isSizeAllowed(nx, ny)) {
    if (int64_t(nx) > 0 && int64_t(ny) > 0)
      Zol::outError("Grid: size %d x %d is beyond the largest grid\n", nx, ny);
    return 0;
  }
  int64_t n = int64_t(nx) * ny;
  float* p = allocCells(n);
  if (!p) return 0;
  if (fill)
    for (int64_t i = 0; i < n; i++) p[i] = kMiss;
  delete[] data;
  data = p;
  data_nx = nx;
  data_ny = ny;
  return 1;
}

int Grid::allocLocate() {
  if (nx <= 1 || ny <= 1 || !Limits::isSizeAllowed(nx, ny)) return 0;
  int64_t n = int64_t(nx) * ny;
  float* px = allocCells(n);
  float* py = px ? allocCells(n) : nullptr;
  if (!px || !py) {
    delete[] px;
    return 0;
  }
  // Filled with the missing value rather than left unset, so a cell never read back garbage.
  for (int64_t i = 0; i < n; i++) px[i] = py[i] = kMiss;
  delete[] xloc;
  delete[] yloc;
  xloc = px;
  yloc = py;
  loc_nx = nx;
  loc_ny = ny;
  return 1;
}

int Grid::setValue(int x, int y, float v) {
  if (!data) return 0;
  int64_t i = cellIndex(x, y, data_nx, data_ny);
  if (i < 0) return 0;
  data[i] = v;
  return 1;
}

float Grid::getValue(int x, int y) const {
  if (!data) return kMiss;
  if (data_nx == 1 && data_ny == 1) return data[0];
  int64_t i = cellIndex(x, y, data_nx, data_ny);
  return i < 0 ? kMiss : data[i];
}

namespace {

// Bilinear between the four cells around the point, in single precision and in this order of terms;
// any missing corner makes the point missing. The last column and the last row have no neighbour
// beyond them and interpolate along the other direction only; their shared corner answers the cell.
// A grid whose columns go once round the earth (round) has no last column: a point is first brought
// into the turn, and past the last column its neighbour is the first, across the seam.
// data holds w x h cells. A point is first located (its cell and fractions), then its value blended
// from the cell's corners: one body for the single point, the run of points and the run of points
// located once for many fields, so all of them answer alike.
constexpr int32_t kLastCol = int32_t(1) << 30;
constexpr int32_t kLastRow = int32_t(1) << 29;
constexpr int32_t kSeamCol = int32_t(1) << 28;
constexpr int32_t kCellIndex = kSeamCol - 1;
static_assert(Limits::kMaxCells <= int64_t(kSeamCol), "a cell index must fit below the flags");

inline Grid::Cell cellAt(int w, int h, float gx, float gy, bool round) {
  Grid::Cell c;
  c.at = -1;
  c.fx = c.fy = 0;
  if (!std::isfinite(gx) || !std::isfinite(gy)) return c;
  if (round) gx = Domain::columnInTurn(gx, w);
  if (gx < 0 || gy < 0 || gx > float(round ? w : w - 1) || gy > float(h - 1)) return c;
  int ix = int(gx);
  int iy = int(gy);
  c.fx = gx - float(ix);
  c.fy = gy - float(iy);
  int32_t column = ix == w - 1 ? (round ? kSeamCol : kLastCol) : 0;
  c.at = int32_t(int64_t(iy) * w + ix) | column | (iy == h - 1 ? kLastRow : 0);
  return c;
}

inline float blend(const float* data, int w, const Grid::Cell& cell) {
  if (cell.at < 0) return kMiss;
  const float fx = cell.fx, fy = cell.fy;
  int64_t i = cell.at & kCellIndex;
  int64_t east = i + 1;  // the cell to the east
  // The cells on an edge or the seam leave the common road of four corners.
  if (cell.at & (kLastCol | kLastRow | kSeamCol)) {
    bool lastCol = cell.at & kLastCol;
    bool lastRow = cell.at & kLastRow;
    float a = data[i];
    if (lastCol && lastRow) return a;
    if (lastCol) {
      float c = data[i + w];
      if (a == kMiss || c == kMiss) return kMiss;
      return (1 - fy) * a + fy * c;
    }
    if (cell.at & kSeamCol) east -= w;  // the row's first, across the seam
    if (lastRow) {
      float b = data[east];
      if (a == kMiss || b == kMiss) return kMiss;
      return (1 - fx) * a + fx * b;
    }
  }
  float a = data[i];
  float b = data[east];
  float c = data[i + w];
  float d = data[east + w];
  if (a == kMiss || b == kMiss || c == kMiss || d == kMiss) return kMiss;
  return a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy;
}

}  // namespace

bool Grid::isRound() const {
  // The array, not the header, must hold the whole turn.
  return data && domain.turnColumns() == data_nx;
}

float Grid::getValue(const GridPoint& g) const {
  if (!data) return kMiss;
  return blend(data, data_nx, cellAt(data_nx, data_ny, g.gx, g.gy, isRound()));
}

int Grid::getValues(const GridPoint* g, int64_t n, float* out) const {
  if (!data) return 0;
  bool round = isRound();
  for (int64_t k = 0; k < n; k++) out[k] = blend(data, data_nx, cellAt(data_nx, data_ny, g[k].gx, g[k].gy, round));
  return 1;
}

int Grid::locate(const GridPoint* g, int64_t n, Cell* out) const {
  if (!data) return 0;
  bool round = isRound();
  for (int64_t k = 0; k < n; k++) out[k] = cellAt(data_nx, data_ny, g[k].gx, g[k].gy, round);
  return 1;
}

int Grid::getValues(const Cell* c, int64_t n, int w, int h, float* out) const {
  if (!data || w != data_nx || h != data_ny) return 0;
  for (int64_t k = 0; k < n; k++) out[k] = blend(data, data_nx, c[k]);
  return 1;
}

float Grid::getValue(EarthPoint& e) const {
  // A grid without a map position (a GRIB grid of a kind not placed) has no cell at any latitude
  // and longitude: its unset domain would take them for column and row and answer another cell.
  if (domain.getProj() == Const::MISS) return kMiss;
  GridPoint g;
  domain.tran(e, g);
  return getValue(g);
}

float Grid::getValue(const Point& p) const {
  GridPoint g;
  domain.tran(p, g);
  return getValue(g);
}

int Grid::setLocate(int x, int y, const Point& p) {
  if (!xloc || !yloc) return 0;
  int64_t i = cellIndex(x, y, loc_nx, loc_ny);
  if (i < 0) return 0;
  xloc[i] = p.x;
  yloc[i] = p.y;
  return 1;
}

int Grid::getLocate(int x, int y, Point& p) const {
  if (!xloc || !yloc) return 0;
  int64_t i = cellIndex(x, y, loc_nx, loc_ny);
  if (i < 0) return 0;
  p.x = xloc[i];
  p.y = yloc[i];
  return 1;
}

Point Grid::getLocate(int x, int y) const {
  Point p;
  p.x = p.y = p.z = kMiss;
  getLocate(x, y, p);
  return p;
}

// ---- statistics: cells row by row, missing cells left out

float Grid::getAverage() const {
  if (!data || ny <= 0) return kMiss;
  int64_t n = getDataSize();
  float sum = 0;
  int64_t count = 0;
  for (int64_t i = 0; i < n; i++) {
    if (data[i] == kMiss) continue;
    sum += data[i];
    count++;
  }
  if (count == 0) return kMiss;
  return sum / float(count);
}

int Grid::getRange(float& min, float& max) const {
  min = max = kMiss;
  if (!data) return 0;
  int64_t n = getDataSize();
  bool first = true;
  for (int64_t i = 0; i < n; i++) {
    float v = data[i];
    if (v == kMiss) continue;
    if (first) {
      min = max = v;
      first = false;
    } else if (v > max) {
      max = v;
    } else if (v < min) {
      min = v;
    }
  }
  return 1;
}

int Grid::getRange(Range& r) const { return getRange(r.min, r.max); }

int Grid::scale(float f) {
  if (!data) return 0;
  int64_t n = getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] != kMiss) data[i] *= f;
  return 1;
}

int Grid::offset(float f) {
  if (!data) return 0;
  int64_t n = getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] != kMiss) data[i] += f;
  return 1;
}

// ---- printing

int Grid::print() const {
  String fore, level, units;
  var.fore.toString(fore);
  var.level.toString(level);
  std::printf("Date: %s\n", datim);
  std::printf("Info: %s\n", info);
  std::printf("Time: %d %s ", var.fore.toCode(), fore.get());
  std::printf("Level: %d %d %s ", var.level.toTypeCode(), var.level.toLevelCode(), level.get());
  std::printf("Variable: %s [%s] ", var.var.abbr, var.var.units);
  std::printf("Size: %d x %d\n", nx, ny);
  std::printf("Domain: ");
  domain.print();
  return 1;
}

int Grid::printInfo() const {
  String fore, level, abbr;
  var.fore.toString(fore);
  var.level.toString(level);
  var.var.toAbbrCode(abbr);
  std::printf("Model: %s ", gen_name);
  std::printf("Grid: %d ", grid_type);
  std::printf("Time: %d %s ", var.fore.toCode(), fore.get());
  std::printf("Level: %d %d %s ", var.level.toTypeCode(), var.level.toLevelCode(), level.get());
  std::printf("Variable: %d %s [%s]\n", var.var.toIndCode(), abbr.get(), var.var.units);
  return 1;
}

int Grid::printStats() const {
  float min, max;
  getRange(min, max);
  std::printf("Size: %d %d\n", nx, ny);
  std::printf("Max: %f Min: %f Ave: %f\n", max, min, getAverage());
  int64_t miss = 0;
  int64_t n = getDataSize();
  for (int64_t i = 0; i < n; i++)
    if (data[i] == kMiss) miss++;
  if (miss > 0) std::printf("Miss: %lld\n", (long long)miss);
  return 1;
}

int Grid::printData() const {
  for (int y = 0; y < data_ny && data; y++)
    for (int x = 0; x < data_nx; x++)
      std::printf("[%d,%d] = %f\n", x, y, data[int64_t(y) * data_nx + x]);
  return 1;
}

}  // namespace ZOL
