/*
 * Keeps named colours in one owned array and turns colour words, codes and numbers into indexes.
 * Text enters through getInd(), which tries the fixed words, then the stored names, and adds an
 * entry for a new '#' code, so a lookup can grow the map. The colour and name readers share
 * entry(), which bounds the index for them. Slots 0 to count - 1 are in use, and num_fill stays
 * within count.
 */
#include "image/ColorMap.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// The reserved colour words and their codes (plot colours a drawing program interprets).
struct Reserved {
  const char* word;
  int code;
};
constexpr Reserved kReserved[] = {
    {"pblk", 500},  {"pbblk", 501}, {"ptblk", 502}, {"pwht", 503}, {"pbwht", 504},
    {"ptwht", 505}, {"pgry", 506},  {"pbgry", 507}, {"ptgry", 508},
};

// Colours nearer than this (sum of the absolute component differences) count as the same colour.
constexpr float kNear = 0.01f;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// n characters of text as a number of the given base; -1 unless every character is a digit of it.
int fixedNumber(const char* text, int n, int base) {
  // Each digit shifts the earlier ones up by the base: "1a" in base 16 gives 1 * 16 + 10 = 26.
  // parseCode() asks for at most three digits, so v cannot overflow.
  int v = 0;
  for (int k = 0; k < n; k++) {
    int d = base == 16 ? hexDigit(text[k]) : (isdigit((unsigned char)text[k]) ? text[k] - '0' : -1);
    if (d < 0) return -1;
    v = v * base + d;
  }
  return v;
}

// A colour code after its '#': six hexadecimal digits or nine decimal digits, three components from
// 0 to 255. Anything else is no colour: the caller adds nothing for it.
bool parseCode(const char* code, int& r, int& g, int& b) {
  int len = StrLib::length(code);
  // The length alone picks the notation: "ff8000" and "255128000" both give 255, 128, 0.
  int width = len == 6 ? 2 : len == 9 ? 3 : 0;
  if (!width) return false;
  int base = width == 2 ? 16 : 10;
  r = fixedNumber(code, width, base);
  g = fixedNumber(code + width, width, base);
  b = fixedNumber(code + 2 * width, width, base);
  // A component with a bad digit is -1 and three decimal digits can reach 999, so both ends are
  // tested.
  return r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255;
}

}  // namespace

ColorMap::ColorMap() : items(nullptr), count(0), capacity(0), num_fill(0) { init(kDefaultSize); }

ColorMap::ColorMap(int n) : items(nullptr), count(0), capacity(0), num_fill(0) { init(n); }

ColorMap::ColorMap(const ColorMap& o) : items(nullptr), count(0), capacity(0), num_fill(0) { set(o); }

ColorMap& ColorMap::operator=(const ColorMap& o) {
  if (this != &o) set(o);
  return *this;
}

ColorMap::~ColorMap() { release(); }

void ColorMap::release() {
  delete[] items;
  items = nullptr;
  count = 0;
  capacity = 0;
  num_fill = 0;
}

// Empties the map but keeps its array and capacity for refilling.
int ColorMap::init() {
  count = 0;
  num_fill = 0;
  return 1;
}

// The old entries go before the allocation, so a failure leaves an empty map of capacity 0. A size
// of 0 or less gives the same empty map but answers 1.
int ColorMap::init(int n) {
  release();
  if (n > 0) {
    items = new (std::nothrow) Color[size_t(n)];
    if (!items) {
      Zol::outError("Unable to allocate a colour map of %d entries\n", n);
      return 0;
    }
    capacity = n;
  }
  return 1;
}

int ColorMap::set(const ColorMap& o) {
  // Without this test init() would delete the very entries that are to be copied.
  if (this == &o) return 1;
  if (!init(o.items ? o.capacity : 0)) return 0;
  for (int i = 0; i < capacity; i++) items[i] = o.items[i];
  count = o.count;
  num_fill = o.num_fill;
  return 1;
}

int ColorMap::add(const char* name, float r, float g, float b) {
  if (!name) name = "";
  if (count >= capacity || !items) {
    Zol::outWarning("Color map size exceeded %d > %d\n", count, capacity);
    return -1;
  }
  // Names are kept to 19 characters: a longer name is the same colour as its stored form.
  char kept[Color::kNameSize];
  StrLib::copy(kept, sizeof kept, name);
  for (int i = 0; i < count; i++) {
    if (StrLib::equal(items[i].name, kept)) {
      Zol::outDebug(3, "Color name already exists, overwriting: %s\n", name);
      // The entry keeps its index, so indexes handed out earlier stay valid but now read the new
      // colour.
      items[i].setRGB(r, g, b);
      return i;
    }
  }
  items[count].set(name, r, g, b);
  return count++;
}

int ColorMap::getInd(const char* text) {
  if (!text || !*text) return NONE;
  if (StrLib::iequal(text, "end")) return END;
  if (StrLib::iequal(text, "none") || StrLib::iequal(text, "off") || StrLib::iequal(text, "back")) return NONE;
  for (const Reserved& w : kReserved)
    if (StrLib::iequal(text, w.word)) return w.code;
  // Stored names come after the fixed words, so an entry called "none" is not found here. They
  // come before the '#' test, so a repeated "#ff8000" finds its first entry instead of adding
  // another.
  for (int i = 0; i < count; i++)
    if (StrLib::iequal(items[i].name, text)) return i;
  if (text[0] == '#') {
    int r, g, b;
    if (!parseCode(text + 1, r, g, b)) return NONE;
    return add(text, r / 255.0f, g / 255.0f, b / 255.0f);
  }
  if (isdigit((unsigned char)text[0])) {
    errno = 0;
    long v = strtol(text, nullptr, 10);
    // A number too large for an int is held at INT_MAX instead of wrapping. Parsing stops at the
    // first non-digit, so "12abc" gives 12.
    if (errno == ERANGE || v > INT_MAX) return INT_MAX;
    return int(v);
  }
  return NONE;
}

const Color* ColorMap::entry(int i) const {
  if (i < 0 || count <= 0 || !items) return nullptr;
  // With 3 entries in use, index 7 reads entry 2.
  return &items[i < count ? i : count - 1];
}

// The result is 1 even without a colour; the caller tells that case by the -1 components.
int ColorMap::get(int i, RGB& c) const {
  const Color* e = entry(i);
  if (!e) {
    c.set(-1, -1, -1);
    return 1;
  }
  c.set(e->r, e->g, e->b);
  return 1;
}

int ColorMap::getRGB(int i, float& r, float& g, float& b) const {
  RGB c;
  get(i, c);
  r = c.red;
  g = c.grn;
  b = c.blu;
  return 1;
}

int ColorMap::getIRGB(int i, int& r, int& g, int& b) const {
  const Color* e = entry(i);
  if (!e) {
    r = g = b = -1;
    return 1;
  }
  r = int(e->r * 255);
  g = int(e->g * 255);
  b = int(e->b * 255);
  return 1;
}

const char* ColorMap::getName(int i) const {
  const Color* e = entry(i);
  return e ? e->name : "";
}

int ColorMap::setValue(int i, int v) {
  if (i < 0 || i >= count) return 0;
  items[i].value = v;
  return 1;
}

int ColorMap::getValue(int i) const {
  if (count <= 0 || !items) return -1;
  return items[i < 0 ? 0 : i >= count ? count - 1 : i].value;
}

int ColorMap::setNumFill(int n) {
  if (n < 0 || n > count) return 0;
  num_fill = n;
  return 1;
}

// An index beyond the count answers false here instead of reading the last entry. Differences of
// 0.003 in each component sum to 0.009 and are near; 0.004 in each sum to 0.012 and are not.
bool ColorMap::isColorNear(int i, RGB& c) const {
  if (i < 0 || i >= count || !items) return false;
  const Color& e = items[i];
  float d = (c.red > e.r ? c.red - e.r : e.r - c.red) + (c.grn > e.g ? c.grn - e.g : e.g - c.grn) +
            (c.blu > e.b ? c.blu - e.b : e.b - c.blu);
  return d < kNear;
}

int ColorMap::print() const {
  printf("Fill: %d\n", num_fill);
  for (int i = 0; i < count; i++)
    printf("%3d - %8d (%4.2f,%4.2f,%4.2f) %s\n", i, items[i].value, items[i].r, items[i].g, items[i].b,
           items[i].name);
  return 1;
}

}  // namespace ZOL
