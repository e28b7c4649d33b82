// Infrared calibrations: the fixed tables at their breakpoints, the Planck forms against values
// computed independently in double precision, the inverses, and the value tables that
// addCalibration fills, with no NaN anywhere.
#include <gtest/gtest.h>

#include <cmath>

#include "image/Image.h"
#include "image/SatTool.h"

using ZOL::Image;
using ZOL::SatTool;

namespace {

constexpr float kMiss = -9999.0f;

// An 8-bit image, the only kind that takes a value table.
Image eightBit() {
  Image img;
  img.set(4, 4, 8);
  return img;
}

}  // namespace

TEST(SatTool, FixedTablesAtTheirBreakpoints) {
  struct Case {
    const char* calib;
    int count;
    float celsius;
    const char* why;
  };
  const Case cases[] = {
      {"goes7", 175, -30.5f, "last count of the half-degree steps"},
      {"goes7", 176, -31.0f, "first count of the whole-degree steps"},
      {"goes7", 0, 57.0f, "warmest count"},
      {"mete", 173, -10.0f, "last count of the half-degree steps"},
      {"mete", 174, -11.0f, "whole degrees above 173"},
      {"meti", 130, 10.0f, "last count of the third-degree steps"},
      {"meti", 131, 9.5f, "half-degree steps from 131"},
      {"meti", 170, -10.0f, "last half-degree step"},
      {"meti", 171, -11.0f, "whole degrees above 170"},
      {"300:0.5", 255, 300.0f - 273.15f, "linear form: intercept at the coldest count"},
      {"300:0.5", 0, 810.0f - 273.15f, "linear form: 4 * 255 * slope above it"},
      {"goesi", 0, 67.78708f, "GOES I-M Planck table, Python in double precision"},
      {"goesi", 100, 29.404567f, "GOES I-M Planck table"},
      {"goesi", 251, -160.89002f, "last count with a positive radiance"},
      {"mtsat", 0, 56.919735f, "MTSAT Planck table"},
      {"mtsat", 255, -130.48846f, "MTSAT coldest count"},
      {"1300:50000:2", 10, 55.994205f, "general Planck form a:b:d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calib) + ": " + c.why);
    Image img = eightBit();
    EXPECT_EQ(SatTool::addCalibration(img, c.calib), 1);
    ASSERT_TRUE(img.hasValues());
    EXPECT_NEAR(img.getValue(c.count), c.celsius, 2e-3f);
  }
}

TEST(SatTool, NoCalibrationEverGivesNaN) {
  // The GOES I-M radiance 4 (255 - c) - 15.68 is negative for counts 252 to 255: no temperature.
  for (int c = 252; c <= 255; c++) EXPECT_EQ(SatTool::toIRGITemp(c), kMiss) << c;
  const char* calibs[] = {"goesi", "goes7", "mtsat", "mete", "meti", "300:0.5", "1300:50000:2", "1300:50000:-1016"};
  for (const char* calib : calibs) {
    SCOPED_TRACE(calib);
    Image img = eightBit();
    SatTool::addCalibration(img, calib);
    for (int i = 0; i < 256; i++) EXPECT_FALSE(std::isnan(img.getValue(i))) << i;
  }
  // An offset of -1016 makes the radiance 4 at count 0 and exactly 0 at count 1 (no temperature).
  Image img = eightBit();
  SatTool::addCalibration(img, "1300:50000:-1016");
  EXPECT_NE(img.getValue(0), kMiss);
  EXPECT_EQ(img.getValue(1), kMiss);
}

TEST(SatTool, CountsOutsideEightBitsAreMissing) {
  for (int c : {-1, 256, 100000}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(SatTool::toIRG7Temp(c), kMiss);
    EXPECT_EQ(SatTool::toIRGITemp(c), kMiss);
    EXPECT_EQ(SatTool::toIRMTTemp(c), kMiss);
    EXPECT_EQ(SatTool::toIRTemp(c, 300.0f, 0.5f), kMiss);
    EXPECT_EQ(SatTool::toIRTemp(c, 1300.0f, 50000.0f, 2.0f), kMiss);
  }
}

TEST(SatTool, InversesMapTemperaturesBackToCounts) {
  EXPECT_EQ(SatTool::toIRG7Ind(-30.0f), 174);
  EXPECT_EQ(SatTool::toIRG7Ind(-31.0f), 176);
  for (int c = 0; c <= 255; c++) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(SatTool::toIRMTInd(SatTool::toIRMTTemp(c)), c, 1);
    EXPECT_NEAR(SatTool::toIRInd(SatTool::toIRTemp(c, 300.0f, 0.5f), 300.0f, 0.5f), c, 1);
    // The inverse uses 1344.4 where the table uses 1344.3, so a count may come back one off.
    if (c <= 251) {
      EXPECT_NEAR(SatTool::toIRGIInd(SatTool::toIRGITemp(c)), c, 1);
    }
  }
}

TEST(SatTool, InversesNeverConvertNonNumbers) {
  EXPECT_EQ(SatTool::toIRG7Ind(NAN), kMiss);
  EXPECT_EQ(SatTool::toIRG7Ind(1e30f), kMiss);
  EXPECT_EQ(SatTool::toIRMTInd(NAN), kMiss);
  EXPECT_EQ(SatTool::toIRInd(20.0f, 300.0f, 0.0f), kMiss) << "a zero slope has no inverse";
  // The missing temperature goes on without K: 1331.5 / -9999 through the formula, a finite count.
  int k = SatTool::toIRMTInd(kMiss);
  EXPECT_NE(k, -9999);
}

TEST(SatTool, CalibrationTextsThatAreNoCalibration) {
  Image img = eightBit();
  EXPECT_EQ(SatTool::addCalibration(img, ""), 1);
  EXPECT_FALSE(img.hasValues()) << "an empty text changes nothing";
  EXPECT_EQ(SatTool::addCalibration(img, nullptr), 1);
  EXPECT_FALSE(img.hasValues());

  for (const char* text : {"GOES7", "nonsense", "300"}) {
    SCOPED_TRACE(text);
    Image other = eightBit();
    EXPECT_EQ(SatTool::addCalibration(other, text), 1);
    ASSERT_TRUE(other.hasValues()) << "the table exists";
    for (int i = 0; i < 256; i++) EXPECT_EQ(other.getValue(i), kMiss) << i;
  }
}
