// Conversion of values between named units by the table "units.lup", and helpers on unit texts.
#pragma once

#include "grid/UnitData.h"

namespace ZOL {

class String;

// "units.lup" lies on the database path. One conversion a line: the source unit name, the target unit
// name (each at most 14 characters) and the expression, an optional factor "*F" and an optional offset
// "+A" or "-A" ("*1.8+32", "-273.15"); a line starting with '#' is a comment. Names compare without
// case; the first matching line wins.
// A unit name may begin with a numeric prefix, "10^-5", "100" or "-", applied as a factor ("10^-5 /s",
// "100 Pa"); '_' stands for a blank in names. A Unit keeps the last max_slots conversions it looked up,
// so converting every value of a grid reads the table once.
class Unit {
public:
  static constexpr int max_slots = 10;
  static constexpr const char* kFileName = "units.lup";

  Unit();
  int init();

  // The converted value; -9999 for -9999 and when no conversion is known.
  float convert(float value, const char* from, const char* to);
  bool valid(const char* from, const char* to);
  // The conversion of the pair, for converting many values with one look-up: 1 with data filled
  // (data.apply(v) then equals convert(v, from, to) for every v but -9999), -1 when the names need no
  // conversion, 0 when none is known.
  int conversion(const char* from, const char* to, UnitData& data);
  // Looks the pair (names without prefixes) up in the table: 1 with data filled, else 0.
  static int readFile(const char* from, const char* to, UnitData& data);

  static bool equal(const char* a, const char* b);  // case-sensitive
  // A scaled unit label: "10^-5 /s" for ("/s", 1e-5, ""), or "%.0e <units><suffix>".
  static int scale(const char* units, float factor, const char* suffix, String& out);
  // Shortens a unit text in place: drops "kg/kg" and "g/g", writes "/s/s" as "/s^2".
  static int simplify(char* text);
  static int simplify(String& text);
  // "Temperature [K]" gives "Temperature" and "K"; round brackets when there are no square ones.
  static int parse(const char* label, String& name, String& units);
  static int change(String& label, const char* units);  // "name [units]"

  // The numeric prefix of a unit name: its factor (1 without one) and the rest after it.
  static float prefix(const char* name, const char** rest);

  UnitData slots[max_slots];
  int count;

private:
  // The cache entry of the pair, loaded when it is not there; -1 when the two names are equal once
  // their '_' are blanks (no conversion needed).
  int lookup(const char* from, const char* to, bool debug);
};

}  // namespace ZOL
