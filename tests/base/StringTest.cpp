/*
 * Exercises ZOL::String, a text buffer with a stored length, a capacity that counts the NUL, and a
 * cursor that scanp moves. The tests compare text, length and often capacity, because a stale
 * length can hide behind a correct C string. Table-driven tests build a fresh String per row, so
 * rows do not affect each other. The other tests mostly run as a sequence in which a step starts
 * from the text the previous one left, so inserting or reordering steps there changes the values
 * expected later.
 */
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using ZOL::String;

namespace {

// The flush pushes text still buffered by stdio into the capture before it is read back.
// GoogleTest allows one stdout capture at a time, so calls must not be nested.
std::string captured(const String& s) {
  testing::internal::CaptureStdout();
  s.print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(String, ConstructionSizesTheBuffer) {
  String none;
  // The capacity includes the NUL, so a default String holds 79 characters.
  EXPECT_EQ(none.maxLength(), 80);
  EXPECT_EQ(none.length(), 0);
  EXPECT_STREQ(none.get(), "");
  EXPECT_FALSE(none.valid());

  EXPECT_EQ(String(30).maxLength(), 30);
  EXPECT_EQ(String(0).maxLength(), 1) << "a capacity below 1 still holds the NUL";
  EXPECT_EQ(String(-5).maxLength(), 1);

  String text("abc");
  EXPECT_EQ(text.length(), 3);
  EXPECT_EQ(text.maxLength(), 4);
  EXPECT_TRUE(text.valid());

  // The cast names the const char* constructor; a null text has to give an empty String.
  String nullText(static_cast<const char*>(nullptr));
  EXPECT_STREQ(nullText.get(), "");

  // The source changes after the copy is made, so a copy sharing its buffer would show "changed".
  // The capacity is checked only from below: three characters and the NUL need at least 4.
  String copy(text);
  text.copy("changed");
  EXPECT_STREQ(copy.get(), "abc") << "copies are deep";
  EXPECT_GE(copy.maxLength(), 4);

  // Capacity 2 holds one character, so the assignment has to enlarge the buffer first.
  String assigned(2);
  assigned = copy;
  EXPECT_STREQ(assigned.get(), "abc");
  EXPECT_GE(assigned.maxLength(), 4);
  // Going through a reference keeps compilers from warning about an obvious self-assignment.
  const String& same = assigned;
  assigned = same;
  EXPECT_STREQ(assigned.get(), "abc") << "self-assignment keeps the text";
}

// A negative i counts from the end: for "abc", -1 gives 3 - 1 = 2, the 'c'. The rule is not
// monotonic at the other side: i = 3 gives the empty end, but i = 7 falls back to the last
// character.
TEST(String, GetChoosesAPositionInsideTheText) {
  struct Case { const char* text; int i; const char* expect; const char* why; };
  const Case cases[] = {
      {"abc", 0, "abc", "the start"},
      {"abc", 1, "bc", "inside"},
      {"abc", -1, "c", "-1 is the last character"},
      {"abc", -3, "abc", "-length is the start"},
      {"abc", -10, "abc", "far negative clamps to the start"},
      {"abc", 3, "", "the length gives the empty end"},
      {"abc", 7, "c", "beyond the length gives the last character"},
      {"", 0, "", "empty text, position 0"},
      {"", 5, "", "empty text beyond the end still answers the empty end"},
      {"", -1, "", "empty text counted from the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String s(c.text);
    EXPECT_STREQ(s.get(c.i), c.expect);
    // When the expected tail is empty, expect[0] is the NUL, so getChar must answer 0 there.
    EXPECT_EQ(s.getChar(c.i), c.expect[0]);
    const String& constant = s;
    EXPECT_STREQ(constant.get(c.i), c.expect);
  }
}

TEST(String, CopyReplacesAndGrowsToTheExactSize) {
  // The new text has 13 characters, so capacity 4 has to become 13 + 1 = 14 with no spare room.
  String s(4);
  EXPECT_EQ(s.copy("a longer text"), 1);
  EXPECT_STREQ(s.get(), "a longer text");
  EXPECT_EQ(s.maxLength(), 14) << "grown to length + 1";
  EXPECT_EQ(s.copy("ab"), 1);
  EXPECT_EQ(s.maxLength(), 14) << "a short copy keeps the buffer";
  EXPECT_EQ(s.set("xyz"), 1);
  EXPECT_STREQ(s.get(), "xyz");

  // A null source answers 0 but still empties the text; the old "xyz" must not stay behind.
  EXPECT_EQ(s.copy(static_cast<const char*>(nullptr)), 0);
  EXPECT_STREQ(s.get(), "");
  EXPECT_EQ(s.length(), 0);

  String other("other");
  s.copy(other);
  EXPECT_STREQ(s.get(), "other");
  s.set(String("again"));
  EXPECT_STREQ(s.get(), "again");
}

// A negative n keeps length + 1 + n characters. For "abcdef", -3 keeps 6 + 1 - 3 = 4, and -50
// gives -43, which becomes 0.
TEST(String, CopyCountedTakesAPrefix) {
  struct Case { int n; const char* expect; const char* why; };
  const Case cases[] = {
      {3, "abc", "the first n characters"},
      {0, "", "none"},
      {6, "abcdef", "exactly the whole text"},
      {20, "abcdef", "n beyond the text takes the whole text"},
      {-1, "abcdef", "-1 takes the whole text"},
      {-2, "abcde", "-2 drops the last character"},
      {-3, "abcd", "-3 drops the last two"},
      {-7, "", "length + 1 + n = 0"},
      {-50, "", "counts below the text clamp to nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String s(2);
    EXPECT_EQ(s.copy("abcdef", c.n), 1);
    EXPECT_STREQ(s.get(), c.expect);
    EXPECT_EQ(s.length(), (int)strlen(c.expect));
  }
  String s("keep");
  EXPECT_EQ(s.copy(nullptr, 3), 0);
  EXPECT_STREQ(s.get(), "");
}

TEST(String, AppendGrowsAndKeepsTheText) {
  String s(4);
  s.copy("abc");
  EXPECT_EQ(s.maxLength(), 4);
  EXPECT_EQ(s.append('d'), 1);
  EXPECT_STREQ(s.get(), "abcd") << "a String whose text fills its capacity grows for one character";
  EXPECT_GE(s.maxLength(), 5);

  // Four characters plus three need 7 + 1 = 8. The growth for a single character above is checked
  // only as at least 5, so its step size is left open.
  s.append("efg");
  EXPECT_STREQ(s.get(), "abcdefg");
  EXPECT_EQ(s.maxLength(), 8) << "grown to the exact size";
  s.append("hijkl", 2);
  EXPECT_STREQ(s.get(), "abcdefghi");
  s.append("z", 5);
  EXPECT_STREQ(s.get(), "abcdefghiz") << "at most n characters, fewer when the text is short";
  // Negative counts differ from copy: copy(text, -1) takes the whole text, while append(text, -1)
  // takes nothing.
  s.append("q", -1);
  s.append("q", 0);
  EXPECT_STREQ(s.get(), "abcdefghiz") << "no characters for n <= 0";
  // Unlike copy, a null source leaves the text alone, as the "abcdefghiz!" below shows.
  EXPECT_EQ(s.append(static_cast<const char*>(nullptr)), 0);
  s.append(String("!"));
  EXPECT_STREQ(s.get(), "abcdefghiz!");
  EXPECT_EQ(s.length(), 11);
}

// Each operation reads from the buffer it is about to change. An append that released the old
// buffer before copying would read freed memory, and copying a tail moves text between overlapping
// ranges of one buffer.
TEST(String, CopyAndAppendFromItself) {
  struct Case { const char* start; const char* expect; void (*op)(String&); const char* why; };
  const Case cases[] = {
      {"abc", "abcabc", [](String& s) { s.append(s); }, "append the String to itself"},
      {"abc", "abcabc", [](String& s) { s.append(s.get()); }, "append its own buffer"},
      {"abc", "abcbc", [](String& s) { s.append(s.get(1)); }, "append a pointer into the text"},
      {"abc", "abcab", [](String& s) { s.append(s.get(), 2); }, "append a counted piece of itself"},
      {"abcdef", "cdef", [](String& s) { s.copy(s.get(2)); }, "copy a tail of itself"},
      {"abcdef", "bcd", [](String& s) { s.copy(s.get(1), 3); }, "copy a counted piece of itself"},
      {"abc", "abc", [](String& s) { s.copy(s); }, "copy itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String s(c.start);  // capacity exactly the text: appends must grow while reading the old buffer
    c.op(s);
    EXPECT_STREQ(s.get(), c.expect);
    EXPECT_EQ(s.length(), (int)strlen(c.expect));
  }
  // Four characters fit, so source and destination share one buffer. The append overwrites the NUL
  // that ended "xy", so the source length must be fixed before writing starts.
  String roomy(80);
  roomy.copy("xy");
  roomy.append(roomy.get());
  EXPECT_STREQ(roomy.get(), "xyxy") << "self-append without growth";
}

TEST(String, PrintfCutsToTheCapacity) {
  String s(10);
  EXPECT_EQ(s.printf("%s", "abcdefghijklmnopqrst"), 20) << "answers the length the formatter wanted";
  EXPECT_STREQ(s.get(), "abcdefghi");
  EXPECT_EQ(s.length(), 9);
  EXPECT_EQ(s.maxLength(), 10) << "formatted output never grows the buffer";

  EXPECT_EQ(s.printf("%d-%s", 7, "ab"), 4);
  EXPECT_STREQ(s.get(), "7-ab");
  EXPECT_EQ(s.aprintf("%03d", 5), 3);
  EXPECT_STREQ(s.get(), "7-ab005");
  // Seven of the nine possible characters are in use, so two of the four are stored while the
  // answer stays 4. An answer larger than the room left tells the caller that text was cut.
  EXPECT_EQ(s.aprintf("%s", "xyzw"), 4);
  EXPECT_STREQ(s.get(), "7-ab005xy") << "append cut in the remaining capacity";
  EXPECT_EQ(s.length(), 9);
  EXPECT_EQ(s.aprintf("%s", "more"), 4) << "a full buffer stores nothing more";
  EXPECT_STREQ(s.get(), "7-ab005xy");

  // %e as C formats it: the independent truth is Python's '%e' % 1234.5.
  String e;
  e.printf("%e", 1234.5);
  EXPECT_STREQ(e.get(), "1.234500e+03");
}

// Writing through get() bypasses the stored length, so length() still answers 0 until reset()
// scans the buffer.
TEST(String, ResetReadsTheLengthAfterWritingThroughGet) {
  String s(16);
  snprintf(s.get(), s.maxLength(), "%s", "raw text");
  EXPECT_EQ(s.length(), 0);
  s.reset();
  EXPECT_EQ(s.length(), 8);
  EXPECT_STREQ(s.get(), "raw text");

  // A buffer filled without a NUL is cut at the capacity, never read past it.
  String full(4);
  // All four bytes become 'x', which leaves no NUL within the capacity. The last one has to give
  // way to it, hence length 3.
  memset(full.get(), 'x', 4);
  full.reset();
  EXPECT_EQ(full.length(), 3);
  EXPECT_STREQ(full.get(), "xxx");
}

TEST(String, InitClearAndResize) {
  String s("abcdef");
  s.clear();
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.maxLength(), 7) << "clear keeps the buffer";
  s.copy("abcdef");
  s.init();
  EXPECT_STREQ(s.get(), "");
  s.init(200);
  EXPECT_EQ(s.maxLength(), 200);

  s.copy("abcdef");
  s.resize(40);
  EXPECT_STREQ(s.get(), "abcdef");
  EXPECT_EQ(s.maxLength(), 40);
  s.resize();
  EXPECT_EQ(s.maxLength(), 80) << "resize() doubles";
  // Capacity 3 includes the NUL, so two characters survive and the stored length must drop with
  // them.
  s.resize(3);
  EXPECT_STREQ(s.get(), "ab") << "a smaller buffer keeps what fits";
  EXPECT_EQ(s.length(), 2);
}

// trunc with a negative n keeps length + n characters: 3 - 1 = 2, and 3 - 5 = -2 becomes 0. That
// is one less than copy keeps for the same negative count. The length is compared too, since many
// of these edits shorten the text in place.
TEST(String, Editing) {
  struct Case { const char* text; void (*op)(String&); const char* expect; const char* why; };
  const Case cases[] = {
      {"a.b.c", [](String& s) { s.replace('.', '/'); }, "a/b/c", "replace every a by b"},
      {"MiXed 9!", [](String& s) { s.upCase(); }, "MIXED 9!", "upCase letters only"},
      {"MiXed 9!", [](String& s) { s.lowCase(); }, "mixed 9!", "lowCase letters only"},
      {"abc", [](String& s) { s.chop(); }, "ab", "chop the last character"},
      {"abc", [](String& s) { s.trunc(2); }, "ab", "keep the first n"},
      {"abc", [](String& s) { s.trunc(-1); }, "ab", "remove one from the end"},
      {"abc", [](String& s) { s.trunc(-5); }, "", "never below empty"},
      {"abc", [](String& s) { s.trunc(5); }, "abc", "n beyond the length changes nothing"},
      {"abc", [](String& s) { s.trunc(0); }, "", "zero keeps nothing"},
      {" a b\tc\n", [](String& s) { s.stripWS(); }, "abc", "stripWS removes every white space"},
      {" a b \t\n", [](String& s) { s.trimWS(); }, " a b", "trimWS removes trailing white space"},
      {" \t ", [](String& s) { s.trimWS(); }, "", "all white space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String s(c.text);
    c.op(s);
    EXPECT_STREQ(s.get(), c.expect);
    EXPECT_EQ(s.length(), (int)strlen(c.expect));
  }
  String empty;
  EXPECT_EQ(empty.chop(), 0);
}

TEST(String, SearchingAndComparing) {
  String s("filename.grb");
  EXPECT_EQ(s.index('.'), 8);
  EXPECT_EQ(s.index('z'), -1);
  EXPECT_EQ(s.occurs('e'), 2);
  EXPECT_EQ(s.occurs('z'), 0);
  EXPECT_TRUE(s.contains("name"));
  EXPECT_FALSE(s.contains("names"));
  EXPECT_FALSE(s.contains(nullptr));
  EXPECT_TRUE(s.equal("filename.grb"));
  EXPECT_FALSE(s.equal("filename"));
  EXPECT_FALSE(s.equal(nullptr));
  EXPECT_TRUE(s.iequal("FileName.GRB"));
  EXPECT_FALSE(s.iequal("FileName.GR"));

  // Counted forms compare positions 0 to n.
  struct Case { const char* text; const char* other; int n; bool equal; bool iequal; const char* why; };
  // Here n is the last position compared, not a count as in strncmp, so n = 2 covers three
  // characters. The NUL takes part: "abc" against "ab" differs at position 2, while "ab" against
  // "ab" ends before n = 5 is reached.
  const Case cases[] = {
      {"abcd", "abcX", 2, true, true, "positions 0..2 agree"},
      {"abcd", "abcX", 3, false, false, "position 3 differs"},
      {"abcd", "ABCx", 2, false, true, "case only matters to equal"},
      {"ab", "ab", 5, true, true, "both end at the same place"},
      {"abc", "ab", 5, false, false, "one ends first"},
      {"abc", "xbc", 0, false, false, "n = 0 compares the first character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String t(c.text);
    EXPECT_EQ(t.equal(c.other, c.n), c.equal);
    EXPECT_EQ(t.iequal(c.other, c.n), c.iequal);
  }

  // One letter or digit anywhere is enough; the text need not consist of them.
  EXPECT_TRUE(String("--,a.").isAlphaNum()) << "one letter among punctuation";
  EXPECT_TRUE(String("  7").isAlphaNum());
  EXPECT_FALSE(String("-+.,").isAlphaNum());
  EXPECT_FALSE(String("").isAlphaNum());
}

TEST(String, ScanfReadsTheWholeText) {
  String s("12 4.5 word");
  int i = 0;
  float f = 0;
  char w[8] = {0};
  // The width 7 leaves room for the NUL in the 8 bytes of w.
  EXPECT_EQ(s.scanf("%d %f %7s", &i, &f, w), 3);
  EXPECT_EQ(i, 12);
  EXPECT_FLOAT_EQ(f, 4.5f);
  EXPECT_STREQ(w, "word");
}

TEST(String, ScanpWalksTheCursor) {
  String s("  12.5 word 7,8 abcdef");
  float f = 0, g = 0, h = 0;
  char w[32];
  // Each scanp call continues where the previous one stopped, so the calls up to rewind() consume
  // the text piece by piece and depend on their order.
  EXPECT_EQ(s.scanp("%f %s", &f, w), 2);
  EXPECT_FLOAT_EQ(f, 12.5f);
  EXPECT_STREQ(w, "word");
  EXPECT_EQ(s.scanp(" %f,%f", &g, &h), 2) << "literal characters must match at the cursor";
  EXPECT_FLOAT_EQ(g, 7);
  EXPECT_FLOAT_EQ(h, 8);
  char a[8], b[8];
  EXPECT_EQ(s.scanp("%3s%s", a, b), 2) << "a width cuts the word";
  EXPECT_STREQ(a, "abc");
  EXPECT_STREQ(b, "def");
  EXPECT_EQ(s.scanp("%s", a), 0) << "no word left";

  s.rewind();
  // Leading blanks do not count towards the width: "%2f" skips them and takes "12", which leaves
  // the cursor at ".5" for the next call.
  EXPECT_EQ(s.scanp("%2f", &f), 1);
  EXPECT_FLOAT_EQ(f, 12) << "at most N characters";
  EXPECT_EQ(s.scanp("%f", &f), 1);
  EXPECT_FLOAT_EQ(f, 0.5f) << "the scan goes on where the width stopped";

  struct Case { const char* text; const char* format; int stored; const char* why; };
  const Case ends[] = {
      {"x12", "%f", 0, "neither digit nor point: the scan ends"},
      {"12;5", "%f,%f", 1, "a literal that does not match ends the scan"},
      {"12 5", "%f %d", 1, "other conversions end the scan"},
      {"", "%s", 0, "nothing to read"},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.why);
    String t(c.text);
    // Two float pointers are passed whatever the format asks for. The %s row is harmless only
    // because its text is empty; a row that stores a word needs a char buffer.
    float x = -1, y = -1;
    EXPECT_EQ(t.scanp(c.format, &x, &y), c.stored);
  }
}

TEST(String, ScanCursorSurvivesGrowthAndEdits) {
  String s("10 20");
  float f = 0;
  char w[16];
  ASSERT_EQ(s.scanp("%f", &f), 1);
  s.append(" 30 and a much longer tail that forces the buffer to grow");
  ASSERT_EQ(s.scanp("%f", &f), 1);
  EXPECT_FLOAT_EQ(f, 20) << "the cursor keeps its offset in the new buffer";

  // The cursor stood at 5, the end of "20", and the text is now just "10". It must really move
  // back to 2, not merely be tolerated: after the next append gives "10 tail", a cursor left at 5
  // would read "il".
  s.trunc(2);
  EXPECT_EQ(s.scanp("%15s", w), 0) << "a cursor past the cut text stops at its end";
  s.append(" tail");
  EXPECT_EQ(s.scanp("%15s", w), 1);
  EXPECT_STREQ(w, "tail");

  s.copy("5 6");
  EXPECT_EQ(s.scanp("%f", &f), 1) << "copy puts the cursor back at the start";
  EXPECT_FLOAT_EQ(f, 5);
}

TEST(String, PrintWritesLengthAndText) {
  EXPECT_EQ(captured(String("abc")), "3 abc\n");
  // The blank after the length is written even when no text follows.
  EXPECT_EQ(captured(String()), "0 \n");
}
