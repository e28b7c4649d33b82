/*
 * Checks how one typed line is taken as a command. A line led by the word set stores or lists
 * resources, exit ends the process, and other text is answered with 0, so a caller can treat it as
 * ordinary input. Values go in through Prog and are read back through static calls on Zol, with no
 * reset between cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Prog.h"
#include "base/Zol.h"

using namespace ZOL;

TEST(ProgCommand, SetStoresAResource) {
  struct Case { const char* text; const char* name; const char* value; const char* why; };
  const Case cases[] = {
      {"set model eta", "model", "eta", "name and value"},
      {"set  level = 500 mb", "level", "500 mb", "blanks and '=' before the value, the rest of the line kept"},
      {"set hour=12", "hour", "12", "'=' ends the name"},
      {"set flag", "flag", "", "no value"},
      {"set a_resource_name_longer_than_nineteen x", "a_resource_name_lon", "x", "a long name is cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(1, Prog::setCommand(c.text));
    // The lookup uses the name as cut to 19 characters, a_resource_name_lon in the last case.
    ASSERT_NE(nullptr, Zol::getResrc(c.name));
    EXPECT_STREQ(c.value, Zol::getResrc(c.name));
    EXPECT_EQ(5, Zol::getResrcType(c.name));
  }
}

TEST(ProgCommand, SetAloneListsTheTable) {
  Zol::putResrc("listed", "yes");
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, Prog::setCommand("set"));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0u, out.find("Set resources\n")) << out;
  // The leading newline makes this match a whole line.
  EXPECT_NE(std::string::npos, out.find("\nlisted: yes\n")) << out;
  EXPECT_EQ("\n\n", out.substr(out.size() - 2));
}

TEST(ProgCommand, OrdinaryAnswers) {
  const char* answers[] = {"", "   ", "exit now", "list", "settle down", "Set x 1", nullptr};
  for (const char* text : answers) {
    SCOPED_TRACE(text ? text : "null");
    EXPECT_EQ(0, Prog::setCommand(text));
  }
}

TEST(ProgCommand, ExitEndsTheProgram) {
  // The exit runs in a child process, so the test runner survives it.
  EXPECT_EXIT(Prog::setCommand("exit"), testing::ExitedWithCode(0), "");
}
