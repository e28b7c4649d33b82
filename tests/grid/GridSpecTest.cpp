// Grid selectors: the selector texts, the variable lookups behind them, and the comparison of a
// wanted selector with the selectors of fields.
#include <gtest/gtest.h>

#include <string>

#include "base/Const.h"
#include "grid/GridSpec.h"
#include "grid/VarSpec.h"
#include "support/TestSupport.h"
#include "grid/VarTableFixture.h"

using namespace ZOL;

namespace {

constexpr int M = Const::MISS;
// A bare number of hours is the kind "any" at that hour: "0" selects every field of hour 0.
constexpr int A0 = 9000000;

// prob[<273]tmpk: index 16 x 10000, the packed code of 273 (exponent 2, digits 27: 227) and the
// offset of the kind "below".
constexpr int kProbBelow273Tmpk = 16 * 10000 + 227 + 1940001000;

class GridSpecDecode : public ZOLTest::VarTableFixture {};

struct DecodeCase {
  const char* text;
  int num, time, ltype, level, var0;
  const char* units;
  bool unresolved;
  const char* why;
};

TEST_F(GridSpecDecode, SelectorTexts) {
  const DecodeCase cases[] = {
      {"1hr:2m_ag:temp", M, 1, 105, 2, 11, "", false, "forecast hour, 2 m above ground, temp row"},
      {"1hr:0-30mb_ag:temp", M, 1, 116, 30000, 11, "", false, "lowest above-ground layer"},
      {"1hr:150-180mb_ag:temp", M, 1, 116, 180150, 11, "", false, "upper end in the thousands"},
      {"#7:K", 7, M, M, M, M, "K", false, "record with units"},
      {"#7", 7, M, M, M, M, "", false, "record alone"},
      {"#", 0, M, M, M, M, "", false, "no digits: record 0"},
      {"#2", 2, M, M, M, M, "", false, "the third field"},
      {"0:500mb", M, M, M, M, M, "", false, "two fields set nothing"},
      {"tmpc", M, M, M, M, 11, "", false, "one field: the variable alone"},
      {"0:500mb:tmpc[C]", M, A0, 100, 500, 11, "C", false, "units in the bracket"},
      {"0:500mb:tmpc[C,fmt]", M, A0, 100, 500, 11, "C", false, "units before the comma"},
      {"0:500mb:tmpc[,fmt]", M, A0, 100, 500, 11, "", false, "bracket of format words only"},
      {"0:500mb:tmpc:F", M, A0, 100, 500, 11, "F", false, "units as the fourth field"},
      {"+0:500mb:tmpc", M, A0, 100, 500, 11, "", false, "a leading '+' of the text"},
      {"0:500mb:+tmpc", M, A0, 100, 500, 11, "", false, "a '+' before the variable"},
      {"prob[<273]tmpk", M, M, M, M, kProbBelow273Tmpk, "", false, "probability as one field"},
      {"1hr:2m_ag:prob[<273]tmpk", M, 1, 105, 2, kProbBelow273Tmpk, "", false,
       "the probability bracket belongs to the variable"},
      {"1hr:2m_ag:prob[<273]tmpk[K]", M, 1, 105, 2, kProbBelow273Tmpk, "K", false,
       "units in a bracket behind the probability"},
      {"0:sfc[3]:tmpc[C]", M, A0, 1, 0, 11, "C", false, "a bracket of the level is no units bracket"},
      {"0:500mb:", M, A0, 100, 500, M, "", false, "empty variable field: any variable"},
      {"0:500mb:11", M, A0, 100, 500, 11, "", false, "index found in the table"},
      {"0:500mb:99", M, A0, 100, 500, 99, "", false, "index the table lacks: kept as the code"},
      {"0:500mb:tmpx", M, A0, 100, 500, M, "", true, "unknown abbreviation"},
      {"tmpx", M, M, M, M, M, "", true, "unknown abbreviation alone"},
      {"0:500mb:TMPC", M, A0, 100, 500, M, "", true, "the table is read case-sensitively"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    testing::internal::CaptureStderr();
    GridSpec s(c.text);
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.num, c.num);
    EXPECT_EQ(s.model, M);
    EXPECT_EQ(s.type, M);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.ltype, c.ltype);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.var[0], c.var0);
    for (int i = 1; i < GridSpec::kVars; i++) EXPECT_EQ(s.var[i], M);
    EXPECT_STREQ(s.units, c.units);
    EXPECT_EQ(s.isUnresolved(), c.unresolved);
    // An unresolved variable says so; nothing else warns.
    EXPECT_EQ(warned.find("GridSpec: unknown variable") != std::string::npos, c.unresolved) << warned;
  }
}

TEST_F(GridSpecDecode, AMissingTableLeavesEveryAbbreviationUnresolved) {
  removeTable();
  testing::internal::CaptureStderr();
  GridSpec s("0:500mb:tmpc");
  std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(s.isUnresolved());
  EXPECT_EQ(s.var[0], M);
  EXPECT_NE(warned.find("VarName: Unable to open file"), std::string::npos) << warned;
  EXPECT_NE(warned.find("GridSpec: unknown variable: tmpc"), std::string::npos) << warned;
  // The fallback index needs no table.
  testing::internal::CaptureStderr();
  GridSpec n("0:500mb:99");
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(n.isUnresolved());
  EXPECT_EQ(n.var[0], 99);
}

// Variable texts that name no variable at all are unresolved too, each with its own message.
TEST_F(GridSpecDecode, VariableTextsWithoutAVariable) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1hr:2m_ag:prob[<273]", "GridSpec: no variable in: prob[<273]"},
      {"1hr:2m_ag:ensmean[]", "GridSpec: no variable in: ensmean[]"},
      {"1hr:2m_ag:+", ""},  // a '+' alone leaves the field empty: any variable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStderr();
    GridSpec s(c.text);
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.isUnresolved(), c.message[0] != '\0');
    EXPECT_EQ(s.var[0], M);
    if (c.message[0]) {
      EXPECT_NE(warned.find(c.message), std::string::npos) << warned;
    } else {
      EXPECT_EQ(warned, "");
    }
  }
}

TEST_F(GridSpecDecode, UnitsAreCutToTheirField) {
  GridSpec s("0:500mb:tmpc[a_very_long_unit_text_beyond_the_field]");
  EXPECT_STREQ(s.units, "a_very_long_unit_te");
  GridSpec r("#1:a_very_long_unit_text_beyond_the_field");
  EXPECT_STREQ(r.units, "a_very_long_unit_te");
}

TEST_F(GridSpecDecode, AnUnclosedBracketTakesTheRestAsUnits) {
  GridSpec s("0:500mb:tmpc[C");
  EXPECT_EQ(s.var[0], 11);
  EXPECT_STREQ(s.units, "C");
}

TEST(GridSpecSet, SetAndSetVarAndTheSetTests) {
  GridSpec s;
  EXPECT_FALSE(s.isSet());
  EXPECT_FALSE(s.isVarSet());
  s.level = 500;  // a level code alone does not make a selector
  EXPECT_FALSE(s.isSet());
  EXPECT_EQ(s.set(84, 236, 12, 100, 500, 11), 1);
  EXPECT_TRUE(s.isSet());
  EXPECT_TRUE(s.isVarSet());
  EXPECT_EQ(s.setVar(4, 52), 1);
  EXPECT_EQ(s.setVar(5, 1), 0);
  EXPECT_EQ(s.setVar(-1, 1), 0);
  EXPECT_EQ(s.var[4], 52);
  GridSpec r;
  r.num = 2;
  EXPECT_TRUE(r.isSet());
  EXPECT_TRUE(r.isRecord());
}

TEST(GridSpecSet, PrintListsTheSetAlternatives) {
  GridSpec s;
  s.set(84, 236, 12, 100, 500, 11);
  s.setVar(1, 52);
  s.setVar(2, 16);
  s.setUnits("C");
  std::string out = ZOLTest::captureStdout([&] { s.print(); });
  EXPECT_EQ(out, "n: -9999 m: 84 gt: 236 ft: 12 lt: 100 l: 500 v: 11[52,16] C\n");
  GridSpec e;
  EXPECT_EQ(ZOLTest::captureStdout([&] { e.print(); }),
            "n: -9999 m: -9999 gt: -9999 ft: -9999 lt: -9999 l: -9999 v: -9999 \n");
}

// ---- matching

GridSpec field(int model, int grid, int time, int ltype, int level, int var) {
  GridSpec s;
  s.set(model, grid, time, ltype, level, var);
  return s;
}

TEST(GridSpecEqual, Alternatives) {
  GridSpec wanted;
  wanted.setVar(0, 11);
  wanted.setVar(1, 52);
  EXPECT_TRUE(GridSpec::equal(wanted, field(M, M, 12, 100, 500, 11)));
  EXPECT_TRUE(GridSpec::equal(wanted, field(M, M, 12, 100, 500, 52)));
  EXPECT_FALSE(GridSpec::equal(wanted, field(M, M, 12, 100, 500, 16)));
}

TEST(GridSpecEqual, AnyTimeComparesTheLowDigits) {
  // The "any" kind compares the hours, the three low digits of the code, whatever the kind.
  GridSpec wanted;
  wanted.time = 9000012;
  struct Case {
    int time;
    bool fits;
    const char* why;
  };
  const Case cases[] = {
      {12, true, "a plain forecast of hour 12"},
      {2006012, true, "a range 6 to 12"},
      {18, false, "another hour"},
      {112, false, "hour 112 is not hour 12: the hours run to three digits"},
      {2100112, false, "a range ending at hour 112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(GridSpec::equal(wanted, field(M, M, c.time, M, M, M)), c.fits);
  }
}

struct EqualCase {
  GridSpec candidate;
  bool fits;
  const char* why;
};

TEST(GridSpecEqual, OnlyAnUnsetWantedValueIsSkipped) {
  GridSpec wanted = field(84, 236, 1, 105, 2, 11);
  const EqualCase cases[] = {
      {field(84, 236, 1, 105, 2, 11), true, "every code equal"},
      {field(M, 236, 1, 105, 2, 11), false, "candidate without model"},
      {field(84, M, 1, 105, 2, 11), false, "candidate without grid number"},
      {field(84, 236, M, 105, 2, 11), false, "candidate without forecast time"},
      {field(84, 236, 1, M, 2, 11), false, "candidate without level type"},
      {field(84, 236, 1, 105, M, 11), false, "candidate without level code"},
      {field(84, 236, 1, 105, 2, M), false, "candidate without variable"},
      {GridSpec(), false, "a cleared field"},
      {field(84, 236, 2, 105, 2, 11), false, "another forecast hour"},
      {field(84, 236, 1, 105, 10, 11), false, "another height"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(GridSpec::equal(wanted, c.candidate), c.fits);
  }
}

TEST(GridSpecEqual, UnsetWantedValuesAcceptAnything) {
  GridSpec any;
  EXPECT_TRUE(GridSpec::equal(any, GridSpec()));
  EXPECT_TRUE(GridSpec::equal(any, field(84, 236, 1, 105, 2, 11)));
  GridSpec levelOnly;
  levelOnly.ltype = 105;  // a level type without a code takes every height above ground
  EXPECT_TRUE(GridSpec::equal(levelOnly, field(M, M, M, 105, 2, M)));
  EXPECT_TRUE(GridSpec::equal(levelOnly, field(M, M, M, 105, 10, M)));
  EXPECT_FALSE(GridSpec::equal(levelOnly, field(M, M, M, 100, 500, M)));
  levelOnly.level = 2;
  levelOnly.ltype = M;  // a level code without its type is not compared
  EXPECT_TRUE(GridSpec::equal(levelOnly, field(M, M, M, 100, 500, M)));
}

// The six selectors of the winter precipitation mask never take a field whose header says nothing.
TEST_F(GridSpecDecode, ACleardFieldMatchesNoneOfTheMaskSelectors) {
  const char* texts[] = {"1hr:2m_ag:temp",        "1hr:2m_ag:relh",        "1hr:0-30mb_ag:temp",
                         "1hr:60-90mb_ag:temp", "1hr:150-180mb_ag:temp", "1hr:150-180mb_ag:relh"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    GridSpec wanted(t);
    ASSERT_TRUE(wanted.isVarSet());
    EXPECT_FALSE(GridSpec::equal(wanted, GridSpec()));
  }
}

TEST_F(GridSpecDecode, AnUnresolvedSelectorMatchesNothing) {
  testing::internal::CaptureStderr();
  GridSpec wanted("1hr:2m_ag:tmpx");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(wanted.isSet());
  EXPECT_TRUE(wanted.isVarSet());
  EXPECT_FALSE(GridSpec::equal(wanted, GridSpec()));
  EXPECT_FALSE(GridSpec::equal(wanted, field(M, M, 1, 105, 2, 11)));
  EXPECT_FALSE(GridSpec::equal(wanted, field(M, M, 1, 105, 2, 52)));
  // While an empty variable field is a wildcard at the level.
  GridSpec open("1hr:2m_ag:");
  EXPECT_TRUE(GridSpec::equal(open, field(M, M, 1, 105, 2, 52)));
}

// Header-file lines that lack an item fit only selectors that leave it open.
TEST_F(GridSpecDecode, AFieldWithoutATimeFitsOnlySelectorsWithoutOne) {
  GridSpec header = field(M, M, M, 105, 2, 11);
  EXPECT_FALSE(GridSpec::equal(GridSpec("1hr:2m_ag:temp"), header));
  EXPECT_TRUE(GridSpec::equal(GridSpec(":2m_ag:temp"), header));
}

// A reader counts the fields it peeks from 0 and compares each with the selector; "#2" takes the
// third field, however much the fields' other codes would fit.
TEST_F(GridSpecDecode, RecordSelectorTakesTheThirdOfThreeFields) {
  GridSpec wanted("#2");
  const GridSpec fields[] = {field(84, 236, 0, 100, 500, 11), field(84, 236, 0, 100, 700, 11),
                             field(84, 236, 0, 100, 850, 11)};
  // The fields' own selectors carry no record number: only the record test can take one.
  int taken = -1;
  for (int k = 0; k < 3 && taken < 0; k++)
    if (!wanted.isSet() || wanted.num == k || GridSpec::equal(wanted, fields[k])) taken = k;
  EXPECT_EQ(taken, 2);
  // A reader that numbers the fields' selectors gets the same from the comparison alone.
  taken = -1;
  for (int k = 0; k < 3 && taken < 0; k++) {
    GridSpec numbered = fields[k];
    numbered.num = k;
    if (GridSpec::equal(wanted, numbered)) taken = k;
  }
  EXPECT_EQ(taken, 2);
}

TEST(GridSpecBracket, FindsTheBracketBehindTheVariable) {
  struct Case {
    const char* text;
    int open, close;
  };
  const Case cases[] = {
      {"0:500mb:tmpc[C]", 12, 14},
      {"0:500mb:prob[<273]tmpk", -1, -1},
      {"0:500mb:prob[<273]tmpk[K,cf]", 22, 27},
      {"0:sfc[3]:tmpc", -1, -1},
      {"0:sfc[3]:tmpc[C]", 13, 15},
      {"tmpc[C", 4, -1},
      {"ens[+3]tmpc[C]", 11, 13},
      {"500mb:+ensmean[]tmpc[C]", 20, 22},
      {"prob[<273", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int open, close;
    EXPECT_EQ(GridSpec::findBracket(c.text, open, close), c.open >= 0 ? 1 : 0);
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(close, c.close);
  }
}

}  // namespace

// Texts of every odd shape decode within their fields (the sanitizer build watches the bounds).
TEST_F(GridSpecDecode, OddTextsStayWithinTheFields) {
  std::string longVar = "1hr:2m_ag:" + std::string(300, 't') + "[" + std::string(300, 'u') + "]";
  std::string longColons(400, ':');
  std::string longBrackets = "0:500mb:tmpc" + std::string(200, '[') + std::string(200, ']');
  std::string longProb = "prob[<" + std::string(300, '9') + "]tmpk[C]";
  const std::string texts[] = {"",     "[",     "]",      ":",       ":::",     "+",      "++tmpc",
                               "#",    "#-3",   "#99999999999999999999", "prob[",  "ens[",  "ens[]",
                               "[C]",  "a[b]c[d]e", "0:sfc[:tmpc", "0:500mb:tmpc]", "0:500mb:tmpc[C,",
                               longVar, longColons, longBrackets, longProb};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    testing::internal::CaptureStderr();
    GridSpec s(t.c_str());
    VarSpec v(t.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_LE(std::string(s.units).size(), 19u);
    EXPECT_LE(std::string(v.format).size(), 99u);
    EXPECT_LE(std::string(v.var.units).size(), 19u);
    EXPECT_LE(std::string(v.var.abbr).size(), 39u);
  }
}
