// A usable map domain: plane extent, view and cached projection constants, with the transforms
// between earth points, plane points and grid points.
#pragma once

#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "geo/Rect.h"

namespace ZOL {

class Points;
class String;

// Plane coordinates of the map projections are in units of 100 km (earth radius 63.7122); grid
// column 0 is the western edge and row 0 the northern edge (plane y grows upward, rows downward).
//
// The projection constants are cached: xfactor = -9999 marks them stale and the first transform
// after a change recomputes them (the cache members are mutable, so transforms work on a const
// domain). Every set form ends in setParam(), which refreshes the derived values; callers that change
// record fields directly call setParam() afterwards.
//
// The forward transform writes its longitude wrap (into -180..180) and its latitude clamps back into
// the caller's earth point. In the latitude-longitude and Mercator planes, which repeat every turn,
// it places the point in the turn within half a turn of the domain's centre, whatever the reference
// longitude, so a domain across the reference's opposite meridian holds its points. Transforms
// answer 1, or 0 when the point is not visible or off the earth (both outputs then -9999);
// non-finite coordinates and longitudes beyond ten turns are refused the same way.
class Domain : public DomainVal {
public:
  // Sphere radius and the ellipsoid's equatorial and polar radii, in 100 km.
  static constexpr float earth_rad = 63.7122f;
  static constexpr float earth_maj = 63.781368f;
  static constexpr float earth_min = 63.56752f;
  // Plane width of one turn of the earth in the latitude-longitude and Mercator planes.
  static constexpr float OFFSET_LL = 360.0f;
  static constexpr float OFFSET_MERC = 400.31558f;

  Domain();

  int init();

  // Setting.
  int set(const DomainVal& v);
  int set(const char* text);  // the full domain text; 0 (domain unset) when it does not have the form
  int set(int nx, int ny);    // a plain xy plane of that size, cells of 1, centre (0, 0)
  // Fits the grid of the current projection so first is the upper-left and second the lower-right
  // cell centre; 0 when a size is below 2, a point is not visible or the cells come out empty.
  int set(EarthPoint& first, EarthPoint& second, int nx, int ny);
  // Fits the grid of the current projection from its first cell centre, the plane steps from one
  // cell centre to the next along a row (stepx) and from one row to the next (stepy), and the
  // counts, as gridded products describe themselves: the centre lies half the grid's extent from the
  // first point in the steps' directions, and the cells are |stepx| by |stepy|. 0, with the domain
  // unchanged, when a count is below 1, a step is zero or not finite, or a point cannot be
  // transformed.
  int setFromFirst(EarthPoint& first, float stepx, float stepy, int nx, int ny);
  DomainVal get() const;
  int getProj() const { return proj; }
  float getPLat() const { return plat; }
  float getPLon() const { return plon; }
  float getCLat() const { return clat; }
  float getCLon() const { return clon; }
  int getNx() const { return nx; }
  int getNy() const { return ny; }
  float getDx() const { return dx; }
  float getDy() const { return dy; }

  int setParam();
  int setLimits();
  Rect getLimits() const { return limits; }
  int getLimits(Rect& r) const;
  int setView(const Rect& r);
  float getVert() const;
  float getAspect() const { return DomainVal::getAspect(); }
  int printLimits() const;

  // Earth and plane (forward and inverse transforms).
  int tran(EarthPoint& e, Point& p) const;
  int tran(const Point& p, EarthPoint& e) const;
  // Grid and plane: 0 for a missing coordinate or an empty cell size.
  int tran(const GridPoint& g, Point& p) const;
  int tran(const Point& p, GridPoint& g) const;
  // Earth and grid: both steps; 1 whatever the transforms answered. On a map the plane point between
  // them is kept in full precision (placeOfCell, cellOfPlace).
  int tran(EarthPoint& e, GridPoint& g) const;
  int tran(const GridPoint& g, EarthPoint& e) const;
  // The place of the fractional cell (gx, gy) and the fractional cell of a place, without rounding
  // the plane point or the cell between the steps: millions of cells from the centre a float plane
  // point, or a longitude of millions of degrees, steps by a good part of a cell. 1, or 0 (with
  // missing outputs) where the two-step transforms give a missing point.
  int placeOfCell(double gx, double gy, EarthPoint& e) const;
  int cellOfPlace(EarthPoint& e, double& gx, double& gy) const;
  // Corners: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, 4 centre; other codes answer 0.
  int tran(int corner, Point& p) const;
  int tran(int corner, GridPoint& g) const;
  int tran(int corner, EarthPoint& e) const;
  int tranCenter(Point& p) const;  // forward transform of (clat, clon)

  // Position tests (an unset projection counts every point as inside; an earth point the projection
  // cannot show is outside, and where() answers 0 for it).
  bool within(const Point& p) const;
  bool within(EarthPoint& e) const;
  bool withinExt(const Point& p, float n) const;  // extent widened by n cells on every side
  bool withinExt(EarthPoint& e, float n) const;
  // 0 unset; else the keypad position: 1 above-left .. 5 inside .. 9 below-right.
  int where(const Point& p) const;
  int where(EarthPoint& e) const;

  // A raster whose columns go once round the earth has a seam rather than an edge: a latitude-
  // longitude or Mercator domain of at least 2 columns whose nx cells of dx span the plane width of
  // one turn within a tenth of a cell (360 degrees; in the Mercator plane, in 100 km, the equator's
  // length on the sphere or on the ellipsoid's scaled cylinder) is periodic, its first column
  // following its last. Answers the columns that make the turn (nx), or 0 for a domain that is not
  // periodic. Every change of nx or dx through the domain's own operations recounts it.
  int turnColumns() const { return turn_columns; }
  // A fractional column brought into 0..columns (columns excluded) by whole turns of a periodic
  // raster of that many columns.
  static float columnInTurn(float gx, int columns);

  // The plane width of one turn of the earth as the transforms make it (360 degrees of longitude:
  // 360 in the latitude-longitude plane, 2 pi times the radius in the Mercator plane, the
  // ellipsoid's scaled radius on the ellipsoid), in full precision; 0 on the other planes.
  double turnPlaneWidth() const;

  // Brings a plane x within half a turn of 0 (latitude-longitude and Mercator, the ellipsoid's
  // Mercator turn on the ellipsoid): -1 moved west, 1 east, 0 not.
  int adjust(Point& p) const;
  int adjust(Points& list) const;
  int scaleSize(int nx, int ny);
  int scaleGrid(float f);
  int pan(const Point& p);
  int zoom(const Point& p, float f);

  // Domain text.
  int toString(String& out) const;
  int print() const;
  static int getProj(const char* name);  // the code of a projection name, -1 when unknown
  static bool compare(const Domain& a, const Domain& b);
  static bool compareProj(const Domain& a, const Domain& b);

  // Between domains, offsets and distances.
  static int translate(const Domain& from, const Domain& to, const Point& in, Point& out);
  int offset(const Point& p, float bearing, float km, Point& out) const;
  static int offsetLatLon(const EarthPoint& from, float bearing, float km, EarthPoint& to);
  static float calcEarthDist(const EarthPoint& a, const EarthPoint& b);
  // Bearing of b seen from a in degrees (polar stereographic: relative to the meridian at a).
  float direct(const Point& a, const Point& b) const;
  // Polar stereographic map factor at a latitude; 1 for the other projections.
  float getMapFactor(const EarthPoint& e) const;

  // Wind directions: north-relative to grid-relative and back, in 0..360; -9999 stays -9999.
  float adjustDir(float dir, const Point& p) const;
  float adjustDir(float dir, EarthPoint& e) const;
  float unadjustDir(float dir, const Point& p) const;

  // Lines across the edge of a cylindrical, conic or Mollweide map.
  int offsetLine(Point& a, Point& b, int side) const;
  int offsetLine(Points& list, int side) const;
  int wrapLine(Point& a, Point& b) const;
  int wrapLine(Points& list) const;

  Rect limits;
  Rect view;
  float sat_rad;
  float sat_rad2;
  float sat_rad4;
  float sat2_earth2;
  mutable float earth_sat_ratio;
  float earth_ratio;
  float earth_ratio2;
  float tlat1;
  float tlat2;
  mutable float xfactor;
  mutable float mult;
  mutable float yfactor;
  mutable float scale;

private:
  // The cached constants in full precision (xfactor, mult, yfactor, scale in this order); the float
  // members above are their rounded copies.
  mutable double exact[4] = {0, 0, 0, 0};
  // The centre's longitude east of the reference, in -180..180 degrees: the latitude-longitude and
  // Mercator transforms place points in the turn about it. setLimits() keeps it with the extent it
  // places about the same centre.
  double centre_turn = 0;
  void setCentreTurn();
  // The columns that go once round the earth (turnColumns), kept by setLimits() with the extent:
  // image look-ups ask for every pixel.
  int turn_columns = 0;
  int countTurnColumns() const;

  // A pair in full precision (plane x and y, or latitude and longitude): the projections compute in
  // double, and the transforms round once, to the floats the caller takes.
  struct Exact {
    double a = 0, b = 0;
    void set(double x, double y) {
      a = x;
      b = y;
    }
  };
  // The plane of the grid's upper-left cell centre in full precision (setLimits), used while the
  // limits still hold its rounded copy.
  double origin_x = 0;
  double origin_y = 0;
  bool exactOrigin(double& x, double& y) const;

  int forward(EarthPoint& e, Exact& p) const;
  int inverse(double x, double y, Exact& e) const;
  int planeOf(EarthPoint& e, Exact& p) const;
  int placeOfPlane(double x, double y, EarthPoint& e) const;
  void refreshConstants() const;  // computes the constants when they are stale
  int computeConstants() const;
  double planeTurn() const;  // the plane width of one turn (latitude-longitude, Mercator), else 0
  float turnWidth(float y) const;
  int northTurn(const Point& p, double& turn) const;
};

}  // namespace ZOL
