/*
 * Drives a table of named texts, each with an integer kind, through its public calls and compares
 * the results with fixed expectations. The short tests settle one topic at a time: replacement
 * order, labels, number and boolean reading, joining, self-referring arguments and iteration. The
 * closing test then mixes the writing calls at random and compares the table with a plain vector
 * model after each step. Tests share no table, so they can run in any order; the printed form is
 * checked as one string, which covers order, labels and values together.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/Resrc.h"
#include "base/String.h"
#include "support/TestSupport.h"

using ZOL::Resrc;

namespace {

// The reference capture is enough because the lambda runs before this function returns.
std::string capture(const Resrc& r) {
  return ZOLTest::captureStdout([&] { r.printAll(); });
}

}  // namespace

TEST(Resrc, ReplacingKeepsPlaceAndTakesNewKind) {
  Resrc r;
  r.add("a", "x", 4);
  r.add("b", "y", 2);
  r.add("a", nullptr, 2);
  ASSERT_NE(r.get("a"), nullptr);
  EXPECT_STREQ(r.get("a"), "") << "an item without value reads as the empty text";
  EXPECT_EQ(r.getType("a"), 2);
  EXPECT_STREQ(r.get("a", "d"), "") << "the default is for absent names only";
  EXPECT_STREQ(r.get("zz", "d"), "d");
  EXPECT_EQ(r.get("zz"), nullptr);
  EXPECT_EQ(r.get("A"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(r.getType("zz"), 0);
  r.add("c", "z", 3);
  r.add("b", "Y", 4);
  // "b" was added again after "c" yet prints before it: a replacement changes value and kind in
  // place, and a new name alone goes to the end.
  EXPECT_EQ(capture(r), "a (file): \nb (cmd): Y\nc (env): z\n");
}

TEST(Resrc, PrintAllLabelsEveryKind) {
  Resrc r;
  r.add("p", "1", 1);
  r.add("f", "2", 2);
  r.add("e", "3", 3);
  r.add("c", "4", 4);
  r.add("s", "5", 5);
  // Kinds 1 and 5 print the bare name, while 2, 3 and 4 put a label in brackets after it.
  EXPECT_EQ(capture(r), "p: 1\nf (file): 2\ne (env): 3\nc (cmd): 4\ns: 5\n");
}

TEST(Resrc, NumbersOnlyWhenTheValueStartsWithADigit) {
  struct Case {
    const char* value;
    int asInt;
    float asFloat;
    const char* why;
  };
  // The lookups below pass 7 as the default, a number no row holds, so a 7 means the text was
  // refused. In "2.75e2x" the int stops at the point and gives 2, while the float goes on to 2.75
  // * 100 = 275.
  const Case cases[] = {
      {"12", 12, 12.0f, "plain number"},
      {"12abc", 12, 12.0f, "number at the start"},
      {"-3", 7, 7.0f, "a sign is not a digit"},
      {".5", 7, 7.0f, "a point is not a digit"},
      {" 5", 7, 7.0f, "a blank is not a digit"},
      {"abc", 7, 7.0f, "no number"},
      {"", 7, 7.0f, "empty value"},
      {"2.75e2x", 2, 275.0f, "the float reads an exponent"},
      {"99999999999999999999", INT_MAX, 1e20f, "too large for an int: clamped"},
      {"1e999", 1, FLT_MAX, "too large for a float: clamped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Resrc r;
    r.set("n", c.value);
    EXPECT_EQ(r.get("n", 7), c.asInt);
    EXPECT_FLOAT_EQ(r.get("n", 7.0f), c.asFloat);
  }
  Resrc r;
  // An item without value reads as empty text, so it has no leading digit and yields the default
  // just as an absent name does.
  r.add("flag", nullptr, 4);
  EXPECT_EQ(r.get("flag", 7), 7);
  EXPECT_EQ(r.get("absent", 7), 7);
  // A double converts equally well to int and to float, so with those two overloads alone this
  // call would be ambiguous and not compile.
  EXPECT_FLOAT_EQ(r.get("absent", 2.5), 2.5f) << "a double default reads as the float lookup";
}

TEST(Resrc, GetBool) {
  struct Case {
    const char* value;
    bool set;
    bool expect;
  };
  // Just the whole words no, off and false, in any case, turn a present item off. "0" and an item
  // without value count as true, and an absent name is false.
  const Case cases[] = {
      {"no", true, false},   {"OFF", true, false}, {"False", true, false}, {"0", true, true},
      {"yes", true, true},   {nullptr, true, true}, {"", true, true},      {"x", false, false},
      {"nope", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no value)");
    Resrc r;
    if (c.set) r.add("b", c.value, 5);
    EXPECT_EQ(r.getBool("b"), c.expect);
  }
}

TEST(Resrc, AppendAndPrepend) {
  Resrc r;
  r.set("f", "one");
  // Without a separator argument the pieces are joined by a newline.
  r.append("f", "two");
  EXPECT_STREQ(r.get("f"), "one\ntwo");
  r.set("g", "one");
  r.append("g", "two", ',');
  EXPECT_STREQ(r.get("g"), "one,two");
  r.prepend("g", "zero", ';');
  EXPECT_STREQ(r.get("g"), "zero;one,two");
  r.append("g", nullptr, ',');
  EXPECT_STREQ(r.get("g"), "zero;one,two") << "a null value changes nothing";
  r.add("h", nullptr, 4);
  // No separator goes in front here: the result is "v", not ",v".
  r.append("h", "v", ',');
  EXPECT_STREQ(r.get("h"), "v") << "an item without value takes the text alone";
  EXPECT_EQ(r.getType("h"), 4) << "appending keeps the kind";
  r.append("new", "n", ',');
  EXPECT_STREQ(r.get("new"), "n");
  EXPECT_EQ(r.getType("new"), 5);
}

TEST(Resrc, ValueMayBeTheTablesOwnText) {
  Resrc r;
  r.set("a", "value");
  // The argument points into the table's own storage, so the new text has to be copied before the
  // old one is released or overwritten.
  r.set("a", r.get("a"));
  EXPECT_STREQ(r.get("a"), "value");
  r.append("a", r.get("a"), ',');
  EXPECT_STREQ(r.get("a"), "value,value");
  r.prepend("a", r.get("a"), '+');
  EXPECT_STREQ(r.get("a"), "value,value+value,value");
  // Skipping 6 characters passes "value," and leaves a pointer into the middle of the stored text,
  // which must survive the replacement too.
  r.add("a", r.get("a") + 6, 2);
  EXPECT_STREQ(r.get("a"), "value+value,value");
}

TEST(Resrc, PrintOne) {
  Resrc r;
  r.set("a", "1");
  r.add("b", nullptr, 4);
  testing::internal::CaptureStdout();
  r.print("a");
  r.print("b");
  r.print("c");
  // Printing is where an empty item and an absent one differ visibly.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a: 1\nb: \nc: not set\n");
}

TEST(Resrc, ScanfAndIteration) {
  Resrc r;
  r.set("size", "640x480");
  r.add("flag", nullptr, 4);
  int w = 0, h = 0;
  EXPECT_EQ(r.scanf("size", "%dx%d", &w, &h), 2);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // An absent name gives 0, not the negative EOF that the C function returns for empty input.
  EXPECT_EQ(r.scanf("absent", "%d", &w), 0);

  r.rewind();
  EXPECT_STREQ(r.getNext(), "size");
  EXPECT_STREQ(r.getNext(), "flag");
  EXPECT_EQ(r.getNext(), nullptr);

  ZOL::String name, value;
  // The last argument selects the start: 0 takes the first item, 1 goes on from the previous call.
  // The answer 0 marks the end.
  ASSERT_EQ(r.getValues(name, value, 0), 1);
  EXPECT_STREQ(name.get(), "size");
  EXPECT_STREQ(value.get(), "640x480");
  ASSERT_EQ(r.getValues(name, value, 1), 1);
  EXPECT_STREQ(name.get(), "flag");
  EXPECT_STREQ(value.get(), "");
  EXPECT_EQ(r.getValues(name, value, 1), 0);
  EXPECT_EQ(r.getValues(name, value, 0), 1) << "more = 0 starts over";

  r.clear();
  EXPECT_EQ(r.get("size"), nullptr);
  EXPECT_EQ(capture(r), "");
  r.rewind();
  EXPECT_EQ(r.getNext(), nullptr);
}

// An insertion-ordered dictionary, as a Python dict behaves, run beside the table over a random
// sequence of operations.
TEST(Resrc, MatchesAnOrderedDictionaryModel) {
  // hasValue is kept apart from an empty value because joining treats them differently: appending
  // "v" with ',' gives "v" to an item without value but ",v" to one holding "".
  struct Item {
    std::string name;
    bool hasValue;
    std::string value;
    int kind;
  };
  std::vector<Item> model;
  // The pointer goes stale when the vector grows. The steps below push an item only when the
  // lookup gave null, so a non-null result stays usable through the step.
  auto find = [&](const std::string& n) -> Item* {
    for (auto& i : model)
      if (i.name == n) return &i;
    return nullptr;
  };
  const char* names[] = {"a", "b", "A", "file_path", "x_y", "message"};
  const char* values[] = {nullptr, "", "1", "two words", "v,w", "long value with newline\ninside"};
  // The fixed seed makes a failing step number repeatable.
  std::mt19937 rng(20240601);
  Resrc r;
  for (int step = 0; step < 3000; step++) {
    SCOPED_TRACE(step);
    std::string n = names[rng() % 6];
    const char* v = values[rng() % 6];
    int op = (int)(rng() % 5);
    int kind = 1 + (int)(rng() % 5);
    // Index 0 picks the NUL, which asks the table for its newline separator.
    char sep = "\0,;"[rng() % 3];
    Item* it = find(n);
    if (op == 0) {
      ASSERT_EQ(r.add(n.c_str(), v, kind), 1);
      if (it) {
        it->hasValue = v != nullptr;
        it->value = v ? v : "";
        it->kind = kind;
      } else {
        model.push_back({n, v != nullptr, v ? v : "", kind});
      }
    } else if (op == 1 || op == 2) {
      bool front = op == 2;
      ASSERT_EQ(front ? r.prepend(n.c_str(), v, sep) : r.append(n.c_str(), v, sep), 1);
      // A null text changes nothing, and it does not create an absent name either.
      if (v) {
        if (!it) {
          model.push_back({n, true, v, 5});
        } else if (!it->hasValue) {
          it->hasValue = true;
          it->value = v;
        } else {
          std::string s(1, sep ? sep : '\n');
          it->value = front ? v + s + it->value : it->value + s + v;
        }
      }
    } else if (op == 3) {
      // Re-setting a name from its own value.
      ASSERT_EQ(r.set(n.c_str(), r.get(n.c_str())), 1);
      if (it) {
        it->kind = 5;
        it->hasValue = true;  // the empty text read back is a value now
      } else {
        model.push_back({n, false, "", 5});
      }
    } else {
      // An absent name reads as null, so nothing is added; a present value is doubled around the
      // separator.
      ASSERT_EQ(r.append(n.c_str(), r.get(n.c_str()), sep), 1);
      if (it && it->hasValue) it->value = it->value + std::string(1, sep ? sep : '\n') + it->value;
      else if (it) it->hasValue = true;  // takes the empty text it read
    }
    // Self-appending turns length L into 2L + 1, so without this cap the texts would grow
    // exponentially.
    if (it && it->value.size() > 4000) {
      r.set(n.c_str(), "reset");
      it->hasValue = true;
      it->value = "reset";
      it->kind = 5;
    }
    // Looking at all six names, not just the one changed, catches a step that disturbs a
    // neighbour.
    for (const char* name : names) {
      Item* m = find(name);
      const char* got = r.get(name);
      if (!m) {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(r.getType(name), 0);
      } else {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), m->hasValue ? m->value : "");
        EXPECT_EQ(r.getType(name), m->kind);
      }
    }
  }
  r.rewind();
  for (const auto& i : model) EXPECT_EQ(std::string(r.getNext()), i.name);
  EXPECT_EQ(r.getNext(), nullptr);
}
