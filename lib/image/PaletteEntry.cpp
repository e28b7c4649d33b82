/*
 * Resets a colour entry to opaque black standing for data value 0.
 */
#include "image/PaletteEntry.h"

namespace ZOL {

int PaletteEntry::init() {
  r = g = b = 0.0f;
  val = 0;
  return 1;
}

}  // namespace ZOL
