// A mosaic image built out of pieces: laid out once from the first piece, then filled slot by slot,
// or merged from any navigated image through latitude and longitude.
#pragma once

#include "geo/DomainVal.h"

namespace ZOL {

class Image;

// Slots are npx across and npy down. A piece goes to column px × its width and to the row right below
// the pieces placed in the slot rows above it, so pieces of unequal height (the short last segment of
// a satellite image) stack without gaps and without overwriting each other. A slot row whose upper
// neighbour was never filled starts at py × the first piece's height.
class ImagePiece {
public:
  ImagePiece();
  ~ImagePiece();
  ImagePiece(const ImagePiece&) = delete;
  ImagePiece& operator=(const ImagePiece&) = delete;

  int init();  // forgets the layout; 1

  // Turns out into an empty (all 0) mosaic of npx × npy pieces of the size of in, with in's header,
  // tables, date and labels, and in's navigation extended to the right and downwards (a mosaic whose
  // centre would lie off the map gets no navigation, with a warning). 1, or 0 when the counts are not
  // positive or the mosaic's pixels cannot be had.
  int set(Image& out, int npx, int npy, Image& in);
  // The same with the mosaic's size in pixels given (for pieces of unequal height: the sum of their
  // heights).
  int set(Image& out, int npx, int npy, Image& in, int width, int height);

  // Copies in into slot (px, py): 1, or 0 when the slot does not exist or the piece would pass the
  // mosaic's edge. Every pixel value is copied, except that a piece laid a second time into a slot
  // leaves the mosaic where the piece holds 0.
  int add(Image& out, int px, int py, Image& in);
  // The same, with a piece narrower than its slot laid at the slot's right edge when `right` is set
  // (a piece whose columns are counted from the right, as those of an image numbered westwards, lines
  // up with the others by its right edge); the slot is the mosaic's width over the pieces across.
  int add(Image& out, int px, int py, Image& in, bool right);

  // Merges the navigated image in into out through latitude and longitude; pixels of in that are 0
  // or 255 leave out as it is. 1.
  int add(Image& out, Image& in);

  // The mosaic keeps its size, pixels and header and loses its map position (its pieces do not lie
  // on one map). 1, or 0 before set.
  int unplace(Image& out);
  // The mosaic takes the map position `where`, a domain of the mosaic's own size (one laid out for
  // all its pieces together). 1, or 0 before set or for a domain of another size.
  int place(Image& out, const DomainVal& where);

  int getRowStart(int py) const;  // the mosaic row where slot row py starts; -1 when unknown
  const DomainVal& getDomainVal() const { return dv; }

private:
  int freeLayout();

  int nx;
  int ny;
  DomainVal dv;
  int pix_ave;

  int piece_height;         // height of the first piece: the nominal slot height
  int* row_start;           // ny + 1 entries: mosaic row of each slot row, -1 until known
  unsigned char* filled;    // nx * ny flags: the slot received a piece
};

}  // namespace ZOL
