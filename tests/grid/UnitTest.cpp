// Units: conversions by units.lup with prefixes and a cache, and the helpers on unit texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/String.h"
#include "base/Zol.h"
#include "grid/Unit.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// Converts values between unit names and compares them with figures worked out by hand, then
// checks the helpers that work on unit texts. The fixture decides which "units.lup" is found: the
// scratch directory followed by the shared test data at first, a table of the test's own after
// ownTable, or none after noTable. The cache belongs to the Unit object, so a test can take the
// table away between two calls on one object to tell a cached answer from a fresh read.
class UnitTest : public testing::Test {
protected:
  void SetUp() override { usePath(tmp.path() + ":" + ZOLTest::testData("grid/lookup")); }
  // The database path is set through a static call and would outlast the test. It is cleared here
  // while the scratch directory and the path string still exist.
  void TearDown() override { Zol::setDatabasePath(""); }
  // The text is kept in a member because callers pass temporaries; the pointer handed over then
  // refers to a string that lives until the next change of path or the end of the fixture.
  void usePath(const std::string& p) {
    path = p;
    Zol::setDatabasePath(path.c_str());
  }
  // A table of its own, alone on the path.
  void ownTable(const std::string& text) {
    // A fatal failure here leaves only this helper, so the calling test would carry on with the
    // earlier path.
    ASSERT_TRUE(ZOLTest::writeFile(tmp.file("units.lup"), text));
    usePath(tmp.path());
  }
  // Nothing on the path: every conversion that needs the table fails.
  void noTable() {
    std::remove(tmp.file("units.lup").c_str());
    usePath(tmp.path());
  }

  ZOLTest::TempDir tmp;
  std::string path;
};

}  // namespace

TEST_F(UnitTest, ConvertsByTheTable) {
  struct Case {
    float value;
    const char* from;
    const char* to;
    float expected;  // computed by hand
    const char* why;
  };
  // A source prefix multiplies before the table's rule and a target prefix divides after it. So
  // 1013.25 of "100_Pa" is 101325 Pa and then 1013.25 mb, and 5 mb is 500 Pa, which over 10^2
  // gives 5 again.
  const Case cases[] = {
      {273.15f, "K", "C", 0.0f, "freezing point"},
      {300.0f, "K", "C", 26.85f, "300 K = 300 - 273.15"},
      {0.0f, "C", "K", 273.15f, "the way back"},
      {10.0f, "C", "F", 50.0f, "10 x 1.8 + 32"},
      {-40.0f, "c", "f", -40.0f, "names compare without case"},
      {10.0f, "m/s", "kt", 19.43844f, "10 m/s in knots"},
      {10.0f, "m_s", "m s", 10.0f, "the same name once '_' is a blank: no table"},
      {20.0f, "kt", "m/s", 10.288f, "20 x 0.5144"},
      {101325.0f, "Pa", "mb", 1013.25f, "standard atmosphere"},
      {1013.25f, "mb", "Pa", 101325.0f, "and back"},
      {3.0f, "100 Pa", "Pa", 300.0f, "a numeric prefix on the source, no table"},
      {2.0f, "10^-5 /s", "/s", 0.00002f, "a power prefix"},
      {1013.25f, "100_Pa", "mb", 1013.25f, "hectopascals to millibars: prefix and table"},
      {5.0f, "mb", "10^2 Pa", 5.0f, "a prefix on the target divides"},
      {7.0f, "-m", "m", -7.0f, "a '-' prefix is -1"},
      {1.0f, "m", "ft", 3.28084f, "metres to feet"},
      {-9999.0f, "K", "C", -9999.0f, "missing stays missing"},
      {5.0f, "", "", 5.0f, "no units at all"},
  };
  Unit u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The tolerance is relative above 1 and absolute below: about 1.01 for 101325, but 1e-5 for an
    // expected 0, where a relative one would allow nothing.
    EXPECT_NEAR(u.convert(c.value, c.from, c.to), c.expected, 1e-5 * std::fmax(1.0f, std::fabs(c.expected)));
    EXPECT_NEAR(u.convert(c.value, c.from, c.to), c.expected, 1e-5 * std::fmax(1.0f, std::fabs(c.expected)))
        << "the same again, from the cache";
  }
  // The one-look-up form gives bit for bit what convert gives, for every pair of the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UnitData d;
    // A positive result means d holds the conversion, -1 means the value passes unchanged, and 0
    // means that no conversion is known.
    int r = u.conversion(c.from, c.to, d);
    float direct = u.convert(c.value, c.from, c.to);
    // The missing value is left out of the comparison with apply; convert hands it back as it is.
    if (c.value == -9999.0f) continue;
    if (r > 0) {
      // The comparison is exact, so apply has to round just as convert does.
      EXPECT_EQ(d.apply(c.value), direct);
    } else {
      EXPECT_EQ(r, -1) << "only pairs that need no conversion answer without data";
      EXPECT_EQ(direct, c.value);
    }
  }
  UnitData none;
  EXPECT_EQ(u.conversion("K", "furlong", none), 0) << "an unknown pair has no conversion";
  EXPECT_EQ(u.convert(1.0f, "K", "furlong"), -9999.0f) << "an unknown pair";
  EXPECT_EQ(u.convert(1.0f, "K", "furlong"), -9999.0f) << "an unknown pair, cached";
  EXPECT_EQ(u.convert(1.0f, nullptr, "K"), -9999.0f);
  EXPECT_TRUE(u.valid("K", "C"));
  EXPECT_TRUE(u.valid("m_s", "m s"));
  EXPECT_TRUE(u.valid("10^-5 /s", "/s"));
  EXPECT_FALSE(u.valid("K", "furlong"));
  // Two empty names are not valid units, although convert passes a value through between them.
  EXPECT_FALSE(u.valid("", ""));
  EXPECT_FALSE(u.valid(nullptr, nullptr));
  EXPECT_TRUE(Unit::equal("K", "K"));
  // equal is strict about case, unlike the table look-up, which accepted "c" and "f" above.
  EXPECT_FALSE(Unit::equal("K", "k"));
}

TEST_F(UnitTest, CacheHoldsEachPairWhole) {
  Unit u;
  EXPECT_FLOAT_EQ(u.convert(273.15f, "K", "C"), 0.0f);
  noTable();
  EXPECT_FLOAT_EQ(u.convert(283.15f, "K", "C"), 10.0f) << "from the cache, without the table";
  EXPECT_EQ(u.convert(1.0f, "C", "F"), -9999.0f) << "a pair not in the cache needs the table";

  // Names longer than the 14 characters of the table stay whole in the cache: a long name hits its
  // own entry, and two names alike in their first 14 characters never share one.
  Unit v;
  // noTable left only the scratch directory on the path, so the shared data is put back before a
  // new object with an empty cache is filled.
  usePath(ZOLTest::testData("grid/lookup"));
  const char* longPa = "1.000000000000000 Pa";
  const char* longMb = "1.000000000000000 mb";
  EXPECT_NEAR(v.convert(101325.0f, longPa, "mb"), 1013.25f, 1e-3);
  // Had this pair shared the entry of longPa, the factor for pascals would apply and give 10.1325.
  EXPECT_FLOAT_EQ(v.convert(1013.25f, longMb, "mb"), 1013.25f);
  noTable();
  EXPECT_NEAR(v.convert(100.0f, longPa, "mb"), 1.0f, 1e-6) << "the long name hit the cache";
  // Two entries for three calls: the last call found its pair and added nothing.
  EXPECT_EQ(v.count, 2);

  Unit w;
  usePath(ZOLTest::testData("grid/lookup"));
  EXPECT_NEAR(w.convert(1.0f, "10^-5 /s", "/hr"), 0.036f, 1e-6);
  // An entry shared with "10^-5 /s" would carry that prefix along and give 0.036 instead of 3600.
  EXPECT_FLOAT_EQ(w.convert(1.0f, "/s", "/hr"), 3600.0f) << "each name pair has its own entry and prefix";
}

// The cache has ten slots, and stamps number the entries in the order they were stored.
// Replacement goes by that age and not by last use, so "x0" is the first to go even though it was
// asked for just before.
TEST_F(UnitTest, EleventhPairReplacesTheOldest) {
  Unit u;
  const char* targets[] = {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"};
  for (const char* t : targets) u.convert(1.0f, "K", t);  // failed look-ups are cached as well
  EXPECT_EQ(u.count, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(u.slots[i].stamp, i + 1);
  u.convert(1.0f, "K", "x0");  // a hit changes no stamp
  EXPECT_EQ(u.slots[0].stamp, 1);
  EXPECT_FLOAT_EQ(u.convert(273.15f, "K", "C"), 0.0f);
  EXPECT_EQ(u.count, 10);
  EXPECT_STREQ(u.slots[0].to.get(), "C") << "the entry with the smallest stamp";
  EXPECT_EQ(u.slots[0].stamp, 11);
  // Slot 1 now holds the smallest stamp, 2, so the next new pair goes there.
  u.convert(1.0f, "K", "k2");
  EXPECT_STREQ(u.slots[1].to.get(), "k2");
  EXPECT_EQ(u.slots[1].stamp, 12);
  u.init();
  EXPECT_EQ(u.count, 0);
}

TEST_F(UnitTest, TableIsReadLineByLine) {
  // The rows mix usable lines with ones the reader must pass over. Were words taken across line
  // ends, "m s" would swallow "K" as its rule and put every later row out of step.
  ownTable(
      "# units\n"
      "m s\n"                        // two words: passed over alone
      "K C -273.15\n"
      "averyveryverylongname C *2\n"  // a name beyond 14 characters: refused
      "C F *1.8+32 extra words\n"
      "\n"
      "kt m/s *0.5144\n"
      "x y *inf\n"
      "x y *3\n");
  Unit u;
  EXPECT_FLOAT_EQ(u.convert(273.15f, "K", "C"), 0.0f) << "a short line shifts nothing after it";
  EXPECT_FLOAT_EQ(u.convert(10.0f, "C", "F"), 50.0f);
  EXPECT_FLOAT_EQ(u.convert(20.0f, "kt", "m/s"), 10.288f);
  // The rows that are refused may write warnings; the capture keeps them out of the test output,
  // and their text is not checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(u.convert(1.0f, "averyveryverylongname", "C"), -9999.0f);
  // The row with "*inf" names the same pair first, but the search goes on to the next row, which
  // gives 2 x 3 = 6.
  EXPECT_FLOAT_EQ(u.convert(2.0f, "x", "y"), 6.0f) << "a line with a number out of range is passed over";
  testing::internal::GetCapturedStderr();

  UnitData d;
  // readFile is called without a Unit object, so no cache takes part and each call depends on the
  // table now on the path.
  EXPECT_EQ(Unit::readFile("C", "F", d), 1);
  EXPECT_FLOAT_EQ(d.mult, 1.8f);
  EXPECT_FLOAT_EQ(d.add, 32.0f);
  EXPECT_STREQ(d.expression, "*1.8+32");
  EXPECT_EQ(d.found, 1);
  // The same record is used again on purpose: a miss must clear the found mark of the earlier hit
  // while still noting the name that was asked for.
  EXPECT_EQ(Unit::readFile("C", "nothing", d), 0);
  EXPECT_EQ(d.found, 0);
  EXPECT_STREQ(d.from.get(), "C");
  noTable();
  EXPECT_EQ(Unit::readFile("K", "C", d), 0) << "no table, no message";
}

TEST_F(UnitTest, ZeroOrOverflowingPrefixesAreRefused) {
  // A float holds neither 1e-60, which sinks to 0, nor 10^60, which overflows. A zero prefix on
  // the target would divide by zero, and one on the source would turn any value into 0.
  const char* pairs[][2] = {
      {"Pa", "0 Pa"}, {"0 Pa", "Pa"}, {"Pa", "1e-60 Pa"}, {"10^-60 Pa", "mb"}, {"10^60 Pa", "mb"}, {"mb", "0_Pa"},
  };
  Unit u;
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p[0]) + " to " + p[1]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(u.convert(5.0f, p[0], p[1]), -9999.0f);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unit:"), std::string::npos);
    EXPECT_FALSE(u.valid(p[0], p[1]));
  }
}

TEST_F(UnitTest, Prefixes) {
  struct Case {
    const char* name;
    float factor;
    const char* rest;
  };
  // The number ends where it can no longer be read as one, so "1/s" leaves "/s", and one blank
  // after it is skipped. Without a prefix the factor is 1 and the rest is the whole name.
  const Case cases[] = {
      {"10^-5 /s", 1e-5f, "/s"}, {"100 Pa", 100.0f, "Pa"}, {"1/s", 1.0f, "/s"}, {"-K", -1.0f, "K"},
      {"K", 1.0f, "K"},          {"", 1.0f, ""},         {".5 m", 0.5f, "m"},  {"2^3 m", 8.0f, "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from null shows whether prefix sets the pointer, since a null never equals the
    // expected text.
    const char* rest = nullptr;
    EXPECT_FLOAT_EQ(Unit::prefix(c.name, &rest), c.factor);
    EXPECT_STREQ(rest, c.rest);
  }
}

TEST_F(UnitTest, ScaledLabels) {
  String out;
  Unit::scale("/s", 100.0f, "", out);
  EXPECT_STREQ(out.get(), "10^2 /s");
  // The prefix in the label is merged with the factor, 100 x 10 = 10^3, and the suffix is appended
  // to the unit.
  Unit::scale("100 Pa", 10.0f, "/s", out);
  EXPECT_STREQ(out.get(), "10^3 Pa/s");
  Unit::scale("m", 3.0f, "", out);
  EXPECT_STREQ(out.get(), "3e+00 m");
  Unit::scale("/s", 0.00001f, "", out);
  // log10f of this factor may come out as exactly -5 or slightly off, depending on the math
  // library. The expected label is therefore chosen by the same whole-number check.
  float l = log10f(0.00001f);
  EXPECT_STREQ(out.get(), l == truncf(l) ? "10^-5 /s" : "1e-05 /s");
  // The logarithm of 0 is minus infinity, which equals its own truncation, so a whole-number check
  // alone would take it for a power of ten.
  Unit::scale("/s", 0.0f, "", out);
  EXPECT_STREQ(out.get(), "0e+00 /s") << "no power of ten for a zero factor";
}

TEST_F(UnitTest, SimplifiesUnitTexts) {
  struct Case {
    const char* text;
    const char* simple;
  };
  const Case cases[] = {
      {"kg/kg", ""}, {"g/kg", "g/kg"}, {"m/s/s", "m/s^2"}, {"g/g", ""},
      {"kg/kg/s", "/s"}, {"m/s/s/s", "m/s^2"}, {"K", "K"}, {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // This overload rewrites the text in place, so it needs a writable copy and not the literal.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    Unit::simplify(buf);
    EXPECT_STREQ(buf, c.simple);
    String s(c.text);
    Unit::simplify(s);
    EXPECT_STREQ(s.get(), c.simple);
    // The stored length must follow the shortened text, not just the characters.
    EXPECT_EQ(s.length(), (int)std::string(c.simple).size());
  }
  std::string longText = std::string(80, 'x') + "m/s/s";
  String s(longText.c_str());
  Unit::simplify(s);
  EXPECT_EQ(std::string(s.get()), std::string(80, 'x') + "m/s^2") << "a long text is simplified whole";
  EXPECT_EQ(Unit::simplify((char*)nullptr), 1);
}

TEST_F(UnitTest, SplitsAndChangesLabels) {
  struct Case {
    const char* label;
    const char* name;
    const char* units;
  };
  // The name is what stands before the opening bracket, without trailing blanks. An unclosed
  // bracket still ends the name but gives no units, and a label without a bracket leaves both
  // parts empty.
  const Case cases[] = {
      {"Temperature [K]", "Temperature", "K"},
      {"Wind speed (m/s)", "Wind speed", "m/s"},
      {"[K]", "", "K"},
      {"[", "", ""},
      {"(", "", ""},
      {"Temp[K]", "Temp", "K"},
      {"Temperature [K", "Temperature", ""},
      {"Temperature []", "Temperature", ""},
      {"Height  [m] (x)", "Height", "m"},
      {"no units", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The old contents prove that parse overwrites both strings even when a part is empty.
    String name("stale"), units("stale");
    EXPECT_EQ(Unit::parse(c.label, name, units), 1);
    EXPECT_STREQ(name.get(), c.name);
    EXPECT_STREQ(units.get(), c.units);
  }
  String label("Temperature [K]");
  EXPECT_EQ(Unit::change(label, "C"), 1);
  EXPECT_STREQ(label.get(), "Temperature [C]");
}
