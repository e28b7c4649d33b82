// Model names by centre and model number from "mod_name.lup", and the one-entry cache.
#include "grid/ModelName.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/File.h"
#include "base/String.h"
#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::ModelName;
using ZOL::Zol;

namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* const kTable =
    "# centre:model name\n"
    "7:84 ETA\n"
    "7:86 RUC   \t\n"
    "98:123 ECMWF T\n"
    "89 RUC2\n"
    "7:60 RUC_13KM_HYBRID_B12\n"
    "7:61 A_NAME_LONGER_THAN_NINETEEN\n"
    "abc 12 not a number first\n"
    "7:70\n"
    "7:70 AFTER_NAMELESS\n"
    "\n"
    "7:99 HIDDEN\n";

class ModelNameTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(ZOLTest::writeFile(table(), kTable)); }
  std::string table() const { return dir.file("mod_name.lup"); }
  ZOLTest::TableDir dir;
};

TEST_F(ModelNameTest, LooksUpNamesByCentreAndModel) {
  struct Case {
    int src, mod;
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {7, 84, "ETA", "long form"},
      {7, 86, "RUC", "trailing blanks and tab removed"},
      {98, 123, "ECMWF T", "the name is the rest of the line, blanks inside kept"},
      {7, 89, "RUC2", "short form: centre 7"},
      {98, 89, "", "short form answers for no other centre"},
      {7, 60, "RUC_13KM_HYBRID_B12", "a name of 19 characters is kept whole"},
      {7, 61, "A_NAME_LONGER_THAN_", "a longer name is cut to 19 characters"},
      {7, 70, "AFTER_NAMELESS", "a line without a name is passed over"},
      {7, 99, "", "an empty line ends the table"},
      {7, 12, "", "a line that does not start with a number is passed over"},
      {84, 7, "", "centre and model are not interchangeable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ModelName names;
    EXPECT_STREQ(names.get(c.src, c.mod), c.name);
  }
}

TEST_F(ModelNameTest, SecondLookupComesFromTheCache) {
  ModelName names;
  EXPECT_STREQ(names.get(7, 84), "ETA");
  std::remove(table().c_str());
  testing::internal::CaptureStderr();
  EXPECT_STREQ(names.get(7, 84), "ETA");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the cache answers without the file";
  // A miss reaches the file, which is gone now: a warning, and the cache stays.
  testing::internal::CaptureStderr();
  EXPECT_STREQ(names.get(7, 86), "");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ModelName: Unable to open file: " + table()), std::string::npos) << err;
  EXPECT_STREQ(names.get(7, 84), "ETA");
}

TEST_F(ModelNameTest, MissKeepsThePreviousEntry) {
  ModelName names;
  EXPECT_STREQ(names.get(7, 86), "RUC");
  EXPECT_STREQ(names.get(7, 1000), "");
  std::remove(table().c_str());
  testing::internal::CaptureStderr();
  EXPECT_STREQ(names.get(7, 86), "RUC");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A look-up that found nothing is remembered for the object's life, as a name found is: a table that
// cannot be read is not tried again, and a pair that a table did not hold is not looked for in it
// again, so a table that never answers costs one read, not one per field of a GRIB file. Each row
// puts the table right after the first look-up; the second look-up of the pair still answers "",
// which shows the table was not read again.
TEST_F(ModelNameTest, LookupThatFoundNothingIsNotRepeated) {
  struct Case {
    const char* before;  // the table at the first look-up: "none", "dev/zero", "endless" or "lacking"
    int src, mod;
    const char* other;   // what another pair answers after the mend of the table
    bool warned;         // the first look-up warns that the table does not open
    const char* why;
  };
  const Case cases[] = {
      {"none", 7, 84, "", true, "a table that is not there is not tried again"},
      {"dev/zero", 7, 84, "", true, "a link to /dev/zero is no regular file: refused at open"},
      {"endless", 7, 84, "", false,
       "a file read for 4 MiB without a line end answers for no pair (the line reader warns)"},
      {"lacking", 7, 1000, "RUC", false, "a table that lacks the pair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::remove(table().c_str());
    if (same(c.before, "dev/zero")) {
      ASSERT_EQ(symlink("/dev/zero", table().c_str()), 0);
    } else if (same(c.before, "endless")) {
      ASSERT_TRUE(ZOLTest::writeFile(table(), std::string(ZOL::File::kMaxLineRun + 1, 'x')));
    } else if (same(c.before, "lacking")) {
      ASSERT_TRUE(ZOLTest::writeFile(table(), kTable));
    }
    ModelName names;
    std::string err = ZOLTest::captureStderr([&] { EXPECT_STREQ(names.get(c.src, c.mod), ""); });
    EXPECT_EQ(err.find("ModelName: Unable to open file: " + table()) != std::string::npos, c.warned) << err;
    std::remove(table().c_str());
    ASSERT_TRUE(ZOLTest::writeFile(table(), std::string(kTable).insert(0, "7:1000 LATE\n")));
    err = ZOLTest::captureStderr([&] { EXPECT_STREQ(names.get(c.src, c.mod), ""); });
    EXPECT_EQ(err, "") << "no second read";
    EXPECT_STREQ(names.get(7, 86), c.other) << "another pair";
  }
}

// A table that cannot answer is read once and warned of once for the run, whatever the number of
// pairs (more than the object remembers as missing) and of objects (a GRIB reader holds one per
// file): 17 models asked four times each, by two objects.
TEST_F(ModelNameTest, TableThatCannotAnswerIsReadOnceForTheRun) {
  struct Case {
    const char* stand;    // "fifo", "dev/zero" or "endless"
    const char* warning;  // "{path}" stands for the table's path
    const char* why;
  };
  const Case cases[] = {
      {"fifo", "ModelName: Unable to open file: {path}: not a regular file\n",
       "a FIFO would keep the reader waiting for a writer"},
      {"dev/zero", "ModelName: Unable to open file: {path}: not a regular file\n", "a device"},
      {"endless", "File: {path}: no line end within 4194304 characters; read no further\n",
       "a file without a line end within the line readers' limit"},
  };
  constexpr int kModels = ModelName::kMaxMissed + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::remove(table().c_str());
    if (same(c.stand, "fifo")) {
      ASSERT_EQ(mkfifo(table().c_str(), 0644), 0);
    } else if (same(c.stand, "dev/zero")) {
      ASSERT_EQ(symlink("/dev/zero", table().c_str()), 0);
    } else {
      ASSERT_TRUE(ZOLTest::writeFile(table(), std::string(ZOL::File::kMaxLineRun + 1, 'x')));
    }
    std::string errPath = dir.file("err.txt");
    // In a child, bounded: a look-up that waited on the FIFO would otherwise hang the suite.
    int answer = ZOLTest::runToEnd(
        [&] {
          for (int object = 0; object < 2; object++) {
            ModelName names;
            for (int pass = 0; pass < 4; pass++)
              for (int k = 0; k < kModels; k++)
                if (*names.get(7, 100 + k)) return 1;
          }
          return 0;
        },
        errPath);
    EXPECT_EQ(answer, 0);
    std::string warning = c.warning;
    warning.replace(warning.find("{path}"), 6, table());
    EXPECT_EQ(ZOLTest::readFile(errPath), warning);
  }
}

TEST_F(ModelNameTest, PairsNotFoundAreRememberedUpToALimit) {
  ModelName names;
  const int pairs = ModelName::kMaxMissed + 1;
  for (int k = 0; k < pairs; k++) EXPECT_STREQ(names.get(7, 1000 + k), "");
  const int newest = 1000 + pairs - 1;
  ASSERT_TRUE(ZOLTest::writeFile(table(), "7:1000 FIRST\n7:" + std::to_string(newest) + " LAST\n"));
  EXPECT_STREQ(names.get(7, newest), "") << "the newest pair is remembered";
  EXPECT_STREQ(names.get(7, 1000), "FIRST") << "the oldest made room and is looked for again";
}

TEST_F(ModelNameTest, FreshObjectAnswersMissingPairAtOnce) {
  std::remove(table().c_str());
  ModelName names;
  testing::internal::CaptureStderr();
  EXPECT_STREQ(names.get(Zol::MISS, Zol::MISS), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file is read for the empty cache's own pair";
}

TEST_F(ModelNameTest, NameIntoString) {
  ModelName names;
  ZOL::String out;
  out.set("old");
  EXPECT_EQ(names.get(7, 84, out), 1);
  EXPECT_STREQ(out.get(), "ETA");
  EXPECT_EQ(names.get(7, 4242, out), 1);
  EXPECT_STREQ(out.get(), "");
}

TEST(ModelNameWrapped, NumbersBeyondTheIntegerRangeMatchNoModel) {
  // Read as "%d", each of these lines would answer for another model: 4294967303 wraps into 7,
  // 4294967380 into 84, 4294967385 into 89 and 99999999999 into 1215752191. They are passed over
  // with a warning that quotes them, and the lines after them still answer.
  ZOLTest::TableDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("mod_name.lup"),
                                 "4294967303:84 WRAPPED_CENTRE\n"
                                 "7:4294967380 WRAPPED_MODEL\n"
                                 "4294967385 WRAPPED_SHORT\n"
                                 "99999999999:99999999999 WRAPPED_BOTH\n"
                                 "7:84 ETA\n"
                                 "89 RUC2\n"));
  struct Case {
    int src, mod;
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {7, 84, "ETA", "neither a wrapped centre nor a wrapped model number matches"},
      {7, 89, "RUC2", "a wrapped short form does not match"},
      {1215752191, 1215752191, "", "99999999999 is not 1215752191"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ModelName names;
    std::string err = ZOLTest::captureStderr([&] { EXPECT_STREQ(names.get(c.src, c.mod), c.name); });
    for (const char* line : {"4294967303:84 WRAPPED_CENTRE", "7:4294967380 WRAPPED_MODEL", "4294967385 WRAPPED_SHORT",
                             "99999999999:99999999999 WRAPPED_BOTH"})
      EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

}  // namespace
