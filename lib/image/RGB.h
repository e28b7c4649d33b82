// A loose colour triple that the colour operations pass around.
#pragma once

namespace ZOL {

// Red, green and blue from 0 to 1.
struct RGB {
  float red;
  float grn;
  float blu;

  RGB() { init(); }
  RGB(float r, float g, float b) { set(r, g, b); }
  int init();
  int set(float r, float g, float b);
  float getRed() const { return red; }
  float getGrn() const { return grn; }
  float getBlu() const { return blu; }
  bool isWhite() const { return red == 1.0f && grn == 1.0f && blu == 1.0f; }
  bool isBlack() const { return red == 0.0f && grn == 0.0f && blu == 0.0f; }
  int print() const;

  // A component from 0 to 1 as a byte from 0 to 255, truncated as the colour tables store it; a
  // component beyond either end gives that end.
  static int toByte(float c) {
    int v = int(c * 255);
    return v < 0 ? 0 : v > 255 ? 255 : v;
  }
};

}  // namespace ZOL
