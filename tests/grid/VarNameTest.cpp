// Variable names: look-ups in variable.lup through the database path and the cache of rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/String.h"
#include "base/Zol.h"
#include "grid/VarName.h"
#include "grid/Variable.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// Every test starts with an empty temporary directory in front of the fixture table on the path,
// so look-ups reach the fixture table until writeTable puts another one before it. To show that an
// answer comes from the cache, a test loads rows, calls removeTable and narrows the path to the
// temporary directory alone. After that no table can be opened, and a row that still answers must
// have been kept in memory.
class VarNameTest : public testing::Test {
protected:
  void SetUp() override {
    // The fixture directory after a directory without the table: the path is searched in order.
    path = tmp.path() + ":" + ZOLTest::testData("grid/lookup");
    Zol::setDatabasePath(path.c_str());
  }
  // The database path is set through a static call and outlives the fixture object, so without
  // this step the next test would begin with a path that names this test's temporary directory.
  void TearDown() override { Zol::setDatabasePath(""); }

  // A table of its own in the temporary directory, which comes first on the path.
  void writeTable(const std::string& text) { ASSERT_TRUE(ZOLTest::writeFile(tmp.file("variable.lup"), text)); }
  // The result of the removal is ignored, so a missing table does not fail the test here.
  void removeTable() { std::remove(tmp.file("variable.lup").c_str()); }

  ZOLTest::TempDir tmp;
  std::string path;
};

// n rows "i vi Variable i" for i = 1 to n.
std::string rows(int n) {
  std::string t = "# generated\n";
  // For n = 2 the rows are "1 v1 Variable 1" and "2 v2 Variable 2", so index, abbreviation and
  // long name can each be worked out from i.
  for (int i = 1; i <= n; i++) t += std::to_string(i) + " v" + std::to_string(i) + " Variable " + std::to_string(i) + "\n";
  return t;
}

}  // namespace

TEST_F(VarNameTest, LooksUpByIndexAndAbbreviation) {
  // One object serves all the cases. The first look-up of a row has to read the file and the
  // following ones may use the cached row, so both ways must give the same answer.
  VarName vn;
  struct Case {
    int ind;
    const char* abbr;
    const char* why;
  };
  const Case cases[] = {
      {11, "tmpc", "a row with an alternative code"},
      {7, "hght", "the first row"},
      {52, "rhum", "a row after a blank line"},
      {33, "uwnd", "a row with five codes"},
      {1008, "apcp2", "a GRIB2 fallback index"},
      {70, "mslp", "the row after two refused rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(std::string(vn.get(c.ind).get()), c.abbr);
    EXPECT_EQ(vn.get(c.abbr), c.ind);
    String out;
    EXPECT_EQ(vn.get(c.ind, out), 1);
    EXPECT_STREQ(out.get(), c.abbr);
    EXPECT_STREQ(vn.getAbbr(c.ind).get(), c.abbr);
  }
  EXPECT_STREQ(vn.get(12).get(), "") << "alternative codes are not looked up";
  EXPECT_EQ(vn.get("nothere"), -1);
  // The text is filled beforehand so that a failed look-up has to clear it; an untouched output
  // would still read "stale".
  String out("stale");
  EXPECT_EQ(vn.get(4242, out), 0);
  EXPECT_STREQ(out.get(), "");
}

TEST_F(VarNameTest, RowsOfTheTable) {
  // searchFile is static and needs no VarName object, so these checks see the rows as the file
  // gives them, without a cache in between.
  VarNameItem item = VarName::searchFile("uwnd");
  EXPECT_STREQ(item.abbr, "uwnd");
  EXPECT_STREQ(item.name, "U wind component");
  const int codes[] = {33, 34, 35, 36, 37};
  for (int i = 0; i < 5; i++) EXPECT_EQ(item.getInd(i), codes[i]);
  // A position after the last code and a negative one both answer 0, so callers of getInd do not
  // meet the -9999 that marks unused places in the ind array itself.
  EXPECT_EQ(item.getInd(5), 0);
  EXPECT_EQ(item.getInd(-1), 0);
  std::string out = ZOLTest::captureStdout([&] { item.print(); });
  EXPECT_EQ(out, "a: uwnd n: U wind component i: 33[34,35,36,37]\n");

  item = VarName::searchFile("tmpc");
  EXPECT_EQ(item.ind[0], 11);
  EXPECT_EQ(item.ind[1], 12);
  // The row has two codes, 11 and 12, and the place after them holds the missing value, which ends
  // the list.
  EXPECT_EQ(item.ind[2], -9999);
  EXPECT_STREQ(item.name, "Temperature");
  EXPECT_EQ(ZOLTest::captureStdout([&] { item.print(); }), "a: tmpc n: Temperature i: 11[12]\n");

  EXPECT_EQ(VarName::searchFile("TMPC").ind[0], -9999) << "the file compares with case";
  EXPECT_EQ(VarName::searchFile("").ind[0], -9999);
  EXPECT_EQ(VarName::searchFile(nullptr).ind[0], -9999);

  // Refused rows: an abbreviation longer than its 9 characters is never cut into another one, and a
  // code beyond 32 bits never wraps.
  testing::internal::CaptureStderr();
  // The word asked for has exactly 9 characters, a full field. Finding it would mean that a longer
  // abbreviation had been shortened to fit and now answers for a name that is not in the table.
  EXPECT_EQ(VarName::searchFile("abbreviat").ind[0], -9999);
  VarName vn;
  EXPECT_STREQ(vn.get(99).get(), "");
  EXPECT_EQ(vn.get("big"), -1);
  // The capture spans all three look-ups above, so this text may hold several warnings; the check
  // needs only one of them.
  std::string warn = testing::internal::GetCapturedStderr();
  EXPECT_NE(warn.find("VarName: line refused"), std::string::npos);

  String label;
  EXPECT_EQ(VarName::makeLabel("tmpc", "K", label), 1);
  EXPECT_STREQ(label.get(), "Temperature [K]");
  // Without units the brackets and the blank before them are left out.
  VarName::makeLabel("rhum", "", label);
  EXPECT_STREQ(label.get(), "Relative humidity");
  // An unknown abbreviation is not put in place of the long name: the name part stays empty and
  // only the units follow.
  VarName::makeLabel("nothere", "K", label);
  EXPECT_STREQ(label.get(), " [K]");
}

TEST_F(VarNameTest, FillsItemsAndVariables) {
  VarName vn;
  VarNameItem item;
  EXPECT_EQ(vn.get(61, item), 1);
  EXPECT_STREQ(item.abbr, "apcp");
  EXPECT_EQ(vn.get("rhum", item), 1);
  EXPECT_EQ(item.ind[0], 52);
  EXPECT_EQ(vn.get("averyverylongname", item), 0);
  EXPECT_STREQ(item.abbr, "averyvery") << "the abbreviation asked for, cut to its field";
  // The item still holds data from earlier calls, so the missing index shows that a failed look-up
  // resets it.
  EXPECT_EQ(vn.get(4242, item), 0);
  EXPECT_EQ(item.ind[0], -9999);

  // The variable is given an abbreviation and units first, so anything the look-up fails to reset
  // would show up below.
  Variable v("stale");
  v.setUnits("K");
  EXPECT_EQ(vn.get("tmpc", v), 1);
  EXPECT_EQ(v.ind, 11);
  EXPECT_STREQ(v.abbr, "tmpc");
  EXPECT_STREQ(v.name, "Temperature");
  EXPECT_STREQ(v.units, "") << "the variable is reset first";
  // The row for tmpc was loaded by the look-up above. This overload still refuses the capitals,
  // unlike the one that returns an index, which accepts them once the row is cached.
  EXPECT_EQ(vn.get("TMPC", v), 0) << "by abbreviation with case, also in the cache";
  EXPECT_STREQ(v.abbr, "TMPC");
  EXPECT_EQ(v.ind, -9999);
  EXPECT_EQ(vn.get(7, v), 1);
  EXPECT_EQ(v.ind, 7);
  EXPECT_STREQ(v.name, "Geopotential height");
  EXPECT_EQ(vn.get(4242, v), 0);
  EXPECT_EQ(v.ind, -9999);
}

TEST_F(VarNameTest, CacheServesLookupsWithoutTheFile) {
  writeTable("11,12 tmpc Temperature\n");
  VarName vn;
  // This must come before the look-up in small letters: with an empty cache the file decides and
  // refuses, while the same call after "tmpc" is loaded answers 11.
  EXPECT_EQ(vn.get("TMPC"), -1) << "the file compares with case";
  EXPECT_EQ(vn.get("tmpc"), 11);
  EXPECT_EQ(vn.get("TMPC"), 11) << "the cache compares without case";
  // The first row found sits in the first place of the cache, so the refused look-up before it has
  // not used up a place.
  EXPECT_EQ(vn.vname[0].ind[0], 11);
  EXPECT_EQ(vn.vname[0].ind[1], 12);
  EXPECT_EQ(vn.vname[0].ind[2], -9999);
  EXPECT_STREQ(vn.vname[0].name, "Temperature");
  removeTable();
  // Removing the table is not enough, because the fixture directory is still on the path and would
  // answer instead.
  Zol::setDatabasePath(tmp.path().c_str());
  testing::internal::CaptureStderr();
  EXPECT_STREQ(vn.get(11).get(), "tmpc");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a cached row reads no file";
  testing::internal::CaptureStderr();
  // Index 52 is in the fixture table but was not loaded here, so the look-up has to try the file
  // and reports that it cannot be opened.
  EXPECT_STREQ(vn.get(52).get(), "");
  std::string warn = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warn, "VarName: Unable to open file: " + tmp.path() + "/variable.lup\n");
}

TEST_F(VarNameTest, LeastRecentlyUsedRowGivesWay) {
  // One row more than the 40 the cache holds, so that loading the last one must push out exactly
  // one other.
  writeTable(rows(41));
  VarName vn;
  for (int i = 1; i <= 40; i++) ASSERT_STREQ(vn.get(i).get(), ("v" + std::to_string(i)).c_str());
  EXPECT_STREQ(vn.get(1).get(), "v1");  // used again: v2 is now the oldest
  EXPECT_STREQ(vn.get(41).get(), "v41");
  removeTable();
  Zol::setDatabasePath(tmp.path().c_str());
  testing::internal::CaptureStderr();
  // Row 1 was loaded first but used again, row 3 is next in age after row 2, and row 41 is the
  // newcomer; all three must still be there.
  EXPECT_STREQ(vn.get(1).get(), "v1");
  EXPECT_STREQ(vn.get(3).get(), "v3");
  EXPECT_STREQ(vn.get(41).get(), "v41");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_STREQ(vn.get(2).get(), "") << "the least recently used row was replaced";
  // Called to end the capture; the warning about the missing table is expected and its text does
  // not matter.
  testing::internal::GetCapturedStderr();
}

TEST_F(VarNameTest, FailedLoadKeepsEveryLiveRow) {
  writeTable(rows(40));
  VarName vn;
  for (int i = 1; i <= 40; i++) ASSERT_STREQ(vn.get(i).get(), ("v" + std::to_string(i)).c_str());
  // The cache is full at this point. If a place were cleared before the row is found, these two
  // failed look-ups would cost live rows, and the loop below would miss them.
  EXPECT_STREQ(vn.get(999).get(), "");
  EXPECT_EQ(vn.get("nothere"), -1);
  removeTable();
  Zol::setDatabasePath(tmp.path().c_str());
  testing::internal::CaptureStderr();
  for (int i = 1; i <= 40; i++) EXPECT_STREQ(vn.get(i).get(), ("v" + std::to_string(i)).c_str()) << i;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "all 40 rows answer from the cache";
}

TEST_F(VarNameTest, AnswersAreCopiesNotPointersIntoTheCache) {
  writeTable(rows(80));
  VarName vn;
  String first = vn.get(1);
  VarNameItem item;
  vn.get(2, item);
  // Rows 3 to 80 are 78 loads into 40 places, so the places that held rows 1 and 2 are overwritten
  // with other text.
  for (int i = 3; i <= 80; i++) vn.get(i);  // every row of the cache replaced
  EXPECT_STREQ(first.get(), "v1");
  EXPECT_STREQ(item.abbr, "v2");
}

TEST_F(VarNameTest, BlankAndBrokenLinesHideNothing) {
  writeTable("# comment\n\n   \n7 hght Height\n\n52 rhum Relative humidity   \n" + std::string(150, 'x') +
             " tail 53 notaline\n61 apcp\n");
  VarName vn;
  EXPECT_STREQ(vn.get(52).get(), "rhum");
  EXPECT_EQ(vn.get("rhum"), 52);
  EXPECT_STREQ(VarName::searchFile("rhum").name, "Relative humidity") << "trailing blanks removed";
  EXPECT_EQ(vn.get("notaline"), -1) << "the tail of an over-long line is no row";
  VarNameItem item;
  // This row stands after the over-long line, so finding it shows that reading picks up again at
  // the next line break.
  EXPECT_EQ(vn.get(61, item), 1);
  EXPECT_STREQ(item.name, "") << "a row without a long name";
}
