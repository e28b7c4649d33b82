/*
 * Checks how the argument list is split into keyed and positional words, and how a key is matched
 * with a declared name. The two readers share one position in the walker: getKeyed is called first
 * and answers 1 for a keyed word, 0 when a positional word is waiting, and a negative number at
 * the end. After a 0 the caller fetches the word with getPosition, which also numbers it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ResrcCL.h"
#include "base/String.h"
#include "base/Strings.h"

using namespace ZOL;

namespace {

// Walks the whole argument list as the start-up does and writes each step as a short text:
// "key=value/kind" for a keyed word, "#ordinal:value" for a positional one.
std::vector<std::string> walk(std::vector<const char*> words) {
  // Word 0 stands for the program path, which the walker skips; without it the first real word
  // would be lost.
  words.insert(words.begin(), "/usr/bin/prog");
  Strings args(static_cast<int>(words.size()), words.data());
  ResrcCL walker(args);
  std::vector<std::string> steps;
  String key, value;
  // The bound ends the test with a wrong list, not an endless loop, if the walker stops advancing.
  for (int guard = 0; guard < 50; guard++) {
    int got = walker.getKeyed(key, value);
    if (got < 0) break;
    if (got == 1) {
      steps.push_back(std::string(key.get()) + "=" + value.get() + "/" + std::to_string(walker.getKind()));
    } else {
      int k = walker.getPosition(value);
      steps.push_back("#" + std::to_string(k) + ":" + value.get());
    }
  }
  return steps;
}

}  // namespace

TEST(ResrcCL, WordsAsTheStartUpSeesThem) {
  // The number after the slash is the kind: 2 for a value joined by '=', 5 for a value in the next
  // word, 6 for a key alone, 9 for "--". A word such as -5 is a value after a key but positional
  // elsewhere.
  struct Case { std::vector<const char*> words; std::vector<std::string> steps; const char* why; };
  const Case cases[] = {
      {{"-me", "debug1", "x"}, {"me=debug1/5", "#0:x"}, "a key takes the next word as its value"},
      {{"-it", "x"}, {"it=x/5"}, "a flag swallows the following positional word"},
      {{"-fp=/data"}, {"fp=/data/2"}, "key and value joined by '='"},
      {{"--fp", "/data"}, {"fp=/data/5"}, "two dashes"},
      {{"--fp=a=b"}, {"fp=a=b/2"}, "the first '=' splits"},
      {{"-h", "-me", "mess"}, {"h=/6", "me=mess/5"}, "a key before another key stands alone"},
      {{"-cu", "-5"}, {"cu=-5/5"}, "a negative number is a value"},
      {{"-cu", "-"}, {"cu=-/5"}, "a lone dash is a value"},
      {{"-cu", "--x"}, {"cu=--x/5"}, "a word with two dashes is a value"},
      {{"-5", "-", "a"}, {"#0:-5", "#1:-", "#2:a"}, "negative numbers and a lone dash are positional"},
      {{"-h"}, {"h=/6"}, "a key as the last word"},
      {{"-a", "", "b"}, {"a=/5", "#0:b"}, "an empty argument is an empty value"},
      {{"", "b"}, {"#0:", "#1:b"}, "an empty positional argument"},
      {{"-x", "--", "-y", "z"}, {"x=/6", "=/9", "#0:-y", "#1:z"}, "\"--\" is no value and ends the keys"},
      {{"--", "--"}, {"=/9", "#0:--"}, "a second \"--\" is positional"},
      {{"-=x", "--5"}, {"#0:-=x", "#1:--5"}, "no letter after the dashes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.steps, walk(c.words));
  }
}

TEST(ResrcCL, RewindStartsOverAndProgramPathIsNeverRead) {
  const char* words[] = {"-h", "a"};
  Strings args(2, words);
  ResrcCL walker(args);
  String key, value;
  EXPECT_EQ(0, walker.getKeyed(key, value));  // "a" is word 1: word 0 is skipped
  EXPECT_EQ(0, walker.getPosition(value));
  EXPECT_STREQ("a", value.get());
  EXPECT_EQ(-1, walker.getKeyed(key, value));
  EXPECT_EQ(-1, walker.getPosition(value));
  EXPECT_EQ(1, walker.rewind());
  // Rewinding restarts the numbering too: the same word is number 0 again.
  EXPECT_EQ(0, walker.getPosition(value));
}

TEST(ResrcCL, EmptyArgumentList) {
  Strings none;
  ResrcCL walker(none);
  // Filled beforehand to show that the key is cleared even when there is nothing to read.
  String key("k"), value("v");
  EXPECT_EQ(-1, walker.getKeyed(key, value));
  EXPECT_EQ(0, key.length());
  EXPECT_EQ(-1, walker.getPosition(value));
}

TEST(ResrcCL, Compare) {
  struct Case { const char* word; int expected; const char* why; };
  // The letters are told apart from other abbreviations: for model, "mo" gives 2 while "mod" gives
  // 1.
  const Case cases[] = {
      {"mo", 2, "the letters"},
      {"model", 1, "the whole name"},
      {"mod", 1, "an abbreviation"},
      {"m", 1, "one letter abbreviates too"},
      {"models", 0, "longer than the name"},
      {"MO", 0, "case-sensitive"},
      {"xy", 0, "nothing in common"},
      {"", 0, "empty"},
      {nullptr, 0, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.expected, ResrcCL::compare(c.word, "model", "mo"));
  }
  // A name may have no letters of its own; abbreviations still match.
  EXPECT_EQ(1, ResrcCL::compare("na", "name", nullptr));
}
