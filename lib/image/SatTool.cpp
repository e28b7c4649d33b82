#include "image/SatTool.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/Const.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr float kMiss = float(Const::MISS);
constexpr int kMissInt = Const::MISS;
constexpr double kK = double(SatTool::kKelvin);

bool isCount(int c) { return c >= 0 && c <= 255; }

// Kelvin to Celsius, with every value that is not a finite temperature made missing. A result of
// exactly -9999 K stays the missing value rather than becoming a number below it.
float celsius(double t) {
  if (!std::isfinite(t)) return kMiss;
  if (float(t) == kMiss) return kMiss;
  return float(t - kK);
}

// Planck-type inversion T = a / ln(b / radiance + 1); missing where the logarithm has no finite,
// non-zero value (a radiance at or below zero makes the argument non-positive or infinite).
float planck(int c, double a, double b, double offset) {
  if (!isCount(c)) return kMiss;
  double radiance = 4.0 * (255 - c) + offset;
  if (radiance == 0.0) return kMiss;
  double arg = b / radiance + 1.0;
  if (!(arg > 0.0) || !std::isfinite(arg)) return kMiss;
  double l = std::log(arg);
  if (l == 0.0 || !std::isfinite(l)) return kMiss;
  return celsius(a / l);
}

// trunc(v) as an int; false when v has no int form (not a number, or beyond the int range).
bool truncated(double v, int& out) {
  if (!std::isfinite(v) || v >= double(INT_MAX) || v <= double(INT_MIN)) return false;
  out = int(v);
  return true;
}

// 255 - trunc(x), or missing when x has no int form.
int countFrom(double x) {
  int k = 0;
  if (!truncated(x, k) || k <= INT_MIN + 255) return kMissInt;
  return 255 - k;
}

// The "Ind" inverses take a missing temperature as it is, without adding K, and go on with it.
double kelvin(float t) { return t == kMiss ? double(t) : double(t) + kK; }

// Inverse of the Planck form: 255 - trunc((b / (exp(a / T) - 1) - d) * 0.25).
int planckIndex(float t, double a, double b, double d) {
  if (std::isnan(t)) return kMissInt;
  double e = std::exp(a / kelvin(t)) - 1.0;
  if (e == 0.0) return kMissInt;
  return countFrom((b / e - d) * 0.25);
}

}  // namespace

float SatTool::toIRG7Temp(int c) {
  if (!isCount(c)) return kMiss;
  return c <= 175 ? float(114 - c) * 0.5f : float(145 - c);
}

int SatTool::toIRG7Ind(float t) {
  int k = 0;
  if (t >= -30.0f) return truncated(-2.0 * t, k) && k <= INT_MAX - 114 ? k + 114 : kMissInt;
  return truncated(145.0 - t, k) ? k : kMissInt;
}

float SatTool::toIRMTTemp(int c) { return planck(c, 1331.5, 56875.0, 5.03); }

int SatTool::toIRMTInd(float t) { return planckIndex(t, 1331.5, 56875.0, 5.03); }

float SatTool::toIRGITemp(int c) { return planck(c, 1344.3, 50789.3, -15.68); }

// The forward table uses 1344.3 and this inverse 1344.4: both constants are the published ones.
int SatTool::toIRGIInd(float t) { return planckIndex(t, 1344.4, 50789.3, -15.68); }

float SatTool::toIRTemp(int c, float a, float b, float d) { return planck(c, a, b, d); }

float SatTool::toIRTemp(int c, float a, float b) {
  if (!isCount(c)) return kMiss;
  return celsius(4.0 * (255 - c) * double(b) + double(a));
}

int SatTool::toIRInd(float t, float a, float b, float d) { return planckIndex(t, a, b, d); }

int SatTool::toIRInd(float t, float a, float b) {
  if (std::isnan(t)) return kMissInt;
  int k = 0;
  if (!truncated((kelvin(t) - double(a)) / double(b), k)) return kMissInt;
  return 255 - k / 4;
}

int SatTool::addCalibration(Image& image, const char* calib) {
  if (!calib || !*calib) return 1;
  image.allocValues();
  const std::string_view word(calib);
  float a = kMiss, b = kMiss, d = kMiss;
  int numbers = 0;
  if (word != "goesi" && word != "goes7" && word != "mtsat" && word != "mete" && word != "meti") {
    numbers = sscanf(calib, "%f:%f:%f", &a, &b, &d);
    // Neither a word nor two or three numbers: the table stays missing throughout.
    if (numbers != 2 && numbers != 3) return 1;
  }
  for (int i = 0; i < Image::kNumValues; i++) {
    float v;
    if (word == "goesi") {
      v = toIRGITemp(i);
    } else if (word == "goes7") {
      v = toIRG7Temp(i);
    } else if (word == "mtsat") {
      v = toIRMTTemp(i);
    } else if (word == "mete") {
      v = i <= 173 ? float(173 - i) * 0.5f - 10.0f : float(163 - i);
    } else if (word == "meti") {
      if (i <= 130)
        v = float(130 - i) / 3.0f + 10.0f;
      else if (i <= 170)
        v = float(170 - i) * 0.5f - 10.0f;
      else
        v = float(160 - i);
    } else {
      v = numbers == 3 ? toIRTemp(i, a, b, d) : toIRTemp(i, a, b);
    }
    image.setValue(i, v);
  }
  return 1;
}

}  // namespace ZOL
