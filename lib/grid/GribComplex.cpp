// Complex packing with and without spatial differencing (data templates 7.2 and 7.3): groups of
// values, each with its own reference and width, after the three arrays of group descriptors.
#include <algorithm>

#include "base/BitReader.h"
#include "base/Const.h"
#include "base/Octets.h"
#include "grid/GribUnpack.h"

namespace ZOL {

namespace {

constexpr float kMiss = float(Const::MISS);
constexpr int64_t kChunk = 1024;

// Octets that `count` fields of `bits` bits take, each array starting at an octet boundary.
int64_t arrayBytes(int64_t count, int bits) { return (count * bits + 7) / 8; }

// Where the parts of a complex-packed data section start: the spatial differencing descriptors,
// then the arrays of group references, widths and lengths, each from an octet boundary, then the
// values. Answers 0 when the descriptors do not fit the section or are out of range.
struct Layout {
  int64_t first[2] = {0, 0};
  int64_t minimum = 0;
  int64_t refOff = 0, widthOff = 0, lengthOff = 0, valueOff = 0;
};

int layoutOf(const unsigned char* p, int64_t size, const GribUnpack::Complex& c, Layout& l) {
  if (c.numGroups < 0 || c.refBits < 0 || c.refBits > 32 || c.widthBits < 0 || c.widthBits > 32 ||
      c.lengthBits < 0 || c.lengthBits > 32 || c.order < 0 || c.order > 2 || c.missType < 0 || c.missType > 2)
    return 0;
  int64_t off = 0;
  if (c.order > 0) {
    if (c.extraBytes < 1 || c.extraBytes > 4) return 0;
    if (int64_t(c.order + 1) * c.extraBytes > size) return 0;
    for (int k = 0; k < c.order; k++) l.first[k] = Octets::getSM(p + off + k * c.extraBytes, c.extraBytes);
    l.minimum = Octets::getSM(p + off + c.order * c.extraBytes, c.extraBytes);
    off += int64_t(c.order + 1) * c.extraBytes;
  }
  // Every group takes at least one bit of the section, which keeps the products below from overflowing.
  if (c.numGroups > size * 8) return 0;
  l.refOff = off;
  l.widthOff = l.refOff + arrayBytes(c.numGroups, c.refBits);
  l.lengthOff = l.widthOff + arrayBytes(c.numGroups, c.widthBits);
  l.valueOff = l.lengthOff + arrayBytes(c.numGroups, c.lengthBits);
  return l.valueOff <= size ? 1 : 0;
}

}  // namespace

int GribUnpack::complexFits(const unsigned char* p, size_t n, const Complex& c, int64_t count) {
  if (count < 0) return 0;
  if (c.numGroups == 0) return count == 0 || c.refBits == 0 ? 1 : 0;
  Layout l;
  int64_t size = int64_t(n);
  if (!layoutOf(p, size, c, l)) return 0;
  BitReader widths(p + l.widthOff, size_t(l.lengthOff - l.widthOff));
  BitReader lengths(p + l.lengthOff, size_t(l.valueOff - l.lengthOff));
  const int64_t valueBits = (size - l.valueOff) * 8;
  int64_t cells = 0, bits = 0;
  for (int64_t g = 0; g < c.numGroups; g++) {
    uint32_t gw, gl;
    if (!widths.read(c.widthBits, gw) || !lengths.read(c.lengthBits, gl)) return 0;
    int64_t width = int64_t(gw) + c.widthRef;
    if (width < 0 || width > 32) return 0;
    int64_t len = g == c.numGroups - 1 ? c.lastLength : c.lengthRef + int64_t(gl) * c.lengthInc;
    if (len < 0 || len > count - cells) return 0;
    cells += len;
    bits += len * width;
    if (bits > valueBits) return 0;
  }
  return cells == count ? 1 : 0;
}

int GribUnpack::complex(const unsigned char* p, size_t n, const Complex& c, int64_t count, const Scale& s,
                        float* out) {
  if (count < 0) return 0;
  if (c.numGroups == 0) {
    // No groups: a constant field holds the reference value everywhere.
    if (count > 0 && c.refBits != 0) return 0;
    std::fill(out, out + count, s.value(0.0));
    return 1;
  }
  int64_t size = int64_t(n);
  // Spatial differencing keeps its first values and the overall minimum in front of the groups.
  Layout l;
  if (!layoutOf(p, size, c, l)) return 0;
  const int64_t* first = l.first;
  const int64_t minimum = l.minimum;
  BitReader refs(p + l.refOff, size_t(l.widthOff - l.refOff));
  BitReader widths(p + l.widthOff, size_t(l.lengthOff - l.widthOff));
  BitReader lengths(p + l.lengthOff, size_t(l.valueOff - l.lengthOff));
  BitReader values(p + l.valueOff, size_t(size - l.valueOff));

  const uint64_t refMissing1 = c.refBits == 32 ? 0xffffffffull : (uint64_t(1) << c.refBits) - 1;
  const uint64_t refMissing2 = refMissing1 - 1;
  const double ref = s.ref, bin = s.binary, dec = s.decimal;
  uint32_t buf[kChunk];
  int64_t k = 0;          // points written
  int64_t taken = 0;      // values that are not missing, for the differencing
  uint64_t prev1 = 0, prev2 = 0;  // the last two undone values (wrapping arithmetic)
  for (int64_t g = 0; g < c.numGroups; g++) {
    uint32_t gref, gw, gl;
    if (!refs.read(c.refBits, gref) || !widths.read(c.widthBits, gw) || !lengths.read(c.lengthBits, gl)) return 0;
    int64_t width = int64_t(gw) + c.widthRef;
    if (width < 0 || width > 32) return 0;
    int64_t len = g == c.numGroups - 1 ? c.lastLength : c.lengthRef + int64_t(gl) * c.lengthInc;
    if (len < 0 || len > count - k) return 0;
    const uint64_t miss1 = width == 32 ? 0xffffffffull : (uint64_t(1) << width) - 1;
    const uint64_t miss2 = miss1 - 1;
    bool groupMissing1 = width == 0 && c.missType >= 1 && gref == refMissing1;
    bool groupMissing2 = width == 0 && c.missType == 2 && gref == refMissing2;
    for (int64_t done = 0; done < len;) {
      int64_t m = std::min(kChunk, len - done);
      if (width > 0) {
        if (!values.readMany(int(width), buf, m)) return 0;
      } else {
        std::fill(buf, buf + m, 0u);
      }
      for (int64_t i = 0; i < m; i++) {
        uint64_t x = buf[i];
        bool missing;
        if (width > 0)
          missing = c.missType >= 1 && (x == miss1 || (c.missType == 2 && x == miss2));
        else
          missing = groupMissing1 || groupMissing2;
        if (missing) {
          out[k++] = kMiss;
          continue;
        }
        uint64_t v = x + gref;
        if (c.order == 1) {
          v = taken == 0 ? uint64_t(first[0]) : v + uint64_t(minimum) + prev1;
        } else if (c.order == 2) {
          if (taken == 0)
            v = uint64_t(first[0]);
          else if (taken == 1)
            v = uint64_t(first[1]);
          else
            v = v + uint64_t(minimum) + 2 * prev1 - prev2;
        }
        prev2 = prev1;
        prev1 = v;
        taken++;
        out[k++] = float((ref + double(int64_t(v)) * bin) * dec);
      }
      done += m;
    }
    // A group of width 0 with nothing missing holds copies of its reference; handled above with
    // x = 0. The values of the next group start right after these, without alignment.
  }
  return k == count ? 1 : 0;
}

}  // namespace ZOL
