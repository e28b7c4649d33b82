/*
 * Checks a set of static helpers for NUL-terminated text: bounded copying and appending,
 * formatting, comparison, pattern matching, searching, editing in place and number reading. Most
 * tests walk a table whose rows hold the input, the expected result and a reason that is shown
 * when the row fails. Helpers that write to a sized destination are mostly run on a guarded
 * buffer, so a test sees both the text produced and any byte written outside the allowed size.
 * Apart from that buffer type the tests share nothing, and null or empty input is covered next to
 * the ordinary cases.
 */
#include "base/StrLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using ZOL::StrLib;

namespace {

// A destination with guard bytes on both sides: any write outside the usable part shows up.
struct Guarded {
  // The array has 80 bytes: 8 guards, 64 for the text at indexes 8 to 71, and 8 guards again.
  static constexpr int kGuard = 8;
  char raw[64 + 2 * kGuard];
  int footprint;  // bytes the starting text occupies
  // The fill comes first, so whatever follows the starting text and its NUL still holds '#'. The
  // text may have at most 63 characters.
  explicit Guarded(const char* start = "") : footprint((int)strlen(start) + 1) {
    memset(raw, '#', sizeof raw);
    strcpy(buf(), start);
  }
  char* buf() { return raw + kGuard; }
  // Every byte before the buffer and from the usable size (or the starting text) on is untouched.
  bool intact(int size) const {
    for (int i = 0; i < kGuard; i++)
      if (raw[i] != '#') return false;
    // The larger of the two lengths is skipped, since the starting text has itself replaced some
    // '#'. With size 5 and an empty start the scan begins at index 13; with size 0 and "old" it
    // begins at 12, after the three letters and the NUL.
    for (int i = kGuard + (size > footprint ? size : footprint); i < (int)sizeof raw; i++)
      if (raw[i] != '#') return false;
    return true;
  }
};

}  // namespace

TEST(StrLib, CopyIntoAFixedBuffer) {
  struct Case { int size; const char* src; const char* expect; int answer; const char* why; };
  // The size counts the NUL, so size 5 leaves room for four characters. A cut text still answers
  // 1; the answer 0 is for a null argument or a size of 0.
  const Case cases[] = {
      {5, "abcdefg", "abcd", 1, "at most size-1 characters and a NUL"},
      {8, "abcdefg", "abcdefg", 1, "exactly fits"},
      {20, "abc", "abc", 1, "short text"},
      {1, "abc", "", 1, "size 1 holds only the NUL"},
      {5, nullptr, "", 0, "a null source leaves an empty text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Guarded g;
    EXPECT_EQ(StrLib::copy(g.buf(), c.size, c.src), c.answer);
    EXPECT_STREQ(g.buf(), c.expect);
    EXPECT_TRUE(g.intact(c.size));
  }
  // A non-empty start is needed here, because an untouched buffer could not be told from an
  // emptied one otherwise.
  Guarded zero("old");
  EXPECT_EQ(StrLib::copy(zero.buf(), 0, "abc"), 0) << "size 0: nothing can be written";
  EXPECT_STREQ(zero.buf(), "old");
  EXPECT_TRUE(zero.intact(0));
  EXPECT_EQ(StrLib::copy(nullptr, 5, "abc"), 0);

  char self[16] = "abcdef";
  // Source and destination share bytes, which strcpy and memcpy do not allow, so the copy must
  // cope with text moving down by two places.
  StrLib::copy(self, sizeof self, self + 2);
  EXPECT_STREQ(self, "cdef") << "overlapping source";
}

TEST(StrLib, CopyOneCharacter) {
  Guarded g;
  EXPECT_EQ(StrLib::copy(g.buf(), 4, 'x'), 1);
  EXPECT_STREQ(g.buf(), "x");
  EXPECT_EQ(StrLib::copy(g.buf(), 2, 'y'), 1);
  EXPECT_STREQ(g.buf(), "y");
  Guarded one;
  // One character needs two bytes with its NUL, so size 1 is refused, whereas copying a text into
  // size 1 succeeds with an empty result.
  EXPECT_EQ(StrLib::copy(one.buf(), 1, 'q'), 0);
  EXPECT_TRUE(one.intact(1));
  Guarded none("z");
  EXPECT_EQ(StrLib::copy(none.buf(), 0, 'q'), 0);
  EXPECT_TRUE(none.intact(0));
}

TEST(StrLib, CopyCounted) {
  struct Case { int n; int m; const char* expect; const char* why; };
  // Here n counts characters without the NUL, so up to n + 1 bytes are written. A negative count c
  // stands for length + 1 + c characters, not below 0: for "abcdef", -1 gives 6, -3 gives 4 and -7
  // gives 0. After that the smaller of the two counts wins, so n = 3 with m = -1 copies min(3, 6)
  // = 3.
  const Case cases[] = {
      {10, 3, "abc", "m is the smaller"},
      {2, 5, "ab", "n is the smaller"},
      {10, 10, "abcdef", "beyond the text: the whole text"},
      {10, -1, "abcdef", "-1 copies all"},
      {10, -3, "abcd", "-3 drops the last two"},
      {-2, 10, "abcde", "a negative n counts the same way"},
      {10, -7, "", "length + 1 + m = 0"},
      {10, -30, "", "counts below the text clamp to nothing"},
      {3, -1, "abc", "never more than a non-negative n"},
      {0, 4, "", "n 0: only the NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Guarded g;
    EXPECT_EQ(StrLib::copy(g.buf(), c.n, "abcdef", c.m), 1);
    EXPECT_STREQ(g.buf(), c.expect);
    // For a negative n the most that can be written is the whole text, 6 characters and the NUL.
    EXPECT_TRUE(g.intact(c.n >= 0 ? c.n + 1 : 7));
  }
  Guarded g("old");
  EXPECT_EQ(StrLib::copy(g.buf(), 4, nullptr, 4), 0);
  EXPECT_STREQ(g.buf(), "");
}

TEST(StrLib, AppendWithinTheSize) {
  struct Case { const char* start; int size; const char* src; int m; const char* expect; const char* why; };
  // The size covers the whole destination, not the room left. With "abc" in size 6, 5 - 3 = 2
  // characters fit and the result is "abcxy"; in size 5 one fits, even where m allows two. Taking
  // no characters still answers 1.
  const Case cases[] = {
      {"abc", 6, "xyz", INT_MAX, "abcxy", "the whole stays within size-1 characters"},
      {"abc", 20, "xyz", INT_MAX, "abcxyz", "room for all"},
      {"abcde", 6, "xyz", INT_MAX, "abcde", "a destination that fills its size takes nothing"},
      {"", 3, "xyz", INT_MAX, "xy", "empty destination"},
      {"abc", 20, "xyz", 2, "abcxy", "at most m characters"},
      {"abc", 5, "xyz", 2, "abcx", "m and the size both limit"},
      {"abc", 20, "xyz", 0, "abc", "m 0"},
      {"abc", 20, "xyz", -1, "abc", "negative m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Guarded g(c.start);
    // INT_MAX is a marker for the form without m and is not passed on.
    if (c.m == INT_MAX)
      EXPECT_EQ(StrLib::append(g.buf(), c.size, c.src), 1);
    else
      EXPECT_EQ(StrLib::append(g.buf(), c.size, c.src, c.m), 1);
    EXPECT_STREQ(g.buf(), c.expect);
    EXPECT_TRUE(g.intact(c.size));
  }

  Guarded zero("ab");
  EXPECT_EQ(StrLib::append(zero.buf(), 0, "xyz"), 0) << "size 0 does nothing";
  EXPECT_EQ(StrLib::append(zero.buf(), 0, "xyz", 2), 0);
  EXPECT_STREQ(zero.buf(), "ab");

  // A destination without a NUL inside its size is left alone rather than read past.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(StrLib::append(unterminated, 4, "x"), 0);
  // The array has no NUL, so it is compared as bytes and not as a string.
  EXPECT_EQ(memcmp(unterminated, "abcd", 4), 0);

  char self[16] = "abc";
  // The first character appended lands on the NUL that ends the source, so the source length has
  // to be fixed before writing; a loop looking for that NUL would run on.
  StrLib::append(self, sizeof self, self);
  EXPECT_STREQ(self, "abcabc") << "appending a buffer to itself";
  // Six characters are present and size 8 allows seven, so a single 'a' is added.
  StrLib::append(self, 8, self);
  EXPECT_STREQ(self, "abcabca");
  EXPECT_EQ(StrLib::append(nullptr, 5, "a"), 0);
  EXPECT_EQ(StrLib::append(self, 16, nullptr), 0);
}

TEST(StrLib, ByteCopy) {
  char dst[8] = "-------";
  // The smaller count, 3, decides. No NUL is added, which is why the dashes after "abc" are still
  // there.
  EXPECT_EQ(StrLib::bcopy(dst, 3, "abcdef", 5), 1);
  EXPECT_STREQ(dst, "abc----");
  EXPECT_EQ(StrLib::bcopy(dst, -1, "xyz", 3), 1);
  EXPECT_STREQ(dst, "abc----") << "a negative count copies nothing";
  EXPECT_EQ(StrLib::bcopy(nullptr, 3, "xyz", 3), 0);
}

TEST(StrLib, FormattedOutput) {
  Guarded g;
  // "12:" and "abcdef" make 9 characters, although just 5 are stored. As with snprintf, an answer
  // not below the size means the text was cut.
  EXPECT_EQ(StrLib::printf(g.buf(), 6, "%d:%s", 12, "abcdef"), 9) << "the formatter's full length";
  EXPECT_STREQ(g.buf(), "12:ab");
  EXPECT_TRUE(g.intact(6));
  // The size is again that of the whole buffer: 5 characters are there, 7 are allowed, so "xy"
  // goes in. The answer is the length of the new piece, 3, not of the joined text.
  EXPECT_EQ(StrLib::aprintf(g.buf(), 8, "%s", "xyz"), 3);
  EXPECT_STREQ(g.buf(), "12:abxy");
  EXPECT_EQ(StrLib::aprintf(g.buf(), 8, "%s", "q"), 1) << "a full destination stores nothing";
  EXPECT_STREQ(g.buf(), "12:abxy");
  EXPECT_TRUE(g.intact(8));

  Guarded zero("keep");
  EXPECT_EQ(StrLib::printf(zero.buf(), 0, "%s", "abc"), 3);
  EXPECT_STREQ(zero.buf(), "keep");
  EXPECT_TRUE(zero.intact(0));
}

TEST(StrLib, HeapCopies) {
  struct Case { const char* src; int n; const char* expect; };
  // Negative counts follow the counted copy's rule: -3 on six characters gives 6 + 1 - 3 = 4, and
  // -20 clamps to an empty text that is still allocated.
  const Case cases[] = {
      {"abcdef", 3, "abc"}, {"abcdef", 10, "abcdef"}, {"abcdef", -1, "abcdef"},
      {"abcdef", -3, "abcd"}, {"abcdef", -20, ""}, {"", 0, ""},
  };
  for (const auto& c : cases) {
    char* p = StrLib::acopy(c.src, c.n);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, c.expect);
    // The copy belongs to the caller and comes from new[], so it has to be released with delete[].
    delete[] p;
  }
  char* all = StrLib::acopy("text");
  EXPECT_STREQ(all, "text");
  delete[] all;
  // Null stays null instead of becoming an empty text, so a caller must be ready for it.
  EXPECT_EQ(StrLib::acopy(nullptr), nullptr);
  EXPECT_EQ(StrLib::acopy(nullptr, 3), nullptr);

  char buf[4] = "abc";
  EXPECT_EQ(StrLib::clear(buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(StrLib::clear(nullptr), 0);
}

TEST(StrLib, ValidityAndLength) {
  EXPECT_TRUE(StrLib::valid("a"));
  EXPECT_FALSE(StrLib::valid(""));
  EXPECT_FALSE(StrLib::valid(nullptr));
  // With a second argument the call returns a text instead of a yes or no: the first if it has
  // characters, else the fallback.
  EXPECT_STREQ(StrLib::valid("", "def"), "def");
  EXPECT_STREQ(StrLib::valid(nullptr, "def"), "def");
  EXPECT_STREQ(StrLib::valid("x", "def"), "x");
  // Blanks alone do not count as data, whereas valid() asks just for a first character.
  EXPECT_TRUE(StrLib::validData("   a"));
  EXPECT_FALSE(StrLib::validData("    "));
  EXPECT_FALSE(StrLib::validData(nullptr));
  EXPECT_EQ(StrLib::length("abc"), 3);
  EXPECT_EQ(StrLib::length(nullptr), 0);
}

TEST(StrLib, CountedComparisons) {
  struct Case { const char* a; const char* b; int n; bool equal; bool iequal; const char* why; };
  // The sign of n selects the comparison. A negative n takes the last -n characters of a and wants
  // them to equal the whole of b: -4 on "filename" gives "name". Zero works the same way with an
  // empty tail. A positive n compares at most n characters from the start, and two texts that end
  // together before n are equal.
  const Case cases[] = {
      {"filename", "name", -4, true, true, "the last four characters"},
      {"filename", "NAME", -4, false, true, "tail ignoring case"},
      {"filename", "nam", -4, false, false, "the tail must be all of b"},
      {"me", "name", -4, false, false, "a shorter than the tail asked for"},
      {"", "x", -1, false, false, "empty a"},
      {"abc", "", 0, true, true, "n 0: the empty tail equals an empty b"},
      {"abc", "c", 0, false, false, "n 0: the empty tail is not c"},
      {"abc", "abd", 2, true, true, "the first two agree"},
      {"ABC", "abd", 2, false, true, "first two ignoring case"},
      {"abc", "abd", 3, false, false, "third differs"},
      {"ab", "ab", 5, true, true, "both end at the same place"},
      {"ab", "abc", 5, false, false, "one ends before n"},
      {nullptr, "abc", 2, false, false, "null a"},
      {"abc", nullptr, -1, false, false, "null b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::equal(c.a, c.b, c.n), c.equal);
    EXPECT_EQ(StrLib::iequal(c.a, c.b, c.n), c.iequal);
  }

  EXPECT_TRUE(StrLib::equal("abc", "abc"));
  EXPECT_FALSE(StrLib::equal("abc", "ab"));
  // Two nulls are not equal, so the result cannot be used to test for null.
  EXPECT_FALSE(StrLib::equal(nullptr, nullptr));
  EXPECT_TRUE(StrLib::iequal("AbC", "aBc"));
  EXPECT_FALSE(StrLib::iequal("AbC", "aB"));

  struct Prefix { const char* a; int n; const char* b; bool expect; const char* why; };
  // With the count in second place the rule is stricter: b must have exactly n characters. The
  // form above accepts a longer b, as "abc" and "abd" with n = 2 show.
  const Prefix prefixes[] = {
      {"abcdef", 3, "abc", true, "b has n characters and starts a"},
      {"abcdef", 3, "abcd", false, "b has four characters"},
      {"ab", 3, "abc", false, "a too short"},
      {"abc", 3, "abd", false, "differs"},
      {"abc", -1, "", false, "negative n"},
  };
  for (const auto& c : prefixes) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::equal(c.a, c.n, c.b), c.expect);
  }
}

TEST(StrLib, CaseInsensitiveOrdering) {
  EXPECT_EQ(StrLib::icmp("ABC", "abc"), 0);
  // The answer is the difference of the first two lower-cased characters that disagree, here -1,
  // not merely a sign.
  EXPECT_EQ(StrLib::icmp("abc", "ABD"), 'c' - 'd');
  EXPECT_EQ(StrLib::icmp("b", "A"), 'b' - 'a');
  EXPECT_LT(StrLib::icmp("ab", "abc"), 0) << "a prefix orders first";
  // A null also gives 0, the answer for equal texts, so a caller who must tell them apart has to
  // check for null first.
  EXPECT_EQ(StrLib::icmp(nullptr, "a"), 0);
  EXPECT_EQ(StrLib::icmp("abcX", "ABCy", 3), 0);
  EXPECT_EQ(StrLib::icmp("abcX", "ABCy", 4), 'x' - 'y');
  // The comparison ends at the shared NUL and does not run on to the tenth character.
  EXPECT_EQ(StrLib::icmp("ab", "ab", 10), 0);
  EXPECT_EQ(StrLib::icmp("a", "b", 0), 0);
}

TEST(StrLib, NumberAndClassTests) {
  struct Case { const char* s; bool isNum; bool isAlphaNum; };
  // isNum takes digits with an optional leading minus, so a plus or a point fails. isAlphaNum is
  // looser: "+1" and "1.5" pass although they hold other characters, while "-" and "--" do not.
  const Case cases[] = {
      {"123", true, true}, {"-12", true, true}, {"-", true, false}, {"12a", false, true},
      {"+1", false, true}, {"1.5", false, true}, {"", false, false}, {nullptr, false, false},
      {"--", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s ? c.s : "(null)");
    EXPECT_EQ(StrLib::isNum(c.s), c.isNum);
    EXPECT_EQ(StrLib::isAlphaNum(c.s), c.isAlphaNum);
  }
  // The count limits the test to the first n characters: "12" passes, "12a" does not.
  EXPECT_TRUE(StrLib::isNum("12ab", 2));
  EXPECT_FALSE(StrLib::isNum("12ab", 3));
  EXPECT_FALSE(StrLib::isNum("1", 3)) << "a text shorter than n";
  EXPECT_TRUE(StrLib::isNum("x", 0)) << "any valid text for n <= 0";
  EXPECT_FALSE(StrLib::isNum("", 0));
}

TEST(StrLib, HasToken) {
  struct Case { const char* s; const char* token; bool expect; const char* why; };
  // Pieces are compared whole, so neither "a,b" nor the start of "ab" is found. An empty piece
  // counts between two separators but not after the last one.
  const Case cases[] = {
      {"a,b,c", "b", true, "a middle piece"},
      {"a,b,c", "c", true, "the last piece"},
      {"a,b,c", "a,b", false, "pieces only"},
      {"ab,c", "a", false, "whole pieces only"},
      {"a,,b", "", true, "an empty middle piece"},
      {"a,b,", "", false, "an empty last piece is no token"},
      {"", "", false, "an empty text"},
      {nullptr, "a", false, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::hasToken(c.s, ',', c.token), c.expect);
  }
}

TEST(StrLib, CharacterClassPatterns) {
  struct Case { const char* s; const char* pattern; bool expect; const char* why; };
  // Each pattern letter names a class and takes one character of the text; a bracketed set also
  // takes one, and other characters stand for themselves. For "x1" with "[xyz]d" the set takes 'x'
  // and 'd' takes '1'. Success comes when the pattern is used up, so text left over is fine, but
  // text that ends early fails.
  const Case cases[] = {
      {"KOKC", "uuuu", true, "four upper-case letters"},
      {"KOKC7", "uuuu", true, "the text may continue"},
      {"KOK", "uuuu", false, "the text ends first"},
      {"K1", "ua", false, "a digit is no letter"},
      {"123x", "ddd", true, "three digits"},
      {"a1", "AA", true, "letters or digits"},
      {"a b", "aba", true, "a blank"},
      {"a\tb", "aba", true, "a tab is a blank"},
      {"a\nb", "aba", false, "a newline is no blank"},
      {"a\nb", "asa", true, "but white space"},
      {"\x01x", "ca", true, "a control character"},
      {"aB", "lu", true, "lower then upper"},
      {"aB", "ul", false, "upper then lower"},
      {".x", "pa", true, "punctuation"},
      {"#", "g", true, "graphic"},
      {" ", "g", false, "a blank is not graphic"},
      {"y", "[xyz]", true, "one of the set"},
      {"w", "[xyz]", false, "not in the set"},
      {"x", "[]", false, "an empty set fails"},
      {"x1", "[xyz]d", true, "set then class"},
      {"-5", "-d", true, "any other character is itself"},
      {"", "", true, "an empty pattern is used up at once"},
      {nullptr, "a", false, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::check(c.s, c.pattern), c.expect);
  }
}

TEST(StrLib, WildcardPatterns) {
  struct Case { const char* s; const char* pattern; bool expect; const char* why; };
  // The match starts at the beginning of the text and succeeds once the pattern is used up. A '*'
  // skips ahead to the character that follows it in the pattern: in "*.txt" it passes "file" and
  // stops at the point. There the '.' is meant literally, which is why "file-txt" fails, although
  // elsewhere '.' takes any character. The order of alternatives matters when the text runs out
  // early: "gf" passes inside the last one, "na" fails inside the first.
  const Case cases[] = {
      {"abcdef", "abc", true, "the rest of the text is ignored"},
      {"ab", "abc", false, "the text ends while pattern is left"},
      {"axc", "a.c", true, "'.' takes any character"},
      {"axc", "a?c", true, "'?' takes any character"},
      {"a c", "a_c", true, "'_' takes a blank"},
      {"a_c", "a_c", true, "or a literal '_'"},
      {"axc", "a_c", false, "but nothing else"},
      {"abc", "a[xb]c", true, "a set"},
      {"abc", "a[^b]c", false, "a negated set"},
      {"axc", "a[^b]c", true, "a negated set takes others"},
      {"file.txt", "*.txt", true, "'*' skips to the character after it"},
      {"file-txt", "*.txt", false, "the stop character never comes"},
      {"abc", "*x", false, "the text ends while pattern is left"},
      {"abc", "ab*", true, "a final '*'"},
      {"abXd", "ab-d", true, "'-' skips like '*'"},
      {"New York", "*_York", true, "a blank stops at '_'"},
      {"gfs_2m", "(nam|gfs)_2m", true, "the second alternative"},
      {"nam12", "(nam|gfs)12", true, "the first alternative"},
      {"ruc", "(nam|gfs)", false, "no alternative fits"},
      {"gf", "(nam|gfs)", true, "the text ran out inside the last alternative"},
      {"na", "(nam|gfs)", false, "the text ran out inside another alternative only"},
      {"g1x", "(g.x|h)", true, "'.' inside an alternative"},
      {"g1x", "(g[0-9]x|h)", false, "a set is a list of characters, not a range"},
      {"g1x", "(g[123]x|h)", true, "a set inside an alternative"},
      {nullptr, "a", false, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::match(c.s, c.pattern), c.expect);
  }
}

TEST(StrLib, Searching) {
  EXPECT_TRUE(StrLib::contains("filename", "name"));
  EXPECT_FALSE(StrLib::contains("filename", "x"));
  EXPECT_FALSE(StrLib::contains(nullptr, "x"));
  // Positions count from 0: "file" fills 0 to 3, so "name" starts at 4.
  EXPECT_EQ(StrLib::where("filename", "name"), 4);
  EXPECT_EQ(StrLib::where("filename", "x"), -1);
  EXPECT_EQ(StrLib::where(nullptr, "x"), -1);

  struct Case { const char* s; char c; int first; int second; int last; int count; };
  // The third argument of index() is the number of matches to pass over, so 1 asks for the second.
  // In "a.b.c" the points lie at 1 and 3. The single "." has no second match, giving -1, while
  // first and last are both 0.
  const Case cases[] = {
      {"a.b.c", '.', 1, 3, 3, 2}, {"abc", '.', -1, -1, -1, 0}, {"", '.', -1, -1, -1, 0},
      {nullptr, '.', -1, -1, -1, 0}, {".", '.', 0, -1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s ? c.s : "(null)");
    EXPECT_EQ(StrLib::index(c.s, c.c), c.first);
    EXPECT_EQ(StrLib::index(c.s, c.c, 1), c.second);
    EXPECT_EQ(StrLib::lastIndex(c.s, c.c), c.last);
    EXPECT_EQ(StrLib::occurs(c.s, c.c), c.count);
  }
  EXPECT_EQ(StrLib::index("a.b", '.', -1), -1);
}

TEST(StrLib, CharacterAccess) {
  struct Case { int i; char expect; };
  // Negative positions count back from the end: -1 is 3 - 1 = 2, the 'c', and -4 would be -1,
  // which is outside. Position 3 is the NUL.
  const Case cases[] = {{0, 'a'}, {2, 'c'}, {3, 0}, {-1, 'c'}, {-3, 'a'}, {-4, 0}, {99, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(StrLib::getChar("abc", c.i), c.expect);
    char buf[4] = "abc";
    // The expected character also tells whether writing is allowed: where reading gives 0, setting
    // must refuse, which keeps the NUL from being overwritten.
    EXPECT_EQ(StrLib::setChar(buf, c.i, 'X'), c.expect ? 1 : 0);
    if (c.expect) EXPECT_EQ(StrLib::getChar(buf, c.i), 'X');
    else EXPECT_STREQ(buf, "abc");
  }
  EXPECT_EQ(StrLib::getChar(nullptr, 0), 0);
}

TEST(StrLib, FieldsAndSubstrings) {
  struct Case { const char* s; char sep; int k; const char* expect; const char* why; };
  // The result points at the start of the field and runs to the end of the text; it is not cut at
  // the next separator, so field 0 of "  a  b" is "a  b".
  const Case cases[] = {
      {"  a  b", ' ', 1, "b", "runs of separators count as one, leading ones are skipped"},
      {"  a  b", ' ', 0, "a  b", "field 0"},
      {"  a  b", ' ', 2, nullptr, "fewer fields"},
      {"a,b,,c", ',', 2, "c", "an empty field does not count"},
      {"a,b,", ',', 2, nullptr, "trailing separator"},
      {"abc", ',', -1, nullptr, "negative k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const char* got = StrLib::getField(c.s, c.sep, c.k);
    if (c.expect) EXPECT_STREQ(got, c.expect);
    else EXPECT_EQ(got, nullptr);
  }
  char line[] = "x y";
  char* field = StrLib::getField(line, ' ', 1);
  // The answer is a pointer into the caller's own line, not a copy, so it lasts no longer than
  // that line.
  ASSERT_EQ(field, line + 2);

  struct Sub { int start; int n; int size; const char* expect; int answer; const char* why; };
  // A start equal to the length is valid and gives an empty text with answer 1; one further gives
  // 0. In the third row the size 4 leaves room for three characters, so "bcd" is stored although
  // five were asked for.
  const Sub subs[] = {
      {2, 3, 10, "cde", 1, "n characters from start"},
      {4, 10, 10, "ef", 1, "cut at the end of the text"},
      {1, 5, 4, "bcd", 1, "cut to the destination"},
      {6, 2, 10, "", 1, "start at the end: empty"},
      {7, 2, 10, "", 0, "start beyond the end"},
      {-1, 2, 10, "", 0, "negative start"},
  };
  for (const auto& c : subs) {
    SCOPED_TRACE(c.why);
    Guarded g;
    EXPECT_EQ(StrLib::subString("abcdef", c.start, c.n, g.buf(), c.size), c.answer);
    EXPECT_STREQ(g.buf(), c.expect);
    EXPECT_TRUE(g.intact(c.size));
  }
}

TEST(StrLib, Editing) {
  struct Case { const char* s; int (*op)(char*); const char* expect; int answer; const char* why; };
  // The literals are split after some escapes because a hex escape takes as many hex digits as
  // follow: "\x01c" would be one character, not a control byte and a 'c'. upCaseFirst lowers the
  // letters after the first of a word and leaves that first one alone.
  const Case cases[] = {
      {"MiX 9", StrLib::lowCase, "mix 9", 1, "lowCase"},
      {"MiX 9", StrLib::upCase, "MIX 9", 1, "upCase"},
      {"", StrLib::upCase, "", 0, "upCase of an empty text"},
      {"NEW YORK", StrLib::upCaseFirst, "New York", 1, "first letters stay"},
      {"nEW yORK", StrLib::upCaseFirst, "new york", 1, "first letters are kept, not raised"},
      {"abc", StrLib::chop, "ab", 1, "chop"},
      {"", StrLib::chop, "", 1, "chop of an empty text"},
      {" a b\t\nc ", StrLib::stripWS, "abc", 1, "stripWS"},
      {" a b \t\n", StrLib::trimWS, " a b", 1, "trimWS"},
      {"ab\x01" "c\x02\n", StrLib::clean, "ab c", 1, "inner controls become blanks, trailing ones go"},
      {"a\xff" "b\x7f", StrLib::clean, "a b", 1, "high bytes and DEL are control bytes"},
      {"\x01\x02", StrLib::clean, "", 1, "only controls"},
      {"", StrLib::clean, "", 0, "clean of an empty text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    char buf[32];
    // The helpers change their argument, and a string literal must not be written to, so each row
    // works on a fresh copy.
    strcpy(buf, c.s);
    EXPECT_EQ(c.op(buf), c.answer);
    EXPECT_STREQ(buf, c.expect);
    EXPECT_EQ(c.op(nullptr), 0);
  }
  char path[] = "a.b.c";
  EXPECT_EQ(StrLib::replace(path, '.', '/'), 1);
  EXPECT_STREQ(path, "a/b/c");
  EXPECT_EQ(StrLib::replace(nullptr, '.', '/'), 0);
}

TEST(StrLib, Numbers) {
  EXPECT_EQ(StrLib::toInt("  42x"), 42);
  EXPECT_EQ(StrLib::toInt("-7"), -7);
  // A text without digits gives 0, but a null gives -9999.
  EXPECT_EQ(StrLib::toInt("x"), 0) << "no digits";
  EXPECT_EQ(StrLib::toInt(nullptr), -9999);
  EXPECT_EQ(StrLib::toInt("ab12", 2), 12);
  EXPECT_EQ(StrLib::toInt("ab12", 9), 0) << "a position beyond the text reads nothing";
  EXPECT_EQ(StrLib::toInt(nullptr, 1), -9999);
  EXPECT_EQ(StrLib::toInt("99999999999"), INT_MAX) << "out of range saturates";
  EXPECT_FLOAT_EQ(StrLib::toFloat("2.5e1mb"), 25);
  EXPECT_FLOAT_EQ(StrLib::toFloat("x"), 0);
  EXPECT_FLOAT_EQ(StrLib::toFloat("ab-1.5", 2), -1.5f);
  EXPECT_FLOAT_EQ(StrLib::toFloat(nullptr), -9999);

  struct Case { const char* s; int pos; int n; int i; float f; const char* why; };
  const std::string zeros(31, '0');
  // The 7 is the 32nd character. Fields are cut at 31, so it drops out and the expected number is
  // 0; a longer cut would give 7.
  const std::string longField = zeros + "7";
  // A field is n characters from pos. In " 1.5e2", taken from position 2 with width 6, the int
  // stops at the point and gives 1, while the float gives 150. A blank or empty field yields
  // -9999, unlike a text without digits in the forms above.
  const Case cases[] = {
      {" 12 ", 0, 4, 12, 12, "blank-padded field"},
      {"    ", 0, 4, -9999, -9999, "a blank field"},
      {"abc", 3, 4, -9999, -9999, "a field at the end is empty"},
      {"abc", 9, 4, -9999, -9999, "a field beyond the end is empty"},
      {"xx 1.5e2yy", 2, 6, 1, 150, "a field in the middle"},
      {"abc 12", 3, 10, 12, 12, "cut at the end of the text"},
      {longField.c_str(), 0, 32, 0, 0, "cut at 31 characters"},
      {"12", 0, 0, -9999, -9999, "zero width"},
      {nullptr, 0, 4, -9999, -9999, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StrLib::toInt(c.s, c.pos, c.n), c.i);
    EXPECT_FLOAT_EQ(StrLib::toFloat(c.s, c.pos, c.n), c.f);
  }
}

TEST(StrLib, CheckedIntegers) {
  // What "%d" would scan, and where it would wrap a number beyond the int range into another one
  // (4294967299 into 3): the checked conversion refuses those and keeps v as it was.
  struct Case {
    const char* s;
    int answer;
    int v;         // the number when the answer is 1, else the starting value 77 kept
    int consumed;  // characters *end lies past s
    const char* why;
  };
  // The answer is 1 for a number that fits, 0 when there are no digits and -1 when the number is
  // out of range. In the last case the end still lies after the last digit, so a caller can go on
  // from there; with no digits it stays at the start. For " \t-7x" the blank, the tab, the sign
  // and one digit make 4. The smallest int is written as a difference because 2147483648 is not an
  // int in itself.
  const Case cases[] = {
      {"12 34", 1, 12, 2, "the first number; the rest is left"},
      {" \t-7x", 1, -7, 4, "white space, a sign, digits up to the first other character"},
      {"+5", 1, 5, 2, "a plus sign"},
      {"007", 1, 7, 3, "leading zeros"},
      {"0x10", 1, 0, 1, "decimal only"},
      {"2147483647", 1, 2147483647, 10, "the largest int"},
      {"-2147483648", 1, -2147483647 - 1, 11, "the smallest int"},
      {"2147483648", -1, 77, 10, "one past the largest"},
      {"-2147483649", -1, 77, 11, "one below the smallest"},
      {"4294967299", -1, 77, 10, "would wrap into 3"},
      {"4294967796:", -1, 77, 10, "would wrap into 500; the end still shows where the digits stop"},
      {"99999999999x2", -1, 77, 11, "would wrap into 1215752191"},
      {"99999999999999999999999", -1, 77, 23, "beyond even 64 bits"},
      {"x12", 0, 77, 0, "no digits"},
      {"-", 0, 77, 0, "a sign alone"},
      {"", 0, 77, 0, "an empty text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // 77 is set again for each row, so a value left over from an earlier row cannot pass for one
    // that was kept.
    int v = 77;
    const char* end = nullptr;
    EXPECT_EQ(StrLib::scanInt(c.s, v, &end), c.answer);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(end - c.s, c.consumed);
  }
  int v = 77;
  EXPECT_EQ(StrLib::scanInt("42", v), 1) << "no end wanted";
  EXPECT_EQ(v, 42);
  // A non-null start shows that a null text resets the end pointer instead of leaving it.
  const char* end = "set";
  EXPECT_EQ(StrLib::scanInt(nullptr, v, &end), 0);
  EXPECT_EQ(end, nullptr);

  // The wide form takes what an int cannot hold and refuses only what 64 bits cannot.
  long long w = 77;
  // The type of the second argument picks the overload, so the same digits that an int refuses are
  // accepted here.
  EXPECT_EQ(StrLib::scanInt("4294967299", w), 1);
  EXPECT_EQ(w, 4294967299LL);
  EXPECT_EQ(StrLib::scanInt("-9223372036854775808", w), 1);
  EXPECT_EQ(w, LLONG_MIN);
  // The previous call left the smallest 64-bit number in w; the reset makes it visible that the
  // refused call, one past the largest, keeps the value.
  w = 77;
  EXPECT_EQ(StrLib::scanInt("9223372036854775808", w, &end), -1);
  EXPECT_EQ(w, 77);
  EXPECT_EQ(StrLib::scanInt(" z", w), 0);
}
