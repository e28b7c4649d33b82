// The parameter rows one GRIB reader keeps: hits from the cache, absent parameters remembered, the
// limit of 200 rows.
#include "grid/GribParamCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::GribParam;
using ZOL::GribParamCache;
using ZOL::Zol;

namespace {

// The search resumes one character after each match, so overlapping matches count too.
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A new fixture, and so a new set of tables, is built for each test; a test may delete or
// overwrite them without affecting the next.
class GribParamCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("variable.lup"), "11 tmpk Temperature\n52 rhum Relative Humidity\n"));
    // The first four columns are matched against the arguments of getVer1Param, and the name then
    // leads to the index in variable.lup: 1 7 2 11 gives tmpk, hence 11. The zeros in the second
    // row match other values, and zzzz has no entry in variable.lup.
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib_var.lup"),
                                   "1 7 2 11 tmpk K Temperature\n"
                                   "1 0 0 52 rhum % Relative humidity\n"
                                   "1 7 2 99 zzzz m Not a known variable\n"));
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib2_var.lup"), "0 0 0 0 tmpk K Temperature\n"));
  }
  // With both parameter tables gone, a right answer can only come from what the cache holds;
  // variable.lup stays.
  void removeTables() {
    std::remove(dir.file("grib_var.lup").c_str());
    std::remove(dir.file("grib2_var.lup").c_str());
  }
  ZOLTest::TableDir dir;
};

TEST_F(GribParamCacheTest, HitsComeFromTheCache) {
  GribParamCache cache;
  EXPECT_EQ(cache.getVer1Param(1, 7, 2, 11).ind, 11);
  EXPECT_EQ(cache.getVer1Param(1, 7, 2, 52).ind, 52);
  EXPECT_EQ(cache.getVer2Param(7, 0, 0, 0).ind, 11);
  EXPECT_EQ(cache.getNum(), 3);
  removeTables();
  testing::internal::CaptureStderr();
  GribParam p = cache.getVer1Param(1, 7, 2, 11);
  EXPECT_EQ(p.ind, 11);
  EXPECT_STREQ(p.units, "K");
  EXPECT_EQ(cache.getVer1Param(1, 7, 2, 52).ind, 52) << "a centre-0 row serves every centre";
  // Centre 98 was not asked for before the tables went, so this hit shows that the cached row
  // keeps its zeros as wildcards.
  EXPECT_EQ(cache.getVer1Param(1, 98, 2, 52).ind, 52);
  EXPECT_EQ(cache.getVer2Param(98, 0, 0, 0).ind, 11);
  // A lookup that tried the missing table would have printed a message here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(cache.getNum(), 3);
  // A new file starts empty.
  cache.init();
  EXPECT_EQ(cache.getNum(), 0);
  testing::internal::CaptureStderr();
  // Without a row the index is built from the arguments: 7 * 1000000 + 2 * 1000 + 11 = 7002011.
  EXPECT_EQ(cache.getVer1Param(1, 7, 2, 11).ind, 7002011);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GribParam: Unable to open file: " + dir.file("grib_var.lup") + "\n")
      << "the table gone is told, in place of its parameter";
}

// A file full of parameters the tables do not hold: each is warned about once, and after the
// first time the tables are not read for it again.
TEST_F(GribParamCacheTest, UnknownParametersAreRememberedAsAbsent) {
  GribParamCache cache;
  // More than the 200 rows the cache can hold, so the absent ones must not be bound by that limit.
  const int kUnknown = 250;
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < kUnknown; i++) {
      EXPECT_EQ(cache.getVer1Param(1, 7, 2, 1000 + i).ind, 7002000 + 1000 + i);
      // Edition 2 builds the index from the last three arguments, 10 * 1000000 + 3 * 1000 + i; the
      // leading 7 has no part in it.
      EXPECT_EQ(cache.getVer2Param(7, 10, 3, i).ind, 10003000 + i);
    }
    // The second pass must not need the tables.
    if (pass == 0) removeTables();
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(err, "No GRIB1 lookup"), kUnknown);
  EXPECT_EQ(countOf(err, "No GRIB2 lookup"), kUnknown);
  EXPECT_EQ(cache.getNum(), 0) << "absent parameters take no rows";
  EXPECT_EQ(cache.getNumAbsent(), 2 * kUnknown);
  GribParam p = cache.getVer1Param(1, 7, 2, 1000);
  EXPECT_STREQ(p.name, "");
  EXPECT_EQ(p.param, Zol::MISS);
}

TEST_F(GribParamCacheTest, RowWithoutVariableIsKeptAndWarnedOnce) {
  GribParamCache cache;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; i++) {
    GribParam p = cache.getVer1Param(1, 7, 2, 99);
    // The row is found but its name is not in variable.lup, so the index is built from the numbers
    // while the row's own name is kept.
    EXPECT_EQ(p.ind, 7002099);
    EXPECT_STREQ(p.name, "zzzz");
  }
  EXPECT_EQ(countOf(testing::internal::GetCapturedStderr(), "No GRIB1 lookup"), 1);
  EXPECT_EQ(cache.getNum(), 1);
}

// Beyond 200 rows the cache is full: further rows are read from the table on every request.
TEST_F(GribParamCacheTest, FullCacheReadsTheTableEachTime) {
  std::string table;
  for (int i = 1; i <= 201; i++) table += "1 7 2 " + std::to_string(i) + " tmpk K Temperature\n";
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib_var.lup"), table));
  GribParamCache cache;
  for (int i = 1; i <= 201; i++) EXPECT_EQ(cache.getVer1Param(1, 7, 2, i).ind, 11);
  EXPECT_EQ(cache.getNum(), GribParamCache::kMaxParams);
  // The new table lacks row 200 and renames row 201, so the name returned tells whether the cache
  // or the table answered.
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib_var.lup"), "1 7 2 201 rhum % Relative humidity\n"));
  EXPECT_STREQ(cache.getVer1Param(1, 7, 2, 201).name, "rhum") << "the 201st row comes from the table";
  EXPECT_STREQ(cache.getVer1Param(1, 7, 2, 200).name, "tmpk") << "the 200th from the cache";
}

}  // namespace
