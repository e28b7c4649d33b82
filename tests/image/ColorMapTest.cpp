// Colour maps: colour words and codes to indexes, entries bounded for every index handed in.
#include <gtest/gtest.h>

#include <string>

#include "image/ColorMap.h"
#include "support/TestSupport.h"

using ZOL::ColorMap;
using ZOL::RGB;

// Lookup order matters here: a stored name wins over a number, so "12" gives entry 1 while "13",
// which no entry is named, gives 13.
TEST(ColorMap, ColourWordsResolveInOrder) {
  ColorMap map;
  ASSERT_EQ(map.add("red", 1, 0, 0), 0);
  ASSERT_EQ(map.add("12", 0, 1, 0), 1);  // a name that looks like a number is found by name first
  struct Case {
    const char* text;
    int ind;
    const char* why;
  };
  // Negative results are answers, not entries: -1 means no colour and -2 ends a list. "13" yields
  // 13 although the map holds two entries, so getInd does not limit a number to the count.
  const Case cases[] = {
      {nullptr, -1, "no text is no colour"},
      {"", -1, "an empty text is no colour"},
      {"End", -2, "end of a colour list, any case"},
      {"NONE", -1, "none"},
      {"off", -1, "off"},
      {"Back", -1, "background"},
      {"pblk", 500, "first reserved word"},
      {"PTGRY", 508, "last reserved word, any case"},
      {"pbwht", 504, "a reserved word in the middle"},
      {"RED", 0, "entry names compare regardless of case"},
      {"12", 1, "a named entry before the number"},
      {"13", 13, "a number is an index"},
      {"7abc", 7, "a text that starts with a digit"},
      {"purple", -1, "an unknown word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(map.getInd(c.text), c.ind);
  }
  EXPECT_EQ(map.getCount(), 2) << "no word above added an entry";
}

TEST(ColorMap, ColourCodesAddEntriesNamedByTheirText) {
  ColorMap map;
  // Six hex digits are read in pairs: FF is 255, 80 is 128 and 00 is 0, stored as fractions of
  // 255, so green is about 0.502.
  EXPECT_EQ(map.getInd("#FF8000"), 0);
  RGB c;
  map.get(0, c);
  EXPECT_FLOAT_EQ(c.red, 1.0f);
  EXPECT_FLOAT_EQ(c.grn, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.blu, 0.0f);
  EXPECT_STREQ(map.getName(0), "#FF8000");
  EXPECT_EQ(map.getInd("#FF8000"), 0) << "found by name the second time";
  EXPECT_EQ(map.getInd("#ff8000"), 0) << "names compare regardless of case";
  // Nine digits are read as three decimal groups, 000, 128 and 255, which getIRGB hands back as
  // whole numbers.
  EXPECT_EQ(map.getInd("#000128255"), 1) << "nine decimal digits";
  int r, g, b;
  map.getIRGB(1, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 128);
  EXPECT_EQ(b, 255);
  EXPECT_EQ(map.getCount(), 2);
}

TEST(ColorMap, CodesThatDoNotParseAddNothing) {
  // In order: a non-hex letter, five digits, seven digits, an inner space, a group above 255, a
  // sign, no digits, and a bad last digit. The space and the sign keep the text at a valid length,
  // so length alone cannot reject them.
  const char* bad[] = {"#GG0000", "#12345", "#1234567", "#12 456", "#256000000", "#-12000000", "#", "#00000g"};
  ColorMap map;
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_EQ(map.getInd(t), -1);
  }
  EXPECT_EQ(map.getCount(), 0);
}

TEST(ColorMap, FullMapWarnsAndAnswersMinusOne) {
  ColorMap map(2);
  EXPECT_EQ(map.add("a", 0, 0, 0), 0);
  EXPECT_EQ(map.add("b", 1, 1, 1), 1);
  // Capture has to start before the first refused add, because the warning is written during that
  // call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(map.add("c", 0.5f, 0.5f, 0.5f), -1);
  EXPECT_EQ(map.getInd("#010203"), -1) << "a code on a full map adds nothing";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Color map size exceeded 2 > 2"), std::string::npos) << err;
  EXPECT_EQ(map.getCount(), 2);
}

TEST(ColorMap, SameNameOverwritesAndLongNamesAreKeptTo19) {
  ColorMap map;
  EXPECT_EQ(map.add("sky", 0, 0, 1), 0);
  EXPECT_EQ(map.add("sky", 0, 1, 1), 0);
  RGB c;
  map.get(0, c);
  EXPECT_FLOAT_EQ(c.grn, 1.0f);
  // The 26 letters are cut to the first 19, a to s. The later add shares those 19, so it
  // overwrites entry 1 and the count stays at 2.
  EXPECT_EQ(map.add("abcdefghijklmnopqrstuvwxyz", 1, 0, 0), 1);
  EXPECT_STREQ(map.getName(1), "abcdefghijklmnopqrs");
  EXPECT_EQ(map.add("abcdefghijklmnopqrsXYZ", 0, 0, 0), 1) << "the same name once cut to 19";
  EXPECT_EQ(map.getCount(), 2);
}

TEST(ColorMap, EveryIndexIsBounded) {
  ColorMap empty;
  // Starts at 0.5 so that reading -1 afterwards proves get wrote to it.
  RGB c(0.5f, 0.5f, 0.5f);
  empty.get(0, c);
  EXPECT_FLOAT_EQ(c.red, -1.0f) << "an empty map has no colour to give";
  EXPECT_STREQ(empty.getName(3), "");
  EXPECT_EQ(empty.getValue(2), -1);
  EXPECT_EQ(empty.setValue(0, 5), 0);

  ColorMap map;
  map.add("black", 0, 0, 0);
  map.add("white", 1, 1, 1);
  struct Case {
    int i;
    float red;
    const char* name;
    const char* why;
  };
  // Reading is lenient upwards only: an index past the end gives the last entry, while a negative
  // one gives red -1 and an empty name.
  const Case cases[] = {
      {0, 0, "black", "first entry"},
      {1, 1, "white", "last entry"},
      {7, 1, "white", "beyond the entries reads the last"},
      {500, 1, "white", "a reserved code reads the last"},
      {-1, -1, "", "no colour"},
      {-2, -1, "", "the end code is no colour"},
      {-100, -1, "", "far below"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    RGB got;
    map.get(k.i, got);
    EXPECT_FLOAT_EQ(got.red, k.red);
    EXPECT_STREQ(map.getName(k.i), k.name);
  }
  // Writing does not clamp as reading does: with entries 0 and 1, both -1 and 2 are refused with
  // 0.
  EXPECT_EQ(map.setValue(-1, 9), 0);
  EXPECT_EQ(map.setValue(2, 9), 0);
  EXPECT_EQ(map.setValue(1, 9), 1);
  EXPECT_EQ(map.getValue(5), 9) << "clamped to the last entry";
  EXPECT_EQ(map.getValue(-3), -1) << "clamped to the first entry, whose value is unset";

  // The second colour is off white by at most 0.004 per channel, which still counts as near.
  RGB white(1, 1, 1), nearWhite(0.996f, 0.997f, 0.998f);
  EXPECT_TRUE(map.isColorNear(1, white));
  EXPECT_TRUE(map.isColorNear(1, nearWhite));
  EXPECT_FALSE(map.isColorNear(0, white));
  EXPECT_FALSE(map.isColorNear(-1, white));
  EXPECT_FALSE(map.isColorNear(500, white)) << "a reserved code is no entry";
  EXPECT_FALSE(map.isColorNear(2, white)) << "beyond the entries in use";
}

TEST(ColorMap, CopiesAreDeepAndNumFillIsBounded) {
  ColorMap a(4);
  a.add("x", 0.1f, 0.2f, 0.3f);
  // With one entry in use, a fill count of 2 is refused and 1 is accepted.
  EXPECT_EQ(a.setNumFill(2), 0);
  EXPECT_EQ(a.setNumFill(1), 1);
  ColorMap b(a);
  // Overwrites x in the copy only; were the entries shared, a would read 1.0 below instead of 0.1.
  b.add("x", 1, 1, 1);
  RGB c;
  a.get(0, c);
  EXPECT_FLOAT_EQ(c.red, 0.1f);
  EXPECT_EQ(b.getCapacity(), 4);
  EXPECT_EQ(b.getNumFill(), 1);
  ColorMap d;
  d = a;
  const ColorMap& same = d;
  d = same;  // self-assignment
  EXPECT_EQ(d.getCount(), 1);
  // The printed row holds index, value (-1 while unset), colour to two decimals and name.
  std::string out = ZOLTest::captureStdout([&] { d.print(); });
  EXPECT_EQ(out, "Fill: 1\n  0 -       -1 (0.10,0.20,0.30) x\n");
  // init drops the entries but keeps the capacity of 4.
  d.init();
  EXPECT_EQ(d.getCount(), 0);
  EXPECT_EQ(d.getCapacity(), 4);
}
