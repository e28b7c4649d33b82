#include "base/Tools.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Const.h"
#include "base/String.h"

namespace ZOL {

namespace {
constexpr int kMissing = Const::MISS;
inline bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool Tools::isInt(const char* s) {
  if (!s || !*s) return false;
  return digit(s[0]) || (s[0] == '-' && digit(s[1]));
}

bool Tools::isFloat(const char* s) {
  if (!s || !*s) return false;
  if (digit(s[0])) return true;
  if (s[0] == '.') return digit(s[1]);
  if (s[0] == '-') return digit(s[1]) || (s[1] == '.' && digit(s[2]));
  return false;
}

namespace {
// x with p decimals, dropping trailing zeros by lowering p while the text ends in '0'.
void fixedShortest(float x, int p, char* buf, int size) {
  if (p < 0) p = 0;
  snprintf(buf, size, "%.*f", p, x);
  while (p > 0 && buf[strlen(buf) - 1] == '0') {
    p--;
    snprintf(buf, size, "%.*f", p, x);
  }
}
}  // namespace

// The exponent estimates work in 32-bit floats like the values they describe; values that are not
// finite take the exponent form, which prints them as inf or nan.
int Tools::toString(float x, String& out) {
  char buf[64];
  if (x == 0) {
    out.copy("0");
    return 1;
  }
  float lg = log10f(fabsf(x)) + 0.0001f;
  int e = std::isfinite(lg) ? (int)lg : INT_MAX;  // truncated toward zero
  if (e < -5 || e > 5)
    snprintf(buf, sizeof buf, "%e", x);
  else
    fixedShortest(x, 4 - e, buf, sizeof buf);
  out.copy(buf);
  return 1;
}

int Tools::toString(float x, int digits, String& out) {
  char buf[64];
  if (x == 0) {
    out.copy("0");
    return 1;
  }
  if (digits < 1) digits = 1;
  if (digits > 40) digits = 40;
  float lg = ceilf(log10f(fabsf(x)) + 0.0001f);
  if (!std::isfinite(lg) || lg < -5 || lg > 5) {
    snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
  } else {
    fixedShortest(x, digits - (int)lg, buf, sizeof buf);
  }
  out.copy(buf);
  return 1;
}

// Packed code: 100 times a decimal exponent plus the first two significant digits. Every step is
// done in 32-bit floats: 0.7 is 0.69999999 as a float, and 0.7f * 1000 rounds to 700, giving 900.
int Tools::toInt(float x) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return kMissing;
  float a = fabsf(x);
  int e = (int)(log10f(a) + 5.0f) - 5;
  int d;
  if (e > 0) {
    float v = a / powf(10.0f, (float)(e - 1));
    d = (int)v % 100;
  } else if (e == 0) {
    d = (int)(10.0f * a) % 100;
  } else {
    float v = a * powf(10.0f, (float)(2 - e));
    // The smallest floats need a scale beyond the float range; the product itself stays small.
    if (!std::isfinite(v)) v = (float)((double)a * pow(10.0, 2 - e));
    d = (int)v % 100;
  }
  int code = e >= 0 ? 100 * e + d : 100 * (e + 10) + d;
  return x < 0 ? -code : code;
}

float Tools::calcInterval(float a, float b, int n) {
  if (n < 1) n = 1;
  float d = (a - b) / (float)n;
  static const float steps[] = {1000.0f, 100.0f, 10.0f, 1.0f, 0.1f, 0.01f, 0.001f, 0.0001f};
  for (float step : steps)
    if (d >= step) return ceilf(d / step) * step;
  if (d == 0) return 1;
  return d;
}

int Tools::dumpHex(const void* data, int n) {
  if (!data || n <= 0) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int line = 0; line < n; line += 16) {
    int count = n - line < 16 ? n - line : 16;
    printf("%8d: ", line);
    for (int i = 0; i < 16; i++) {
      if (i < count)
        printf("%02X%c", p[line + i], i == 7 ? '|' : ' ');
      else
        fputs("   ", stdout);
    }
    for (int i = 0; i < count; i++) {
      unsigned char c = p[line + i];
      putchar(c >= ' ' && c <= '~' ? c : '~');
    }
    putchar('\n');
  }
  return 1;
}

int Tools::printClean(const void* data, int n) {
  if (!data || n <= 0) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < n; i++)
    if ((p[i] >= 32 && p[i] <= 126) || p[i] == '\n') putchar(p[i]);
  return 1;
}

int Tools::printControl(const void* data, int n) {
  if (!data || n <= 0) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < n; i++) {
    if (p[i] >= 32 && p[i] <= 126)
      putchar(p[i]);
    else if (p[i] == '\n')
      fputs("[0A]\n", stdout);
    else
      printf("[%2.2X]", p[i]);
  }
  return 1;
}

int Tools::swap(float, float) { return 1; }

}  // namespace ZOL
