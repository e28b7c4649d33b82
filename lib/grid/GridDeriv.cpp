// Horizontal derivatives of grids and the kinematic fields built on them: first differences along
// rows and columns, the Laplacian, vorticity, convergence, advection, deformation and the Coriolis
// parameter.
#include <cmath>
#include <initializer_list>

#include "base/Const.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grid.h"
#include "grid/GridMath.h"
#include "grid/GridOperand.h"
#include "grid/Unit.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;

// Hundreds of kilometres along one degree of a great circle: the plane unit of latitude-longitude
// grids, so that winds in m/s differentiate to 10^-5 /s on every projection alike.
constexpr double kPlaneUnitsPerDegree = 1.11195;
// Twice the earth's rotation rate in 10^-5 /s.
constexpr double kCoriolis = 14.584;
// A row whose latitude cosine is below this lies on a pole (within a thousandth of a degree): its
// cells have no width, and latitudes carried in single precision rarely land on exactly 90.
constexpr double kPoleCosine = 1e-5;
// Likewise a cell whose latitude sine is below this lies on the equator, where f is 0.
constexpr double kEquatorSine = 1e-5;
// Winds in m/s over distances in hundreds of km.
constexpr const char* kPerSecond = "10^-5 /s";
// Unit texts of the advected quantity with "/s" appended.
constexpr int kUnitsLen = 30;

bool isSet(float v) { return v != kMiss; }

bool isCellSize(float d) { return d != kMiss && d != 0 && std::isfinite(d); }

// The spacings of the cells of a grid, row by row, in plane units. The same for every row of a
// projected grid (no map factor applied); on a latitude-longitude grid the cell sizes are degrees,
// and the x-spacing narrows with the cosine of the row's latitude.
class RowSpacing {
public:
  explicit RowSpacing(const Grid& g)
      : grid(g), dx(g.getDx()), dy(g.getDy()), latlon(g.getProj() == DomainVal::LATLON) {}

  // The spacings of the row; false when the row lies on a pole and has no x-spacing.
  bool at(int row, float& xs, float& ys) const {
    if (!latlon) {
      xs = dx;
      ys = dy;
      return true;
    }
    ys = float(double(dy) * kPlaneUnitsPerDegree);
    xs = kMiss;
    EarthPoint e;
    grid.tran(GridPoint(0.0f, float(row)), e);
    if (e.lat == kMiss) return false;
    double c = std::cos(double(e.lat) * Const::DRC);
    if (std::fabs(c) < kPoleCosine) return false;
    xs = float(double(dx) * kPlaneUnitsPerDegree * c);
    return true;
  }

private:
  const Grid& grid;
  float dx;
  float dy;
  bool latlon;
};

// Finite differences on an nx by ny grid. A neighbour outside the grid counts as missing, so edges
// never read beyond it; on a grid whose columns go once round the earth (Grid::isRound) the first
// and last columns are no edges: their neighbours along the row lie across the seam, as the grid's
// look-ups take them.
class Differ {
public:
  Differ(int nx, int ny) : nx(nx), ny(ny) {}

  // East minus west, over the x-spacing.
  float dx(const Grid& f, int x, int y, float s) const { return first(f, x, y, 1, 0, s); }
  // North minus south: north is the previous row, row 0 being the northern one.
  float dy(const Grid& f, int x, int y, float s) const { return first(f, x, y, 0, -1, s); }

  // Second differences along the row and along the column, summed; -9999 where a part cannot be
  // formed.
  float laplacian(const Grid& f, int x, int y, float xs, float ys) const {
    float c = f.getValue(x, y);
    if (!isSet(c)) return kMiss;
    bool ring = f.isRound();
    float along = second(f, x, y, 1, 0, x == 0 && !ring, x == nx - 1 && !ring, xs);
    float down = second(f, x, y, 0, 1, y == 0, y == ny - 1, ys);
    if (!isSet(along) || !isSet(down)) return kMiss;
    return along + down;
  }

private:
  float at(const Grid& f, int x, int y) const {
    if ((x < 0 || x >= nx) && f.isRound()) {
      int turn = f.getDataNx();  // the columns of the ring
      x %= turn;
      if (x < 0) x += turn;
    }
    if (x < 0 || x >= nx || y < 0 || y >= ny) return kMiss;
    return f.getValue(x, y);
  }

  // Centred where both neighbours are there, one-sided where one is, 0 where neither is: the
  // missing neighbour is replaced by the cell itself over a single spacing.
  float first(const Grid& f, int x, int y, int sx, int sy, float s) const {
    float c = f.getValue(x, y);
    float p = at(f, x + sx, y + sy);
    float m = at(f, x - sx, y - sy);
    if (isSet(p) && isSet(m)) return (p - m) / (2 * s);
    if (isSet(p)) return (p - c) / s;
    if (isSet(m)) return (c - m) / s;
    return 0;
  }

  // (sx, sy) points from the cell to the following neighbour (east, or south). On the last line or
  // without that neighbour the backward form over the two preceding cells; centred where the
  // preceding neighbour is there; the forward form over the two following cells otherwise.
  float second(const Grid& f, int x, int y, int sx, int sy, bool firstLine, bool lastLine, float s) const {
    float c = f.getValue(x, y);
    float b1 = at(f, x - sx, y - sy);
    float b2 = at(f, x - 2 * sx, y - 2 * sy);
    float f1 = at(f, x + sx, y + sy);
    float f2 = at(f, x + 2 * sx, y + 2 * sy);
    float s2 = s * s;
    if (lastLine || !isSet(f1)) return isSet(b1) && isSet(b2) ? (c + b2 - 2 * b1) / s2 : kMiss;
    if (!firstLine && isSet(b1)) return (b1 - 2 * c + f1) / s2;
    return isSet(f2) ? (c + f2 - 2 * f1) / s2 : kMiss;
  }

  int nx;
  int ny;
};

// The guard of every derivative, of one grid or of several: every grid has values, all lie on the
// first one's domain, and that domain has cell sizes.
bool usable(Grid& first, std::initializer_list<Grid*> others) {
  if (!first.isData() || !isCellSize(first.getDx()) || !isCellSize(first.getDy())) return false;
  for (Grid* g : others)
    if (!g->isData() || !GridMath::isDomainEqual(first, *g)) return false;
  return true;
}

// out described as first, with fresh missing values; false without memory.
bool describe(Grid& out, const Grid& first) {
  out.copyInfo(first);
  return out.allocData() == 1;
}

// Every cell of out gets value(x, y, xs, ys) where every input is set, -9999 elsewhere; with
// poleRows, the rows without an x-spacing are -9999 throughout.
template <typename Value>
void eachCell(Grid& out, const Grid& first, std::initializer_list<const Grid*> inputs, bool poleRows,
              Value value) {
  RowSpacing spacing(first);
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    float xs, ys;
    bool hasWidth = spacing.at(y, xs, ys);
    if (poleRows && !hasWidth) continue;
    for (int x = 0; x < nx; x++) {
      bool set = true;
      for (const Grid* g : inputs) set = set && isSet(g->getValue(x, y));
      if (set) out.setValue(x, y, value(x, y, xs, ys));
    }
  }
}

// The units of out before an operation replaces its description, to convert the result back into.
String formerUnits(const Grid& out) { return String(out.getUnits() ? out.getUnits() : ""); }

void restoreUnits(Grid& out, const String& units) {
  if (units.length() > 0) GridMath::units(out, units.get());
}

}  // namespace

int GridMath::dx(Grid& out, Grid& in) {
  GridOperand src(out, in);
  Grid& f = src.get();
  out.init();
  if (!usable(f, {})) return 0;
  if (!describe(out, f)) return 0;
  Differ d(out.getNx(), out.getNy());
  eachCell(out, f, {&f}, true, [&](int x, int y, float xs, float) { return d.dx(f, x, y, xs); });
  return 1;
}

int GridMath::dy(Grid& out, Grid& in) {
  GridOperand src(out, in);
  Grid& f = src.get();
  out.init();
  if (!usable(f, {})) return 0;
  if (!describe(out, f)) return 0;
  Differ d(out.getNx(), out.getNy());
  // The y-spacing is there on the pole rows too.
  eachCell(out, f, {&f}, false, [&](int x, int y, float, float ys) { return d.dy(f, x, y, ys); });
  return 1;
}

int GridMath::laplacian(Grid& out, Grid& in) {
  GridOperand src(out, in);
  Grid& f = src.get();
  out.init();
  if (!usable(f, {})) return 0;
  if (!describe(out, f)) return 0;
  Differ d(out.getNx(), out.getNy());
  eachCell(out, f, {&f}, true, [&](int x, int y, float xs, float ys) { return d.laplacian(f, x, y, xs, ys); });
  return 1;
}

int GridMath::vorticity(Grid& out, Grid& u, Grid& v) {
  GridOperand uo(out, u), vo(out, v);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  if (!usable(uu, {&vv})) return 0;
  units(uu, "m/s");
  units(vv, "m/s");
  if (!describe(out, uu)) return 0;
  labelResult(out, vv.getVarSpecRef(), "rvort", kPerSecond);
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv}, true,
           [&](int x, int y, float xs, float ys) { return d.dx(vv, x, y, xs) - d.dy(uu, x, y, ys); });
  return 1;
}

int GridMath::converge(Grid& out, Grid& u, Grid& v) {
  GridOperand uo(out, u), vo(out, v);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  if (!usable(uu, {&vv})) return 0;
  if (!describe(out, uu)) return 0;
  labelResult(out, uu.getVarSpecRef(), "conv", kPerSecond);
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv}, true,
           [&](int x, int y, float xs, float ys) { return -(d.dx(uu, x, y, xs) + d.dy(vv, x, y, ys)); });
  return 1;
}

int GridMath::converge(Grid& out, Grid& u, Grid& v, Grid& q) {
  String former = formerUnits(out);
  GridOperand uo(out, u), vo(out, v), qo(out, q);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  Grid& qq = qo.get();
  if (!usable(uu, {&vv, &qq})) return 0;
  if (!describe(out, uu)) return 0;
  labelResult(out, uu.getVarSpecRef(), "conv", kPerSecond);
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv, &qq}, true, [&](int x, int y, float xs, float ys) {
    return -qq.getValue(x, y) * (d.dx(uu, x, y, xs) + d.dy(vv, x, y, ys));
  });
  restoreUnits(out, former);
  return 1;
}

int GridMath::advection(Grid& out, Grid& u, Grid& v, Grid& s) {
  String former = formerUnits(out);
  GridOperand uo(out, u), vo(out, v), so(out, s);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  Grid& ss = so.get();
  if (!usable(uu, {&vv, &ss})) return 0;
  // The advected quantity's units per second, the result being 10^-5 of them.
  char rate[kUnitsLen];
  StrLib::copy(rate, sizeof rate, ss.getUnits());
  StrLib::append(rate, sizeof rate, "/s");
  String scaled;
  Unit::scale(rate, 1e-5f, "", scaled);
  Unit::simplify(scaled);
  if (!describe(out, uu)) return 0;
  labelResult(out, ss.getVarSpecRef(), "adv", scaled.get());
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv, &ss}, true, [&](int x, int y, float xs, float ys) {
    return -(uu.getValue(x, y) * d.dx(ss, x, y, xs) + vv.getValue(x, y) * d.dy(ss, x, y, ys));
  });
  restoreUnits(out, former);
  return 1;
}

int GridMath::deformation1(Grid& out, Grid& u, Grid& v) {
  GridOperand uo(out, u), vo(out, v);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  if (!usable(uu, {&vv})) return 0;
  if (!describe(out, uu)) return 0;
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv}, true,
           [&](int x, int y, float xs, float ys) { return d.dx(uu, x, y, xs) - d.dy(vv, x, y, ys); });
  return 1;
}

// The negative of the shearing deformation, a sign that users of this field rely on.
int GridMath::deformation2(Grid& out, Grid& u, Grid& v) {
  GridOperand uo(out, u), vo(out, v);
  Grid& uu = uo.get();
  Grid& vv = vo.get();
  if (!usable(uu, {&vv})) return 0;
  if (!describe(out, uu)) return 0;
  Differ d(out.getNx(), out.getNy());
  eachCell(out, uu, {&uu, &vv}, true,
           [&](int x, int y, float xs, float ys) { return -d.dx(vv, x, y, xs) - d.dy(uu, x, y, ys); });
  return 1;
}

int GridMath::coriolis(Grid& out, Grid& in, const char* op) {
  bool inPlace = &out == &in;
  if (!inPlace) out.init();
  if (!in.isData()) return 0;
  if (!inPlace && !describe(out, in)) return 0;
  enum { Keep, Add, Sub, SubFrom, Mul, Div, DivInto } kind = Keep;
  if (StrLib::equal(op, "add")) kind = Add;
  else if (StrLib::equal(op, "sub")) kind = Sub;
  else if (StrLib::equal(op, "sub-")) kind = SubFrom;
  else if (StrLib::equal(op, "mul")) kind = Mul;
  else if (StrLib::equal(op, "div")) kind = Div;
  else if (StrLib::equal(op, "div-")) kind = DivInto;
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float v = in.getValue(x, y);
      if (!isSet(v) || kind == Keep) {
        out.setValue(x, y, v);
        continue;
      }
      EarthPoint e;
      in.tran(GridPoint(float(x), float(y)), e);
      float r = kMiss;
      if (e.lat != kMiss) {
        double sine = std::sin(double(e.lat) * Const::DRC);
        double f = kCoriolis * sine;
        switch (kind) {
          case Add: r = float(v + f); break;
          case Sub: r = float(v - f); break;
          case SubFrom: r = float(f - v); break;
          case Mul: r = float(f * v); break;
          // f vanishes on the equator: no quotient there.
          case Div: r = std::fabs(sine) < kEquatorSine ? kMiss : float(v / f); break;
          case DivInto: r = v == 0 ? kMiss : float(f / v); break;
          case Keep: break;
        }
      }
      out.setValue(x, y, r);
    }
  }
  return 1;
}

}  // namespace ZOL
