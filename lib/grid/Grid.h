// The grid record: one two-dimensional field of floats on a map domain, with its description.
#pragma once

#include <cstdint>

#include "base/Date.h"
#include "base/ForeTime.h"
#include "geo/Domain.h"
#include "grid/GridSpec.h"
#include "grid/VarSpec.h"

namespace ZOL {

class DateVal;
class DomainVal;
class EarthPoint;
class GridPoint;
class Point;
class Range;
class String;

// nx columns by ny rows of 32-bit floats stored row by row: the value of column x and row y is
// element x + y * nx, row 0 being the northern row as in Domain. Missing cells hold -9999. A 1 x 1
// grid is a constant: getValue(x, y) answers its value for every column and row. Between grid points
// values are interpolated bilinearly, and a point next to a missing cell reads as missing. A grid
// whose columns go once round the earth (Domain::turnColumns) has no outside along its rows: between
// its last and first column a value takes its neighbours across the seam.
//
// The header (nx, ny, domain) and the arrays are independent: setSize and setDomain change nx and ny
// without touching the arrays, and allocData() makes an array of the size in force. The shape each
// array was allocated with is kept beside it, and every accessor is bounded by that shape, never by
// nx and ny, so a header changed after allocation cannot send an access outside an array. Arrays hold
// at most Limits::kMaxCells cells; allocation never throws.
class Grid {
public:
  static constexpr int datim_len = 50;     // 49 characters and the NUL
  static constexpr int info_len = 90;      // 89
  static constexpr int gen_name_len = 20;  // 19

  // Construction, copying and reset.
  Grid();
  Grid(int nx, int ny);  // nx by ny missing values
  Grid(const Grid& other);
  Grid& operator=(const Grid& other);
  ~Grid();

  int initClass();  // the array pointers to none; 1
  int init();       // header defaults, variable specification reset, arrays released; 1
  // The description: type, source, version, labels, date, size, grid and model numbers, model name,
  // domain and variable specification. The arrays stay as they were.
  int copyInfo(const Grid& g);
  static int copyInfo(Grid& to, const Grid& from);
  // The arrays: each one the source has is copied with the shape it was allocated with; the others
  // are released. nx and ny are not copied. 0 when memory cannot be had (the target then has none).
  int copyData(const Grid& g);
  static int copyData(Grid& to, const Grid& from);
  int copy(const Grid& g);  // copyInfo then copyData
  static int copy(Grid& to, const Grid& from);

  // Description.
  int setType(int t) { type = t; return 1; }
  int getType() const { return type; }
  int setSource(int s) { source = s; return 1; }
  int getSource() const { return source; }
  int setVersion(int v) { version = v; return 1; }
  int getVersion() const { return version; }
  int setGridType(int t) { grid_type = t; return 1; }
  int getGridType() const { return grid_type; }
  int setModel(int m) { model = m; return 1; }
  int getModel() const { return model; }
  int setGenName(const char* name);  // 19 characters kept
  const char* getGenName() const { return gen_name; }
  int setDatim(const char* text);  // 49
  const char* getDatim() const { return datim; }
  int setInfo(const char* text);  // 89
  const char* getInfo() const { return info; }

  int setDate(const Date& d);
  int setDate(const DateVal& d);
  Date getDate() const { return date; }
  int getDate(Date& d) const;
  DateVal getDateVal() const;
  Date getValidDate() const;  // the date advanced by the forecast time

  int setSize(int nx, int ny);  // nx, ny and the domain's grid size (a plain xy plane); 1
  int getSize(int& nx, int& ny) const;
  int getNx() const { return nx; }
  int getNy() const { return ny; }
  float getDx() const { return domain.getDx(); }
  float getDy() const { return domain.getDy(); }
  int getProj() const { return domain.getProj(); }
  int setDomain(const Domain& d);     // the domain, and nx and ny from it
  int setDomain(const DomainVal& d);  // likewise
  Domain getDomain() const { return domain; }
  int getDomain(Domain& d) const;
  DomainVal getDomainVal() const;
  const Domain& getDomainRef() const { return domain; }

  int setVar(const VarSpec& v);
  int getVar(VarSpec& v) const;
  VarSpec getVarSpec() const { return var; }
  const VarSpec& getVarSpecRef() const { return var; }
  int setVar(const Variable& v);
  Variable getVar() const { return var.var; }
  int setVar(const char* text);  // the text as abbreviation; prints "VAR: " and the variable
  int setLevel(const char* text);
  int setLevel(const Level& l);
  int getLevel(Level& l) const;
  Level getLevel() const { return var.level; }
  int getLevelType() const;  // Level::toTypeCode()
  int setForeTime(const char* text);
  int setForeTime(const ForeTime& f);
  int getForeTime(ForeTime& f) const;
  ForeTime getForeTime() const { return var.fore; }
  float getForeHours() const;
  int getForeSeconds() const;
  const char* getUnits() const;
  // New units for the variable and the bracket of the info label (never written past the label);
  // 0 for a null or empty text.
  int setUnits(const char* units);
  // The selector of this grid (model, grid number, forecast-time, level and variable codes); the
  // record number, alternatives and units of s keep what they held.
  int getSpec(GridSpec& s) const;
  GridSpec getSpec() const;

  // Positions through the grid's domain.
  int tran(EarthPoint& e, Point& p) const;
  int tran(const Point& p, EarthPoint& e) const;
  int tran(const GridPoint& g, Point& p) const;
  int tran(const Point& p, GridPoint& g) const;
  int tran(EarthPoint& e, GridPoint& g) const;
  int tran(const GridPoint& g, EarthPoint& e) const;
  int tran(const Point& p, const Domain& d, Point& out) const;  // this grid's plane into d's
  int tran(const Domain& d, const Point& p, Point& out) const;  // d's plane into this grid's

  // Values.
  // A fresh array of nx * ny missing values (the old one released); 0 when the size is not set, not
  // positive or above Limits::kMaxCells, or the memory cannot be had, with the array then unchanged.
  int allocData();
  // allocData without the missing values, for a caller that writes every cell before anything
  // reads the grid (re-gridding: its threads then touch the fresh array first, each its own rows).
  int allocDataToWrite();
  // Fresh xloc and yloc arrays of nx * ny cells for nx and ny above 1; 0 otherwise.
  int allocLocate();
  int setValue(int x, int y, float v);  // 0 outside the array
  float getValue(int x, int y) const;   // -9999 outside the array; a 1 x 1 array answers everywhere
  float getValue(const GridPoint& g) const;  // bilinear; -9999 outside, for NaN, next to a missing cell
  // The n values getValue(g[k]) into out[k], in one pass over the points; 0 without values.
  int getValues(const GridPoint* g, int64_t n, float* out) const;
  // Points located once for bilinear reads of many fields of one shape (re-gridding several fields
  // between the same two domains): locate fills out[k] for g[k] on this grid's array, and
  // getValues then answers exactly what getValue(g[k]) would on any grid whose array has the shape
  // w x h the points were located on (getDataNx, getDataNy); 0 without values or for another shape.
  struct Cell {
    // The cell at or before the point and whether it is in the last column or row, or in the last
    // column of a grid that goes round the earth; -1 outside.
    int32_t at;
    float fx, fy;  // the point's fractions across the cell
  };
  int locate(const GridPoint* g, int64_t n, Cell* out) const;
  int getValues(const Cell* c, int64_t n, int w, int h, float* out) const;
  float getValue(EarthPoint& e) const;
  float getValue(const Point& p) const;
  bool isData() const { return data != nullptr; }
  bool isLocate() const { return xloc != nullptr; }
  bool isValue() const { return nx == 1 && ny == 1; }
  int setLocate(int x, int y, const Point& p);
  int getLocate(int x, int y, Point& p) const;
  Point getLocate(int x, int y) const;
  // The value array itself (null when none) and its shape, for operations that walk every cell.
  float* getData() { return data; }
  const float* getData() const { return data; }
  int getDataNx() const { return data_nx; }
  int getDataNy() const { return data_ny; }
  int64_t getDataSize() const;  // cells allocated, 0 when none
  // The value array holds columns that go once round the earth: the domain's turn of columns
  // (Domain::turnColumns) is the array's width, so its last column's eastern neighbour is its first.
  bool isRound() const;

  // Statistics over the non-missing cells, row by row.
  float getAverage() const;
  int getRange(float& min, float& max) const;
  int getRange(Range& r) const;
  int scale(float f);
  int offset(float f);

  // Printing to standard output (each answers 1).
  int print() const;
  int printInfo() const;
  int printStats() const;
  int printData() const;

private:
  void releaseArrays();
  int allocData(bool fill);
  static float* allocCells(int64_t n);  // nothrow, with an error message on failure
  // Index of column x, row y in an array of the shape w x h, or -1 outside it.
  static int64_t cellIndex(int x, int y, int w, int h);

  int type;
  int version;
  int source;
  char datim[datim_len];
  char info[info_len];
  Date date;
  int nx;
  int ny;
  int grid_type;
  Domain domain;
  int model;
  char gen_name[gen_name_len];
  VarSpec var;
  float* data;
  float* xloc;
  float* yloc;
  int data_nx;  // shape of data
  int data_ny;
  int loc_nx;   // shape of xloc and yloc
  int loc_ny;
};

}  // namespace ZOL
