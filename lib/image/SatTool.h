// Infrared calibration: 8-bit satellite counts to degrees Celsius and back, by the fixed tables of
// several satellites, by a Planck-type formula with given constants, or by a linear formula.
#pragma once

namespace ZOL {

class Image;

// Counts run from 255 (coldest) downwards. The Planck-type forms take the radiance as
// 4 * (255 - count) plus an offset and invert T = c1 / ln(c2 / R + 1); the linear form takes
// T = 4 * (255 - count) * slope + intercept. Temperatures are degrees Celsius.
//
// No answer is ever NaN: a count outside 0..255, or a count or temperature for which a formula has
// no finite value (the GOES I-M table at counts 252 to 255, where the radiance turns negative),
// answers -9999, the missing value.
class SatTool {
public:
  static constexpr float kKelvin = 273.15f;

  static float toIRG7Temp(int c);
  static int toIRG7Ind(float t);
  static float toIRMTTemp(int c);
  static int toIRMTInd(float t);
  static float toIRGITemp(int c);
  static int toIRGIInd(float t);
  static float toIRTemp(int c, float a, float b, float d);  // Planck form
  static float toIRTemp(int c, float a, float b);           // linear form
  static int toIRInd(float t, float a, float b, float d);
  static int toIRInd(float t, float a, float b);

  // Fills the image's 256-entry value table by a calibration word ("goesi", "goes7", "mtsat",
  // "mete", "meti") or by "a:b:d" (Planck) or "a:b" (linear). Any other text leaves a table of
  // -9999; a null or empty text changes nothing. Answers 1.
  static int addCalibration(Image& image, const char* calib);
};

}  // namespace ZOL
