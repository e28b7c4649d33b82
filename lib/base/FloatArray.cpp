/*
 * Keeps floats in one owned heap block, where num counts the elements in use and max the room.
 * Appends and writes past the end go through set, which enlarges the block by way of grow and
 * replaceValues. get reads only below num, so spare room stays unseen. A failed allocation leaves
 * the old contents in place.
 */
#include "base/FloatArray.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Const.h"

namespace ZOL {

namespace {
constexpr float kMissing = (float)Const::MISS;

// Puts an array of n values (none for n of 0) in place of vals, holding the first keep values of
// from. When memory runs out nothing changes and the answer is false.
bool replaceValues(float*& vals, int n, const float* from, int keep) {
  float* p = nullptr;
  if (n > 0) {
    p = new (std::nothrow) float[n];
    if (!p) return false;
    if (keep > 0) memcpy(p, from, sizeof(float) * (size_t)keep);
  }
  // Freed only after the copy, because grow passes vals itself as from.
  delete[] vals;
  vals = p;
  return true;
}
}  // namespace

FloatArray::FloatArray() : num(0), max(0), ind(0), vals(nullptr) { init(kDefaultSize); }

FloatArray::FloatArray(int n) : num(0), max(0), ind(0), vals(nullptr) { init(n); }

FloatArray::FloatArray(const FloatArray& other) : num(0), max(0), ind(0), vals(nullptr) { *this = other; }

FloatArray& FloatArray::operator=(const FloatArray& other) {
  if (this == &other) return *this;
  // Without memory it keeps what it held: allocation never throws.
  if (!replaceValues(vals, other.max, other.vals, other.num)) return *this;
  max = other.max;
  num = other.num;
  ind = 0;
  return *this;
}

FloatArray::~FloatArray() { delete[] vals; }

int FloatArray::init() {
  num = 0;
  ind = 0;
  return 1;
}

int FloatArray::init(int n) {
  if (!replaceValues(vals, n, nullptr, 0)) return 0;
  max = n > 0 ? n : 0;
  return init();
}

int FloatArray::grow(int n) {
  if (n <= max) return 1;
  if (!replaceValues(vals, n, vals, num)) return 0;
  max = n;
  return 1;
}

float FloatArray::get(int i) const {
  float v = kMissing;
  get(i, v);
  return v;
}

int FloatArray::get(int i, float& v) const {
  // With 5 elements, -1 becomes 4, while -6 becomes -1 and is refused.
  int64_t k = i < 0 ? (int64_t)num + i : i;
  if (k < 0 || k >= num) return 0;
  v = vals[k];
  return 1;
}

int FloatArray::set(int i, float v) {
  if (i < 0) return 0;
  if (i >= max) {
    // From a capacity of 25, index 25 gives 35 and index 100 gives 101. The 64-bit sums cannot
    // overflow, and index INT_MAX is refused because no int capacity exceeds it.
    int64_t want = (int64_t)max + kGrowth;
    if (want <= i) want = (int64_t)i + 1;
    if (want > INT_MAX) want = INT_MAX;
    if (want <= i || !grow((int)want)) return 0;
  }
  // New storage is uninitialised, so the gap must be filled before num covers it.
  for (int k = num; k < i; k++) vals[k] = kMissing;
  vals[i] = v;
  if (i >= num) num = i + 1;
  return 1;
}

int FloatArray::add(float v) { return set(num, v); }

int FloatArray::offset(int i, float v) {
  if (i < 0 || i >= num) return 0;
  vals[i] += v;
  return 1;
}

int FloatArray::expand(int n) {
  if (n < max) return 0;
  return grow(n);
}

int FloatArray::print() const {
  for (int i = 0; i < num; i++) printf("%f\n", vals[i]);
  return 1;
}

}  // namespace ZOL
