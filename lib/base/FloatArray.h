// Growable list of floats; reading outside its elements gives -9999.
#pragma once

namespace ZOL {

class FloatArray {
public:
  static constexpr int kDefaultSize = 25;
  static constexpr int kGrowth = 10;

  FloatArray();
  explicit FloatArray(int n);
  FloatArray(const FloatArray& other);
  FloatArray& operator=(const FloatArray& other);
  ~FloatArray();

  int init();       // count 0, storage kept
  int init(int n);  // fresh storage of n elements, count 0
  // Element i; a negative i counts from the end (-1 the last); -9999 outside the elements.
  float get(int i) const;
  int get(int i, float& v) const;  // 1, or 0 and v unchanged outside
  // Stores v at i >= 0, growing as needed; elements skipped over hold -9999. 0 for a negative i or
  // when the storage cannot grow.
  int set(int i, float v);
  int add(float v);
  int offset(int i, float v);  // adds v to element i (0 <= i < count)
  int expand(int n);           // capacity n; 0 when n is below the capacity
  int getNum() const { return num; }
  int getMax() const { return max; }
  const float* getData() const { return vals; }
  int print() const;

private:
  int grow(int n);

  int num;
  int max;
  int ind;
  float* vals;
};

}  // namespace ZOL
