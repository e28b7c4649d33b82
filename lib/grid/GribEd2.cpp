// GRIB edition 2: the section walk of one field, and the identification, grid definition,
// product definition, data representation, bit map and data sections.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Limits.h"
#include "base/Zol.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"

namespace ZOL {

namespace {

constexpr int kMaxRows = 10000;
constexpr int kSectionHead = 5;

// Octet k of a section (counted from 1 as the WMO tables do).
uint32_t u(const Block& s, int octet, int n) { return s.u(octet - 1, n); }
int32_t sm(const Block& s, int octet, int n) { return s.sm(octet - 1, n); }

// A scaled value of a fixed surface or a probability limit: a factor octet and a 4-octet value,
// both sign and magnitude; missing when the value's first two octets or the factor are all ones.
float scaledValue(const Block& s, int factorOctet, int valueOctet) {
  if (u(s, valueOctet, 2) == 0xffff) return float(Const::MISS);
  int f = int(u(s, factorOctet, 1));
  if (f == 255) return float(Const::MISS);
  int factor = sm(s, factorOctet, 1);
  double v = sm(s, valueOctet, 4);
  return float(v * std::pow(10.0, -factor));
}

// A surface value in the unit of the system's level type: pascals become millibars, metres below
// ground centimetres, potential vorticity units of 10^-6.
float surfaceValue(int type, float v) {
  if (v == float(Const::MISS)) return v;
  switch (type) {
    case 100: case 108: return float(v / 100.0);
    case 106: return float(v * 100.0);
    case 109: return float(v * 1000000.0);
    default: return v;
  }
}

// Units 10, 11 and 12 (3, 6 and 12 hours) become hours.
void hoursUnit(int& unit, int64_t& a, int64_t& b) {
  int f = unit == 10 ? 3 : unit == 11 ? 6 : unit == 12 ? 12 : 0;
  if (!f) return;
  unit = ForeTime::HOUR;
  a *= f;
  b *= f;
}

int rangeKind(int process) {
  switch (process) {
    case 0: return ForeTime::AVG;
    case 1: return ForeTime::ACC;
    case 2: return ForeTime::MAX;
    case 3: return ForeTime::MIN;
    case 4: return ForeTime::DIFF;
    default: return ForeTime::RNG;
  }
}

double microDegrees(int32_t v) { return v * 1e-6; }

// The earth a grid section names (the shape octet and the radii after it): equatorial and polar
// radii in metres, equal for a sphere. False for a shape this reader does not know or radii the
// section leaves missing.
bool earthRadii(const Block& s, double& a, double& b) {
  auto scaled = [&s](int factorOctet, int valueOctet, double unit, double& out) {
    if (u(s, factorOctet, 1) == 0xff || u(s, valueOctet, 4) == 0xffffffffu) return false;
    out = u(s, valueOctet, 4) * std::pow(10.0, -sm(s, factorOctet, 1)) * unit;
    return out > 0 && std::isfinite(out);
  };
  switch (u(s, 15, 1)) {
    case 0: a = b = 6367470.0; return true;
    case 1:
      if (!scaled(16, 17, 1.0, a)) return false;
      b = a;
      return true;
    case 2: a = 6378160.0; b = 6356775.0; return true;         // IAU 1965
    case 3: return scaled(21, 22, 1000.0, a) && scaled(26, 27, 1000.0, b);  // axes in km
    case 4: a = 6378137.0; b = 6356752.314; return true;       // IAG-GRS80
    case 5: case 10: a = 6378137.0; b = 6356752.3142; return true;  // WGS84
    case 6: a = b = 6371229.0; return true;
    case 7: return scaled(21, 22, 1.0, a) && scaled(26, 27, 1.0, b);  // axes in m
    case 8: a = b = 6371200.0; return true;
    case 9: a = 6377563.396; b = 6356256.909; return true;     // OSGB 1936 (Airy 1830)
    default: return false;
  }
}

// The ellipsoid a grid section names, for warnings: "the WGS 84 ellipsoid (shape of the earth 5)"
// into out (n octets). False for a sphere, a shape this reader does not know or radii the section
// leaves missing.
bool ellipsoidName(const Block& s, char* out, int n) {
  double a = 0, b = 0;
  if (!earthRadii(s, a, b) || a == b) return false;
  const int shape = int(u(s, 15, 1));
  char axes[80];
  std::snprintf(axes, sizeof axes, "the ellipsoid of axes %.3f and %.3f km", a / 1000.0, b / 1000.0);
  const char* name = shape == 2 ? "the IAU 1965 ellipsoid"
                     : shape == 4 ? "the IAG-GRS80 ellipsoid"
                     : shape == 5 || shape == 10 ? "the WGS 84 ellipsoid"
                     : shape == 9 ? "the OSGB 1936 ellipsoid (Airy 1830)"
                     : axes;
  std::snprintf(out, size_t(n), "%s (shape of the earth %d)", name, shape);
  return true;
}

}  // namespace

// 1 a field's data section was reached and the field is described; 0 the field cannot be described
// (it is passed over, the walk stands after its data section); -1 the message ended without data.
int GribFile::walkSections() {
  bool found = false;
  bool pdsOk = true, drsOk = true;
  // Sections 4 to 7 come again for every field of a message: a field without its own data
  // representation section must not be unpacked by the previous field's.
  bool drsSeen = false;
  // The kind of the variable and the packing belong to each field.
  pdb.var.setType(0);
  drs_temp = -1;
  drs_fault = nullptr;
  // A grid section serves the fields after it in its own message only: the first field of a
  // message has no grid until the walk meets the message's own section 3. A message without one is
  // passed over wherever it lies, not placed on the grid of the message read before it.
  if (!pcont) {
    grid_ok = false;
    gds_temp = -1;
    grid_points = -1;
    dv.init();
    // Nor does a bit map: indicator 254 in a message that defined none names none.
    bm_defined = -1;
  }
  // The field has no bit map until its own section says which applies; the one defined last is
  // kept for a later field that names it again.
  bm_field = -1;
  bm_unknown = -1;
  if (bmb) {
    delete[] bm_kept;
    bm_kept = bmb;
    bm_kept_len = bmlen;
    bmb = nullptr;
    bmlen = 0;
  }
  // Sections are read from the file as the walk reaches them; the data section's body is not (the
  // message's last four octets are known to be "7777").
  while (moff >= 0 && moff + 4 <= size) {
    if (moff == size - 4) {
      sect = -1;
      break;
    }
    if (!hold(moff + 4)) break;
    if (std::memcmp(msg.data() + moff, "7777", 4) == 0) {
      sect = -1;
      break;
    }
    if (moff + kSectionHead > size || !hold(moff + kSectionHead)) break;
    slen = msg.u(moff, 4);
    sect = int(msg.u(moff + 4, 1));
    Zol::outDebug(3, "section: %d len: %" PRId64 "\n", sect, slen);
    if (slen < kSectionHead || moff + slen > size - 4) {
      Zol::outWarning("readSection: invalid length: %" PRId64 "\n", slen);
      cont = false;
      return -1;
    }
    int64_t here = moff;
    moff += slen;
    if (sect == 7) {
      doff = here;
      dlen = slen;
      dloc = gloc + here;
      found = true;
      break;
    }
    if (!hold(moff)) break;
    Block s = msg.part(here, slen);
    switch (sect) {
      case 1: readIDS(pdb, s); break;
      case 3: grid_ok = readGDS(dv, s) == 1; break;
      case 4: pdsOk = readPDS(pdb, s) == 1; break;
      case 5:
        drsOk = readDRS(s) == 1;
        drsSeen = true;
        break;
      case 6: readBMS(s); break;
      default: break;
    }
  }
  // Another section 1 to 7 after the data section: the message holds a further field (its header
  // is read, and with it the data section before it).
  cont = false;
  if (found && moff + kSectionHead <= size && hold(moff + kSectionHead) &&
      std::memcmp(msg.data() + moff, "7777", 4) != 0) {
    int next = int(msg.u(moff + 4, 1));
    cont = next >= 1 && next <= 7;
  }
  if (!found) return -1;
  if (!drsSeen)
    drs_fault = "GRIB2 field without a data representation section of its own";
  else if (drsOk)
    drs_fault = nullptr;
  if (!pdsOk) return 0;
  if (!grid_ok) {
    if (gds_temp >= 0 && !isPlaced2(gds_temp)) {
      char kind[120];
      gridName(2, gds_temp, kind, sizeof kind);
      notRead("%s is not read", kind);
    } else {
      notRead("GRIB2 field without a grid this reader knows passed over");
    }
    return 0;
  }
  return 1;
}

bool GribFile::isPlaced2(int gdsTemplate) {
  return gdsTemplate == 0 || gdsTemplate == 10 || gdsTemplate == 20 || gdsTemplate == 30;
}

bool GribFile::isUnpacked(int drsTemplate) {
  switch (drsTemplate) {
    case 0: case 2: case 3: case 40: case 40000: case 200: return true;
    default: return false;
  }
}

int GribFile::readIDS(GribPDB& p, const Block& s) {
  p.version = 2;
  p.source = int(u(s, 6, 2));
  p.dv.set(int(u(s, 13, 2)), int(u(s, 15, 1)), int(u(s, 16, 1)), int(u(s, 17, 1)), int(u(s, 18, 1)), 0.0f);
  p.grid_type = 0;
  p.sect_flag = 0;
  Zol::outDebug(3, "Identification section ver: %d src: %d init: %d/%2.2d/%2.2d-%2.2d:%2.2d:%2.2d\n", p.version,
                p.source, p.dv.year, p.dv.month, p.dv.day, p.dv.hour, p.dv.min, 0);
  return 1;
}

int GribFile::readGDS(DomainVal& d, const Block& s) {
  d.init();
  // The thinned rows belong to the grid replaced; the bit map defined last stays, for the fields
  // after this section that name it again.
  releaseGrid();
  int temp = int(u(s, 13, 2));
  gds_temp = temp;
  grid_points = s.has(0, 10) ? int64_t(u(s, 7, 4)) : -1;
  Zol::outDebug(2, "Grid description section %d\n", temp);
  if (!isPlaced2(temp)) {
    // Named by the walk, field by field, as it passes them over.
    grid_type = Const::MISS;
    return 0;
  }
  // The octets each template needs: through the scanning mode, or Latin2 for Lambert.
  int need = temp == 0 ? 72 : temp == 10 ? 72 : temp == 20 ? 65 : 73;
  if (!s.has(0, need)) {
    Zol::outWarning("GRIB2 grid section of template %d is too short\n", temp);
    grid_type = Const::MISS;
    return 0;
  }
  uint32_t nxRaw = u(s, 31, 4);
  int64_t nx = nxRaw, ny = u(s, 35, 4);
  int laOff = temp == 0 ? 47 : 39, loOff = temp == 0 ? 51 : 43;
  int32_t la1 = sm(s, laOff, 4), lo1 = sm(s, loOff, 4);
  // The grid number the system forms, so that fields on one grid compare equal in selectors.
  {
    int64_t a = std::llabs(int64_t(la1)) / 10000000;
    int64_t b = std::llabs(int64_t(lo1)) / 10000000;
    if (u(s, loOff, 1) & 0x80) b = 36 - b;
    if (u(s, laOff, 1) & 0x80) b += 36;
    int64_t c = 0;
    int32_t nxs = int32_t(nxRaw);
    if (temp == 0) {
      double l1 = microDegrees(lo1), l2 = microDegrees(sm(s, 60, 4));
      if (l1 > 180) l1 -= 360;
      if (l2 > 180) l2 -= 360;
      if (l1 >= l2) l2 += 360;
      if (nxs > 1) c = int64_t((l2 - l1) / (nxs - 1) * 10);
    } else {
      c = int32_t(u(s, 56, 4)) / 1000000;
    }
    int64_t n = int64_t(temp) * 1000000 + a * 1000000 + b * 10000 + int64_t(nxs / 10) * 100 + c;
    if (n > INT32_MAX || n < INT32_MIN) {
      Zol::outWarning("GRIB2 grid number %" PRId64 " does not fit\n", n);
      grid_type = Const::MISS;
    } else {
      grid_type = int(n);
    }
  }
  int scan = int(u(s, temp == 0 ? 72 : temp == 10 ? 60 : 65, 1));
  ydir = (scan & 64) ? 1 : -1;
  xwest = (scan & 128) != 0;
  xcols = (scan & 32) != 0;
  xalt = (scan & 16) ? 1 : 0;
  if (temp == 0 && nxRaw == 0xffffffffu) {
    // A thinned grid: the points of each row follow the template, in entries of octet 11's width.
    int width = int(u(s, 11, 1));
    if (ny < 1 || ny > kMaxRows || width < 1 || width > 4 || !s.has(72, ny * width)) {
      Zol::outWarning("GRIB2 thinned grid without a usable row list\n");
      return 0;
    }
    thin_val = new (std::nothrow) int[ny];
    if (!thin_val) return 0;
    thin = 1;
    thin_n = int(ny);
    nx = 0;
    for (int64_t i = 0; i < ny; i++) {
      uint32_t n = s.u(72 + i * width, width);
      if (n > uint32_t(kMaxRows) * 10) {
        Zol::outWarning("GRIB2 thinned row of %u points\n", n);
        return 0;
      }
      thin_val[i] = int(n);
      if (thin_val[i] > nx) nx = thin_val[i];
    }
    if (xwest || xcols || xalt) {
      Zol::outWarning("GRIB2 thinned grid with scanning mode %d is not read\n", scan);
      return 0;
    }
  }
  if (ny > kMaxRows && temp == 0) {
    Zol::outWarning("Grid too large: %" PRId64 "\n", ny);
    return 0;
  }
  if (!Limits::isSizeAllowed(nx, ny)) {
    Zol::outWarning("Grid too large: %" PRId64 " x %" PRId64 "\n", nx, ny);
    return 0;
  }
  d.nx = int(nx);
  d.ny = int(ny);
  double lat1 = microDegrees(la1), lon1 = microDegrees(lo1);
  if (lon1 > 180) lon1 -= 360;
  if (temp == 0) {
    Zol::outDebug(3, "3.0: Lat-Lon Grid\n");
    double lat2 = microDegrees(sm(s, 56, 4)), lon2 = microDegrees(sm(s, 60, 4));
    if (lon2 > 180) lon2 -= 360;
    if (thin) thin_round = goesRound(lon1, lon2, int(nx));
    double span = xwest ? lon1 - lon2 : lon2 - lon1;
    if (span < 0 || (span == 0 && nx > 1)) span += 360;
    double dx = nx > 1 ? span / double(nx - 1) : 0;
    double dy = ny > 1 ? std::fabs(lat2 - lat1) / double(ny - 1) : 0;
    if (nx == 1) dx = ny > 1 ? dy : 1;
    if (ny == 1) dy = dx > 0 ? dx : 1;
    double west = xwest ? lon1 - span : lon1;
    double clon = west + span / 2;
    while (clon > 180) clon -= 360;
    while (clon < -180) clon += 360;
    d.proj = DomainVal::LATLON;
    d.plat = 0.0f;
    d.plon = float(clon);
    d.clon = float(clon);
    d.clat = float((lat1 + lat2) / 2);
    d.dx = float(dx);
    d.dy = float(dy);
    return 1;
  }
  if (temp == 10) {
    Zol::outDebug(3, "3.10: Mercator Grid\n");
    double lat2 = microDegrees(sm(s, 52, 4)), lon2 = microDegrees(sm(s, 56, 4));
    if (lon2 > 180) lon2 -= 360;
    d.proj = DomainVal::MERC;
    // Di and Dj in millimetres along LaD, the latitude where the cylinder cuts the earth; all ones is
    // missing.
    uint32_t di = u(s, 65, 4), dj = u(s, 69, 4);
    double a = 0, b = 0, step = 0, slack = 0, rowStep = 0;
    if (earthRadii(s, a, b)) {
      // Rows Dj apart on an ellipsoid lie on its own Mercator plane, not the sphere's.
      d.ellipse = b < a;
      const double lad = microDegrees(sm(s, 48, 4));
      if (di != 0xffffffffu) step = mercatorStep(di / 1000.0, lad, a, b);
      if (dj != 0xffffffffu) rowStep = mercatorStep(dj / 1000.0, lad, a, b);
      slack = mercatorStep(0.0005, lad, a, b);  // half a millimetre, Di's unit
    }
    return cornersDomain(d, float(lat1), float(lon1), float(lat2), float(lon2), step, slack, rowStep);
  }
  double lov = microDegrees(sm(s, 52, 4));
  if (lov > 180) lov -= 360;
  bool southPole = u(s, 64, 1) & 128;
  d.plon = float(lov);
  d.plat = southPole ? -90.0f : 90.0f;
  d.dx = float(u(s, 56, 4) * 1e-8);
  d.dy = float(u(s, 60, 4) * 1e-8);
  if (temp == 20) {
    Zol::outDebug(3, "3.20: Polar Stereographic Grid\n");
    d.proj = DomainVal::PSTEREO;
    d.param[0] = float(microDegrees(sm(s, 48, 4)));
  } else {
    Zol::outDebug(3, "3.30: Lambert Conformal Grid\n");
    d.proj = DomainVal::LAMB;
    d.param[0] = float(microDegrees(sm(s, 66, 4)));
    d.param[1] = float(microDegrees(sm(s, 70, 4)));
    d.param[2] = 1.0f;
  }
  if (!firstPointDomain(d, float(lat1), float(lon1))) return 0;
  char earth[160];
  if (ellipsoidName(s, earth, sizeof earth)) sayPlacedOnSphere(2, temp, earth);
  return 1;
}

int GribFile::readPDS(GribPDB& p, const Block& s) {
  int temp = int(u(s, 8, 2));
  Zol::outDebug(2, "Product description section %d\n", temp);
  bool known = temp == 0 || temp == 1 || temp == 2 || temp == 5 || temp == 8 || temp == 9 || temp == 11 ||
               temp == 12 || temp == 50008;
  static const int kMinLength[] = {34, 37, 36, 47, 58, 70, 61, 60};
  int need = 34;
  switch (temp) {
    case 1: need = kMinLength[1]; break;
    case 2: need = kMinLength[2]; break;
    case 5: need = kMinLength[3]; break;
    case 8: need = kMinLength[4]; break;
    case 9: need = kMinLength[5]; break;
    case 11: need = kMinLength[6]; break;
    case 12: need = kMinLength[7]; break;
    case 50008: need = 11; break;
    default: break;
  }
  if (!known || !s.has(0, need)) {
    Zol::outWarning("************* Unknown PDS Temp: %d *************\n", temp);
    return 0;
  }
  int cat = int(u(s, 10, 1)), num = int(u(s, 11, 1));
  setVariable(p.var, getVer2Param(p.source, discipline, cat, num));
  p.ens = 0;
  if (temp == 50008) {
    p.level.init();
    p.level.set(Level::SFC, 0.0f);
    p.fore.init();
    p.fore.set(ForeTime::ANAL, ForeTime::MINUTE, 0.0f, float(Const::MISS));
    return 1;
  }
  int process = int(u(s, 12, 1));
  p.model = int(u(s, 14, 1));
  int unit = int(u(s, 18, 1));
  int64_t fore = u(s, 19, 4), len = 0;
  // Level: each surface converted by its own type.
  int t1 = int(u(s, 23, 1)), t2 = int(u(s, 29, 1));
  float v1 = surfaceValue(t1, scaledValue(s, 24, 25));
  float v2 = surfaceValue(t2, scaledValue(s, 30, 31));
  p.level.init();
  if (t2 == 255)
    p.level.set(t1, v1, Level::NONE, float(Const::MISS));
  else
    p.level.set(t1, v1, t2, v2);
  Zol::outDebug(4, "Level type: %d %d - val: %f %f\n", t1, t2, v1, v2);
  // Forecast time.
  p.fore.init();
  int64_t dummy = 0;
  int fu = unit;
  hoursUnit(fu, fore, dummy);
  p.fore.set(ForeTime::FORE, fu, float(fore), float(Const::MISS));
  auto statistical = [&](int processOctet, int lengthOctet) {
    int proc = int(u(s, processOctet, 1));
    if (proc > 4) return;
    int64_t f = u(s, 19, 4), l = u(s, lengthOctet, 4);
    int un = unit;
    hoursUnit(un, f, l);
    p.fore.set(rangeKind(proc), un, float(f), float(f + l));
  };
  auto probability = [&]() {
    int ptype = int(u(s, 37, 1));
    int kind = -1;
    if (process == 4 && ptype <= 2) kind = ptype == 0 ? 9 : ptype == 1 ? 10 : 11;
    if ((process == 5 || process == 2) && ptype <= 2) kind = ptype == 0 ? 1 : ptype == 1 ? 2 : 5;
    if (process == 2 && (ptype == 3 || ptype == 4)) kind = ptype == 3 ? 4 : 3;
    Zol::outDebug(3, "Prob type: %d %d\n", process, ptype);
    if (kind < 0) return;
    p.var.setType(kind);
    p.var.val1 = scaledValue(s, 38, 39);
    p.var.val2 = scaledValue(s, 43, 44);
  };
  switch (temp) {
    case 1:
    case 11: {
      int ens = int(u(s, 35, 1)), member = int(u(s, 36, 1));
      p.var.setType(6);
      p.var.val1 = float(ens == 2 ? -member : member);
      if (temp == 11) statistical(50, 53);
      break;
    }
    case 2:
    case 12: {
      int code = int(u(s, 35, 1));
      if (code == 1) p.var.setType(7);
      if (code == 2) p.var.setType(8);
      if (temp == 12) statistical(49, 52);
      break;
    }
    case 5: probability(); break;
    case 9: {
      probability();
      statistical(60, 63);
      DateVal end;
      end.set(int(u(s, 48, 2)), int(u(s, 50, 1)), int(u(s, 51, 1)), int(u(s, 52, 1)), int(u(s, 53, 1)),
              float(u(s, 54, 1)));
      p.fore.setEnd(end);
      break;
    }
    case 8: {
      int proc = int(u(s, 47, 1));
      int64_t f = u(s, 19, 4);
      len = u(s, 50, 4);
      int un = unit;
      if (proc == 255 && un == 1 && len > 10000) {
        // The length is not given: from the end of the overall interval.
        Date end(int(u(s, 35, 2)), int(u(s, 37, 1)), int(u(s, 38, 1)), int(u(s, 39, 1)), int(u(s, 40, 1)),
                 float(u(s, 41, 1)));
        Date refd(p.dv);
        if (end.isSet() && refd.isSet()) len = (end.getSeconds() - refd.getSeconds()) / 3600 - f;
      }
      hoursUnit(un, f, len);
      p.fore.set(rangeKind(proc), un, float(f), float(f + len));
      Zol::outDebug(4, "Time type: %d unit: %d - val: %" PRId64 " %" PRId64 "\n", proc, un, f, len);
      break;
    }
    default: break;
  }
  Zol::outDebug(3, "Var ind: %d type: %d val: %f %f\n", p.var.ind, p.var.type, p.var.val1, p.var.val2);
  return 1;
}

// 0 when the field's values cannot be unpacked by it: drs_fault says why.
int GribFile::readDRS(const Block& s) {
  drs_fault = "GRIB2 data representation section is too short";
  if (!s.has(0, 11)) return 0;
  data_pnts = u(s, 6, 4);
  drs_temp = int(u(s, 10, 2));
  Zol::outDebug(2, "Data representation section %d\n", drs_temp);
  // A reference value that is no finite number (a damaged exponent) would turn every value of the
  // field into NaN or infinity and pass for a field: the field is refused.
  auto scaling = [&]() {
    ref = convIEEEFloat(s.at(11, 4));
    sfac = std::ldexp(1.0, sm(s, 16, 2));
    dscale = std::pow(10.0, -sm(s, 18, 2));
    if (std::isfinite(ref)) return true;
    drs_fault = "GRIB2 reference value is not a finite number";
    return false;
  };
  switch (drs_temp) {
    case 0:
      if (!s.has(0, 21)) return 0;
      if (!scaling()) return 0;
      num_bits = int(u(s, 20, 1));
      data_type = int(u(s, 21, 1));
      return 1;
    case 2:
    case 3:
      if (!s.has(0, drs_temp == 3 ? 49 : 47)) return 0;
      if (!scaling()) return 0;
      num_bits_gref = int(u(s, 20, 1));
      data_type = int(u(s, 21, 1));
      split_method = int(u(s, 22, 1));
      miss_type = int(u(s, 23, 1));
      num_group = u(s, 32, 4);
      ref_gwidth = int(u(s, 36, 1));
      num_bits_gwidth = int(u(s, 37, 1));
      ref_glen = u(s, 38, 4);
      inc_glen = int(u(s, 42, 1));
      last_glen = u(s, 43, 4);
      num_bits_glen = int(u(s, 47, 1));
      order = drs_temp == 3 ? int(u(s, 48, 1)) : 0;
      spat_bytes = drs_temp == 3 ? int(u(s, 49, 1)) : 0;
      return 1;
    case 40:
    case 40000:
      if (!s.has(0, 20)) return 0;
      if (!scaling()) return 0;
      bpval = int(u(s, 20, 1));
      return 1;
    case 200: {
      if (!s.has(0, 17)) return 0;
      num_bits = int(u(s, 12, 1));
      max_val = int(u(s, 13, 2));
      int levels = int(u(s, 15, 2));
      int scale = int(u(s, 17, 1));
      dscale = std::pow(10.0, -scale);
      delete[] map;
      map = nullptr;
      num_map = 0;
      if (!s.has(17, int64_t(levels) * 2)) return 0;
      map = new (std::nothrow) float[levels > 0 ? levels : 1];
      if (!map) {
        drs_fault = "GRIB2 run length levels cannot be held";
        return 0;
      }
      num_map = levels;
      for (int i = 0; i < levels; i++) map[i] = float(s.u(17 + 2 * i, 2) * dscale);
      return 1;
    }
    default:
      // Named when the field's values are read.
      drs_fault = "GRIB2 data template is not unpacked";
      return 0;
  }
}

int GribFile::readBMS(const Block& s) {
  if (!s.has(0, 6)) return 0;
  int indicator = int(u(s, 6, 1));
  bm_field = indicator;
  if (indicator == 254) {
    // The bit map defined last in the message, by a field with one of its own: a field that went
    // without one (255) defined none. Whether there is one, and whether it fits this field's grid,
    // is said when the values are read.
    Zol::outDebug(3, "Bit Map Section0-reuse: %d\n", indicator);
    if (bm_defined > 0) bm_unknown = bm_defined;
    if (bm_defined == 0 && bm_kept) {
      bmb = bm_kept;
      bmlen = bm_kept_len;
      bm_kept = nullptr;
      bm_kept_len = 0;
    }
    return 1;
  }
  if (indicator == 255) return 1;  // no bit map; the one defined before stays kept
  delete[] bmb;
  bmb = nullptr;
  bmlen = 0;
  delete[] bm_kept;
  bm_kept = nullptr;
  bm_kept_len = 0;
  bm_defined = indicator;
  bm_points = grid_points;
  if (indicator != 0) {
    bm_unknown = indicator;  // the field cannot be placed: said when its values are read
    return 0;
  }
  int64_t n = s.size() - 6;
  if (n <= 0) return 1;
  bmb = new (std::nothrow) unsigned char[n];
  if (!bmb) return 0;
  std::memcpy(bmb, s.at(6, n), size_t(n));
  bmlen = n;
  return 1;
}

int GribFile::readDS(Grid& g) {
  Zol::outDebug(3, "Data section %" PRId64 "\n", doff);
  if (drs_fault) return notRead("%s", drs_fault);
  if (bm_unknown >= 0) return notRead("GRIB2 predefined bit map %d is not known", bm_unknown);
  if (bm_field == 254 && bm_defined < 0)
    return notRead("GRIB2 field takes bit map 254 but its message defines none before it");
  // A bit map holds one bit for each point of the grid it was defined on.
  if (bm_field == 254 && bm_points != grid_points) {
    if (bm_points < 0)
      return notRead("GRIB2 bit map defined before the message's grid section does not fit this field's grid of "
                     "%" PRId64 " points", grid_points);
    return notRead("GRIB2 bit map defined before, for a grid of %" PRId64 " points, does not fit this field's grid "
                   "of %" PRId64 " points", bm_points, grid_points);
  }
  if (doff <= 0) return 0;
  int nx = g.getNx(), ny = g.getNy();
  if (!Limits::isSizeAllowed(nx, ny)) return 0;
  int64_t points = int64_t(nx) * ny;
  struct RowHolder {
    GribUnpack::Row* p = nullptr;
    ~RowHolder() { delete[] p; }
  } rows;
  if (thin) {
    if (thin_n != ny) return 0;
    rows.p = new (std::nothrow) GribUnpack::Row[ny];
    if (!rows.p) return 0;
    points = 0;
    for (int i = 0; i < ny; i++) {
      rows.p[i].count = thin_val[i];
      if (thin_round) rows.p[i].mode = GribUnpack::Row::ROUND;
      points += thin_val[i];
    }
  }
  int64_t values = data_pnts;
  if (!bmb && values > points) values = points;  // extra values have no cell
  if (values > points) return notRead("GRIB2 field holds more values than cells");
  const unsigned char* body = msg.data() + doff + kSectionHead;
  size_t bodyLen = size_t(dlen - kSectionHead);
  // What the message holds must cover the cells before they are allocated: a bit map of every
  // cell, or a value for every cell, as many as the packed octets can carry.
  if (bmb ? bmlen * 8 < points : (drs_temp != 200 && values < points))
    return notRead("GRIB2 field of %" PRId64 " cells holds %" PRId64 " values%s", points, values,
                   bmb ? " and a shorter bit map" : "");
  // Only a template this reader unpacks may have its cells allocated (a message can reach here with
  // the template of an earlier, refused section).
  bool fits = isUnpacked(drs_temp);
  if (drs_temp == 0) fits = num_bits <= 0 || values <= int64_t(bodyLen) * 8 / num_bits;
  GribUnpack::Complex c;
  if (drs_temp == 2 || drs_temp == 3) {
    c.numGroups = num_group;
    c.refBits = num_bits_gref;
    c.widthRef = ref_gwidth;
    c.widthBits = num_bits_gwidth;
    c.lengthRef = ref_glen;
    c.lengthInc = inc_glen;
    c.lastLength = last_glen;
    c.lengthBits = num_bits_glen;
    c.missType = miss_type;
    c.order = order;
    c.extraBytes = spat_bytes;
    // The groups' lengths and widths are walked first: a few hundred octets can name groups of
    // hundreds of millions of values that the section does not hold.
    fits = GribUnpack::complexFits(body, bodyLen, c, values);
  }
  if ((drs_temp == 40 || drs_temp == 40000) && bpval > 0 && bodyLen > 0)
    fits = GribUnpack::jpeg2000Points(body, bodyLen) == values;
  if (!fits) return notRead("GRIB2 data section of template %d cannot hold its %" PRId64 " values", drs_temp, values);
  if (!g.allocData()) return 0;
  GribUnpack::Scale sc;
  sc.ref = ref;
  sc.binary = sfac;
  sc.decimal = dscale;
  float* v = g.getData();
  int ok = 0;
  switch (drs_temp) {
    case 0:
      ok = GribUnpack::simple(body, bodyLen, num_bits, values, sc, v);
      break;
    case 2:
    case 3:
      ok = GribUnpack::complex(body, bodyLen, c, values, sc, v);
      break;
    case 40:
    case 40000:
      Zol::outDebug(3, "7.40 JPEG2000 data compression\n");
      if (bpval == 0 || bodyLen == 0)
        ok = GribUnpack::simple(body, bodyLen, 0, values, sc, v);
      else
        ok = GribUnpack::jpeg2000(body, bodyLen, values, sc, v);
      break;
    case 200: {
      Zol::outDebug(3, "Template 7.200\n");
      GribUnpack::RunLength r;
      r.bits = num_bits;
      r.maxLevel = max_val;
      r.levels = map;
      r.numLevels = num_map;
      values = points;
      ok = GribUnpack::runLength(body, bodyLen, r, values, v);
      break;
    }
    default:
      break;
  }
  if (!ok) return notRead("GRIB2 data section of template %d could not be unpacked", drs_temp);
  int placed = placeValues(g, values, rows.p);
  if (placed != 1) return placed;
  Zol::outDebug(4, "Grid read: %" PRId64 "\n", values);
  return 1;
}

}  // namespace ZOL
