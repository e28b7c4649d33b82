// Masking an image by a grid field: pixels compared with the field at their own position.
#include "base/Const.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/Grid.h"
#include "image/ImageMath.h"

namespace ZOL {

namespace {
constexpr float MISS = Const::MISS;
}

int ImageMath::maskGreater(Image& dst, Image& src, Grid& g) { return mask(dst, src, g, true); }

int ImageMath::maskLesser(Image& dst, Image& src, Grid& g) { return mask(dst, src, g, false); }

int ImageMath::mask(Image& dst, Image& src, Grid& g, bool greater) {
  // dst and src may be the same image: masking in place works because each pixel is read before it
  // is cleared and depends on no other pixel.
  if (&dst != &src && !Image::copy(dst, src)) return 0;
  if (src.validData() && !dst.validData()) return 0;
  for (int y = 0; y < dst.getHeight(); y++) {
    for (int x = 0; x < dst.getWidth(); x++) {
      GridPoint p{float(x), float(y)};
      float v = dst.getValue(p);
      EarthPoint e;
      dst.tran(p, e);
      float w = e.lat == MISS || e.lon == MISS ? MISS : g.getValue(e);
      // Equality clears the pixel in both modes: a value of 5 survives maskGreater over a grid
      // value of 6 and maskLesser over 4, but neither over 5.
      if (w == MISS || (greater ? v >= w : w >= v)) dst.setPixel(x, y, 0);
    }
  }
  return 1;
}

}  // namespace ZOL
