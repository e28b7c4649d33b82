// The unpackers of GRIB packed data. Each takes the packed octets of one data section, held whole
// in memory, and writes the field's values as one sequence in the order in which they were packed;
// the bit map, the row layout and the scanning order are applied afterwards, in place, by the
// layout steps below. Nothing here allocates a copy of the field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZOL {

class GribUnpack {
public:
  // A packed integer X stands for (R + X * 2^E) * 10^-D; the three factors in double precision.
  struct Scale {
    double ref = 0.0;     // R
    double binary = 1.0;  // 2^E
    double decimal = 1.0; // 10^-D
    float value(double x) const { return float((ref + x * binary) * decimal); }
  };

  // The group descriptors of complex packing (data representation templates 5.2 and 5.3).
  struct Complex {
    int64_t numGroups = 0;
    int refBits = 0;       // bits of each group reference
    int widthRef = 0;      // added to every group width
    int widthBits = 0;     // bits of each group width
    int64_t lengthRef = 0; // added to every scaled group length
    int lengthInc = 0;     // factor of the scaled group lengths
    int64_t lastLength = 0;  // true length of the last group
    int lengthBits = 0;    // bits of each scaled group length
    int missType = 0;      // 0 none, 1 primary missing values, 2 primary and secondary
    int order = 0;         // spatial differencing: 0 none (template 5.2), 1 or 2
    int extraBytes = 0;    // octets of each spatial differencing descriptor (1 to 4)
  };

  // The level table of run length packing (template 5.200).
  struct RunLength {
    int bits = 0;            // bits of each packed number
    int maxLevel = 0;        // highest level value used
    const float* levels = nullptr;  // representative value of levels 1 .. numLevels
    int numLevels = 0;
  };

  // One stored row of a field whose rows do not all hold nx values (thinned grids, pole rows, the
  // octagonal grid): `count` values that become the row's nx cells by `mode`. SPREAD: the first
  // value on column 0, the last on column nx - 1, linear between. ROUND: a row that goes once round
  // the earth, its values one nth of a turn apart from column 0 on and its last value neighbouring
  // its first; column c, c nxths of a turn on, is linear between the two values either side of it,
  // across the seam. PLACE: the values on the columns from `first`, the rest missing. WRAP: the
  // values repeated along the row.
  struct Row {
    enum Mode { SPREAD = 0, PLACE = 1, WRAP = 2, ROUND = 3 };
    int count = 0;
    int first = 0;  // PLACE: column of the first value
    int mode = SPREAD;
  };

  // Every function answers 1 when the field was unpacked, 0 when it was refused: a width over 32
  // bits, counts that do not fit, packed bits that run out. A refused field leaves `out` partly
  // written; the caller discards it.

  // `count` values of `bits` bits each (0 bits: every value is R scaled).
  static int simple(const unsigned char* p, size_t n, int bits, int64_t count, const Scale& s, float* out);
  // `count` values; with missing value management a missing point holds -9999.
  static int complex(const unsigned char* p, size_t n, const Complex& c, int64_t count, const Scale& s,
                     float* out);
  // Whether the group descriptors of a complex-packed section describe exactly `count` values whose
  // packed bits the section holds; only the widths and lengths are read, so a field can be refused
  // before its cells are allocated.
  static int complexFits(const unsigned char* p, size_t n, const Complex& c, int64_t count);
  // Runs stored row by row from the first cell; at most `count` cells are written.
  static int runLength(const unsigned char* p, size_t n, const RunLength& r, int64_t count, float* out);
  // A JPEG 2000 code stream of exactly `count` samples (component 0), scaled. Its size is checked
  // from the stream's header before any image is decoded.
  static int jpeg2000(const unsigned char* p, size_t n, int64_t count, const Scale& s, float* out);
  // The number of samples the code stream's size header names, -1 when it has none; nothing is
  // decoded.
  static int64_t jpeg2000Points(const unsigned char* p, size_t n);

  // Layout steps, in place on an array of at least `points` (or nx * ny) floats.
  // The first `values` entries of v are spread over `points` cells by the bit map (most
  // significant bit first): a cell whose bit is clear gets `miss`; set bits beyond the values get
  // -9999. 0 when the bit map holds fewer than `points` bits.
  static int spreadBitmap(float* v, int64_t values, int64_t points, const unsigned char* bitmap,
                          int64_t bitmapBytes, float miss);
  // Stored rows, one after another at the start of v, become ny rows of nx cells (row i of the
  // list becomes row i of v). Every count must be at most nx.
  static int expandRows(float* v, int nx, int ny, const Row* rows);
  // The packed order (GRIB scanning mode) turned into storage order (row 0 north, column 0 west):
  // `westward` rows run west, `southFirst` the first row is the southern one, `columns` points
  // along a column are consecutive, `alternate` every second line runs the other way.
  static int order(float* v, int nx, int ny, bool westward, bool southFirst, bool columns, bool alternate);
};

}  // namespace ZOL
