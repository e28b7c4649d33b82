// Checks on decoded images that the image and program tests share.
#pragma once

#include <cstring>
#include <string>

#include "image/Image.h"

namespace ZOLTest {

// The image's rows back to back, width octets each (rows never allocated are left out).
inline std::string rowsOf(ZOL::Image& img) {
  std::string s;
  for (int y = 0; y < img.getHeight(); y++) {
    const unsigned char* row = img.getRowData(y);
    if (row) s.append(reinterpret_cast<const char*>(row), size_t(img.getWidth()));
  }
  return s;
}

// Both images hold pixels, of the same size and the same values.
inline bool samePixels(ZOL::Image& a, ZOL::Image& b) {
  if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || !a.validData() || !b.validData())
    return false;
  for (int y = 0; y < a.getHeight(); y++)
    if (std::memcmp(a.getRowData(y), b.getRowData(y), size_t(a.getWidth())) != 0) return false;
  return true;
}

// Python, the independent reading of a compressed GINI file: the file named by sys.argv[1] is read
// into `d`, and Python's zlib inflates the streams that follow the heading line, up to the trailer,
// into the list `parts`. The first stream holds the heading copy and the product definition block,
// so b''.join(parts[1:]) are the pixel rows.
constexpr const char* kGiniStreamsPython =
    "import sys, zlib\n"
    "d = open(sys.argv[1], 'rb').read()\n"
    "pos = d.index(b'\\n') + 1\n"
    "parts = []\n"
    "while pos < len(d) and d[pos:] != b'\\r\\r\\n\\x03':\n"
    "    z = zlib.decompressobj()\n"
    "    parts.append(z.decompress(d[pos:]))\n"
    "    if not z.eof: break\n"
    "    pos = len(d) - len(z.unused_data)\n";

}  // namespace ZOLTest
