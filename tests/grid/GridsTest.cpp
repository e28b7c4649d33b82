// Grid collections: slots and their bounds, growth, selectors and values of slot grids.
#include <gtest/gtest.h>

#include <string>

#include "base/Const.h"
#include "base/FloatArray.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grids.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// Runs a slot collection through its calls and compares return values, count, capacity and slot
// contents with fixed expectations. Two numbers govern it: the count, one past the highest slot
// given something, and the capacity, which bounds the slot indexes. The add calls append at the
// count and grow a full collection, while the calls that take a slot index refuse one outside the
// capacity. Storing a grid raises the slot's flag; storing a selector does not. Each test builds
// its own collection, so none depends on another having run.
constexpr float M = float(Const::MISS);

Grid constant(float v) {
  Grid g(1, 1);
  g.setValue(0, 0, v);
  return g;
}

// Sets time and the first var entry; the other fields keep the defaults of GridSpec.
GridSpec selector(int time, int var) {
  GridSpec s;
  s.time = time;
  s.var[0] = var;
  return s;
}

TEST(Grids, SlotsBeyondTheCountAndBeyondTheCapacity) {
  Grids gs;
  EXPECT_EQ(gs.getMax(), 20);
  EXPECT_EQ(gs.getNum(), 0);
  GridSpec s = selector(1, 11);
  EXPECT_EQ(gs.setSpec(0, s), 1);
  EXPECT_EQ(gs.getNum(), 1);
  // Writing slot 5 lifts the count from 1 to 6, so slots 1 to 4 are counted although nothing was
  // put in them.
  EXPECT_EQ(gs.setSpec(5, s), 1);
  EXPECT_EQ(gs.getNum(), 6);
  EXPECT_EQ(gs.setGrid(25, Grid()), 0);
  // 20 is the first index past the capacity. setSpec does not grow the collection, unlike addSpec.
  EXPECT_EQ(gs.setSpec(20, s), 0);
  EXPECT_EQ(gs.setSpec(-1, s), 0);
  EXPECT_EQ(gs.getNum(), 6);
  EXPECT_FALSE(gs.isSet(5));  // a selector alone sets no flag
}

TEST(Grids, AddGridGrowsByTenWhenFull) {
  Grids gs;
  // Each grid holds its own index as value, so a grid that lands in the wrong slot during growth
  // is noticed below.
  for (int i = 0; i < 20; i++) ASSERT_EQ(gs.addGrid(constant(float(i))), 1);
  EXPECT_EQ(gs.getMax(), 20);
  ASSERT_EQ(gs.addGrid(constant(20)), 1);
  EXPECT_EQ(gs.getMax(), 30);
  EXPECT_EQ(gs.getNum(), 21);
  for (int i = 0; i <= 20; i++) {
    EXPECT_TRUE(gs.isSet(i));
    EXPECT_EQ(gs.getValue(i, 0, 0), float(i));  // the grids moved over whole
  }
  EXPECT_FALSE(gs.isSet(21));
}

TEST(Grids, AddSpecAnswersTheSlot) {
  Grids gs(2);
  EXPECT_EQ(gs.addSpec(selector(1, 11)), 0);
  EXPECT_EQ(gs.addSpec(selector(2, 11)), 1);
  EXPECT_EQ(gs.addSpec(selector(3, 11)), 2);
  // The third selector found both slots taken, so the capacity went from 2 to 2 + 10 = 12.
  EXPECT_EQ(gs.getMax(), 12);
  EXPECT_EQ(gs.getSpec(2).time, 3);
  EXPECT_EQ(gs.getSpec(0).time, 1);
  GridSpec s;
  EXPECT_EQ(gs.getSpec(12, s), 0);
  EXPECT_FALSE(gs.getSpec(-1).isSet());
}

TEST(Grids, ResizeNeverDropsSlotsInUse) {
  Grids gs(5);
  for (int i = 0; i < 4; i++) gs.addGrid(constant(float(i)));
  // Four slots are in use, so 3 is refused and the capacity stays 5, while 4 just fits and is
  // accepted.
  EXPECT_EQ(gs.resize(3), 0);
  EXPECT_EQ(gs.getMax(), 5);
  EXPECT_EQ(gs.getValue(3, 0, 0), 3);
  EXPECT_EQ(gs.resize(4), 1);
  EXPECT_EQ(gs.getMax(), 4);
  EXPECT_EQ(gs.getValue(3, 0, 0), 3);
  EXPECT_EQ(gs.resize(8), 1);
  EXPECT_FALSE(gs.isSet(4));
  EXPECT_TRUE(gs.isSet(3));
}

TEST(Grids, InitEmptiesAndSetSizeDiscards) {
  Grids gs(3);
  gs.addGrid(constant(1));
  gs.addSpec(selector(1, 11));
  // init clears both kinds of content, the grid in slot 0 and the selector in slot 1, but keeps
  // the capacity of 3.
  gs.init();
  EXPECT_EQ(gs.getNum(), 0);
  EXPECT_EQ(gs.getMax(), 3);
  EXPECT_FALSE(gs.isSet(0));
  EXPECT_FALSE(gs.getSpec(1).isSet());
  EXPECT_FALSE(gs.getGridPtr(0)->isData());
  gs.addGrid(constant(1));
  gs.setSize(7);
  EXPECT_EQ(gs.getMax(), 7);
  EXPECT_EQ(gs.getNum(), 0);
  EXPECT_FALSE(gs.isSet(0));
  // setNum clamps to the range 0 to capacity: 50 becomes 7 and -3 becomes 0.
  gs.setNum(50);
  EXPECT_EQ(gs.getNum(), 7);
  gs.setNum(-3);
  EXPECT_EQ(gs.getNum(), 0);
}

TEST(Grids, AnEmptyCollectionGrowsFromNothing) {
  Grids gs(0);
  EXPECT_EQ(gs.getMax(), 0);
  // An index call cannot grow even an empty collection. addSpec can, and its 0 here is the slot
  // used, not a refusal.
  EXPECT_EQ(gs.setGrid(0, Grid()), 0);
  EXPECT_EQ(gs.addSpec(selector(1, 1)), 0);
  EXPECT_EQ(gs.getMax(), 10);
}

TEST(Grids, ValuesOfSlotGrids) {
  Grids gs;
  // The values depend on the first index alone, 2 at 0 and 4 at 1, so the cell centre must
  // interpolate to 3.
  Grid g(2, 2);
  g.setValue(1, 0, 4);
  g.setValue(0, 0, 2);
  g.setValue(0, 1, 2);
  g.setValue(1, 1, 4);
  gs.addGrid(g);
  gs.addGrid(constant(7));
  EXPECT_EQ(gs.getValue(0, 1, 0), 4);
  EXPECT_FLOAT_EQ(gs.getValue(0, GridPoint(0.5f, 0.5f)), 3);
  EXPECT_EQ(gs.getValue(1, 5, 5), 7);  // a constant for every cell
  // A slot outside the capacity reads as 0, not as the missing value.
  EXPECT_EQ(gs.getValue(-1, 0, 0), 0.0f);
  EXPECT_EQ(gs.getValue(20, GridPoint(0, 0)), 0.0f);
  EarthPoint p;
  EXPECT_EQ(gs.getValue(-1, p), 0.0f);
  EXPECT_EQ(gs.setValue(0, 0, 0, 9), 1);
  EXPECT_EQ(gs.getValue(0, 0, 0), 9);
  EXPECT_EQ(gs.setValue(0, 2, 0, 9), 0);
  EXPECT_EQ(gs.setValue(-1, 0, 0, 9), 0);
  FloatArray a;
  // The 99 must be gone after the call: the array ends up with one entry per counted slot, two
  // here.
  a.add(99);
  EXPECT_EQ(gs.getValue(p, a), 1);
  EXPECT_EQ(a.getNum(), 2);
  EXPECT_EQ(a.get(0), M);  // an unset earth point has no grid point
  EXPECT_EQ(gs.getProj(0), DomainVal::XY);
  EXPECT_EQ(gs.getProj(-1), Const::MISS);
  EXPECT_EQ(gs.getDomainVal(40).proj, Const::MISS);
}

TEST(Grids, AllocDataFillsOnlyGridsWithoutValues) {
  Grids gs(3);
  Grid sized;
  sized.setSize(2, 1);
  gs.addGrid(sized);
  gs.addGrid(constant(5));
  EXPECT_EQ(gs.allocData(), 1);
  EXPECT_TRUE(gs.getGridPtr(0)->isData());
  // Newly allocated cells hold the missing value, while the grid in slot 1 keeps its 5.
  EXPECT_EQ(gs.getValue(0, 1, 0), M);
  EXPECT_EQ(gs.getValue(1, 0, 0), 5);
  Grid unsized;
  gs.addGrid(unsized);
  EXPECT_EQ(gs.allocData(), 0);  // a grid without a size gets none
}

TEST(Grids, DomainAndLabels) {
  Grids gs(4);
  gs.addGrid(constant(1));
  Domain d;
  d.set(3, 3);
  EXPECT_EQ(gs.setDomain(d), 1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(gs.getGridPtr(i)->getNx(), 3);  // every slot of the capacity
  EXPECT_EQ(gs.setDatim("12Z 25 DEC 08"), 1);
  EXPECT_STREQ(gs.getGridPtr(0)->getDatim(), "12Z 25 DEC 08");
  EXPECT_STREQ(gs.getGridPtr(1)->getDatim(), "");  // beyond the count
  // Slot 3 lies beyond the count of 1 but inside the capacity of 4, and the capacity is the bound
  // here.
  EXPECT_EQ(gs.setInfo(3, "x"), 1);
  EXPECT_EQ(gs.setInfo(4, "x"), 0);
  EXPECT_EQ(gs.setDatim(-1, "x"), 0);
  Date day(2008, 12, 25, 12, 0, 0);
  EXPECT_EQ(gs.setDate(9, day), 0);
  EXPECT_EQ(gs.setDate(0, day), 1);
  EXPECT_EQ(gs.getGridPtr(0)->getDate().day, 25);
}

TEST(Grids, VarSpecsOfSlots) {
  Grids gs(2);
  VarSpec v;
  v.setFormat("cf");
  EXPECT_EQ(gs.setVar(1, v), 1);
  EXPECT_EQ(gs.setVar(2, v), 0);
  VarSpec out;
  EXPECT_EQ(gs.getVarSpec(1, out), 1);
  EXPECT_STREQ(out.format, "cf");
  EXPECT_EQ(gs.getVarSpec(-1, out), 0);
  EXPECT_STREQ(gs.getVarSpec(5).format, "");
  EXPECT_STREQ(gs.getSpecUnits(5), "");
}

TEST(Grids, StoredSelectorsAreTheWantedOnes) {
  Grids gs;
  gs.addSpec(selector(1, 11));
  gs.addSpec(selector(1, 52));
  // A missing time in a stored selector fits any wanted time. Wanted (6, 52) therefore fails on
  // slot 1, whose time is 1, and is answered by slot 2.
  gs.addSpec(selector(Const::MISS, 52));
  EXPECT_TRUE(gs.equal(1, selector(1, 52)));
  EXPECT_FALSE(gs.equal(0, selector(1, 52)));
  EXPECT_FALSE(gs.equal(0, GridSpec()));  // a field that says nothing fits no wanted selector
  EXPECT_FALSE(gs.equal(25, selector(1, 52)));
  // The search answers the first slot that fits, so slot 1 wins although the open time of slot 2
  // would fit too.
  EXPECT_EQ(gs.equal(selector(1, 52)), 1);
  EXPECT_EQ(gs.equal(selector(6, 52)), 2);
  EXPECT_EQ(gs.equal(selector(6, 16)), -1);
  EXPECT_TRUE(gs.isVarSet(0));
  EXPECT_FALSE(gs.isVarSet(3));
  EXPECT_TRUE(gs.isVarSet());
  // Three selectors are stored, yet no grid is, so no slot counts as set.
  EXPECT_EQ(gs.getNumSet(), 0);
}

TEST(Grids, PrintOfASlotOutsideTheCapacity) {
  Grids gs(2);
  EXPECT_EQ(gs.print(2), 0);
  EXPECT_EQ(gs.print(-1), 0);
  std::string out = ZOLTest::captureStdout([&] { gs.print(1); });
  // rfind with start position 0 tests for a prefix, leaving the rest of the line unchecked.
  EXPECT_EQ(out.rfind("Grid[1] 0 - n: -9999", 0), 0u) << out;
  gs.addGrid(constant(3));
  out = ZOLTest::captureStdout([&] { gs.printStats(); });
  EXPECT_EQ(out, "Grid[0]  - Size: 1 1\nMax: 3.000000 Min: 3.000000 Ave: 3.000000\n");
}

}  // namespace
