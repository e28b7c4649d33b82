// GRIB parameter tables: edition 1 and 2 rows, their match rules, the packed index of parameters
// without a row, and the lines that are too short to be rows.
#include "grid/GribParam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/File.h"
#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::GribParam;
using ZOL::Zol;

namespace {

const char* const kVariables =
    "# codes abbreviation long name\n"
    "11 tmpk Temperature\n"
    "52 rhum Relative Humidity\n"
    "61 apcp Total Precipitation\n";

const char* const kVer1Table =
    "# edition centre table parameter abbreviation units long name\n"
    "1 7 2 11 tmpk K Temperature\n"
    "1 0 61 apcp kg/m^2 Total precipitation\n"
    "1 7 2 52 rhum % Relative humidity\n"
    "1 7 2 99 zzzz m Not a known variable\n"
    "1 7 3\n"
    "1 7 2 12 rel\n"
    "\n"
    "1 98 128 52 rhum %\n";

const char* const kVer2Table =
    "# centre discipline category parameter abbreviation units long name\n"
    "0 0 0 0 tmpk K Temperature\n"
    "7 0 1 1 rhum % Relative humidity\n"
    "0 0 1\n";

class GribParamTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("variable.lup"), kVariables));
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib_var.lup"), kVer1Table));
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("grib2_var.lup"), kVer2Table));
  }
  ZOLTest::TableDir dir;
};

struct Expect {
  int ind;
  const char* name;
  const char* units;
  const char* lname;
  bool warned;
};

void check(const GribParam& p, bool matched, const std::string& err, const Expect& e, bool wantMatch) {
  EXPECT_EQ(p.ind, e.ind);
  EXPECT_STREQ(p.name, e.name);
  EXPECT_STREQ(p.units, e.units);
  EXPECT_STREQ(p.lname, e.lname);
  EXPECT_EQ(matched, wantMatch);
  EXPECT_EQ(err.find("No GRIB") != std::string::npos, e.warned) << err;
}

TEST_F(GribParamTest, EditionOneRows) {
  struct Case {
    int ver, src, table, param;
    bool matched;
    Expect expect;
    const char* why;
  };
  const Case cases[] = {
      {1, 7, 2, 11, true, {11, "tmpk", "K", "Temperature", false}, "long-form row, known abbreviation"},
      {1, 7, 129, 11, false, {7129011, "", "", "", true}, "another table version does not match"},
      {1, 7, 0, 11, true, {11, "tmpk", "K", "Temperature", false}, "table version 0 asked matches any"},
      {1, 0, 2, 11, true, {11, "tmpk", "K", "Temperature", false}, "centre 0 asked matches any"},
      {1, 98, 5, 61, true, {61, "apcp", "kg/m^2", "Total precipitation", false},
       "short-form row: centre 0 and table 0 match every centre and table"},
      {1, 54, 200, 61, true, {61, "apcp", "kg/m^2", "Total precipitation", false}, "short form, other centre"},
      {1, 7, 2, 250, false, {7002250, "", "", "", true}, "no row: centre, table and parameter packed"},
      {1, 7, 2, 99, true, {7002099, "zzzz", "m", "Not a known variable", true},
       "a row whose abbreviation variable.lup lacks keeps its texts and gets the packed index"},
      {2, 7, 2, 11, false, {7002011, "", "", "", true}, "another edition does not match"},
      {1, 98, 128, 52, true, {52, "rhum", "%", "", false}, "a row without a long name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bool matched = !c.matched;
    testing::internal::CaptureStderr();
    GribParam p = GribParam::getVer1Param(c.ver, c.src, c.table, c.param, &matched);
    std::string err = testing::internal::GetCapturedStderr();
    check(p, matched, err, c.expect, c.matched);
    if (c.expect.warned) {
      char line[80];
      snprintf(line, sizeof line, "No GRIB1 lookup for var: %d %d %d %d\n", c.ver, c.src, c.table, c.param);
      EXPECT_NE(err.find(line), std::string::npos) << err;
    }
  }
}

TEST_F(GribParamTest, EditionTwoRows) {
  struct Case {
    int src, disc, cat, param;
    bool matched;
    Expect expect;
    const char* why;
  };
  const Case cases[] = {
      {7, 0, 0, 0, true, {11, "tmpk", "K", "Temperature", false}, "centre 0 row matches centre 7"},
      {98, 0, 0, 0, true, {11, "tmpk", "K", "Temperature", false}, "and any other centre"},
      {7, 0, 1, 1, true, {52, "rhum", "%", "Relative humidity", false}, "centre row"},
      {98, 0, 1, 1, false, {1001, "", "", "", true}, "a centre row matches no other centre"},
      {7, 0, 1, 8, false, {1008, "", "", "", true}, "no row: discipline, category, parameter packed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bool matched = !c.matched;
    testing::internal::CaptureStderr();
    GribParam p = GribParam::getVer2Param(c.src, c.disc, c.cat, c.param, &matched);
    std::string err = testing::internal::GetCapturedStderr();
    check(p, matched, err, c.expect, c.matched);
  }
}

// A line with too few fields is skipped with a warning; it never takes values from the line before.
TEST_F(GribParamTest, ShortLinesAreSkipped) {
  struct Case {
    int param, table;
    const char* line;
  };
  // "1 7 3" would read as edition 1, centre 7, parameter 3 of any table, "1 7 2 12 rel" as parameter
  // 2 named "12": neither is a row.
  const Case cases[] = {{3, 0, "1 7 3"}, {2, 0, "1 7 2 12 rel"}, {12, 2, "1 7 2 12 rel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool matched = true;
    testing::internal::CaptureStderr();
    GribParam p = GribParam::getVer1Param(1, 7, c.table, c.param, &matched);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(matched);
    EXPECT_STREQ(p.name, "");
    EXPECT_NE(err.find(std::string("GribParam: Line with too few fields in ") + dir.file("grib_var.lup") + ": " +
                       c.line + "\n"),
              std::string::npos)
        << err;
  }
  bool matched = true;
  testing::internal::CaptureStderr();
  GribParam p = GribParam::getVer2Param(7, 0, 1, 0, &matched);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(matched);
  EXPECT_EQ(p.ind, 1000);
  EXPECT_NE(err.find("Line with too few fields"), std::string::npos) << err;
}

// A table that is not there gives every parameter its packed index; the table is warned of once,
// in place of its parameters, and not tried again while nothing stands at its path.
TEST_F(GribParamTest, MissingTableGivesPackedIndex) {
  Zol::setDatabasePath((dir.path() + "/nowhere").c_str());
  bool matched = true;
  testing::internal::CaptureStderr();
  GribParam p = GribParam::getVer1Param(1, 7, 2, 11, &matched);
  GribParam q = GribParam::getVer1Param(1, 7, 2, 52, &matched);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(matched);
  EXPECT_EQ(p.ind, 7002011);
  EXPECT_EQ(q.ind, 7002052);
  EXPECT_EQ(err, "GribParam: Unable to open file: " + dir.path() + "/nowhere/grib_var.lup\n");
}

// A table that cannot answer (a FIFO, which would keep the reader waiting for a writer, a device, a
// file without a line end within the line readers' limit) is read once and warned of once for the
// run, however many parameters ask for it; both editions. Put right, it answers again.
TEST_F(GribParamTest, TableThatCannotAnswerIsReadOnce) {
  struct Case {
    const char* table;
    const char* stand;    // "fifo", "dev/zero" or "endless"
    const char* warning;  // given once; "{path}" stands for the table's path
    const char* why;
  };
  const Case cases[] = {
      {"grib_var.lup", "fifo", "GribParam: Unable to open file: {path}: not a regular file\n", "a FIFO, edition 1"},
      {"grib2_var.lup", "fifo", "GribParam: Unable to open file: {path}: not a regular file\n", "a FIFO, edition 2"},
      {"grib_var.lup", "dev/zero", "GribParam: Unable to open file: {path}: not a regular file\n", "a device"},
      {"grib_var.lup", "endless",
       "File: {path}: no line end within 4194304 characters; read no further\n", "no line end, edition 1"},
      {"grib2_var.lup", "endless",
       "File: {path}: no line end within 4194304 characters; read no further\n", "no line end, edition 2"},
  };
  constexpr int kParams = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file(c.table);
    std::remove(path.c_str());
    if (std::string(c.stand) == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else if (std::string(c.stand) == "dev/zero") {
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    } else {
      ASSERT_TRUE(ZOLTest::writeFile(path, std::string(ZOL::File::kMaxLineRun + 1, 'x')));
    }
    bool edition2 = std::string(c.table) == "grib2_var.lup";
    std::string errPath = dir.file("err.txt");
    // In a child, bounded: a reader that waited on the FIFO would otherwise hang the suite.
    int answer = ZOLTest::runToEnd(
        [&] {
          for (int k = 0; k < kParams; k++) {
            bool matched = true;
            GribParam p = edition2 ? GribParam::getVer2Param(7, 0, 0, 1000 + k, &matched)
                                   : GribParam::getVer1Param(1, 7, 2, 1000 + k, &matched);
            if (matched || p.ind != (edition2 ? 1000 + k : 7002000 + 1000 + k)) return 1;
          }
          // Put right, the table answers at once.
          std::remove(path.c_str());
          if (!ZOLTest::writeFile(path, edition2 ? kVer2Table : kVer1Table)) return 2;
          bool matched = false;
          GribParam p =
              edition2 ? GribParam::getVer2Param(7, 0, 0, 0, &matched) : GribParam::getVer1Param(1, 7, 2, 11, &matched);
          return matched && p.ind == 11 ? 0 : 3;
        },
        errPath);
    EXPECT_EQ(answer, 0) << "1: a parameter without its packed index, 3: the table put right does not answer";
    std::string warning = c.warning;
    warning.replace(warning.find("{path}"), 6, path);
    EXPECT_EQ(ZOLTest::readFile(errPath), warning) << "one warning for the table, none per parameter";
  }
}

TEST(GribParamRow, InitSetsEveryMember) {
  GribParam p;
  p.ind = p.ver = p.src = p.table = p.disc = p.cat = p.param = p.cnt = 5;
  p.name[0] = p.units[0] = p.lname[0] = 'x';
  EXPECT_EQ(p.init(), 1);
  for (int v : {p.ind, p.ver, p.src, p.table, p.disc, p.cat, p.param}) EXPECT_EQ(v, Zol::MISS);
  EXPECT_EQ(p.cnt, 0);
  EXPECT_STREQ(p.name, "");
  EXPECT_STREQ(p.units, "");
  EXPECT_STREQ(p.lname, "");
}

TEST(GribParamRow, PackedIndexNeverOverflows) {
  EXPECT_EQ(GribParam::packIndex(7, 2, 250), 7002250);
  EXPECT_EQ(GribParam::packIndex(0, 1, 8), 1008);
  GribParam::packIndex(65535, 65535, 65535);  // a centre beyond an octet: wraps, no overflow
}

TEST(GribParamRow, Prints) {
  GribParam p;
  p.ind = 11;
  p.src = 7;
  p.param = 11;
  snprintf(p.name, sizeof p.name, "tmpk");
  snprintf(p.units, sizeof p.units, "K");
  snprintf(p.lname, sizeof p.lname, "Temperature");
  EXPECT_EQ(ZOLTest::captureStdout([&] { p.print(); }),
            "GribParam ind: 11 - src: 7 disc: -9999 cat: -9999 param: 11 - tmpk K Temperature\n");
}

}  // namespace
