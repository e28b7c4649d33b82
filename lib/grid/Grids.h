// A growable collection of grids, each slot paired with a selector and a stored-grid flag.
#pragma once

#include "base/Date.h"
#include "geo/Domain.h"
#include "grid/Grid.h"
#include "grid/GridSpec.h"
#include "grid/VarSpec.h"

namespace ZOL {

class EarthPoint;
class FloatArray;
class GridPoint;

// Three arrays of max elements: selectors, grids and flags (1 when addGrid or setGrid stored a grid
// in the slot). num slots are in use; slot operations accept any index from 0 to max-1, also beyond
// num, and refuse every other index (answering 0, false, 0.0, -9999 or an empty record). The
// capacity only grows: addSpec and addGrid add 10 slots when full.
class Grids {
public:
  static constexpr int kDefaultSize = 20;
  static constexpr int kGrowth = 10;

  Grids();
  explicit Grids(int n);
  ~Grids();
  Grids(const Grids&) = delete;
  Grids& operator=(const Grids&) = delete;

  int initClass();   // all three arrays none, capacity 0; 1
  int setSize(int n);  // discards everything; n empty slots, num 0; 0 when memory cannot be had
  int resize(int n);   // capacity n keeping the slots in use; 0 when n is below num
  int init();          // empties the slots in use; capacity kept; 1

  int setNum(int n);  // the smaller of n and the capacity (not below 0); 1
  int getNum() const { return num; }
  int getMax() const { return max; }

  // Selectors.
  int addSpec(const GridSpec& s);  // slot index, or -1 when the capacity cannot grow
  int addSpec(const char* text);
  int setSpec(int i, const GridSpec& s);
  int setSpec(int i, const char* text);
  int getSpec(int i, GridSpec& s) const;
  GridSpec getSpec(int i) const;
  const char* getSpecUnits(int i) const;  // "" out of range

  // Grids.
  int addGrid(const Grid& g);  // 1, or 0 when the capacity cannot grow
  int setGrid(int i, const Grid& g);
  int getGrid(int i, Grid& g) const;
  Grid* getGridPtr(int i);  // the grid in slot i itself, null out of range
  const Grid* getGridPtr(int i) const;
  int setVar(int i, const VarSpec& v);
  int getVarSpec(int i, VarSpec& v) const;
  VarSpec getVarSpec(int i) const;
  bool isSet(int i) const;
  bool isVarSet(int i) const;
  bool isVarSet() const;

  // Values of slot grids (0.0 for a slot index out of range).
  float getValue(int i, EarthPoint& p) const;
  float getValue(int i, const GridPoint& p) const;
  float getValue(int i, int x, int y) const;
  int getValue(EarthPoint& p, FloatArray& a) const;  // item k: grid k's value at p, k below num
  int setValue(int i, int x, int y, float v);

  int getProj(int i) const;  // -9999 out of range
  Domain getDomain(int i) const;
  DomainVal getDomainVal(int i) const;
  int setDomain(const Domain& d);  // every one of the max grids
  int setDate(const Date& d);      // the grids in use
  int setDatim(const char* text);
  int setDate(int i, const Date& d);
  int setDatim(int i, const char* text);
  int setInfo(int i, const char* text);
  int allocData();  // every grid in use without values gets missing values; 0 when one cannot

  // Matching with the stored selector as the wanted one.
  bool equal(int i, const GridSpec& s) const;
  int equal(const GridSpec& s) const;  // first matching slot below num, else -1
  int getNumSet() const { return 0; }

  int print() const;
  int print(int i) const;  // 0 for a slot outside the capacity
  int printStats() const;
  int printData() const;

private:
  bool inRange(int i) const { return i >= 0 && i < max; }
  void freeAll();
  int grow();  // capacity + kGrowth

  GridSpec* gs;
  Grid* grd;
  int* flag;
  int num;
  int max;
};

}  // namespace ZOL
