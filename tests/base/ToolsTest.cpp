/*
 * Checks the small text and number helpers: recognising numbers, short texts and packed codes of
 * floats, rounded plot intervals, and the dump and print routines. Most tests walk a table whose
 * last column says why a case is there. Exponent texts are compared with Python's formatting
 * through pythonExp, so that the expected text does not come from the same C library. Routines
 * that print are run under captureStdout and compared character by character.
 */
#include "base/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/String.h"
#include "support/TestSupport.h"

using ZOL::String;
using ZOL::Tools;

namespace {

// What printf's %e (or %.Ne) makes of the 32-bit float x, as Python formats it.
std::string pythonExp(float x, int decimals) {
  char value[64];
  // Nine significant digits are enough to bring back any 32-bit float exactly, so Python starts
  // from the very value under test.
  snprintf(value, sizeof value, "%.9g", x);
  std::string cmd = std::string(ZOLTest::kPython) +
                    " -c \"import struct,sys; v=struct.unpack('f',struct.pack('f',float(sys.argv[1])))[0];"
                    " print('%." + std::to_string(decimals) + "e' % v, end='')\" " + value;
  // Starts as a failure, so a command whose status is never filled in does not pass as a success.
  int status = -1;
  std::string out = ZOLTest::runCapture(cmd, &status);
  EXPECT_EQ(status, 0);
  return out;
}

using ZOLTest::captureStdout;

}  // namespace

TEST(Tools, NumberStarts) {
  // Only the start of the text counts: an optional '-', then a digit, or for isFloat also a point
  // followed by a digit. So "7x" passes both, "-.5" only the second, and a leading '+' or blank
  // neither.
  struct Case { const char* s; bool isInt; bool isFloat; };
  const Case cases[] = {
      {"7", true, true},     {"-7", true, true},    {"+7", false, false}, {" 7", false, false},
      {"7x", true, true},    {"-.5", false, true},  {".5", false, true},  {".", false, false},
      {"-", false, false},   {"-.", false, false},  {"-x", false, false}, {"", false, false},
      {nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s ? c.s : "(null)");
    EXPECT_EQ(Tools::isInt(c.s), c.isInt);
    EXPECT_EQ(Tools::isFloat(c.s), c.isFloat);
  }
}

TEST(Tools, ShortTextOfAFloat) {
  struct Case { float x; const char* expect; const char* why; };
  const Case cases[] = {
      {0, "0", "zero"},
      {12.5f, "12.5", "trailing zeros dropped"},
      {100, "100", "no decimals left"},
      {0.25f, "0.25", "below one"},
      {3.14159f, "3.1416", "four decimals at exponent 0"},
      {-0.001f, "-0.001", "exponent -2 truncated toward zero gives six decimals"},
      {123456, "123456", "exponent 5 still fixed"},
      {0.000001f, "0.000001", "log10 -5.9999 truncates to -5: still fixed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String out(2);
    EXPECT_EQ(Tools::toString(c.x, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
}

TEST(Tools, ShortTextFallsBackToExponentForm) {
  // Exponent beyond 5 either way: the text is printf's %e, checked against Python's formatting.
  const float values[] = {1e6f, 999999, -2.5e-9f, 1.5e-7f, 123456789.0f};
  for (float x : values) {
    SCOPED_TRACE(x);
    String out;
    Tools::toString(x, out);
    // Trailing zeros stay in this form: 1e6f gives "1.000000e+06", while a fixed text would drop
    // them.
    EXPECT_EQ(std::string(out.get()), pythonExp(x, 6));
  }
  String inf;
  Tools::toString(INFINITY, inf);
  EXPECT_STREQ(inf.get(), "inf") << "a value that is not finite still gives a text";
}

TEST(Tools, ShortTextWithSignificantDigits) {
  // The cases fit a count of decimals equal to digits minus the ceiling of log10, never below 0:
  // 3.14159 has ceiling 1, so 3 digits leave 2 decimals; 1234.4 has ceiling 4, so 2 digits leave
  // none, and the whole part is not shortened.
  struct Case { float x; int digits; const char* expect; const char* why; };
  const Case cases[] = {
      {3.14159f, 3, "3.14", "three significant digits"},
      {0.0123456f, 3, "0.0123", "ceil of log10 is -1: four decimals"},
      {1234.4f, 2, "1234", "more digits before the point than asked: no decimals"},
      {2.5f, 4, "2.5", "trailing zeros dropped"},
      {100, 3, "100", "exponent 3 exactly"},
      {0, 3, "0", "zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String out;
    EXPECT_EQ(Tools::toString(c.x, c.digits, out), 1);
    EXPECT_STREQ(out.get(), c.expect);
  }
  const float big[] = {1e7f, 2.5e-7f};
  for (float x : big) {
    SCOPED_TRACE(x);
    String out;
    Tools::toString(x, 3, out);
    // One digit stands before the point, so 3 significant digits need 2 decimals: 1e7f gives
    // "1.00e+07".
    EXPECT_EQ(std::string(out.get()), pythonExp(x, 2)) << "%.*e with digits-1 decimals";
  }
}

TEST(Tools, PackedCodeOfAFloat) {
  // The hundreds hold the decimal exponent and the rest two digits: 250 is 2 * 100 + 25 = 225.
  // Below 1 the hundreds hold 10 plus the exponent, and the two digits are those after the leading
  // one: 0.25 has exponent -1, giving 900, and 250 without its 2 gives 50, so 950.
  struct Case { float x; int code; const char* why; };
  const Case cases[] = {
      {0, 0, "zero"},
      {250, 225, "exponent 2, digits 25"},
      {-250, -225, "negative values negate the code"},
      {2.5f, 25, "exponent 0: ten times the value"},
      {5, 50, "exponent 0"},
      {1000, 310, "exponent 3, digits 10"},
      {0.25f, 950, "exponent -1: three places beyond the leading digit, leading digit falls out"},
      {0.0123f, 822, "exponent -2; 0.0123f * 10000 is 122.99999 in float, so the digits are 22"},
      {0.7f, 900, "0.7f * 1000 rounds to 700 in float arithmetic (699 in double)"},
      {0.05f, 800, "0.05f * 10000 rounds to 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Tools::toInt(c.x), c.code);
  }
  EXPECT_EQ(Tools::toInt(NAN), -9999) << "no code for a value that is not finite";
  Tools::toInt(1e-45f);  // the smallest float must not overflow its scaling (sanitizer build)
  Tools::toInt(3e38f);
}

TEST(Tools, RoundedInterval) {
  // The quotient (a - b) / n is rounded up to a multiple of the power of ten at or below it: 150
  // has the unit 100 and gives 200, 3.6 has the unit 1 and gives 4. The order of a and b matters,
  // as a negative quotient comes back as it is.
  struct Case { float a; float b; int n; float expect; const char* why; };
  const Case cases[] = {
      {100, 0, 7, 20, "14.29 rounded up to a multiple of 10"},
      {1, 0, 3, 0.4f, "0.333 rounded up to a multiple of 0.1"},
      {5000, 0, 2, 3000, "2500 rounded up to a multiple of 1000"},
      {150, 0, 1, 200, "multiple of 100"},
      {7.2f, 0, 2, 4, "whole number"},
      {0.015f, 0, 1, 0.02f, "multiple of 0.01"},
      {0.0042f, 0, 1, 0.005f, "multiple of 0.001"},
      {0.9f, 0, 3, 0.3f, "an exact multiple stays (0.3f / 0.1f is 3 in float)"},
      {10, 0, 0, 10, "n below 1 counts as 1"},
      {0.00005f, 0, 1, 0.00005f, "below 0.0001 unchanged"},
      {0, 10, 1, -10, "negative unchanged"},
      {5, 5, 3, 1, "zero gives 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(Tools::calcInterval(c.a, c.b, c.n), c.expect);
  }
}

TEST(Tools, HexDump) {
  // The literal holds 20 bytes before its own terminator. They include a NUL, so the length has to
  // be passed and cannot be measured.
  const unsigned char bytes[] = "ABCDEFGHIJKLMNOP\x00\x01\x7f~";
  std::string out = captureStdout([&] { EXPECT_EQ(Tools::dumpHex(bytes, 20), 1); });
  // The second row has 4 bytes, so 12 places of three blanks each keep its text column in line.
  // Bytes that cannot be printed show as '~', the same as a real '~'.
  std::string expect =
      "       0: 41 42 43 44 45 46 47 48|49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\n"
      "      16: 00 01 7F 7E " + std::string(12 * 3, ' ') + "~~~~\n";
  EXPECT_EQ(out, expect);
  EXPECT_EQ(captureStdout([] { Tools::dumpHex(nullptr, 4); }), "");
  EXPECT_EQ(captureStdout([&] { Tools::dumpHex(bytes, 0); }), "");
}

TEST(Tools, PrintCleanAndControl) {
  // Clean printing keeps the newline but drops the tab with the other control bytes. Control
  // printing writes the code of the newline and then the newline itself, so lines still break.
  const char bytes[] = "a\x01\nb\xff\t";
  std::string clean = captureStdout([&] { EXPECT_EQ(Tools::printClean(bytes, 6), 1); });
  EXPECT_EQ(clean, "a\nb");
  std::string control = captureStdout([&] { EXPECT_EQ(Tools::printControl(bytes, 6), 1); });
  EXPECT_EQ(control, "a[01][0A]\nb[FF][09]");
  EXPECT_EQ(Tools::swap(1, 2), 1);
}
