/*
 * Holds one map domain as plain values and turns it into text. The constructor marks every value
 * missing through init(), and since the fields are public, nothing here checks what is put in them
 * later. writeText() builds the colon-and-comma form behind both toString() and print(), while
 * appendOldLine() adds a blank-separated line to text the caller already has. compare() extends
 * compareProj() with centre, cells and grid size.
 */
#include "geo/DomainVal.h"

#include <cstdio>
#include <string>

#include "base/Const.h"
#include "base/String.h"

namespace ZOL {

DomainVal::DomainVal() { init(); }

int DomainVal::init() {
  proj = Const::MISS;
  plat = plon = Const::MISS;
  for (float& p : param) p = Const::MISS;
  clat = clon = Const::MISS;
  dx = dy = Const::MISS;
  nx = ny = Const::MISS;
  ellipse = false;
  return 1;
}

float DomainVal::getAspect() const {
  // Missing sizes are caught too, since -9999 is below 2, and the divisor cannot be zero.
  // Intervals are counted, not points: 101 by 51 gives 100 / 50 = 2.
  if (nx < 2 || ny < 2) return Const::MISS;  // a single row or column has no aspect
  return float(nx - 1) / float(ny - 1);
}

// Values must match exactly, without tolerance; two missing fields are equal because both hold
// -9999.
bool DomainVal::compare(const DomainVal& a, const DomainVal& b) {
  return compareProj(a, b) && a.clat == b.clat && a.clon == b.clon && a.dx == b.dx && a.dy == b.dy &&
         a.nx == b.nx && a.ny == b.ny;
}

bool DomainVal::compareProj(const DomainVal& a, const DomainVal& b) {
  if (a.proj != b.proj || a.plat != b.plat || a.plon != b.plon || a.ellipse != b.ellipse) return false;
  for (int i = 0; i < kParams; i++)
    if (a.param[i] != b.param[i]) return false;
  return true;
}

const char* DomainVal::projName(int code) {
  switch (code) {
    case PSTEREO: return "pstereo";
    case LATLON: return "latlon";
    case MERC: return "merc";
    case LAMB: return "lamb";
    case ORTHO: return "ortho";
    case GNOM: return "gnom";
    case MOLL: return "moll";
    case LAMBAZ: return "lambaz";
    case SAT: return "sat";
    case PIXEL: return "pixel";
    case XY: return "xy";
    case XZ: return "xz";
    // Codes 23, 25 and 51 are written with names that read back as themselves ("polar" would
    // read back as polar stereographic).
    case XP: return "xp";
    case XLOGP: return "xlogp";
    case POLAR: return "hodo";
    case CAT: return "cat";
    case SKEWT: return "skewt";
    case STUVE: return "stuve";
    case EMA: return "ema";
    case TEPH: return "teph";
    case RTEPH: return "rteph";
    case ZOOM: return "zoom";
    case SIZE: return "size";
    default: return "";
  }
}

int DomainVal::writeText(String& out, bool nameDiagrams) const {
  // Each number is formatted on its own into a buffer that holds any float, and the whole text goes
  // into the growable String, so values of any magnitude are written in full.
  char num[64];
  std::string text;
  if (nameDiagrams || (proj != TEPH && proj != RTEPH)) text = projName(proj);
  if (ellipse) text += ":e";
  // A missing field still writes its colon, so later ones keep their position: with none set, the
  // text begins "latlon:::::,".
  const float fields[5] = {plat, plon, param[0], param[1], param[2]};
  for (float v : fields) {
    text += ':';
    if (v != Const::MISS) {
      std::snprintf(num, sizeof num, "%f", v);
      text += num;
    }
  }
  // From here on there is no empty form: a missing value is written as the number -9999. Grid size
  // precedes cell size, the reverse of appendOldLine().
  std::snprintf(num, sizeof num, ",%f", clat);
  text += num;
  std::snprintf(num, sizeof num, ",%f", clon);
  text += num;
  std::snprintf(num, sizeof num, ",%d,%d", nx, ny);
  text += num;
  std::snprintf(num, sizeof num, ",%f", dx);
  text += num;
  std::snprintf(num, sizeof num, ",%f", dy);
  text += num;
  out.copy(text.c_str());
  return 1;
}

int DomainVal::toString(String& out) const { return writeText(out, true); }

int DomainVal::appendOldLine(String& out) const {
  const float miss = float(Const::MISS);
  switch (proj) {
    case PSTEREO:
      // The longitude is written only when set and different from the centre's: -98 for both gives
      // plain "PS ".
      if (plon != miss && plon != clon)
        out.aprintf("PS:%f ", plon);
      else
        out.append("PS ");
      break;
    case LATLON: out.append("LL "); break;
    case MERC: out.append("ME "); break;
    case LAMB:
      // The first parameter alone selects the long form; other fields still missing are then
      // written as -9999.000000.
      if (param[0] != miss)
        out.aprintf("LC:%f:%f:%f:%f:%f ", plat, plon, param[0], param[1], param[2]);
      else if (plon != miss)
        out.aprintf("LC:%f ", plon);
      else
        out.append("LC ");
      break;
    default: break;
  }
  out.aprintf("%f %f %f %f %d %d\n", clat, clon, dx, dy, nx, ny);
  return 1;
}

int DomainVal::print() const {
  String text;
  writeText(text, false);
  std::printf("%s\n", text.get());
  return 1;
}

}  // namespace ZOL
