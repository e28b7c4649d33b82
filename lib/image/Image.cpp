/*
 * Keeps a raster image in memory: a packed pixel buffer, an optional colour table, an optional
 * table turning 8-bit pixels into physical values, and the map domain that places the pixels on
 * the earth. Earth, projection and grid positions pass through the domain to a fractional column
 * and row, and from there to a stored pixel that may be blended, looked up or split into colour.
 * The size fields must be set before allocData, which works from bytes_line and height, and the
 * buffer's real size is kept apart in data_size. Successful pixel reads also leave their byte
 * offset in index, which the one-argument setPixel writes through. The object owns its three
 * arrays, so copies duplicate them.
 */
#include "image/Image.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Limits.h"
#include "base/Octets.h"
#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// The pixel column or row of a fractional position, truncated; -1, which no image holds, for a
// position that is no number or beyond any int, which cannot be converted.
int pixelOf(float v) { return v > -1.0f && v < 2147483520.0f ? int(v) : -1; }

}  // namespace

// initClass has to run before init: init frees the arrays through their pointers, which hold
// garbage in a new object until initClass nulls them.
Image::Image() {
  initClass();
  init();
}

Image::Image(const Image& other) {
  initClass();
  init();
  copy(*this, other);
}

Image& Image::operator=(const Image& other) {
  if (this != &other) copy(*this, other);
  return *this;
}

Image::~Image() { freeArrays(); }

// Nulling the pointers after the deletes lets init, the destructor or a later allocation run on
// the same object without freeing twice. The two counts are cleared with them so that no check
// relies on an array that is gone.
void Image::freeArrays() {
  delete[] colors;
  delete[] values;
  delete[] data;
  colors = nullptr;
  values = nullptr;
  data = nullptr;
  data_size = 0;
  num_colors = 0;
}

// Overwrites the pointers without freeing what they point to, so it belongs in constructors only;
// on an image that already has arrays it would leak them. init is the call that resets a live
// image.
int Image::initClass() {
  colors = nullptr;
  values = nullptr;
  data = nullptr;
  data_size = 0;
  num_colors = 0;
  return 1;
}

// Returns a live image to its empty state, releasing its arrays first. Afterwards trans_color -1
// means no transparent value, and numcut 0 keeps getPixel from applying cutoff categories.
int Image::init() {
  freeArrays();
  source = 0;
  type = 0;
  version = 0;
  datim[0] = '\0';
  date.init();
  info[0] = '\0';
  width = height = depth = 0;
  xres = yres = 0.0f;
  xoff = yoff = 0.0f;
  bits_pixel = 0;
  bytes_line = 0;
  byte_order = 1;
  color_type = 1;
  red_mask = grn_mask = blu_mask = 0;
  trans_color = -1;
  domain.init();
  index = 0;
  pix_ave = true;
  for (int i = 0; i < kNumCutoff; i++) cutoff[i] = i < 5 ? MISS_VALUE : 0;
  cutbase = -1;
  numcut = 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Size and storage

// Bytes of a row of w pixels of `bits` bits, kept within an int (an absurd width then fails at
// allocation instead of wrapping around).
static int rowBytes(int w, int bits) {
  // Rows are packed with no padding: 10 pixels of 24 bits take 30 bytes. The product is formed in
  // 64 bits so that it can be compared with the int limits before it is narrowed.
  int64_t n = int64_t(w) * bits / 8;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return int(n);
}

// Only describes the layout; a buffer from an earlier size stays in place until allocData replaces
// it. depth and bits_pixel start out equal, but depth picks the way getPixel interprets a pixel
// while bits_pixel gives its width in storage.
int Image::set(int w, int h, int bits) {
  width = w;
  height = h;
  depth = bits;
  bits_pixel = bits;
  bytes_line = rowBytes(w, bits);
  return 1;
}

int Image::set(Domain& d, int bits) {
  domain = d;
  return set(d.getNx(), d.getNy(), bits);
}

int Image::set(DomainVal& dv, int bits) {
  Domain d;
  d.set(dv);
  return set(d, bits);
}

// Recomputes the row length from the current width and depth. It is needed after setDomain, which
// changes the width but leaves bytes_line alone.
int Image::setBytesLine() {
  bytes_line = rowBytes(width, depth);
  return 1;
}

// Replaces the buffer with one of bytes_line * height bytes; the old pixels are lost even when the
// new allocation fails. An image with no rows or no row bytes counts as success and simply has no
// data, so a return of 1 does not promise a buffer.
int Image::allocData() {
  delete[] data;
  data = nullptr;
  data_size = 0;
  if (bytes_line <= 0 || height <= 0) return 1;
  int64_t bytes = int64_t(bytes_line) * height;
  if (bytes > Limits::kMaxBytes) {
    Zol::outError("Image too large: %d bytes per row, %d rows\n", bytes_line, height);
    return 0;
  }
  // The trailing () zeroes the buffer, so pixels not yet written read as 0. The nothrow form gives
  // null instead of an exception, which the test below turns into a 0 return, and data_size is set
  // only once the memory exists.
  data = new (std::nothrow) unsigned char[size_t(bytes)]();
  if (!data) {
    Zol::outError("Unable to allocate %lld bytes for an image\n", (long long)bytes);
    return 0;
  }
  data_size = bytes;
  return 1;
}

// Clears by data_size rather than by height times bytes_line, since set and setDomain can change
// those fields after the buffer was made.
int Image::clearData() {
  if (data) memset(data, 0, size_t(data_size));
  return 1;
}

// Gives null for a row outside the image or not held by the buffer, so callers must test the
// pointer. The offset is worked out in 64 bits because y * bytes_line can pass the range of an
// int.
const unsigned char* Image::getRowData(int y) const {
  if (y < 0 || y >= height || bytes_line <= 0) return nullptr;
  int64_t off = int64_t(y) * bytes_line;
  return holds(off, bytes_line) ? data + off : nullptr;
}

// Shares the checks of the const version; dropping const again is allowed because this overload is
// only reached on a non-const image.
unsigned char* Image::getRowData(int y) {
  return const_cast<unsigned char*>(static_cast<const Image*>(this)->getRowData(y));
}

// Copies a whole row and returns the bytes copied, or 0 when nothing was. dst must have room for
// bytes_line bytes, since its size cannot be checked here.
int Image::getRow(int y, unsigned char* dst) const {
  const unsigned char* row = getRowData(y);
  if (!row || !dst) return 0;
  memcpy(dst, row, size_t(bytes_line));
  return bytes_line;
}

int Image::setRow(int y, const unsigned char* src) {
  unsigned char* row = getRowData(y);
  if (!row || !src) return 0;
  memcpy(row, src, size_t(bytes_line));
  return bytes_line;
}

// ---------------------------------------------------------------------------------------------
// Labels, date and domain

int Image::setDatim(const char* text) {
  StrLib::copy(datim, sizeof datim, text);
  return 1;
}

int Image::setInfo(const char* text) {
  StrLib::copy(info, sizeof info, text);
  return 1;
}

int Image::setDate(Date& d) {
  date = d;
  return 1;
}

int Image::setDate(DateVal& d) {
  date.set(d);
  return 1;
}

int Image::setDate(int64_t secs) {
  date.set(secs);
  return 1;
}

int Image::getDate(Date& d) const {
  d = date;
  return 1;
}

// Width and height follow the domain, but depth, bytes_line and the buffer do not. If the size
// changes, setBytesLine and allocData have to follow before rows are addressed correctly.
int Image::setDomain(DomainVal& dv) {
  domain.set(dv);
  width = domain.getNx();
  height = domain.getNy();
  return 1;
}

int Image::setDomain(Domain& d) {
  domain = d;
  width = domain.getNx();
  height = domain.getNy();
  return 1;
}

int Image::getDomain(Domain& d) const {
  d = domain;
  return 1;
}

int Image::tran(EarthPoint& e, Point& p) { return domain.tran(e, p); }
int Image::tran(Point& p, EarthPoint& e) { return domain.tran(p, e); }
int Image::tran(GridPoint& g, Point& p) { return domain.tran(g, p); }
int Image::tran(Point& p, GridPoint& g) { return domain.tran(p, g); }
int Image::tran(EarthPoint& e, GridPoint& g) { return domain.tran(e, g); }
int Image::tran(GridPoint& g, EarthPoint& e) { return domain.tran(g, e); }

// ---------------------------------------------------------------------------------------------
// Colour table

int Image::allocColors(int n) {
  // The old table is dropped before n is checked, so a count below 1 removes the colours and
  // returns 0. num_colors is set last, which keeps it at 0 whenever there is no table.
  delete[] colors;
  colors = nullptr;
  num_colors = 0;
  if (n < 1) return 0;
  colors = new (std::nothrow) PaletteEntry[size_t(n)];
  if (!colors) {
    Zol::outError("Unable to allocate a colour table of %d entries\n", n);
    return 0;
  }
  num_colors = n;
  return 1;
}

int Image::setColor(int i, float r, float g, float b) {
  PaletteEntry* e = entry(i);
  if (!e) return 0;
  e->r = r;
  e->g = g;
  e->b = b;
  return 1;
}

int Image::setRed(int i, float v) {
  PaletteEntry* e = entry(i);
  if (!e) return 0;
  e->r = v;
  return 1;
}

int Image::setGrn(int i, float v) {
  PaletteEntry* e = entry(i);
  if (!e) return 0;
  e->g = v;
  return 1;
}

int Image::setBlu(int i, float v) {
  PaletteEntry* e = entry(i);
  if (!e) return 0;
  e->b = v;
  return 1;
}

int Image::setColorVal(int i, int v) {
  PaletteEntry* e = entry(i);
  if (!e) return 0;
  e->val = v;
  return 1;
}

// A missing entry reads as 0, the same as a black channel. getRGB tells the two apart by returning
// 0 and leaving the caller's colour untouched.
float Image::getRed(int i) const { return entry(i) ? entry(i)->r : 0.0f; }
float Image::getGrn(int i) const { return entry(i) ? entry(i)->g : 0.0f; }
float Image::getBlu(int i) const { return entry(i) ? entry(i)->b : 0.0f; }
int Image::getColorVal(int i) const { return entry(i) ? entry(i)->val : 0; }

int Image::getRGB(int i, RGB& c) const {
  const PaletteEntry* e = entry(i);
  if (!e) return 0;
  c.set(e->r, e->g, e->b);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Pixels

int64_t Image::readStored(int64_t off, int n, bool msbFirst) const {
  // Returns -1 when the bytes are not in the buffer. The 64-bit result keeps that apart from every
  // stored value, as even four bytes of 0xFF give 4294967295 and not a negative number.
  if (!holds(off, n)) return -1;
  const unsigned char* p = data + off;
  return msbFirst ? Octets::getU(p, n) : Octets::getUL(p, n);
}

// The stored value by bits_pixel and byte_order (1 most significant byte first, 0 least).
int Image::rawValue(int x, int y) {
  // Answers 0 for a pixel outside the image, an unsupported pixel size or an unknown byte order,
  // so a 0 can also mean that nothing was read. In those cases index keeps its earlier offset.
  if (!inside(x, y)) return 0;
  int n = bits_pixel / 8;
  if (bits_pixel != 8 && bits_pixel != 16 && bits_pixel != 24 && bits_pixel != 32) return 0;
  int64_t off = int64_t(y) * bytes_line + int64_t(x) * n;
  if (n > 1 && byte_order != 0 && byte_order != 1) return 0;
  int64_t v = readStored(off, n, n == 1 || byte_order == 1);
  if (v < 0) return 0;
  index = int(off);
  // A 32-bit pixel with its top bit set comes out negative: 0xFFFFFFFF gives -1. That is why
  // callers test v >= 0 before using the result as a table index.
  return int(uint32_t(v));
}

int Image::getVal(int x, int y) { return rawValue(x, y); }

int Image::getPixel(int x, int y) {
  if (!inside(x, y)) return 0;
  if (depth == 8) {
    int64_t off = int64_t(x) + int64_t(y) * bytes_line;
    if (!holds(off, 1)) return 0;
    index = int(off);
    int v = data[off];
    // With a colour table the result is the entry's val, not the stored byte, which getVal
    // returns. A byte past the end of the table takes the last entry: with 16 colours, 200 reads
    // colors[15].val.
    if (num_colors != 0 && colors) return v < num_colors ? colors[v].val : colors[num_colors - 1].val;
    return v;
  }
  if (depth == 16) {
    // 16-bit data is kept high byte first by the readers that make it, whatever the byte order.
    int64_t off = int64_t(y) * bytes_line + 2 * int64_t(x);
    int64_t v = readStored(off, 2, true);
    if (v < 0) return 0;
    index = int(off);
    return int(v);
  }
  return rawValue(x, y);
}

int Image::getPixel(float x, float y) {
  // A point that is no number lies nowhere on the image: it is never converted to a pixel.
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  // An image whose columns go once round the earth has no last column: a position is brought into
  // the turn, and past the last column the neighbour (and the nearest pixel) is the first column,
  // across the seam.
  int turn = domain.turnColumns();
  bool round = turn > 0 && turn == width;
  if (round) x = Domain::columnInTurn(x, width);
  // Palette indices and packed 24-bit colours are not quantities, so averaging neighbours would
  // produce unrelated colours. For 8 bits this path returns the raw index, unlike the integer
  // getPixel, which returns the entry's val.
  if (depth == 24 || (depth == 8 && num_colors != 0 && colors)) {
    // The nearest pixel: each pixel stands for the half pixel about its centre, the edge pixels
    // out to the image's edge, half a pixel past their centres.
    if (x < -0.5f || y < -0.5f || y >= float(height) - 0.5f || (!round && x >= float(width) - 0.5f)) return 0;
    // Adding a half and truncating finds the nearest centre: 3.4 gives 3 and 3.5 gives 4. On a
    // round image 360 columns wide, 359.7 gives 360, which the next line wraps to column 0.
    int ix = int(x + 0.5f), iy = int(y + 0.5f);
    if (ix >= width) ix = 0;  // within half a pixel of the seam: the first column
    int64_t off = int64_t(iy) * bytes_line + int64_t(ix) * (depth == 24 ? bits_pixel / 8 : 1);
    if (depth == 8) {
      if (!holds(off, 1)) return 0;
      index = int(off);
      return data[off];
    }
    // Reads three bytes, high byte first, whatever byte_order says. The step between pixels comes
    // from bits_pixel, so 24-bit colour stored in 32-bit cells advances by four bytes and uses the
    // first three.
    int64_t v = readStored(off, 3, true);
    if (v < 0) return 0;
    index = int(off);
    return int(v);
  }
  if (depth != 8) return 0;
  // Blended with the neighbours inside the image: a point on the last column (or row) of an image
  // that does not go round takes that column's pixels, blended along it alone, as the grid look-ups
  // do; its missing neighbour is the pixel itself, whose weight is 0 there.
  if (x < 0 || y < 0 || y > float(height - 1) || x > float(round ? width : width - 1)) return 0;
  int ix = int(x), iy = int(y);
  int64_t off = int64_t(iy) * bytes_line + ix;
  // Offsets from the pixel to its neighbours. In the last column of a round image 360 wide, ix is
  // 359 and east is -359, which leads back to the start of the row. A neighbour that does not
  // exist gets offset 0 and so is the pixel itself.
  int64_t east = ix + 1 < width ? 1 : (round ? -int64_t(ix) : 0);  // across the seam: the row's first
  int64_t south = iy + 1 < height ? bytes_line : 0;
  // In the usual case the four pixels are two adjacent bytes in each of two rows, so two range
  // checks cover them. At an edge or the seam they are no longer adjacent, and each is checked
  // alone.
  bool held = east == 1 && south != 0 ? holds(off, 2) && holds(off + south, 2)
                                      : holds(off, 1) && holds(off + east, 1) && holds(off + south, 1) &&
                                            holds(off + south + east, 1);
  if (!held) return 0;
  index = int(off);
  // The order is the pixel itself, east, south and south-east; the weights in the blend below
  // depend on it.
  int p[4] = {data[off], data[off + east], data[off + south], data[off + south + east]};
  if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) return p[0];

  // Cutoff categories: pixels of different categories are never blended; a pixel equal to the
  // base belongs to every category and stands for the category's lower bound while averaging.
  int marker = -1;
  bool mixed = false;
  if (numcut > 0) {
    // Category i holds cutoff[i] <= value < cutoff[i + 1]. With bounds 0, 100, 200, 256, pixels
    // 90, 95, 110 and 120 put two members in each of the first two categories, so none holds all
    // four and mixed stays true.
    for (int i = 0; i <= numcut && i + 1 < kNumCutoff; i++) {
      int lo = cutoff[i], hi = cutoff[i + 1];
      int members = 0;
      for (int k = 0; k < 4; k++)
        if (p[k] == cutbase || (p[k] >= lo && p[k] < hi)) members++;
      // One category holds all four, so blending is allowed, and mixed is cleared because base
      // pixels also counted in earlier categories. With base 0 and bounds 0, 100, 200, 256, pixels
      // 0, 150, 150, 150 fall in the second category: the 0 becomes 100 and marker is 100.
      if (members == 4) {
        bool replaced = false;
        for (int k = 0; k < 4; k++)
          if (p[k] == cutbase) {
            p[k] = lo;
            replaced = true;
          }
        if (replaced) marker = lo;
        mixed = false;
        break;
      }
      if (members > 0) mixed = true;
    }
  }
  float fx = x - ix, fy = y - iy;
  // Without averaging, the weights snap to 0 or 1 and the formula below returns one of the four
  // pixels unblended. A fraction of exactly 0.5 stays with the west or north pixel.
  if (!pix_ave || mixed) {
    fx = fx > 0.5f ? 1.0f : 0.0f;
    fy = fy > 0.5f ? 1.0f : 0.0f;
  }
  float r = (1 - fy) * (1 - fx) * p[0] + fx * (1 - fy) * p[1] + fy * (1 - fx) * p[2] + fy * fx * p[3];
  // Adding a half rounds to the nearest integer. A result equal to marker is turned back into the
  // base value: pixels 100, 150, 150, 150 with marker 100 give 138 at the midpoint, but exactly on
  // the first pixel they give 100, which is returned as cutbase.
  int v = int(r + 0.5f);
  return v == marker ? cutbase : v;
}

int Image::getPixel(GridPoint p) { return getPixel(p.gx, p.gy); }

int Image::getPixel(Point p) {
  GridPoint g;
  domain.tran(p, g);
  return getPixel(g.gx, g.gy);
}

int Image::getPixel(EarthPoint p) {
  GridPoint g;
  domain.tran(p, g);
  return getPixel(g.gx, g.gy);
}

// Returns 0 when there is no data or the pixel lies outside, but 1 with nothing written for an
// unsupported pixel size or byte order. A return of 1 therefore does not prove that the pixel
// changed.
int Image::setPixel(int x, int y, int v) {
  if (!data || !inside(x, y)) return 0;
  int n = bits_pixel / 8;
  if (bits_pixel != 8 && bits_pixel != 16 && bits_pixel != 24 && bits_pixel != 32) return 1;
  if (n > 1 && byte_order != 0 && byte_order != 1) return 1;
  int64_t off = int64_t(y) * bytes_line + int64_t(x) * n;
  if (!holds(off, n)) return 0;
  uint32_t u = uint32_t(v);
  unsigned char* p = data + off;
  for (int k = 0; k < n; k++) {
    // Picks which byte of the value goes to position k. For 0x0102 in 16 bits, byte order 1 stores
    // 01 02 and order 0 stores 02 01. Bits above the pixel size are dropped, so 300 in an 8-bit
    // pixel is stored as 44.
    int shift = 8 * (byte_order == 1 || n == 1 ? n - 1 - k : k);
    p[k] = (unsigned char)(u >> shift);
  }
  return 1;
}

int Image::setPixel(GridPoint p, int v) { return setPixel(int(p.gx + 0.5f), int(p.gy + 0.5f), v); }

// Writes to the offset left in index by the last successful pixel read, so read the wanted pixel
// first. Other pixel sizes are ignored with a return of 1.
int Image::setPixel(int v) {
  if (bits_pixel != 8) return 1;
  if (!holds(index, 1)) return 0;
  data[index] = (unsigned char)v;
  return 1;
}

// A pixel is transparent if it equals trans_color or if its colour entry has a red of exactly -1,
// which serves as a flag and not as an intensity.
bool Image::isPixelTrans(int x, int y) {
  int v = getVal(x, y);
  if (trans_color != -1 && v == trans_color) return true;
  return colors && v >= 0 && v < num_colors && colors[v].r == -1.0f;
}

// Channel of a true-colour value: the masked bits shifted down to the mask's lowest set bit, as a
// fraction of the mask. A zero mask has no channel and gives 0.
static float channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0.0f;
  // For mask 0xF800 and value 0x8410 the masked part is 0x8000; eleven shifts bring it to 16 and
  // the mask to 31, giving about 0.52. The zero test above is what guarantees that the loop ends.
  uint32_t part = v & mask;
  while (!(mask & 1u)) {
    mask >>= 1;
    part >>= 1;
  }
  return float(part) / float(mask);
}

// The colour starts black and stays so when the index has no table entry or color_type is neither
// 1 (palette) nor 0 (masks). The return value is the stored pixel, not a status.
int Image::getRGB(int x, int y, RGB& c) {
  c.set(0, 0, 0);
  if (color_type == 1) {
    int v = getVal(x, y);
    if (colors && v >= 0 && v < num_colors) c.set(colors[v].r, colors[v].g, colors[v].b);
    return v;
  }
  if (color_type == 0) {
    int v = getVal(x, y);
    uint32_t u = uint32_t(v);
    c.set(channel(u, red_mask), channel(u, grn_mask), channel(u, blu_mask));
    return v;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Value table

int Image::allocValues() {
  // Only 8-bit pixels can index the table. The new table is complete before the old one is
  // deleted, so a failed allocation keeps the existing values, and entries not yet set read as
  // MISS_VALUE.
  if (depth != 8) return 0;
  float* t = new (std::nothrow) float[kNumValues];
  if (!t) {
    Zol::outError("Unable to allocate a value table\n");
    return 0;
  }
  for (int i = 0; i < kNumValues; i++) t[i] = float(MISS_VALUE);
  delete[] values;
  values = t;
  return 1;
}

int Image::setValue(int i, float v) {
  if (!values || i < 0 || i >= kNumValues) return 0;
  values[i] = v;
  return 1;
}

// Elements past the end of the table are dropped by setValue. The return is 1 even when there is
// no table to fill, so allocValues must have succeeded first.
int Image::setValues(FloatArray& a) {
  for (int i = 0; i < a.getNum(); i++) setValue(i, a.get(i));
  return 1;
}

float Image::getValue(int i) const {
  if (!values || i < 0 || i >= kNumValues) return float(MISS_VALUE);
  return values[i];
}

// The reverse of getValue: finds i with values[i] <= v < values[i + 1], which needs values in
// rising order. With 10, 20, 30 at the start, 25 gives 1 and 5 gives 0. A pair with a missing end
// is skipped, and a value in no interval gives 255. Without a table, v is truncated and held to
// 0..255.
int Image::getIndex(float v) const {
  if (values) {
    if (v < values[0]) return 0;
    for (int i = 0; i < kNumValues - 2; i++) {
      float a = values[i], b = values[i + 1];
      if (a != float(MISS_VALUE) && b != float(MISS_VALUE) && a <= v && v < b) return i;
    }
    return 255;
  }
  if (v < 0) return 0;
  if (v > 255) return 255;
  return int(v);
}

// With a table, a stored number beyond its end gives MISS_VALUE. A pixel outside the image reads
// as stored 0 and so yields the value of entry 0.
float Image::getValue(int x, int y) {
  int v = getVal(x, y);
  if (values) return getValue(v);
  return float(v);
}

// Positions are truncated and not rounded, so column 3.9 reads pixel 3, and no blending takes
// place.
float Image::getValue(float x, float y) { return getValue(pixelOf(x), pixelOf(y)); }

float Image::getValue(GridPoint& p) { return getValue(p.gx, p.gy); }

float Image::getValue(Point& p) {
  GridPoint g;
  domain.tran(p, g);
  return getValue(g.gx, g.gy);
}

float Image::getValue(EarthPoint& p) {
  GridPoint g;
  domain.tran(p, g);
  return getValue(g.gx, g.gy);
}

// Half a pixel is added before truncation, so grid column 3.6 reads pixel 4.
int Image::getVal(EarthPoint& p) {
  GridPoint g;
  domain.tran(p, g);
  return getVal(pixelOf(g.gx + 0.5f), pixelOf(g.gy + 0.5f));
}

int Image::setValue(int x, int y, float v) {
  setPixel(x, y, getIndex(v));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Cutoffs

int Image::setCutoff(int i, int v) {
  // Cutoff i is kept in slot i + 1 because slot 0 is the fixed lower bound 0. The closing 256, one
  // above the largest byte, moves up behind the highest cutoff: setting 100 at 0 and then 200 at 1
  // gives 0, 100, 200, 256 with numcut 2.
  if (i < 0 || i >= kMaxCut) return 0;
  cutoff[0] = 0;
  cutoff[i + 1] = v;
  if (numcut < i + 1) numcut = i + 1;
  cutoff[numcut + 1] = 256;
  return 1;
}

int Image::setCutoff(const char* text) {
  if (!text) return 0;
  int v[4];
  int n = sscanf(text, "%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3]);
  // A text without a number leaves the categories as they were.
  if (n < 1) return 0;
  // The first number is the base and the rest are cutoffs. "0:100:200" reads three numbers, giving
  // base 0, bounds 0, 100, 200, 256 and numcut 2. A lone number sets only the base and leaves
  // numcut 0, which switches the categories off.
  cutbase = v[0];
  for (int i = 1; i < n; i++) cutoff[i] = v[i];
  numcut = n - 1;
  cutoff[0] = 0;
  cutoff[n] = 256;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Copying

int Image::copyInfo(Image& dst, const Image& src) {
  // Copies everything but the pixels, data_size and index. dst then has the source's dimensions
  // over its own old buffer until copyData is called.
  if (&dst == &src) return 1;
  dst.source = src.source;
  dst.type = src.type;
  dst.version = src.version;
  StrLib::copy(dst.datim, sizeof dst.datim, src.datim);
  StrLib::copy(dst.info, sizeof dst.info, src.info);
  dst.date = src.date;
  dst.width = src.width;
  dst.height = src.height;
  dst.depth = src.depth;
  dst.xres = src.xres;
  dst.yres = src.yres;
  dst.xoff = src.xoff;
  dst.yoff = src.yoff;
  dst.bits_pixel = src.bits_pixel;
  dst.bytes_line = src.bytes_line;
  dst.byte_order = src.byte_order;
  dst.color_type = src.color_type;
  dst.red_mask = src.red_mask;
  dst.grn_mask = src.grn_mask;
  dst.blu_mask = src.blu_mask;
  int status = 1;
  delete[] dst.colors;
  dst.colors = nullptr;
  dst.num_colors = 0;
  if (src.colors && src.num_colors > 0) {
    dst.colors = new (std::nothrow) PaletteEntry[size_t(src.num_colors)];
    if (dst.colors) {
      // A bytewise copy is right only while PaletteEntry holds plain data; a member that owned
      // memory would end up shared by both images.
      memcpy(static_cast<void*>(dst.colors), src.colors, sizeof(PaletteEntry) * size_t(src.num_colors));
      dst.num_colors = src.num_colors;
    } else {
      Zol::outError("Unable to allocate a colour table of %d entries\n", src.num_colors);
      status = 0;
    }
  }
  dst.trans_color = src.trans_color;
  dst.pix_ave = src.pix_ave;
  dst.numcut = src.numcut;
  dst.cutbase = src.cutbase;
  memcpy(dst.cutoff, src.cutoff, sizeof dst.cutoff);
  dst.domain = src.domain;
  delete[] dst.values;
  dst.values = nullptr;
  if (src.values) {
    dst.values = new (std::nothrow) float[kNumValues];
    if (dst.values) {
      memcpy(dst.values, src.values, sizeof(float) * kNumValues);
    } else {
      Zol::outError("Unable to allocate a value table\n");
      status = 0;
    }
  }
  return status;
}

// Copying an image onto itself returns 0 here, whereas the static version treats it as done and
// returns 1.
int Image::copyInfo(const Image& src) {
  if (&src == this) return 0;
  return copyInfo(*this, src);
}

// Sizes the new buffer by the source's data_size, not by its dimensions. A source without pixels
// leaves dst without any and still counts as success. The layout fields are not touched, so
// copyInfo has to supply them.
int Image::copyData(Image& dst, const Image& src) {
  if (&dst == &src) return 1;
  delete[] dst.data;
  dst.data = nullptr;
  dst.data_size = 0;
  if (!src.data || src.data_size <= 0) return 1;
  dst.data = new (std::nothrow) unsigned char[size_t(src.data_size)];
  if (!dst.data) {
    Zol::outError("Unable to allocate %lld bytes for an image\n", (long long)src.data_size);
    return 0;
  }
  memcpy(dst.data, src.data, size_t(src.data_size));
  dst.data_size = src.data_size;
  return 1;
}

int Image::copyData(const Image& src) {
  if (&src == this) return 0;
  return copyData(*this, src);
}

// Both halves run even if the first fails, so dst may be partly filled when 0 is returned, for
// instance with pixels but no colour table.
int Image::copy(Image& dst, const Image& src) {
  if (&dst == &src) return 1;
  int a = copyInfo(dst, src);
  int b = copyData(dst, src);
  return a && b;
}

int Image::copy(const Image& src) { return copy(*this, src); }

// ---------------------------------------------------------------------------------------------
// Printing

int Image::print() {
  printf("Source: %d\n", source);
  printf("Version: %d\n", version);
  printf("Date: %s\n", datim);
  date.print();
  printf("Info: %s\n", info);
  printf("Type: %d\n", type);
  printf("Size: %dx%d\n", width, height);
  printf("Resolution: %.2fx%.2f\n", xres, yres);
  printf("Offset: %.2fx%.2f\n", xoff, yoff);
  printf("Depth: %d\n", depth);
  printf("Bits per pixel: %d\n", bits_pixel);
  printf("Bytes per line: %d\n", bytes_line);
  printf("Bytes order: %d\n", byte_order);
  printf("Type of color: %d\n", color_type);
  printf("Number of colors: %d (%p)\n", num_colors, static_cast<void*>(colors));
  printf("Transparent color: %d\n", trans_color);
  printf("Image domain: ");
  domain.print();
  if (values) printf("Image has values\n");
  if (hasCutoff()) {
    printf("Cutoff-base: %d - %d ", cutbase, numcut);
    // Slot 0 and the closing 256 are left out; a cutoff that was skipped when a higher one was set
    // still holds MISS_VALUE and prints as a dash.
    for (int i = 1; i <= numcut && i < kNumCutoff; i++) {
      if (cutoff[i] == MISS_VALUE)
        printf("- ");
      else
        printf("%d ", cutoff[i]);
    }
    printf("\n");
  }
  return 1;
}

int Image::printHist() {
  if (depth != 8) return 0;
  long count[256] = {0};
  for (int y = 0; y < height; y++) {
    const unsigned char* row = getRowData(y);
    if (!row) break;
    // Width can differ from the row length, for example after setDomain, so the count stops at
    // whichever is shorter and never reads past the row.
    int n = width < bytes_line ? width : bytes_line;
    for (int x = 0; x < n; x++) count[row[x]]++;
  }
  for (int v = 0; v < 256; v++) {
    if (!count[v]) continue;
    if (values)
      printf("%3d [%8f] %6ld\n", v, values[v], count[v]);
    else
      printf("%3d %6ld\n", v, count[v]);
  }
  return 1;
}

int Image::printColors() const {
  if (!colors) {
    printf("No colors\n");
    return 0;
  }
  for (int i = 0; i < num_colors; i++)
    printf("%d %.2f %.2f %.2f = %d\n", i, colors[i].r, colors[i].g, colors[i].b, colors[i].val);
  return 1;
}

int Image::printValues() const {
  if (!values) {
    printf("No values\n");
    return 0;
  }
  // Entries never given a value are skipped, so the printed indices can have gaps.
  for (int i = 0; i < kNumValues; i++)
    if (values[i] != float(MISS_VALUE)) printf("%d %f\n", i, values[i]);
  return 1;
}

int Image::printInt() const {
  printf("Data %p\n", static_cast<const void*>(data));
  return 1;
}

int Image::printData(EarthPoint& p) {
  int v = getVal(p);
  float f = getValue(p);
  printf("Ind: %d Value: %f\n", v, f);
  return 1;
}

}  // namespace ZOL
