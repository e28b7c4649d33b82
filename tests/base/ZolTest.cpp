/*
 * Checks the program-wide context: message mask, output routing, held errors, resources, names and
 * paths, exit codes, clock and unit constants. All of this state belongs to the process and
 * outlives a test, so the fixture puts the message mask back around each test, and tests that
 * change other state restore what matters themselves. Output is checked by capturing the standard
 * streams, which shows both the text and the stream it went to. The test of the start-up defaults
 * depends on running before anything has changed them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::Zol;

namespace {

// Each test starts from the start-up defaults of the message mask.
class ZolTest : public testing::Test {
protected:
  // Level 6 gives the mask 0x3f. The variable is removed as well, since it would send errors to
  // standard output and upset the stream checks.
  void SetUp() override {
    Zol::setMessageLevel(6);
    unsetenv("zolerrtoout");
  }
  void TearDown() override {
    Zol::setMessageLevel(6);
    unsetenv("zolerrtoout");
  }
};

}  // namespace

// Runs first in the program: nothing has set the context yet.
TEST(ZolDefaults, BeforeStartUp) {
  EXPECT_STREQ(Zol::getProgramName(), "ZOL");
  EXPECT_STREQ(Zol::getDatabasePath(), "");
  EXPECT_EQ(Zol::getMessageLevel(), 0x3f);
  EXPECT_EQ(Zol::getInitTime(), -9999);
  EXPECT_EQ(Zol::getError(), 0);
  EXPECT_STREQ(Zol::getVersion(), "6.65-LINUX-X11");
}

TEST_F(ZolTest, MessageLevelTexts) {
  // Level n is bit n - 1: print, error, warn and mess are levels 1 to 4, out1 to out8 are 5 to 12,
  // debug1 to debug8 are 13 to 20. A plain word sets its level and all below it, '+' adds the one
  // bit, '-' flips it. So "mess,+debug2" is 0xf plus bit 13, 0x2000, which makes 0x200f.
  struct Case {
    const char* text;
    int mask;
    const char* why;
  };
  const Case cases[] = {
      {"mess,+debug2", 0x200f, "set then add"},
      {"debug", 0xfffff, "debug is debug8: all 20 levels"},
      {"debug8", 0xfffff, "same as debug"},
      {"-out2", 0x1f, "toggles an enabled level off"},
      {"+debug3", 0x403f, "adds one level"},
      {"-debug3", 0x403f, "toggles a disabled level on"},
      {"-mess", 0x37, "clears level 4 only"},
      {"none", 0x0, "silences every masked message"},
      {"print", 0x1, "level 1 and below"},
      {"MESS", 0xf, "words ignore case"},
      {"verbose", 0x3f, "a word that names no level changes nothing"},
      {"out9", 0x3f, "beyond out8 names no level"},
      {"debug9", 0x3f, "beyond debug8 names no level"},
      {"+none", 0x3f, "none has no bit to add"},
      {"-none", 0x3f, "none has no bit to toggle"},
      {"+", 0x3f, "an operator without a word"},
      {"", 0x3f, "empty text"},
      {",,", 0x3f, "empty words"},
      {"mess, out2", 0x3f, "blanks after a comma are not part of the word"},
      {"warn , +debug1 ", 0x1007, "blanks around words"},
      {"none,+error,+debug8", 0x80002, "words apply in order"},
      {"out8,-out8,+print", 0x7ff, "toggle then add"},
      {"mess,verbose,+out1", 0x1f, "an unknown word in the middle is skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Back to 0x3f before each text, because '+' and '-' work on the mask they find and an unknown
    // word leaves it as it was.
    Zol::setMessageLevel(6);
    Zol::setMessageLevel(c.text);
    EXPECT_EQ(Zol::getMessageLevel(), c.mask) << c.text;
  }
  Zol::setMessageLevel(6);
  Zol::setMessageLevel((const char*)nullptr);
  EXPECT_EQ(Zol::getMessageLevel(), 0x3f) << "null text";
}

TEST_F(ZolTest, MessageLevelNumbers) {
  struct Case {
    int level;
    int mask;
  };
  // A number n from 0 to 20 sets the n lowest bits, so 4 gives 0xf. Numbers outside that range
  // leave the mask alone.
  const Case cases[] = {{0, 0x0}, {1, 0x1}, {4, 0xf}, {6, 0x3f}, {20, 0xfffff}, {-1, 0x3f}, {21, 0x3f}, {40, 0x3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Zol::setMessageLevel(6);
    Zol::setMessageLevel(c.level);
    EXPECT_EQ(Zol::getMessageLevel(), c.mask);
  }
  // Levels outside 1 to 20 have no bit in the mask and must read as switched off.
  for (int level : {-5, 0, 21, 32, 100}) EXPECT_FALSE(Zol::checkMessage(level)) << level;
  EXPECT_FALSE(Zol::isDebug(-20));
  EXPECT_FALSE(Zol::isDebug(40));
}

TEST_F(ZolTest, MaskedOutputGoesToStandardOutput) {
  testing::internal::CaptureStdout();
  // The mask lets levels 1 to 6 through: 4 is printed, while 7 and the debug levels, which start
  // at 13, are dropped.
  Zol::outMessage(4, "mess %d\n", 4);
  Zol::outMessage(7, "out3\n");
  Zol::outMessage("print\n");
  Zol::outDebug(1, "debug1\n");
  Zol::outDebug("debug1 again\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mess 4\nprint\n");

  Zol::setMessageLevel("none");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Zol::outMessage("silent\n");
  // Errors and warnings do not pass through the mask: even "none" leaves them on standard error.
  Zol::outError("error %s\n", "text");
  Zol::outWarning("warning\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error text\nwarning\n");
}

TEST_F(ZolTest, DebugLevels) {
  // Only the bit of debug2 is added, so debug3 stays silent; 9 and 0 lie outside debug1 to debug8.
  Zol::setMessageLevel("+debug2");
  testing::internal::CaptureStdout();
  Zol::outDebug(2, "two\n");
  Zol::outDebug(3, "three\n");
  Zol::outDebug(9, "nine\n");
  Zol::outDebug(0, "zero\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "two\n");
  // True although debug1 itself is off.
  EXPECT_TRUE(Zol::isDebug());
  EXPECT_FALSE(Zol::isDebug(2)) << "isDebug(n) is one level above outDebug(n)";
  EXPECT_TRUE(Zol::isDebug(1));
  Zol::setMessageLevel("debug");
  EXPECT_TRUE(Zol::isDebug(2));
  // Asks for debug8, the highest level, since the question is one level above its number.
  EXPECT_TRUE(Zol::isDebug(7));
  Zol::setMessageLevel(6);
  EXPECT_FALSE(Zol::isDebug());
}

TEST_F(ZolTest, ErrorsFollowOtherOutputWhenSentToStandardOutput) {
  // An empty value is enough: it is the presence of the variable that counts.
  setenv("zolerrtoout", "", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Zol::outMessage("a");
  Zol::outError("b");
  Zol::outMessage("c");
  Zol::outWarning("d");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcd");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Errors and warnings held back come out in their order when the hold is released to be said, and
// never when it is dropped; other messages are not held. Holds nest: an inner hold released to be
// said waits for the outer one, an inner one dropped drops its own only. errno is kept throughout.
TEST_F(ZolTest, HeldErrorsAreSaidInOrderOrDropped) {
  // e1 and w2 are said under the outer hold, e3 under the inner one, and w4 after the inner one is
  // released. Dropping the inner hold therefore loses e3 alone, while dropping the outer one loses
  // everything.
  struct Case {
    bool outerSay, innerSay;
    const char* err;
    const char* why;
  };
  const Case cases[] = {
      {true, true, "e1 w2 e3 w4 ", "both said"},
      {true, false, "e1 w2 w4 ", "the inner one dropped"},
      {false, true, "", "the outer one dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    errno = 0;
    // The value returned names the hold and has to be given back to releaseErrors, the inner one
    // first.
    size_t outer = Zol::holdErrors();
    Zol::outError("e%d ", 1);
    Zol::outWarning("w%d ", 2);
    Zol::outMessage("m ");
    size_t inner = Zol::holdErrors();
    Zol::outError("e%d ", 3);
    // A value planted just before the releases: finding it after each of them shows that neither
    // disturbs errno.
    errno = 7;
    EXPECT_EQ(Zol::releaseErrors(inner, c.innerSay), 1);
    EXPECT_EQ(errno, 7);
    // Reading the capture ends it, so a new one is started at once for what the outer release
    // says.
    std::string between = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    Zol::outWarning("w%d ", 4);
    EXPECT_EQ(Zol::releaseErrors(outer, c.outerSay), 1);
    EXPECT_EQ(errno, 7);
    EXPECT_EQ(between, "") << "an inner hold waits for the outer one";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "m ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  // Without a hold, a release does nothing and messages go straight out.
  EXPECT_EQ(Zol::releaseErrors(0, true), 0);
  testing::internal::CaptureStderr();
  Zol::outWarning("now\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "now\n");
}

TEST_F(ZolTest, PrintWritesTheTextAsItIs) {
  // The text below is written although every level is off: print does not ask the mask.
  Zol::setMessageLevel("none");
  testing::internal::CaptureStdout();
  // The percent signs, %n among them, must come out as plain characters, which they would not if
  // the text were used as a format.
  Zol::print("100%s %d%n\n");
  Zol::print(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "100%s %d%n\n");
}

TEST_F(ZolTest, ResourcesThroughTheContext) {
  // The table is shared by the whole process, so it is emptied before and after; the order checks
  // below need "neg" to be its first entry.
  Zol::resrc.clear();
  Zol::putResrc("neg", "-3");
  Zol::setResrc("num", "12abc");
  Zol::addResrc("flag", nullptr, 4);
  Zol::setResrc("f", "2.5");
  // A negative integer counts as not given, so -3 yields the default 7. The next check shows that
  // a number is read up to its first other character.
  EXPECT_EQ(Zol::getResrc("neg", 7), 7);
  EXPECT_EQ(Zol::getResrc("num", 7), 12);
  EXPECT_FLOAT_EQ(Zol::getResrc("f", 1.0f), 2.5f);
  EXPECT_FLOAT_EQ(Zol::getResrc("absent", 1.5), 1.5f);
  // A resource added with a null value exists with an empty text, so the default is not used; an
  // absent one gives null or the default.
  EXPECT_STREQ(Zol::getResrc("flag"), "");
  EXPECT_STREQ(Zol::getResrc("flag", "def"), "");
  EXPECT_EQ(Zol::getResrc("absent"), nullptr);
  EXPECT_STREQ(Zol::getResrc("absent", "def"), "def");
  EXPECT_EQ(Zol::getResrcType("flag"), 4);
  EXPECT_EQ(Zol::getResrcType("num"), 5);
  Zol::appendResrc("num", "x");
  EXPECT_STREQ(Zol::getResrc("num"), "12abc\nx");
  Zol::rewindResrc();
  EXPECT_STREQ(Zol::nextResrc(), "neg");
  testing::internal::CaptureStdout();
  Zol::printAllResrc();
  // Entries print in the order they were put in, a later append changing the value and not the
  // place. Type 4 shows as "(cmd)".
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "neg: -3\nnum: 12abc\nx\nflag (cmd): \nf: 2.5\n");
  Zol::resrc.clear();
}

TEST_F(ZolTest, NamesPathsAndTime) {
  // The name is cut to its first 19 characters. The shorter name set next shows that nothing of
  // the longer one is left behind it.
  Zol::setProgramName("a_name_much_longer_than_nineteen");
  EXPECT_STREQ(Zol::getProgramName(), "a_name_much_longer_");
  Zol::setProgramName("frostzone");
  EXPECT_STREQ(Zol::getProgramName(), "frostzone");
  Zol::setDatabasePath("/a:/b");
  EXPECT_STREQ(Zol::getDatabasePath(), "/a:/b");
  Zol::setDatabasePath("/c");
  EXPECT_STREQ(Zol::getDatabasePath(), "/c") << "replaced, not merged";
  Zol::setDatabasePath(nullptr);
  EXPECT_STREQ(Zol::getDatabasePath(), "");
  // Seconds beyond 2038 and 2106 survive.
  Zol::setInitTime(4102444800LL);
  // 4102444800 is above 2147483647, the most a signed 32-bit count holds, so a narrower field
  // anywhere on the way would change it.
  EXPECT_EQ(Zol::getInitTime(), 4102444800LL);
  Zol::setInitTime(-9999);
  Zol::setError(Zol::NOWRITE);
  EXPECT_EQ(Zol::getError(), 8);
  Zol::setError(0);
}

TEST_F(ZolTest, ExitCodes) {
  struct Case {
    Zol::Error code;
    int value;
  };
  const Case cases[] = {{Zol::NOERR, 0},   {Zol::NORUN, 1},   {Zol::MISC, 2},    {Zol::NOMEMORY, 3},
                        {Zol::NOGRAPH, 4}, {Zol::NOINIT, 5},  {Zol::NOFILE, 6},  {Zol::NODBASE, 7},
                        {Zol::NOWRITE, 8}, {Zol::NOINPUT, 9}, {Zol::NODATA, 10}};
  for (const auto& c : cases) EXPECT_EQ((int)c.code, c.value);
  // The death test runs the statement in a child process, so the exit ends that child and not the
  // test program.
  EXPECT_EXIT(Zol::exit(Zol::NODATA), testing::ExitedWithCode(10), "");
  EXPECT_EXIT(Zol::exit(Zol::NOERR), testing::ExitedWithCode(0), "");
}

TEST_F(ZolTest, VirtualMemoryMatchesTheStatusFile) {
  // The size is in bytes. In the stat line the program name stands in parentheses and may hold
  // blanks, so Python splits after the last ')'. The first field left is the third of the line,
  // which makes index 20 the 23rd, the virtual memory size.
  long vm = Zol::getVirtMem();
  // Python reads the same field of this process's status file; the size moves a little between the
  // two reads, never by much.
  std::string cmd = std::string(ZOLTest::kPython) + " -c \"import sys; s=open('/proc/" +
                    std::to_string(getpid()) + "/stat').read(); print(s.rsplit(')',1)[1].split()[20])\"";
  int status = -1;
  std::string out = ZOLTest::runCapture(cmd, &status);
  ASSERT_EQ(status, 0);
  long expect = std::atol(out.c_str());
  ASSERT_GT(expect, 0);
  EXPECT_NEAR((double)vm, (double)expect, 64.0 * 1024 * 1024);
}

TEST_F(ZolTest, ClockHelpers) {
  double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  double t = Zol::getTime();
  EXPECT_NEAR(t, before, 5.0);
  // The steady clock measures the sleep because the system clock may be set while it runs.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Zol::sleep(0.02f), 1);
  EXPECT_EQ(Zol::sleep(-1.0f), 1);
  double slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound lies a millisecond below the 0.02 seconds asked for, leaving room for rounding; the
  // negative sleep must only return 1.
  EXPECT_GE(slept, 0.019);
}

TEST(ZolConst, ValuesAndConversions) {
  EXPECT_EQ(Zol::MISS, -9999);
  EXPECT_FLOAT_EQ(Zol::PI, 3.1415927f);
  EXPECT_FLOAT_EQ(Zol::TWO_PI, 6.2831855f);
  // DRC turns degrees into radians, so 180 of them make PI, and RDC is its inverse.
  EXPECT_FLOAT_EQ(Zol::DRC * 180.0f, Zol::PI);
  EXPECT_FLOAT_EQ(Zol::RDC * Zol::DRC, 1.0f);
  EXPECT_FLOAT_EQ(Zol::EARTH, 63.7122f);
  struct Case {
    float got;
    float expect;
    const char* why;
  };
  const Case cases[] = {
      {Zol::CtoF(100), 212, "boiling point"},      {Zol::FtoC(-40), -40, "scales meet at -40"},
      {Zol::CtoK(0), 273.15f, "melting point"},    {Zol::KtoF(273.15f), 32, "melting point"},
      {Zol::FTtoM(1000), 304.8f, "exact foot"},    {Zol::NMtoKM(1), 1.852f, "exact nautical mile"},
      {Zol::SMtoKM(1), 1.609344f, "exact mile"},   {Zol::INtoMM(1), 25.4f, "exact inch"},
      {Zol::KTtoMPS(10), 5.144444f, "1852/3600"},  {Zol::MPStoKT(Zol::KTtoMPS(33)), 33, "round trip"},
      {Zol::INtoMB(29.92f), 1013.21f, "standard atmosphere"}, {Zol::MBtoIN(1013.25f), 29.9213f, "back"},
      {Zol::KTtoMPH(100), 115.078f, "knots to mph"}, {Zol::MPHtoMPS(10), 4.4704f, "exact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The tolerance grows with the value but never falls below 0.001: for 212 it is about 0.213,
    // for 1.852 about 0.003.
    EXPECT_NEAR(c.got, c.expect, 1e-3f * (1 + std::abs(c.expect)));
  }
}
