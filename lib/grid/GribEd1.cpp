// GRIB edition 1: the product definition, grid description, bit map and binary data sections.
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/BitReader.h"
#include "base/Limits.h"
#include "base/Zol.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"

namespace ZOL {

namespace {

// The product section follows the 8-octet indicator (edition 0: the 4 octets of "GRIB"); it has
// 28 octets at least (edition 0: 24, without century, sub-centre and decimal scale).
constexpr int kPdsOffset = 8;
constexpr int kPdsMin = 28;
constexpr int kPdsOffset0 = 4;
constexpr int kPdsMin0 = 24;
constexpr int kGdsMin = 32;
constexpr int kBdsHead = 11;
constexpr int kMaxRows = 10000;
// The earth of edition 1 grids, in metres: a sphere, or the IAU 1965 ellipsoid.
constexpr double kSphere1 = 6367470.0;
constexpr double kIau1965Major = 6378160.0;
constexpr double kIau1965Minor = 6356775.0;

// Angles in millidegrees, 24 bits with the top bit as the sign.
float angle(const Block& s, int octet) { return float(s.sm(octet - 1, 3) / 1000.0); }

}  // namespace

// A section of the message: its 3-octet length must be at least `minimum` and fit before "7777".
int GribFile::sectionAt(int64_t off, int minimum, Block& out) {
  if (off < 0 || off + 3 > size || !hold(off + 3)) return 0;
  int64_t len = msg.u(off, 3);
  if (len < minimum || off + len > size - 4 || !hold(off + len)) return 0;
  out = msg.part(off, len);
  return 1;
}

int GribFile::readPDB(GribPDB& p) {
  Block s;
  const int pdsOffset = version == 0 ? kPdsOffset0 : kPdsOffset;
  if (!sectionAt(pdsOffset, version == 0 ? kPdsMin0 : kPdsMin, s)) {
    Zol::outWarning("GRIB1 product section at %" PRId64 " has an invalid length\n", gloc);
    return 0;
  }
  auto o = [&s](int octet) { return int(s.u(octet - 1, 1)); };
  p.version = version;
  p.param_ver = o(4);
  p.source = o(5);
  p.model = o(6);
  p.grid_type = grid_type = o(7);
  p.sect_flag = sect_flag = o(8);
  int param = o(9);
  // Level.
  int ltype = o(10), o11 = o(11), o12 = o(12), v = int(s.u(10, 2));
  Level& lev = p.level;
  lev.init();
  switch (ltype) {
    case 100: lev.set(Level::PR, float(v)); break;
    case 101: lev.set(Level::PR, o12 * 10.0f, Level::PR, o11 * 10.0f); break;
    case 102: lev.set(Level::MSL, 0.0f); break;
    case 103: lev.set(Level::HT, float(v)); break;
    case 104: lev.set(Level::HT, o12 * 100.0f, Level::HT, o11 * 100.0f); break;
    case 105: lev.set(Level::HAG, float(v)); break;
    case 106: lev.set(Level::HAG, o12 * 100.0f, Level::HAG, o11 * 100.0f); break;
    case 107: lev.set(Level::SIG, float(v / 10000.0)); break;
    case 108: lev.set(Level::SIG, float(o12 / 100.0), Level::SIG, float(o11 / 100.0)); break;
    case 109: lev.set(Level::HYB, float(v)); break;
    case 110: lev.set(Level::HYB, float(o11), Level::HYB, float(o12)); break;
    case 111: lev.set(Level::HBG, float(v)); break;
    case 112: lev.set(Level::HBG, float(o12), Level::HBG, float(o11)); break;
    case 113: lev.set(Level::POT, float(v)); break;
    case 114: lev.set(Level::POT, 475.0f - o12, Level::POT, 475.0f - o11); break;
    case 115: lev.set(Level::PAG, float(v)); break;
    case 116: lev.set(Level::PAG, float(o12), Level::PAG, float(o11)); break;
    // Potential vorticity comes in 10^-9 K m2/(kg s); levels carry it in 10^-6.
    case 117: lev.set(Level::POT_VORT, float(v / 1000.0)); break;
    case 119: lev.set(Level::ETA, float(v / 10000.0)); break;
    case 120: lev.set(Level::ETA, float(o12 / 100.0), Level::ETA, float(o11 / 100.0)); break;
    default: lev.set(ltype, float(o11)); break;
  }
  // Reference time: the century (octet 25) counts from 1, so 1949 is century 20, year 49.
  int yoc = o(13), century = o(25);
  int year;
  if (century >= 1 && century <= 100)
    year = (century - 1) * 100 + yoc;
  else
    year = yoc <= 49 ? 2000 + yoc : 1900 + yoc;
  p.dv.set(year, o(14), o(15), o(16), o(17), 0.0f);
  // Forecast time.
  int unit = o(18), p1 = o(19), p2 = o(20), tri = o(21);
  int n = int(s.u(21, 2));
  p.for_num = n;
  int fu = ForeTime::HOUR;
  if (unit == 0 || unit == 2 || unit == 3) {
    fu = unit == 0 ? ForeTime::MINUTE : unit == 2 ? ForeTime::DAY : ForeTime::MONTH;
  } else if (unit >= 10 && unit <= 12) {
    int f = unit == 10 ? 3 : unit == 11 ? 6 : 12;
    p1 *= f;
    p2 *= f;
  }
  p.fore.init();
  switch (tri) {
    case 0: p.fore.set(ForeTime::FORE, fu, float(p1), float(Const::MISS)); break;
    case 1: p.fore.set(ForeTime::ANAL, fu, 0.0f, float(Const::MISS)); break;
    case 2: case 3: case 4: case 5: p.fore.set(tri, fu, float(p1), float(p2)); break;
    case 10: p.fore.set(ForeTime::FORE, fu, float(p1 * 256 + p2), float(Const::MISS)); break;
    case 113: case 123: p.fore.set(ForeTime::FORE, fu, float(p1), float(int64_t(p2) * n)); break;
    default: break;
  }
  p.subcenter = o(26);
  int d = s.sm(26, 2);
  // Variable, with the kind of this field alone.
  setVariable(p.var, getVer1Param(1, p.source, p.param_ver, param));
  p.ens = 0;
  if (p.source == 7 && p.subcenter == 2 && s.has(41, 4)) {
    p.ens = 1;
    p.ens_type = o(42);
    p.ens_id = o(43);
    p.ens_prod = o(44);
    p.ens_smooth = o(45);
    if (p.ens_type >= 1 && p.ens_type <= 3) {
      p.var.setType(6);
      p.var.val1 = p.ens_type == 1 ? 0.0f : p.ens_type == 2 ? float(-p.ens_id) : float(p.ens_id);
    } else if (p.ens_type == 5) {
      if (p.ens_prod == 2) p.var.setType(7);
      if (p.ens_prod == 11) p.var.setType(8);
    }
    if ((param == 191 || param == 192) && s.has(46, 9)) {
      int kind = o(47);
      float below = convIBMFloat(s.at(47, 4)), above = convIBMFloat(s.at(51, 4));
      if (kind >= 1 && kind <= 3) {
        p.var.setType(kind == 1 ? 9 : kind == 2 ? 10 : 11);
        if (kind != 2) p.var.val1 = below;
        if (kind != 1) p.var.val2 = above;
        GribParam prob = getVer1Param(1, p.source, p.param_ver, o(46));
        p.var.setInd(prob.ind);
        p.var.setAbbr(prob.name);
        p.var.setName(prob.lname);
        p.var.setUnits(prob.units);
      }
    }
  }
  lev_type = lev.toTypeCode();
  // Scaling and row geometry; a grid section sets the row direction again.
  dscale = d == 0 ? 1.0 : std::pow(10.0, -d);
  ydir = 1;
  xwest = xcols = false;
  xalt = 0;
  pole = version != 0 && ((grid_type >= 21 && grid_type <= 26) || (grid_type >= 61 && grid_type <= 64));
  bool south = grid_type == 23 || grid_type == 24 || grid_type == 26 || grid_type == 63 || grid_type == 64;
  lat = pole ? (south ? -90.0f : 0.0f) : 0.0f;
  moff = pdsOffset + s.size();
  bmoff_msg = 0;
  doff = dlen = 0;
  return 1;
}

bool GribFile::isPlaced1(int type) { return type == 0 || type == 1 || type == 3 || type == 5; }

bool GribFile::isHarmonic1(int type) { return type == 50 || type == 60 || type == 70 || type == 80; }

int GribFile::readGDB(DomainVal& d) {
  d.init();
  releaseField();
  grid_rep = -1;
  if (!(sect_flag & 128)) return 0;
  Block s;
  if (!sectionAt(moff, kGdsMin, s)) {
    Zol::outWarning("GRIB1 grid section at %" PRId64 " has an invalid length\n", gloc);
    return 0;
  }
  moff += s.size();
  auto o = [&s](int octet) { return int(s.u(octet - 1, 1)); };
  int nv = o(4), pvpl = o(5), rep = o(6);
  grid_rep = rep;
  // Spherical harmonic coefficients lie on no grid: the field is described without one, and its
  // coefficients are not read.
  if (isHarmonic1(rep)) return 1;
  int nx = int(s.u(6, 2)), ny = int(s.u(8, 2));
  if (ny > kMaxRows || ny < 1) {
    Zol::outWarning("NY too large\n");
    return 0;
  }
  // The list of points per row follows the vertical coordinates, when there are any.
  int64_t listAt = (pvpl != 0 && pvpl != 255) ? int64_t(pvpl) + 4 * int64_t(nv) : 0;
  bool thinned = listAt > 0 && (nx == 0xffff || nv == 0) && s.has(listAt - 1, 2 * int64_t(ny));
  if (thinned) {
    thin_val = new (std::nothrow) int[ny];
    if (!thin_val) return 0;
    thin = int(listAt);
    thin_n = ny;
    nx = 0;
    for (int i = 0; i < ny; i++) {
      thin_val[i] = int(s.u(listAt - 1 + 2 * i, 2));
      if (thin_val[i] > nx) nx = thin_val[i];
    }
  } else if (nx == 0xffff) {
    Zol::outWarning("GRIB1 thinned grid without its row list\n");
    return 0;
  }
  if (nx > kMaxRows || nx < 1) {
    Zol::outWarning("NX too large\n");
    return 0;
  }
  // Grids this reader does not place keep the order of the file's rows: without a map, a
  // scanning mode has no direction to give them.
  int scan = isPlaced1(rep) ? o(28) : 0;
  ydir = (scan & 64) ? 1 : -1;
  xwest = (scan & 128) != 0;
  xcols = (scan & 32) != 0;
  xalt = 0;
  if (thinned && (xwest || xcols)) {
    // Rows of different lengths are only read as rows from the west.
    Zol::outWarning("GRIB1 thinned grid with scanning mode %d is not read\n", scan);
    return 0;
  }
  d.nx = nx;
  d.ny = ny;
  float la1 = angle(s, 11), lo1 = angle(s, 14);
  // Latitude-longitude and Gaussian grids, plain or rotated, hold their last longitude in octets
  // 21-23; rows that go round the earth are spread round it.
  if (thinned && (rep == 0 || rep == 4 || rep == 10 || rep == 14)) thin_round = goesRound(lo1, angle(s, 21), nx);
  int res = o(17);
  if (rep == 0) {
    float la2 = angle(s, 18), lo2 = angle(s, 21);
    double dx, dy;
    if (res & 128) {
      dx = s.u(23, 2) / 1000.0;
      dy = s.u(25, 2) / 1000.0;
    } else {
      // Increments from the corners when the section does not give them.
      double span = xwest ? lo1 - lo2 : lo2 - lo1;
      if (span < 0) span += 360.0;
      dx = nx > 1 ? span / (nx - 1) : 0.0;
      dy = ny > 1 ? std::fabs(la2 - la1) / (ny - 1) : 0.0;
    }
    if (dx > 30 && grid_type >= 37 && grid_type <= 44) dx = 1.25;
    if (nx == 1) dx = dy;
    if (ny == 1) dy = dx;
    double west = xwest ? lo1 - (nx - 1) * dx : lo1;
    double clon = west + (nx - 1) * 0.5 * dx;
    while (clon > 180.0) clon -= 360.0;
    while (clon < -180.0) clon += 360.0;
    d.proj = DomainVal::LATLON;
    d.clat = float(la1 + (ny - 1) * ydir * 0.5 * dy);
    d.clon = float(clon);
    d.dx = float(dx);
    d.dy = float(dy);
    d.plat = 0.0f;
    d.plon = d.clon;
    Zol::outDebug(3, "Lat-Lon Grid\n");
    return 1;
  }
  if (rep == 1) {
    float la2 = angle(s, 18), lo2 = angle(s, 21);
    d.proj = DomainVal::MERC;
    Zol::outDebug(3, "Mercator Grid\n");
    // Di and Dj in metres along the latitude where the cylinder cuts the earth, on the sphere of
    // radius 6367.47 km or, with the resolution flag's value 64, the IAU 1965 ellipsoid. All ones
    // is missing; Dj lies in octets 32-34, which a section of 32 octets cuts short.
    uint32_t di = s.u(28, 3), dj = s.has(31, 3) ? s.u(31, 3) : 0xffffff;
    bool oblate = res & 64;
    // Rows Dj apart on the ellipsoid lie on its own Mercator plane, not the sphere's.
    d.ellipse = oblate;
    const double a = oblate ? kIau1965Major : kSphere1, b = oblate ? kIau1965Minor : kSphere1;
    const float latin = angle(s, 24);
    double step = di == 0xffffff ? 0.0 : mercatorStep(di, latin, a, b);
    double rowStep = dj == 0xffffff ? 0.0 : mercatorStep(dj, latin, a, b);
    // Di is kept in whole metres.
    const double slack = mercatorStep(0.5, latin, a, b);
    return cornersDomain(d, la1, lo1, la2, lo2, step, slack, rowStep) ? 1 : 0;
  }
  if (rep == 3 || rep == 5) {
    float lov = angle(s, 18);
    if (lov > 180) lov -= 360;
    bool southPole = o(27) & 128;
    d.plon = lov;
    d.plat = southPole ? -90.0f : 90.0f;
    if (rep == 3) {
      d.proj = DomainVal::LAMB;
      d.param[0] = angle(s, 29);
      d.param[1] = angle(s, 32);
      d.param[2] = 1.0f;
      Zol::outDebug(3, "Lambert Conformal Grid\n");
    } else {
      d.proj = DomainVal::PSTEREO;
      d.param[0] = southPole ? -60.0f : 60.0f;
      Zol::outDebug(3, "Polar Stereographic Grid\n");
    }
    d.dx = float(s.u(20, 3) / 100000.0);
    d.dy = float(s.u(23, 3) / 100000.0);
    if (!firstPointDomain(d, la1, lo1)) return 0;
    if (res & 64) sayPlacedOnSphere(1, rep, "the IAU 1965 ellipsoid (the oblate flag of octet 17)");
    return 1;
  }
  // Other grids: nx by ny points without a map position (the domain's projection unset), so that
  // nothing places them; reading them says so.
  pole = 0;
  return 1;
}

// The bad-value filter: the index of the value from which the rest of the field is missing, or -1.
// Jumps between neighbouring packed values larger than half the range are counted within each row
// over a ring of the last 20 values.
int64_t GribFile::badValueStart(const unsigned char* p, size_t n, const GribUnpack::Row* rows, int nx, int ny) {
  if (bad_max <= 0 || bpval <= 0) return -1;
  int64_t limit = int64_t(1) << (bpval - 1);
  if (lev_type == 6 || lev_type == 7 || lev_type >= 90) limit = int64_t(1) << bpval;
  bad_limit = int(limit > INT32_MAX ? INT32_MAX : limit);
  bad = 0;
  BitReader br(p, n);
  int64_t prev = -1, index = 0, point = 0;
  for (int i = 0; i < ny; i++) {
    int64_t cells = rows ? rows[i].count : nx;
    for (int& v : valid_data) v = 0;
    int test = 0;
    for (int64_t c = 0; c < cells; c++, point++) {
      if (bmb && !((bmb[point >> 3] >> (7 - (point & 7))) & 1)) continue;
      uint32_t x;
      if (!br.read(bpval, x)) return -1;
      int slot = test % NUM_VALID;
      valid_data[slot] = (test > 0 && prev >= 0 && std::llabs(prev - int64_t(x)) > limit) ? 1 : 0;
      int sum = 0;
      for (int v : valid_data) sum += v;
      if (sum > bad_max) {
        bad = 1;
        return index;
      }
      test++;
      prev = x;
      index++;
    }
  }
  return -1;
}

int GribFile::readBDB(Grid& g) {
  // Sections after the grid: the bit map (flag 64) and the binary data.
  int64_t off = moff;
  delete[] bmb;
  bmb = nullptr;
  bmlen = 0;
  if (sect_flag & 64) {
    Block b;
    if (!sectionAt(off, 6, b)) return notRead("GRIB1 bit map section has an invalid length");
    if (b.u(4, 2) != 0) return notRead("GRIB1 predefined bit map %u is not known", b.u(4, 2));
    bmlen = b.size() - 6;
    bmb = new (std::nothrow) unsigned char[bmlen > 0 ? bmlen : 1];
    if (!bmb) return 0;
    std::memcpy(bmb, b.at(6, bmlen), size_t(bmlen));
    off += b.size();
  }
  Block s;
  if (!sectionAt(off, kBdsHead, s)) return notRead("GRIB1 data section has an invalid length");
  int flags = int(s.u(3, 1));
  if (flags & (128 | 64 | 16)) {
    // Spherical harmonics, second-order packing, extra flags: not grid point simple packing.
    char kind[120];
    packingName(1, flags, kind, sizeof kind);
    return notRead("%s is not read", kind);
  }
  sfac = convScale(s.at(4, 2));
  ref = convIBMFloat(s.at(6, 4));
  // IBM floats reach 7.2e75; a reference beyond the range of float comes from a damaged octet and
  // would make every value of the field infinite.
  if (!std::isfinite(ref)) return notRead("GRIB1 reference value is beyond the range of float");
  bpval = int(s.u(10, 1));
  Zol::outDebug(3, "Bits per value: %d\n", bpval);
  if (bpval > 32) return notRead("GRIB1 data section of %d bits per value", bpval);

  int nx = g.getNx(), ny = g.getNy();
  if (!Limits::isSizeAllowed(nx, ny)) return 0;
  // Rows whose values do not fill nx cells.
  GribUnpack::Row* rows = nullptr;
  struct RowHolder {
    GribUnpack::Row* p = nullptr;
    ~RowHolder() { delete[] p; }
  } holder;
  bool special = grid_type == 50 || thin || pole || grid_type == 25 || grid_type == 26;
  if (special) {
    rows = holder.p = new (std::nothrow) GribUnpack::Row[ny];
    if (!rows) return 0;
    float rowLat = lat;
    float dy = g.getDy();
    for (int i = 0; i < ny; i++) {
      GribUnpack::Row& r = rows[i];
      if (grid_type == 50 && !(sect_flag & 128)) {
        int target = ny - 1 - i;  // stored from the southern row
        int m = target > 0 ? (target - 1) / 4 : 0;
        r.count = nx - 2 * m;
        r.first = m;
        r.mode = GribUnpack::Row::PLACE;
      } else if (thin) {
        r.count = i < thin_n ? thin_val[i] : 0;
        if (thin_round) r.mode = GribUnpack::Row::ROUND;
      } else {
        bool poleRow = pole && (rowLat == 90.0f || rowLat == -90.0f);
        if (poleRow) {
          r.count = 1;
        } else if (grid_type == 25 || grid_type == 26) {
          r.count = nx - 1;
          r.mode = GribUnpack::Row::WRAP;
        } else {
          r.count = nx;
        }
        rowLat += ydir * dy;
      }
    }
  }
  int64_t points = int64_t(nx) * ny;
  if (rows) {
    points = 0;
    for (int i = 0; i < ny; i++) points += rows[i].count;
  }
  int64_t values = points;
  if (bmb) {
    if (bmlen * 8 < points) return notRead("GRIB1 bit map shorter than the field");
    values = 0;
    for (int64_t j = 0; j < points; j++) values += (bmb[j >> 3] >> (7 - (j & 7))) & 1;
  }
  const unsigned char* packed = s.at(kBdsHead, s.size() - kBdsHead);
  size_t packedLen = size_t(s.size() - kBdsHead);
  // The values must be in the section before the grid is allocated for them.
  if (bpval > 0 && values > int64_t(packedLen) * 8 / bpval)
    return notRead("GRIB1 data section holds fewer than %" PRId64 " values", values);
  if (!g.allocData()) return 0;
  GribUnpack::Scale sc;
  sc.ref = ref;
  sc.binary = sfac;
  sc.decimal = dscale;
  if (!GribUnpack::simple(packed, packedLen, bpval, values, sc, g.getData()))
    return notRead("GRIB1 data section holds fewer than %" PRId64 " values", values);
  int64_t cut = badValueStart(packed, packedLen, rows, nx, ny);
  if (cut >= 0) {
    float* v = g.getData();
    for (int64_t i = cut; i < values; i++) v[i] = float(Const::MISS);
  }
  return placeValues(g, values, rows);
}

}  // namespace ZOL
