/*
 * Parses a zone text into a name, a clock mode and an offset in seconds, where Const::MISS as the
 * offset marks an unset zone.
 */
#include "base/Timezone.h"

#include <cmath>
#include <cstdio>

#include "base/Const.h"
#include "base/StrLib.h"

namespace ZOL {

Timezone::Timezone() { init(); }

Timezone::Timezone(const char* text) {
  init();
  set(text);
}

int Timezone::init() {
  name[0] = 0;
  pm = 0;
  offset = Const::MISS;
  return 1;
}

int Timezone::set(const char* text) {
  offset = 0;
  pm = 0;
  if (!StrLib::valid(text)) {
    init();
    return 0;
  }
  if (*text == '-') {
    pm = -1;
    text++;
  } else if (*text == '+') {
    pm = 1;
    text++;
  }
  // Cleared first because sscanf stores no name when the text starts with ':'.
  name[0] = 0;
  float hours = 0;
  if (sscanf(text, "%4[^:]:%f", name, &hours) < 2) hours = 0;
  // Offsets beyond a few days are no zone; the bound also keeps the conversion defined.
  if (!(std::fabs(hours) <= 1000)) hours = 0;
  // "-CST:-6" gives -21600, and a fractional 5.5 gives 19800.
  offset = static_cast<int>(3600 * hours);
  return 1;
}

bool Timezone::isSet() const { return offset != Const::MISS; }

int Timezone::print() const {
  printf("%s %d %d\n", name, pm, offset);
  return 1;
}

}  // namespace ZOL
