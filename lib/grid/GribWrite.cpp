// GRIB edition 1 writer: one grid on a Lambert conformal domain as one message of simple packing,
// with a bit map when cells are missing.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Const.h"
#include "base/Octets.h"
#include "base/Range.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/EarthPoint.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "grid/GridSpec.h"

namespace ZOL {

namespace {

constexpr int kIsLen = 8;     // "GRIB", total length, edition
constexpr int kPdsLen = 28;
constexpr int kGdsLen = 42;
constexpr int kBmsHead = 6;   // length, unused bits, table reference 0 (the bits follow)
constexpr int kBdsHead = 11;  // length, flags and unused bits, scale, reference, width
constexpr int kEndLen = 4;    // "7777"
constexpr int64_t kMaxMessage = (int64_t(1) << 24) - 1;  // the indicator holds the length in 24 bits
constexpr int kDefaultBits = 8;
constexpr int kMaxBits = 32;  // the widest value the reader unpacks
constexpr int kMaxGridSide = 65535;
constexpr int kLambert = 3;   // grid section data representation type
constexpr int kSouthPole = 128;  // projection centre flag: the south pole is on the plane
constexpr int kIncrementsGiven = 128;
constexpr int kFlagGrid = 128, kFlagBitMap = 64;
constexpr int kParamTable = 2;
constexpr int kGridNotCatalogued = 255;
constexpr int kUnitHour = 1;
constexpr int kScanNorthward = 64;  // scanning mode: eastward along rows, rows from south to north
constexpr int kFirstCorner = 2;     // Domain corner 2: the south-western grid point

// Parts of the message: the three octets of a length or an angle are checked where they are put,
// so a value that does not fit is refused instead of cut.
bool putMilli(unsigned char* p, double degrees) {
  if (!std::isfinite(degrees)) return false;
  return Octets::putSM(p, 3, int32_t(std::llround(degrees * 1000.0))) != 0;
}

// x in the unit of its octets, when it is whole (to the noise of a float) and 0..hi.
bool whole(double x, int hi, int& out) {
  if (!std::isfinite(x)) return false;
  double r = std::round(x);
  if (std::fabs(x - r) > 1e-3 || r < 0 || r > hi) return false;
  out = int(r);
  return true;
}

struct LevelOctets {
  int type = 0;
  int o11 = 0;
  int o12 = 0;
};

// Octets 10 to 12 of the product section, as WMO code table 3 gives them for the level type: one
// 16-bit value for a level, one octet per end for a layer, the top of the layer in octet 11. false
// for a level the octets cannot hold exactly.
bool levelOctets(const Level& lv, LevelOctets& o) {
  o = LevelOctets();
  o.type = lv.toTypeCode();
  if (o.type < 0 || o.type > 255) return false;
  bool layer = lv.l2.type != Level::NONE;
  if (layer && lv.l2.type != lv.l1.type) return false;
  double a = lv.l1.lev, b = layer ? double(lv.l2.lev) : a;
  double lo = std::fmin(a, b), hi = std::fmax(a, b);
  int v = 0;
  auto single = [&](double x) {
    if (layer || !whole(x, 0xffff, v)) return false;
    o.o11 = v >> 8;
    o.o12 = v & 0xff;
    return true;
  };
  auto ends = [&](double top, double bottom) {
    return layer && whole(top, 255, o.o11) && whole(bottom, 255, o.o12);
  };
  switch (o.type) {
    case 100: case 103: case 105: case 109: case 111: case 113: case 115: return single(a);
    case 107: case 119: return single(a * 10000);  // sigma and eta in 1/10000
    case 117: return single(a * 1000);             // potential vorticity in 10^-9 K m2/(kg s)
    case 101: return ends(lo / 10, hi / 10);       // kPa, the top at the lower pressure
    case 104: case 106: return ends(hi / 100, lo / 100);  // hm, the top higher up
    case 108: case 120: return ends(lo * 100, hi * 100);  // the top at the smaller sigma or eta
    case 110: return ends(lo, hi);                 // hybrid level numbers
    case 112: return ends(lo, hi);                 // cm below ground, the upper surface first
    case 114: return ends(475 - hi, 475 - lo);     // 475 K less the potential temperature
    case 116: return ends(hi, lo);                 // mb above ground, the top farther from it
    case 102: return !layer;
    default:
      // Named levels carry no value; one given is kept in octet 11, where it is read back.
      if (layer) return false;
      if (lv.l1.lev == float(Const::MISS)) return true;
      return whole(a, 255, o.o11);
  }
}

// The largest IBM float that is not above v, so that a reference written with it stays at or below
// the smallest value packed.
void ibmAtMost(double v, unsigned char* out) {
  GribFile::convIBMFloat(float(v), out);
  if (double(GribFile::convIBMFloat(static_cast<const unsigned char*>(out))) <= v) return;
  // Only a negative value can come back above itself (its magnitude was truncated): one more unit
  // in the last place of the magnitude.
  uint32_t m = Octets::getU(out + 1, 3) + 1;
  int e = out[0] & 127;
  if (m > 0xffffff) {
    m >>= 4;
    e++;
  }
  out[0] = (unsigned char)(128 | e);
  Octets::putU(out + 1, 3, m);
}

}  // namespace

int GribFile::convScale(float step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  return int(std::trunc(std::log2(double(step)) + 1));
}

int GribFile::convIBMFloat(float v, unsigned char* out) {
  std::memset(out, 0, 4);
  if (v == 0 || !std::isfinite(v)) return 1;
  double a = std::fabs(double(v));
  // The exponent makes the mantissa's first hexadecimal digit non-zero, so values below 1 keep all
  // their bits as well; log16 may land a hair off a power of 16, which the two loops set right.
  int e = int(std::floor(std::log(a) / std::log(16.0)));
  double m = std::ldexp(a, -4 * (e + 1) + 24);
  while (m >= 16777216.0) {
    e++;
    m /= 16;
  }
  while (m < 1048576.0 && e > -65) {
    e--;
    m *= 16;
  }
  out[0] = (unsigned char)(((e + 65) & 127) | (v < 0 ? 128 : 0));
  Octets::putU(out + 1, 3, uint32_t(std::trunc(m)) & 0xffffff);
  return 1;
}

int GribFile::writeBits(int v) {
  return bits.put(uint32_t(v) & bit_mask, bpval);
}

int GribFile::openOutput(const char* name, int mode) {
  if (opened) close();
  access = mode;
  bits.clear();
  bpval = value_bits;
  bit_mask = 0;
  written = 0;
  if (!name || !output.open(name)) return 0;
  opened = true;
  return 1;
}

int GribFile::closeOutput() {
  opened = false;
  bits.clear();
  // A file that received no message is not made: a refused grid leaves the final name as it was.
  if (written == 0) {
    output.discard();
    return 1;
  }
  if (!output.commit()) {
    Zol::outError("Unable to write GRIB file\n");
    return 0;
  }
  return 1;
}

int GribFile::write(Grid& g) {
  if (!opened || access == 0 || !output.isOpen()) return 0;
  GridSpec spec;
  g.getSpec(spec);
  Date date = g.getDate();
  Domain dom = g.getDomain();
  EarthPoint first;
  Range range;
  g.getRange(range);
  spec.print();
  date.print();
  dom.print();
  if (dom.getProj() == DomainVal::LAMB) dom.tran(kFirstCorner, first);
  first.print();
  range.print();

  if (dom.getProj() != DomainVal::LAMB) {
    Zol::outWarning("Invalid GRIB projection\n");
    return 0;
  }
  // Everything the sections hold is checked before a byte is written.
  int nx = g.getNx(), ny = g.getNy();
  const float* data = g.getData();
  if (nx < 1 || ny < 1 || nx > kMaxGridSide || ny > kMaxGridSide || dom.getNx() != nx || dom.getNy() != ny) {
    Zol::outWarning("GRIB: a grid of %d x %d points cannot be written\n", nx, ny);
    return 0;
  }
  if (!data || g.getDataNx() != nx || g.getDataNy() != ny) {
    Zol::outWarning("GRIB: the grid holds no values to write\n");
    return 0;
  }
  int model = spec.model == Const::MISS ? 0 : spec.model;
  if (model < 0 || model > 255) {
    Zol::outWarning("GRIB: model number %d cannot be written\n", spec.model);
    return 0;
  }
  if (spec.var[0] < 0 || spec.var[0] > 255) {
    Zol::outWarning("GRIB: variable code %d cannot be written\n", spec.var[0]);
    return 0;
  }
  // A plain forecast of up to 255 hours is its own code; ranges, forecasts in days or months and
  // longer forecasts have codes beyond 255.
  if (spec.time < 0 || spec.time > 255) {
    Zol::outWarning("GRIB: forecast time %d cannot be written, only forecasts of 0 to 255 hours\n", spec.time);
    return 0;
  }
  LevelOctets lev;
  Level level = g.getLevel();
  if (!levelOctets(level, lev)) {
    String text;
    level.toString(text);
    Zol::outWarning("GRIB: level %s (type %d) cannot be written\n", text.get(), lev.type);
    return 0;
  }
  bool missingMinute = date.min == Const::MISS;
  if (date.year < 1 || date.year > 25500 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31 || date.hour < 0 || date.hour > 23 || (!missingMinute && (date.min < 0 || date.min > 59))) {
    Zol::outWarning("GRIB: date %d/%d/%d %d:%d cannot be written\n", date.year, date.month, date.day, date.hour,
                    date.min);
    return 0;
  }

  unsigned char pds[kPdsLen] = {};
  Octets::putU(pds, 3, kPdsLen);
  pds[3] = kParamTable;
  pds[4] = 0;  // centre
  pds[5] = (unsigned char)model;
  pds[6] = kGridNotCatalogued;
  pds[7] = kFlagGrid;
  pds[8] = (unsigned char)spec.var[0];
  pds[9] = (unsigned char)lev.type;
  pds[10] = (unsigned char)lev.o11;
  pds[11] = (unsigned char)lev.o12;
  pds[12] = (unsigned char)((date.year - 1) % 100 + 1);  // year of the century, 1 to 100
  pds[13] = (unsigned char)date.month;
  pds[14] = (unsigned char)date.day;
  pds[15] = (unsigned char)date.hour;
  pds[16] = (unsigned char)(missingMinute ? 0 : date.min);
  pds[17] = kUnitHour;
  pds[18] = (unsigned char)spec.time;
  pds[24] = (unsigned char)((date.year - 1) / 100 + 1);  // century

  // Grid section: the first point is the south-western corner and rows run from south to north,
  // the order in which Lambert grids are commonly written and which every reader places right.
  unsigned char gds[kGdsLen] = {};
  dom.setParam();
  bool south = dom.getPLat() < 0;
  double lov = dom.getPLon();
  while (lov > 180) lov -= 360;
  while (lov < -180) lov += 360;
  int64_t dxm = std::isfinite(dom.getDx()) ? std::llround(double(dom.getDx()) * 100000.0) : -1;
  int64_t dym = std::isfinite(dom.getDy()) ? std::llround(double(dom.getDy()) * 100000.0) : -1;
  Octets::putU(gds, 3, kGdsLen);
  gds[3] = 0;
  gds[4] = 255;
  gds[5] = kLambert;
  Octets::putU(gds + 6, 2, uint32_t(nx));
  Octets::putU(gds + 8, 2, uint32_t(ny));
  bool ok = first.lat != float(Const::MISS) && putMilli(gds + 10, first.lat) && putMilli(gds + 13, first.lon);
  gds[16] = kIncrementsGiven;
  ok = ok && putMilli(gds + 17, lov);
  ok = ok && dxm > 0 && dym > 0 && Octets::putU(gds + 20, 3, uint32_t(dxm)) && Octets::putU(gds + 23, 3, uint32_t(dym));
  gds[26] = south ? kSouthPole : 0;
  gds[27] = kScanNorthward;
  ok = ok && putMilli(gds + 28, dom.tlat1) && putMilli(gds + 31, dom.tlat2);
  if (!ok) {
    Zol::outWarning("GRIB: the Lambert domain cannot be written\n");
    return 0;
  }

  // Values: -9999 and what is no number are missing and go into the bit map.
  int64_t n = int64_t(nx) * ny, present = 0;
  double vmin = 0, vmax = 0;
  auto isValue = [](float v) { return v != float(Const::MISS) && std::isfinite(v); };
  // The k-th point in scanning order: grid row 0 is the northern one.
  auto cell = [&](int64_t k) { return data[(ny - 1 - k / nx) * int64_t(nx) + k % nx]; };
  for (int64_t i = 0; i < n; i++) {
    float v = data[i];
    if (!isValue(v)) continue;
    if (present == 0 || v < vmin) vmin = v;
    if (present == 0 || v > vmax) vmax = v;
    present++;
  }
  if (present == 0) {
    Zol::outWarning("GRIB: the grid holds no value, nothing written\n");
    return 0;
  }
  bool bitmap = present < n;
  int64_t bmsLen = bitmap ? kBmsHead + (n + 7) / 8 : 0;

  // Width: at most 32 bits, none for a constant grid, and narrow enough for the message's 24-bit
  // length, which counts every section.
  int width = value_bits == 0 ? kDefaultBits : value_bits;
  if (width < 0) {
    Zol::outWarning("GRIB: packing width %d cannot be used\n", width);
    return 0;
  }
  if (width > kMaxBits) width = kMaxBits;
  if (vmax == vmin) width = 0;
  int64_t fixed = kIsLen + kPdsLen + kGdsLen + bmsLen + kBdsHead + kEndLen;
  int64_t roomBits = (kMaxMessage - fixed) * 8;
  if (roomBits >= 0 && present * width > roomBits) width = int(roomBits / present);
  if (roomBits < 0 || (width == 0 && vmax != vmin)) {
    Zol::outWarning("GRIB: %" PRId64 " values do not fit one message\n", present);
    return 0;
  }
  bpval = width;
  bit_mask = width == 32 ? 0xffffffffu : (uint32_t(1) << width) - 1;

  // Reference and binary scale: the reference is the IBM float at or below the minimum, so that no
  // value packs below 0, and the step 2^E is the smallest power of two that spans the rest.
  unsigned char refOctets[4];
  ibmAtMost(vmin, refOctets);
  double ref = convIBMFloat(static_cast<const unsigned char*>(refOctets));
  int scale = width > 0 ? convScale(float((vmax - ref) / bit_mask)) : 0;
  double step = std::ldexp(1.0, scale);
  while (width > 0 && (vmax - ref) / step > bit_mask) step = std::ldexp(1.0, ++scale);

  int64_t packedBits = present * width;
  int64_t packedLen = (packedBits + 7) / 8;
  int64_t bdsLen = kBdsHead + packedLen;
  int64_t total = fixed + packedLen;

  unsigned char is[kIsLen] = {'G', 'R', 'I', 'B', 0, 0, 0, 1};
  Octets::putU(is + 4, 3, uint32_t(total));
  if (bitmap) pds[7] |= kFlagBitMap;

  unsigned char bms[kBmsHead] = {};
  BitWriter map;
  if (bitmap) {
    Octets::putU(bms, 3, uint32_t(bmsLen));
    bms[3] = (unsigned char)((bmsLen - kBmsHead) * 8 - n);
    for (int64_t i = 0; i < n; i++) ok = ok && map.put(isValue(cell(i)) ? 1 : 0, 1);
    ok = ok && map.align();
  }
  unsigned char bds[kBdsHead] = {};
  Octets::putU(bds, 3, uint32_t(bdsLen));
  bds[3] = (unsigned char)(packedLen * 8 - packedBits);  // grid point data, simple packing, floats
  Octets::putSM(bds + 4, 2, scale);
  std::memcpy(bds + 6, refOctets, 4);
  bds[10] = (unsigned char)width;

  bits.clear();
  if (width > 0) {
    for (int64_t i = 0; ok && i < n; i++) {
      float v = cell(i);
      if (!isValue(v)) continue;
      double x = std::trunc((double(v) - ref) / step);
      uint32_t packed = x <= 0 ? 0 : x >= double(bit_mask) ? bit_mask : uint32_t(x);
      ok = writeBits(int(packed)) != 0;
    }
  }

  File& f = output.file();
  auto put = [&](const void* p, int64_t len) {
    return len == 0 || (p && f.write(p, int(len)) == int(len));
  };
  ok = ok && put(is, kIsLen) && put(pds, kPdsLen) && put(gds, kGdsLen);
  if (bitmap) ok = ok && put(bms, kBmsHead) && put(map.data(), bmsLen - kBmsHead);
  ok = ok && put(bds, kBdsHead) && put(bits.data(), packedLen) && put("7777", kEndLen);
  // The message is flushed, so a full disk shows here and not first at the close.
  ok = ok && f.getFP() && std::fflush(f.getFP()) == 0 && !std::ferror(f.getFP());
  bits.clear();
  if (!ok) {
    Zol::outError("Unable to write GRIB message; the file is dropped\n");
    output.discard();
    opened = false;
    written = 0;
    return 0;
  }
  written++;
  return 1;
}

}  // namespace ZOL
