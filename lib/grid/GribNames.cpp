// GribFile: the names of the grids and packings by their codes, for the warnings that say what a
// field holds that this reader does not read, and the one form of those warnings. One table per
// code list, so that every warning names a kind the same way.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base/Zol.h"
#include "grid/GribFile.h"

namespace ZOL {

namespace {

// One row of a code list: a code as the message gives it and the wording a warning uses for it.
// Rows are compared one by one, so their order is free, but of two rows with the same code the
// later would never be reached.
struct Name {
  int code;
  const char* name;
};

// Edition 1 data representation types (WMO code table 6).
const Name kGridTypes1[] = {
    {0, "latitude/longitude grid"},
    {1, "Mercator grid"},
    {2, "gnomonic grid"},
    {3, "Lambert conformal grid"},
    {4, "Gaussian grid"},
    {5, "polar stereographic grid"},
    {6, "universal transverse Mercator grid"},
    {7, "simple polyconic grid"},
    {8, "Albers equal-area grid"},
    {9, "Miller cylindrical grid"},
    {10, "rotated latitude/longitude grid"},
    {13, "oblique Lambert conformal grid"},
    {14, "rotated Gaussian grid"},
    {20, "stretched latitude/longitude grid"},
    {24, "stretched Gaussian grid"},
    {30, "stretched and rotated latitude/longitude grid"},
    {34, "stretched and rotated Gaussian grid"},
    {50, "spherical harmonic coefficients"},
    {60, "rotated spherical harmonic coefficients"},
    {70, "stretched spherical harmonic coefficients"},
    {80, "stretched and rotated spherical harmonic coefficients"},
    {90, "space view perspective or orthographic grid"},
    {201, "Arakawa semi-staggered E-grid on a rotated latitude/longitude grid"},
    {202, "Arakawa filled E-grid on a rotated latitude/longitude grid"},
    {203, "Arakawa staggered E-grid on a rotated latitude/longitude grid"},
};

// Edition 2 grid definition templates (WMO code table 3.1).
const Name kGridTemplates2[] = {
    {0, "latitude/longitude grid"},
    {1, "rotated latitude/longitude grid"},
    {2, "stretched latitude/longitude grid"},
    {3, "stretched and rotated latitude/longitude grid"},
    {4, "variable resolution latitude/longitude grid"},
    {5, "variable resolution rotated latitude/longitude grid"},
    {10, "Mercator grid"},
    {12, "transverse Mercator grid"},
    {13, "Mercator grid with modelling subdomains"},
    {20, "polar stereographic grid"},
    {23, "polar stereographic grid with modelling subdomains"},
    {30, "Lambert conformal grid"},
    {31, "Albers equal-area grid"},
    {33, "Lambert conformal grid with modelling subdomains"},
    {40, "Gaussian grid"},
    {41, "rotated Gaussian grid"},
    {42, "stretched Gaussian grid"},
    {43, "stretched and rotated Gaussian grid"},
    {50, "spherical harmonic coefficients"},
    {51, "rotated spherical harmonic coefficients"},
    {52, "stretched spherical harmonic coefficients"},
    {53, "stretched and rotated spherical harmonic coefficients"},
    {90, "space view perspective or orthographic grid"},
    {100, "triangular grid based on an icosahedron"},
    {101, "general unstructured grid"},
    {110, "equatorial azimuthal equidistant grid"},
    {120, "azimuth-range grid"},
    {140, "Lambert azimuthal equal-area grid"},
    {150, "HEALPix grid"},
    {204, "curvilinear orthogonal grid"},
    {1000, "cross-section grid"},
    {1100, "Hovmoller diagram grid"},
    {1200, "time section grid"},
    {32768, "rotated latitude/longitude Arakawa E-grid"},
    {32769, "rotated latitude/longitude Arakawa non-E staggered grid"},
};

// Edition 2 data representation templates (WMO code table 5.0).
const Name kPackings2[] = {
    {0, "simple packing"},
    {1, "matrix packing"},
    {2, "complex packing"},
    {3, "complex packing with spatial differencing"},
    {4, "IEEE floating-point packing"},
    {40, "JPEG 2000 packing"},
    {41, "PNG packing"},
    {42, "CCSDS packing"},
    {50, "spherical harmonic simple packing"},
    {51, "spherical harmonic complex packing"},
    {53, "spectral packing for limited-area models"},
    {61, "simple packing with logarithm pre-processing"},
    {200, "run length packing"},
    {40000, "JPEG 2000 packing"},
    {40010, "PNG packing"},
};

// The row count N is deduced from the array passed in, so a table can gain rows without a count to
// keep in step. The answer points at a string literal, valid for the whole run and not to be
// freed; null means that no row has the code, and the caller must then word the kind by its
// number.
template <size_t N>
const char* find(const Name (&table)[N], int code) {
  for (const Name& n : table)
    if (n.code == code) return n.name;
  return nullptr;
}

}  // namespace

// Writes the text for a grid's code into the caller's buffer of n characters, its end mark
// included; a longer text is cut to fit. The same code means different grids in the two lists: 30
// gives "Lambert conformal grid (template 3.30)" for edition 2 and "stretched and rotated
// latitude/longitude grid (type 30)" for edition 1. An edition other than 2 is looked up in the
// edition 1 list.
int GribFile::gridName(int edition, int code, char* out, int n) {
  if (!out || n <= 0) return 0;
  const char* name = edition == 2 ? find(kGridTemplates2, code) : find(kGridTypes1, code);
  // The number is written with or without a name, so an unlisted code can still be told from the
  // text: 60 in edition 2 gives "grid template 3.60", 11 in edition 1 "grid of type 11".
  if (edition == 2 && name)
    std::snprintf(out, size_t(n), "%s (template 3.%d)", name, code);
  else if (edition == 2)
    std::snprintf(out, size_t(n), "grid template 3.%d", code);
  else if (name)
    std::snprintf(out, size_t(n), "%s (type %d)", name, code);
  else
    std::snprintf(out, size_t(n), "grid of type %d", code);
  // 1 tells only that out was written, also when the code has no name or the text was cut.
  return 1;
}

// Like gridName for the way the values are packed, but only edition 2 has a table: for other
// editions code is a set of flag bits, tested from the highest down.
int GribFile::packingName(int edition, int code, char* out, int n) {
  if (!out || n <= 0) return 0;
  if (edition == 2) {
    const char* name = find(kPackings2, code);
    // Some names stand in two rows, and the number keeps them apart: 40 and 40000 are both "JPEG
    // 2000 packing", ending in "(template 5.40)" and "(template 5.40000)".
    if (name)
      std::snprintf(out, size_t(n), "%s (template 5.%d)", name, code);
    else
      std::snprintf(out, size_t(n), "data template 5.%d", code);
    return 1;
  }
  // Edition 1: the flags of the data section's octet 4; the highest one that is set names it.
  const char* name = (code & 128)  ? "spherical harmonic coefficients"
                     : (code & 64) ? "second-order packing"
                     : (code & 16) ? "packing with additional flags"
                                   : "simple packing";
  // With code 192 (128 + 64) the text is the spherical harmonic one, with 80 (64 + 16) the
  // second-order one; bits other than these three leave it at "simple packing".
  std::snprintf(out, size_t(n), "%s", name);
  return 1;
}

// Takes a printf format with its arguments, warns with the message's offset in front, and hands
// back kNotRead, so that a caller can warn and return in one statement. The offset is gloc, so it
// must still be that of the message concerned.
int GribFile::notRead(const char* format, ...) {
  char what[300];
  va_list args;
  va_start(args, format);
  // Text beyond 299 characters is cut; the buffer is ended in either case.
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  // The finished text goes in as an argument, not as the format, so a percent sign in it is
  // printed as it stands.
  Zol::outWarning("GRIB message at %" PRId64 ": %s\n", gloc, what);
  return kNotRead;
}

}  // namespace ZOL
