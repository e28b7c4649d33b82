// Grid geometry shared by both editions: the predefined edition 1 grids, and the centre of a
// projected grid from its first point or its corners.
#include <cinttypes>
#include <cmath>
#include <initializer_list>

#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/EarthPoint.h"
#include "geo/Point.h"
#include "grid/GribFile.h"

namespace ZOL {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Predefined {
  int grid;
  int proj;
  float clat, clon, dx, dy;
  int nx, ny;
};

// NCEP's predefined grids that messages may name without a grid section.
const Predefined kGrids[] = {
    {21, DomainVal::LATLON, 45, 90, 5, 2.5f, 37, 37},       {22, DomainVal::LATLON, 45, -90, 5, 2.5f, 37, 37},
    {23, DomainVal::LATLON, -45, 90, 5, 2.5f, 37, 37},      {24, DomainVal::LATLON, -45, -90, 5, 2.5f, 37, 37},
    {25, DomainVal::LATLON, 45, 180, 5, 5, 73, 19},         {26, DomainVal::LATLON, -45, 180, 5, 5, 73, 19},
    {37, DomainVal::LATLON, 45, 15, 1.25f, 1.25f, 73, 73},  {38, DomainVal::LATLON, 45, 105, 1.25f, 1.25f, 73, 73},
    {39, DomainVal::LATLON, 45, -165, 1.25f, 1.25f, 73, 73}, {40, DomainVal::LATLON, 45, -75, 1.25f, 1.25f, 73, 73},
    {41, DomainVal::LATLON, -45, 15, 1.25f, 1.25f, 73, 73}, {42, DomainVal::LATLON, -45, 105, 1.25f, 1.25f, 73, 73},
    {43, DomainVal::LATLON, -45, -165, 1.25f, 1.25f, 73, 73}, {44, DomainVal::LATLON, -45, -75, 1.25f, 1.25f, 73, 73},
    {50, DomainVal::LATLON, 40, -96.25f, 2.5f, 1.25f, 36, 33},
    {61, DomainVal::LATLON, 45, 90, 2, 2, 91, 46},          {62, DomainVal::LATLON, 45, -90, 2, 2, 91, 46},
    {63, DomainVal::LATLON, -45, 90, 2, 2, 91, 46},         {64, DomainVal::LATLON, -45, -90, 2, 2, 91, 46},
    {211, DomainVal::LAMB, 40.607f, -100.553f, 0.8127f, 0.8127f, 93, 65},
    {212, DomainVal::LAMB, 40.606f, -100.554f, 0.4063f, 0.4063f, 185, 129},
    {215, DomainVal::LAMB, 40.607f, -100.553f, 0.2032f, 0.2032f, 369, 257},
    {218, DomainVal::LAMB, 40.568f, -100.645f, 0.1219f, 0.1219f, 614, 428},
};

}  // namespace

// 1 for a grid of the table; 0 (d cleared) for any other number, which names no grid this reader
// knows.
int GribFile::setDomain(int n, DomainVal& d) {
  d.init();
  for (const Predefined& g : kGrids) {
    if (g.grid != n) continue;
    d.proj = g.proj;
    d.clat = g.clat;
    d.clon = g.clon;
    d.dx = g.dx;
    d.dy = g.dy;
    d.nx = g.nx;
    d.ny = g.ny;
    if (g.proj == DomainVal::LAMB) {
      d.plon = -95.0f;
      d.param[0] = 25.0f;
      d.param[1] = 25.0f;
      d.param[2] = 1.0f;
    }
    return 1;
  }
  return 0;
}

// The projection and cell sizes of d are set; its centre is the first point moved by half the
// grid's extent, east and in the row direction.
int GribFile::firstPointDomain(DomainVal& d, float la1, float lo1) {
  Domain dom;
  d.clat = la1;
  d.clon = lo1;
  dom.set(d);
  EarthPoint first(la1, lo1);
  Point p;
  if (!dom.tran(first, p)) {
    Zol::outWarning("GRIB grid: first point %g %g not on the projection\n", la1, lo1);
    return 0;
  }
  double xoff = (d.nx - 1) / 2.0 * d.dx * (xwest ? -1 : 1);
  double yoff = (d.ny - 1) * ydir / 2.0 * d.dy;
  Point c(float(p.x + xoff), float(p.y + yoff));
  EarthPoint e;
  if (!dom.tran(c, e)) return 0;
  d.clat = e.lat;
  d.clon = e.lon;
  return 1;
}

// The system places Lambert conformal and polar stereographic grids on its sphere whatever earth
// the message names, as the producers of grids on a sphere do; on an ellipsoid their points lie
// some kilometres from where it puts them (a few tenths of a cell on grids a few thousand
// kilometres wide). Said with the first such grid of a file, not with every field.
void GribFile::sayPlacedOnSphere(int edition, int code, const char* earth) {
  if (sphere_said) return;
  sphere_said = true;
  char kind[120];
  gridName(edition, code, kind, sizeof kind);
  Zol::outWarning("GRIB message at %" PRId64 ": %s on %s is placed on the sphere of radius %.2f km, its points "
                  "some kilometres from where the ellipsoid puts them (said once for the file)\n",
                  gloc, kind, earth, Domain::earth_rad * 100.0);
}

bool GribFile::goesRound(double lo1, double lo2, int nx) {
  if (nx < 2) return false;
  double span = std::fmod(lo2 - lo1, 360.0);
  if (span < 0) span += 360.0;
  double step = span / (nx - 1);
  // Longitudes written in millidegrees miss the turn by a little; a tenth of a step tells a grid
  // that goes round from one a column short or long.
  return step > 0 && std::fabs(span + step - 360.0) <= 0.1 * step;
}

double GribFile::mercatorStep(double di, double latTrue, double a, double b) {
  if (!(di > 0) || !(a > 0) || !(b > 0) || !std::isfinite(di) || !std::isfinite(a) || !std::isfinite(b))
    return 0;
  const double phi = latTrue * kPi / 180.0, c = std::cos(phi), s = std::sin(phi);
  if (!std::isfinite(phi) || !(c > 1e-9)) return 0;
  // The parallel's radius on the ellipsoid is a cos(phi) / sqrt(1 - e^2 sin^2 phi); on a sphere
  // (b = a) the root is 1.
  const double e2 = 1.0 - (b / a) * (b / a);
  const double w = 1.0 - e2 * s * s;
  if (!(w > 0)) return 0;
  const double step = di * std::sqrt(w) / (a * c) * 180.0 / kPi;
  return std::isfinite(step) ? step : 0;
}

// Mercator: the two corners projected; the cells divide the distance between them. The grid runs
// from its first point in the scanning direction to its last, however long the arc: the last
// longitude is taken that way from the first (by whole turns), and the reference longitude and the
// centre the corners are projected about are the middle of that arc, so that both corners lie
// within half a turn of it and neither is taken the short way round.
//
// A last longitude on the first's meridian (within a millidegree, by whole turns) says nothing of
// the width by itself: the grid has none, or goes once round the earth. Di along the latitude of
// true scale tells them apart: when the columns, Di apart, make a turn (nx of them, the last one's
// neighbour the first; or nx - 1 steps, the last column a whole turn on from the first) the grid
// goes round. Di is stored rounded (edition 1 in whole metres, edition 2 in millimetres), and over
// thousands of steps its rounding alone misses the turn by a good part of a column: the turn is
// made when the steps miss it by no more than a tenth of a step (longitudes and increments written
// loosely) and what Di's rounding (slack: the degrees half its unit spans) adds up to over them.
// The columns of a grid that goes round stand Di apart from the first when they make the turn
// within the tenth of a step; one that makes it only through Di's rounding has the columns the turn
// divided by its steps, Di before it was rounded, so that its last column lies on the first one's
// meridian or is its neighbour. Otherwise the grid runs from the first longitude to the last; when
// these are the same, the columns stand Di apart (the last longitude lost in the rounding of its
// millidegrees, or a grid longer than a turn), and without a usable Di the grid has no width and is
// refused. Rows whose last latitude is the first's stand Dj (rowStep) apart the same way.
int GribFile::cornersDomain(DomainVal& d, float la1, float lo1, float la2, float lo2, double step, double slack,
                            double rowStep) {
  double span = std::fmod(xwest ? double(lo1) - lo2 : double(lo2) - lo1, 360.0);
  if (span < 0) span += 360.0;
  const bool sameMeridian = d.nx > 1 && (span < 1e-3 || span > 360.0 - 1e-3);
  bool byStep = false;
  if (sameMeridian && step > 0) {
    if (!(slack >= 0) || !std::isfinite(slack)) slack = 0;
    // The steps that miss the turn least: nx columns or nx - 1 steps (both fit a grid fine enough
    // that Di's rounding is worth a step).
    double best = -1, bestMiss = 0;
    for (double k : {double(d.nx), double(d.nx - 1)}) {
      const double miss = std::fabs(k * step - 360.0);
      if (miss <= 0.1 * step + k * slack && (best < 0 || miss < bestMiss)) {
        best = k;
        bestMiss = miss;
      }
    }
    if (best > 0) {
      byStep = true;
      if (bestMiss > 0.1 * step) step = 360.0 / best;
    } else if (span == 0) {
      byStep = true;
    }
  }
  if (d.nx > 1 && span == 0 && !byStep) {
    Zol::outWarning("GRIB Mercator grid of %d columns from longitude %g to %g has no width\n", d.nx, lo1, lo2);
    return 0;
  }
  if (byStep) span = (d.nx - 1) * step;
  double mid = double(lo1) + (xwest ? -span : span) / 2;
  mid = std::fmod(mid, 360.0);
  if (mid > 180.0) mid -= 360.0;
  if (mid <= -180.0) mid += 360.0;
  Domain dom;
  d.plat = 0.0f;
  d.plon = float(mid);
  d.clat = la1;
  d.clon = float(mid);
  d.dx = d.dy = 1.0f;
  dom.set(d);
  EarthPoint a(la1, lo1), b(la2, lo2);
  Point pa, pb;
  if (!dom.tran(a, pa) || !dom.tran(b, pb)) return 0;
  // The plane's width of a degree of longitude, had from a quarter turn; the plane is conformal, so
  // a step along the meridian is as long as the same step along the parallel.
  EarthPoint m(la1, float(mid)), q(la1, float(mid + 90.0));
  Point pm, pq;
  if (!dom.tran(m, pm) || !dom.tran(q, pq)) return 0;
  const double perDegree = std::fabs(pq.x - pm.x) / 90.0;
  if (byStep) {
    // Corners near half a turn from the middle, where the plane may put either on either side:
    // they are placed half the arc before and after it.
    const double half = perDegree * span / 2, dir = xwest ? -1.0 : 1.0;
    pa.x = float(pm.x - dir * half);
    pb.x = float(pm.x + dir * half);
  }
  if (d.ny > 1 && pb.y == pa.y) {
    // The last latitude the first's (rows a few metres apart, lost in the rounding of their
    // millidegrees): the rows stand Dj apart in the scanning direction.
    if (!(rowStep > 0)) {
      Zol::outWarning("GRIB Mercator grid of %d rows from latitude %g to %g has no height\n", d.ny, la1, la2);
      return 0;
    }
    pb.y = float(pa.y + ydir * perDegree * rowStep * (d.ny - 1));
  }
  float wx = std::fabs(pb.x - pa.x), wy = std::fabs(pb.y - pa.y);
  d.dx = d.nx > 1 ? wx / (d.nx - 1) : wy / (d.ny > 1 ? d.ny - 1 : 1);
  d.dy = d.ny > 1 ? wy / (d.ny - 1) : d.dx;
  Point c((pa.x + pb.x) / 2, (pa.y + pb.y) / 2);
  EarthPoint e;
  if (!dom.tran(c, e)) return 0;
  d.clat = e.lat;
  d.clon = e.lon;
  return 1;
}

}  // namespace ZOL
