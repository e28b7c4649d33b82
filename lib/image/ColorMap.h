// A fixed-capacity table of named colours that turns colour words and colour codes into indexes.
#pragma once

#include "image/Color.h"
#include "image/RGB.h"

namespace ZOL {

// Entries are added up to the capacity fixed by init(n); a full map answers -1 with a warning.
// Colour words resolve to indexes by getInd(): -1 for no colour ("none", "off", "back" or an empty
// text), -2 for "end", 500 to 508 for the reserved words "pblk" to "ptgry", the index of a named
// entry, a new entry for a code "#rrggbb" (hexadecimal) or "#rrrgggbbb" (decimal), or the number of a
// text that starts with a digit.
//
// Every index handed in is bounded: an index beyond the entries in use reads the last entry, an index
// below 0 (or any index into an empty map) reads no colour (-1, -1, -1), no name and no value.
class ColorMap {
public:
  static constexpr int kDefaultSize = 256;
  static constexpr int END = -2;
  static constexpr int NONE = -1;

  ColorMap();
  explicit ColorMap(int n);
  ColorMap(const ColorMap& o);
  ColorMap& operator=(const ColorMap& o);
  ~ColorMap();

  int init();
  int init(int n);
  int set(const ColorMap& o);

  int add(const char* name, float r, float g, float b);
  int add(const char* name, RGB& c) { return add(name, c.red, c.grn, c.blu); }

  int getInd(const char* text);
  int getValue(const char* text) { return getValue(getInd(text)); }

  int get(int i, RGB& c) const;
  int getRGB(int i, float& r, float& g, float& b) const;
  int getIRGB(int i, int& r, int& g, int& b) const;
  const char* getName(int i) const;
  int setValue(int i, int v);
  int getValue(int i) const;
  int setNumFill(int n);
  int getNumFill() const { return num_fill; }
  int getCount() const { return count; }
  int getCapacity() const { return capacity; }
  bool isColorNear(int i, RGB& c) const;
  int print() const;

private:
  // The entry that index i reads: the last entry for an index beyond the entries in use, null for a
  // negative index or an empty map.
  const Color* entry(int i) const;
  void release();

  Color* items;
  int count;
  int capacity;
  int num_fill;
};

}  // namespace ZOL
