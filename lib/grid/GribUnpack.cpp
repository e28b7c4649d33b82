// Simple packing, run length packing, bit maps and the row layouts of GRIB fields.
#include "grid/GribUnpack.h"

#include <algorithm>
#include <new>

#include "base/BitReader.h"
#include "base/Const.h"

namespace ZOL {

namespace {

constexpr float kMiss = float(Const::MISS);
// Values are unpacked in chunks through a small buffer, so no field-sized integer copy is made.
constexpr int64_t kChunk = 4096;

}  // namespace

namespace {

// Values scaled as they are taken: get(k) is the k-th packed integer.
template <typename Get>
void scaleEach(int64_t count, const GribUnpack::Scale& s, float* out, const Get& get) {
  const double ref = s.ref, bin = s.binary, dec = s.decimal;
  for (int64_t k = 0; k < count; k++) out[k] = float((ref + double(get(k)) * bin) * dec);
}

}  // namespace

int GribUnpack::simple(const unsigned char* p, size_t n, int bits, int64_t count, const Scale& s, float* out) {
  if (bits < 0 || bits > 32 || count < 0) return 0;
  if (bits == 0) {
    // No bits: every value is the reference value.
    float v = s.value(0.0);
    std::fill(out, out + count, v);
    return 1;
  }
  BitReader br(p, n);
  if (count > br.bitsLeft() / bits) return 0;
  // Widths of whole octets, the common ones, are taken straight from the octets.
  switch (bits) {
    case 8:
      scaleEach(count, s, out, [p](int64_t k) { return int32_t(p[k]); });
      return 1;
    case 16:
      scaleEach(count, s, out, [p](int64_t k) { return int32_t(p[2 * k]) << 8 | p[2 * k + 1]; });
      return 1;
    case 24:
      scaleEach(count, s, out, [p](int64_t k) {
        const unsigned char* q = p + 3 * k;
        return int32_t(q[0]) << 16 | int32_t(q[1]) << 8 | q[2];
      });
      return 1;
    default:
      break;
  }
  uint32_t buf[kChunk];
  for (int64_t i = 0; i < count; i += kChunk) {
    int64_t m = std::min(kChunk, count - i);
    if (!br.readMany(bits, buf, m)) return 0;
    scaleEach(m, s, out + i, [&buf](int64_t k) { return buf[k]; });
  }
  return 1;
}

int GribUnpack::runLength(const unsigned char* p, size_t n, const RunLength& r, int64_t count, float* out) {
  if (r.bits <= 0 || r.bits > 16 || r.maxLevel < 0 || count < 0) return 0;
  // Numbers above the highest level are digits of a run length in base L.
  int64_t base = (int64_t(1) << r.bits) - 1 - r.maxLevel;
  if (base <= 1) return 0;
  BitReader br(p, n);
  int64_t cell = 0;
  int64_t level = -1;  // level of the pending run; -1 before the first level value
  int64_t length = 0;
  int64_t weight = 1;
  auto store = [&]() {
    if (level < 0) return;
    float v = (level >= 1 && level <= r.numLevels && r.levels) ? r.levels[level - 1] : kMiss;
    int64_t end = std::min(count, cell + length);
    for (; cell < end; cell++) out[cell] = v;
  };
  uint32_t x;
  while (cell < count && br.read(r.bits, x)) {
    if (int64_t(x) <= r.maxLevel) {
      store();
      level = x;
      length = 1;
      weight = 1;
    } else {
      if (level < 0) return 0;  // run length digits before any level
      if (weight > (int64_t(1) << 40)) return 0;  // the weights of a run overflow
      length += (int64_t(x) - r.maxLevel - 1) * weight;
      if (length > (int64_t(1) << 40)) return 0;
      weight *= base;
    }
  }
  store();
  return 1;
}

int GribUnpack::spreadBitmap(float* v, int64_t values, int64_t points, const unsigned char* bitmap,
                             int64_t bitmapBytes, float miss) {
  if (values < 0 || points < 0 || !bitmap || bitmapBytes * 8 < points) return 0;
  auto bit = [bitmap](int64_t j) { return (bitmap[j >> 3] >> (7 - (j & 7))) & 1; };
  // Set bits beyond the values that exist take no value: find where the values run out.
  int64_t last = points;  // cells from here on are beyond the last value
  int64_t set = 0;
  for (int64_t j = 0; j < points; j++) {
    if (bit(j) && ++set > values) {
      last = j;
      break;
    }
  }
  int64_t k = std::min(set, values);
  for (int64_t j = points - 1; j >= 0; j--) {
    if (j >= last)
      v[j] = bit(j) ? kMiss : miss;
    else if (bit(j))
      v[j] = v[--k];
    else
      v[j] = miss;
  }
  return 1;
}

int GribUnpack::expandRows(float* v, int nx, int ny, const Row* rows) {
  if (nx <= 0 || ny <= 0 || !rows) return 0;
  int64_t total = 0;
  for (int i = 0; i < ny; i++) {
    const Row& r = rows[i];
    if (r.count < 0 || r.count > nx) return 0;
    if (r.mode == Row::PLACE && (r.first < 0 || r.first > nx - r.count)) return 0;
    total += r.count;
  }
  float* tmp = new (std::nothrow) float[nx];
  if (!tmp) return 0;
  // From the last row back: row i's values end at or before cell (i + 1) * nx, where the rows
  // already written begin.
  int64_t end = total;
  for (int i = ny - 1; i >= 0; i--) {
    const Row& r = rows[i];
    int64_t start = end - r.count;
    std::copy(v + start, v + end, tmp);
    end = start;
    float* row = v + int64_t(i) * nx;
    int n = r.count;
    if (r.mode == Row::PLACE) {
      std::fill(row, row + nx, kMiss);
      std::copy(tmp, tmp + n, row + r.first);
    } else if (r.mode == Row::WRAP) {
      for (int c = 0; c < nx; c++) row[c] = n > 0 ? tmp[c < n ? c : c % n] : kMiss;
    } else if (n == 0) {
      std::fill(row, row + nx, kMiss);
    } else if (n == 1 || nx == 1) {
      std::fill(row, row + nx, tmp[0]);
    } else if (r.mode == Row::ROUND) {
      for (int c = 0; c < nx; c++) {
        // Column c stands at c / nx of a turn, between values k and k + 1 (k + 1 = n is the first
        // again); in integers, so that a column on a value takes it exactly.
        int64_t at = int64_t(c) * n;
        int k = int(at / nx);
        int64_t rest = at % nx;
        float a = tmp[k];
        if (rest == 0) {
          row[c] = a;
          continue;
        }
        float b = tmp[k + 1 < n ? k + 1 : 0];
        double f = double(rest) / nx;
        row[c] = (a == kMiss || b == kMiss) ? kMiss : float((1.0 - f) * a + f * b);
      }
    } else {
      // n points spread evenly over nx columns, linear between neighbours.
      for (int c = 0; c < nx; c++) {
        // Exact where a column falls on a point: the product first, then the division.
        double pos = double(c) * (n - 1) / double(nx - 1);
        int k = int(pos);
        if (k >= n - 1) k = n - 1;
        double f = pos - k;
        float a = tmp[k];
        if (f <= 0.0 || k == n - 1) {
          row[c] = a;
          continue;
        }
        float b = tmp[k + 1];
        row[c] = (a == kMiss || b == kMiss) ? kMiss : float((1.0 - f) * a + f * b);
      }
    }
  }
  delete[] tmp;
  return 1;
}

int GribUnpack::order(float* v, int nx, int ny, bool westward, bool southFirst, bool columns, bool alternate) {
  if (nx <= 0 || ny <= 0) return 0;
  int64_t cells = int64_t(nx) * ny;
  if (columns) {
    // Points along a column are consecutive: line j of the packed order is column j.
    float* tmp = new (std::nothrow) float[cells];
    if (!tmp) return 0;
    std::copy(v, v + cells, tmp);
    for (int i = 0; i < nx; i++) {
      bool back = alternate && (i & 1);
      int x = westward ? nx - 1 - i : i;
      const float* col = tmp + int64_t(i) * ny;
      for (int j = 0; j < ny; j++) {
        int jj = back ? ny - 1 - j : j;
        int y = southFirst ? ny - 1 - jj : jj;
        v[x + int64_t(y) * nx] = col[j];
      }
    }
    delete[] tmp;
    return 1;
  }
  for (int j = 0; j < ny; j++) {
    bool back = westward != (alternate && (j & 1));
    if (back) std::reverse(v + int64_t(j) * nx, v + int64_t(j + 1) * nx);
  }
  if (southFirst) {
    for (int j = 0; j < ny / 2; j++)
      std::swap_ranges(v + int64_t(j) * nx, v + int64_t(j + 1) * nx, v + int64_t(ny - 1 - j) * nx);
  }
  return 1;
}

}  // namespace ZOL
