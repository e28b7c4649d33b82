// AREA navigations as map domains: the area's pixels become the domain's grid points.
#include <cmath>
#include <cstring>

#include "base/Limits.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "image/AreaFile.h"

namespace ZOL {

namespace {

constexpr double kAngleUnit = 1e4;         // RECT, MSAT and MOLL angles are in 1/10000 degree
constexpr float kMsatDistance = 421.64f;   // the geostationary view's default satellite distance
constexpr float kGvarDistance = 421.643f;  // the satellite distance of the GVAR model
constexpr double kMsatStep = 0.0529848;    // MSAT plane units per pixel of a 2500-pixel disc
constexpr double kMsatCell = 0.0264924;    // MSAT plane units per full-resolution pixel
constexpr double kSounderScale = 10;       // sounder images count tenths of a sounder pixel

// The four characters "KMPP" in either byte order of the word that holds them.
bool isKmpp(int w) {
  uint32_t v = uint32_t(w);
  unsigned char b[4];
  memcpy(b, &v, 4);
  return memcmp(b, "KMPP", 4) == 0 || memcmp(b, "PPMK", 4) == 0;
}

double dms(const AreaNav& nav, int n) { return AreaNav::fromDddmmss(nav.word(n)); }

double tenThousandths(const AreaNav& nav, int n) { return nav.word(n) / kAngleUnit; }

int noDomain(const char* type, const char* why) {
  Zol::outWarning("AreaFile: %s navigation: %s: the image has no domain\n", type, why);
  return 0;
}

}  // namespace

// Places the plane point (x, y) of the area's centre pixel on the earth: the centre of the domain.
int AreaFile::mapDomain(DomainVal& v, double x, double y) {
  Domain d;
  d.set(v);
  EarthPoint centre;
  if (!d.tran(Point(float(x), float(y)), centre) || centre.lat == Const::MISS)
    return noDomain(nav_type, "the image centre lies off the map");
  v.clat = centre.lat;
  v.clon = centre.lon;
  return 1;
}

int AreaFile::calcDomain(DomainVal& v) {
  v.init();
  Zol::outMessage(8, "Area Nav: %s\n", nav_type);
  if (dir.lres == 0 || dir.eres == 0) return noDomain(nav_type, "a resolution of 0");
  if (!Limits::isSizeAllowed(dir.esiz, dir.lsiz)) return noDomain(nav_type, "no image size");
  // The centre of the grid in full-resolution image coordinates: the first pixel is at the
  // upper-left corner coordinates, the others follow at the resolution steps. The navigations place
  // image coordinates in the plane directly, so the domain is placed by its centre rather than by its
  // first pixel, which for a full disc or a whole-globe map lies off the earth.
  const double L = dir.lcor + double(dir.lres) * (double(dir.lsiz) - 1) / 2;
  const double E = dir.ecor + double(dir.eres) * (double(dir.esiz) - 1) / 2;
  const double R = Domain::earth_rad;
  v.nx = int(dir.esiz);
  v.ny = int(dir.lsiz);
  const AreaNav& n = nav;
  double x, y;  // the centre in the plane
  double cell;  // plane units per full-resolution line and element

  if (strncmp(nav_type, "PS", 2) == 0) {
    if (n.word(7) == 0) return noDomain(nav_type, "a planet radius of 0");
    v.proj = DomainVal::PSTEREO;
    v.plat = n.word(11) == 0 ? 90.0f : float(dms(n, 11));
    v.plon = float(-dms(n, 6));
    v.param[0] = float(dms(n, 4));
    cell = double(n.word(5)) * R / n.word(7);  // spacing at the standard latitude over the radius
    x = (E - n.word(3)) * cell;
    y = -(L - n.word(2)) * cell;
  } else if (strcmp(nav_type, "LAMB") == 0) {
    if (n.word(8) == 0) return noDomain(nav_type, "a planet radius of 0");
    v.proj = DomainVal::LAMB;
    v.plat = n.word(12) == 0 ? 90.0f : float(dms(n, 12));
    v.plon = float(-dms(n, 7));
    v.param[0] = float(dms(n, 4));
    v.param[1] = float(dms(n, 5));
    cell = double(n.word(6)) * R / n.word(8);
    x = (E - n.word(3)) * cell;
    y = -(L - n.word(2)) * cell;
  } else if (strcmp(nav_type, "MERC") == 0) {
    if (n.word(7) == 0) return noDomain(nav_type, "a planet radius of 0");
    // The spacing holds at the standard latitude (word 4); the plane is true to scale at the
    // equator, where cells are wider by 1 / cos of that latitude.
    double scale = std::cos(dms(n, 4) * M_PI / 180);
    if (scale < 1e-6) return noDomain(nav_type, "a standard latitude at a pole");
    v.proj = DomainVal::MERC;
    v.plat = 0;
    v.plon = float(-dms(n, 6));
    cell = double(n.word(5)) * R / n.word(7) / scale;
    x = (E - n.word(3)) * cell;
    y = -(L - n.word(2)) * cell;
  } else if (strcmp(nav_type, "RECT") == 0) {
    // Word 6 is the latitude step per line, word 7 the longitude step per element; longitudes
    // count positive west, the plane's east.
    double lineStep = tenThousandths(n, 6), elemStep = tenThousandths(n, 7);
    if (lineStep == 0 || elemStep == 0) return noDomain(nav_type, "a spacing of 0");
    v.proj = DomainVal::LATLON;
    v.plat = 0;
    v.plon = 0;
    double lon = -tenThousandths(n, 5) + (E - n.word(4)) * elemStep;
    double lat = tenThousandths(n, 3) + (n.word(2) - L) * lineStep;
    Domain d;
    d.set(v);
    EarthPoint centre;
    d.tran(Point(float(lon), float(lat)), centre);
    v.clat = centre.lat;
    v.clon = centre.lon;
    v.plon = centre.lon;
    v.dx = float(elemStep * dir.eres);
    v.dy = float(lineStep * dir.lres);
    return 1;
  } else if (strcmp(nav_type, "MSAT") == 0) {
    // Meteosat spins about its north-south axis: a line is one turn east-west at an elevation that
    // steps north-south from line to line, the y sweep (GOES scans the other way round).
    v.proj = DomainVal::SAT;
    v.plat = 0;
    v.plon = float(-tenThousandths(n, 7));
    v.param[0] = kMsatDistance;
    v.param[1] = 1;
    v.ellipse = true;
    x = (E * -0.5 + 1250.5) * kMsatStep;
    y = (n.word(6) - (L * 0.5 + n.word(5) - n.word(4))) * kMsatStep;
    v.dx = float(dir.eres * kMsatCell);
    v.dy = float(dir.lres * kMsatCell);
    return mapDomain(v, x, y);
  } else if (strcmp(nav_type, "MOLL") == 0) {
    if (n.word(4) == 0) return noDomain(nav_type, "a scale word of 0");
    double s = isKmpp(n.word(15)) ? n.word(7) * 0.7071 / 1000 / (n.word(4) * 380.344) : n.word(4) * 0.62 / 1000;
    if (s == 0 || !std::isfinite(s)) return noDomain(nav_type, "a scale of 0");
    v.proj = DomainVal::MOLL;
    v.plat = 0;
    v.plon = float(-tenThousandths(n, 5));
    // Lines run southward, like those of every other navigation.
    x = (E - n.word(3)) * s;
    y = -(L - n.word(2)) * s;
    cell = s;
  } else if (strcmp(nav_type, "GVAR") == 0) {
    EarthPoint sub;
    gvar.getSubPoint(sub);
    v.proj = DomainVal::SAT;
    v.plat = sub.lat;
    v.plon = sub.lon;
    v.param[0] = kGvarDistance;
    v.param[1] = 1;
    // The GOES mirror steps north-south first and scans east-west inside that tilted plane: the
    // elevation and scan angles of the model are the plane's y and x in the x sweep.
    v.param[2] = DomainVal::SWEEP_X;
    v.ellipse = true;
    // Sounder images count tenths of a sounder pixel.
    double unit = gvar.getInstrument() == Gvar::SOUNDER ? kSounderScale : 1;
    v.dx = float(gvar.getScanDelta() / unit * dir.eres * kGvarDistance);
    v.dy = float(gvar.getElevDelta() / unit * dir.lres * kGvarDistance);
    SatPoint middle;
    middle.set(float(L), float(E));
    EarthPoint centre;
    if (!gvar.tran(middle, centre))
      return noDomain(nav_type, "the image centre lies off the earth");
    v.clat = centre.lat;
    v.clon = centre.lon;
    return 1;
  } else {
    return 0;
  }

  if (!std::isfinite(cell) || cell == 0) return noDomain(nav_type, "a spacing of 0");
  if (!mapDomain(v, x, y)) return 0;
  v.dx = float(cell * dir.eres);
  v.dy = float(cell * dir.lres);
  return 1;
}

}  // namespace ZOL
