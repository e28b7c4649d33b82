// A box of image pixels: the argument of ImageMath::clip.
#pragma once

namespace ZOL {

// Left column, top row, width and height in pixels of the source image; the position may be
// fractional, the clipped image takes the whole numbers of the width and height.
struct GeomBox {
  float left;
  float top;
  float width;
  float height;

  GeomBox() : left(0), top(0), width(0), height(0) {}
  GeomBox(float l, float t, float w, float h) : left(l), top(t), width(w), height(h) {}
};

}  // namespace ZOL
