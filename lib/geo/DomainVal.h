// The plain record of a map domain: projection, reference point, parameters, centre and grid.
#pragma once

namespace ZOL {

class String;

// The form in which domains cross classes and files. Every field is -9999 (missing) and the
// ellipsoid flag false until set. For diagrams clat and clon are the two coordinates of the centre.
class DomainVal {
public:
  // Projection codes.
  static constexpr int PSTEREO = 1;  // polar stereographic
  static constexpr int LATLON = 2;   // latitude-longitude (plane units are degrees)
  static constexpr int MERC = 3;     // Mercator
  static constexpr int LAMB = 4;     // Lambert conformal conic
  static constexpr int ORTHO = 5;    // orthographic
  static constexpr int GNOM = 6;     // gnomonic
  static constexpr int MOLL = 7;     // Mollweide
  static constexpr int LAMBAZ = 8;   // Lambert azimuthal equal-area
  static constexpr int SAT = 9;      // geostationary satellite view
  static constexpr int PIXEL = 20;   // image pixels (column, row)
  static constexpr int XY = 21;      // plain plane
  static constexpr int XZ = 22;
  static constexpr int XP = 23;      // plane scaled about its lower-left corner
  static constexpr int XLOGP = 24;   // horizontal value against log pressure
  static constexpr int POLAR = 25;   // wind diagram (hodograph)
  static constexpr int CAT = 26;
  static constexpr int SKEWT = 40;   // skew-T log-p
  static constexpr int STUVE = 41;
  static constexpr int EMA = 42;     // emagram
  static constexpr int TEPH = 43;    // tephigram
  static constexpr int RTEPH = 44;   // unrotated tephigram
  static constexpr int ZOOM = 50;
  static constexpr int SIZE = 51;
  static constexpr int kParams = 5;
  // Geostationary views (SAT) keep their geometry in the parameters: parameter 1 is the satellite's
  // distance from the earth's centre in plane units, parameter 2 exactly 1 makes the plane the
  // distance times the scan angles (else times their tangents), and parameter 3 exactly SWEEP_X
  // scans with the x sweep (else the y sweep; Domain's transforms say what each is).
  static constexpr float SWEEP_X = 1;

  DomainVal();

  int init();
  float getAspect() const;  // (nx - 1) / (ny - 1); -9999 when either size is below 2 or missing
  // Exact equality of projection, centre, reference, cells, grid size, parameters and flag.
  static bool compare(const DomainVal& a, const DomainVal& b);
  // The projection alone: code, reference point, parameters and flag.
  static bool compareProj(const DomainVal& a, const DomainVal& b);
  // The domain text followed by "\n" on standard output; tephigrams print no name.
  int print() const;
  // A geostationary view that scans with the x sweep.
  bool isSweepX() const { return proj == SAT && param[2] == SWEEP_X; }
  // The domain text: name[:e]:plat:plon:p1:p2:p3,clat,clon,nx,ny,dx,dy (empty field for a missing
  // reference or parameter). Never cut, whatever the magnitude of the values.
  int toString(String& out) const;
  // Appends the domain line of the own grid and image files of version 3 and before: a projection
  // word for the four projections that have one ("PS[:plon]", "LL", "ME", "LC:plat:plon:p1:p2:p3"
  // or "LC:plon"; none for the others), then centre, cell sizes and grid size, and "\n".
  int appendOldLine(String& out) const;

  // The written name of a projection code, "" for codes without one.
  static const char* projName(int code);

  int proj;
  float plat;
  float plon;
  float param[kParams];
  float clat;
  float clon;
  float dx;
  float dy;
  int nx;
  int ny;
  bool ellipse;

protected:
  int writeText(String& out, bool nameDiagrams) const;
};

}  // namespace ZOL
