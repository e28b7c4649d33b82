// Grid arithmetic, reductions over collections, wind speed, the thermodynamic fields against the
// base formulas cell by cell, and every operation word of the dispatcher in one table.
#include "grid/GridMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/Calc.h"
#include "base/LclData.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "grid/Grid.h"
#include "grid/Grids.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"
#include "support/TestSupport.h"

using ZOL::Calc;
using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::Grid;
using ZOL::GridMath;
using ZOL::Grids;
using ZOL::LclData;
using ZOL::Level;
using ZOL::VarSpec;
using ZOL::Zol;

namespace {

// Checks GridMath by building small grids from per-cell formulas, running one operation and
// comparing chosen or all cells with values worked out independently. A global environment first
// writes the variable and unit tables that naming and converting grids rely on, so it has to be in
// place before a test body runs. The helpers below stamp each full-size grid with a known info
// text and pressure level, which lets the refusal tests see whether an output was touched. Most
// tests walk a local table of cases under SCOPED_TRACE, so a failure names its row. The value
// -9999 marks a missing cell throughout and must come out as itself, not as a number that took
// part in the arithmetic.
constexpr float kMiss = -9999;
using CellFn = std::function<float(int x, int y)>;

// The variables and unit conversions the derived fields name.
class Tables : public testing::Environment {
public:
  // Runs once before the first test. Both tables must be on disk before setDatabasePath points the
  // library at the directory.
  void SetUp() override {
    ZOLTest::writeFile(dir.file("variable.lup"),
                       "# codes abbr long name\n"
                       "11 temp Temperature\n"
                       "52 rhum Relative humidity\n"
                       "32 wspd Wind speed\n"
                       "7 hght Geopotential height\n"
                       "17 dewp Dew point temperature\n"
                       "13 theta Potential temperature\n");
    // Each line gives a source unit, a target unit and the step between them: -20 C becomes 253.15
    // K, 10 kts becomes 5.14444 m/s and 550 dam becomes 5500 m. The expected values in the tests
    // repeat these factors, so a change here has to be made there too.
    ZOLTest::writeFile(dir.file("units.lup"),
                       "# from to expression\n"
                       "C K +273.15\n"
                       "K C -273.15\n"
                       "kts m/s *0.514444\n"
                       "dam m *10\n");
    Zol::setDatabasePath(dir.path().c_str());
  }
  // Held as a member so that the directory object lives as long as the environment, which is
  // through all the tests.
  ZOLTest::TempDir dir;
};
// Registration happens while this constant is initialised, before main runs the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may.
testing::Environment* const kTables = testing::AddGlobalTestEnvironment(new Tables);

// A text that fails to decode marks the test as failed but still returns the domain as it stands.
// EXPECT is needed because ASSERT cannot be used in a function that returns a value.
Domain domainOf(const char* text) {
  Domain d;
  EXPECT_EQ(DomainTool::decode(d, text), 1) << text;
  return d;
}

// Four columns by three rows, so the last cell is (3, 2).
const char* const kSmall = "ps,45,-100,4,3,1,1";
// The same size as kSmall and different only in the last two numbers. Operations that refuse this
// pair must therefore compare the domains themselves, as a check of the row and column counts
// would let it through.
const char* const kOther = "ps,45,-100,4,3,2,2";

// Builds a complete grid: domain, variable, units, level and a value in every cell. The domain
// comes before allocData because it supplies the size to allocate.
Grid makeGrid(const char* domain, const char* var, const char* units, const Level& level, const CellFn& value) {
  Grid g;
  g.setDomain(domainOf(domain));
  VarSpec s;
  s.setVar(var, units);
  s.setLevel(level);
  g.setVar(s);
  // A marker that the refusal tests look for later: an output that still says "Before" has kept
  // its description.
  g.setInfo("Before");
  g.allocData();
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, value(x, y));
  return g;
}

// The usual operand: kSmall at 500 mb, with heights in metres unless the caller names something
// else.
Grid field(const CellFn& value, const char* var = "hght", const char* units = "m") {
  return makeGrid(kSmall, var, units, Level(Level::PR, 500), value);
}

// A 1 x 1 grid, which the operations treat as one value that holds at every cell. It gets no
// domain and no level, so it can only be paired with a grid that supplies them.
Grid constant(float v, const char* var = "hght", const char* units = "m") {
  Grid g;
  g.setSize(1, 1);
  VarSpec s;
  s.setVar(var, units);
  g.setVar(s);
  g.allocData();
  g.setValue(0, 0, v);
  return g;
}

const char* abbr(const Grid& g) { return g.getVarSpecRef().var.abbr; }

// ---- Two-grid arithmetic ----

TEST(GridMathArithmetic, CellByCell) {
  Grid a = field([](int x, int y) { return float(10 + x + 4 * y); });
  // The units differ from those of a on purpose. The expected values combine the numbers as
  // stored, without a conversion: at (3, 1) a is 17 and b is 2, giving 19, 15, 34 and 8.5 for the
  // four operations.
  Grid b = field([](int x, int) { return float(x - 1); }, "hght", "dam");
  // One missing operand must make the result missing, whichever operation runs.
  b.setValue(3, 2, kMiss);
  struct Case {
    const char* name;
    std::function<int(Grid&)> op;
    std::function<float(float, float)> want;
    const char* var;
    const char* units;
  };
  const Case cases[] = {
      {"add", [&](Grid& o) { return GridMath::add(o, a, b); }, [](float p, float q) { return p + q; }, "add", ""},
      {"diff", [&](Grid& o) { return GridMath::diff(o, a, b); }, [](float p, float q) { return p - q; }, "diff", "m"},
      {"mult", [&](Grid& o) { return GridMath::mult(o, a, b); }, [](float p, float q) { return p * q; }, "mult", ""},
      {"div", [&](Grid& o) { return GridMath::div(o, a, b); },
       [](float p, float q) { return q == 0 ? kMiss : p / q; }, "div", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid out;
    ASSERT_EQ(c.op(out), 1);
    EXPECT_STREQ(abbr(out), c.var);
    EXPECT_STREQ(out.getUnits(), c.units);
    EXPECT_TRUE(GridMath::isDomainEqual(out, a));
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 4; x++) {
        // The missing cell is decided before the formula is applied; otherwise add would expect 21
        // - 9999 here.
        float want = x == 3 && y == 2 ? kMiss : c.want(a.getValue(x, y), b.getValue(x, y));
        EXPECT_FLOAT_EQ(out.getValue(x, y), want) << x << "," << y;
      }
  }
  // The divisor is 0 in column 1.
  Grid q;
  // Repeats one division outside the table to compare with the missing value exactly: at (1, 0) it
  // is 11 / 0, which must not come out as infinity.
  GridMath::div(q, a, b);
  EXPECT_EQ(q.getValue(1, 0), kMiss);
}

TEST(GridMathArithmetic, ConstantOperandAndRefusals) {
  // The constant is tried as first operand in add and as second in diff, since either side may be
  // the one that is spread over the other's cells. At (3, 2) b is 6, so the results are 5 + 6 = 11
  // and 6 - 5 = 1.
  Grid five = constant(5);
  Grid b = field([](int x, int y) { return float(x * y); });
  b.setInfo("Field b");
  Grid out;
  ASSERT_EQ(GridMath::add(out, five, b), 1);
  EXPECT_EQ(out.getNx(), 4) << "b's description, the constant counting everywhere";
  EXPECT_FLOAT_EQ(out.getValue(3, 2), 11);
  ASSERT_EQ(GridMath::diff(out, b, five), 1);
  EXPECT_FLOAT_EQ(out.getValue(3, 2), 1);

  Grid other = makeGrid(kOther, "hght", "m", Level(Level::PR, 500), [](int, int) { return 1.0f; });
  // Has the right domain but no allocated values, so the refusals further down come from the
  // missing data and not from the domain.
  Grid empty;
  empty.setDomain(domainOf(kSmall));
  // diff, mult and div start from an empty out; add leaves out alone when it refuses.
  Grid kept = field([](int, int) { return 3.0f; });
  EXPECT_EQ(GridMath::add(kept, b, other), 0);
  EXPECT_TRUE(kept.isData());
  EXPECT_STREQ(kept.getInfo(), "Before");
  // Starts with values, so that isData turning false shows that the refused diff has cleared it.
  Grid reset = field([](int, int) { return 3.0f; });
  EXPECT_EQ(GridMath::diff(reset, b, other), 0);
  EXPECT_FALSE(reset.isData());
  EXPECT_EQ(GridMath::mult(reset, b, empty), 0);
  EXPECT_EQ(GridMath::div(reset, empty, b), 0);
}

TEST(GridMathArithmetic, OutputThatIsAlsoAnOperand) {
  Grid a = field([](int x, int y) { return float(10 + x + 4 * y); });
  Grid b = field([](int x, int) { return float(x + 1); });
  // A copy of the original values is needed, because a is overwritten by the first call while the
  // second call and the checks still need them.
  Grid a0 = a;
  // diff resets out before it computes: the operands are read as they were.
  ASSERT_EQ(GridMath::diff(a, a, b), 1);
  // Here the output is the divisor rather than the first operand. At (3, 2) the two calls give 21
  // - 4 = 17 and 21 / 4 = 5.25. The loop recomputes x + 1 because b no longer holds it.
  ASSERT_EQ(GridMath::div(b, a0, b), 1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) {
      EXPECT_FLOAT_EQ(a.getValue(x, y), a0.getValue(x, y) - (x + 1));
      EXPECT_FLOAT_EQ(b.getValue(x, y), a0.getValue(x, y) / (x + 1));
    }
}

TEST(GridMathArithmetic, InPlace) {
  Grid a = field([](int x, int) { return float(x); });
  Grid b = field([](int, int y) { return float(10 * y); });
  b.setValue(0, 0, kMiss);
  // The two-argument form accumulates into a: 3 + 20 = 23 at (3, 2), and the diff below takes the
  // 20 off again.
  ASSERT_EQ(GridMath::add(a, b), 1);
  EXPECT_EQ(a.getValue(0, 0), kMiss);
  EXPECT_FLOAT_EQ(a.getValue(3, 2), 23);
  EXPECT_STREQ(a.getInfo(), "Before") << "labels kept";
  ASSERT_EQ(GridMath::diff(a, b), 1);
  EXPECT_FLOAT_EQ(a.getValue(3, 2), 3);
  Grid other = makeGrid(kOther, "hght", "m", Level(Level::PR, 500), [](int, int) { return 1.0f; });
  // After a refusal the accumulated value must still be 3, as a half-done addition would spoil a
  // running total.
  EXPECT_EQ(GridMath::add(a, other), 0);
  EXPECT_FLOAT_EQ(a.getValue(3, 2), 3);
}

// ---- Reductions ----

// Three grids: x, 10 y and 100, the second missing at (1, 1), all three missing at (2, 2); a fourth
// slot is not in use.
void threeGrids(Grids& in) {
  in.addGrid(field([](int x, int y) { return x == 2 && y == 2 ? kMiss : float(x); }));
  in.addGrid(field([](int x, int y) { return (x == 1 && y == 1) || (x == 2 && y == 2) ? kMiss : float(10 * y); }));
  in.addGrid(field([](int x, int y) { return x == 2 && y == 2 ? kMiss : 100.0f; }));
  Grid unused = field([](int, int) { return 1e6f; });
  // The fourth slot really holds large values, and setNum(3) then leaves it outside the count. A
  // reduction that ran over the slots instead would give about a million in sum and max.
  in.setGrid(3, unused);
  in.setNum(3);
}

TEST(GridMathReduce, SumMeanMaxMin) {
  Grids in;
  threeGrids(in);
  ASSERT_EQ(in.getNum(), 3);
  struct Case {
    const char* name;
    // Plain function pointers are enough because the reductions need nothing from the test. The
    // collection is passed as a non-const reference.
    int (*op)(Grid&, Grids&);
    float atFull;     // at (3, 2): 3, 20, 100
    float atPartial;  // at (1, 1): 1, -, 100
  };
  const Case cases[] = {
      {"sum", [](Grid& o, Grids& g) { return GridMath::add(o, g); }, 123, 101},
      {"avg", GridMath::avg, 41, 50.5f},
      {"max", GridMath::max, 100, 100},
      {"min", GridMath::min, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zeros only provide allocated cells and must not count as an operand: min would otherwise
    // give 0 instead of 3. At (2, 2) the zero has to be replaced by the missing value.
    Grid out = field([](int, int) { return 0.0f; });
    ASSERT_EQ(c.op(out, in), 1);
    EXPECT_FLOAT_EQ(out.getValue(3, 2), c.atFull);
    EXPECT_FLOAT_EQ(out.getValue(1, 1), c.atPartial) << "the missing grid left out";
    EXPECT_EQ(out.getValue(2, 2), kMiss) << "no grid holds a value";
  }
  Grid out = field([](int, int) { return 0.0f; });
  GridMath::avg(out, in);
  EXPECT_STREQ(abbr(out), "avg");
  EXPECT_STREQ(out.getUnits(), "m");
  Grid empty;
  EXPECT_EQ(GridMath::add(empty, in), 0) << "out must have values";
  EXPECT_EQ(GridMath::avg(empty, in), 0);
}

// Grids of unequal size may be reduced together. The output sets the range of cells, and each
// operand counts only where it has a cell, with the constant counting everywhere.
TEST(GridMathReduce, ConstantAndSmallerGrids) {
  Grids in;
  in.addGrid(constant(2));
  Grid small;
  small.setSize(2, 2);
  small.allocData();
  for (int i = 0; i < 4; i++) small.setValue(i % 2, i / 2, 6);
  in.addGrid(small);
  Grid out = field([](int, int) { return 0.0f; });
  ASSERT_EQ(GridMath::avg(out, in), 1);
  // Here the mean is (2 + 6) / 2 = 4. Cell (3, 2) lies outside the 2 x 2 grid, so it is 2 / 1 and
  // not 2 / 2.
  EXPECT_FLOAT_EQ(out.getValue(1, 1), 4) << "both grids";
  EXPECT_FLOAT_EQ(out.getValue(3, 2), 2) << "outside the smaller grid only the constant counts";
}

// ---- Wind speed ----

TEST(GridMathWind, SpeedAndLargestSpeed) {
  // Column 0 has wind along one axis only, and the others have a 3-4-5 triangle. Row 2 lacks v
  // except in column 0, so the same two grids cover both kinds of wind and the missing case.
  Grid u = field([](int x, int) { return x == 0 ? 0.0f : 3.0f; }, "ugrd", "m/s");
  Grid v = field([](int x, int y) { return x == 0 ? 7.0f : (y == 2 ? kMiss : 4.0f); }, "vgrd", "m/s");
  Grid out;
  ASSERT_EQ(GridMath::windSpd(out, u, v), 1);
  EXPECT_STREQ(abbr(out), "wspd");
  EXPECT_STREQ(out.getUnits(), "m/s");
  EXPECT_FLOAT_EQ(out.getValue(1, 0), 5);
  EXPECT_FLOAT_EQ(out.getValue(0, 0), 7);
  EXPECT_EQ(out.getValue(1, 2), kMiss);

  struct Case {
    float u, v, want;
    const char* why;
  };
  const Case cases[] = {
      {0, 7, 7, "northerly along the axis"},
      {-6, 0, 6, "easterly along the axis"},
      {0, 0, 0, "calm"},
      {3, 4, 5, "oblique"},
      {kMiss, 4, kMiss, "no complete wind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid cu = field([&](int, int) { return c.u; });
    Grid cv = field([&](int, int) { return c.v; });
    EXPECT_FLOAT_EQ(GridMath::maxSpd(cu, cv), c.want);
  }
  // Winds along the axes in some cells and oblique ones elsewhere: the largest of all.
  EXPECT_FLOAT_EQ(GridMath::maxSpd(u, v), 7);
  Grid other = makeGrid(kOther, "vgrd", "m/s", Level(Level::PR, 500), [](int, int) { return 1.0f; });
  // maxSpd returns a speed, so it reports two different domains with the missing value, whereas
  // windSpd reports them with 0.
  EXPECT_EQ(GridMath::maxSpd(u, other), kMiss);
  EXPECT_EQ(GridMath::windSpd(out, u, other), 0);
}

// ---- Thermodynamic fields against the base formulas ----

TEST(GridMathThermo, DewPointMixingRatioPotentialTemperature) {
  // Temperatures in C, converted to K by the operations.
  Grid t = makeGrid(kSmall, "temp", "C", Level(Level::PR, 700), [](int x, int y) { return -20.0f + 5 * x + 3 * y; });
  // The humidity runs from 15 at (0, 0) to 89 at (3, 2), so it stays within a percentage at every
  // cell.
  Grid rh = makeGrid(kSmall, "rhum", "%", Level(Level::PR, 700), [](int x, int y) { return 15.0f + 20 * x + 7 * y; });
  rh.setValue(2, 1, kMiss);
  // Gives the expected temperature from the formula and not from the grid, because the operations
  // change the units of the grid they are given. Cell (3, 2) is 1 C, or 274.15 K.
  auto kelvin = [](int x, int y) { return -20.0f + 5 * x + 3 * y + 273.15f; };

  Grid out;
  // Each operation gets a fresh copy in C. Passing the same grid on would hand the next one values
  // already in K and leave its conversion untested.
  Grid tc = t;
  ASSERT_EQ(GridMath::dewTemp(out, tc, rh), 1);
  EXPECT_STREQ(tc.getUnits(), "K") << "the temperature converted in place";
  EXPECT_STREQ(abbr(out), "dewp");
  EXPECT_STREQ(out.getUnits(), "K");
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) {
      float want = x == 2 && y == 1 ? kMiss : Calc::dewTemp(kelvin(x, y), rh.getValue(x, y));
      EXPECT_NEAR(out.getValue(x, y), want, 1e-3) << x << "," << y;
    }

  tc = t;
  ASSERT_EQ(GridMath::mixRatio(out, tc, rh), 1);
  EXPECT_STREQ(abbr(out), "mrat");
  EXPECT_STREQ(out.getUnits(), "g/kg");
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) {
      // The mixing ratio is the one of the dew point, taken at the pressure of the grid's level,
      // here 700 mb.
      float want = x == 2 && y == 1 ? kMiss : Calc::mixRatio(Calc::dewTemp(kelvin(x, y), rh.getValue(x, y)), 700);
      EXPECT_NEAR(out.getValue(x, y), want, 1e-4) << x << "," << y;
    }

  tc = t;
  ASSERT_EQ(GridMath::potTemp(out, tc), 1);
  EXPECT_STREQ(abbr(out), "theta");
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_NEAR(out.getValue(x, y), Calc::potTemp(kelvin(x, y), 700), 1e-3);
}

TEST(GridMathThermo, PressureOnlyFromPressureLevels) {
  struct Case {
    Level level;
    bool ok;
    const char* why;
  };
  const Case cases[] = {
      {Level(Level::PR, 850), true, "850 mb"},
      {Level(Level::HAG, 2), false, "2 m above ground is no pressure"},
      {Level(Level::SFC, 0), false, "surface"},
      {Level(Level::PR, 1900), false, "the surface code of pressure levels"},
      {Level(Level::PR, 1950), false, "the tropopause code"},
      {Level(Level::PR, 2003), false, "surface index 3"},
      {Level(Level::PR, 850.0f, 700.0f), false, "a layer has no one pressure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid t = makeGrid(kSmall, "temp", "K", c.level, [](int, int) { return 280.0f; });
    Grid rh = makeGrid(kSmall, "rhum", "%", c.level, [](int, int) { return 50.0f; });
    Grid out = field([](int, int) { return 1.0f; });
    // The level refusals are reported on standard error, unlike the wrong-variable messages in the
    // next test, which go to standard output.
    std::string warned = ZOLTest::captureStderr([&] { EXPECT_EQ(GridMath::potTemp(out, t), c.ok ? 1 : 0); });
    if (c.ok) {
      EXPECT_NEAR(out.getValue(0, 0), Calc::potTemp(280, 850), 1e-3);
      // The same t can be used again because it is in K from the start, so no conversion changes
      // it.
      EXPECT_EQ(GridMath::mixRatio(out, t, rh), 1);
      EXPECT_NEAR(out.getValue(0, 0), Calc::mixRatio(Calc::dewTemp(280, 50), 850), 1e-4);
    } else {
      EXPECT_NE(warned.find("GridMath::potTemp"), std::string::npos) << warned;
      EXPECT_STREQ(out.getInfo(), "Before") << "out untouched";
      warned = ZOLTest::captureStderr([&] { EXPECT_EQ(GridMath::mixRatio(out, t, rh), 0); });
      EXPECT_NE(warned.find("GridMath::mixRatio"), std::string::npos) << warned;
    }
  }
}

// Refusals must return 0 and leave the output's description alone. A wrong variable also prints
// one line, while missing values or differing domains stay silent.
TEST(GridMathThermo, RefusalsAndMessages) {
  Grid t = makeGrid(kSmall, "temp", "K", Level(Level::PR, 850), [](int, int) { return 280.0f; });
  Grid rh = makeGrid(kSmall, "rhum", "%", Level(Level::PR, 850), [](int, int) { return 50.0f; });
  Grid z = field([](int, int) { return 1500.0f; });
  Grid spd = makeGrid(kSmall, "wspd", "m/s", Level(Level::HAG, 10), [](int, int) { return 8.0f; });
  // Right variable, units and level on another domain, so the domain is the only reason left to
  // refuse it.
  Grid farRh = makeGrid(kOther, "rhum", "%", Level(Level::PR, 850), [](int, int) { return 50.0f; });
  Grid empty;
  struct Case {
    const char* why;
    std::function<int(Grid&)> op;
    const char* message;  // on standard output, "" for none
  };
  const Case cases[] = {
      {"dewpoint of heights", [&](Grid& o) { return GridMath::dewTemp(o, z, rh); },
       "GridMath::dewpoint: not a temperature grid\n"},
      {"mixing ratio of heights", [&](Grid& o) { return GridMath::mixRatio(o, z, rh); },
       "GridMath::mixRatio: not a temperature grid\n"},
      {"mixing ratio without humidity", [&](Grid& o) { return GridMath::mixRatio(o, t, z); },
       "GridMath::mixRatio: not a rel humidity grid\n"},
      {"potential temperature of heights", [&](Grid& o) { return GridMath::potTemp(o, z); },
       "GridMath::potTemp: not a temperature grid\n"},
      {"wind chill of heights", [&](Grid& o) { return GridMath::windChill(o, "wchill", z, spd); },
       "GridMath::windChill: not a temperature grid\n"},
      {"wind chill without speed", [&](Grid& o) { return GridMath::windChill(o, "wchill", t, z); },
       "GridMath::windChill: not a wind speed grid\n"},
      {"showalter of heights", [&](Grid& o) { return GridMath::showalter(o, t, rh, z); },
       "GridMath::showalter: not a temperature grid\n"},
      {"dewpoint without values", [&](Grid& o) { return GridMath::dewTemp(o, t, empty); }, ""},
      {"dewpoint on two domains", [&](Grid& o) { return GridMath::dewTemp(o, t, farRh); }, ""},
      {"mixing ratio on two domains", [&](Grid& o) { return GridMath::mixRatio(o, t, farRh); }, ""},
      {"showalter on two domains", [&](Grid& o) { return GridMath::showalter(o, t, farRh, t); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid out = field([](int, int) { return 1.0f; });
    std::string said = ZOLTest::captureStdout([&] { EXPECT_EQ(c.op(out), 0); });
    // Compares the whole output, so an empty message also proves that nothing was printed.
    EXPECT_EQ(said, c.message);
    EXPECT_STREQ(out.getInfo(), "Before");
  }
  // A 1 x 1 humidity is a constant, as in the arithmetic.
  Grid out;
  Grid rh50 = constant(50, "rhum", "%");
  ASSERT_EQ(GridMath::dewTemp(out, t, rh50), 1);
  EXPECT_NEAR(out.getValue(3, 2), Calc::dewTemp(280, 50), 1e-3);
}

TEST(GridMathThermo, WindChillAndShowalter) {
  // Temperature and wind have different levels, 2 m and 10 m, and are still accepted together:
  // wind chill needs no pressure.
  Grid t = makeGrid(kSmall, "temp", "C", Level(Level::HAG, 2), [](int x, int y) { return -25.0f + 4 * x + 2 * y; });
  Grid spd = makeGrid(kSmall, "wspd", "kts", Level(Level::HAG, 10), [](int x, int) { return 4.0f + 10 * x; });
  // The name does two jobs: it selects the formula and becomes the variable of the result.
  for (const char* name : {"wchill", "wchill2"}) {
    SCOPED_TRACE(name);
    Grid tc = t, sc = spd, out;
    ASSERT_EQ(GridMath::windChill(out, name, tc, sc), 1);
    EXPECT_STREQ(abbr(out), name);
    EXPECT_STREQ(out.getUnits(), "K");
    EXPECT_STREQ(sc.getUnits(), "m/s");
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 4; x++) {
        float tk = -25.0f + 4 * x + 2 * y + 273.15f;
        // The speeds are 4, 14, 24 and 34 kts, or about 2.1 to 17.5 m/s, so the formulas are tried
        // from light to strong wind.
        float v = (4.0f + 10 * x) * 0.514444f;
        float want = std::string(name) == "wchill2" ? Calc::windChillTemp2(tk, v) : Calc::windChillTemp(tk, v);
        EXPECT_NEAR(out.getValue(x, y), want, 2e-3) << x << "," << y;
      }
  }

  // The 850 mb parcel: moist (condensing below 500 mb, lifted along the saturated adiabat above)
  // and nearly dry (condensing above 500 mb, lifted dry all the way).
  struct Case {
    float t850, rh850, t500;
    const char* why;
  };
  const Case cases[] = {
      {293, 80, 258, "moist parcel"},
      {288, 60, 250, "moist parcel, stable"},
      {300, 2, 255, "nearly dry parcel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid t850 = makeGrid(kSmall, "temp", "K", Level(Level::PR, 850), [&](int, int) { return c.t850; });
    Grid rh850 = makeGrid(kSmall, "rhum", "%", Level(Level::PR, 850), [&](int, int) { return c.rh850; });
    Grid t500 = makeGrid(kSmall, "temp", "K", Level(Level::PR, 500), [&](int, int) { return c.t500; });
    // Only the 500 mb temperature is missing here, and that alone must leave the index missing.
    t500.setValue(1, 1, kMiss);
    LclData lcl = Calc::lcl(c.t850, Calc::dewTemp(c.t850, c.rh850), 850);
    // The pressure at which the parcel condenses picks the path. Below 500 it is still dry on
    // reaching 500 mb, so its potential temperature fixes the result. Otherwise it follows the
    // saturated adiabat that passes through its condensation point.
    float parcel = lcl.pressure < 500 ? Calc::tempOnDryAd(Calc::potTemp(c.t850, 850), 500)
                                      : Calc::tempOnSatAd(Calc::thetaeOnSatAd(lcl.temperature, lcl.pressure), 500);
    Grid out;
    ASSERT_EQ(GridMath::showalter(out, t850, rh850, t500), 1);
    EXPECT_STREQ(abbr(out), "show");
    EXPECT_STREQ(out.getUnits(), "dC");
    // The index is the surroundings minus the parcel, so a parcel warmer than the air at 500 mb
    // gives a negative number.
    EXPECT_NEAR(out.getValue(0, 0), c.t500 - parcel, 1e-3);
    EXPECT_EQ(out.getValue(1, 1), kMiss);
  }
  // Air too cold for a condensation level gives no index rather than a dry lift from nowhere.
  Grid cold = makeGrid(kSmall, "temp", "K", Level(Level::PR, 850), [](int, int) { return 90.0f; });
  Grid humid = makeGrid(kSmall, "rhum", "%", Level(Level::PR, 850), [](int, int) { return 50.0f; });
  Grid t500 = makeGrid(kSmall, "temp", "K", Level(Level::PR, 500), [](int, int) { return 250.0f; });
  Grid out;
  // The call still succeeds with 1, because a cell without an index is a missing value and not a
  // refusal.
  ASSERT_EQ(GridMath::showalter(out, cold, humid, t500), 1);
  EXPECT_EQ(out.getValue(0, 0), kMiss);
  // The dry case really condenses above 500 mb.
  EXPECT_LT(Calc::lclPres(300, Calc::dewTemp(300, 2), 850), 500);
}

// ---- The dispatcher ----

// Slots for the table: two heights, temperature and humidity, winds, a latitude-longitude height
// field for the geostrophic winds.
const char* const kLatLon = "ll,40,-100,5,5,1,1";  // rows at 42 ... 38, column 2 at -100

// Same level as field, but on a grid whose row spacing is constant and whose column spacing
// shrinks with latitude, as the derivative checks need.
Grid llGrid(const char* var, const char* units, const CellFn& value) {
  return makeGrid(kLatLon, var, units, Level(Level::PR, 500), value);
}

TEST(GridMathProcess, EveryWord) {
  // Row 1 lies at latitude 41, so f41 is about 9.568. It is the whole expected absolute vorticity
  // when the wind is uniform.
  const double f41 = 14.584 * std::sin(41 * M_PI / 180);  // row 1
  // The column spacing at row 1, about 0.839, in the same unit as the row spacing of 1.11195 used
  // for ugeos below.
  const double xs41 = 1.11195 * std::cos(41 * M_PI / 180);
  // At the checked cell (1, 1) the two heights are 5511 and 1501, which the expected values below
  // are written from.
  auto heights = [](Grids& in) {
    in.addGrid(field([](int x, int y) { return float(5500 + 10 * x + y); }));
    in.addGrid(field([](int x, int) { return float(1500 + x); }));
  };
  // Humidity is a parameter, so the cases wrap this in a lambda of their own. The order matters:
  // temperature in the first slot, humidity in the second.
  auto temps = [](Grids& in, float rh) {
    in.addGrid(makeGrid(kSmall, "temp", "K", Level(Level::PR, 500), [](int, int) { return 260.0f; }));
    in.addGrid(makeGrid(kSmall, "rhum", "%", Level(Level::PR, 500), [&](int, int) { return rh; }));
  };
  // Winds on the latitude-longitude grid, uniform: no vorticity, no divergence.
  auto calm = [](Grids& in) {
    // Expecting exactly 0 from a uniform wind on a latitude-longitude grid means plain
    // differences, with no extra term for the curvature of the parallels.
    in.addGrid(llGrid("ugrd", "m/s", [](int, int) { return 10.0f; }));
    in.addGrid(llGrid("vgrd", "m/s", [](int, int) { return -5.0f; }));
  };
  struct Case {
    const char* text;
    std::function<void(Grids&)> fill;
    int answer;
    const char* var;
    float want;  // at column 1, row 1
    const char* why;
  };
  const Case cases[] = {
      {"valid", [](Grids& in) { in.addGrid(Grid()); in.addGrid(field([](int, int) { return 4.0f; })); }, 1, "hght", 4,
       "the first operand with values"},
      {"add", heights, 1, "add", 5511 + 1501, "a + b"},
      {"sum", [&](Grids& in) { heights(in); in.addGrid(field([](int, int) { return 1.0f; })); }, 1, "hght",
       5511 + 1501 + 1, "sum over the collection, out's variable kept"},
      {"avg", [&](Grids& in) { heights(in); in.addGrid(field([](int, int) { return 1.0f; })); }, 1, "avg",
       (5511 + 1501 + 1) / 3.0f, "mean over the collection"},
      {"sub", heights, 1, "diff", 5511 - 1501, "a - b"},
      {"mul", heights, 1, "mult", 5511.0f * 1501, "a * b"},
      {"div", heights, 1, "div", 5511.0f / 1501, "a / b"},
      {"max", heights, 1, "hght", 5511, "largest"},
      {"min", heights, 1, "hght", 1501, "smallest"},
      {"thick", heights, 1, "thick", 5511 - 1501, "thickness"},
      {"dewp", [&](Grids& in) { temps(in, 40); }, 1, "dewp", Calc::dewTemp(260, 40), "dew point"},
      {"mrat", [&](Grids& in) { temps(in, 40); }, 1, "mrat", Calc::mixRatio(Calc::dewTemp(260, 40), 500),
       "mixing ratio at 500 mb"},
      {"conv", calm, 1, "conv", 0, "convergence of two components"},
      {"conv", [&](Grids& in) { calm(in); in.addGrid(llGrid("q", "g/kg", [](int, int) { return 3.0f; })); }, 1,
       "conv", 0, "convergence times a scalar"},
      {"adv",
       [&](Grids& in) { calm(in); in.addGrid(llGrid("temp", "K", [](int x, int) { return 250.0f + 2 * x; })); }, 1,
       "adv", float(-10 * 2 / xs41), "advection of a temperature rising eastwards"},
      {"rvort", calm, 1, "rvort", 0, "relative vorticity"},
      {"avort", calm, 1, "avort", float(f41), "absolute vorticity: f"},
      {"ugeos", [&](Grids& in) { in.addGrid(llGrid("hght", "dam", [](int, int y) { return 550.0f - y; })); }, 1,
       "ugeos", float(-9.8 * (10 / 1.11195) / f41), "easterly where heights rise to the north"},
      {"vgeos", [&](Grids& in) { in.addGrid(llGrid("hght", "m", [](int x, int) { return 5500.0f + 10 * x; })); }, 1,
       "vgeos", float(9.8 * (10 / xs41) / f41), "southerly where heights rise to the east"},
      {"spd",
       [](Grids& in) {
         in.addGrid(field([](int, int) { return 3.0f; }, "ugrd", "m/s"));
         in.addGrid(field([](int, int) { return 4.0f; }, "vgrd", "m/s"));
       },
       1, "wspd", 5, "wind speed"},
      {"wchill",
       [](Grids& in) {
         in.addGrid(field([](int, int) { return 250.0f; }, "temp", "K"));
         in.addGrid(field([](int, int) { return 10.0f; }, "wspd", "m/s"));
       },
       1, "wchill", Calc::windChillTemp(250, 10), "wind chill"},
      {"wchill2",
       [](Grids& in) {
         in.addGrid(field([](int, int) { return 250.0f; }, "temp", "K"));
         in.addGrid(field([](int, int) { return 10.0f; }, "wspd", "m/s"));
       },
       1, "wchill2", Calc::windChillTemp2(250, 10), "wind chill, 2001 index"},
      {"theta", [&](Grids& in) { temps(in, 40); }, 1, "theta", Calc::potTemp(260, 500), "potential temperature"},
      {"show",
       [](Grids& in) {
         in.addGrid(makeGrid(kSmall, "temp", "K", Level(Level::PR, 850), [](int, int) { return 300.0f; }));
         in.addGrid(makeGrid(kSmall, "rhum", "%", Level(Level::PR, 850), [](int, int) { return 2.0f; }));
         in.addGrid(makeGrid(kSmall, "temp", "K", Level(Level::PR, 500), [](int, int) { return 255.0f; }));
       },
       1, "show", 255 - Calc::tempOnDryAd(Calc::potTemp(300, 850), 500), "Showalter index of a dry parcel"},
      // Texts around the words.
      {"sub-dz", heights, 1, "dz", 5511 - 1501, "a new name after the word"},
      {"-sub", heights, 0, "hght", 1, "a leading '-' is part of the word"},
      {"Sub", heights, 0, "hght", 1, "words are case-sensitive"},
      {"conv", [&](Grids& in) { calm(in); calm(in); }, 0, "hght", 1, "four slots: nothing computed"},
      {"dewp", heights, 0, "hght", 1, "the operation refuses"},
      {"valid", [](Grids& in) { in.addGrid(Grid()); in.addGrid(Grid()); }, 0, "hght", 1, "no operand has values"},
      {"add-sum", [](Grids& in) { in.addGrid(field([](int, int) { return 1.0f; })); }, 0, "hght", 1,
       "refused: no new name either"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Grids in;
    c.fill(in);
    // The reductions write into an out that has values already; the others replace it.
    Grid out = field([](int, int) { return 1.0f; });
    int answer = 0;
    std::string said = ZOLTest::captureStdout([&] { answer = GridMath::process(c.text, out, in); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_STREQ(abbr(out), c.var);
    // The tolerance grows with the expected value, since the product of the heights is over eight
    // million and a float cannot hold it to 1e-4. The fixed part covers the rows that expect 0.
    EXPECT_NEAR(out.getValue(1, 1), c.want, 2e-5 * std::fabs(c.want) + 1e-4);
    // The collection itself is left alone.
    if (std::string(c.text) == "ugeos") {
      // The expected wind is worked out in metres while this operand is in dam, so a conversion
      // done on the collection's own grid would show up here.
      EXPECT_STREQ(in.getGridPtr(0)->getUnits(), "dam");
    }
  }
}

TEST(GridMathProcess, GeostrophicWindOnTheEquatorIsMissing) {
  Grids in;
  // Three rows at latitudes 1, 0 and -1, so only the middle one lies on the equator.
  in.addGrid(makeGrid("ll,0,0,3,3,1,1", "hght", "m", Level(Level::PR, 500), [](int, int y) { return 5500.0f - y; }));
  Grid out;
  // One row without a result does not make the operation fail.
  ASSERT_EQ(GridMath::process("ugeos", out, in), 1);
  EXPECT_EQ(out.getValue(1, 1), kMiss) << "f is 0 on the equator";
  // Row 0 is an edge row and must still get a wind, so the missing value is confined to where f is
  // 0.
  EXPECT_NE(out.getValue(1, 0), kMiss);
}

}  // namespace
