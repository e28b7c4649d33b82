// The grid record: construction, copying, the description and positions.
#include "grid/Grid.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/DateVal.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"

namespace ZOL {

// initClass must come first: init ends in releaseArrays, which runs delete[] on the three
// pointers, and in a new object these hold garbage until they are nulled.
Grid::Grid() {
  initClass();
  init();
}

// The size goes in before allocData, which reads nx and ny. A constructor has no answer to give,
// so when the array is refused the grid keeps its header without values; isData() tells the two
// apart.
Grid::Grid(int nnx, int nny) {
  initClass();
  init();
  setSize(nnx, nny);
  allocData();
}

Grid::Grid(const Grid& other) {
  initClass();
  init();
  copy(other);
}

// The answer of copy is dropped here, so an assignment that ran out of memory shows only as a grid
// with the new description and an array missing.
Grid& Grid::operator=(const Grid& other) {
  if (this != &other) copy(other);
  return *this;
}

Grid::~Grid() { releaseArrays(); }

// Sets the pointers without freeing anything: on a grid that still owns arrays it would leak them,
// so releaseArrays deletes first and then calls it.
int Grid::initClass() {
  data = nullptr;
  xloc = nullptr;
  yloc = nullptr;
  data_nx = data_ny = 0;
  loc_nx = loc_ny = 0;
  return 1;
}

// A cleared grid describes nothing, the variable specification included: a reader that fills only
// part of the description must never leave the previous field's forecast time, level or variable.
int Grid::init() {
  type = 0;
  version = 0;
  source = Const::MISS;
  datim[0] = '\0';
  info[0] = '\0';
  date.init();
  // With the size at Const::MISS, allocData refuses until setSize or setDomain has given a real
  // one.
  nx = Const::MISS;
  ny = Const::MISS;
  grid_type = Const::MISS;
  domain.init();
  model = Const::MISS;
  gen_name[0] = '\0';
  var.init();
  releaseArrays();
  return 1;
}

// Nulling the pointers and shapes after the delete makes a second call harmless, as delete[] on
// null does nothing; init, copyData and the destructor can each call it in any state.
void Grid::releaseArrays() {
  delete[] data;
  delete[] xloc;
  delete[] yloc;
  initClass();
}

// The model number travels with the rest of the description, so that a copied or assigned grid
// never carries the model of the field it held before.
int Grid::copyInfo(const Grid& g) {
  // Besides saving work, this keeps memcpy from being handed the same region as source and target.
  if (this == &g) return 1;
  type = g.type;
  source = g.source;
  version = g.version;
  std::memcpy(datim, g.datim, sizeof datim);
  std::memcpy(info, g.info, sizeof info);
  date = g.date;
  nx = g.nx;
  ny = g.ny;
  grid_type = g.grid_type;
  domain = g.domain;
  model = g.model;
  std::memcpy(gen_name, g.gen_name, sizeof gen_name);
  var = g.var;
  return 1;
}

int Grid::copyInfo(Grid& to, const Grid& from) { return to.copyInfo(from); }

// The cells come back uninitialised and belong to the caller, who must test for null.
float* Grid::allocCells(int64_t n) {
  float* p = new (std::nothrow) float[size_t(n)];
  if (!p) Zol::outError("Grid: unable to allocate %lld values\n", (long long)n);
  return p;
}

// Each array is copied with the shape it was allocated with, which need not be the source's nx and
// ny at the moment of the copy.
int Grid::copyData(const Grid& g) {
  // Without this test a self-copy would free its own source in the next step.
  if (this == &g) return 1;
  releaseArrays();
  int ok = 1;
  if (g.data) {
    // Widened before the multiplication, so the product is not formed in int.
    int64_t n = int64_t(g.data_nx) * g.data_ny;
    data = allocCells(n);
    if (data) {
      std::memcpy(data, g.data, size_t(n) * sizeof(float));
      data_nx = g.data_nx;
      data_ny = g.data_ny;
    } else {
      ok = 0;
    }
  }
  // The two position arrays count only as a pair.
  if (g.xloc && g.yloc) {
    int64_t n = int64_t(g.loc_nx) * g.loc_ny;
    xloc = allocCells(n);
    yloc = allocCells(n);
    if (xloc && yloc) {
      std::memcpy(xloc, g.xloc, size_t(n) * sizeof(float));
      std::memcpy(yloc, g.yloc, size_t(n) * sizeof(float));
      loc_nx = g.loc_nx;
      loc_ny = g.loc_ny;
    } else {
      // One of the two may have been allocated; delete[] ignores the other. loc_nx and loc_ny are
      // still 0 from releaseArrays, so shape and pointers agree. Values copied above stay.
      delete[] xloc;
      delete[] yloc;
      xloc = yloc = nullptr;
      ok = 0;
    }
  }
  return ok;
}

int Grid::copyData(Grid& to, const Grid& from) { return to.copyData(from); }

// The description is replaced even when the arrays fail; the answer speaks for the arrays alone.
int Grid::copy(const Grid& g) {
  if (this == &g) return 1;
  copyInfo(g);
  return copyData(g);
}

int Grid::copy(Grid& to, const Grid& from) { return to.copy(from); }

// ---- description

int Grid::setGenName(const char* name) {
  StrLib::copy(gen_name, sizeof gen_name, name ? name : "");
  return 1;
}

int Grid::setDatim(const char* text) {
  StrLib::copy(datim, sizeof datim, text ? text : "");
  return 1;
}

int Grid::setInfo(const char* text) {
  StrLib::copy(info, sizeof info, text ? text : "");
  return 1;
}

int Grid::setDate(const Date& d) {
  date = d;
  return 1;
}

int Grid::setDate(const DateVal& d) { return date.set(d); }

int Grid::getDate(Date& d) const {
  d = date;
  return 1;
}

DateVal Grid::getDateVal() const { return date.get(); }

Date Grid::getValidDate() const {
  Date d = date;
  d.addSeconds(float(var.fore.getSeconds()));
  return d;
}

int Grid::setSize(int nnx, int nny) {
  nx = nnx;
  ny = nny;
  domain.set(nnx, nny);
  return 1;
}

int Grid::getSize(int& onx, int& ony) const {
  onx = nx;
  ony = ny;
  return 1;
}

// The size comes from the domain, so it overrides an earlier setSize. An array already allocated
// keeps its old shape until allocData is called again.
int Grid::setDomain(const Domain& d) {
  domain = d;
  nx = d.getNx();
  ny = d.getNy();
  return 1;
}

int Grid::setDomain(const DomainVal& d) {
  domain.set(d);
  nx = d.nx;
  ny = d.ny;
  return 1;
}

int Grid::getDomain(Domain& d) const {
  d = domain;
  return 1;
}

DomainVal Grid::getDomainVal() const { return domain.get(); }

int Grid::setVar(const VarSpec& v) {
  var = v;
  return 1;
}

int Grid::getVar(VarSpec& v) const {
  v = var;
  return 1;
}

int Grid::setVar(const Variable& v) { return var.set(v); }

// Answers 1 whatever v.set made of the text; the printed variable is the only sign of how it was
// understood.
int Grid::setVar(const char* text) {
  Variable v;
  v.set(text);
  var.set(v);
  std::printf("VAR: %s\n", text ? text : "");
  v.print();
  return 1;
}

int Grid::setLevel(const char* text) {
  Level l;
  l.set(text);
  return var.setLevel(l);
}

int Grid::setLevel(const Level& l) { return var.setLevel(l); }

int Grid::getLevel(Level& l) const {
  l = var.level;
  return 1;
}

int Grid::getLevelType() const { return var.level.toTypeCode(); }

int Grid::setForeTime(const char* text) {
  ForeTime f;
  f.set(text);
  return var.setForeTime(f);
}

int Grid::setForeTime(const ForeTime& f) { return var.setForeTime(f); }

int Grid::getForeTime(ForeTime& f) const {
  f = var.fore;
  return 1;
}

float Grid::getForeHours() const { return var.fore.getHours(); }

int Grid::getForeSeconds() const { return int(var.fore.getSeconds()); }

const char* Grid::getUnits() const { return var.getUnits(); }

// The label keeps its wording and gets the new units in brackets: at its first '[', else at its
// first '(', else after a blank at its end. Everything is written within the label's field.
int Grid::setUnits(const char* units) {
  if (!StrLib::valid(units)) return 0;
  var.var.setUnits(units);
  int p = StrLib::index(info, '[');
  if (p < 0) p = StrLib::index(info, '(');
  if (p < 0) {
    StrLib::append(info, sizeof info, " ");
    p = StrLib::length(info);
  }
  // Keeps the NUL below inside the field. A full label of 89 characters gives p = 89, its own NUL,
  // so it stays as it was with no room for the bracket, while the variable has the new units.
  if (p >= int(sizeof info)) p = int(sizeof info) - 1;
  info[p] = '\0';
  StrLib::aprintf(info, sizeof info, "[%s]", units);
  return 1;
}

// GribFile::write fills its model, forecast time and variable octets from these codes, and writes
// a model of Const::MISS as 0.
int Grid::getSpec(GridSpec& s) const {
  s.set(model, grid_type, var.fore.toCode(), var.level.toTypeCode(), var.level.toLevelCode(),
        var.var.toIndCode());
  return 1;
}

GridSpec Grid::getSpec() const {
  GridSpec s;
  getSpec(s);
  return s;
}

// ---- positions

int Grid::tran(EarthPoint& e, Point& p) const { return domain.tran(e, p); }
int Grid::tran(const Point& p, EarthPoint& e) const { return domain.tran(p, e); }
int Grid::tran(const GridPoint& g, Point& p) const { return domain.tran(g, p); }
int Grid::tran(const Point& p, GridPoint& g) const { return domain.tran(p, g); }
int Grid::tran(EarthPoint& e, GridPoint& g) const { return domain.tran(e, g); }
int Grid::tran(const GridPoint& g, EarthPoint& e) const { return domain.tran(g, e); }

// Domain::translate takes the source domain first. The two overloads differ only in argument
// order: a point before the domain leaves this grid's plane, a point after it enters this plane.
int Grid::tran(const Point& p, const Domain& d, Point& out) const {
  return Domain::translate(domain, d, p, out);
}

int Grid::tran(const Domain& d, const Point& p, Point& out) const {
  return Domain::translate(d, domain, p, out);
}

}  // namespace ZOL
