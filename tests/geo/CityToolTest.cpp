// Station search and WMO numbers to and from prefixed identifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Const.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "geo/CityData.h"
#include "geo/CityTool.h"
#include "geo/EarthPoint.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// The tests run CityTool's station search against small station files and its number conversions
// against tables of known pairs. The fixture points the static database path at the folder of
// those files, so a bare name such as sao.cty resolves there, and resets it after each test
// because the setting outlives the test object. Tests outside the fixture pass a full path or need
// no file. Conversions are checked both ways, with what toId writes fed back to toWmo.
class CityToolTest : public testing::Test {
protected:
  void SetUp() override {
    dbpath = ZOLTest::testData("geo/cities");
    Zol::setDatabasePath(dbpath.c_str());
  }
  void TearDown() override { Zol::setDatabasePath(""); }
  std::string dbpath;
};

}  // namespace

TEST_F(CityToolTest, SearchFindsByIdentifierNameOrFiveDigitWmoNumber) {
  struct Case {
    const char* text;
    const char* id;
    const char* why;
  };
  const Case cases[] = {
      {"KDEN", "KDEN", "identifier"},
      {"kbdu", "KBDU", "identifier in any case"},
      {"paris/le bourge", "LFPB", "name in any case"},
      {"07150", "LFPB", "WMO number with its leading zero"},
      {"94767", "YSSY", "WMO number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh record for each case, so a match cannot be left over from the case before.
    CityData d;
    ASSERT_EQ(CityTool::search("sao.cty", c.text, d), 1);
    EXPECT_STREQ(d.getId(), c.id);
  }
  CityData d;
  EXPECT_EQ(CityTool::search("sao.cty", "7150", d), 0) << "the number is compared as five digits";
  EXPECT_EQ(CityTool::search("sao.cty", "KXXX", d), 0);
  EXPECT_EQ(CityTool::search("missing.cty", "KDEN", d), 0);
  EXPECT_EQ(CityTool::search("sao.cty", nullptr, d), 0);
}

// LFPB stands after the damaged lines, so it is found only if the search goes on past them; its
// WMO number shows that the right line was read.
TEST_F(CityToolTest, SearchReadsPastADamagedLine) {
  CityData d;
  // The reader warns on stderr about each damaged line. The text is captured to keep it out of the
  // test output and then dropped.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CityTool::search("damaged.cty", "LFPB", d), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(d.getWmo(), 7150);
}

// A null file name stands for the city_file resource, which is taken through its default, another
// file and NONE in turn.
TEST_F(CityToolTest, FileNameComesFromTheResourceAndNoneRefuses) {
  String path;
  EXPECT_EQ(CityTool::getFilename(nullptr, path), 1);
  EXPECT_EQ(std::string(path.get()), dbpath + "/sao.cty") << "default of city_file";
  Zol::setResrc("city_file", "damaged.cty");
  EXPECT_EQ(CityTool::getFilename(nullptr, path), 1);
  EXPECT_EQ(std::string(path.get()), dbpath + "/damaged.cty");
  Zol::setResrc("city_file", "NONE");
  EXPECT_EQ(CityTool::getFilename(nullptr, path), 0);
  CityData d;
  EXPECT_EQ(CityTool::search(nullptr, "KDEN", d), 0);
  // The resource is static state too, and TearDown does not touch it: left at NONE, it would make
  // later searches without a file name fail. The checks above are EXPECTs because a failing ASSERT
  // would return before this line.
  Zol::setResrc("city_file", "sao.cty");
}

TEST_F(CityToolTest, LocateGivesThePositionOrAllMissing) {
  // None of the starting values is the missing value, so the checks below show what locate itself
  // writes: the elevation turns missing even on success, and a failed search clears the position
  // found before.
  EarthPoint p(1, 2, 3);
  ASSERT_EQ(CityTool::locate("sao.cty", "KDEN", p), 1);
  EXPECT_FLOAT_EQ(p.getLat(), 39.86f);
  EXPECT_FLOAT_EQ(p.getLon(), -104.67f);
  EXPECT_EQ(p.getElev(), Const::MISS);
  EXPECT_EQ(CityTool::locate("sao.cty", "NOPE", p), 0);
  EXPECT_EQ(p.getLat(), Const::MISS);
  EXPECT_EQ(p.getLon(), Const::MISS);
}

TEST(CityTool, CompareDataAnswersTheFirstWordThatNamesTheStation) {
  CityData d;
  ASSERT_EQ(CityTool::search(ZOLTest::testData("geo/cities/sao.cty").c_str(), "KDEN", d), 1);
  struct Case {
    const char* words;
    int index;
    const char* why;
  };
  // The answer is the index of the matching word, or -1. In the first case word 0 matches nothing
  // and word 1 is the number, so the answer is 1 although word 2 matches as well.
  const Case cases[] = {
      {"xx 72565 kden", 1, "five-digit WMO number"},
      {"abc kden", 1, "identifier, case ignored"},
      {"denv", -1, "a name start of four characters is too short"},
      {"denve", 0, "a name start of five characters"},
      {"denverx", -1, "longer than the name"},
      {"7256", -1, "not five characters"},
      {"", -1, "no words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Strings words(c.words);
    EXPECT_EQ(CityTool::compareData(words, d), c.index);
  }
}

TEST(CityTool, ToIdAndToWmoFollowTheCountryBlocks) {
  struct Case {
    int wmo;
    const char* id;
    const char* why;
  };
  // The prefix takes the place of the leading digits of the five-digit number: 7150 is 07150, and
  // LF for 07 gives LF150. OE stands for both 40 and 41, so the way back has to tell them apart by
  // the last three digits.
  const Case cases[] = {
      {72469, "K2469", "United States, one-letter prefix and four digits"},
      {74560, "K4560", "the second United States block"},
      {1234, "EN234", "Norway, two letters and three digits"},
      {91712, "N1712", "a prefix with a digit in it"},
      {500, "00500", "a number without a block"},
      {7150, "LF150", "France"},
      {3772, "EG772", "United Kingdom"},
      {10384, "ED384", "Germany"},
      {47662, "RJ662", "Japan"},
      {71628, "CY628", "Canada"},
      {94767, "Y4767", "Australia"},
      {27612, "U7612", "Russia"},
      {40410, "OE410", "a prefix with several blocks, first"},
      {41170, "OE170", "a prefix with several blocks, last"},
      {99999, "99999", "the last number"},
      {0, "00000", "the first number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char id[CityTool::kIdBytes];
    ASSERT_EQ(CityTool::toId(c.wmo, id), 1);
    EXPECT_STREQ(id, c.id);
    int back = 0;
    EXPECT_EQ(CityTool::toWmo(id, back), 1);
    EXPECT_EQ(back, c.wmo);
  }
}

TEST(CityTool, ToWmoReadsIdentifiersAndRefusesMalformedOnes) {
  struct Case {
    const char* id;
    int ok;
    int wmo;
    const char* why;
  };
  const Case cases[] = {
      {"K2469", 1, 72469, "United States"},
      {"X0123", 1, 30123, "one letter and four digits"},
      {"Z1234", 1, 51234, "one letter and four digits"},
      {"DR050", 1, 61050, "two letters"},
      {"OE020", 1, 41020, "several OE blocks: chosen by the digits"},
      {"OE400", 1, 40400, "several OE blocks: chosen by the digits"},
      {"12345", 1, 12345, "five digits"},
      {"QQ123", 1, 123, "a prefix that is in no block keeps the digits"},
      {"K5123", 1, 123, "K with a digit other than 2 or 4"},
      {"1234", 0, 99999, "four characters"},
      {"123456", 0, 99999, "six characters"},
      {"", 0, 99999, "empty"},
      {nullptr, 0, 99999, "null"},
      {"1A234", 0, 99999, "a digit where the prefix starts"},
      {"KDEN1", 0, 99999, "letters where the digits are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts at a value no case expects, so a refusal must really write 99999. That is also a
    // valid number, so only the return value tells a refusal from a result.
    int wmo = -1;
    EXPECT_EQ(CityTool::toWmo(c.id, wmo), c.ok);
    EXPECT_EQ(wmo, c.wmo);
  }
}

// Since each number comes back from its own identifier, no two numbers share one.
TEST(CityTool, EveryWmoNumberComesBackFromItsIdentifier) {
  char id[CityTool::kIdBytes];
  int wrong = 0;
  for (int wmo = 0; wmo <= 99999; wmo++) {
    int back = -1;
    if (!CityTool::toId(wmo, id) || strlen(id) != 5 || !CityTool::toWmo(id, back) || back != wmo) {
      // Only the first four failures are printed, while the count goes on to the total checked
      // below.
      if (++wrong < 5) ADD_FAILURE() << wmo << " -> " << id << " -> " << back;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(CityTool, ToIdOfAMissingNumberStaysInItsBuffer) {
  for (int wmo : {int(Const::MISS), -1, 100000, 2147483647}) {
    SCOPED_TRACE(wmo);
    char buf[16];
    // The fill makes a write beyond kIdBytes visible: the ten digits of 2147483647, for one, do
    // not fit a five-character identifier.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(CityTool::toId(wmo, buf), 0);
    EXPECT_EQ(buf[0], '\0');
    for (int i = CityTool::kIdBytes; i < int(sizeof buf); i++) EXPECT_EQ(buf[i], '#') << i;
  }
}
