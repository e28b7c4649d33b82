// Variable specifications: the specification texts, variable lookups, format words, labels and
// the filling of one specification from another.
#include <gtest/gtest.h>

#include <string>

#include "base/Const.h"
#include "base/Date.h"
#include "base/String.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"
#include "grid/VarTableFixture.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// The missing value under a short name, to keep the case table readable; it stands for unset
// integers and unset floats alike.
constexpr int M = Const::MISS;

// Gives the tests that look up names the small table of the base fixture. The update, init and
// date label tests further down look nothing up and use plain TEST.
class VarSpecDecode : public ZOLTest::VarTableFixture {};

struct DecodeCase {
  const char* text;
  // The cases expect 1 for a variable and 5 for a map or a panel.
  int type;
  bool abs;
  // The kind of plot: 0 when no format word chose one, 1 for a line plot, 2 for data, 3 for
  // contours, 4 for vectors, 5 for a map and 6 for a panel.
  int plot;
  // A time of "0" gives ForeTime::ANY with hour 0, "12hr" gives kind 0 with hour 12, and a text
  // without a time leaves M.
  int foreType;
  // Compared only when foreType is set, so the M in the other rows is a filler.
  float foreHour;
  int l1type;
  float l1lev;
  // 0 is a plain variable, 1 a probability below a threshold and 2 a probability above one.
  int varKind;
  int ind;
  const char* abbr;
  const char* units;
  const char* format;
  const char* warning;  // "" when none
  const char* why;
};

TEST_F(VarSpecDecode, SpecificationTexts) {
  // The number of colons decides what the fields mean: one field is the variable, two are level
  // and variable, three put the time in front, and four add the units at the end. Five fields are
  // refused, and the variable stays empty.
  const DecodeCase cases[] = {
      {"0:500mb:+tmpc:C", 1, true, 0, ForeTime::ANY, 0, Level::PR, 500, 0, 11, "tmpc", "C", "", "",
       "absolute, looked up, fourth-field units"},
      {"500mb:tmpc", 1, false, 0, M, M, Level::PR, 500, 0, 11, "tmpc", "", "", "", "level and variable"},
      {"tmpc[C,cf]", 1, false, 3, M, M, M, M, 0, 11, "tmpc", "C", "cf", "", "units and a contour word"},
      {"map[states]", 5, false, 5, M, M, M, M, 0, M, "map", "", "states", "", "a map takes the whole bracket"},
      {"panel[2x2]", 5, false, 6, M, M, M, M, 0, M, "panel", "", "2x2", "", "a panel likewise"},
      {"a:b:c:d:e", 1, false, 0, M, M, M, M, 0, M, "", "", "", "VarSpec: invalid, wrong number of colons\n",
       "too many colons"},
      {"tmpc[C", 1, false, 0, M, M, M, M, 0, 11, "tmpc", "C", "", "VarSpec: missing ]\n",
       "an unclosed bracket"},
      {"12hr: 500 mb : tmpc [ C ]", 1, false, 0, 0, 12, Level::PR, 500, 0, 11, "tmpc", "C", "", "",
       "white space is removed"},
      {"1hr:2m_ag:prob[<273]tmpk", 1, false, 0, 0, 1, Level::HAG, 2, 1, 16, "tmpk", "", "", "",
       "the probability bracket belongs to the variable"},
      {"1hr:2m_ag:prob[<273]tmpk[K,cf]", 1, false, 3, 0, 1, Level::HAG, 2, 1, 16, "tmpk", "K", "cf", "",
       "units bracket behind the probability"},
      {"0:sfc[3]:tmpc[C]", 1, false, 0, ForeTime::ANY, 0, Level::SFC, 3, 0, 11, "tmpc", "C", "", "",
       "a bracket of the level is no units bracket"},
      {"0:500mb:+prob[>5]apcp", 1, true, 0, ForeTime::ANY, 0, Level::PR, 500, 2, 61, "apcp", "", "", "",
       "'+' before a probability"},
      {"tmpx", 1, false, 0, M, M, M, M, 0, M, "tmpx", "", "", "", "unknown: the abbreviation alone"},
      {"tmpc[,data]", 1, false, 2, M, M, M, M, 0, 11, "tmpc", "", "data", "", "format words only"},
      {"12hr:500mb:tmpc:K[,cf]", 1, false, 3, 0, 12, Level::PR, 500, 0, 11, "tmpc", "K", "cf", "",
       "format words only keep the fourth-field units"},
      {"12hr:500mb:tmpc:K[C]", 1, false, 0, 0, 12, Level::PR, 500, 0, 11, "tmpc", "C", "", "",
       "the bracket's units win over the fourth field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    testing::internal::CaptureStderr();
    // The text is decoded in the constructor, so the object has to be created while stderr is
    // captured.
    VarSpec v(c.text);
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.abs, c.abs);
    EXPECT_EQ(v.plot, c.plot);
    EXPECT_EQ(v.fore.type, c.foreType);
    if (c.foreType != M) {
      EXPECT_EQ(v.fore.tim1, c.foreHour);
    }
    EXPECT_EQ(v.level.l1.type, c.l1type);
    EXPECT_FLOAT_EQ(v.level.l1.lev, c.l1lev);
    EXPECT_EQ(v.var.type, c.varKind);
    EXPECT_EQ(v.var.ind, c.ind);
    EXPECT_STREQ(v.var.abbr, c.abbr);
    EXPECT_STREQ(v.var.units, c.units);
    EXPECT_STREQ(v.format, c.format);
    // The whole text is compared, so a case with an empty warning also fails when something
    // unexpected is printed.
    EXPECT_EQ(warned, c.warning);
  }
}

TEST_F(VarSpecDecode, ProbabilityKeepsItsThreshold) {
  VarSpec v("1hr:2m_ag:prob[<273]tmpk");
  // The threshold of a "below" probability is kept in val1, apart from the name, so that "tmpk"
  // alone is looked up and its long name found.
  EXPECT_FLOAT_EQ(v.var.val1, 273);
  EXPECT_STREQ(v.var.name, "Temperature");
}

TEST_F(VarSpecDecode, FormatWordsSetThePlotKindLastWordWins) {
  struct Case {
    const char* words;
    int plot;
  };
  // "cf,vect" ends as 4 because the later word replaces the earlier choice. "vect,data,x" ends as
  // 2 because an unknown word changes nothing, and "CF" stays 0 because the words are compared
  // with case.
  const Case cases[] = {{"cf", 3},   {"ln", 3},       {"lcf", 3},  {"dln", 3},       {"ndln", 3},
                        {"gvalue", 3}, {"vect", 4},   {"strm", 4}, {"plot", 1},      {"cplot", 1},
                        {"data", 2}, {"value", 2},    {"cf,vect", 4}, {"vect,data,x", 2}, {"CF", 0},
                        {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // A new object for each case, so that the kind set by the previous words cannot carry over.
    VarSpec v("tmpc");
    v.setFormat(c.words);
    EXPECT_EQ(v.plot, c.plot);
    EXPECT_STREQ(v.format, c.words);
  }
}

TEST_F(VarSpecDecode, SetVarByNameAndByIndex) {
  // The same object is used throughout, so each call must also replace what the call before it
  // left behind.
  VarSpec v;
  EXPECT_EQ(v.setVar("tmpc"), 1);
  EXPECT_EQ(v.var.ind, 11);
  EXPECT_STREQ(v.var.name, "Temperature");
  // A text made of digits is taken as an index and finds the row of code 52.
  EXPECT_EQ(v.setVar("52", "%"), 1);
  EXPECT_STREQ(v.var.abbr, "relh");
  EXPECT_STREQ(v.var.units, "%");
  // A name that is not in the table answers 0 but is still usable: it becomes both abbreviation
  // and long name, and the units given are kept.
  EXPECT_EQ(v.setVar("rvort", "10^-5 /s"), 0);
  EXPECT_STREQ(v.var.abbr, "rvort");
  EXPECT_STREQ(v.var.name, "rvort");
  EXPECT_EQ(v.var.ind, M);
  EXPECT_STREQ(v.var.units, "10^-5 /s");
  // No units are passed, so those of the call before must disappear.
  EXPECT_EQ(v.setVar("add"), 0);
  EXPECT_STREQ(v.var.units, "");
  EXPECT_EQ(v.setVar(61, "mm"), 1);
  EXPECT_STREQ(v.var.abbr, "apcp");
  EXPECT_STREQ(v.var.units, "mm");
  // An unknown index is treated differently from an unknown name: the number is kept, but the
  // units are dropped.
  EXPECT_EQ(v.setVar(999, "mm"), 0);
  EXPECT_EQ(v.var.ind, 999);
  EXPECT_STREQ(v.var.abbr, "");
  EXPECT_STREQ(v.var.units, "");
}

TEST_F(VarSpecDecode, InfoLabelAndToken) {
  VarSpec v("12hr:500mb:tmpc:C");
  String label, token;
  v.toInfoLabel(label);
  EXPECT_STREQ(label.get(), "500 mb Temperature [C]");  // a forecast has no range label
  v.toString(token);
  // The units came in as a fourth field and are written back in brackets, so the text differs from
  // the one decoded although it means the same.
  EXPECT_STREQ(token.get(), "12hr:500mb:tmpc[C]");
  VarSpec empty;  // the variable label of an empty variable is its blank alone
  empty.toInfoLabel(label);
  EXPECT_STREQ(label.get(), " ");
}

TEST_F(VarSpecDecode, PrintShowsKindPlotAndAbsolute) {
  VarSpec v("0:500mb:+tmpc[C,cf]");
  std::string out = ZOLTest::captureStdout([&] { v.print(); });
  // The three letters stand for the kind, the plot and the absolute mark, in that order; here the
  // contour word gives the "c" and the '+' gives the "A".
  EXPECT_EQ(out, "VarSpec: PcA  F: 0  L: 500mb  V: tmpc[C]  Format: cf\n");
}

TEST(VarSpecUpdate, FillsOnlyWhatIsMissing) {
  VarSpec v;
  ForeTime f(ForeTime::FORE, 6, M);
  Level l(Level::PR, 500);
  // Nothing is set in a new specification, so both the time and the level are taken over.
  v.update(f, l);
  EXPECT_EQ(v.fore.type, ForeTime::FORE);
  EXPECT_EQ(v.fore.tim1, 6);
  EXPECT_EQ(v.level.l1.lev, 500);
  // Both are set now: a second update changes nothing.
  v.update(ForeTime(ForeTime::FORE, 12, M), Level(Level::PR, 700));
  EXPECT_EQ(v.fore.tim1, 6);
  EXPECT_EQ(v.level.l1.lev, 500);
}

TEST(VarSpecUpdate, ARangeOfOnlyALengthEndsAtTheOwnStart) {
  VarSpec v;
  v.fore.tim1 = 12;  // a start without a kind
  ForeTime acc;
  acc.type = ForeTime::ACC;
  acc.tim2 = 6;
  acc.off = 0;
  v.update(acc);
  // The update brings a length of 6 hours without a start, and the specification has the hour 12
  // without a kind. The result is the range from 12 - 6 = 6 to 12, so the specification's own hour
  // becomes the end.
  EXPECT_EQ(v.fore.type, ForeTime::ACC);
  EXPECT_EQ(v.fore.tim1, 6);
  EXPECT_EQ(v.fore.tim2, 12);
  EXPECT_EQ(v.fore.off, 0);
}

TEST(VarSpecUpdate, WholeSpecification) {
  VarSpec dst, src;
  dst.plot = 3;
  src.type = 5;
  src.source = 7;
  src.abs = true;
  src.plot = 1;  // a line plot does not pass on
  src.fore.set(ForeTime::FORE, 12, M);
  src.level.set(Level::PR, 850);
  src.var.setAbbr("relh");
  src.setFormat("data");
  // Needed again after setFormat, because the word "data" sets the plot kind to 2.
  src.plot = 1;
  VarSpec::update(dst, src);
  EXPECT_EQ(dst.type, 5);
  EXPECT_EQ(dst.source, 7);
  EXPECT_TRUE(dst.abs);
  // The line plot of the source is not passed on, so the contour kind that was there before stays.
  EXPECT_EQ(dst.plot, 3);
  EXPECT_EQ(dst.fore.tim1, 12);
  EXPECT_EQ(dst.level.l1.lev, 850);
  EXPECT_STREQ(dst.var.abbr, "relh");
  EXPECT_STREQ(dst.format, "data");
}

TEST(VarSpecInit, ResetsEverythingButTheNameCache) {
  VarSpec v;
  v.type = 1;
  v.abs = true;
  v.plot = 2;
  v.fore.set(ForeTime::FORE, 12, M);
  v.level.set(Level::PR, 500);
  v.var.setAbbr("tmpc");
  // The word "cf" also sets the plot kind, so init has to clear both the text and the kind that
  // came from it.
  v.setFormat("cf");
  v.init();
  EXPECT_EQ(v.type, M);
  EXPECT_EQ(v.source, M);
  EXPECT_FALSE(v.abs);
  EXPECT_EQ(v.plot, 0);
  EXPECT_EQ(v.fore.type, M);
  EXPECT_EQ(v.level.l1.type, M);
  EXPECT_STREQ(v.var.abbr, "");
  EXPECT_STREQ(v.format, "");
}

}  // namespace

namespace {

TEST(VarSpecLabel, DateLabelMovesByTheForecastTime) {
  // Twelve hours after 12Z on 25 December is 00Z on the 26th. The step over midnight makes the day
  // and the weekday change too, which a shorter forecast would not test.
  Date run(2008, 12, 25, 12, M, M);  // a run hour: the label shows the hour alone
  String out;
  VarSpec v;
  v.fore.set(ForeTime::FORE, 12, M);
  v.toDateLabel(run, "ruc4", out);
  EXPECT_STREQ(out.get(), "ruc4 12 hour valid 00Z FRI 26 DEC 08");
  // Without a forecast time the wording changes as well: "data for" takes the place of the hour
  // count and "valid", and no weekday is shown.
  VarSpec unset;  // no forecast time: the run's own date
  unset.toDateLabel(run, "ruc4", out);
  EXPECT_STREQ(out.get(), "ruc4 data for 12Z 25 DEC 08");
}

}  // namespace
