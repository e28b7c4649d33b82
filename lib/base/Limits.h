// The caps on what a size read from a file may make the library allocate. Images and grids share
// them, so they live below both.
#pragma once

#include <cstdint>

namespace ZOL {

class Limits {
public:
  // Largest image or grid ever allocated: 2^28 cells, at most 4 bytes each.
  static constexpr int64_t kMaxCells = int64_t(1) << 28;
  static constexpr int64_t kMaxBytes = kMaxCells * 4;
  // Deflate never packs more than 1032 bytes into one, so n compressed bytes can hold at most
  // n * kMaxInflateRatio bytes of output: the bound on what a compressed file's header may claim.
  static constexpr int64_t kMaxInflateRatio = 1032;

  // Whether w x h cells are positive and within kMaxCells (the product taken without overflow).
  static bool isSizeAllowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxCells && h <= kMaxCells && w * h <= kMaxCells;
  }
  // Whether `compressed` deflate bytes could inflate to `output` bytes; a negative `compressed` (a
  // length not known, such as a pipe's) allows anything.
  static bool canInflateTo(int64_t compressed, int64_t output) {
    if (compressed < 0) return true;
    if (compressed > INT64_MAX / kMaxInflateRatio) return true;
    return output <= compressed * kMaxInflateRatio;
  }
};

}  // namespace ZOL
