// Map projections: the forward (earth to plane) and inverse (plane to earth) transforms of every
// projection code, their cached constants, and the operations built on them.
//
// Maps agree with PROJ on the same sphere (radius 63.7122, one plane unit 100 km): polar
// stereographic, Mercator (also on the ellipsoid), Lambert conformal (one or two standard latitudes,
// either hemisphere), orthographic, gnomonic, Lambert azimuthal equal-area, Mollweide (at 1/sqrt(2)
// of the usual scale) and the geostationary view with either sweep (also on the ellipsoid).
#include <cmath>

#include "base/Calc.h"
#include "base/Const.h"
#include "geo/Domain.h"
#include "geo/Points.h"

namespace ZOL {

namespace {

constexpr float kMiss = Const::MISS;
constexpr double kPi = M_PI;
constexpr double kDeg = M_PI / 180.0;  // degrees to radians, in full precision
constexpr double R = Domain::earth_rad;
constexpr double kA = Domain::earth_maj;
constexpr double kB = Domain::earth_min;
constexpr double kEcc = 0.08181917;   // eccentricity of the ellipsoid
constexpr double kEcc2 = 0.006694376;  // its square
constexpr double kKappa = 0.286;      // potential temperature exponent, as Calc uses it
constexpr double kRatio2 = (kB / kA) * (kB / kA);  // squared ratio of the polar and equatorial radii

// Longitudes beyond ten turns are no longitudes: they are refused rather than wrapped.
constexpr double kMaxLongitude = 3600;

// A longitude brought into -180..180 by whole turns, without looping.
double wrap180(double lon) {
  if (lon >= -180 && lon <= 180) return lon;
  lon = std::fmod(lon, 360.0);
  if (lon > 180) lon -= 360;
  if (lon < -180) lon += 360;
  return lon;
}

bool isMap(int proj) { return proj >= Domain::PSTEREO && proj <= Domain::SAT; }

// The plane x of the latitude-longitude and Mercator planes grows with the longitude without end,
// and a domain's columns lie within half a turn of its centre, which need not be within half a turn
// of the reference longitude (a geographic image from 160E to 200E keeps the reference 0, a global
// grid from 0 to 360 may too). turn is a longitude east of the reference and centre the centre's,
// both in -180..180 degrees; the answer is the same longitude in the turn about the centre, so a
// point of the domain lands in its column. With the centre on the reference nothing moves.
double inCentreTurn(double turn, double centre) {
  if (turn - centre > 180) return turn - 360;
  if (turn - centre < -180) return turn + 360;
  return turn;
}

// The Mercator ellipsoid's scale at the standard parallel of latitude pl (radians): the plane x is
// this times the equatorial radius times the longitude in radians.
double mercatorScale(double pl) {
  double s = std::sin(pl);
  return std::cos(pl) / std::sqrt(1 - kEcc2 * s * s);
}

double clampUnit(double v) { return v > 1 ? 1 : (v < -1 ? -1 : v); }

// The inverse of an azimuthal projection about a centre of longitude plon whose latitude has the
// cosine cp and the sine sp: the point at the angular distance c from the centre, in the plane
// direction (x, y) of length rho > 0.
template <typename Pair>
void azimuthalInverse(double x, double y, double rho, double c, double cp, double sp, float plon, Pair& e) {
  double lat = std::asin(clampUnit(std::cos(c) * sp + y * std::sin(c) * cp / rho));
  double lon = std::atan2(x * std::sin(c), rho * cp * std::cos(c) - y * sp * std::sin(c));
  e.set(lat / kDeg, plon + lon / kDeg);
}

// A transform's result for a point it cannot place: both coordinates missing, with the answer.
template <typename Pair>
int missing(Pair& out, int answer) {
  out.set(kMiss, kMiss);
  return answer;
}

// What both directions answer before projecting: a pair with a missing coordinate gives a missing
// result and 1, a pair that is no number gives a missing result and 0, and a domain without a
// projection passes the pair through. -1 when the pair goes on to be projected.
template <typename Pair>
int unprojected(float a, float b, int proj, Pair& out) {
  if (a == kMiss || b == kMiss) return missing(out, 1);
  if (!std::isfinite(a) || !std::isfinite(b)) return missing(out, 0);
  if (proj != Const::MISS) return -1;
  out.set(a, b);
  return 1;
}

// Solves t + sin t = pi sin(lat) for the Mollweide auxiliary angle t (twice the usual theta) by
// Newton steps. At the poles the root is a triple one and steps from t = lat only gain a third each
// (15 of them leave the pole 0.004 degrees short); there the cubic t ~ pi - (6 pi (1 - |sin lat|))^(1/3)
// gives a start from which they converge at once.
double mollweideAngle(double lat) {
  double s = std::sin(lat);
  double k = kPi * s;
  double t = lat;
  if (std::fabs(s) > 0.9) t = std::copysign(kPi - std::cbrt(6 * kPi * (1 - std::fabs(s))), lat);
  for (int i = 0; i < 15; i++) {
    double step = -(t + std::sin(t) - k) / (std::cos(t) + 1);
    if (!std::isfinite(step)) break;  // on a pole t is pi already, where the slope vanishes
    t += step;
    if (std::fabs(step) < 1e-10) break;
  }
  return t;
}

}  // namespace

// The cached constants are stale after a change (xfactor missing); the satellite view's earth ratio
// is one of them.
void Domain::refreshConstants() const {
  if (xfactor == kMiss || (proj == SAT && earth_sat_ratio == kMiss)) computeConstants();
}

int Domain::computeConstants() const {
  double pl = plat == kMiss ? 0 : double(plat) * kDeg;
  double k[4] = {1, kMiss, kMiss, kMiss};  // xfactor, mult, yfactor, scale
  switch (proj) {
    case PSTEREO:
      // True scale at the standard latitude of the projection's own hemisphere, whatever sign it
      // was given with.
      k[3] = plat >= 0 ? -1 : 1;
      k[0] = (1 + std::sin(std::fabs(tlat1) * kDeg)) * R;
      break;
    case MERC:
      if (ellipse) {
        k[0] = mercatorScale(pl);
        k[3] = kEcc;
      }
      break;
    case LAMB: {
      // The southern cone is the mirror image of the northern one: its constants come from the
      // standard latitudes mirrored into the north.
      double s = plat >= 0 ? 1 : -1;
      double t1 = s * tlat1 * kDeg;
      double t2 = (tlat2 == kMiss ? s * tlat1 : s * tlat2) * kDeg;
      double n;
      if (std::fabs(t1 - t2) < 1e-12)
        n = std::sin(t1);
      else
        n = (std::log(std::cos(t1)) - std::log(std::cos(t2))) /
            (std::log(std::tan(kPi / 4 - t1 / 2)) - std::log(std::tan(kPi / 4 - t2 / 2)));
      double F = std::cos(t1) / (n * std::pow(std::tan(kPi / 4 - t1 / 2), n));
      if (!std::isfinite(n) || !std::isfinite(F) || n <= 0 || F <= 0) n = F = 0;  // no cone
      k[0] = n;
      k[1] = F;
      k[3] = s;
      break;
    }
    case ORTHO:
    case GNOM:
    case LAMBAZ:
      k[0] = std::cos(pl);
      k[2] = std::sin(pl);
      break;
    case SAT:
      earth_sat_ratio = float(R / sat_rad);
      break;
    case SKEWT:
      k[0] = dy != 0 && dy != kMiss && dx != kMiss ? double(dx) / dy : 0;
      k[3] = clon > 0 ? -std::log(double(clon)) : 0;
      break;
    case TEPH: {
      float theta = Calc::potTemp(plat + 273.15f, plon);
      if (nx < 2 || dx == 0 || dy == 0 || dx == kMiss || dy == kMiss || theta == kMiss) {
        k[0] = 0;  // no rotation: the plain diagram
        break;
      }
      k[0] = 1.0 / ((nx - 1) * double(dx));
      k[2] = 1.0 / ((nx - 1) * double(dy));
      k[3] = std::log(double(theta));
      break;
    }
    case XP:
      // Callers that scale set xfactor and yfactor after setParam(); unset they do not scale.
      k[2] = 1;
      break;
    default:
      break;
  }
  for (int i = 0; i < 4; i++) exact[i] = k[i];
  xfactor = float(k[0]);
  mult = float(k[1]);
  yfactor = float(k[2]);
  scale = float(k[3]);
  return 1;
}

void Domain::setCentreTurn() {
  bool known = clon != kMiss && plon != kMiss && std::isfinite(clon) && std::isfinite(plon);
  centre_turn = known ? wrap180(double(clon) - plon) : 0;
}

int Domain::tran(EarthPoint& e, Point& p) const {
  Exact q;
  int ok = planeOf(e, q);
  p.set(float(q.a), float(q.b));
  return ok;
}

// The plane point of a place in full precision; a point whose float is no number is none.
int Domain::planeOf(EarthPoint& e, Exact& p) const {
  int answer = unprojected(e.lat, e.lon, proj, p);
  if (answer >= 0) return answer;
  refreshConstants();
  if (isMap(proj)) {
    if (std::fabs(e.lon) > kMaxLongitude) return missing(p, 0);
    e.lon = float(wrap180(e.lon));
  }
  int ok = forward(e, p);
  if (ok && (!std::isfinite(float(p.a)) || !std::isfinite(float(p.b)))) return missing(p, 0);
  return ok;
}

int Domain::forward(EarthPoint& e, Exact& p) const {
  double lat = double(e.lat) * kDeg;
  double turn = wrap180(double(e.lon) - plon);  // degrees east of the reference
  double dlon = turn * kDeg;
  double first = e.lat, second = e.lon;  // diagram coordinates
  switch (proj) {
    case PSTEREO: {
      double s = exact[3];
      // Points far into the other hemisphere are pulled to 75 degrees, visibly to the caller.
      if (s * e.lat > 75) {
        e.lat = float(75 * s);
        lat = double(e.lat) * kDeg;
      }
      double rho = exact[0] * std::tan((s * lat + kPi / 2) / 2);
      p.set(rho * std::sin(dlon), rho * s * std::cos(dlon));
      return 1;
    }
    case LATLON:
      dlon = inCentreTurn(turn, centre_turn) * kDeg;
      p.set(dlon / kDeg, e.lat);
      return 1;
    case MERC: {
      dlon = inCentreTurn(turn, centre_turn) * kDeg;
      double la = std::fmax(-89.9, std::fmin(89.9, double(e.lat))) * kDeg;
      if (!ellipse) {
        double x = R * dlon;
        p.set(x, R * std::log(std::tan(kPi / 4 + la / 2)));
        return 1;
      }
      double k0 = exact[0];
      double r = kEcc * std::sin(la);
      double t = std::pow((1 - r) / (1 + r), kEcc / 2);
      p.set(k0 * kA * dlon, -kA * k0 * std::log(std::tan((kPi / 2 - la) / 2) / t));
      return 1;
    }
    case LAMB: {
      double n = exact[0], F = exact[1], s = exact[3];
      if (n <= 0) return missing(p, 0);
      // The pole opposite the apex lies at infinity: latitudes are held short of it, visibly.
      if (s > 0 && e.lat < -89.99f) e.lat = -89.99f;
      if (s < 0 && e.lat > 89.99f) e.lat = 89.99f;
      lat = double(e.lat) * kDeg;
      double rho = R * F * std::pow(std::tan(kPi / 4 - s * lat / 2), n);
      p.set(rho * std::sin(n * dlon), -s * rho * std::cos(n * dlon));
      return 1;
    }
    case ORTHO: {
      double cp = exact[0], sp = exact[2];
      double cosc = cp * std::cos(lat) * std::cos(dlon) + sp * std::sin(lat);
      if (cosc < 0) return missing(p, 0);  // far side
      p.set(R * std::cos(lat) * std::sin(dlon), R * (cp * std::sin(lat) - sp * std::cos(lat) * std::cos(dlon)));
      return 1;
    }
    case GNOM: {
      double cp = exact[0], sp = exact[2];
      double cosc = cp * std::cos(lat) * std::cos(dlon) + sp * std::sin(lat);
      if (cosc < 1e-10) return missing(p, 0);  // the horizon and beyond project to infinity
      p.set(R * std::cos(lat) * std::sin(dlon) / cosc,
            R * (cp * std::sin(lat) - sp * std::cos(lat) * std::cos(dlon)) / cosc);
      return 1;
    }
    case MOLL: {
      double t = mollweideAngle(lat);
      double x = std::fabs(e.lat) > 89.99f ? 0 : R * (dlon / kDeg) / 90 * std::cos(t / 2);
      p.set(x, R * std::sin(t / 2));
      return 1;
    }
    case LAMBAZ: {
      double cp = exact[0], sp = exact[2];
      double g = std::cos(dlon) * cp * std::cos(lat) + sp * std::sin(lat);
      if (g <= -1 + 1e-12) return missing(p, 0);  // the antipode spreads over the whole rim
      double k = R * std::sqrt(2 / (1 + g));
      p.set(k * std::cos(lat) * std::sin(dlon), k * (cp * std::sin(lat) - std::cos(dlon) * sp * std::cos(lat)));
      return 1;
    }
    case SAT: {
      double h = sat_rad;
      double r2 = kRatio2;
      double latc = ellipse ? std::atan(std::tan(lat) * r2) : lat;
      double c = std::cos(latc) * std::cos(dlon);
      double r = ellipse ? kB / std::sqrt(1 - std::cos(latc) * std::cos(latc) * (1 - r2)) : R;
      // Visible when the point faces the satellite: its distance along the satellite's axis exceeds
      // a^2 / h (R / h of a unit vector on the sphere).
      if (ellipse ? r * c * h < kA * kA : c < earth_sat_ratio) return missing(p, 0);
      // The point seen from the satellite: u towards the earth's centre, side to the east, up to
      // the north. The y sweep turns east first and rises out of the equatorial plane second; the
      // x sweep rises first and turns east out of that tilted plane second.
      double u = h - r * c;
      double side = r * std::cos(latc) * std::sin(dlon);
      double X, Y;
      if (isSweepX()) {
        double up = r * std::sin(latc);
        X = side / std::sqrt(u * u + up * up);
        Y = up / u;
      } else {
        X = r * std::sin(dlon) * std::cos(latc) / u;
        Y = r * std::sin(latc) / std::sqrt(u * u + side * side);
      }
      if (param[1] == 1) {  // scan angles in radians rather than their tangents
        X = std::atan(X);
        Y = std::atan(Y);
      }
      p.set(h * X, h * Y);
      return 1;
    }
    case PIXEL:
      p.set(first, -second);
      return 1;
    case XP:
      p.set(limits.xmin + (first - limits.xmin) * xfactor, limits.ymin + (limits.ymin - second) * yfactor);
      return 1;
    case XLOGP:
    case EMA:
      if (second <= 0) return missing(p, 0);
      p.set(first, -std::log(second));
      return 1;
    case POLAR:
      p.set(second * std::sin(first * kDeg), second * std::cos(first * kDeg));
      return 1;
    case SKEWT: {
      if (second <= 0) return missing(p, 0);
      double y = -std::log(second);
      p.set(first + (y - scale) * xfactor, y);
      return 1;
    }
    case STUVE:
      if (second < 0) return missing(p, 0);
      p.set(first, -std::pow(second, 0.285714));
      return 1;
    case TEPH:
    case RTEPH: {
      float theta = Calc::potTemp(float(first + 273.15), float(second));
      if (theta == kMiss) return missing(p, 0);
      double lt = std::log(double(theta));
      if (proj == RTEPH || xfactor == 0) {
        p.set(first, lt);
        return 1;
      }
      // The normalised diagram turned by 45 degrees about the view's lower-left corner.
      double vx = view.xmin, vy = view.ymin;
      double u = vx + (first - plat) * xfactor;
      double v = vy + (lt - scale) * yfactor;
      double u2 = (u + vx) / 2 + (v - vy) / 2;
      double v2 = v - (u2 - vx);
      p.set((u2 - vx) / xfactor + plat, (v2 - vy) / yfactor + scale);
      return 1;
    }
    default:
      p.set(first, second);
      return 1;
  }
}

int Domain::tran(const Point& p, EarthPoint& e) const {
  int answer = unprojected(p.x, p.y, proj, e);
  if (answer >= 0) return answer;
  return placeOfPlane(p.x, p.y, e);
}

// The place of a plane point given in full precision. A map's longitude is brought into -180..180
// before it is rounded: far out in the latitude-longitude and Mercator planes it runs to millions
// of degrees, where a float steps by whole degrees.
int Domain::placeOfPlane(double x, double y, EarthPoint& e) const {
  refreshConstants();
  Exact q;
  if (!inverse(x, y, q)) return missing(e, 0);
  double lon = q.b;
  if (isMap(proj) && std::isfinite(lon)) lon = wrap180(lon);
  e.set(float(q.a), float(lon));
  if (!std::isfinite(e.lat) || !std::isfinite(e.lon)) return missing(e, 0);
  return 1;
}

int Domain::inverse(double x, double y, Exact& e) const {
  switch (proj) {
    case PSTEREO: {
      double s = exact[3], k = exact[0];
      double theta = x == 0 && y == 0 ? 0 : std::atan2(x, s * y);
      double rho = std::hypot(x, y);
      e.set(s * (2 * std::atan(rho / k) / kDeg - 90), theta / kDeg + plon);
      return 1;
    }
    case LATLON:
      e.set(y, x + plon);
      return 1;
    case MERC: {
      if (!ellipse) {
        e.set(2 * std::atan(std::exp(y / R)) / kDeg - 90, x / R / kDeg + plon);
        return 1;
      }
      double k0 = exact[0];
      double q = std::exp(y / (-k0 * kA));
      double phi = kPi / 2 - 2 * std::atan(q);
      for (int i = 0; i < 15; i++) {
        double es = kEcc * std::sin(phi);
        double next = kPi / 2 - 2 * std::atan(q * std::pow((1 - es) / (1 + es), kEcc / 2));
        double change = next - phi;
        phi = next;
        if (std::fabs(change) < 1e-10) break;
      }
      e.set(phi / kDeg, x / (k0 * kA) / kDeg + plon);
      return 1;
    }
    case LAMB: {
      double n = exact[0], F = exact[1], s = exact[3];
      if (n <= 0) return missing(e, 0);
      double theta = x == 0 && y == 0 ? 0 : std::atan2(x, -s * y);
      double rho = std::hypot(x, y);
      double lat = s * 90 - 2 * s * std::atan(std::pow(rho / (R * F), 1 / n)) / kDeg;
      e.set(lat, theta / kDeg / n + plon);
      return 1;
    }
    case ORTHO: {
      double d2 = R * R - x * x - y * y;
      if (d2 < 0) return missing(e, 0);
      double d = std::sqrt(d2);
      double cp = exact[0], sp = exact[2];
      e.set(std::asin(clampUnit((d * sp + y * cp) / R)) / kDeg, plon + std::atan2(x, d * cp - y * sp) / kDeg);
      return 1;
    }
    case GNOM: {
      double rho = std::hypot(x, y);
      if (rho < 1e-10) {
        e.set(plat, plon);
        return 1;
      }
      azimuthalInverse(x, y, rho, std::atan(rho / R), exact[0], exact[2], plon, e);
      return 1;
    }
    case MOLL: {
      double t = y / R;
      if (t < -1 || t > 1) return missing(e, 0);
      double w = std::asin(t);
      double cw = std::cos(w);
      double c;
      if (cw < 1e-12) {
        // On a pole every longitude meets: only the meridian itself lies on the map.
        if (std::fabs(x) > 1e-6) return missing(e, 0);
        c = 0;
      } else {
        c = x / (R * cw);
      }
      if (c < -2 || c > 2) return missing(e, 0);
      double m = (2 * w + std::sin(2 * w)) / kPi;
      if (m < -1 - 1e-12 || m > 1 + 1e-12) return missing(e, 0);
      e.set(std::asin(clampUnit(m)) / kDeg, 90 * c + plon);
      return 1;
    }
    case LAMBAZ: {
      double rho = std::hypot(x, y);
      double c = rho / (2 * R);
      if (c > 1) return missing(e, 0);
      if (rho < 1e-10) {
        e.set(plat, plon);
        return 1;
      }
      azimuthalInverse(x, y, rho, 2 * std::asin(c), exact[0], exact[2], plon, e);
      return 1;
    }
    case SAT: {
      // The line of sight leaves the satellite at scan angles (ax, ay). The y sweep (the spin scan of
      // Meteosat) turns ax in the equatorial plane and rises ay out of it; the x sweep (the GOES
      // mirror, whose east-west scan runs inside a plane tilted north or south) rises ay first and
      // turns ax out of that plane. Its first meeting with the earth (a sphere when the ratio of the
      // radii is 1) is the point seen.
      double h = sat_rad;
      double r2 = ellipse ? kRatio2 : 1.0;
      double a = ellipse ? kA : R;
      double ax, ay;
      if (param[1] == 1) {
        ax = x / h;
        ay = y / h;
      } else {
        ax = std::atan(x / h);
        ay = std::atan(y / h);
      }
      double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
      // The sight's direction: towards the earth's centre cx cy, to the east, to the north.
      bool sweepX = isSweepX();
      double east = sweepX ? sx : sx * cy, north = sweepX ? cx * sy : sy;
      double A = sweepX ? sx * sx + cx * cx * (cy * cy + sy * sy / r2) : cy * cy + sy * sy / r2;
      double b = h * cx * cy;
      double D = b * b - A * (h * h - a * a);
      if (D < 0) return missing(e, 0);
      double k = (b - std::sqrt(D)) / A;
      double o = h - k * cx * cy;
      double r = sweepX ? k * east : cy * k * sx;
      double lat = std::atan(k * north / (std::sqrt(o * o + r * r) * r2));
      e.set(lat / kDeg, plon + std::atan(r / o) / kDeg);
      return 1;
    }
    case PIXEL:
      e.set(x, -y);
      return 1;
    case XP:
      if (xfactor == 0 || yfactor == 0) return missing(e, 0);
      e.set(limits.xmin + (x - limits.xmin) / xfactor, limits.ymin + (limits.ymin - y) / yfactor);
      return 1;
    case XLOGP:
    case EMA:
      e.set(x, std::exp(-y));
      return 1;
    case STUVE:
      if (y > 0) return missing(e, 0);
      e.set(x, std::pow(-y, 3.5));
      return 1;
    case SKEWT:
      e.set(x - (y - scale) * xfactor, std::exp(-y));
      return 1;
    case POLAR: {
      double dir = x == 0 && y == 0 ? 0 : std::atan2(x, y) / kDeg;
      if (dir < 0) dir += 360;
      e.set(dir, std::hypot(x, y));
      return 1;
    }
    case TEPH:
    case RTEPH: {
      double t, theta;
      if (proj == RTEPH || xfactor == 0) {
        t = x;
        theta = std::exp(y);
      } else {
        double vx = view.xmin, vy = view.ymin;
        double u = vx + (x - plat) * xfactor;
        double v = (y - scale) * yfactor + vy + (u - vx);
        double u0 = 2 * u - (v - vy) - vx;
        t = (u0 - vx) / xfactor + plat;
        theta = std::exp((v - vy) / yfactor + scale);
      }
      // The inverse of theta = T (1000 / p)^0.286.
      double ratio = (t + 273.15) / theta;
      if (!(ratio > 0)) return missing(e, 0);
      e.set(t, 1000 * std::pow(ratio, 1 / kKappa));
      return 1;
    }
    default:
      e.set(x, y);
      return 1;
  }
}

int Domain::translate(const Domain& from, const Domain& to, const Point& in, Point& out) {
  if (compareProj(from, to)) {
    out = in;
    return 1;
  }
  EarthPoint e;
  from.tran(in, e);
  to.tran(e, out);
  return 1;
}

int Domain::offset(const Point& p, float bearing, float km, Point& out) const {
  EarthPoint e;
  tran(p, e);
  offsetLatLon(e, bearing, km, e);
  tran(e, out);
  return 1;
}

int Domain::offsetLatLon(const EarthPoint& from, float bearing, float km, EarthPoint& to) {
  if (from.lat == kMiss || from.lon == kMiss || bearing == kMiss || km == kMiss) {
    to.set(kMiss, kMiss);
    return 1;
  }
  double lat = from.lat, lon = from.lon;
  double b = bearing * kDeg;
  double c = std::cos(lat * kDeg);
  // On a pole the east-west step has no longitude to go to.
  double newLon = std::fabs(c) < 1e-9 ? lon : lon + km * std::sin(b) / (c * 111.195);
  double newLat = lat + km * std::cos(b) / 111.195;
  to.set(float(newLat), float(newLon));
  return 1;
}

float Domain::calcEarthDist(const EarthPoint& a, const EarthPoint& b) {
  return Calc::earthDist(a.lat, a.lon, b.lat, b.lon);
}

float Domain::direct(const Point& a, const Point& b) const {
  if (a.x == kMiss || a.y == kMiss || b.x == kMiss || b.y == kMiss) return kMiss;
  double d = std::atan2(double(b.x) - a.x, double(b.y) - a.y) / kDeg;
  if (proj == PSTEREO) {
    if (plat >= 0)
      d += std::atan2(double(a.x), -double(a.y)) / kDeg;
    else
      d -= std::atan2(double(a.x), double(a.y)) / kDeg;
  }
  return float(d);
}

float Domain::getMapFactor(const EarthPoint& e) const {
  if (proj != PSTEREO || plat == 0) return 1.0f;
  if (e.lat == kMiss) return kMiss;
  refreshConstants();
  // (1 + sin of the standard latitude) / (1 + sin of the latitude), mirrored in the south; the
  // latitude is held where the forward transform holds it.
  double s = scale;
  double lat = s * e.lat > 75 ? 75 * s : double(e.lat);
  return float((1 + std::sin(std::fabs(tlat1) * kDeg)) / (1 - s * std::sin(lat * kDeg)));
}

namespace {

float wrapDirection(double d) {
  if (d >= 0 && d <= 360) return float(d);
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360;
  return float(d);
}

}  // namespace

// The turn of the plane's up direction from true north at p, in degrees: adjustDir takes it off a
// true direction, unadjustDir puts it back. The planes whose meridians meet (at the pole of the polar
// stereographic plane, at the cone's apex, both at the plane origin, the southern planes mirroring
// the northern ones) turn; the other planes keep north up, except the satellite's view, which has
// no closed form. Answers 1 with the turn on a plane that turns, 0 on a plane that keeps north up,
// -1 for a missing point on a plane that turns.
int Domain::northTurn(const Point& p, double& turn) const {
  turn = 0;
  switch (proj) {
    case PSTEREO:
      if (p.x == kMiss || p.y == kMiss) return -1;
      if (p.x == 0 && p.y == 0)
        turn = plat >= 0 ? plon : -plon;
      else if (plat >= 0)
        turn = std::atan2(double(p.x), -double(p.y)) / kDeg;
      else
        turn = -(std::atan2(double(p.x), double(p.y)) / kDeg);
      return 1;
    case LAMB:
      if (p.x == kMiss || p.y == kMiss) return -1;
      refreshConstants();
      if (exact[3] > 0)
        turn = std::atan2(double(p.x), -double(p.y)) / kDeg;
      else
        turn = -(std::atan2(double(p.x), double(p.y)) / kDeg);
      return 1;
    default:
      return 0;
  }
}

float Domain::adjustDir(float dir, const Point& p) const {
  if (dir == kMiss || !std::isfinite(dir)) return kMiss;
  double d = dir;
  if (proj == SAT) {
    // No closed form on the satellite's view: step 1 km along the direction and look.
    EarthPoint e, step;
    if (!tran(p, e) || e.lat == kMiss) return kMiss;
    offsetLatLon(e, dir, 1, step);
    Point q;
    if (!tran(step, q) || q.x == kMiss) return kMiss;
    d = std::atan2(double(q.x) - p.x, double(q.y) - p.y) / kDeg;
  } else {
    double turn = 0;
    int turns = northTurn(p, turn);
    if (turns < 0) return kMiss;
    if (turns > 0) d -= turn;
  }
  return wrapDirection(d);
}

float Domain::adjustDir(float dir, EarthPoint& e) const {
  Point p;
  if (!tran(e, p) || p.x == kMiss) return kMiss;
  return adjustDir(dir, p);
}

float Domain::unadjustDir(float dir, const Point& p) const {
  if (dir == kMiss || !std::isfinite(dir)) return kMiss;
  double d = dir;
  double turn = 0;
  int turns = northTurn(p, turn);
  if (turns < 0) return kMiss;
  if (turns > 0) d += turn;
  return wrapDirection(d);
}

// The plane width of one turn in the latitude-longitude plane (degrees) and the Mercator plane
// (100 km: the equator on the sphere, or the ellipsoid's cylinder true at the reference latitude);
// 0 on other planes. Computed here rather than taken from the projection constants, which are
// computed on first use, not when the domain is set.
double Domain::planeTurn() const {
  if (proj == LATLON) return OFFSET_LL;
  if (proj != MERC) return 0;
  if (!ellipse) return OFFSET_MERC;
  return 2 * kPi * kA * mercatorScale(plat == kMiss ? 0 : double(plat) * kDeg);
}

double Domain::turnPlaneWidth() const {
  if (proj == MERC && !ellipse) return 2 * kPi * R;
  return planeTurn();
}

// The plane width of one turn of the earth at plane height y, 0 where the map has no edge to wrap.
float Domain::turnWidth(float y) const {
  switch (proj) {
    case LATLON:
    case MERC:
      return float(planeTurn());
    case MOLL: {
      double d = R * R - double(y) * y;
      return d > 0 ? float(4 * std::sqrt(d)) : 0;
    }
    case LAMB: {
      refreshConstants();
      double n = xfactor;
      // The cone's edge: the meridian opposite plon at angle n pi either side; the southern cone's
      // plane is the northern one mirrored.
      if (n <= 0 || n > 0.5) return 0;
      return float(-2 * scale * double(y) * std::tan(n * kPi));
    }
    default:
      return 0;
  }
}

int Domain::countTurnColumns() const {
  if ((proj != LATLON && proj != MERC) || nx < 2 || !(dx > 0) || !std::isfinite(dx)) return 0;
  // Within a tenth of a cell: sizes written in millidegrees (512 columns of 0.703, 0.064 short)
  // still make the turn, while a coarse grid that overshoots or falls short by a good part of a
  // cell (4 columns of 100 degrees) is a grid with edges, not a ring.
  return std::fabs(double(nx) * dx - planeTurn()) <= 0.1 * dx ? nx : 0;
}

float Domain::columnInTurn(float gx, int columns) {
  if (columns < 1 || !std::isfinite(gx) || (gx >= 0 && gx < float(columns))) return gx;
  double u = std::fmod(double(gx), double(columns));
  if (u < 0) u += columns;
  // A hair below a whole turn rounds to the turn itself in single precision: that is column 0.
  float f = float(u);
  return f < float(columns) ? f : 0.0f;
}

int Domain::offsetLine(Point& a, Point& b, int side) const {
  if (side == 0) return 0;
  float w = turnWidth(a.y);
  if (w == 0) return 1;
  float shift = side == 1 ? -w : w;
  a.x += shift;
  b.x += shift;
  return 1;
}

int Domain::offsetLine(Points& list, int side) const {
  if (side == 0) return 0;
  if (list.num < 1) return 1;
  float w = turnWidth(list.y[0]);
  if (w == 0) return 1;
  list.offset(side == 1 ? -w : w, 0);
  return 1;
}

int Domain::wrapLine(Point& a, Point& b) const {
  float w = turnWidth(a.y);
  if (w == 0) return 0;
  if (a.x - b.x > w / 4) {
    b.x += w;
    return 1;
  }
  if (a.x - b.x < -w / 4) {
    b.x -= w;
    return -1;
  }
  return 0;
}

int Domain::wrapLine(Points& list) const {
  if (list.num < 2) return 0;
  float w = turnWidth(list.y[0]);
  if (w == 0) return 0;
  int first = 0;
  for (int i = 1; i < list.num; i++) {
    float jump = list.x[i - 1] - list.x[i];
    int move = jump > w / 4 ? 1 : (jump < -w / 4 ? -1 : 0);
    if (move == 0) continue;
    list.x[i] += move * w;
    if (first == 0) first = move;
  }
  return first;
}

}  // namespace ZOL
