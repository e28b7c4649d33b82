/*
 * Fills a named colour: set() stores the name and leaves the components to setRGB().
 */
#include "image/Color.h"

#include "base/StrLib.h"

namespace ZOL {

int Color::init() {
  name[0] = '\0';
  r = g = b = 0.0f;
  value = -1;
  return 1;
}

int Color::set(const char* text, float red, float grn, float blu) {
  // Null text becomes an empty name.
  StrLib::copy(name, sizeof name, text ? text : "");
  return setRGB(red, grn, blu);
}

int Color::setRGB(float red, float grn, float blu) {
  r = red;
  g = grn;
  b = blu;
  return 1;
}

}  // namespace ZOL
