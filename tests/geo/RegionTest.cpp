// Region files: named domain texts found through the database path.
#include <gtest/gtest.h>

#include <string>

#include "base/String.h"
#include "base/Zol.h"
#include "geo/Region.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// The database path is shared by the whole process, so each test sets it before its body and
// clears it afterwards; a test that relied on a leftover path would depend on run order.
class RegionTest : public testing::Test {
protected:
  void SetUp() override {
    dir = ZOLTest::testData("geo/regions");
    Zol::setDatabasePath(dir.c_str());
  }
  void TearDown() override { Zol::setDatabasePath(""); }
  // Kept as a member because tests also build an expected warning from it and pass it as a file
  // name.
  std::string dir;
};

}  // namespace

TEST_F(RegionTest, LooksNamesUpIgnoringCase) {
  struct Case {
    const char* file;
    const char* name;
    int found;
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"zol.reg", "conus", 1, "ps,40,-97,50,35,1.2", "a plain region"},
      {"zol.reg", "CONUS", 1, "ps,40,-97,50,35,1.2", "the name in another case"},
      {"zol.reg", "west", 1, "lamb:40:-110:30:60,40,-110,.5,.5", "the file's name in another case"},
      {nullptr, "tiny", 1, "40,-100", "no file name: zol.reg; a negative third field is a number"},
      {"zol.reg", "alias", 1, "conus", "the text of an alias is the other region's name"},
      {"zol.reg", nullptr, 1, "ps,40,-97,50,35,1.2", "no name: the first region"},
      {"zol.reg", "nowhere", 0, "", "not in the file"},
      {"zol.reg", "hidden", 0, "", "the tail of an over-long comment line is no line"},
      {"zol.reg", "co", 0, "", "a name is compared whole"},
      {"first.reg", "other", 1, "conus", "a one-word line answers any name"},
      {"thirdword.reg", "anything", 1, "tiny", "a third field that is no number: the first word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts non-empty so that a failed lookup must clear it: the "nowhere" row expects 0 and "",
    // and an untouched "stale" would fail.
    String out("stale");
    EXPECT_EQ(Region::get(c.file, c.name, out), c.found);
    EXPECT_STREQ(out.get(), c.text);
  }
}

TEST_F(RegionTest, TextTooLongForItsFieldIsSkippedNotCut) {
  String out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Region::get("zol.reg", "long", out), 1);
  std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(out.get(), "45,-90") << "the next line of the same name";
  // Only the region's name is looked for, so the warning's wording may change freely.
  EXPECT_NE(warnings.find("long"), std::string::npos) << warnings;
}

TEST_F(RegionTest, MissingFileWarnsWithItsPath) {
  String out("stale");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Region::get("absent.reg", "conus", out), 0);
  std::string warnings = testing::internal::GetCapturedStderr();
  // Compares all of stderr, so a second warning or a different path fails; a bare file name is
  // expected under the database path.
  EXPECT_EQ(warnings, "Unable to open region file: " + dir + "/absent.reg\n");
  EXPECT_STREQ(out.get(), "");
}

TEST_F(RegionTest, DirectoryOrEmptyNameIsNoRegionFile) {
  String out;
  testing::internal::CaptureStderr();
  // Unlike nullptr, which falls back to zol.reg where "conus" exists, an empty name must find
  // nothing.
  EXPECT_EQ(Region::get("", "conus", out), 0);
  EXPECT_EQ(Region::get(dir.c_str(), "conus", out), 0);
  // The text is dropped unchecked, but the call is needed to end the capture, since gtest allows
  // one stderr capture at a time.
  testing::internal::GetCapturedStderr();
}
