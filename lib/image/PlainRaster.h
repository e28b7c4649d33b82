// The bound on what the header of a plain satellite raster may claim.
#pragma once

#include <cstdint>

namespace ZOL {

// Satellite rasters stored plain (GINI without compression, Skyfold, uncompressed LRIT) hold their
// pixels one or two octets each right after the header, so the file's length bounds the image its
// header may name. A header that names more than twice what the file holds is refused before the
// image is allocated: a file of a few hundred octets could otherwise claim 2^28 pixels, all of them
// filled with its last octet. With at least half present the reader keeps the image, fills in what
// is missing, warns and answers 0. Where the input's length is not known (a pipe), the cap on image
// sizes is the only bound.
class PlainRaster {
public:
  // 1 when `left` octets (negative: not known) may hold an image of `named` octets; 0, with a warning
  // under the reader's name that gives both numbers, when they are fewer than half of them.
  static int fits(const char* reader, int64_t left, int64_t named);
};

}  // namespace ZOL
