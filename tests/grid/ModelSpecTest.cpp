// Model descriptions from "model.lup": layout, entries, grid numbers and the refused layouts.
#include "grid/ModelSpec.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::ModelSpec;
using ZOL::Zol;

namespace {

// Lays out a small model table on disk before each test, has ModelSpec look a model up in it and
// compares the resulting record field by field. The tests share these rows and pick them by the
// first word, so a changed row can alter what another test sees. Good rows fill the layout and the
// entry list, while rows with an unusable count or grid number must leave the record at its
// defaults.
const char* const kTable =
    "# model layout conventions\n"
    "ruc4 2x2 a,b#236,c\n"
    "three3 3 a,b,c\n"
    "three1 1 a,b,c\n"
    "zero 0 a,b\n"
    "zerorows 2x0 a,b\n"
    "negative -1 a,b\n"
    "many 4x3 a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14\n"
    "long 1 abcdefghijklmnopqrstuvwxyz#212\n"
    "alpha onlyhere\n"
    "nolist 2x3\n"
    "dup 1 first\n"
    "dup 1 second\n"
    "hash 1 #x,y#,z#abc,,w#-5\n"
    "Ruc4 1 other\n"
    "wrap2 4294967298 a,b\n"
    "wrapbig 99999999999 a\n"
    "wraprows 2x4294967297 a,b\n"
    "wrapboth 4294967295x4294967295 a\n"
    "wrapneg -4294967294 a\n"
    "wrapgrid 1 a,b#4294967532\n";

// An expected entry: the name after any cut, the grid number or Zol::MISS when the text gives
// none, and the column and row in the layout.
struct Item {
  const char* name;
  int grid, x, y;
};

class ModelSpecTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
  // table.
  void SetUp() override {
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("model.lup"), kTable));
  }
  // The count is asserted first because the loop indexes m.items by the expected size. A fatal
  // failure leaves only this helper, and the caller goes on with its next case.
  static void expectItems(const ModelSpec& m, const std::vector<Item>& items) {
    ASSERT_EQ(m.num, (int)items.size());
    for (size_t i = 0; i < items.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_STREQ(m.items[i].name, items[i].name);
      EXPECT_EQ(m.items[i].grid, items[i].grid);
      EXPECT_EQ(m.items[i].x, items[i].x);
      EXPECT_EQ(m.items[i].y, items[i].y);
    }
  }
  ZOLTest::TableDir dir;
};

// Entry i stands at column i % nx and row i / nx: in "ruc4" with two columns, entry 2 ("c") lands
// at 0,1. The row count does not bound this, as "three1" has ny 1 and still places entries in rows
// 1 and 2.
TEST_F(ModelSpecTest, ReadsLayoutAndEntries) {
  struct Case {
    const char* model;
    int nx, ny;
    std::vector<Item> items;
    const char* why;
  };
  const int M = Zol::MISS;
  const Case cases[] = {
      {"ruc4", 2, 2, {{"a", M, 0, 0}, {"b", 236, 1, 0}, {"c", M, 0, 1}}, "NxM layout filled row by row"},
      {"three3", 3, 1, {{"a", M, 0, 0}, {"b", M, 1, 0}, {"c", M, 2, 0}}, "single count: one row"},
      {"three1", 1, 1, {{"a", M, 0, 0}, {"b", M, 0, 1}, {"c", M, 0, 2}}, "one column wraps every entry"},
      {"long", 1, 1, {{"abcdefghijklmnopqrs", 212, 0, 0}}, "name cut to 19, grid read from the full text"},
      {"nolist", 2, 3, {}, "a layout without a list has no entries"},
      {"dup", 1, 1, {{"first", M, 0, 0}}, "the first line of a model wins"},
      {"hash", 1, 1, {{"#x", M, 0, 0}, {"y", M, 0, 1}, {"z", M, 0, 2}, {"", M, 0, 3}, {"w", -5, 0, 4}},
       "'#' first is part of the name; no number after '#' is no grid; empty fields count"},
      {"Ruc4", 1, 1, {{"other", M, 0, 0}}, "names compare with case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ModelSpec m(c.model);
    // The constructor has already looked the model up, so this second look-up must start the entry
    // list afresh rather than append to it.
    EXPECT_EQ(m.set(c.model), 1);
    EXPECT_STREQ(m.name, c.model);
    EXPECT_EQ(m.nx, c.nx);
    EXPECT_EQ(m.ny, c.ny);
    // The record's own grid stays missing even where an entry carries one, as "b#236" does.
    EXPECT_EQ(m.grid, M);
    expectItems(m, c.items);
  }
}

// A failed look-up still records the name that was asked for, and leaves a 1x1 layout without
// entries.
TEST_F(ModelSpecTest, AbsentModelKeepsDefaults) {
  struct Case {
    const char* model;
    const char* why;
  };
  const Case cases[] = {
      {"onlyhere", "a name that stands only as a second word"},
      {"nosuch", "no line"},
      {"ruc", "a prefix of a name is not the name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ModelSpec m;
    EXPECT_EQ(m.set(c.model), 0);
    EXPECT_STREQ(m.name, c.model);
    EXPECT_EQ(m.num, 0);
    EXPECT_EQ(m.nx, 1);
    EXPECT_EQ(m.ny, 1);
  }
}

TEST_F(ModelSpecTest, MissingTableAnswersZero) {
  Zol::setDatabasePath((dir.path() + "/nowhere").c_str());
  // The capture surrounds the constructor because that is where the look-up takes place.
  testing::internal::CaptureStderr();
  ModelSpec m("ruc4");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no message for a missing table";
  EXPECT_EQ(m.num, 0);
  EXPECT_STREQ(m.name, "ruc4");
}

TEST_F(ModelSpecTest, LayoutOfNoColumnsOrRowsIsRefused) {
  for (const char* model : {"zero", "zerorows", "negative"}) {
    SCOPED_TRACE(model);
    ModelSpec m;
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.set(model), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // A refused layout returns 0 just as an absent model does; only the message tells the two
    // apart.
    EXPECT_NE(err.find("ModelSpec: Bad layout for model"), std::string::npos) << err;
    EXPECT_STREQ(m.name, model);
    EXPECT_EQ(m.num, 0);
    EXPECT_EQ(m.nx, 1);
    EXPECT_EQ(m.ny, 1);
  }
}

TEST_F(ModelSpecTest, NumbersBeyondTheIntegerRangeAreRefusedAsWritten) {
  // Read as "%d", each would wrap into a believable layout or grid number (4294967298 into 2 columns,
  // 99999999999 into 1215752191, 4294967295 into -1, 4294967532 into grid 236). The line is
  // refused, and the message quotes the text as the table has it.
  struct Case {
    const char* model;
    const char* message;
    const char* why;
  };
  // Wrapping drops multiples of 4294967296: 4294967532 - 4294967296 = 236, and -4294967294 +
  // 4294967296 = 2. The line end in each message pins the end of the quoted text, so a number with
  // further digits would not match.
  const Case cases[] = {
      {"wrap2", "ModelSpec: Bad layout for model wrap2: 4294967298\n", "columns that would read as 2"},
      {"wrapbig", "ModelSpec: Bad layout for model wrapbig: 99999999999\n", "columns that would read as 1215752191"},
      {"wraprows", "ModelSpec: Bad layout for model wraprows: 2x4294967297\n", "rows that would read as 1"},
      {"wrapboth", "ModelSpec: Bad layout for model wrapboth: 4294967295x4294967295\n", "not -1x-1"},
      {"wrapneg", "ModelSpec: Bad layout for model wrapneg: -4294967294\n", "below the range: not 2"},
      {"wrapgrid", "ModelSpec: Grid number out of range for model wrapgrid: b#4294967532\n",
       "a grid number that would read as 236"},
      {"zero", "ModelSpec: Bad layout for model zero: 0\n", "a count of no columns, as written"},
      {"zerorows", "ModelSpec: Bad layout for model zerorows: 2x0\n", "no rows, as written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ModelSpec m;
    std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(m.set(c.model), 0); });
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_STREQ(m.name, c.model);
    // For "wrapgrid" the entry "a" is good and only "b" is out of range, yet the whole line is
    // refused and no entry is kept.
    EXPECT_EQ(m.num, 0);
    EXPECT_EQ(m.nx, 1);
    EXPECT_EQ(m.ny, 1);
    EXPECT_EQ(m.items[0].grid, Zol::MISS);
  }
}

// Surplus entries bring a warning, not a refusal, so set still returns 1. The last one kept has
// index 11, which in four columns gives x = 11 % 4 = 3 and y = 11 / 4 = 2, the last cell of 4x3.
TEST_F(ModelSpecTest, MoreEntriesThanTheRecordHoldsAreCut) {
  ModelSpec m;
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.set("many"), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("14 entries, only the first 12"), std::string::npos) << err;
  ASSERT_EQ(m.num, ModelSpec::kMaxItems);
  EXPECT_STREQ(m.items[0].name, "a1");
  EXPECT_STREQ(m.items[11].name, "a12");
  EXPECT_EQ(m.items[11].x, 3);
  EXPECT_EQ(m.items[11].y, 2);
}

// An entry without a grid number prints the raw missing value -9999, and the position is printed
// column first.
TEST_F(ModelSpecTest, PrintsNameLayoutAndEntries) {
  ModelSpec m("ruc4");
  std::string out = ZOLTest::captureStdout([&] { m.print(); });
  EXPECT_EQ(out,
            "Name: ruc4\n"
            "Size: 2x2\n"
            "  a -9999 - 0,0\n"
            "  b 236 - 1,0\n"
            "  c -9999 - 0,1\n");
}

}  // namespace
