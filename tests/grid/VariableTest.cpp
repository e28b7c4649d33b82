// Variables: texts of every kind, their round trips, labels, tokens and the folded integer codes.
#include <gtest/gtest.h>

#include <string>

#include "base/String.h"
#include "base/Tools.h"
#include "grid/Variable.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// The missing value as a float, for thresholds that a kind does not use.
constexpr float M = -9999.0f;

// This helper and the next two copy the result into a std::string, so that the checks compare
// characters and the text outlives the local String.
std::string abbrCode(const Variable& v) {
  String s;
  v.toAbbrCode(s);
  return s.get();
}

std::string token(const Variable& v) {
  String s;
  v.toString(s);
  return s.get();
}

std::string label(const Variable& v) {
  String s;
  v.toLabel(s);
  return s.get();
}

// Sets the fields directly instead of decoding a text, so the tests can also build kinds 3 and 4,
// which none of the decoded texts gives, and indices that would otherwise need a table.
Variable make(int type, int ind, float v1, float v2, const char* abbr, const char* name = "",
              const char* units = "") {
  Variable v(abbr, units);
  v.setType(type);
  v.setInd(ind);
  v.val1 = v1;
  v.val2 = v2;
  v.setName(name);
  return v;
}

}  // namespace

TEST(Variable, DecodesEveryKind) {
  struct Case {
    const char* text;
    // 0 is plain; 1, 2 and 5 are probabilities below, above and between; 6 is an ensemble member,
    // 7 the mean and 8 the standard deviation; 9, 10 and 11 repeat below, above and between for
    // the ensemble.
    int type;
    int ind;
    // Holds the threshold of "below", the lower limit of "between" or the member number.
    float v1;
    // Holds the threshold of "above" or the upper limit of "between". So "<273" fills v1 alone,
    // ">5" fills v2 alone and "5-10" fills both.
    float v2;
    const char* abbr;
    const char* canonical;  // what toAbbrCode writes back
    const char* why;
  };
  const Case cases[] = {
      {"tmpc", 0, -9999, M, M, "tmpc", "tmpc", "plain abbreviation"},
      {"11", 0, 11, M, M, "", "", "an index alone"},
      {"-5", 0, -5, M, M, "", "", "a negative index"},
      {"prob[<273]tmpk", 1, -9999, 273, M, "tmpk", "prob[<273]tmpk", "probability below"},
      {"prob[>0.25]apcp", 2, -9999, M, 0.25f, "apcp", "prob[>0.25]apcp", "probability above"},
      {"prob[0.1-0.5]apcp", 5, -9999, 0.1f, 0.5f, "apcp", "prob[0.1-0.5]apcp", "probability between"},
      {"prob[5-10]apcp", 5, -9999, 5, 10, "apcp", "prob[5-10]apcp",
       "between 5 and 10: the '5' is no sign and -10 no threshold"},
      {"prob[-5-10]apcp", 5, -9999, -5, 10, "apcp", "prob[-5-10]apcp", "a negative lower threshold"},
      {"prob[^5]apcp", 5, -9999, 5, M, "apcp", "prob[5--9999]apcp", "the '^' form of between"},
      {"prob[=5]apcp", 0, -9999, M, M, "apcp", "apcp", "an unknown sign leaves a plain variable"},
      {"ens[-3]tmpc", 6, -9999, -3, M, "tmpc", "ens[-3]tmpc", "negative member"},
      {"ens[12]tmpc", 6, -9999, 12, M, "tmpc", "ens[+12]tmpc", "member without sign"},
      {"ens[+3]tmpc", 6, -9999, 3, M, "tmpc", "ens[+3]tmpc", "positive member"},
      {"ens[0]tmpc", 6, -9999, 0, M, "tmpc", "ens[0]tmpc", "control member"},
      {"ensmean[]tmpc", 7, -9999, M, M, "tmpc", "ensmean[]tmpc", "ensemble mean"},
      {"ensdev[]tmpc", 8, -9999, M, M, "tmpc", "ensdev[]tmpc", "ensemble standard deviation"},
      {"ensprob[<273]tmpk", 9, -9999, 273, M, "tmpk", "ensprob[<273]tmpk", "ensemble probability below"},
      {"ensprob[>5]apcp", 10, -9999, M, 5, "apcp", "ensprob[>5]apcp", "ensemble probability above"},
      {"ensprob[5-10]apcp", 11, -9999, 5, 10, "apcp", "ensprob[5-10]apcp", "ensemble probability between"},
      {"ensprob[=5]apcp", 0, -9999, M, M, "apcp", "apcp", "an unknown ensemble sign"},
      {"prob[<273]abcdefghijklmnopqrs", 1, -9999, 273, M, "abcdefghijklmnopqrs", "prob[<273]abcdefghijklmnopqrs",
       "19 characters after the bracket fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Variable v;
    ASSERT_EQ(v.decode(c.text), 1);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.ind, c.ind);
    EXPECT_FLOAT_EQ(v.val1, c.v1);
    EXPECT_FLOAT_EQ(v.val2, c.v2);
    EXPECT_STREQ(v.abbr, c.abbr);
    // With "^5" the upper limit is missing and is written as the number itself, giving "5--9999".
    // The first '-' separates and the second is a sign, so decoding it again gives the missing
    // value back.
    EXPECT_EQ(abbrCode(v), c.canonical);

    // decode -> text -> decode comes back to the same variable.
    Variable again;
    // An index alone has no abbreviation and is written as an empty text, which decode refuses, so
    // there is nothing to read back.
    if (*c.canonical) {
      ASSERT_EQ(again.decode(abbrCode(v).c_str()), 1);
      EXPECT_EQ(again.type, v.type);
      EXPECT_FLOAT_EQ(again.val1, v.val1);
      EXPECT_FLOAT_EQ(again.val2, v.val2);
      EXPECT_STREQ(again.abbr, v.abbr);
      EXPECT_EQ(again.toIndCode(), v.toIndCode());
    }
  }
}

TEST(Variable, RefusesTextsItCannotHold) {
  // One character more than the abbreviation field takes; the 39 characters of the next text are
  // the longest that fit.
  const std::string longAbbr(40, 'a');
  const std::string fits(39, 'a');
  // Each text fails for one reason: a name too long, a number beyond 32 bits, a member or
  // threshold that is no finite number, a missing upper limit or a missing closing bracket.
  const std::string refused[] = {
      "prob[<273]abcdefghijklmnopqrst",  // 20 characters after the bracket
      "ens[3]abcdefghijklmnopqrstuvwxyz",
      longAbbr,
      "99999999999",
      "ens[99999999999]tmpc",
      "ens[x]tmpc",
      "prob[<]tmpc",
      "prob[<273tmpc",
      "prob[5-]apcp",
      "prob[5-10apcp",
      "ensprob[<inf]tmpk",
  };
  for (const std::string& t : refused) {
    SCOPED_TRACE(t);
    // The object is not empty before the call, so the checks below show that a refused text leaves
    // a reset variable, with neither the old content nor a half-decoded new one.
    Variable v("stale");
    testing::internal::CaptureStderr();
    EXPECT_EQ(v.decode(t.c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Variable:"), std::string::npos);
    EXPECT_EQ(v.type, 0);
    EXPECT_EQ(v.ind, -9999);
    EXPECT_STREQ(v.abbr, "");
  }
  Variable v;
  // Empty and null texts are refused with the same answer 0.
  EXPECT_EQ(v.decode(""), 0);
  EXPECT_EQ(v.decode(nullptr), 0);
  EXPECT_EQ(v.decode(fits.c_str()), 1);
  EXPECT_EQ(fits, v.abbr);
}

TEST(Variable, IntegerCodes) {
  struct Case {
    Variable v;
    // A probability code is index x 10000 plus the packed threshold plus a base for its kind:
    // index 61 below 273 gives 610000 + 227 + 1940001000 = 1940611227. For "between" only the
    // lower limit enters: 5 to 10 adds 50, and the 10 leaves no trace.
    int code;
    const char* why;
  };
  // Tools::toInt packs a float as 100 x its decimal exponent plus two digits: 273 -> 227, 5 -> 50.
  const Case cases[] = {
      {make(0, 11, M, M, "tmpc"), 11, "plain: the index"},
      {make(3, 11, M, 5, "tmpc"), 11, "kinds only the label knows: the index"},
      {make(1, 61, 273, M, "apcp"), 61 * 10000 + 227 + 1940001000, "probability below"},
      {make(1, 11, -5, M, "tmpc"), 11 * 10000 - 50 + 1940001000, "a negative plain threshold unchanged"},
      {make(2, 61, M, 5, "apcp"), 61 * 10000 + 50 + 1940002000, "probability above"},
      {make(5, 61, 5, 10, "apcp"), 61 * 10000 + 50 + 1940003000, "probability between"},
      {make(6, 11, -3, M, "tmpc"), 19323011, "member -3"},
      {make(6, 11, 3, M, "tmpc"), 19343011, "member 3"},
      {make(6, 11, 0, M, "tmpc"), 19300011, "member 0"},
      {make(7, 11, M, M, "tmpc"), 19000011, "ensemble mean"},
      {make(8, 11, M, M, "tmpc"), 19001011, "ensemble standard deviation"},
      {make(9, 11, 273, M, "tmpk"), 11 * 10000 + 227 + 1910001000, "ensemble probability below"},
      {make(10, 11, M, -5, "tmpk"), 11 * 10000 + 5050 + 1910002000, "a negative ensemble threshold folds"},
      {make(11, 11, 5, 10, "apcp"), 11 * 10000 + 50 + 1910003000, "ensemble probability between"},
      {make(1, 1008, 273, M, "apcp2"), 1008 * 10000 + 227 + 1940001000, "a GRIB2 fallback index that fits"},
      {make(0, 2000003, M, M, "x"), 2000003, "a plain fallback index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Members keep their sign in the thousands: with index 11, member 0 is 19300011, member 3 adds
    // 43000 and member -3 adds 23000. A negative ensemble threshold is folded in a similar way, -5
    // becoming 5050, while a plain probability simply subtracts its 50.
    EXPECT_EQ(c.v.toIndCode(), c.code);
  }
  // 273 is 2.73 x 10^2, so 2 x 100 + 27 = 227 and the third digit is lost; 5 has the exponent 0
  // and gives 50. The expected codes above are built on these two values.
  EXPECT_EQ(Tools::toInt(273), 227);
  EXPECT_EQ(Tools::toInt(5), 50);
}

TEST(Variable, CodesBeyond32BitsAreRefused) {
  // The limit depends on kind and threshold. Below 273, index 20748 still gives 2,147,481,227,
  // while 20749 would give 2,147,491,227, more than the 2,147,483,647 a 32-bit integer holds. The
  // case with index -19309999 fits the range, but 19300000 - 19309999 = -9999 would be taken for
  // something else.
  const Variable cases[] = {
      make(1, 21008, 273, M, "x"),         // GRIB2 fallback index of category 21: 2,150,081,227
      make(9, 2000003, 273, M, "x"),       // discipline 2
      make(5, -500000, 5, 10, "x"),        // far below: -5e9 + 1.94e9
      make(6, 2147480000, 3, M, "x"),      // a member added to a large index
      make(6, -19309999, 0, M, "x"),       // would be exactly -9999, "any variable"
      make(6, 11, 3e12f, M, "x"),          // a member number beyond any integer
  };
  for (const Variable& v : cases) {
    SCOPED_TRACE(v.ind);
    // Captured anew for each variable, so that every refusal has to print its own message.
    testing::internal::CaptureStderr();
    int code = v.toIndCode();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Variable:"), std::string::npos);
    EXPECT_EQ(code, Variable::NO_CODE);
    // Callers read -9999 as "any variable", so the answer for a refused code must be a different
    // number; otherwise a failed code would match everything.
    EXPECT_NE(code, -9999);
  }
}

TEST(Variable, LabelsAndTokens) {
  struct Case {
    Variable v;
    // The label takes the long name and falls back to the abbreviation when there is none. Without
    // units it ends in a blank, except for the "between" kinds, which also put the units directly
    // behind the number.
    const char* label;
    // The token uses the abbreviation even when a long name is set. Kinds 3 and 4 have no form of
    // their own here and give the abbreviation alone.
    const char* token;
  };
  const Case cases[] = {
      {make(0, 11, M, M, "tmpc", "Temperature", "K"), "Temperature [K]", "tmpc[K]"},
      {make(0, 11, M, M, "tmpc"), "tmpc ", "tmpc"},
      {make(1, 11, 273, M, "tmpk", "Temperature", "K"), "Prob [%] Temperature below 273 [K]",
       "prob[%]_tmpk_below_273[K]"},
      {make(2, 61, M, 0.25f, "apcp"), "Prob [%] apcp above 0.25 ", "prob[%]_apcp_above_0.25"},
      {make(3, 61, M, 5, "apcp"), "Prob [%] apcp below 5 ", "apcp"},
      {make(4, 61, 5, M, "apcp"), "Prob [%] apcp above 5 ", "apcp"},
      {make(5, 61, 5, 10, "apcp", "Total precipitation", "mm"), "Prob [%] Total precipitation between 5 and 10[mm]",
       "prob[%]_apcp_between_5_and_10[mm]"},
      {make(6, 11, -3, M, "tmpc"), "Ens[-3] tmpc ", "ens[-3]_tmpc"},
      {make(6, 11, 3, M, "tmpc"), "Ens[+3] tmpc ", "ens[+3]_tmpc"},
      {make(6, 11, 0, M, "tmpc"), "Ens[0] tmpc ", "ens[0]_tmpc"},
      {make(7, 11, M, M, "tmpc"), "Ens mean tmpc ", "ens_mean_tmpc"},
      {make(8, 11, M, M, "tmpc"), "Ens std dev tmpc ", "ens_sdev_tmpc"},
      {make(9, 11, 273, M, "tmpk"), "Ens prob [%] tmpk below 273 ", "ens prob[%]_tmpk_below_273"},
      {make(10, 11, M, 5, "apcp"), "Ens prob [%] apcp above 5 ", "ens prob[%]_apcp_above_5"},
      {make(11, 11, 5, 10, "apcp"), "Ens prob [%] apcp between 5 and 10", "ens prob[%]_apcp_between_5_and_10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(label(c.v), c.label);
    // The texts are compared exactly, blanks included: the ensemble probabilities keep a blank
    // after "ens" where the other tokens have an underscore.
    EXPECT_EQ(token(c.v), c.token);
  }
  std::string out = ZOLTest::captureStdout([] { make(0, 11, M, M, "tmpc", "Temperature", "K").print(); });
  EXPECT_EQ(out, "0 - 11 (tmpc) - Temperature [K]\n");
  // Unlike the label, print does not fall back to the abbreviation: without a long name the part
  // after the last dash stays empty.
  out = ZOLTest::captureStdout([] { make(0, 11, M, M, "tmpc").print(); });
  EXPECT_EQ(out, "0 - 11 (tmpc) - \n");
}

TEST(Variable, SettersCutToTheirFields) {
  // Longer than each of the three fields, so every setter has to cut: abbreviation and name keep
  // 39 characters and the units keep 19.
  const std::string longText(60, 'x');
  Variable v;
  v.setAbbr(longText.c_str());
  v.setName(longText.c_str());
  v.setUnits(longText.c_str());
  EXPECT_EQ(std::string(v.abbr), longText.substr(0, 39));
  EXPECT_EQ(std::string(v.name), longText.substr(0, 39));
  EXPECT_EQ(std::string(v.units), longText.substr(0, 19));
  Variable w("tmpc", "K");
  EXPECT_STREQ(w.abbr, "tmpc");
  EXPECT_STREQ(w.units, "K");
  // The constructor takes the texts as they are and looks nothing up, so the index stays missing.
  EXPECT_EQ(w.ind, -9999);
  w.init();
  EXPECT_STREQ(w.abbr, "");
}
