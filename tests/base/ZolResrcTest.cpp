/*
 * Checks the table of standard program options: the printed table as a whole against a stored
 * text, then single options, groups and look-ups by name. Options are added to a ResrcDBList by
 * number, and the list is read back by printing, by index or by rewind and next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/ResrcDBList.h"
#include "base/ZolResrc.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

std::string printed(const ResrcDBList& list) {
  // Flushing first keeps text still buffered from before out of the capture; the flush after
  // printing brings the list's own text in.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  list.print();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

// The fixture is the option table transcribed row by row (options 0 to 72, then every group's members
// in order): it checks names, variables, letters and the exact spacing of every help line.
TEST(ZolResrc, WholeTablePrintsAsTranscribed) {
  ResrcDBList list;
  for (int n = 0; n <= 88; n++) EXPECT_EQ(1, ZolResrc::add(list, n));
  EXPECT_EQ(132, list.getNum());
  std::string expected = ZOLTest::readFile(ZOLTest::testData("base/startup/option_table.txt"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, printed(list));
}

TEST(ZolResrc, NumbersOutsideTheTableAppendNothing) {
  const int numbers[] = {-1, 89, 1000, -73};
  for (int n : numbers) {
    SCOPED_TRACE(n);
    ResrcDBList list;
    // The result is 1 even for a number outside the table, so only the list shows that nothing was
    // added.
    EXPECT_EQ(1, ZolResrc::add(list, n));
    EXPECT_EQ(0, list.getNum());
    EXPECT_EQ(nullptr, list.first());
  }
}

TEST(ZolResrc, GroupsAppendTheirMembersInOrder) {
  struct Case { int n; const char* letters[4]; const char* why; };
  const Case cases[] = {
      {73, {"h", "it", "me", nullptr}, "help, inter, message"},
      {87, {"ci", "cb", nullptr}, "contour interval before base"},
      {85, {"id", nullptr}, "a group of one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ResrcDBList list;
    ZolResrc::add(list, c.n);
    int k = 0;
    list.rewind();
    for (ResrcDBItem* item = list.next(); item != nullptr; item = list.next(), k++) {
      // Stops before comparing with the null that ends the letters when a group has too many
      // members; the check after the loop catches one with too few.
      ASSERT_NE(nullptr, c.letters[k]);
      EXPECT_STREQ(c.letters[k], item->cmdln);
    }
    EXPECT_EQ(nullptr, c.letters[k]);
  }
}

TEST(ZolResrc, FilenameIsPositionalAndRepeatsAreKept) {
  ResrcDBList list;
  ZolResrc::add(list, 26);
  ZolResrc::add(list, 26);
  ASSERT_EQ(2, list.getNum());
  EXPECT_TRUE(list.get(0)->isPositional());
  EXPECT_STREQ("filename", list.get(1)->name);
  EXPECT_STREQ("zolfilenm", list.get(1)->env);
}

TEST(ZolResrc, FindsStandardNames) {
  EXPECT_EQ(48, ZolResrc::find("model"));
  EXPECT_EQ(49, ZolResrc::find("model_path"));
  // Only whole names match: "mod" begins two names and finds neither.
  EXPECT_EQ(-1, ZolResrc::find("mod"));
  EXPECT_EQ(-1, ZolResrc::find(nullptr));
  // 73 is the number of a group, so there is no single option to return.
  EXPECT_EQ(nullptr, ZolResrc::getOption(73));
  EXPECT_STREQ("-mo type     Model type", ZolResrc::getOption(48)->help);
}
