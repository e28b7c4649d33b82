// Station database reader: the fixed-column line, the record count, and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/File.h"
#include "geo/CityData.h"
#include "geo/CityFile.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

std::string cities(const char* name) { return ZOLTest::testData(std::string("geo/cities/") + name); }

std::vector<std::string> readIds(CityFile& f) {
  std::vector<std::string> ids;
  CityData d;
  while (f.read(d)) ids.push_back(d.getId());
  return ids;
}

}  // namespace

TEST(CityData, InitSetsTheDefaults) {
  CityData d;
  EXPECT_STREQ(d.getName(), "");
  EXPECT_STREQ(d.getId(), "");
  EXPECT_EQ(d.getPrior(), 9);
  EXPECT_EQ(d.getMos(), '\0');
  EXPECT_EQ(d.getLat(), Const::MISS);
  EXPECT_EQ(d.getElev(), Const::MISS);
  EXPECT_EQ(d.getWmo(), Const::MISS);
  EXPECT_EQ(d.getNum(), 0);
}

TEST(CityData, PrintWritesTheColumnsOfTheFile) {
  CityData d;
  ASSERT_EQ(CityFile::scanLine("DENVER          CO US KDEN M1U  39.86 -104.67 1640 72565 3", d), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(d.print(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "         DENVER CO US      KDEN M 1 U 39.860 -104.670 1640 72565 3\n");
}

TEST(CityFile, ReadsEveryFieldOfTheStationLine) {
  CityFile f(cities("sao.cty").c_str());
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.getNum(), 5);  // 295 bytes of 59-byte lines
  CityData d;
  ASSERT_EQ(f.read(d), 1);
  EXPECT_STREQ(d.getName(), "DENVER");  // the 15 columns lose their trailing blanks
  EXPECT_STREQ(d.getState(), "CO");
  EXPECT_STREQ(d.getRegion(), "US");
  EXPECT_STREQ(d.getId(), "KDEN");
  EXPECT_EQ(d.getMos(), 'M');
  EXPECT_EQ(d.getPrior(), 1);
  EXPECT_EQ(d.getUa(), 'U');
  EXPECT_FLOAT_EQ(d.getLat(), 39.86f);
  EXPECT_FLOAT_EQ(d.getLon(), -104.67f);
  EXPECT_FLOAT_EQ(d.getElev(), 1640);
  EXPECT_EQ(d.getWmo(), 72565);
  EXPECT_EQ(d.getNum(), 3);

  ASSERT_EQ(f.read(d), 1);  // blank flags are read as blanks, not skipped
  EXPECT_STREQ(d.getId(), "KBDU");
  EXPECT_EQ(d.getMos(), ' ');
  EXPECT_EQ(d.getPrior(), 4);
  EXPECT_EQ(d.getUa(), ' ');

  ASSERT_EQ(f.read(d), 1);
  EXPECT_STREQ(d.getName(), "PARIS/LE BOURGE");  // blanks inside the name stay
  EXPECT_EQ(d.getWmo(), 7150);

  ASSERT_EQ(f.read(d), 1);
  EXPECT_STREQ(d.getId(), "KMWN");
  EXPECT_EQ(d.getElev(), Const::MISS) << "9999 is the files' unknown elevation";

  d.num = 42;
  ASSERT_EQ(f.read(d), 1);  // 11 items: the trailing number is absent and keeps its value
  EXPECT_STREQ(d.getId(), "YSSY");
  EXPECT_FLOAT_EQ(d.getLat(), -33.95f);
  EXPECT_EQ(d.getNum(), 42);

  EXPECT_EQ(f.read(d), 0);  // end of file
  EXPECT_EQ(f.rewind(), 1);
  ASSERT_EQ(f.read(d), 1);
  EXPECT_STREQ(d.getId(), "KDEN");
}

TEST(CityFile, DamagedLinesAreSkippedWithAWarningAndReadingGoesOn) {
  CityFile f(cities("damaged.cty").c_str());
  ASSERT_TRUE(f.isOpen());
  testing::internal::CaptureStderr();
  std::vector<std::string> ids = readIds(f);
  std::string warnings = testing::internal::GetCapturedStderr();
  // The station after the damage is still found; the tail of the over-long line is not a station.
  EXPECT_EQ(ids, (std::vector<std::string>{"KDEN", "KBDU", "LFPB"}));
  EXPECT_NE(warnings.find("line 3"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("BROKEN LINE"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("line 5"), std::string::npos) << "the over-long line: " << warnings;
  EXPECT_EQ(warnings.find("line 4"), std::string::npos) << "a blank line is no damage: " << warnings;
  EXPECT_EQ(warnings.find("KMWN"), std::string::npos) << warnings;
}

TEST(CityFile, ScanLineRefusesShortAndNonNumericLines) {
  struct Case {
    const char* line;
    int ok;
    const char* why;
  };
  const Case cases[] = {
      {"DENVER          CO US KDEN M1U  39.86 -104.67 1640 72565 3\n", 1, "a whole line"},
      {"DENVER          CO US KDEN M1U  39.86 -104.67 1640 72565", 1, "11 items, no newline"},
      {"DENVER          CO US KDEN M1U  39.86 -104.67 1640", 0, "no WMO number"},
      {"DENVER", 0, "shorter than the name columns"},
      {"", 0, "empty"},
      {"DENVER          CO US KDEN M1U  nan -104.67 1640 72565 3", 0, "a latitude that is not a number"},
      {"DENVER          CO US KDEN M1U  39.86 inf 1640 72565 3", 0, "an endless longitude"},
      {"A VERY LONG STATION NAME CO US KDEN M1U 1 2 3 4 5", 0, "the name runs into the state columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CityData d;
    d.prior = 7;
    EXPECT_EQ(CityFile::scanLine(c.line, d), c.ok);
    if (!c.ok) {
      EXPECT_EQ(d.getPrior(), 7) << "a bad line leaves the record alone";
    }
  }
}

TEST(CityFile, RecordCountIsTheFileSizeOverTheLineSize) {
  ZOLTest::TempDir tmp;
  std::string path = tmp.file("ten.cty");
  ASSERT_TRUE(ZOLTest::writeFile(path, std::string(590, 'x')));
  CityFile f;
  ASSERT_EQ(f.open(path.c_str()), 1);
  EXPECT_EQ(f.getNum(), 10);
  CityData d;
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.read(d), 0) << "no line of it is a station";
  testing::internal::GetCapturedStderr();
}

TEST(CityFile, OpenRefusesUnknownModesAndMissingFiles) {
  CityFile f;
  EXPECT_EQ(f.open(cities("sao.cty").c_str(), 2), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(f.open(cities("absent.cty").c_str()), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(f.getNum(), 0);
  CityData d;
  EXPECT_EQ(f.read(d), 0) << "a loop over an unopened file ends at once";
  EXPECT_EQ(f.open(nullptr, 0), 0);
  // A folder is no station database, not an empty one.
  EXPECT_EQ(f.open(cities("").c_str(), 0), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(errno, EISDIR);
}

// A station database that is no regular file is refused at once, without waiting or reading: a
// FIFO would keep its reader waiting for a writer, a device without line ends (/dev/zero) would never
// end; a link to either is refused alike. A regular file whose line never ends still ends the reading
// with the line reader's warning and no station.
TEST(CityFile, EndlessDatabaseEnds) {
  ZOLTest::TempDir tmp;
  const std::string fifo = tmp.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string endless = tmp.file("endless.cty");
  ASSERT_TRUE(ZOLTest::writeFile(endless, std::string(File::kMaxLineRun + 1, 'x')));
  struct Case {
    const char* name;
    const char* target;  // what the name links to; the name itself when null
    int answer;          // stations read, -1 refused
  };
  const Case cases[] = {
      {"zero.cty", "/dev/zero", -1}, {"null.cty", "/dev/null", -1}, {"fifo", nullptr, -1},
      {"fifolink.cty", "fifo", -1},  {"endless.cty", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.file(c.name);
    if (c.target) {
      ASSERT_EQ(symlink(c.target, path.c_str()), 0);
    }
    const std::string err = tmp.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          CityFile f(path.c_str());
          if (!f.isOpen()) return f.openFailure(0) == std::string("not a regular file") ? 9 : 8;
          return int(readIds(f).size());
        },
        err);
    EXPECT_EQ(answer, c.answer < 0 ? 9 : c.answer) << "-1: the reading did not come back";
    if (c.answer == 0) {
      EXPECT_NE(ZOLTest::readFile(err).find("File: " + path + ": no line end within"), std::string::npos)
          << ZOLTest::readFile(err);
    }
  }
}
