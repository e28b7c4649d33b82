#include "image/ImageMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Calc.h"
#include "base/Const.h"
#include "base/Limits.h"
#include "base/Zol.h"
#include "geo/GridPoint.h"

namespace ZOL {

namespace {

constexpr int MISS = Const::MISS;
constexpr int kMaxIndexed = 256;

// The colour of pixel (x, y) for the conversions; answers the stored pixel value. A data-value image
// is grey, its stored byte the grey level (the record itself gives such pixels no colour).
int pixelColour(Image& img, int x, int y, RGB& c) {
  if (img.getColorType() == 2) {
    int v = img.getVal(x, y);
    float g = (v > 255 ? 255 : v) / 255.0f;
    c.set(g, g, g);
    return v;
  }
  return img.getRGB(x, y, c);
}

bool pixelBits(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The distinct colours met so far (at most 256), found again by exact components through a small
// open-addressed table, so that a large true-colour image is not compared against every colour.
class DistinctColours {
public:
  DistinctColours() : n(0) {
    for (int& s : slots) s = -1;
  }
  int size() const { return n; }
  const RGB& colour(int i) const { return colours[i]; }
  // The index of an equal colour, or -1.
  int find(const RGB& c) const {
    for (unsigned k = hash(c);; k = (k + 1) % kSlots) {
      int i = slots[k];
      if (i < 0) return -1;
      if (same(colours[i], c)) return i;
    }
  }
  // Adds a colour that find() did not find; -1 when 256 colours are held already.
  int add(const RGB& c) {
    if (n >= kMaxIndexed) return -1;
    unsigned k = hash(c);
    while (slots[k] >= 0) k = (k + 1) % kSlots;
    colours[n] = c;
    slots[k] = n;
    return n++;
  }

private:
  static constexpr unsigned kSlots = 1024;
  // Equal components are equal colours; 0 and -0 are the same component.
  static uint32_t bits(float f) {
    f += 0.0f;
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
  }
  static bool same(const RGB& a, const RGB& b) { return a.red == b.red && a.grn == b.grn && a.blu == b.blu; }
  static unsigned hash(const RGB& c) {
    uint32_t h = bits(c.red) * 0x9E3779B1u;
    h = (h ^ bits(c.grn)) * 0x85EBCA77u;
    h = (h ^ bits(c.blu)) * 0xC2B2AE3Du;
    return (h ^ (h >> 15)) % kSlots;
  }

  RGB colours[kMaxIndexed];
  int slots[kSlots];
  int n;
};

// A destination that takes src's header with pixels of `bits` bits in colour type `ctype`: the
// common start of the conversions. The pixels are allocated zeroed.
int startCopy(Image& dst, Image& src, int bits, int ctype) {
  dst.init();
  Image::copyInfo(dst, src);
  dst.setDepth(bits);
  dst.setBitsPixel(bits);
  dst.setBytesLine();
  dst.setByteOrder(1);
  dst.setColorType(ctype);
  dst.setRedMask(0);
  dst.setGrnMask(0);
  dst.setBluMask(0);
  dst.allocColors(0);
  return dst.allocData();
}

// The bits of a pixel row: the record's rule width * bits / 8, from the bits a pixel occupies.
int rowBytes(int width, int bits) { return int(int64_t(width) * bits / 8); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour model conversions

int ImageMath::toIndex(Image& src, int bits, Image& dst) {
  if (&src == &dst) return src.getColorType() == 1;
  if (src.getColorType() == 1) return Image::copy(dst, src);
  if (!pixelBits(bits)) {
    Zol::outWarning("Indexed pixels of %d bits are not held by an image\n", bits);
    return 0;
  }
  if (!startCopy(dst, src, bits, 1)) return 0;
  dst.setTransColor(-1);
  int trans = src.getTransColor();
  DistinctColours seen;
  RGB c;
  int64_t lost = 0;
  for (int y = 0; y < src.getHeight(); y++) {
    for (int x = 0; x < src.getWidth(); x++) {
      int v = pixelColour(src, x, y, c);
      int k = seen.find(c);
      if (k < 0) {
        k = seen.add(c);
        if (k < 0) {
          k = 0;  // beyond 256 colours: dropped
          lost++;
        } else if (trans != -1 && v == trans) {
          dst.setTransColor(k);
        }
      }
      dst.setPixel(x, y, k);
    }
  }
  // The table holds the first 256 colours met; the pixels of any other take entry 0, which is a
  // different colour, so the picture changes: said once, with how much of it changed.
  if (lost > 0)
    Zol::outWarning("Indexed copy: %lld pixels lost their colour: only the first %d colours are kept, "
                    "the others take entry 0\n",
                    (long long)lost, kMaxIndexed);
  if (seen.size() > 0 && !dst.allocColors(seen.size())) return 0;
  for (int i = 0; i < seen.size(); i++) {
    RGB e = seen.colour(i);
    dst.setColor(i, e);
  }
  return 1;
}

int ImageMath::toIndex(Image& src, ColorMap& map, Image& dst) {
  if (&src == &dst) return src.getColorType() == 1;
  if (src.getColorType() == 1) return Image::copy(dst, src);
  if (!startCopy(dst, src, 8, 1)) return 0;
  dst.setTransColor(-1);
  int n = map.getCount();
  if (n > 0 && !dst.allocColors(n)) return 0;
  for (int i = 0; i < n; i++) {
    RGB e;
    map.get(i, e);
    dst.setColor(i, e);
  }
  int trans = src.getTransColor();
  RGB c, last(-2, -2, -2);
  int best = 0;
  for (int y = 0; y < src.getHeight(); y++) {
    for (int x = 0; x < src.getWidth(); x++) {
      int v = pixelColour(src, x, y, c);
      if (c.red != last.red || c.grn != last.grn || c.blu != last.blu) {
        // The nearest entry by the sum of the component differences; the first of equals wins.
        best = 0;
        float dist = 3.0f;
        for (int i = 0; i < n; i++) {
          RGB e;
          map.get(i, e);
          float d = (e.red > c.red ? e.red - c.red : c.red - e.red) +
                    (e.grn > c.grn ? e.grn - c.grn : c.grn - e.grn) +
                    (e.blu > c.blu ? e.blu - c.blu : c.blu - e.blu);
          if (d < dist) {
            dist = d;
            best = i;
          }
        }
        last = c;
      }
      if (trans != -1 && v == trans) dst.setTransColor(best);
      dst.setPixel(x, y, best);
    }
  }
  return 1;
}

int ImageMath::toTrueColor(Image& src, int bits, Image& dst) {
  if (&src == &dst) return src.getColorType() == 0;
  if (src.getColorType() == 0) return Image::copy(dst, src);
  if (bits != 24 && bits != 32) {
    Zol::outWarning("True-colour pixels of %d bits cannot hold red, green and blue\n", bits);
    return 0;
  }
  if (!startCopy(dst, src, bits, 0)) return 0;
  dst.setRedMask(0xFF0000);
  dst.setGrnMask(0xFF00);
  dst.setBluMask(0xFF);
  bool grey = src.getColorType() == 2 || !src.hasColors();
  // The true colour of a stored value: its colour-table entry (0 for a transparent entry or a value
  // beyond the table), or, for data values and images without a table, the grey of the value.
  auto convert = [&](int v) {
    if (grey) {
      int g = v < 0 ? 0 : v > 255 ? 255 : v;
      return RGB::pack(g, g, g);
    }
    if (v < 0 || v >= src.getNumColors() || src.getRed(v) == -1.0f) return 0;
    return RGB::pack(RGB::toByte(src.getRed(v)), RGB::toByte(src.getGrn(v)), RGB::toByte(src.getBlu(v)));
  };
  bool dataValues = src.getColorType() == 2;
  for (int y = 0; y < src.getHeight(); y++)
    for (int x = 0; x < src.getWidth(); x++)
      dst.setPixel(x, y, convert(grey && !dataValues ? src.getPixel(x, y) : src.getVal(x, y)));
  // The transparent colour is a value of the true-colour pixels now, no longer a table index.
  int trans = src.getTransColor();
  dst.setTransColor(trans == -1 ? -1 : convert(trans));
  return 1;
}

int ImageMath::toGray(Image& src, Image& dst) {
  if (&src == &dst) return src.getColorType() == 1;
  if (src.getColorType() == 1) return Image::copy(dst, src);
  if (!startCopy(dst, src, 8, 1)) return 0;
  if (!dst.allocColors(256)) return 0;
  for (int i = 0; i < 256; i++) {
    dst.setColor(i, i / 255.0f, i / 255.0f, i / 255.0f);
    dst.setColorVal(i, i);
  }
  bool dataValues = src.getColorType() == 2;
  auto grey = [](const RGB& c) {
    int g = int((c.red + c.grn + c.blu) * 255 / 3);
    return g < 0 ? 0 : g > 255 ? 255 : g;
  };
  RGB c;
  for (int y = 0; y < src.getHeight(); y++) {
    for (int x = 0; x < src.getWidth(); x++) {
      int v = pixelColour(src, x, y, c);
      dst.setPixel(x, y, dataValues ? (v > 255 ? 255 : v) : grey(c));
    }
  }
  // A true-colour transparent value becomes the grey that its colour turns into.
  int trans = src.getTransColor();
  if (trans != -1 && !dataValues) {
    Image one;
    one.set(1, 1, 32);
    one.setColorType(src.getColorType());
    one.setRedMask(src.getRedMask());
    one.setGrnMask(src.getGrnMask());
    one.setBluMask(src.getBluMask());
    if (one.allocData()) {
      one.setPixel(0, 0, trans);
      one.getRGB(0, 0, c);
      dst.setTransColor(grey(c));
    }
  }
  return 1;
}

int ImageMath::compressColor(Image& img) {
  if (img.getColorType() != 1 || !img.hasColors()) return 0;
  // Each of the 256 pixel values maps to the position of its colour among the distinct colours; a
  // value beyond the table repeats the last colour met.
  int map[kMaxIndexed];
  PaletteEntry distinct[kMaxIndexed];
  int n = 0;
  bool repeated = false;
  RGB last;
  for (int j = 0; j < kMaxIndexed; j++) {
    if (j < img.getNumColors()) img.getRGB(j, last);
    int k = 0;
    while (k < n && !(distinct[k].r == last.red && distinct[k].g == last.grn && distinct[k].b == last.blu)) k++;
    if (k == n) {
      distinct[n].r = last.red;
      distinct[n].g = last.grn;
      distinct[n].b = last.blu;
      distinct[n].val = img.getColorVal(j < img.getNumColors() ? j : img.getNumColors() - 1);
      n++;
    } else if (j < img.getNumColors()) {
      repeated = true;
    }
    map[j] = k;
  }
  if (!repeated) return 1;
  for (int k = 0; k < n && k < img.getNumColors(); k++) {
    img.setColor(k, distinct[k].r, distinct[k].g, distinct[k].b);
    img.setColorVal(k, distinct[k].val);
  }
  for (int y = 0; y < img.getHeight(); y++) {
    for (int x = 0; x < img.getWidth(); x++) {
      int v = img.getVal(x, y);
      if (v >= 0 && v < kMaxIndexed) img.setPixel(x, y, map[v]);
    }
  }
  // The transparent colour moves with its entry.
  int trans = img.getTransColor();
  if (trans >= 0 && trans < kMaxIndexed) img.setTransColor(map[trans]);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Map domains

int ImageMath::merge(Image& dst, Image& src) {
  if (&dst == &src) return 1;
  Domain d = dst.getDomain();
  for (int y = 0; y < d.getNy(); y++) {
    for (int x = 0; x < d.getNx(); x++) {
      GridPoint g{float(x), float(y)}, s;
      EarthPoint e;
      dst.tran(g, e);
      if (e.lat == MISS || e.lon == MISS) continue;
      src.tran(e, s);
      int v = src.getPixel(s.gx, s.gy);
      if (v > 0) dst.setPixel(x, y, v);
    }
  }
  return 1;
}

int ImageMath::remap(Image& src, Domain& d, Image& dst) {
  if (d.getProj() == MISS || &src == &dst) return 0;
  if (!Limits::isSizeAllowed(d.getNx(), d.getNy())) {
    Zol::outWarning("Domain size %d x %d refused for an image\n", d.getNx(), d.getNy());
    return 0;
  }
  dst.init();
  Image::copyInfo(dst, src);
  dst.setSource(1);
  dst.setDomain(d);
  dst.setBytesLine(rowBytes(dst.getWidth(), dst.getBitsPixel()));
  if (!dst.allocData()) return 0;
  for (int y = 0; y < dst.getHeight(); y++) {
    for (int x = 0; x < dst.getWidth(); x++) {
      GridPoint g{float(x), float(y)}, s;
      EarthPoint e;
      dst.tran(g, e);
      int v = 0;
      if (e.lat != MISS && e.lon != MISS) {
        src.tran(e, s);
        v = src.getPixel(s.gx, s.gy);
      }
      dst.setPixel(x, y, v);
    }
  }
  return 1;
}

namespace {

// Below 2^23 floats step by half a pixel at most, so the positions of a box's pixels are told apart
// and round to their own pixel at the half; from 2^24 a float does not even tell x + 1 from x.
constexpr double kDistinctPositions = 8388608.0;

// Whether the pixel positions start, start + 1, ..., start + count - 1 are told apart as floats.
bool positionsApart(float start, int count) {
  double first = start, last = first + (count - 1);
  return std::fabs(first) < kDistinctPositions && std::fabs(last) < kDistinctPositions;
}

// Whether the positions start .. start + count - 1 all lie more than a pixel outside 0 .. extent - 1,
// where every read answers 0.
bool whollyOutside(float start, int count, int extent) {
  double first = start, last = first + (count - 1);
  return last < -1 || first > extent;
}

// How far, in pixels, the ends of a clip of an image round the earth may stray from their columns
// through the rounding of its cell size; with the other roundings a clip's map stays within 0.3
// pixel of the source.
constexpr double kRingDrift = 0.2;

bool isMapProjection(int proj) { return proj >= DomainVal::PSTEREO && proj <= DomainVal::SAT; }

// The place at the fractional pixel (gx, gy) of img when the image's own map puts that place back
// at the pixel within a quarter of one: a latitude beyond a pole, a point of the plane that no
// place projects to (the gap of a cone, the far side of a disc, beyond the latitudes a map holds)
// and a position the plane's floats no longer hold are none. An image round the earth takes the
// column in its turn first, where its pixels are read. Positions are kept in double through both
// transforms: millions of pixels out a float position steps by a good part of a pixel.
bool placeAt(const Image& img, double gx, double gy, EarthPoint& e) {
  const Domain d = img.getDomain();
  int turn = d.turnColumns();
  if (turn > 0 && turn == img.getWidth()) {
    gx = std::fmod(gx, double(turn));
    if (gx < 0) gx += turn;
  }
  if (!d.placeOfCell(gx, gy, e)) return false;
  if (e.lat == MISS || e.lon == MISS || !std::isfinite(e.lat) || !std::isfinite(e.lon)) return false;
  if (std::fabs(e.lat) > 90 || std::fabs(e.lon) > 180) return false;
  EarthPoint again = e;
  double bx = 0, by = 0;
  if (!d.cellOfPlace(again, bx, by)) return false;
  double ex = bx - gx, ey = by - gy;
  // The latitude-longitude and Mercator planes repeat every turn: the place comes back in the turn
  // about the map's centre, a turn's plane width of columns away.
  double columns = std::fabs(d.turnPlaneWidth() / d.getDx());
  if (columns > 0 && std::isfinite(columns)) ex = std::remainder(ex, columns);
  return std::fabs(ex) <= 0.25 && std::fabs(ey) <= 0.25;
}

}  // namespace

int ImageMath::clip(Image& src, GeomBox& box, Image& dst) {
  if (&src == &dst) return 0;
  // A size that is no number or beyond any int has no pixels to take, and a position that is no number
  // lies nowhere: refused as given, never converted. A position far outside the image is a number,
  // and its pixels are outside (zero).
  auto anInt = [](float v) { return std::isfinite(v) && v >= -2147483648.0f && v < 2147483648.0f; };
  if (!anInt(box.width) || !anInt(box.height)) {
    Zol::outWarning("Clip box size %g x %g refused\n", double(box.width), double(box.height));
    return 0;
  }
  if (!std::isfinite(box.left) || !std::isfinite(box.top)) {
    Zol::outWarning("Clip box at %g, %g refused\n", double(box.left), double(box.top));
    return 0;
  }
  int w = int(box.width), h = int(box.height);
  if (!Limits::isSizeAllowed(w, h)) {
    Zol::outWarning("Clip box size %d x %d refused\n", w, h);
    return 0;
  }
  // Where floats no longer tell the box's pixels apart, several would be read from one pixel of
  // the source (on an image round the earth, all of them from one column). A box wholly outside an
  // image that does not go round reads zeros whatever its positions; any other is refused.
  int turn = src.getDomain().turnColumns();
  bool round = turn > 0 && turn == src.getWidth();
  bool apart = positionsApart(box.left, w) && positionsApart(box.top, h);
  bool outside =
      whollyOutside(box.top, h, src.getHeight()) || (!round && whollyOutside(box.left, w, src.getWidth()));
  if (!apart && !outside) {
    Zol::outWarning("Clip box at %g, %g refused: its pixels cannot be told apart there\n", double(box.left),
                    double(box.top));
    return 0;
  }
  // The clip's map is the source's about the place of the box's middle pixel: the columns sampled
  // are left .. left + w - 1, so their middle is left + (w - 1) / 2 (and the same for rows). A
  // middle that is no place gives a clip without a map, said once; a source without a map has
  // nothing to lose.
  DomainVal dv = src.getDomainVal();
  double middleColumn = double(box.left) + (w - 1) / 2.0, middleRow = double(box.top) + (h - 1) / 2.0;
  EarthPoint centre;
  bool placed = false;
  if (apart && isMapProjection(dv.proj)) {
    placed = placeAt(src, middleColumn, middleRow, centre);
  } else if (apart) {
    // Diagrams and plain planes keep the plane point of the middle as their centre.
    GridPoint middle{float(middleColumn), float(middleRow)};
    src.tran(middle, centre);
    placed = true;
  }
  // A box that reaches past the columns of an image round the earth reads them in their turn:
  // column k of a later turn is column k again, a whole turn further east. Its cells are then a
  // turn over the image's columns, which the image's own cell size need only approach (its columns
  // make the turn within a tenth of a cell): across millions of columns the difference would carry
  // the map away from the pixels. Even that cell is a float, a hair off the turn, and the hair adds
  // up from the middle to the box's ends: a box so wide that its ends would stray by more than
  // kRingDrift of a pixel gets no map.
  bool tooWide = false;
  if (placed && round && (double(box.left) < 0 || double(box.left) + w > src.getWidth())) {
    double ring = src.getDomain().turnPlaneWidth() / src.getWidth();
    float cell = float(ring);
    if ((w - 1) / 2.0 * std::fabs(double(cell) - ring) / ring <= kRingDrift) {
      dv.dx = cell;
    } else {
      Zol::outWarning("Clip box at %g, %g of %d columns is too wide to keep a map: the clip has no map\n",
                      double(box.left), double(box.top), w);
      placed = false;
      tooWide = true;
    }
  }
  if (placed) {
    dv.clat = centre.lat;
    dv.clon = centre.lon;
  } else {
    if (dv.proj != MISS && !tooWide)
      Zol::outWarning("Clip box at %g, %g is no place on the map: the clip has no map\n", double(box.left),
                      double(box.top));
    dv.init();
  }
  dv.nx = w;
  dv.ny = h;
  dst.init();
  Image::copyInfo(dst, src);
  dst.setSource(1);
  dst.setDomain(dv);
  dst.setWidth(w);
  dst.setHeight(h);
  dst.setBytesLine(rowBytes(w, dst.getBitsPixel()));
  if (!dst.allocData()) return 0;
  if (outside) return 1;
  for (int y = 0; y < h; y++) {
    float row = float(double(box.top) + y);
    for (int x = 0; x < w; x++) dst.setPixel(x, y, src.getPixel(float(double(box.left) + x), row));
  }
  return 1;
}

int ImageMath::blank(Image& img, EarthPoint& nw, EarthPoint& se) {
  bool acrossDateline = nw.lon > se.lon;
  for (int y = 0; y < img.getHeight(); y++) {
    for (int x = 0; x < img.getWidth(); x++) {
      GridPoint g{float(x), float(y)};
      EarthPoint e;
      img.tran(g, e);
      bool out = e.lat == MISS || e.lon == MISS || e.lat > nw.lat || e.lat < se.lat;
      // Across 180 degrees the gap between the two longitudes is outside, longitude 0 included.
      if (!out)
        out = acrossDateline ? (e.lon < nw.lon && e.lon > se.lon) : (e.lon < nw.lon || e.lon > se.lon);
      if (out) img.setPixel(x, y, 0);
    }
  }
  return 1;
}

int ImageMath::blank(Image& img, float dist) {
  float plat = img.getPLat(), plon = img.getPLon();
  for (int y = 0; y < img.getHeight(); y++) {
    for (int x = 0; x < img.getWidth(); x++) {
      GridPoint g{float(x), float(y)};
      EarthPoint e;
      img.tran(g, e);
      float a = Calc::earthAngle(plat, plon, e.lat, e.lon);
      if (a == MISS || a > dist) img.setPixel(x, y, 0);
    }
  }
  return 1;
}

}  // namespace ZOL
