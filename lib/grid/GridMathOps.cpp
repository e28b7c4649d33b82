// Grid arithmetic: cell-by-cell sums, differences, products and quotients, reductions over grid
// collections, wind speed, the thermodynamic fields, and the dispatcher that runs an operation by
// its word.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/Calc.h"
#include "base/Const.h"
#include "base/LclData.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "grid/Grid.h"
#include "grid/GridMath.h"
#include "grid/GridOperand.h"
#include "grid/Grids.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;
constexpr int kWordLen = 20;  // operation words and new names: 19 characters

// Pressure levels whose values are codes, not millibars: the surface, the tropopause, and the
// surface indices from 2000 on.
constexpr float kSurfaceCode = 1900;
constexpr float kTropopauseCode = 1950;
constexpr float kSurfaceIndexBase = 2000;

bool isSet(float v) { return v != kMiss; }

// out(x, y) = f(a(x, y), b(x, y)) over out's cells where both operands hold a value; other cells keep
// what describe left in them (missing).
template <typename F>
void eachPair(Grid& out, const Grid& a, const Grid& b, F f) {
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float av = a.getValue(x, y);
      float bv = b.getValue(x, y);
      if (isSet(av) && isSet(bv)) out.setValue(x, y, f(av, bv));
    }
  }
}

// The thermodynamic refusals are told on standard output whatever the message level.
void say(const char* text) {
  Zol::print(text);
  Zol::print("\n");
}

// Whether grids can be combined cell by cell: every one that is not 1 x 1 (a constant) lies on the
// domain of the first such one. The answer points at that one, or at the first grid when all are
// 1 x 1.
Grid* commonShape(std::initializer_list<Grid*> grids) {
  Grid* shape = nullptr;
  for (Grid* g : grids) {
    if (g->isValue()) continue;
    if (!shape) shape = g;
    else if (!GridMath::isDomainEqual(*shape, *g)) return nullptr;
  }
  return shape ? shape : *grids.begin();
}

bool allHaveValues(std::initializer_list<Grid*> grids) {
  for (Grid* g : grids)
    if (!g->isData()) return false;
  return true;
}

// out described as desc on the grid of shape (desc itself unless desc is a constant beside a
// field), with fresh missing values; false without memory.
bool describe(Grid& out, const Grid& desc, const Grid& shape) {
  out.copyInfo(desc);
  if (&shape != &desc) out.setDomain(shape.getDomainRef());
  return out.allocData() == 1;
}

// The pressure in mb at which a field on t's level lies: only a single pressure level carries one.
// The surface and tropopause codes of pressure levels and every other level type (a height of 2 m
// above ground, say) are no pressure.
bool levelPressure(const Grid& t, float& p) {
  const Level& l = t.getVarSpecRef().level;
  if (l.l1.type != Level::PR || l.l2.type != Level::NONE) return false;
  float v = l.l1.lev;
  if (!isSet(v) || v <= 0 || v == kSurfaceCode || v == kTropopauseCode || v >= kSurfaceIndexBase) return false;
  p = v;
  return true;
}

// Cell-by-cell arithmetic shared by add, diff, mult and div.
enum class Arith { Add, Diff, Mult, Div };

float combine(Arith op, float a, float b) {
  if (!isSet(a) || !isSet(b)) return kMiss;
  switch (op) {
    case Arith::Add: return a + b;
    case Arith::Diff: return a - b;
    case Arith::Mult: return a * b;
    case Arith::Div: return b == 0 ? kMiss : a / b;
  }
  return kMiss;
}

// Reductions over a collection.
enum class Reduce { Sum, Max, Min, Mean };

// The grids of the collection that process reads by slot, copied on first use, so that conversions
// an operation applies to its inputs leave the collection alone.
class Slots {
public:
  explicit Slots(Grids& in) : in(in), taken{false, false, false} {}
  Grid& operator[](int i) {
    if (!taken[i]) {
      in.getGrid(i, grids[i]);
      taken[i] = true;
    }
    return grids[i];
  }

private:
  Grids& in;
  Grid grids[3];
  bool taken[3];
};

}  // namespace

int GridMath::labelResult(Grid& g, const VarSpec& spec, const char* name, const char* units) {
  VarSpec s = spec;
  if (units) s.setVar(name, units);
  else s.setVar(name);
  g.setVar(s);
  String label;
  s.toInfoLabel(label);
  g.setInfo(label.get());
  return 1;
}

namespace {

int arithmetic(Arith op, Grid& out, Grid& a0, Grid& b0) {
  GridOperand ao(out, a0), bo(out, b0);
  Grid& a = ao.get();
  Grid& b = bo.get();
  // A sum keeps out's header until the guard passes; the others start from an empty grid.
  if (op != Arith::Add) out.init();
  if (!a.isData() || !b.isData()) return 0;
  if (!a.isValue() && !b.isValue() && !GridMath::isDomainEqual(a, b)) return 0;
  Grid& desc = a.isValue() ? b : a;
  if (!describe(out, desc, desc)) return 0;
  static const char* const names[] = {"add", "diff", "mult", "div"};
  const char* name = names[int(op)];
  GridMath::labelResult(out, desc.getVarSpecRef(), name, op == Arith::Diff ? a.getUnits() : nullptr);
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < nx; x++) out.setValue(x, y, combine(op, a.getValue(x, y), b.getValue(x, y)));
  return 1;
}

int inPlace(Arith op, Grid& a, Grid& b) {
  if (!a.isData() || !b.isData() || !GridMath::isDomainEqual(a, b)) return 0;
  int nx = a.getNx();
  int ny = a.getNy();
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < nx; x++) a.setValue(x, y, combine(op, a.getValue(x, y), b.getValue(x, y)));
  return 1;
}

int reduce(Reduce how, Grid& out, Grids& in) {
  if (!out.isData()) return 0;
  int nx = out.getNx();
  int ny = out.getNy();
  int num = in.getNum();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float acc = kMiss;
      int count = 0;
      for (int k = 0; k < num; k++) {
        float v = in.getValue(k, x, y);
        if (!isSet(v)) continue;
        if (count == 0) acc = v;
        else if (how == Reduce::Max) acc = std::fmax(acc, v);
        else if (how == Reduce::Min) acc = std::fmin(acc, v);
        else acc += v;
        count++;
      }
      // A mean over the grids that hold a value here: a missing grid is no zero.
      if (how == Reduce::Mean && count > 0) acc /= float(count);
      out.setValue(x, y, acc);
    }
  }
  return 1;
}

}  // namespace

int GridMath::add(Grid& out, Grid& a, Grid& b) { return arithmetic(Arith::Add, out, a, b); }
int GridMath::diff(Grid& out, Grid& a, Grid& b) { return arithmetic(Arith::Diff, out, a, b); }
int GridMath::mult(Grid& out, Grid& a, Grid& b) { return arithmetic(Arith::Mult, out, a, b); }
int GridMath::div(Grid& out, Grid& a, Grid& b) { return arithmetic(Arith::Div, out, a, b); }
int GridMath::add(Grid& a, Grid& b) { return inPlace(Arith::Add, a, b); }
int GridMath::diff(Grid& a, Grid& b) { return inPlace(Arith::Diff, a, b); }

int GridMath::add(Grid& out, Grids& in) { return reduce(Reduce::Sum, out, in); }
int GridMath::max(Grid& out, Grids& in) { return reduce(Reduce::Max, out, in); }
int GridMath::min(Grid& out, Grids& in) { return reduce(Reduce::Min, out, in); }

int GridMath::avg(Grid& out, Grids& in) {
  if (!reduce(Reduce::Mean, out, in)) return 0;
  String units(out.getUnits());
  setInfo(out, "avg", units.get());
  return 1;
}

int GridMath::windSpd(Grid& out, Grid& u0, Grid& v0) {
  GridOperand uo(out, u0), vo(out, v0);
  Grid& u = uo.get();
  Grid& v = vo.get();
  if (!u.isData() || !v.isData() || !isDomainEqual(u, v)) return 0;
  if (!describe(out, u, u)) return 0;
  labelResult(out, u.getVarSpecRef(), "wspd", u.getUnits());
  eachPair(out, u, v, [](float uu, float vv) { return Calc::windSpd(uu, vv); });
  return 1;
}

float GridMath::maxSpd(Grid& u, Grid& v) {
  if (!u.isData() || !v.isData() || !isDomainEqual(u, v)) return kMiss;
  float best = kMiss;
  int nx = u.getNx();
  int ny = u.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float uu = u.getValue(x, y);
      float vv = v.getValue(x, y);
      // Winds along an axis (one component 0) and calm cells count like any other.
      if (!isSet(uu) || !isSet(vv)) continue;
      float s = std::sqrt(uu * uu + vv * vv);
      if (s > best) best = s;
    }
  }
  return best;
}

int GridMath::dewTemp(Grid& out, Grid& t0, Grid& rh0) {
  GridOperand to(out, t0), ro(out, rh0);
  Grid& t = to.get();
  Grid& rh = ro.get();
  if (!allHaveValues({&t, &rh})) return 0;
  if (!checkVar(t, "temp")) {
    say("GridMath::dewpoint: not a temperature grid");
    return 0;
  }
  Grid* shape = commonShape({&t, &rh});
  if (!shape) return 0;
  units(t, "K");
  if (!describe(out, t, *shape)) return 0;
  labelResult(out, t.getVarSpecRef(), "dewp", "K");
  eachPair(out, t, rh, [](float tv, float rv) { return Calc::dewTemp(tv, rv); });
  return 1;
}

int GridMath::mixRatio(Grid& out, Grid& t0, Grid& rh0) {
  GridOperand to(out, t0), ro(out, rh0);
  Grid& t = to.get();
  Grid& rh = ro.get();
  if (!allHaveValues({&t, &rh})) return 0;
  if (!checkVar(t, "temp")) {
    say("GridMath::mixRatio: not a temperature grid");
    return 0;
  }
  if (!checkVar(rh, "rhum")) {
    say("GridMath::mixRatio: not a rel humidity grid");
    return 0;
  }
  Grid* shape = commonShape({&t, &rh});
  if (!shape) return 0;
  float p;
  if (!levelPressure(t, p)) {
    Zol::outWarning("GridMath::mixRatio: the temperature is not on a pressure level\n");
    return 0;
  }
  units(t, "K");
  if (!describe(out, t, *shape)) return 0;
  labelResult(out, t.getVarSpecRef(), "mrat", "g/kg");
  eachPair(out, t, rh, [p](float tv, float rv) { return Calc::mixRatio(Calc::dewTemp(tv, rv), p); });
  return 1;
}

int GridMath::potTemp(Grid& out, Grid& t0) {
  GridOperand to(out, t0);
  Grid& t = to.get();
  if (!t.isData()) return 0;
  if (!checkVar(t, "temp")) {
    say("GridMath::potTemp: not a temperature grid");
    return 0;
  }
  float p;
  if (!levelPressure(t, p)) {
    Zol::outWarning("GridMath::potTemp: the temperature is not on a pressure level\n");
    return 0;
  }
  units(t, "K");
  if (!describe(out, t, t)) return 0;
  labelResult(out, t.getVarSpecRef(), "theta", "K");
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float tv = t.getValue(x, y);
      if (isSet(tv)) out.setValue(x, y, Calc::potTemp(tv, p));
    }
  }
  return 1;
}

int GridMath::windChill(Grid& out, const char* name, Grid& t0, Grid& spd0) {
  GridOperand to(out, t0), so(out, spd0);
  Grid& t = to.get();
  Grid& spd = so.get();
  if (!allHaveValues({&t, &spd})) return 0;
  if (!checkVar(t, "temp")) {
    say("GridMath::windChill: not a temperature grid");
    return 0;
  }
  Grid* shape = commonShape({&t, &spd});
  if (!shape) return 0;
  units(t, "K");
  if (!checkVar(spd, "wspd")) {
    say("GridMath::windChill: not a wind speed grid");
    return 0;
  }
  units(spd, "m/s");
  bool index2001 = StrLib::equal(name, "wchill2");
  if (!describe(out, t, *shape)) return 0;
  labelResult(out, t.getVarSpecRef(), name ? name : "", "K");
  eachPair(out, t, spd, [index2001](float tv, float sv) {
    return index2001 ? Calc::windChillTemp2(tv, sv) : Calc::windChillTemp(tv, sv);
  });
  return 1;
}

int GridMath::showalter(Grid& out, Grid& t850_0, Grid& rh850_0, Grid& t500_0) {
  GridOperand to(out, t850_0), ro(out, rh850_0), uo(out, t500_0);
  Grid& t850 = to.get();
  Grid& rh850 = ro.get();
  Grid& t500 = uo.get();
  if (!allHaveValues({&t850, &rh850, &t500})) return 0;
  if (!checkVar(t850, "temp") || !checkVar(t500, "temp")) {
    say("GridMath::showalter: not a temperature grid");
    return 0;
  }
  Grid* shape = commonShape({&t850, &rh850, &t500});
  if (!shape) return 0;
  units(t850, "K");
  units(t500, "K");
  if (!describe(out, t850, *shape)) return 0;
  labelResult(out, t850.getVarSpecRef(), "show", "dC");
  constexpr float kLower = 850;  // mb, where the parcel starts
  constexpr float kUpper = 500;  // mb, where it is compared
  int nx = out.getNx();
  int ny = out.getNy();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float t = t850.getValue(x, y);
      float rh = rh850.getValue(x, y);
      float tu = t500.getValue(x, y);
      if (!isSet(t) || !isSet(rh) || !isSet(tu)) continue;
      LclData lcl;
      // Without a condensation level there is no parcel to lift.
      if (!Calc::lcl(t, Calc::dewTemp(t, rh), kLower, lcl)) continue;
      float parcel;
      if (lcl.pressure < kUpper)
        parcel = Calc::tempOnDryAd(Calc::potTemp(t, kLower), kUpper);
      else
        parcel = Calc::tempOnSatAd(Calc::thetaeOnSatAd(lcl.temperature, lcl.pressure), kUpper);
      if (isSet(parcel)) out.setValue(x, y, tu - parcel);
    }
  }
  return 1;
}

int GridMath::process(const char* op, Grid& out, Grids& in) {
  if (!op) op = "";
  char word[kWordLen];
  char name[kWordLen];
  name[0] = '\0';
  const char* dash = std::strchr(op, '-');
  if (dash && dash > op) {
    int n = int(dash - op);
    StrLib::copy(word, n + 1 < kWordLen ? n + 1 : kWordLen, op);
    StrLib::copy(name, kWordLen, dash + 1);
  } else {
    StrLib::copy(word, kWordLen, op);
  }
  Zol::outDebug(3, "PROC: %s - %s - %s - %d - %s\n", op, word, name, in.getNum(), out.getUnits());

  static const char* const words[] = {"valid", "add",   "sum",   "avg",   "sub",    "mul",     "div",   "max",
                                      "min",   "thick", "dewp",  "mrat",  "conv",   "adv",     "rvort", "avort",
                                      "ugeos", "vgeos", "spd",   "wchill", "wchill2", "theta", "show"};
  enum Word { Valid, Add, Sum, Avg, Sub, Mul, Div, Max, Min, Thick, Dewp, Mrat, Conv, Adv, Rvort, Avort,
              Ugeos, Vgeos, Spd, Wchill, Wchill2, Theta, Show, kWords };
  static_assert(sizeof words / sizeof words[0] == kWords, "one word per operation");
  int which = -1;
  for (int i = 0; i < kWords && which < 0; i++)
    if (StrLib::equal(word, words[i])) which = i;
  if (which < 0) return 0;

  Slots s(in);
  String units;
  int done = 0;
  switch (Word(which)) {
    case Valid:
      if (s[0].isData()) done = out.copy(s[0]);
      else if (s[1].isData()) done = out.copy(s[1]);
      break;
    case Add: done = add(out, s[0], s[1]); break;
    case Sum: done = add(out, in); break;
    case Avg: done = avg(out, in); break;
    case Sub: done = diff(out, s[0], s[1]); break;
    case Mul: done = mult(out, s[0], s[1]); break;
    case Div: done = div(out, s[0], s[1]); break;
    case Max: done = max(out, in); break;
    case Min: done = min(out, in); break;
    case Thick:
      // The thickness between two height fields.
      done = diff(out, s[0], s[1]);
      if (done) {
        units.set(out.getUnits());
        setInfo(out, "thick", units.get());
      }
      break;
    case Dewp: done = dewTemp(out, s[0], s[1]); break;
    case Mrat: done = mixRatio(out, s[0], s[1]); break;
    case Conv:
      if (in.getNum() == 2) done = converge(out, s[0], s[1]);
      else if (in.getNum() == 3) done = converge(out, s[0], s[1], s[2]);
      break;
    case Adv: done = advection(out, s[0], s[1], s[2]); break;
    case Rvort: done = vorticity(out, s[0], s[1]); break;
    case Avort:
      // Absolute vorticity: the relative one plus f.
      done = vorticity(out, s[0], s[1]);
      if (done) {
        coriolis(out, out, "add");
        units.set(out.getUnits());
        setInfo(out, "avort", units.get());
      }
      break;
    case Ugeos:
    case Vgeos:
      // The geostrophic wind from heights in m: towards the east -(g/f) dZ/dy, towards the north
      // (g/f) dZ/dx, in m/s.
      GridMath::units(s[0], "m");
      done = which == Ugeos ? dy(out, s[0]) : dx(out, s[0]);
      if (done) {
        coriolis(out, out, "div");
        scale(out, which == Ugeos ? -Const::G : Const::G);
        units.set(out.getUnits());
        setInfo(out, which == Ugeos ? "ugeos" : "vgeos", units.get());
      }
      break;
    case Spd: done = windSpd(out, s[0], s[1]); break;
    case Wchill:
    case Wchill2: done = windChill(out, word, s[0], s[1]); break;
    case Theta: done = potTemp(out, s[0]); break;
    case Show: done = showalter(out, s[0], s[1], s[2]); break;
    case kWords: break;
  }
  if (!done) return 0;
  if (name[0]) {
    units.set(out.getUnits());
    setInfo(out, name, units.get());
  }
  return 1;
}

}  // namespace ZOL
