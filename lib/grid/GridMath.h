// Operations on whole grids: unit conversion, re-gridding onto another domain, wind re-orientation,
// domain comparisons, cell transforms and the cells' own positions.
#pragma once

namespace ZOL {

class Domain;
class Grid;
class Grids;
class VarSpec;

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
  // latitude and longitude (-9999 outside in or next to a missing cell; a source whose columns go
  // once round the earth has no outside along its rows). With d's projection unset,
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

  // ---- Arithmetic between grids, reductions, thermodynamic fields and the dispatcher
  // (GridMathOps.cpp). An output that is also one of the operands is computed from the operands as
  // they were before the call.

  // Runs the operation named by the word of op ("add", "sub", "avort", "spd", ...) on copies of the
  // slots 0, 1 and 2 of in (the reductions read in itself), with out as result. A text "word-name"
  // relabels the result as the variable name. 1 when the operation was done; 0 for an unknown word
  // (out untouched) and when the operation refused.
  static int process(const char* op, Grid& out, Grids& in);

  // Cell by cell, a 1 x 1 operand acting as a constant. 0 unless both have values and are 1 x 1 or
  // on equal domains. out takes the description of a (of b when a is 1 x 1) and the variable "add",
  // "diff" (with a's units), "mult" or "div"; a cell where an operand is missing, or where the
  // divisor is 0, is -9999. diff, mult and div reset out first.
  static int add(Grid& out, Grid& a, Grid& b);
  static int diff(Grid& out, Grid& a, Grid& b);
  static int mult(Grid& out, Grid& a, Grid& b);
  static int div(Grid& out, Grid& a, Grid& b);
  // a + b and a - b into a itself, labels kept; 0 unless both have values on equal domains.
  static int add(Grid& a, Grid& b);
  static int diff(Grid& a, Grid& b);

  // Over the grids in use of in, at each cell of out (which must have values; its size and
  // description stay): sum, largest, smallest, mean of the values present; -9999 where none is.
  static int add(Grid& out, Grids& in);
  static int max(Grid& out, Grids& in);
  static int min(Grid& out, Grids& in);
  static int avg(Grid& out, Grids& in);  // the variable becomes "avg"

  // Wind speed "wspd" in u's units; 0 unless both have values on equal domains.
  static int windSpd(Grid& out, Grid& u, Grid& v);
  // The largest speed over the cells where both components are set; -9999 without any.
  static float maxSpd(Grid& u, Grid& v);

  // Thermodynamic fields through the base formulas, temperatures converted to K in place first.
  // 0, with a message, when an input has no values, is not the variable expected ("temp", "rhum",
  // "wspd") or lies on another domain (a 1 x 1 input counts as a constant). mixRatio and potTemp
  // take the pressure from t's pressure level and refuse other levels.
  static int dewTemp(Grid& out, Grid& t, Grid& rh);   // "dewp" in K
  static int mixRatio(Grid& out, Grid& t, Grid& rh);  // "mrat" in g/kg
  static int potTemp(Grid& out, Grid& t);             // "theta" in K
  // The variable name in K; "wchill2" the 2001 index, any other name the older one.
  static int windChill(Grid& out, const char* name, Grid& t, Grid& spd);
  // Showalter index "show" in dC: t500 minus the 850 mb parcel lifted to 500 mb.
  static int showalter(Grid& out, Grid& t850, Grid& rh850, Grid& t500);

  // ---- Horizontal derivatives and kinematic fields (GridDeriv.cpp). Distances are in plane units
  // (100 km); on latitude-longitude grids a degree is 1.11195 hundred km, times the cosine of the
  // row's latitude along a row, and rows at a pole are -9999. Winds in m/s give 10^-5 /s. Grids
  // without cell sizes are refused.

  static int dx(Grid& out, Grid& in);         // east minus west; out reset first
  static int dy(Grid& out, Grid& in);         // north minus south; out reset first
  static int laplacian(Grid& out, Grid& in);  // out reset first
  // u and v (towards east and north of the grid) converted to m/s in place first.
  static int vorticity(Grid& out, Grid& u, Grid& v);                   // "rvort"
  static int converge(Grid& out, Grid& u, Grid& v);                    // "conv"
  static int converge(Grid& out, Grid& u, Grid& v, Grid& q);           // "conv" times q
  static int advection(Grid& out, Grid& u, Grid& v, Grid& s);          // "adv" of s
  static int deformation1(Grid& out, Grid& u, Grid& v);                // stretching
  static int deformation2(Grid& out, Grid& u, Grid& v);                // minus the shearing
  // in combined with the Coriolis parameter f by op: "add", "sub", "sub-" (f - v), "mul", "div",
  // "div-" (f / v); any other word copies in. A division by 0 gives -9999. out may be in.
  static int coriolis(Grid& out, Grid& in, const char* op);

  // The label of a derived field: spec with the variable name (and units, unless null) stored in g,
  // and g's info label rebuilt from it; 1.
  static int labelResult(Grid& g, const VarSpec& spec, const char* name, const char* units);
};

}  // namespace ZOL
