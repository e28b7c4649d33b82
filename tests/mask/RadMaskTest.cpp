#include "mask/RadMask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Filename.h"
#include "base/Zol.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "mask/MaskFixture.h"
#include "support/TestSupport.h"

using namespace ZOL;
using namespace ZOLTest;

namespace {

constexpr int MISS = Const::MISS;
constexpr const char* kMaskDomain = "ps,38.5,-98,700,500,.08,.08";

TEST(RadMaskRules, WinterFlag) {
  struct Case { float ts, t60, t150; int flag; const char* why; };
  const Case cases[] = {
      {1.4f, -0.1f, -0.1f, RadMask::SNOW, "cold aloft, surface below 1.5"},
      {1.5f, -0.1f, -0.1f, RadMask::NONE, "1.5 is not below 1.5, the layers not below -3, the surface not below 0"},
      {2.9f, 5.0f, -3.1f, RadMask::SNOW, "the 150-180 mb layer below -3 ignores the 60-90 mb layer"},
      {3.0f, 5.0f, -3.1f, RadMask::NONE, "a surface of 3 is too warm for the second snow rule"},
      {-0.5f, -1.0f, 1.0f, RadMask::MIXED, "warm 150-180 mb layer over a freezing surface"},
      {-0.5f, 1.0f, -1.0f, RadMask::MIXED, "warm 60-90 mb layer over a freezing surface"},
      {-0.5f, -1.0f, -1.0f, RadMask::SNOW, "cold throughout"},
      {-0.5f, 0.0f, -1.0f, RadMask::MIXED, "a layer at exactly 0 counts as warm"},
      {-101.0f, -5.0f, -5.0f, MISS, "a surface below -100 is missing"},
      {-100.0f, -5.0f, -5.0f, RadMask::SNOW, "-100 itself is a value"},
      {float(MISS), -5.0f, -5.0f, MISS, "the missing value"},
      {-2.0f, float(MISS), 1.0f, MISS, "a missing 60-90 mb layer must not read as -9999 degrees"},
      {-2.0f, -1.0f, float(MISS), MISS, "a missing 150-180 mb layer must not give snow"},
      {20.0f, 10.0f, 5.0f, RadMask::NONE, "warm throughout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RadMask::getWinterFlag(c.ts, c.t60, c.t150), c.flag);
  }
}

TEST(RadMaskRules, SiteClass) {
  // Ts, Rs, T0, R150, run hour: the unclamped and the answered class.
  struct Case { float ts, rs, t0, r150; int hour, raw, cls; const char* why; };
  const Case cases[] = {
      {5.0f, 50.0f, 3.5f, 50.0f, 15, 1, 1, "lapse exactly 1.5 starts at class 1"},
      {5.0f, 50.0f, 5.0f, 50.0f, 15, 2, 2, "lapse exactly 0 starts at class 2"},
      {5.0f, 50.0f, 7.0f, 50.0f, 15, 3, 3, "lapse exactly -2 starts at class 3"},
      {5.0f, 50.0f, 7.5f, 50.0f, 15, 4, 4, "an inversion of more than 2 starts at class 4"},
      {-1.0f, 50.0f, -1.0f, 50.0f, 15, 1, 1, "a freezing surface takes one off"},
      {5.0f, 90.0f, 5.0f, 50.0f, 12, 2, 2, "12 UTC is inside 12..22: no humidity step"},
      {5.0f, 90.0f, 5.0f, 50.0f, 22, 2, 2, "22 UTC is inside too"},
      {5.0f, 90.0f, 5.0f, 50.0f, 11, 3, 3, "11 UTC with Rs above 80 adds one"},
      {5.0f, 90.0f, 5.0f, 50.0f, 23, 3, 3, "23 UTC with Rs above 80 adds one"},
      {5.0f, 80.0f, 5.0f, 50.0f, 23, 2, 2, "Rs of exactly 80 adds nothing"},
      {25.0f, 50.0f, 22.0f, 50.0f, 15, 3, 3, "Ts 25 with lapse 3: 1 + 2"},
      {15.0f, 50.0f, 15.0f, 50.0f, 15, 3, 3, "Ts above 10 adds one"},
      {5.0f, 50.0f, 5.0f, 80.0f, 15, 1, 1, "R150 above 75 takes one off"},
      {5.0f, 50.0f, 5.0f, 95.0f, 15, 0, 0, "R150 above 90 takes a second off"},
      {5.0f, 50.0f, 5.6f, 95.0f, 15, 3, 3, "no humidity steps with a lapse of -0.5 or less"},
      {0.0f, 50.0f, 0.0f, 50.0f, 15, 2, 2, "a surface of exactly 0 is not freezing"},
      {10.0f, 50.0f, 10.0f, 50.0f, 15, 2, 2, "Ts of exactly 10 adds nothing"},
      {20.0f, 50.0f, 20.0f, 50.0f, 15, 3, 3, "Ts of exactly 20 adds only the step above 10"},
      {5.0f, 50.0f, 5.0f, 75.0f, 15, 2, 2, "R150 of exactly 75 takes nothing off"},
      {5.0f, 50.0f, 5.0f, 90.0f, 15, 1, 1, "R150 of exactly 90 takes only the step above 75 off"},
      {-1.0f, 50.0f, -3.0f, 80.0f, 15, -1, 0, "a raw class of -1 answers 0"},
      {-1.0f, 50.0f, -3.0f, 95.0f, 15, -2, 0, "and -2 as well"},
      {25.0f, 90.0f, 40.0f, 50.0f, 3, 7, 6, "a raw class of 7 answers 6"},
      {float(MISS), 50.0f, 5.0f, 50.0f, 15, MISS, MISS, "a missing surface temperature"},
      {5.0f, float(MISS), 5.0f, 50.0f, 15, MISS, MISS, "a missing surface humidity"},
      {5.0f, 50.0f, float(MISS), 50.0f, 15, MISS, MISS, "a missing lowest layer"},
      {5.0f, 50.0f, 5.0f, float(MISS), 15, MISS, MISS, "a missing 150-180 mb humidity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RadMask::rawSiteClass(c.ts, c.rs, c.t0, c.r150, c.hour), c.raw);
    EXPECT_EQ(RadMask::siteClass(c.ts, c.rs, c.t0, c.r150, c.hour), c.cls);
  }
}

TEST(RadMaskRules, ForeHourChoice) {
  struct Case { int fhour, offset, chosen; const char* why; };
  const Case cases[] = {
      {MISS, 0, 0, "a run of this hour supplies its analysis"},
      {MISS, 3, 3, "a run 3 hours old supplies its 3-hour forecast"},
      {MISS, 4, 1, "an older run its 1-hour forecast"},
      {MISS, 5, 1, "5 hours old"},
      {MISS, -2, 1, "a run in the future keeps 1"},
      {MISS, MISS, 1, "a run of unknown date keeps 1"},
      {0, 5, 0, "a forecast hour given wins"},
      {6, 0, 6, "whatever the run's age"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RadMask::chooseForeHour(c.fhour, c.offset), c.chosen);
  }
}

// The field loop's guard: a reader that keeps answering without describing a field or moving on
// is stuck, but through a header file every answer took a line, so the file's size is the bound.
TEST(RadMaskRules, StalledLoop) {
  struct Case { int64_t idle, hdrOctets; bool stalled; const char* why; };
  const Case cases[] = {
      {999, -1, false, "without a header file, 999 empty answers in a row may still end"},
      {1000, -1, true, "the thousandth is the end"},
      {999, 500, false, "a small header file keeps the thousand"},
      {1000, 500, true, "500 octets cannot hold a thousand lines"},
      {20000, 20000, false, "each of 20000 octets may be a blank line"},
      {20001, 20000, true, "one answer more than the header file has octets took no line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RadMask::isStalled(c.idle, c.hdrOctets), c.stalled);
  }
}

// A field that matched a wanted selector goes into the mask only with values and a map position:
// a packing the reader does not unpack leaves it without values, a grid type it does not place
// leaves its domain unset, and a remap of either would pass a field of missing values as found.
TEST(RadMaskRules, FieldState) {
  Domain placed;
  ASSERT_TRUE(DomainTool::decode(placed, "ll,30,-100,10,8,1,1"));
  Grid full;
  full.setDomain(placed);
  ASSERT_TRUE(full.allocData());
  Grid described;
  described.setDomain(placed);
  DomainVal cellsOnly;  // a grid type read without a map position: its size alone
  cellsOnly.nx = 10;
  cellsOnly.ny = 8;
  Grid unplaced;
  unplaced.setDomain(cellsOnly);
  ASSERT_TRUE(unplaced.allocData());
  Grid empty;
  struct Case { const Grid& grid; int state; const char* why; };
  const Case cases[] = {
      {full, RadMask::FOUND, "values on a map"},
      {described, RadMask::NO_VALUES, "described, no values: a packing that is not read"},
      {unplaced, RadMask::NO_POSITION, "values without a map position: a grid type that is not placed"},
      {empty, RadMask::NO_VALUES, "nothing at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RadMask::fieldState(c.grid), c.state);
  }
}

TEST(RadMaskRules, Settings) {
  RadMask m;
  EXPECT_STREQ(m.getModel(), "ruc");
  EXPECT_EQ(m.getForeHour(), MISS);
  m.setModel("a_model_name_longer_than_nineteen");
  EXPECT_STREQ(m.getModel(), "a_model_name_longer");
  m.setForeHour(2);
  EXPECT_EQ(m.getForeHour(), 2);
  m.init();
  EXPECT_STREQ(m.getModel(), "ruc");
  EXPECT_EQ(m.getForeHour(), MISS);
  const char* names[] = {"Tsfc", "Rsfc", "T150", "R150", "T60", "T0"};
  for (int k = 0; k < RadMask::kFields; k++) EXPECT_STREQ(RadMask::fieldName(k), names[k]);
}

// Gathering from generated model runs, with the project's support files as the database.
class RadMaskRun : public testing::Test {
protected:
  void SetUp() override {
    Zol::setDatabasePath(shareDir().c_str());
    Zol::setInitTime(MISS);
    unsetenv("zolcurtime");
    Zol::resrc.put("data_path", dir.path().c_str());
    DomainTool::decode(domain, kMaskDomain);
  }
  void TearDown() override {
    Zol::setInitTime(MISS);
    unsetenv("zolcurtime");
    Zol::setMessageLevel(6);  // the default mask: levels 1 to 6
  }

  static int64_t runSeconds(int hoursAfter) {
    Date d(2008, 12, 25, 12, 0, 0.0f);
    return d.getSeconds() + int64_t(hoursAfter) * 3600;
  }

  // The mask as raw big-endian floats for the oracle.
  std::string writeRaw(const Grid& mask) {
    std::string bytes;
    for (int j = 0; j < mask.getNy(); j++) {
      for (int i = 0; i < mask.getNx(); i++) bytes += bigEndian(mask.getValue(i, j));
    }
    std::string path = dir.file("mask.raw");
    writeFile(path, bytes);
    return path;
  }

  void checkAgainstOracle(int edition) {
    std::string grib = dir.file("run.grb");
    ASSERT_TRUE(makeModelRun(grib, "--edition " + std::to_string(edition)));
    RadMask m;
    m.setDomain(domain);
    Filename f;
    f.set(grib.c_str());  // a literal name: no date, so the 1-hour forecast is wanted
    ASSERT_EQ(m.getGrids(f), 1);
    EXPECT_STREQ(m.getCause(), "");
    Grid mask;
    ASSERT_EQ(m.getWinter(mask), 1);
    EXPECT_STREQ(mask.getInfo(), "Winter Precip Mask");
    ASSERT_EQ(mask.getNx(), 700);
    ASSERT_EQ(mask.getNy(), 500);
    int status = -1;
    std::string out = runCapture(std::string(kPython) + " " + oracle() + " mask " + grib + " 1 " + writeRaw(mask) + " 2>&1",
                                 &status);
    std::printf("oracle: %s", out.c_str());
    EXPECT_EQ(status, 0) << out;
    // Every flag occurs in the generated weather.
    EXPECT_EQ(out.find(" none 0 "), std::string::npos) << out;
    EXPECT_EQ(out.find(" mixed 0 "), std::string::npos) << out;
    EXPECT_EQ(out.find(" snow 0 "), std::string::npos) << out;
  }

  TempDir dir;
  Domain domain;
};

TEST_F(RadMaskRun, MaskMatchesIndependentComputationGrib1) {
  ZOL_REQUIRE_MASK_ORACLE();
  checkAgainstOracle(1);
}

TEST_F(RadMaskRun, MaskMatchesIndependentComputationGrib2) {
  ZOL_REQUIRE_MASK_ORACLE();
  checkAgainstOracle(2);
}

TEST_F(RadMaskRun, FiveOfSixFieldsNameTheMissingOne) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = dir.file("run.grb");
  ASSERT_TRUE(makeModelRun(grib, "--drop T60"));
  Zol::setMessageLevel("+debug2");
  RadMask m;
  m.setDomain(domain);
  Filename f;
  f.set(grib.c_str());
  int got = 1;
  std::string out = captureStdout([&] { got = m.getGrids(f); });
  EXPECT_EQ(got, 0);
  EXPECT_NE(out.find("T60 grid missing\n"), std::string::npos) << out;
  for (const char* other : {"Tsfc grid", "Rsfc grid", "T150 grid", "R150 grid", "T0 grid"})
    EXPECT_EQ(out.find(other), std::string::npos) << other;
  EXPECT_EQ(out.find("Found all mask grids"), std::string::npos);
}

// The run's age decides the forecast hour wanted, measured from the "now" of the file search.
TEST_F(RadMaskRun, ForecastHourFollowsTheRunsAge) {
  ZOL_REQUIRE_MASK_ORACLE();
  // Only the 1-hour forecast is in the file: a run younger than 4 hours wants another.
  ASSERT_TRUE(makeModelRun(dir.file("08122512_ruc4.grb"), "--fhours 1 --extra 0"));
  struct Case { int nowAfterRun; int fhour; const char* spec; int found; const char* why; };
  const Case cases[] = {
      {0, MISS, "la", 0, "the run of this hour: its analysis is wanted and absent"},
      {2, MISS, "la", 0, "two hours old: the 2-hour forecast"},
      {5, MISS, "la", 1, "five hours old: the 1-hour forecast"},
      {0, 1, "la", 1, "fhour=1 whatever the age"},
      {-2, MISS, "#2008122512", 1, "a run after now keeps the 1-hour forecast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Zol::setInitTime(runSeconds(c.nowAfterRun));
    RadMask m;
    m.setModel("ruc4");
    m.setForeHour(c.fhour);
    m.setDomain(domain);
    std::string out;
    int got = -1;
    out = captureStdout([&] { got = m.getGrids(c.spec); });
    EXPECT_EQ(got, c.found) << out;
    EXPECT_NE(out.find("Hour: 12 "), std::string::npos) << out;
    Date d;
    m.getDate(d);
    EXPECT_EQ(d.hour, 12);
  }
}

// Without a program time, zolcurtime is "now" for the search and for the run's age alike.
TEST_F(RadMaskRun, ZolcurtimeIsNowForSearchAndAge) {
  ZOL_REQUIRE_MASK_ORACLE();
  ASSERT_TRUE(makeModelRun(dir.file("08122512_ruc4.grb"), "--fhours 0 --extra 0"));
  ASSERT_TRUE(makeModelRun(dir.file("08122509_ruc4.grb"), "--fhours 1 --extra 0 --date 2008122509"));
  setenv("zolcurtime", "200812251230", 1);
  RadMask m;
  m.setModel("ruc4");
  m.setDomain(domain);
  int got = -1;
  std::string out = captureStdout([&] { got = m.getGrids(); });
  EXPECT_EQ(got, 1) << out;
  EXPECT_NE(out.find("Hour: 12 FHour: -9999 Offset: 0\n"), std::string::npos) << out;
}

// A zolcurtime that is no time: the clock is "now" for the search and for the run's age, and the
// run is told once, though both ask.
TEST_F(RadMaskRun, UnreadableZolcurtimeWarnsOnce) {
  ZOL_REQUIRE_MASK_ORACLE();
  // The run of the clock's hour, with its analysis and 1-hour forecast: found and gathered even
  // when the hour turns during the test.
  Date hour(Date::getCurrentSeconds());
  char stamp[16], name[16];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d", hour.year, hour.month, hour.day, hour.hour);
  std::snprintf(name, sizeof name, "%s", stamp + 2);
  ASSERT_TRUE(makeModelRun(dir.file(std::string(name) + "_ruc4.grb"), std::string("--fhours 0,1 --extra 0 --date ") + stamp));
  setenv("zolcurtime", "2008-12-25 12:30", 1);
  RadMask m;
  m.setModel("ruc4");
  m.setDomain(domain);
  int got = -1;
  testing::internal::CaptureStderr();
  std::string out = captureStdout([&] { got = m.getGrids(); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 1) << out << err;
  const std::string warning = "zolcurtime \"2008-12-25 12:30\" is not a time";
  size_t at = err.find(warning);
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(warning, at + 1), std::string::npos) << "once: " << err;
  // The run's age by the clock, not by the text's 12:30 of 2008.
  const std::string line = "Hour: " + std::to_string(hour.hour) + " FHour: -9999 Offset: ";
  at = out.find(line);
  ASSERT_NE(at, std::string::npos) << out;
  int offset = std::atoi(out.c_str() + at + line.size());
  EXPECT_TRUE(offset == 0 || offset == 1) << out;
}

TEST_F(RadMaskRun, MissingRunAnswersZeroQuietly) {
  RadMask m;
  m.setModel("ruc4");
  m.setDomain(domain);
  Zol::setInitTime(runSeconds(0));
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.getGrids(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("RadMask"), std::string::npos) << err;
  // Nothing gathered: the mask stays empty.
  Grid mask;
  EXPECT_EQ(m.getWinter(mask), 0);
  EXPECT_FALSE(mask.isData());
}

// A field of the run whose values the reader does not unpack (T0 packed as IEEE floats) matched
// its selector but gives nothing to remap: it is missing, and the cause names it.
TEST_F(RadMaskRun, FieldWithoutValuesIsMissingAndNamed) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = dir.file("run.grb");
  ASSERT_TRUE(makeModelRun(grib, "--edition 2 --extra 0"));
  ASSERT_TRUE(repackLowestLayerAsIeee(grib));
  Zol::setMessageLevel("+debug2");
  RadMask m;
  m.setDomain(domain);
  Filename f;
  f.set(grib.c_str());
  int got = -1;
  testing::internal::CaptureStderr();
  std::string out = captureStdout([&] { got = m.getGrids(f); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 0) << out << err;
  EXPECT_NE(out.find("T0 grid missing\n"), std::string::npos) << out;
  EXPECT_EQ(std::string(m.getCause()), grib + ": T0 (1hr:0-30mb_ag:temp) of forecast hour 1 holds no values");
  EXPECT_NE(err.find("RadMask: the values of a field of " + grib + " cannot be read"), std::string::npos) << err;
}

// A run that does not open is told by the file named: a run of a date, a name given as it is, a
// name that is a folder or whose folder is not there.
TEST_F(RadMaskRun, RunThatDoesNotOpenIsNamed) {
  Date run(2008, 12, 25, 9, 0, 0.0f);
  struct Case { std::string name; const char* spec; std::string cause; const char* why; };
  const Case cases[] = {
      {"", "date",
       "no ruc4 file from " + dir.file("08122509_ruc4.grb") + " (2008-12-25 09:00) back to " +
           dir.file("08122506_ruc4.grb") + " (2008-12-25 06:00)",
       "the run of a date, searched for as the convention's shortest search: min=180 is four files"},
      {dir.file("none.grb"), nullptr, "no file " + dir.file("none.grb"), "a name given as it is"},
      {dir.file("folder.grb"), nullptr, dir.file("folder.grb") + " cannot be read: Is a directory",
       "a folder by the run's name"},
      {dir.file("nope/run.grb"), nullptr,
       "the data folder " + dir.file("nope") + " does not exist (" + dir.file("nope/run.grb") + ")",
       "a folder that is not there"},
      {dir.file("plain/run.grb"), nullptr,
       "the data folder " + dir.file("plain") + " is not a folder (" + dir.file("plain/run.grb") + ")",
       "a plain file in place of the folder"},
  };
  runCapture("mkdir -p '" + dir.file("folder.grb") + "'");
  writeFile(dir.file("plain"), "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RadMask m;
    m.setModel("ruc4");
    m.setForeHour(1);
    m.setDomain(domain);
    int got = -1;
    captureStdout([&] {
      if (c.spec != nullptr) {
        got = m.getGrids(run);
      } else {
        Filename f;
        f.set(c.name.c_str());
        got = m.getGrids(f);
      }
    });
    EXPECT_EQ(got, 0);
    EXPECT_EQ(std::string(m.getCause()), c.cause);
  }
}

// A copy of the support files with one of them replaced.
std::string databaseWith(TempDir& dir, const std::string& name, const std::string& text) {
  std::string db = dir.file("db");
  runCapture("mkdir -p " + db + " && cp " + shareDir() + "/* " + db);
  writeFile(db + "/" + name, text);
  return db;
}

// A table that lacks what the run needs stops the gathering with a cause naming the field and the
// table (the units table by the path it was found at). The gathering does not print the cause: its
// caller tells it, once.
TEST_F(RadMaskRun, TableThatLacksWhatTheRunNeedsIsNamed) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = dir.file("run.grb");
  ASSERT_TRUE(makeModelRun(grib, "--extra 0"));
  struct Case {
    const char* table;
    const char* text;
    const char* cause;  // "{db}" stands for the database folder
  };
  const Case cases[] = {
      {"variable.lup", "11 temp Temperature\n", "the variable of Rsfc (2m_ag:rhum) is not in variable.lup"},
      {"units.lup", "C F *1.8+32\n", "Tsfc is in \"K\", which {db}/units.lup cannot convert to degrees Celsius"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ZOLTest::TempDir tables;
    std::string db = databaseWith(tables, c.table, c.text);
    Zol::setDatabasePath(db.c_str());
    RadMask m;
    m.setDomain(domain);
    Filename f;
    f.set(grib.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getGrids(f), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string cause = c.cause;
    size_t at = cause.find("{db}");
    if (at != std::string::npos) cause.replace(at, 4, db);
    EXPECT_EQ(std::string(m.getCause()), cause);
    EXPECT_EQ(err.find(cause), std::string::npos) << "told by the caller, not here: " << err;
  }
}

// Outside the model grid the fields are missing: no flag and no class there.
TEST_F(RadMaskRun, OutsideTheModelGridIsMissing) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = dir.file("run.grb");
  ASSERT_TRUE(makeModelRun(grib, "--extra 0"));
  Domain wide;
  ASSERT_TRUE(DomainTool::decode(wide, "ps,45,-98,400,300,.4,.4"));
  RadMask m;
  m.setDomain(wide);
  Filename f;
  f.set(grib.c_str());
  ASSERT_EQ(m.getGrids(f), 1);
  Grid mask;
  ASSERT_EQ(m.getWinter(mask), 1);
  EXPECT_EQ(mask.getValue(0, 0), float(MISS));  // far north-west, beyond the grid's corner
  EXPECT_EQ(m.getWinterFlag(0, 0), MISS);
  EarthPoint europe(48.0f, 10.0f);
  EXPECT_EQ(m.getSiteFilter(europe), MISS);
  EarthPoint denver(39.79f, -104.55f);
  int cls = m.getSiteFilter(denver);
  EXPECT_GE(cls, 0);
  EXPECT_LE(cls, 6);
}

// The run of a given date, named through the model's convention.
TEST_F(RadMaskRun, RunOfADate) {
  ZOL_REQUIRE_MASK_ORACLE();
  ASSERT_TRUE(makeModelRun(dir.file("08122509_ruc4.grb"), "--fhours 1 --extra 0 --date 2008122509"));
  Zol::setInitTime(runSeconds(0));  // three hours after that run: its 3-hour forecast would be wanted
  RadMask m;
  m.setModel("ruc4");
  m.setForeHour(1);
  m.setDomain(domain);
  Date run(2008, 12, 25, 9, 0, 0.0f);
  int got = -1;
  std::string out = captureStdout([&] { got = m.getGrids(run); });
  EXPECT_EQ(got, 1) << out;
  EXPECT_NE(out.find("Creating mask from: " + dir.file("08122509_ruc4.grb") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Hour: 9 FHour: 1 Offset: 3\n"), std::string::npos) << out;
  Date d;
  m.getDate(d);
  EXPECT_EQ(d.hour, 9);
}

// A header file may hold many lines that name no field before its fields: each is a step through
// the file, never a stalled reader.
TEST_F(RadMaskRun, LongHeaderFileBeforeTheFields) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = dir.file("08122512_ruc4.grb");
  ASSERT_TRUE(makeModelRun(grib, "--fhours 1 --extra 3"));
  std::string db = databaseWith(dir, "name.cnv", withHeaderConvention(readFile(shareDir() + "/name.cnv")));
  Zol::setDatabasePath(db.c_str());
  std::string all = gribHeaderLines(grib);
  std::string noRsfc = gribHeaderLines(grib, "not (par == 52 and lt == 105)");
  ASSERT_FALSE(all.empty());
  ASSERT_FALSE(noRsfc.empty());
  struct Case { const char* filler; int count; const std::string& fields; int found; const char* why; };
  const Case cases[] = {
      {"\n", 1500, all, 1, "1500 blank lines, one octet each"},
      {"fields of the 12Z run follow\n", 1500, all, 1, "1500 lines of text"},
      {"\n", 999, all, 1, "fewer than a thousand"},
      {"\n", 1500, noRsfc, 0, "the fields come from the header file: one left out is missing"},
  };
  Zol::setMessageLevel("+debug2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string hdr;
    for (int k = 0; k < c.count; k++) hdr += c.filler;
    writeFile(dir.file("08122512_ruc4.hdr"), hdr + c.fields);
    Zol::setInitTime(runSeconds(5));  // five hours after the run: its 1-hour forecast
    RadMask m;
    m.setModel("ruc4");
    m.setDomain(domain);
    int got = -1;
    std::string out;
    testing::internal::CaptureStderr();
    out = captureStdout([&] { got = m.getGrids("#2008122512"); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.found) << out << err;
    EXPECT_EQ(err.find("no progress"), std::string::npos) << err;
    for (int k = 0; k < RadMask::kFields; k++) {
      bool missing = out.find(std::string(RadMask::fieldName(k)) + " grid missing") != std::string::npos;
      EXPECT_EQ(missing, c.found == 0 && k == 1) << RadMask::fieldName(k);
    }
  }
}

TEST_F(RadMaskRun, ModelWithoutDescriptionNamesNoFile) {
  ZOL_REQUIRE_MASK_ORACLE();
  ASSERT_TRUE(makeModelRun(dir.file("08122512_ruc4.grb"), "--extra 0"));
  Zol::setInitTime(runSeconds(0));
  RadMask m;
  m.setModel("nosuch");
  m.setDomain(domain);
  EXPECT_EQ(m.getGrids(), 0);
}

}  // namespace
