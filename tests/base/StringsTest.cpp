/*
 * Checks ZOL::Strings, a list of text entries, mainly by splitting texts and comparing the
 * resulting entries. Splits at white space or at one separator are compared with Python's
 * bytes.split, run through pythonSplit; quotes and patterns, which that split does not know, use
 * hand-written tables. entries() turns a list into a vector, so one comparison covers count, order
 * and content. It reads a null entry as empty text, so tests that care about the difference call
 * getString directly.
 */
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using ZOL::Strings;

namespace {

using Fields = std::vector<std::string>;

// Hex digits carry newlines, tabs and control characters through the line-based exchange with
// Python. The loop variable is unsigned because a negative char would be widened to more than two
// digits and cut by the buffer.
std::string hex(const std::string& s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

std::string unhex(const std::string& s) {
  std::string out;
  // The bound i + 1 < size() drops an unpaired last digit instead of reading past the end.
  for (size_t i = 0; i + 1 < s.size(); i += 2) out += (char)std::stoi(s.substr(i, 2), nullptr, 16);
  return out;
}

// Python's bytes.split as the independent truth: with sep empty it splits at runs of ASCII white
// space (the C isspace set), else at sep with at most max-1 splits when max > 0.
std::vector<Fields> pythonSplit(const std::vector<std::string>& texts, char sep, int max) {
  ZOLTest::TempDir dir;
  std::string input;
  for (const auto& t : texts) input += hex(t) + "\n";
  ZOLTest::writeFile(dir.file("in.txt"), input);
  // The script passes mx - 1 because Python counts splits while max counts fields: "1:2:3" with
  // max 2 is split once, into "1" and "2:3".
  std::string script =
      "import sys\n"
      "sep = bytes.fromhex(sys.argv[2]) or None\n"
      "mx = int(sys.argv[3])\n"
      "for line in open(sys.argv[1]):\n"
      "    t = bytes.fromhex(line.strip())\n"
      "    parts = t.split(sep, mx - 1) if sep and mx > 0 else t.split(sep)\n"
      "    print(' '.join('x' + p.hex() for p in parts))\n";
  ZOLTest::writeFile(dir.file("split.py"), script);
  // A zero separator becomes an empty argument, which "or None" in the script turns into the white
  // space split. The quotes around it in cmd keep the empty argument from disappearing and
  // shifting max into its place.
  std::string sepHex = sep ? hex(std::string(1, sep)) : "";
  std::string cmd = std::string(ZOLTest::kPython) + " " + dir.file("split.py") + " " + dir.file("in.txt") +
                    " '" + sepHex + "' " + std::to_string(max);
  // Starting at -1 makes the check below fail unless runCapture reports 0.
  int status = -1;
  std::istringstream out(ZOLTest::runCapture(cmd, &status));
  EXPECT_EQ(status, 0);
  std::vector<Fields> result;
  std::string line;
  // Each output line is one result. The 'x' before every field keeps empty fields visible to the
  // word-wise reading: "a,,b" arrives as "x61 x x62", and substr(1) removes the mark again.
  while (std::getline(out, line)) {
    Fields fields;
    std::istringstream words(line);
    std::string w;
    while (words >> w) fields.push_back(unhex(w.substr(1)));
    result.push_back(fields);
  }
  return result;
}

// The entries of a list, an empty entry read as "".
Fields entries(const Strings& s) {
  Fields out;
  // getString answers null for an empty entry, and a std::string must not be built from null.
  for (int i = 0; i < s.getNum(); i++) out.push_back(s.getString(i) ? s.getString(i) : "");
  return out;
}

std::string printed(const Strings& s) {
  testing::internal::CaptureStdout();
  s.print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Strings, WordsAgreeWithPythonSplit) {
  const std::vector<std::string> texts = {
      "  a  bc ", "one", "tab\tand\nnewline", " \x0b\x0c\r lead and trail \t", "a", "x  y  z  w",
  };
  auto truth = pythonSplit(texts, 0, -1);
  // This has to be an ASSERT, since the loop indexes truth by the position in texts.
  ASSERT_EQ(truth.size(), texts.size());
  for (size_t i = 0; i < texts.size(); i++) {
    SCOPED_TRACE(texts[i]);
    Strings s;
    EXPECT_EQ(s.set(texts[i].c_str()), (int)truth[i].size());
    EXPECT_EQ(entries(s), truth[i]);
    EXPECT_EQ(entries(Strings(texts[i].c_str())), truth[i]);
  }
  // The list starts with one entry, so a set that left the old content in place would be noticed.
  Strings s("x");
  EXPECT_EQ(s.set(""), 0);
  EXPECT_EQ(s.getNum(), 0);
  EXPECT_EQ(s.set("   "), 0) << "only white space";
  EXPECT_EQ(s.set(static_cast<const char*>(nullptr)), 0);
}

TEST(Strings, FieldsWithoutQuotesAgreeWithPythonSplit) {
  struct Case { const char* text; char sep; int max; };
  // Only cases on which both sides agree belong here. Python reads max 0 as no limit and gives one
  // empty field for an empty text, while set answers 0 in both cases; quotes mean nothing to
  // Python either.
  const Case cases[] = {
      {"ps,38.5,-98,700,500,.08,.08", ',', -1}, {"a,,b", ',', -1}, {"a,", ',', -1},
      {",a", ',', -1},  {",", ',', -1},  {"abc", ',', -1},  {"1:2:3", ':', 2},
      {"1:2:3", ':', 1}, {"1:2:3", ':', 5}, {"a::b:", ':', 3}, {"/usr/lib:/opt", ':', -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " max " + std::to_string(c.max));
    auto truth = pythonSplit({c.text}, c.sep, c.max);
    ASSERT_EQ(truth.size(), 1u);
    Strings s;
    EXPECT_EQ(s.set(c.text, c.sep, c.max), (int)truth[0].size());
    EXPECT_EQ(entries(s), truth[0]);
    // A max of -1 means no limit, so these rows also run the forms without max, which must give
    // the same fields.
    if (c.max < 0) {
      EXPECT_EQ(entries(Strings(c.text, c.sep)), truth[0]);
      Strings t;
      t.set(c.text, c.sep);
      EXPECT_EQ(entries(t), truth[0]);
    } else {
      EXPECT_EQ(entries(Strings(c.text, c.sep, c.max)), truth[0]);
    }
  }
}

// A quote opens only as the first character of a field and closes only when a separator or the end
// of the text follows. In "a,\"b\"c,d" the second quote is followed by 'c', so the field keeps
// both quotes. With max reached, the rest loses its quotes only if it is one quoted field as a
// whole.
TEST(Strings, QuotedFields) {
  struct Case { const char* text; int max; Fields expect; const char* why; };
  const Case cases[] = {
      {"x,\"a,b\",y", -1, {"x", "a,b", "y"}, "separators inside quotes belong to the field"},
      {"\"a,b\"", -1, {"a,b"}, "the whole text quoted"},
      {"\"a\",b", -1, {"a", "b"}, "quotes are removed"},
      {"\"a,b", -1, {"\"a", "b"}, "a quote that never closes keeps its opening quote"},
      {"a,\"b\"c,d", -1, {"a", "\"b\"c", "d"}, "a quote not followed by a separator does not close"},
      {"a\"b,c\"", -1, {"a\"b", "c\""}, "a quote inside a field opens nothing"},
      {"\"", -1, {"\""}, "a lone quote stays one character"},
      {"a,\",b", -1, {"a", "\"", "b"}, "a lone quote between separators"},
      {"\"\"", -1, {""}, "two quotes give an empty field"},
      {"\"\",x", -1, {"", "x"}, "an empty quoted field"},
      {"\"a,b\",c,d", 2, {"a,b", "c,d"}, "the last field is the rest of the text"},
      {"a,\"b,c\",d", 2, {"a", "\"b,c\",d"}, "a rest that starts but does not end with a quote"},
      {"a,\"b,c\"", 2, {"a", "b,c"}, "a rest that is one quoted field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Strings s;
    EXPECT_EQ(s.set(c.text, ',', c.max), (int)c.expect.size());
    EXPECT_EQ(entries(s), c.expect);
    // The length must count the characters left after the quotes are removed.
    for (int i = 0; i < s.getNum(); i++) EXPECT_EQ(s.getLength(i), (int)c.expect[i].size());
  }
}

TEST(Strings, SplitEdges) {
  // Without a separator the text splits at white space, so the list starts with the single entry
  // "keep,this".
  Strings s("keep,this");
  EXPECT_EQ(s.set("", ','), 0) << "the empty text gives no entries";
  EXPECT_EQ(s.getNum(), 0);
  EXPECT_EQ(s.set(nullptr, ','), 0);
  EXPECT_EQ(s.set("a,b", ',', 0), 0) << "at most 0 fields";
  EXPECT_EQ(s.getNum(), 0);
  EXPECT_EQ(s.set("no separator", ','), 1);
  EXPECT_STREQ(s.getString(0), "no separator");
}

// The number of entries follows from the pattern alone, and items not reached stay empty. The
// extra last entry does not receive unread text: for "12-30" the walk stops at '-', and "-30"
// appears in no entry.
TEST(Strings, PatternFields) {
  struct Case { const char* text; const char* pattern; Fields expect; const char* why; };
  const Case cases[] = {
      {"12:30Z", "%d:%d%c", {"12", "30", "Z", ""}, "one entry more than the items"},
      {" -5 x", "%d %c", {"-5", "x", ""}, "%d skips white space"},
      {"  +7", "%D", {"  +7", ""}, "%D keeps the white space it skipped"},
      {" -1.5e", "%f%c", {"-1.5", "e", ""}, "%f takes sign, digits, point and digits"},
      {"12-30", "%d:%d", {"12", "", ""}, "a literal that does not match ends the walk"},
      {"ab", "%d%c", {"", "", ""}, "%d without a digit ends the walk"},
      {"abc", "%2c%c", {"a", "b", ""}, "digits after '%' are skipped"},
      {"T12", "T%d%x", {"12", "", ""}, "an unknown letter takes nothing"},
      {"x", "%c%c", {"x", "", ""}, "the text ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Strings s;
    EXPECT_EQ(s.set(c.text, c.pattern), (int)c.expect.size());
    EXPECT_EQ(entries(s), c.expect);
  }
}

TEST(Strings, CommandLine) {
  const char* argv[] = {"/usr/bin/frostzone", "-m", "ruc4"};
  Strings one(1, argv);
  ASSERT_EQ(one.getNum(), 1);
  EXPECT_STREQ(one.getString(0), "/usr/bin/frostzone") << "argument 0 is the program path";

  Strings s;
  // This form answers 1 and not the number of entries, even for the count 0 below.
  EXPECT_EQ(s.set(3, argv), 1);
  EXPECT_EQ(entries(s), (Fields{"/usr/bin/frostzone", "-m", "ruc4"}));
  EXPECT_EQ(s.set(0, static_cast<const char* const*>(argv)), 1);
  EXPECT_EQ(s.getNum(), 0);
}

// Bad indices, empty entries and unreadable numbers give fixed answers: -9999 for numbers, 0 for
// lengths and characters, null for texts and -1 for index. A number must start at once with an
// optional '-' and a digit, or for getFloat also a point and a digit. getInt stops at the point,
// so "38.5" gives 38.
TEST(Strings, AccessorsNeverFail) {
  Strings s("ps,38.5,-98,,+12, 12,.5,-.5,grid#212,x=2.5", ',');
  ASSERT_EQ(s.getNum(), 10);

  struct Case { int i; int getInt; float getFloat; int length; const char* why; };
  const Case cases[] = {
      {0, -9999, -9999, 2, "not a number"},
      {1, 38, 38.5f, 4, "decimal"},
      {2, -98, -98, 3, "negative integer"},
      {3, -9999, -9999, 0, "empty entry"},
      {4, -9999, -9999, 3, "a '+' is not accepted"},
      {5, -9999, -9999, 3, "nor a leading blank"},
      {6, -9999, 0.5f, 2, "a point and a digit"},
      {7, -9999, -0.5f, 3, "'-', point and digit"},
      {10, -9999, -9999, 0, "one past the end"},
      {-1, -9999, -9999, 0, "negative index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(s.getInt(c.i), c.getInt);
    EXPECT_FLOAT_EQ(s.getFloat(c.i), c.getFloat);
    EXPECT_EQ(s.getLength(c.i), c.length);
  }

  EXPECT_EQ(s.getString(3), nullptr) << "an empty entry";
  EXPECT_EQ(s.getString(10), nullptr);
  EXPECT_FALSE(s.valid(3));
  EXPECT_TRUE(s.valid(0));
  EXPECT_FALSE(s.valid(10));
  EXPECT_EQ(s.getChar(0, 1), 's');
  EXPECT_EQ(s.getChar(0, 2), 0);
  EXPECT_EQ(s.getChar(3, 0), 0);
  EXPECT_EQ(s.getChar(10, 0), 0);
  EXPECT_EQ(s.index(1, '.'), 2);
  EXPECT_EQ(s.index(1, 'x'), -1);
  EXPECT_EQ(s.index(10, 'x'), -1);
  EXPECT_EQ(s.index(3, 'x'), -1);

  EXPECT_STREQ(s.getString(1, 2), ".5");
  EXPECT_STREQ(s.getString(1, 4), "") << "the position of the end gives the empty end";
  EXPECT_EQ(s.getString(1, 5), nullptr);
  EXPECT_EQ(s.getString(1, -1), nullptr);
  // Position 0 is the end of an empty entry, so this form gives "" where getString(3) gives null.
  EXPECT_STREQ(s.getString(3, 0), "") << "an empty entry reads as an empty text";
  // The type of the second argument picks the meaning: an int is a position, a char is searched
  // for. The result starts at the character found, or behind it with getStringAfter.
  EXPECT_STREQ(s.getString(8, '#'), "#212");
  EXPECT_STREQ(s.getStringAfter(8, '#'), "212");
  EXPECT_EQ(s.getString(8, '?'), nullptr);
  EXPECT_EQ(s.getStringAfter(3, '#'), nullptr);
  EXPECT_EQ(s.getIntAfter(8, '#'), 212);
  EXPECT_EQ(s.getIntAfter(8, '?'), -9999);
  EXPECT_FLOAT_EQ(s.getFloatAfter(9, '='), 2.5f);
  // In "grid#212" position 5 is the first '2'; from position 1 the text starts with 'r' and is no
  // number.
  EXPECT_EQ(s.getInt(8, 5), 212);
  EXPECT_EQ(s.getInt(8, 1), -9999);
  EXPECT_EQ(s.getInt(8, 50), -9999);
  EXPECT_FLOAT_EQ(s.getFloat(1, 2), 0.5f);

  int n = 0;
  EXPECT_EQ(s.scanf(8, "grid#%d", &n), 1);
  EXPECT_EQ(n, 212);
  EXPECT_EQ(s.scanf(8, 5, "%d", &n), 1);
  // Out of range counts as nothing stored, which is 0 and not the EOF of sscanf.
  EXPECT_EQ(s.scanf(10, "%d", &n), 0);
  EXPECT_EQ(s.scanf(8, 50, "%d", &n), 0);
}

// An int before the text is a start position; behind the text it is a count, positive for a prefix
// and negative for a tail. Here 4 means four characters, so "FILEX" matches "filename" although
// position 4 differs. String::equal with n = 4 would compare that position too.
TEST(Strings, Comparisons) {
  Strings s("Name,,filename,KOKC", ',');
  struct Case { bool got; bool expect; const char* why; };
  const Case cases[] = {
      {s.equal(0, "Name"), true, "exact"},
      {s.equal(0, "name"), false, "case matters"},
      {s.iequal(0, "name"), true, "ignoring case"},
      {s.equal(0, 1, "ame"), true, "from a position"},
      {s.iequal(0, 1, "AME"), true, "from a position ignoring case"},
      {s.equal(0, 9, "ame"), false, "position out of range"},
      {s.equal(2, "name", -4), true, "tail"},
      {s.iequal(2, "NAME", -4), true, "tail ignoring case"},
      {s.equal(2, "file", 4), true, "prefix"},
      {s.iequal(2, "FILEX", 4), true, "prefix ignoring case"},
      {s.contains(2, "lena"), true, "contains"},
      {s.contains(2, "xyz"), false, "does not contain"},
      {s.check(3, "uuuu"), true, "pattern"},
      {s.check(0, "uuuu"), false, "pattern fails"},
      {s.equal(1, ""), false, "an empty entry equals nothing"},
      {s.iequal(1, 0, ""), false, "an empty entry from a position"},
      {s.equal(1, "", 0), false, "an empty entry counted"},
      {s.contains(1, ""), false, "an empty entry contains nothing"},
      {s.check(1, ""), false, "an empty entry matches no pattern"},
      {s.equal(7, "Name"), false, "out of range"},
      {s.check(7, ""), false, "pattern out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.got, c.expect);
  }
  EXPECT_EQ(s.find("filename"), 2);
  EXPECT_EQ(s.find("nothing"), -1);
  // Entry 1 is empty, yet it is not found, in line with an empty entry equalling nothing.
  EXPECT_EQ(s.find(""), -1);
  EXPECT_EQ(s.find(nullptr), -1);
}

TEST(Strings, SetEntry) {
  Strings s(3);
  EXPECT_EQ(s.getNum(), 3);
  EXPECT_EQ(s.getString(0), nullptr) << "new entries are empty";
  EXPECT_EQ(s.set(1, "mid"), 1);
  EXPECT_STREQ(s.getString(1), "mid");
  // The answer 0 does not always mean that nothing was written: here the entry was emptied, while
  // the out of range calls below change nothing.
  EXPECT_EQ(s.set(1, ""), 0);
  EXPECT_EQ(s.getString(1), nullptr);
  EXPECT_EQ(s.set(3, "out"), 0) << "out of range writes nothing";
  EXPECT_EQ(s.set(-1, "out"), 0);
  EXPECT_EQ(s.getNum(), 3);
  EXPECT_EQ(entries(s), (Fields{"", "", ""}));

  s.set(0, "abcdef");
  // The source lies inside the entry being replaced, so it must be copied before the old text is
  // released.
  EXPECT_EQ(s.set(0, s.getString(0, 2)), 1) << "an entry replaced by a piece of itself";
  EXPECT_STREQ(s.getString(0), "cdef");
  // A lone int is a number of entries, so the list shrinks from three to one.
  EXPECT_EQ(s.set(1), 1);
  EXPECT_EQ(s.getNum(), 1);
}

// Every source here belongs to the list being refilled, so set must take what it needs before it
// drops the old entries.
TEST(Strings, SplittingOwnEntry) {
  Strings s("a:b:c,d", ',');
  EXPECT_EQ(s.set(s.getString(0), ':'), 3) << "the text may be one of the list's own entries";
  EXPECT_EQ(entries(s), (Fields{"a", "b", "c"}));
  Strings w("x y,z", ',');
  EXPECT_EQ(w.set(w.getString(0)), 2);
  EXPECT_EQ(entries(w), (Fields{"x", "y"}));
  Strings p("12:30,z", ',');
  EXPECT_EQ(p.set(p.getString(0), "%d:%d"), 3);
  EXPECT_EQ(entries(p), (Fields{"12", "30", ""}));
  const char* argv[] = {nullptr, nullptr};
  Strings a("one two");
  // The two pointers name the list's own entries in swapped order. Storing "two" into entry 0
  // directly would destroy "one" before it is read.
  argv[0] = a.getString(1);
  argv[1] = a.getString(0);
  a.set(2, argv);
  EXPECT_EQ(entries(a), (Fields{"two", "one"}));
}

TEST(Strings, CopiesAreDeep) {
  Strings a("x,y", ',');
  Strings b(a);
  Strings c;
  c = a;
  Strings d;
  EXPECT_EQ(d.set(a), 2);
  // The change comes after all three ways of copying, so a list that shared entries with a would
  // show it.
  a.set(0, "changed");
  for (const Strings* s : {&b, &c, &d}) EXPECT_EQ(entries(*s), (Fields{"x", "y"}));
  const Strings& same = c;
  c = same;  // self-assignment
  EXPECT_EQ(entries(c), (Fields{"x", "y"}));
  EXPECT_EQ(c.set(c), 2);
  EXPECT_EQ(entries(c), (Fields{"x", "y"}));
}

TEST(Strings, Print) {
  EXPECT_EQ(printed(Strings("a,,b", ',')), "0=a\n1=\n2=b\n") << "an empty entry prints as an empty text";
  // An empty list writes nothing at all.
  EXPECT_EQ(printed(Strings()), "");
}
