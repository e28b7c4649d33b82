// A growable collection of grids, each slot paired with a selector and a stored-grid flag.
#include "grid/Grids.h"

#include <cstdio>
#include <new>

#include "base/FloatArray.h"
#include "base/Zol.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"

namespace ZOL {

// The pointers must be null before setSize runs, because setSize begins with freeAll, which
// deletes whatever they hold.
Grids::Grids() {
  initClass();
  setSize(kDefaultSize);
}

// With n of 0 or less the collection starts at capacity 0, and the first addSpec or addGrid grows
// it to 10 slots.
Grids::Grids(int n) {
  initClass();
  setSize(n);
}

Grids::~Grids() { freeAll(); }

// Releases nothing itself: called while the arrays are held, it would lose them, so freeAll
// deletes first.
int Grids::initClass() {
  gs = nullptr;
  grd = nullptr;
  flag = nullptr;
  num = 0;
  max = 0;
  return 1;
}

// Ending with initClass leaves null pointers and zero counts, so a second call deletes nothing
// twice.
void Grids::freeAll() {
  delete[] gs;
  delete[] grd;
  delete[] flag;
  initClass();
}

int Grids::setSize(int n) {
  freeAll();
  if (n <= 0) return 1;
  gs = new (std::nothrow) GridSpec[size_t(n)];
  grd = new (std::nothrow) Grid[size_t(n)];
  // The trailing parentheses zero the flags, so a new slot reads as not set.
  flag = new (std::nothrow) int[size_t(n)]();
  // One failed allocation gives up all three; freeAll deletes those that succeeded, since deleting
  // null does nothing. The old contents are already gone by then.
  if (!gs || !grd || !flag) {
    Zol::outError("Grids: unable to allocate %d slots\n", n);
    freeAll();
    return 0;
  }
  max = n;
  return 1;
}

// The slots in use move over; the collection never drops a slot it holds.
int Grids::resize(int n) {
  // Also refuses a negative n, as num is never below 0.
  if (n < num) return 0;
  if (n == max) return 1;
  GridSpec* ngs = new (std::nothrow) GridSpec[size_t(n)];
  Grid* ngrd = new (std::nothrow) Grid[size_t(n)];
  int* nflag = new (std::nothrow) int[size_t(n)]();
  // The old arrays are still untouched here, so a failure leaves the collection as it was.
  if (!ngs || !ngrd || !nflag) {
    Zol::outError("Grids: unable to allocate %d slots\n", n);
    delete[] ngs;
    delete[] ngrd;
    delete[] nflag;
    return 0;
  }
  // Copies only the slots below num; a grid or selector held beyond num is not carried over.
  for (int i = 0; i < num; i++) {
    ngs[i] = gs[i];
    ngrd[i] = grd[i];
    nflag[i] = flag[i];
  }
  // Pointers handed out earlier by getGridPtr end here, so fetch them again after an add that may
  // grow the collection.
  delete[] gs;
  delete[] grd;
  delete[] flag;
  gs = ngs;
  grd = ngrd;
  flag = nflag;
  max = n;
  return 1;
}

int Grids::grow() { return resize(max + kGrowth); }

// The loop needs the old num, so the count is cleared last.
int Grids::init() {
  for (int i = 0; i < num; i++) {
    grd[i].init();
    gs[i].init();
    flag[i] = 0;
  }
  num = 0;
  return 1;
}

// Moves only the count and clears no slot. With 20 slots, 25 gives 20 and -3 gives 0.
int Grids::setNum(int n) {
  num = n < 0 ? 0 : (n < max ? n : max);
  return 1;
}

// ---- selectors

int Grids::addSpec(const GridSpec& s) {
  if (num >= max && !grow()) return -1;
  gs[num] = s;
  return num++;
}

int Grids::addSpec(const char* text) { return addSpec(GridSpec(text)); }

int Grids::setSpec(int i, const GridSpec& s) {
  if (!inRange(i)) return 0;
  gs[i] = s;
  // Writing past the end takes the gap into use: with num 2, setting slot 5 makes num 6, and slots
  // 2 to 4 keep what they held.
  if (i >= num) num = i + 1;
  return 1;
}

int Grids::setSpec(int i, const char* text) {
  // Checked here too, so no selector is built from the text for a bad index.
  if (!inRange(i)) return 0;
  return setSpec(i, GridSpec(text));
}

int Grids::getSpec(int i, GridSpec& s) const {
  if (!inRange(i)) return 0;
  s = gs[i];
  return 1;
}

GridSpec Grids::getSpec(int i) const { return inRange(i) ? gs[i] : GridSpec(); }

const char* Grids::getSpecUnits(int i) const { return inRange(i) ? gs[i].units : ""; }

// ---- grids

int Grids::addGrid(const Grid& g) {
  if (num >= max && !grow()) return 0;
  grd[num] = g;
  flag[num] = 1;
  num++;
  return 1;
}

int Grids::setGrid(int i, const Grid& g) {
  if (!inRange(i)) return 0;
  if (i >= num) num = i + 1;
  grd[i] = g;
  flag[i] = 1;
  return 1;
}

int Grids::getGrid(int i, Grid& g) const {
  if (!inRange(i)) return 0;
  g = grd[i];
  return 1;
}

Grid* Grids::getGridPtr(int i) { return inRange(i) ? &grd[i] : nullptr; }

const Grid* Grids::getGridPtr(int i) const { return inRange(i) ? &grd[i] : nullptr; }

int Grids::setVar(int i, const VarSpec& v) {
  if (!inRange(i)) return 0;
  return grd[i].setVar(v);
}

int Grids::getVarSpec(int i, VarSpec& v) const {
  if (!inRange(i)) return 0;
  return grd[i].getVar(v);
}

VarSpec Grids::getVarSpec(int i) const { return inRange(i) ? grd[i].getVarSpec() : VarSpec(); }

bool Grids::isSet(int i) const { return inRange(i) && flag[i] != 0; }

bool Grids::isVarSet(int i) const { return inRange(i) && gs[i].isVarSet(); }

bool Grids::isVarSet() const {
  for (int i = 0; i < num; i++)
    if (gs[i].isVarSet()) return true;
  return false;
}

// ---- values

float Grids::getValue(int i, EarthPoint& p) const { return inRange(i) ? grd[i].getValue(p) : 0.0f; }

float Grids::getValue(int i, const GridPoint& p) const { return inRange(i) ? grd[i].getValue(p) : 0.0f; }

float Grids::getValue(int i, int x, int y) const { return inRange(i) ? grd[i].getValue(x, y) : 0.0f; }

// Clearing first drops items left from an earlier, longer result.
int Grids::getValue(EarthPoint& p, FloatArray& a) const {
  a.init();
  for (int k = 0; k < num; k++) a.set(k, grd[k].getValue(p));
  return 1;
}

int Grids::setValue(int i, int x, int y, float v) {
  if (!inRange(i)) return 0;
  return grd[i].setValue(x, y, v);
}

int Grids::getProj(int i) const { return inRange(i) ? grd[i].getProj() : Const::MISS; }

Domain Grids::getDomain(int i) const { return inRange(i) ? grd[i].getDomain() : Domain(); }

DomainVal Grids::getDomainVal(int i) const { return inRange(i) ? grd[i].getDomainVal() : DomainVal(); }

// Runs to max rather than num, so slots not yet in use have the domain too. Slots added by a later
// resize start without it.
int Grids::setDomain(const Domain& d) {
  for (int i = 0; i < max; i++) grd[i].setDomain(d);
  return 1;
}

int Grids::setDate(const Date& d) {
  for (int i = 0; i < num; i++) grd[i].setDate(d);
  return 1;
}

int Grids::setDatim(const char* text) {
  for (int i = 0; i < num; i++) grd[i].setDatim(text);
  return 1;
}

int Grids::setDate(int i, const Date& d) {
  if (!inRange(i)) return 0;
  return grd[i].setDate(d);
}

int Grids::setDatim(int i, const char* text) {
  if (!inRange(i)) return 0;
  return grd[i].setDatim(text);
}

int Grids::setInfo(int i, const char* text) {
  if (!inRange(i)) return 0;
  return grd[i].setInfo(text);
}

// Grids that have values keep them. A failure does not stop the loop, so the remaining grids are
// still tried.
int Grids::allocData() {
  int ok = 1;
  for (int i = 0; i < num; i++)
    if (!grd[i].isData() && !grd[i].allocData()) ok = 0;
  return ok;
}

// ---- matching

bool Grids::equal(int i, const GridSpec& s) const { return inRange(i) && GridSpec::equal(gs[i], s); }

// With duplicate selectors the lowest slot wins.
int Grids::equal(const GridSpec& s) const {
  for (int i = 0; i < num; i++)
    if (GridSpec::equal(gs[i], s)) return i;
  return -1;
}

// ---- printing

int Grids::print() const {
  std::printf("Grids:\n");
  std::printf("Number: %d\n", num);
  for (int i = 0; i < num; i++) print(i);
  return 1;
}

// Accepts slots beyond num as well, whereas print() lists only those in use.
int Grids::print(int i) const {
  if (!inRange(i)) return 0;
  std::printf("Grid[%d] %d - ", i, flag[i]);
  gs[i].print();
  grd[i].print();
  return 1;
}

int Grids::printStats() const {
  for (int i = 0; i < num; i++) {
    std::printf("Grid[%d] %s - ", i, grd[i].getInfo());
    grd[i].printStats();
  }
  return 1;
}

int Grids::printData() const {
  for (int i = 0; i < num; i++) {
    std::printf("Grid[%d] %s - ", i, grd[i].getInfo());
    grd[i].printData();
  }
  return 1;
}

}  // namespace ZOL
