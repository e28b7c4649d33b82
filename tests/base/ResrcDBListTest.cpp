/*
 * Checks the list of declared options, which can be walked with a cursor kept inside the list or
 * read by index. The calls come in two forms: one answers a pointer, null when there is no item,
 * and the other fills the caller's item and answers 1 or 0.
 */
#include <gtest/gtest.h>

#include "base/ResrcDBList.h"

using namespace ZOL;

TEST(ResrcDBList, WalkOverOneItem) {
  ResrcDBList list;
  EXPECT_EQ(1, list.add("model", "zolmodel", "mo", "-mo type     Model type"));
  ResrcDBItem out;
  EXPECT_EQ(1, list.first(out));
  EXPECT_STREQ("model", out.name);
  // first() leaves the cursor on the first item, so next() answers it again.
  EXPECT_EQ(1, list.next(out));
  EXPECT_STREQ("mo", out.cmdln);
  // The end is answered with 0, and only then is the cursor put back by hand.
  EXPECT_EQ(0, list.next(out));
  EXPECT_EQ(1, list.rewind());
  EXPECT_EQ(1, list.next(out));
  EXPECT_EQ(0, list.next(out));
}

TEST(ResrcDBList, EmptyList) {
  ResrcDBList list;
  ResrcDBItem out;
  EXPECT_EQ(nullptr, list.first());
  EXPECT_EQ(nullptr, list.next());
  EXPECT_EQ(0, list.first(out));
  EXPECT_EQ(0, list.next(out));
  EXPECT_EQ(nullptr, list.get(0));
  EXPECT_EQ(0, list.get(0, out));
  EXPECT_EQ(0, list.getNum());
}

TEST(ResrcDBList, GetByIndex) {
  ResrcDBList list;
  list.add("a", "zola", "a", "-a");
  list.add("b", "zolb", "b", "-b");
  // An option without command-line letters is allowed.
  list.add("c", "zolc", nullptr, "c...");
  // With three items, index 3 is already outside, but a negative index is raised to 0.
  struct Case { int i; const char* name; const char* why; };
  const Case cases[] = {
      {0, "a", "first"},
      {2, "c", "last"},
      {-4, "a", "a negative index gives the first"},
      {3, nullptr, "one past the end"},
      {5, nullptr, "far past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ResrcDBItem* item = list.get(c.i);
    ResrcDBItem out;
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, item);
      EXPECT_EQ(0, list.get(c.i, out));
    } else {
      ASSERT_NE(nullptr, item);
      EXPECT_STREQ(c.name, item->name);
      EXPECT_EQ(1, list.get(c.i, out));
      EXPECT_STREQ(c.name, out.name);
    }
  }
  EXPECT_EQ(3, list.getNum());
}
