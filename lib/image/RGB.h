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
  // A true-colour pixel or transparent colour as the image stores it in one int, 0xRRGGBB (the
  // red, green and blue masks 0xFF0000, 0xFF00, 0xFF), from bytes of 0 to 255; and its bytes back.
  static int pack(int r, int g, int b) { return (r << 16) | (g << 8) | b; }
  static int redOf(int packed) { return (packed >> 16) & 255; }
  static int grnOf(int packed) { return (packed >> 8) & 255; }
  static int bluOf(int packed) { return packed & 255; }
};

}  // namespace ZOL
