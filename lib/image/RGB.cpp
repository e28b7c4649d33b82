/*
 * Sets and prints colour components as given, without clamping; out-of-range values are limited
 * only in toByte()'s result.
 */
#include "image/RGB.h"

#include <cstdio>

namespace ZOL {

int RGB::init() {
  red = grn = blu = 0.0f;
  return 1;
}

int RGB::set(float r, float g, float b) {
  red = r;
  grn = g;
  blu = b;
  return 1;
}

int RGB::print() const {
  printf("R: %5.3f G: %5.3f B: %5.3f\n", red, grn, blu);
  return 1;
}

}  // namespace ZOL
