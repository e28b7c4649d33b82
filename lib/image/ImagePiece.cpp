/*
 * Builds a mosaic in an image that the caller owns and passes to each call; the object itself
 * holds just the layout: the mosaic's domain, the starts of the slot rows and a flag per slot.
 * That layout must be set before a piece can be laid into a slot, and the first piece of a slot
 * row fixes where the next one starts. Merging a navigated image needs no layout: it goes pixel by
 * pixel through latitude and longitude.
 */
#include "image/ImagePiece.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Const.h"
#include "base/Limits.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr int kMiss = Const::MISS;
constexpr int kMapSize = 256;

}  // namespace

// The pointers must be null first, because init deletes whatever they hold.
ImagePiece::ImagePiece() : row_start(nullptr), filled(nullptr) { init(); }

ImagePiece::~ImagePiece() { freeLayout(); }

// A null row_start is the mark of a missing layout that the other methods test.
int ImagePiece::freeLayout() {
  delete[] row_start;
  delete[] filled;
  row_start = nullptr;
  filled = nullptr;
  return 1;
}

int ImagePiece::init() {
  freeLayout();
  nx = ny = kMiss;
  dv.init();
  pix_ave = 0;
  piece_height = 0;
  return 1;
}

int ImagePiece::set(Image& out, int npx, int npy, Image& in) {
  return set(out, npx, npy, in, int(int64_t(in.getWidth()) * (npx > 0 ? npx : 0)),
             int(int64_t(in.getHeight()) * (npy > 0 ? npy : 0)));
}

int ImagePiece::set(Image& out, int npx, int npy, Image& in, int width, int height) {
  init();
  if (npx <= 0 || npy <= 0 || !Limits::isSizeAllowed(width, height) ||
      int64_t(npx) * npy > Limits::kMaxCells) {
    Zol::outWarning("ImagePiece: no mosaic of %d x %d pieces, %d x %d pixels\n", npx, npy, width, height);
    return 0;
  }
  // The extra entry holds the row below the last slot row, so add can write row_start[py + 1] for
  // every valid py.
  row_start = new (std::nothrow) int[size_t(npy) + 1];
  filled = new (std::nothrow) unsigned char[size_t(npx) * size_t(npy)];
  if (!row_start || !filled) {
    freeLayout();
    Zol::outError("ImagePiece: out of memory\n");
    return 0;
  }
  for (int i = 0; i <= npy; i++) row_start[i] = -1;
  row_start[0] = 0;
  std::memset(filled, 0, size_t(npx) * size_t(npy));
  nx = npx;
  ny = npy;
  piece_height = in.getHeight();

  // The mosaic keeps the first piece's projection; its centre moves to the middle of the larger grid,
  // which extends to the right of and below the first piece.
  dv = in.getDomainVal();
  Domain first;
  // Taken before dv is resized: first still maps the piece's own grid when dv already describes
  // the mosaic.
  first.set(dv);
  dv.nx = width;
  dv.ny = height;
  if (dv.proj != kMiss) {
    GridPoint corner;
    first.tran(0, corner);
    // With the corner at (0, 0), a 200 x 100 mosaic gets its centre at (99.5, 49.5).
    GridPoint centre(corner.gx + (dv.nx - 1) * 0.5f, corner.gy + (dv.ny - 1) * 0.5f);
    EarthPoint e;
    first.tran(centre, e);
    if (e.lat == kMiss || e.lon == kMiss) {
      // A centre off the map (beyond the earth's disc in a satellite view) cannot be written down, and
      // a domain without it could not be read back: the mosaic keeps its size and loses its map.
      Zol::outWarning("ImagePiece: the mosaic's centre lies off the map: the mosaic is not navigated\n");
      dv.init();
      dv.nx = width;
      dv.ny = height;
    } else {
      dv.clat = e.lat;
      dv.clon = e.lon;
    }
  }

  // The piece's header goes in first, so that the mosaic's domain, size and 8-bit layout replace
  // it.
  out.copyInfo(in);
  out.setDomain(dv);
  out.setWidth(width);
  out.setHeight(height);
  out.setDepth(8);
  out.setBitsPixel(8);
  out.setBytesLine(width);
  if (!out.allocData() || !out.validData()) {
    init();
    return 0;
  }
  return 1;
}

// The size survives in dv because add checks pieces against it and place compares with it.
int ImagePiece::unplace(Image& out) {
  if (!row_start) return 0;
  int width = dv.nx;
  int height = dv.ny;
  dv.init();
  dv.nx = width;
  dv.ny = height;
  out.setDomain(dv);
  return 1;
}

int ImagePiece::place(Image& out, const DomainVal& where) {
  if (!row_start || where.nx != dv.nx || where.ny != dv.ny) return 0;
  dv = where;
  out.setDomain(dv);
  return 1;
}

int ImagePiece::getRowStart(int py) const {
  if (!row_start || py < 0 || py > ny) return -1;
  return row_start[py];
}

int ImagePiece::add(Image& out, int px, int py, Image& in) { return add(out, px, py, in, false); }

int ImagePiece::add(Image& out, int px, int py, Image& in, bool right) {
  int w = in.getWidth();
  int h = in.getHeight();
  if (!row_start || px < 0 || px >= nx || py < 0 || py >= ny || w <= 0 || h <= 0) return 0;
  // An unknown start becomes the nominal one: py 2 with a first piece 100 high gives 200. The
  // minimum keeps the result within int, and a start at dv.ny fails the next check.
  int top = row_start[py] >= 0 ? row_start[py] : int(std::min<int64_t>(int64_t(py) * piece_height, dv.ny));
  if (w > dv.nx || h > dv.ny || int64_t(px) * w + w > dv.nx || int64_t(top) + h > dv.ny) return 0;
  int64_t slot = dv.nx / nx;
  // In a mosaic 300 wide with 3 slots across, a piece 80 wide at px 1 starts at column 80, or at 2
  // * 100 - 80 = 120 when right is set.
  int64_t left = right ? (int64_t(px) + 1) * slot - w : int64_t(px) * w;
  if (left < 0 || left + w > dv.nx) return 0;
  if (out.getWidth() < dv.nx || out.getHeight() < dv.ny || out.getBytesLine() < dv.nx ||
      out.getDataSize() < int64_t(dv.nx) * dv.ny)
    return 0;

  bool fresh = !filled[size_t(py) * size_t(nx) + size_t(px)];
  bool bytes = in.getBitsPixel() == 8 && in.getBytesLine() >= w;
  for (int y = 0; y < h; y++) {
    unsigned char* dst = out.getRowData(top + y);
    if (!dst) return 0;
    dst += left;
    const unsigned char* src = bytes ? in.getRowData(y) : nullptr;
    if (src && fresh) {
      std::memcpy(dst, src, size_t(w));
    } else if (src) {
      for (int x = 0; x < w; x++)
        if (src[x]) dst[x] = src[x];
    } else {
      // Pixels wider than a byte: a fresh slot holds 0 already, so 0 need not be written.
      for (int x = 0; x < w; x++) {
        int v = in.getPixel(x, y);
        // Values above 255 are capped, 300 becoming 255, since the cast alone would wrap it to 44.
        if (v > 0) dst[x] = static_cast<unsigned char>(v > 255 ? 255 : v);
      }
    }
  }
  filled[size_t(py) * size_t(nx) + size_t(px)] = 1;
  // The first piece laid in a slot row settles these starts; later pieces of the row do not move
  // them.
  if (row_start[py] < 0) row_start[py] = top;
  if (row_start[py + 1] < 0) row_start[py + 1] = top + h;
  return 1;
}

int ImagePiece::add(Image& out, Image& in) {
  int map[kMapSize];
  bool mapped = out.hasValues() || in.hasValues();
  if (mapped) {
    // Each value of in goes to the index of out whose value lies nearest (the lowest such index).
    for (int i = 0; i < kMapSize; i++) {
      float vin = in.hasValues() ? in.getValue(i) : float(kMiss);
      float best = 10000;
      map[i] = 0;
      for (int j = 0; j < kMapSize; j++) {
        float vout = out.hasValues() ? out.getValue(j) : float(kMiss);
        float diff = std::fabs(vin - vout);
        if (diff < best) {
          best = diff;
          map[i] = j;
        }
      }
    }
    for (int i = 0; i < kMapSize; i += 16) Zol::outMessage(8, "MAP[%d] = %d\n", i, map[i]);
  }
  int width = out.getWidth();
  int height = out.getHeight();
  // The loop goes over out and looks each pixel up in in, so enlarging in leaves no gaps.
  for (int x = 0; x < width; x++) {
    for (int y = 0; y < height; y++) {
      GridPoint g(static_cast<float>(x), static_cast<float>(y));
      EarthPoint e;
      out.tran(g, e);
      if (e.lat == kMiss) continue;
      GridPoint gin;
      in.tran(e, gin);
      if (gin.gx == kMiss) continue;
      int v = in.getPixel(gin);
      // Tested before the mapping: 0 and 255 are in's own stored values, not indices of out.
      if (v == 0 || v == 255) continue;
      int f = out.getPixel(x, y);
      if (mapped && v >= 0 && v < kMapSize) v = map[v];
      if (f != 0 && pix_ave)
        out.setPixel(x, y, (v + f) / 2);
      else if (v != 0)
        out.setPixel(x, y, v);
    }
  }
  return 1;
}

}  // namespace ZOL
