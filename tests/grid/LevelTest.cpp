// Levels: texts, labels, tokens, the edition 1 type and level code pair, and every route between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/String.h"
#include "grid/Level.h"
#include "grid/VCoord.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// Checks how a level is read from text, how its ends are ordered, and how it turns into a label, a
// token and an edition 1 code pair. One large table states the expected result of each text; one
// test goes from the text to all of them, and a second reaches the same codes by decoding the
// pair, by the setters and by the token. Smaller tables cover code pairs, refused input and
// special values. The last two tests compare the codes with what ecCodes reports for sample GRIB
// files. An end that is absent has type N and value M.
constexpr int N = Level::NONE;
// Besides marking an absent end, this is the value of an end that has a type but no number, such
// as the text "p".
constexpr float M = -9999.0f;

// One text with its expected results. The two ends are given in the order a Level keeps them, not
// as written: "0-10cm_bg" expects 10 first and 0 second. The last field goes into the failure
// trace only.
struct Case {
  const char* text;
  int t1;
  float v1;
  int t2;
  float v2;
  int typeCode;   // WMO GRIB1 code table 3
  int levelCode;
  const char* label;
  const char* token;
  const char* why;
};

// Type numbers are those of GRIB2 code table 4.5 (200 on: the NCEP local entries), edition 1 types
// those of GRIB1 code table 3.
const Case kCases[] = {
    {"500mb", 100, 500, N, M, 100, 500, "500 mb", "500mb", "isobaric level"},
    {"p500", 100, 500, N, M, 100, 500, "500 mb", "500mb", "prefix form of an isobaric level"},
    {"850", 100, 850, N, M, 100, 850, "850 mb", "850mb", "a bare number is a pressure"},
    {"p850-700", 100, 850, 100, 700, 101, 70085, "850-700 mb", "850-700mb", "isobaric layer, prefix form"},
    {"850-700mb", 100, 850, 100, 700, 101, 70085, "850-700 mb", "850-700mb", "isobaric layer, general form"},
    {"700-850", 100, 850, 100, 700, 101, 70085, "850-700 mb", "850-700mb",
     "an isobaric layer written upper end first still keeps its larger value first"},
    {"p700-850", 100, 850, 100, 700, 101, 70085, "850-700 mb", "850-700mb", "the same by the prefix form"},
    {"2m_ag", 103, 2, N, M, 105, 2, "2 m AG", "2m_ag", "height above ground"},
    {"a2", 103, 2, N, M, 105, 2, "2 m AG", "2m_ag", "prefix form of a height above ground"},
    {"10m_ag", 103, 10, N, M, 105, 10, "10 m AG", "10m_ag", "10 m wind level"},
    {"1000-3000m_ag", 103, 1000, 103, 3000, 106, 30010, "1000-3000 m AG", "1000-3000m_ag",
     "height-above-ground layer in hundreds of metres"},
    {"3000-1000m_ag", 103, 1000, 103, 3000, 106, 30010, "1000-3000 m AG", "1000-3000m_ag",
     "the smaller height comes first whatever the order written"},
    {"2m", 102, 2, N, M, 103, 2, "2 m", "2m", "altitude above sea level"},
    {"h1500", 102, 1500, N, M, 103, 1500, "1500 m", "1500m", "prefix form of an altitude"},
    {"h3000-1000", 102, 1000, 102, 3000, 104, 30010, "1000-3000 m", "1000-3000m", "altitude layer"},
    {"10ft", 102, 3.048f, N, M, 103, 3, "3 m", "3m", "feet become metres"},
    {"sfc", 1, 0, N, M, 1, 0, "Surface", "sfc", "ground or water surface"},
    {"SFC", 1, 0, N, M, 1, 0, "Surface", "sfc", "named levels read in any case"},
    {"sea", 1, 0, N, M, 1, 0, "Surface", "sfc", "the sea surface is the surface"},
    {"sfc[3]", 1, 3, N, M, 1, 0, "Surface[3]", "sfc[3]", "surface index"},
    {"sfc-500mb", 1, 0, 100, 500, 1, 0, "Surface-500 mb", "sfc-500mb", "ends of two types stay as written"},
    {"sl", 101, 0, N, M, 102, 0, "Sea level", "sl", "mean sea level"},
    {"0-30mb_ag", 108, 0, 108, 30, 116, 30000, "0-30 mb AG", "0-30mb_ag", "lowest above-ground layer"},
    {"30-0mb_ag", 108, 0, 108, 30, 116, 30000, "0-30 mb AG", "0-30mb_ag",
     "the order of an NCEP layer (3000 Pa then 0 Pa) codes the same"},
    {"150-180mb_ag", 108, 150, 108, 180, 116, 180150, "150-180 mb AG", "150-180mb_ag",
     "the upper end is the thousands"},
    {"30mb_ag", 108, 30, N, M, 115, 30, "30 mb AG", "30mb_ag", "pressure difference from ground"},
    {"1-3hyb", 105, 1, 105, 3, 110, 3001, "1-3 hyb", "1-3hyb", "hybrid layer"},
    {"3-1hyb", 105, 1, 105, 3, 110, 3001, "1-3 hyb", "1-3hyb", "hybrid layer written upside down"},
    {"21hyb", 105, 21, N, M, 109, 21, "21 hyb", "21hyb", "hybrid level"},
    {"10cm_bg", 106, 10, N, M, 111, 10, "10 cm BG", "10cm_bg", "depth below ground"},
    {"0-10cm_bg", 106, 10, 106, 0, 112, 10, "10-0 cm BG", "10-0cm_bg", "soil layer: the deeper end first"},
    {"10-0cm_bg", 106, 10, 106, 0, 112, 10, "10-0 cm BG", "10-0cm_bg", "the same layer, either order"},
    {"10-40cm_bg", 106, 40, 106, 10, 112, 10040, "40-10 cm BG", "40-10cm_bg", "a deeper soil layer"},
    {"300K", 107, 300, N, M, 113, 300, "300 K", "300K", "isentropic level"},
    {"k310", 107, 310, N, M, 113, 310, "310 K", "310K", "prefix form of an isentropic level"},
    {"k310-300", 107, 300, 107, 310, 114, 310300, "300-310 K", "300-310K",
     "isentropic layer: the smaller value first"},
    {"s0.5", 104, 0.5f, N, M, 107, 5000, "0.500 sigma", "0.50sig", "sigma level"},
    {"0.5-0.98sig", 104, 0.98f, 104, 0.5f, 108, 50098, "0.980-0.500 sigma", "0.980-0.50sig",
     "sigma layer: the larger value first"},
    {"0.95eta", 111, 0.95f, N, M, 119, 9500, "Unknown lvl: 111", "", "eta level: no text of its own"},
    {"2pv", 109, 2, N, M, 117, 2, "2.00*10^-6 Km2/kgs", "2.00*10^-6 Km2/kgs",
     "potential vorticity: edition 1 type 117, never the hybrid 109"},
    {"-", 199, 0, N, M, 199, -9999, "", "", "explicitly no level"},
    {"snd", 0, 0, N, M, 0, 0, "", "", "sounding"},
    {"cld_bot", 2, 0, N, M, 2, 0, "Cloud base", "cld_bot", "cloud base"},
    {"cld_top", 3, 0, N, M, 3, 0, "Cloud top", "cld_top", "cloud top"},
    {"frz", 4, 0, N, M, 4, 0, "Frz level", "frz", "0 degree isotherm"},
    {"lcl", 5, 0, N, M, 5, 0, "LCL", "lcl", "adiabatic condensation level"},
    {"mwnd", 6, 0, N, M, 6, 0, "Max wind", "mwnd", "maximum wind"},
    {"trop", 7, 0, N, M, 7, 0, "Tropopause", "trop", "tropopause"},
    {"top", 8, 0, N, M, 8, 0, "Top", "top", "nominal top of the atmosphere"},
    {"whole", 200, 0, N, M, 200, 0, "Whole", "whole", "entire atmosphere"},
    {"top_frz", 204, 0, N, M, 204, 0, "Top frz level", "top_frz", "highest freezing level"},
    {"gscld_bot", 206, 0, N, M, 206, 0, "Grid scale cld bot", "gscld_bot", "grid-scale cloud bottom"},
    {"gscld_top", 207, 0, N, M, 207, 0, "Grid scale cld top", "gscld_top", "grid-scale cloud top"},
    {"blcld_bot", 209, 0, N, M, 209, 0, "Bound lyr cld bot", "blcld_bot", "boundary-layer cloud bottom"},
    {"blcld_top", 210, 0, N, M, 210, 0, "Bound lyr cld top", "blcld_top", "boundary-layer cloud top"},
    {"blcld_lyr", 211, 0, N, M, 211, 0, "Bound lyr cld lyr", "blcld_lyr", "boundary-layer cloud layer"},
    {"lcld_bot", 212, 0, N, M, 212, 0, "Low cld bot lvl", "lcld_bot", "low cloud bottom"},
    {"lcld_top", 213, 0, N, M, 213, 0, "Low cld top lvl", "lcld_top", "low cloud top"},
    {"lcld_lyr", 214, 0, N, M, 214, 0, "Low cld lyr", "lcld_lyr", "low cloud layer"},
    {"cld_ceil", 215, 0, N, M, 215, 0, "Cld ceiling", "cld_ceil", "cloud ceiling"},
    {"pbl", 220, 0, N, M, 220, 0, "Plan bndry lyr", "pbl", "planetary boundary layer ('b' is no digit)"},
    {"mcld_bot", 222, 0, N, M, 222, 0, "Mid cld bot lvl", "mcld_bot", "middle cloud bottom"},
    {"mcld_top", 223, 0, N, M, 223, 0, "Mid cld top lvl", "mcld_top", "middle cloud top"},
    {"mcld_lyr", 224, 0, N, M, 224, 0, "Mid cld lyr", "mcld_lyr", "middle cloud layer"},
    {"hcld_bot", 232, 0, N, M, 232, 0, "High cld bot lvl", "hcld_bot", "high cloud bottom ('c' is no digit)"},
    {"hcld_top", 233, 0, N, M, 233, 0, "High cld top lvl", "hcld_top", "high cloud top"},
    {"hcld_lyr", 234, 0, N, M, 234, 0, "High cld lyr", "hcld_lyr", "high cloud layer"},
    {"conv_bot", 242, 0, N, M, 242, 0, "Conv cld bot lvl", "conv_bot", "convective cloud bottom"},
    {"conv_top", 243, 0, N, M, 243, 0, "Conv cld top lvl", "conv_top", "convective cloud top"},
    {"conv_lyr", 244, 0, N, M, 244, 0, "Conv cld lyr", "conv_lyr", "convective cloud layer"},
    {"wbzero", 245, 0, N, M, 245, 0, "Wet bulb zero lvl", "wbzero", "lowest wet-bulb zero"},
    {"maxepot", 246, 0, N, M, 246, 0, "Max eq pot temp lvl", "maxepot", "maximum equivalent potential temperature"},
    {"equilib", 247, 0, N, M, 247, 0, "Equilibrium lvl", "equilib", "equilibrium level"},
    {"sccld_bot", 248, 0, N, M, 248, 0, "Shal conv cld bot lvl", "sccld_bot", "shallow convective cloud bottom"},
    {"sccld_top", 249, 0, N, M, 249, 0, "Shal conv cld top lvl", "sccld_top", "shallow convective cloud top"},
    {"dccld_bot", 251, 0, N, M, 251, 0, "Deep conv cld bot lvl", "dccld_bot", "deep convective cloud bottom"},
    {"dccld_top", 252, 0, N, M, 252, 0, "Deep conv cld top lvl", "dccld_top", "deep convective cloud top"},
    {"sclw_bot", 253, 0, N, M, 253, 0, "Supercool liq wat bot", "sclw_bot", "supercooled liquid water bottom"},
    {"sclw_top", 254, 0, N, M, 254, 0, "Supercool liq wat top", "sclw_top", "supercooled liquid water top"},
};

// Edition 1 types whose codes carry the value: decode(int, int) gives the ends back to the precision
// of the code; every other type comes back with value 0.
bool valueCoded(int typeCode) { return typeCode >= 100 && typeCode <= 120 && typeCode != 102; }

// Copies the text into a std::string, so the result does not depend on the local String that is
// destroyed on return.
std::string label(const Level& l) {
  String s;
  l.toLabel(s);
  return s.get();
}

// Same copy as in label, but through toString, whose text is meant to be readable by decode for
// most level types.
std::string token(const Level& l) {
  String s;
  l.toString(s);
  return s.get();
}

// The checks are non-fatal, so a wrong end shows all four differences at once. Values are compared
// with a float tolerance because some are computed, such as 10 ft becoming 3.048 m. Callers set a
// trace first, since a failure is reported at a line in this helper and would not tell which row
// it came from.
void expectEnds(const Level& l, int t1, float v1, int t2, float v2) {
  EXPECT_EQ(l.l1.type, t1);
  EXPECT_FLOAT_EQ(l.l1.lev, v1);
  EXPECT_EQ(l.l2.type, t2);
  EXPECT_FLOAT_EQ(l.l2.lev, v2);
}

}  // namespace

TEST(Level, TextsLabelsTokensAndCodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Level l;
    // A text that does not decode ends the whole test, since the checks below would only compare
    // an unset level; rows after it are not run.
    ASSERT_EQ(l.decode(c.text), 1);
    expectEnds(l, c.t1, c.v1, c.t2, c.v2);
    EXPECT_EQ(label(l), c.label);
    EXPECT_EQ(token(l), c.token);
    EXPECT_EQ(l.toTypeCode(), c.typeCode);
    // A layer code is the second end times 1000 plus the first, after scaling. For 850-700 mb the
    // ends are counted in tens: 70 * 1000 + 85 = 70085. For 1000-3000 m they are counted in
    // hundreds: 30 * 1000 + 10 = 30010. Since the code depends on which end is first, the ordering
    // of the ends decides the number.
    EXPECT_EQ(l.toLevelCode(), c.levelCode);
  }
}

// Takes each row through the other ways to build a level. The codes are the common measure,
// because some routes lose detail that the codes never held.
TEST(Level, EveryRouteGivesTheSameCodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Level text(c.text);

    // The code pair read back.
    Level coded;
    // Decoding and coding again must give the same pair, including for types whose value is
    // dropped.
    EXPECT_EQ(coded.decode(c.typeCode, c.levelCode), 1);
    EXPECT_EQ(coded.toTypeCode(), c.typeCode);
    EXPECT_EQ(coded.toLevelCode(), c.levelCode);
    // Ends and tokens can be compared only where the code carries the value. "sfc[3]" codes as 1
    // and 0 and so comes back without its index, and "sfc-500mb" comes back without its upper end.
    if (valueCoded(c.typeCode)) {
      // Types are compared and values are not, because coding rounds: 3.048 m is coded as 3. The
      // token is printed with the same rounding, so it still agrees.
      EXPECT_EQ(coded.l1.type, c.t1);
      EXPECT_EQ(coded.l2.type, c.t2);
      EXPECT_EQ(token(coded), token(text));
    }

    // The setters, given the ends in either order.
    Level forward(c.t1, c.v1, c.t2, c.v2);
    EXPECT_EQ(forward.toLevelCode(), c.levelCode);
    if (c.t2 != N) {
      Level backward(c.t2, c.v2, c.t1, c.v1);
      // Ends are sorted only when both have the same type. "sfc-500mb" keeps the order given, so
      // its reverse is a different level and is not checked.
      if (c.t1 == c.t2) {
        expectEnds(backward, c.t1, c.v1, c.t2, c.v2);
        EXPECT_EQ(backward.toLevelCode(), c.levelCode);
        // This form takes one type for both ends. The second value is passed first to show that
        // the constructor sorts them.
        Level oneType(c.t1, c.v2, c.v1);
        expectEnds(oneType, c.t1, c.v1, c.t2, c.v2);
        Level setter;
        // The setter has to sort in the same way as the constructor.
        setter.set(c.t1, c.v2, c.v1);
        expectEnds(setter, c.t1, c.v1, c.t2, c.v2);
      }
    }

    // The token read back as a level text, where the token is a text the reader knows.
    if (*c.token && c.t1 != 109) {
      Level again(c.token);
      // Codes are compared instead of ends, since the token may be rounded: "10ft" prints as "3m",
      // which reads back as 3 and not 3.048 but has the same level code.
      EXPECT_EQ(again.toTypeCode(), c.typeCode);
      EXPECT_EQ(again.toLevelCode(), c.levelCode);
    }
  }
}

// Pins the type mapping by itself, without a level value, so a failure here separates a wrong type
// number from wrong value scaling.
TEST(Level, CodesOfEveryEditionOneType) {
  // WMO GRIB1 code table 3: single level and layer of each type that carries a value.
  struct Row {
    // The type as Level numbers it, followed by the expected code for one end and for two ends of
    // that type.
    int type;
    int single;
    int layer;
  };
  // Mean sea level and potential vorticity have no layer code of their own and so give the same
  // number twice.
  const Row rows[] = {
      {Level::PR, 100, 101},  {Level::MSL, 102, 102}, {Level::HT, 103, 104},  {Level::HAG, 105, 106},
      {Level::SIG, 107, 108}, {Level::HYB, 109, 110}, {Level::HBG, 111, 112}, {Level::POT, 113, 114},
      {Level::PAG, 115, 116}, {Level::ETA, 119, 120}, {Level::POT_VORT, 117, 117},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(Level::toTypeCode(r.type), r.single);
    // An explicit NONE as second type must act like leaving the argument out; only a real second
    // type selects the layer code.
    EXPECT_EQ(Level::toTypeCode(r.type, Level::NONE), r.single);
    EXPECT_EQ(Level::toTypeCode(r.type, r.type), r.layer);
  }
  EXPECT_EQ(Level::toTypeCode(Level::TROP), 7) << "named levels keep their number";
  EXPECT_EQ(Level::toTypeCode(Level::WHOLE), 200);
  // With two different types the second leaves no trace in the code: surface to pressure gives 1,
  // as a plain surface does.
  EXPECT_EQ(Level::toTypeCode(Level::SFC, Level::PR), 1) << "a layer is coded by its first end";
  EXPECT_EQ(Level::toTypeCode(42), 42) << "unknown types pass through";
}

// Reads code pairs directly, including pairs that coding a level would not produce, such as a
// layer with its ends swapped.
TEST(Level, DecodesCodePairs) {
  struct Row {
    int typeCode;
    int levelCode;
    int t1;
    float v1;
    int t2;
    float v2;
    const char* why;
  };
  // A layer code is split by 1000 and scaled back. 70085 gives 70 and 85, hence 700 and 850 mb,
  // and 85070 gives the same two, which the ordering rule of the type then sorts. Sigma and eta
  // use hundredths in a layer but ten-thousandths at a single level: 95099 gives 0.95 and 0.99,
  // while 9950 gives 0.995. The missing code -9999 splits into -9 and -999, since C++ division
  // truncates toward zero, hence -90 and -9990.
  const Row rows[] = {
      {101, 70085, 100, 850, 100, 700, "pressure layer, larger value first"},
      {101, 85070, 100, 850, 100, 700, "the same layer coded the other way round"},
      {110, 3001, 105, 1, 105, 3, "hybrid layer"},
      {112, 10, 106, 10, 106, 0, "0-10 cm soil layer, deeper end first"},
      {112, 10000, 106, 10, 106, 0, "the same soil layer coded the other way round"},
      {116, 30000, 108, 0, 108, 30, "0-30 mb above ground"},
      {116, 30, 108, 0, 108, 30, "the same layer coded the other way round"},
      {114, 310300, 107, 300, 107, 310, "isentropic layer, smaller first"},
      {120, 95099, 111, 0.99f, 111, 0.95f, "eta layer to the precision of the code"},
      {108, 50098, 104, 0.98f, 104, 0.5f, "sigma layer"},
      {107, 9950, 104, 0.995f, N, M, "sigma level"},
      {119, 9500, 111, 0.95f, N, M, "eta level"},
      {117, 2, 109, 2, N, M, "potential vorticity, edition 1 code"},
      {130, 2, 109, 2, N, M, "potential vorticity, the older code"},
      {109, 21, 105, 21, N, M, "hybrid level"},
      {102, 0, 101, 0, N, M, "mean sea level"},
      {7, 0, 7, 0, N, M, "a named level"},
      {160, 42, 160, 42, N, M, "an unknown type passes through with its code"},
      {101, -9999, 100, -90, 100, -9990, "a missing code does not overflow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Level l;
    // The answer is 1 for unknown types and for a missing level code too, so it does not tell a
    // caller that the type was recognised.
    EXPECT_EQ(l.decode(r.typeCode, r.levelCode), 1);
    expectEnds(l, r.t1, r.v1, r.t2, r.v2);
  }
  // 0.995 needs three decimals and a layer code keeps two, so the round trip is checked on the
  // codes and not on the ends.
  Level eta(Level::ETA, 0.95f, Level::ETA, 0.995f);
  EXPECT_EQ(eta.toTypeCode(), 120);
  Level back;
  back.decode(eta.toTypeCode(), eta.toLevelCode());
  EXPECT_EQ(back.toLevelCode(), eta.toLevelCode()) << "an eta layer comes back from its codes";
}

// Separates texts that mean no level, which give 0 and an unset level, from texts that are
// refused, which also write a message to stderr.
TEST(Level, UnsetAndRefusedTexts) {
  const char* unset[] = {nullptr, "", "none", "NONE", "miss", "Level"};
  for (const char* t : unset) {
    SCOPED_TRACE(t ? t : "(null)");
    // The level starts as 500 mb to show that decoding clears what was there before; a level left
    // untouched would fail the check on the ends.
    Level l(Level::PR, 500);
    EXPECT_EQ(l.decode(t), 0);
    expectEnds(l, N, M, N, M);
  }
  // Values that no level code can hold are refused, never converted into a wrapped integer.
  const std::string refused[] = {"1e30mb",
                                 "p1e12",
                                 "inf",
                                 "nanmb",
                                 "1e39",
                                 "5-1e30mb_ag",
                                 "0123456789012345678901234567890123mb",  // an end beyond 29 characters
                                 "850-0123456789012345678901234567890123mb",
                                 "sfc[" + std::string(45, '9') + "]"};
  // The numbers fail at different limits: 1e30 fits a float but no int, and 1e39 is beyond the
  // largest float, about 3.4e38. The long digit strings test the length of an end rather than its
  // size.
  for (const std::string& t : refused) {
    SCOPED_TRACE(t);
    Level l;
    // Capturing keeps the expected messages out of the test output and lets them be checked.
    // GoogleTest allows one stderr capture at a time, so it must be fetched before the next round
    // starts another.
    testing::internal::CaptureStderr();
    EXPECT_EQ(l.decode(t.c_str()), 0);
    std::string warn = testing::internal::GetCapturedStderr();
    EXPECT_NE(warn.find("Level:"), std::string::npos);
    // A refusal leaves the whole level unset, even where one end was readable, as the 5 in
    // "5-1e30mb_ag".
    expectEnds(l, N, M, N, M);
  }
}

TEST(Level, OtherTexts) {
  Level p("p");
  expectEnds(p, Level::PR, M, N, M);  // "p" alone: a pressure level without a value
  Level::Lev e;
  // The answer tells the kind of text: 1 for a bare number, 2 where a unit may follow, with or
  // without a space, and 3 for a named level.
  EXPECT_EQ(Level::decodeLev("850", e), 1);
  EXPECT_EQ(Level::decodeLev("850mb", e), 2);
  EXPECT_EQ(Level::decodeLev("850 mb", e), 2);
  EXPECT_EQ(e.type, Level::PR);
  EXPECT_EQ(Level::decodeLev("trop", e), 3);
  // 2 does not promise a value. Text without a number also gives it, with type pressure and the
  // missing value, so a caller has to look at lev as well. As e is reused, this also shows that
  // the earlier contents are overwritten.
  EXPECT_EQ(Level::decodeLev("abc", e), 2);
  EXPECT_EQ(e.type, Level::PR);
  EXPECT_EQ(e.lev, M);
  EXPECT_EQ(Level::decodeLev("3ft_ag", e), 2);
  EXPECT_EQ(e.type, Level::HAG);
  // The foot conversion also applies with the above-ground suffix: 3 * 0.3048 = 0.9144.
  EXPECT_FLOAT_EQ(e.lev, 0.9144f);
  // An opened bracket without digits is accepted and counts as index 0.
  EXPECT_EQ(Level::decodeLev("sfc[", e), 3);
  EXPECT_EQ(e.lev, 0);
  Level neg("-5m");
  expectEnds(neg, Level::HT, -5, N, M);  // a text starting with '-' is one end, negative
  Level pv("2pv");
  EXPECT_EQ(pv.toTypeCode(), 117);
}

// Covers values that stand for a named level instead of a measured one, and types that have no
// text.
TEST(Level, SpecialValues) {
  struct Row {
    int type;
    float v;
    const char* label;
    const char* token;
  };
  // Among pressures, 1900 and 2000 print as the surface and 1950 as the tropopause. Above 2000 the
  // excess is the surface index, so 2003 prints index 3; a surface level with value 2004 likewise
  // prints index 4. For a single altitude of 99500 or 99600 the label says trop while the token
  // stays in metres.
  const Row rows[] = {
      {Level::PR, 1900, "Sfc", "sfc"},           {Level::PR, 2000, "Sfc", "sfc"},
      {Level::PR, 1950, "Trop", "trop"},         {Level::PR, 2003, "Sfc[3]", "sfc[3]"},
      {Level::SFC, 2004, "Surface[4]", "sfc[4]"}, {Level::HT, 99500, "trop", "99500m"},
      {Level::HT, 99600, "trop", "99600m"},       {Level::SEABOT, 0, "Unknown lvl: 9", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Level l(r.type, r.v);
    EXPECT_EQ(label(l), r.label);
    EXPECT_EQ(token(l), r.token);
  }
  // The same altitude gives the token "99500m" when it stands alone, so the token of an end
  // depends on whether it belongs to a layer.
  Level tropLayer(Level::PR, 500, Level::HT, 99500);
  EXPECT_EQ(token(tropLayer), "500mb-trop") << "an altitude end of a layer reads trop";
  Level sndLayer(Level::SND, 0, Level::PR, 500);
  EXPECT_EQ(label(sndLayer), "") << "a sounding has no text even with a second end";
  // The first end alone would print as 500 mb, so the second end must be looked at before the
  // label is final.
  Level misc(Level::PR, 500, Level::MISC, 0);
  EXPECT_EQ(label(misc), "") << "an explicit no-level end clears the text";
}

TEST(Level, CodesOutOfRangeAreRefused) {
  Level big;
  // set accepts the value as it is; the limit applies only when a code is asked for, because 3e9
  // is above the largest int, 2147483647.
  big.set(Level::PR, 3e9f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(big.toLevelCode(), Level::NO_CODE);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Level:"), std::string::npos);
  // -9999 is an ordinary result of toLevelCode, given for the text "-", so the refusal needs a
  // value of its own to be told apart.
  EXPECT_NE(Level::NO_CODE, -9999);
  Level layer(Level::PAG, 0, Level::PAG, 3e6f);  // 3,000,000 x 1000 does not fit
  testing::internal::CaptureStderr();
  EXPECT_EQ(layer.toLevelCode(), Level::NO_CODE);
  // The text is not checked here, but the call is still needed to end the capture.
  testing::internal::GetCapturedStderr();
  // The largest round case: 2147000 * 1000 + 0 = 2147000000, just below 2147483647. The value is
  // below 2^24, so the float holds it exactly.
  Level fits(Level::PAG, 0, Level::PAG, 2147000);
  EXPECT_EQ(fits.toLevelCode(), 2147000000);
}

TEST(Level, PredicatesAndCoordinates) {
  Level p("500mb"), h("2m_ag"), k("300K"), layer("sfc-500mb");
  EXPECT_EQ(p.isPres(), 1);
  // Height above ground counts as a height here, although it has no vertical coordinate further
  // down.
  EXPECT_EQ(h.isHght(), 1);
  EXPECT_EQ(k.isPot(), 1);
  EXPECT_EQ(p.isLayer(), 0);
  EXPECT_EQ(layer.isLayer(), 1);
  VCoord lo, hi;
  // The first end is the lower one and the second the upper, so the surface comes from getLower
  // and 500 mb from getUpper.
  EXPECT_EQ(layer.getLower(lo), 1);
  EXPECT_EQ(lo.type, VCoord::SFC);
  EXPECT_EQ(layer.getUpper(hi), 1);
  EXPECT_TRUE(VCoord::equal(hi, VCoord(VCoord::PRESS, 500)));
  EXPECT_EQ(h.getLower(lo), 0) << "heights above ground have no coordinate";
  // A refusal still writes the output: lo held the surface from the call above and now holds a
  // pressure with the missing value. Callers must go by the return value and not expect their old
  // coordinate to survive.
  EXPECT_EQ(lo.type, VCoord::PRESS);
  EXPECT_EQ(lo.val, M);
  EXPECT_EQ(p.getUpper(hi), 0) << "a single level has no upper end";
  std::string out = ZOLTest::captureStdout([&] { VCoord(VCoord::HGHT, 12.5f).print(); });
  EXPECT_EQ(out, "VCoord: 12.50 m\n");
  // The layer prints in its stored order, larger pressure first, with the raw type numbers.
  out = ZOLTest::captureStdout([&] { Level("p850-700").print(); });
  EXPECT_EQ(out, "100 850.000000-100 700.000000\n");
}

// ecCodes names the level types of both editions: the edition 1 type each level type codes to must
// name the same surface as the level type itself does in edition 2.
TEST(Level, EditionOneTypesAgreeWithEcCodes) {
  ZOL_REQUIRE_SHARED(g1, "grib/regular_latlon_surface.grib1");
  ZOL_REQUIRE_SHARED(g2, "grib/regular_latlon_surface.grib2");
  int status = 0;
  // Tries the import first, so that a machine without the Python module skips the test instead of
  // reporting a failed script.
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import eccodes' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-eccodes not installed";
  // Types with a standard meaning in both editions; layers where edition 2 names one.
  struct Row {
    int type;
    bool layer;
  };
  // Each pair is an edition 2 type and whether both surfaces have that type. The pairs are later
  // passed to the script in this order.
  const Row rows[] = {{1, false},   {2, false},   {3, false},   {4, false},   {5, false},   {6, false},
                      {7, false},   {8, false},   {9, false},   {100, false}, {100, true},  {101, false},
                      {102, false}, {102, true},  {103, false}, {103, true},  {104, false}, {104, true},
                      {105, false}, {105, true},  {106, false}, {106, true},  {107, false}, {107, true},
                      {108, false}, {108, true},  {109, false}};
  // For each argument "type:layer:code" the script sets the surface types in the edition 2 message
  // and the level indicator in the edition 1 message, then prints the argument and the typeOfLevel
  // name of both. A second surface of 255 means missing in edition 2, which makes a single level.
  // Each name is read from a freshly opened message, so keys set for one row do not carry over to
  // the next.
  std::string script =
      "import eccodes,sys\n"
      "def name(path, keys):\n"
      "    with open(path,'rb') as f:\n"
      "        h=eccodes.codes_grib_new_from_file(f)\n"
      "    for k,v in keys: eccodes.codes_set(h,k,v)\n"
      "    n=eccodes.codes_get(h,'typeOfLevel'); eccodes.codes_release(h); return n\n"
      "for a in sys.argv[3:]:\n"
      "    t,lay,c=map(int,a.split(':'))\n"
      "    n2=name(sys.argv[2],[('typeOfFirstFixedSurface',t),('typeOfSecondFixedSurface',t if lay else 255)])\n"
      "    n1=name(sys.argv[1],[('indicatorOfTypeOfLevel',c)])\n"
      "    print(a,n1,n2)\n";
  std::string scriptPath;
  ZOLTest::TempDir dir;
  scriptPath = dir.file("names.py");
  ASSERT_TRUE(ZOLTest::writeFile(scriptPath, script));
  std::string cmd = std::string(ZOLTest::kPython) + " " + scriptPath + " " + g1 + " " + g2;
  // Gathers the rows into one command line, so Python starts once and not once per row.
  for (const Row& r : rows) {
    // The code under test comes from toTypeCode; the script only translates it into a name.
    int code = Level::toTypeCode(r.type, r.layer ? r.type : Level::NONE);
    cmd += " " + std::to_string(r.type) + ":" + (r.layer ? "1" : "0") + ":" + std::to_string(code);
  }
  // Errors are merged into the output so that a failing script shows its traceback in the
  // assertion message.
  std::string out = ZOLTest::runCapture(cmd + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  size_t lines = 0, pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    // Without a final newline end is npos and the length is huge; substr cuts it at the end of the
    // text, and the next line then stops the loop.
    std::string line = out.substr(pos, end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    char key[32], n1[64], n2[64];
    // Each width is one less than its buffer, which leaves room for the terminating zero.
    ASSERT_EQ(std::sscanf(line.c_str(), "%31s %63s %63s", key, n1, n2), 3) << line;
    std::string a = n1, b = n2;
    if (b == "isobaricInPa") b = "isobaricInhPa";  // edition 2 states pressure in Pa
    EXPECT_EQ(a, b) << key;
    // Two types that ecCodes does not know would agree with each other, so equal names are not
    // enough.
    EXPECT_NE(a, "unknown") << key;
    lines++;
  }
  // An output with no lines would pass the loop without a single check; the count makes sure that
  // each row was answered.
  EXPECT_EQ(lines, sizeof rows / sizeof rows[0]);
}

// The layers of a real NCEP Eta file, as ecCodes lists them, come to the codes of their texts through
// the edition 2 route (both surfaces as the file stores them, pressures converted from Pa to mb).
TEST(Level, LayersOfTheEtaFile) {
  // Compares two independent paths to the same layer: the surface numbers stored in the file, and
  // a text built from the top and bottom that ecCodes works out.
  ZOL_REQUIRE_SHARED(eta, "grib/eta.grb");
  ZOL_REQUIRE_TOOL("grib_ls");
  int status = 0;
  std::string out = ZOLTest::runCapture(
      "grib_ls -p typeOfLevel,level,topLevel,bottomLevel,typeOfFirstFixedSurface:i,"
      "scaledValueOfFirstFixedSurface:i,scaleFactorOfFirstFixedSurface:i,typeOfSecondFixedSurface:i,"
      "scaledValueOfSecondFixedSurface,scaleFactorOfSecondFixedSurface " +
          eta + " 2>/dev/null",
      &status);
  ASSERT_EQ(status, 0);
  int layers = 0, pag = 0;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    // The second surface's value and scale are read as words, so a single level that has no number
    // there still matches the pattern and is dropped by the type check below.
    char name[64], s1[32], s2[32];
    double level, top, bottom, v1, v2;
    int t1, t2, f1, f2;
    // Heading and summary lines do not yield ten fields and are passed over.
    if (std::sscanf(line.c_str(), "%63s %lf %lf %lf %d %lf %d %d %31s %31s", name, &level, &top, &bottom, &t1, &v1,
                    &f1, &t2, s1, s2) != 10)
      continue;
    std::string type = name;
    if (t2 == 255) continue;  // single levels
    SCOPED_TRACE(line);
    v2 = std::atof(s1);
    f2 = std::atoi(s2);
    // GRIB edition 2 stores a surface as an integer and a decimal scale: value * 10^-factor. With
    // 3000 and factor 0 the result is 3000 Pa, which the next line turns into 30 mb.
    double e1 = v1 * std::pow(10.0, -f1), e2 = v2 * std::pow(10.0, -f2);
    // The comma operator puts both divisions under the condition; heights must stay undivided.
    if (t1 == 100 || t1 == 108) e1 /= 100, e2 /= 100;  // Pa to mb
    // The ends may arrive in either order, as the constructor sorts ends of one type before they
    // are coded.
    Level grib(t1, (float)e1, t2, (float)e2);
    // The text of the same layer, from ecCodes' top and bottom.
    std::string text;
    char buf[64];
    if (type == "pressureFromGroundLayer") {
      // Top and bottom may come out in either order here: "30-0mb_ag" and "0-30mb_ag" both code to
      // 30000.
      std::snprintf(buf, sizeof buf, "%g-%gmb_ag", top / 100, bottom / 100);  // ecCodes gives Pa
      pag++;
    } else if (type == "heightAboveGroundLayer") {
      std::snprintf(buf, sizeof buf, "%g-%gm_ag", top, bottom);  // storm-relative helicity layers
    } else {
      // Reports the unknown type without ending the test, and skips the rest of the round because
      // buf has not been filled.
      ADD_FAILURE() << "a layer type this test does not know: " << type;
      continue;
    }
    text = buf;
    Level fromText(text.c_str());
    EXPECT_EQ(grib.toTypeCode(), fromText.toTypeCode()) << text;
    EXPECT_EQ(grib.toLevelCode(), fromText.toLevelCode()) << text;
    // Holds for the two kinds of layer accepted above. It would not hold for isobaric, sigma or
    // soil layers, which keep the larger value first.
    EXPECT_LE(grib.l1.lev, grib.l2.lev) << "smaller value first";
    Level coded;
    // Reading the pair back has to give the same code, as for the table rows, but here with the
    // values of a real file.
    coded.decode(grib.toTypeCode(), grib.toLevelCode());
    EXPECT_EQ(coded.toLevelCode(), grib.toLevelCode());
    layers++;
  }
  // Lower limits keep the test from passing on a listing in which few or no layers were
  // recognised.
  EXPECT_GT(layers, 20);
  EXPECT_GT(pag, 20);
  // The layers the precipitation mask reads.
  Level l0("0-30mb_ag"), l60("60-90mb_ag"), l150("150-180mb_ag");
  EXPECT_EQ(l0.toLevelCode(), 30000);
  // The upper end goes into the thousands: 90 * 1000 + 60 = 90060, and likewise 180 * 1000 + 150 =
  // 180150.
  EXPECT_EQ(l60.toLevelCode(), 90060);
  EXPECT_EQ(l150.toLevelCode(), 180150);
}
