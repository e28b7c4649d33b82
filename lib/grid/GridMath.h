// Operations on whole grids: unit conversion, re-gridding onto another domain, wind re-orientation,
// domain comparisons, cell transforms and the cells' own positions.
#pragma once

namespace ZOL {

class Domain;
class Grid;

// Static operations only. Grids are passed by reference; an output grid is overwritten, and an input
// grid changes only where an operation says so (units, adjustDir, adjustUV, resetMiss, scale,
// offset). Operations answer 1 when done and 0 when refused; the missing value -9999 passes through
// every cell unchanged. Cells are visited row by row from row 0, so a 1 x 1 input reads as a constant.
class GridMath {
public:
  // Every value converted to the units (through "units.lup") and the units written into the
  // variable and the info label. 0, with nothing changed, for empty units, units already in force
  // or a conversion the table does not know. A grid without values changes only its label.
  static int units(Grid& g, const char* units);

  // out becomes in re-sampled onto d: each cell of d takes in's bilinear value at the cell's
  // latitude and longitude (-9999 outside in or next to a missing cell). With d's projection unset,
  // out is a copy of in's values on in's own domain. Wind components are not turned (see adjustDir).
  // 0 when in has no values (out then described and missing everywhere) or out cannot be allocated.
  // The source position of every cell is kept for the last pair of domains, so remapping further
  // fields between the same two domains skips the projection arithmetic.
  static int remap(Grid& out, Domain& d, Grid& in);

  // The wind components u and v, on one domain, turned in place to the orientation of d. Mode 1:
  // they are relative to north already; otherwise relative to their own grid. 0 when their domains
  // differ, or (mode 0) when their domain is d already.
  static int adjustDir(Grid& u, Grid& v, Domain& d, int mode);
  // North-relative components turned in place to their own grid; 0 without values or when the two
  // domains differ.
  static int adjustUV(Grid& u, Grid& v);

  // The projections (code, reference, parameters, ellipsoid) or the whole domains agree exactly.
  static bool isProjEqual(Grid& g, Domain& d);
  static bool isProjEqual(Grid& g, Grid& h);
  static bool isDomainEqual(Grid& g, Domain& d);
  static bool isDomainEqual(Grid& g, Grid& h);

  // Cell transforms.
  static int resetMiss(Grid& g, float v);  // missing cells become v; 1
  static int scale(Grid& g, float f);      // set cells times f; 0 without values
  static int offset(Grid& g, float f);     // set cells plus f; 0 without values
  // out described as in; with mode "lower" every set value below limit, with "higher" every one
  // above it, becomes value, the others are copied. 0 for another mode (out then missing everywhere).
  static int cutoff(Grid& out, const char* mode, float limit, float value, Grid& in);
  // out = (b - a) * f + a where both are set. 0 when a or b has no values or their domains differ.
  static int interp(Grid& out, Grid& a, float f, Grid& b);

  // out described as in, each cell holding its own "lat", "lon" (within -180..180), "projx" or
  // "projy"; any other word leaves every cell missing. 1
  static int locatePoint(Grid& out, Grid& in, const char* what);

  // Label helpers of the derived fields.
  static bool checkVar(Grid& g, const char* abbr);  // the variable's abbreviation, case counting
  // The variable looked up by name in "variable.lup" with these units, and the info label from it.
  static int setInfo(Grid& g, const char* name, const char* units);
};

}  // namespace ZOL
