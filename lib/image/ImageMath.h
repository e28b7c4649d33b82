// Whole-image operations: colour model conversions, merging and re-projection through map domains,
// clipping, colour-table compaction and blanking.
#pragma once

#include "geo/Domain.h"
#include "geo/EarthPoint.h"
#include "image/ColorMap.h"
#include "image/GeomBox.h"
#include "image/Image.h"

namespace ZOL {

class Grid;

// All static; every operation answers 1 unless its comment says otherwise, and 0 when the memory for
// the result cannot be had. Results are built in the destination image, which must not be the source.
//
// The colour of a pixel, for every conversion: an indexed image (colour type 1) reads its colour
// table, a true-colour image (0) its channel masks, and a data-value image (2) is grey with its stored
// byte as the grey level, so its picture survives the conversion.
class ImageMath {
public:
  // An indexed copy with at most 256 colours, in the order the colours are met row by row; colours
  // beyond the 256th take index 0. An indexed source is copied whole. Pixels of `bits` bits (8, 16,
  // 24 or 32; any other width holds no pixel and is refused with 0).
  static int toIndex(Image& src, int bits, Image& dst);
  static int toIndex(Image& src, Image& dst) { return toIndex(src, 8, dst); }
  // An 8-bit indexed copy on the colours of the map: each pixel takes the nearest entry, the first of
  // equally near ones; with an empty map every pixel is 0 and there is no colour table.
  static int toIndex(Image& src, ColorMap& map, Image& dst);
  // A true-colour copy with the masks 0xFF0000, 0xFF00, 0xFF; bits 24 or 32 (others refused with 0).
  // A true-colour source is copied whole.
  static int toTrueColor(Image& src, int bits, Image& dst);
  static int toTrueColor(Image& src, Image& dst) { return toTrueColor(src, 24, dst); }
  // An 8-bit grey copy: pixel (r + g + b) * 255 / 3, colour table of 256 greys (entry i is grey i, its
  // value i). An indexed source is copied whole.
  static int toGray(Image& src, Image& dst);
  // Merges equal colours of the colour table in place; 0 for an image that is not indexed or has no
  // colour table.
  static int compressColor(Image& img);

  // Draws src into dst through both map domains: every pixel of dst whose resampled src value is
  // above 0 takes that value.
  static int merge(Image& dst, Image& src);
  // dst becomes src re-projected onto the domain d; 0 when d has no projection or a refused size.
  static int remap(Image& src, Domain& d, Image& dst);
  // dst becomes the box of src with a domain centred on the box; 0 for a refused size.
  static int clip(Image& src, GeomBox& box, Image& dst);
  // Zeroes the pixels outside the latitude/longitude box; a box whose north-west longitude is greater
  // than its south-east one lies across 180 degrees.
  static int blank(Image& img, EarthPoint& nw, EarthPoint& se);
  // Zeroes the pixels farther than dist (degrees of great-circle angle) from the domain's reference
  // point, and the pixels that lie off the earth.
  static int blank(Image& img, float dist);

  // dst becomes src with the pixels zeroed where the grid, at the pixel's latitude and longitude,
  // is missing or not above the pixel's value (maskGreater), or not below it (maskLesser). The
  // pixel's value is its value-table entry, or the stored value without a table.
  static int maskGreater(Image& dst, Image& src, Grid& g);
  static int maskLesser(Image& dst, Image& src, Grid& g);

private:
  static int mask(Image& dst, Image& src, Grid& g, bool greater);
};

}  // namespace ZOL
