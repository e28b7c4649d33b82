// Domain record handling: set-up, derived values, grid and plane, position tests, view operations
// and the domain text. The projection formulas live in DomainProj.cpp.
#include "geo/Domain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/Const.h"
#include "base/Limits.h"
#include "base/String.h"
#include "geo/Points.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;

// Default geostationary distance (100 km from the earth's centre) and its powers as the record keeps them.
constexpr float kSatRad = 421.64f;
constexpr float kSatRad2 = 177780.3f;
constexpr float kSatRad4 = 3.1605834e10f;
constexpr float kSatRad4Init = 3.1605832e10f;
constexpr float kSat2Earth2 = 173712.23f;
constexpr float kSat2Earth2Init = 173720.94f;
constexpr double kEarthMaj2 = 4068.063;  // equatorial radius squared

// Limits of the text fields a domain text holds.
constexpr int kNamePartSize = 112;  // 111 characters
constexpr int kProjNameSize = 40;   // 39 characters

// Largest grid a domain can be scaled to (the cap on allocations of grids and images).
constexpr double kMaxCells = double(Limits::kMaxCells);

bool isMap(int proj) { return proj >= Domain::PSTEREO && proj <= Domain::SAT; }

}  // namespace

Domain::Domain() { init(); }

int Domain::init() {
  DomainVal::init();
  limits.init();
  view.init();
  sat_rad = kSatRad;
  sat_rad2 = kSatRad2;
  sat_rad4 = kSatRad4Init;
  sat2_earth2 = kSat2Earth2Init;
  earth_sat_ratio = kMiss;
  earth_ratio = 0.99664718f;
  earth_ratio2 = 0.9933056f;
  tlat1 = 30;
  tlat2 = 60;
  xfactor = mult = yfactor = scale = kMiss;
  centre_turn = 0;
  turn_columns = 0;
  return 1;
}

int Domain::set(const DomainVal& v) {
  proj = v.proj;
  clat = v.clat;
  clon = v.clon;
  plat = v.plat == kMiss ? v.clat : v.plat;
  plon = v.plon == kMiss ? v.clon : v.plon;
  dx = v.dx;
  dy = v.dy;
  nx = v.nx;
  ny = v.ny;
  for (int i = 0; i < kParams; i++) param[i] = v.param[i];
  ellipse = v.ellipse;
  return setParam();
}

int Domain::set(const char* text) {
  init();
  if (!text) return 0;
  // The full form: name part, then centre, grid size and cells. The name part must fit its field
  // whole: a cut one would lose parameters silently.
  char namePart[kNamePartSize] = "";
  float cla = kMiss, clo = kMiss, ddx = kMiss, ddy = kMiss;
  int nnx = Const::MISS, nny = Const::MISS;
  int n = std::sscanf(text, "%111[^,],%f,%f,%d,%d,%f,%f", namePart, &cla, &clo, &nnx, &nny, &ddx, &ddy);
  if (n != 7 && n != 1) return 0;
  size_t nameLen = std::strcspn(text, ",");
  if (std::strlen(namePart) != nameLen) return 0;

  char name[kProjNameSize] = "";
  float v[5] = {kMiss, kMiss, kMiss, kMiss, kMiss};
  bool ell = std::strstr(namePart, ":e") != nullptr;
  if (namePart[0] == ':') {
    // No name (a code without a written name): the fields start at once.
    std::sscanf(namePart, ell ? ":e:%f:%f:%f:%f:%f" : ":%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
  } else {
    const char* format = ell ? "%39[^:]:e:%f:%f:%f:%f:%f" : "%39[^:]:%f:%f:%f:%f:%f";
    if (std::sscanf(namePart, format, name, &v[0], &v[1], &v[2], &v[3], &v[4]) < 1) return 0;
    if (std::strlen(name) != std::strcspn(namePart, ":")) return 0;
  }

  // Numbers such as "nan" and "inf" scan, but no domain has them.
  const float all[] = {cla, clo, ddx, ddy, v[0], v[1], v[2], v[3], v[4]};
  for (float f : all)
    if (!std::isfinite(f)) return 0;

  proj = getProj(name);
  ellipse = ell;
  plat = v[0];
  plon = v[1];
  param[0] = v[2];
  param[1] = v[3];
  param[2] = v[4];
  clat = cla;
  clon = clo;
  nx = nnx;
  ny = nny;
  dx = ddx;
  dy = ddy;
  return setParam();
}

int Domain::set(int nnx, int nny) {
  proj = XY;
  clat = clon = 0;
  plat = plon = kMiss;
  dx = dy = 1;
  nx = nnx;
  ny = nny;
  return setParam();
}

int Domain::set(EarthPoint& first, EarthPoint& second, int nnx, int nny) {
  // The cell sizes divide by the gaps between first and last row and column.
  if (nnx < 2 || nny < 2) return 0;
  Point a, b;
  if (!tran(first, a) || !tran(second, b) || a.x == kMiss || b.x == kMiss) return 0;
  double ddx = (double(b.x) - a.x) / (nnx - 1);
  double ddy = (double(a.y) - b.y) / (nny - 1);
  if (ddx == 0 || ddy == 0) return 0;
  EarthPoint c;
  Point mid(float((double(a.x) + b.x) / 2), float((double(a.y) + b.y) / 2));
  if (!tran(mid, c) || c.lat == kMiss) return 0;
  nx = nnx;
  ny = nny;
  dx = float(ddx);
  dy = float(ddy);
  clat = c.lat;
  clon = c.lon;
  return setParam();
}

int Domain::setFromFirst(EarthPoint& first, float stepx, float stepy, int nnx, int nny) {
  if (nnx < 1 || nny < 1 || stepx == 0 || stepy == 0 || !std::isfinite(stepx) || !std::isfinite(stepy)) return 0;
  Point p;
  if (!tran(first, p) || p.x == kMiss || !std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
  Point mid(p.x + float(nnx - 1) / 2.0f * stepx, p.y + float(nny - 1) / 2.0f * stepy);
  EarthPoint c;
  if (!tran(mid, c) || c.lat == kMiss) return 0;
  nx = nnx;
  ny = nny;
  dx = std::fabs(stepx);
  dy = std::fabs(stepy);
  clat = c.lat;
  clon = c.lon;
  return setParam();
}

DomainVal Domain::get() const { return DomainVal(*this); }

int Domain::setParam() {
  if (plat == kMiss) plat = clat;
  if (plon == kMiss) plon = clon;
  if (proj == PSTEREO) {
    tlat1 = plat < 0 ? -60 : 60;
    if (param[0] != kMiss) tlat1 = param[0];
  }
  if (proj == LAMB) {
    // A southern cone mirrors the northern one, its default standard latitudes included.
    tlat1 = plat < 0 ? -30 : 30;
    tlat2 = plat < 0 ? -60 : 60;
    if (param[0] != kMiss) {
      tlat1 = param[0];
      // Without a second standard latitude the cone touches at the first.
      tlat2 = param[1] != kMiss ? param[1] : param[0];
    }
  }
  if (proj == SAT) {
    if (param[0] != kMiss) {
      double h = param[0];
      sat_rad = param[0];
      sat_rad2 = float(h * h);
      sat_rad4 = float(h * h * h * h);
      sat2_earth2 = float(h * h - kEarthMaj2);
    } else {
      sat_rad = kSatRad;
      sat_rad2 = kSatRad2;
      sat_rad4 = kSatRad4;
      sat2_earth2 = kSat2Earth2;
    }
  }
  xfactor = kMiss;
  earth_sat_ratio = kMiss;
  view.set(0, 0, 1, 1);
  return setLimits();
}

int Domain::setLimits() {
  setCentreTurn();
  turn_columns = countTurnColumns();
  Exact c;
  if (proj == XP) {
    // The scaled plane is scaled about the lower-left limit, which these limits define: its centre
    // is taken as it stands.
    c.set(clat, clon);
  } else {
    EarthPoint centre(clat, clon);
    planeOf(centre, c);
  }
  if (c.a == kMiss || c.b == kMiss || nx == Const::MISS || ny == Const::MISS || dx == kMiss || dy == kMiss) {
    limits.init();
    return 1;
  }
  // Sizes come from texts and files: the extent is taken in double, where any int count fits.
  double hw = (double(nx) - 1) * 0.5 * double(dx);
  double hh = (double(ny) - 1) * 0.5 * double(dy);
  origin_x = c.a - hw;
  origin_y = c.b + hh;
  limits.xmin = float(origin_x);
  limits.xmax = float(c.a + hw);
  limits.ymin = float(c.b - hh);
  limits.ymax = float(origin_y);
  return 1;
}

// The exact origin while the limits are the ones setLimits() made (a caller may set them itself).
bool Domain::exactOrigin(double& x, double& y) const {
  if (limits.xmin == kMiss || float(origin_x) != limits.xmin || float(origin_y) != limits.ymax) return false;
  x = origin_x;
  y = origin_y;
  return true;
}

int Domain::getLimits(Rect& r) const {
  r = limits;
  return 1;
}

int Domain::setView(const Rect& r) {
  view = r;
  return 1;
}

float Domain::getVert() const { return limits.ymax - limits.ymin; }

int Domain::printLimits() const {
  std::printf("(%f,%f)-(%f,%f)\n", limits.xmin, limits.ymin, limits.xmax, limits.ymax);
  return 1;
}

int Domain::tran(const GridPoint& g, Point& p) const {
  if (g.gx == kMiss || g.gy == kMiss || limits.xmin == kMiss || dx == kMiss || dy == kMiss) {
    p.set(kMiss, kMiss);
    return 0;
  }
  p.set(float(limits.xmin + double(g.gx) * dx), float(limits.ymax - double(g.gy) * dy));
  return 1;
}

int Domain::tran(const Point& p, GridPoint& g) const {
  if (p.x == kMiss || p.y == kMiss || limits.xmin == kMiss || dx == kMiss || dy == kMiss || dx == 0 ||
      dy == 0) {
    g.set(kMiss, kMiss);
    return 0;
  }
  double u = double(p.x) - limits.xmin;
  if (proj == LATLON) {
    if (u < -360)
      u += 360;
    else if (u > 360)
      u -= 360;
  }
  g.set(float(u / dx), float((double(limits.ymax) - p.y) / dy));
  return 1;
}

int Domain::tran(EarthPoint& e, GridPoint& g) const {
  double gx = kMiss, gy = kMiss;
  cellOfPlace(e, gx, gy);
  g.set(float(gx), float(gy));
  return 1;
}

int Domain::tran(const GridPoint& g, EarthPoint& e) const {
  // A missing coordinate stays missing rather than becoming a cell.
  if (g.gx == kMiss || g.gy == kMiss) {
    e.set(kMiss, kMiss);
    return 1;
  }
  placeOfCell(g.gx, g.gy, e);
  return 1;
}

int Domain::placeOfCell(double gx, double gy, EarthPoint& e) const {
  double x0 = 0, y0 = 0;
  bool ready = dx != kMiss && dy != kMiss && std::isfinite(gx) && std::isfinite(gy);
  if (!isMap(proj) || !ready || !exactOrigin(x0, y0)) {
    Point p;
    GridPoint g{float(gx), float(gy)};
    tran(g, p);
    tran(p, e);
    return e.lat != kMiss && e.lon != kMiss;
  }
  double x = x0 + gx * dx, y = y0 - gy * dy;
  if (!std::isfinite(float(x)) || !std::isfinite(float(y))) {
    e.set(kMiss, kMiss);
    return 0;
  }
  return placeOfPlane(x, y, e);
}

int Domain::cellOfPlace(EarthPoint& e, double& gx, double& gy) const {
  double x0 = 0, y0 = 0;
  Exact p;
  bool ready = dx != kMiss && dy != kMiss && dx != 0 && dy != 0;
  if (!isMap(proj) || !ready || !exactOrigin(x0, y0)) {
    Point q;
    GridPoint g;
    tran(e, q);
    tran(q, g);
    gx = g.gx;
    gy = g.gy;
    return g.gx != kMiss && g.gy != kMiss;
  }
  planeOf(e, p);
  if (p.a == kMiss || p.b == kMiss) {
    gx = gy = kMiss;
    return 0;
  }
  double u = p.a - x0;
  if (proj == LATLON) {
    if (u < -360)
      u += 360;
    else if (u > 360)
      u -= 360;
  }
  gx = u / dx;
  gy = (y0 - p.b) / dy;
  return 1;
}

int Domain::tran(int corner, Point& p) const {
  switch (corner) {
    case 0: p.set(limits.xmin, limits.ymax); return 1;
    case 1: p.set(limits.xmax, limits.ymax); return 1;
    case 2: p.set(limits.xmin, limits.ymin); return 1;
    case 3: p.set(limits.xmax, limits.ymin); return 1;
    case 4: tranCenter(p); return 1;
    default: return 0;
  }
}

int Domain::tran(int corner, GridPoint& g) const {
  if (corner < 0 || corner > 4) return 0;
  Point p;
  tran(corner, p);
  tran(p, g);
  return 1;
}

int Domain::tran(int corner, EarthPoint& e) const {
  if (corner < 0 || corner > 4) return 0;
  if (corner == 4) {
    e.set(clat, clon);
    return 1;
  }
  Point p;
  tran(corner, p);
  tran(p, e);
  return 1;
}

int Domain::tranCenter(Point& p) const {
  EarthPoint c(clat, clon);
  return tran(c, p);
}

bool Domain::within(const Point& p) const { return withinExt(p, 0); }

bool Domain::within(EarthPoint& e) const { return withinExt(e, 0); }

bool Domain::withinExt(const Point& p, float n) const {
  if (proj == Const::MISS) return true;
  double ex = double(n) * dx, ey = double(n) * dy;
  return p.x >= limits.xmin - ex && p.x <= limits.xmax + ex && p.y >= limits.ymin - ey &&
         p.y <= limits.ymax + ey;
}

bool Domain::withinExt(EarthPoint& e, float n) const {
  if (proj == Const::MISS) return true;
  Point p;
  // A point the projection cannot show is outside whatever the extent.
  if (!tran(e, p) || p.x == kMiss) return false;
  return withinExt(p, n);
}

int Domain::where(const Point& p) const {
  if (proj == Const::MISS) return 0;
  int col = p.x < limits.xmin ? 0 : (p.x > limits.xmax ? 2 : 1);
  int row = p.y > limits.ymax ? 0 : (p.y < limits.ymin ? 2 : 1);
  return row * 3 + col + 1;
}

int Domain::where(EarthPoint& e) const {
  if (proj == Const::MISS) return 0;
  Point p;
  if (!tran(e, p) || p.x == kMiss) return 0;  // no position for a point the projection cannot show
  return where(p);
}

int Domain::adjust(Point& p) const {
  if (p.x == kMiss) return 0;
  float turn = float(planeTurn());
  float half = turn / 2;
  if (half == 0) return 0;
  if (p.x > half) {
    p.x -= turn;
    return -1;
  }
  if (p.x < -half) {
    p.x += turn;
    return 1;
  }
  return 0;
}

int Domain::adjust(Points& list) const {
  int first = 0;
  for (int i = 0; i < list.num; i++) {
    Point p(list.x[i], list.y[i]);
    int r = adjust(p);
    list.x[i] = p.x;
    if (i == 0) first = r;
  }
  return first;
}

int Domain::scaleSize(int nnx, int nny) {
  // Square cells over the current extent: both the old and the new sizes divide.
  if (nnx < 2 || nny < 2 || nx < 2 || ny < 2 || dx == kMiss || dy == kMiss) return 0;
  double w = (nx - 1) * double(dx);
  double h = (ny - 1) * double(dy);
  if (w == 0) return 0;
  double d = double(nny - 1) / (nnx - 1) > h / w ? w / (nnx - 1) : h / (nny - 1);
  if (d == 0) return 0;
  dx = dy = float(d);
  nx = nnx;
  ny = nny;
  // The limits stay; whether the columns make a turn goes with nx and dx.
  turn_columns = countTurnColumns();
  return 1;
}

int Domain::scaleGrid(float f) {
  if (!(f > 0) || !std::isfinite(f) || nx < 2 || ny < 2 || dx == kMiss || dy == kMiss) return 0;
  double kx = std::floor((nx - 1) * double(f));
  double ky = std::floor((ny - 1) * double(f));
  if (kx + 1 > kMaxCells || ky + 1 > kMaxCells || (kx + 1) * (ky + 1) > kMaxCells) return 0;
  int ix = int(kx), iy = int(ky);
  dx = float((nx - 1) * double(dx) / (ix + 1 > 1 ? ix : 1));
  nx = ix + 1 < 2 ? 2 : ix + 1;
  dy = float((ny - 1) * double(dy) / (iy + 1 > 1 ? iy : 1));
  ny = iy + 1 < 2 ? 2 : iy + 1;
  turn_columns = countTurnColumns();
  return 1;
}

int Domain::pan(const Point& p) {
  EarthPoint c;
  if (!tran(p, c) || c.lat == kMiss) return 0;
  clat = c.lat;
  clon = c.lon;
  return setLimits();
}

int Domain::zoom(const Point& p, float f) {
  if (!(f > 0) || !std::isfinite(f)) return 0;
  EarthPoint c;
  if (!tran(p, c) || c.lat == kMiss) return 0;
  clat = c.lat;
  clon = c.lon;
  dx /= f;
  dy /= f;
  return setLimits();
}

int Domain::toString(String& out) const { return writeText(out, true); }

int Domain::print() const {
  String text;
  writeText(text, true);
  std::printf("%s\n", text.get());
  return 1;
}

int Domain::getProj(const char* name) {
  if (!name) return -1;
  // Tested in this order, each word against the start of the name; the first that holds decides.
  static const struct {
    const char* word;
    int code;
    bool whole;
  } words[] = {
      {"ll", LATLON, false},   {"lat", LATLON, false},   {"polar", PSTEREO, false}, {"ps", PSTEREO, false},
      {"sat", SAT, false},     {"lambaz", LAMBAZ, false}, {"lamb", LAMB, false},      {"lc", LAMB, false},
      {"la", LAMBAZ, false},   {"az", LAMBAZ, false},    {"gn", GNOM, false},       {"or", ORTHO, false},
      {"mo", MOLL, false},     {"me", MERC, false},      {"pix", PIXEL, false},     {"xy", XY, false},
      {"xlogy", XLOGP, false}, {"xlogp", XLOGP, false},  {"cat", CAT, false},       {"skewt", SKEWT, false},
      {"ema", EMA, false},     {"teph", TEPH, false},    {"rteph", RTEPH, false},   {"therm", SKEWT, false},
      {"stuve", STUVE, false}, {"hodo", POLAR, false},   {"vert", XLOGP, false},    {"xp", XP, true},
      {"zoom", ZOOM, false},   {"size", SIZE, false},    {"miss", Const::MISS, true},
  };
  for (const auto& w : words) {
    bool hit = w.whole ? strcasecmp(name, w.word) == 0 : strncasecmp(name, w.word, std::strlen(w.word)) == 0;
    if (hit) return w.code;
  }
  return -1;
}

bool Domain::compare(const Domain& a, const Domain& b) { return DomainVal::compare(a, b); }

bool Domain::compareProj(const Domain& a, const Domain& b) { return DomainVal::compareProj(a, b); }

}  // namespace ZOL
