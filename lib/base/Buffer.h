// Growable byte buffer with a read index, in which format readers stage the bytes of a file.
#pragma once

namespace ZOL {

// Holds size bytes in a capacity of max; ind is a read position within the held bytes (0..size).
// Sizes are never negative and all growth is checked against overflow; a failed allocation answers 0
// and leaves the buffer as it was.
class Buffer {
public:
  static constexpr int kGrowth = 2000;  // extra capacity on growth, so piecewise appends rarely reallocate

  Buffer();
  explicit Buffer(int n);
  Buffer(const Buffer& other);  // copies the held bytes (capacity = their number)
  Buffer& operator=(const Buffer& other);
  ~Buffer();

  int initClass();   // drops the storage
  int init(int n);   // fresh storage of n bytes (none for n <= 0), empty; 0 when it cannot be allocated
  int check(int n);  // capacity at least n (grows to n + 2000); 0 when it cannot grow
  int resize(int n); // storage of n bytes holding the old bytes (cut when n is smaller)
  int add(const void* src, int n);
  int insert(int pos, const void* src, int n);  // 0 <= pos <= size
  unsigned char get(int i) const;  // the byte at ind + i, 0 outside the held bytes
  int inc(int n);                  // moves ind by n when it stays within 0..size; 1, else 0
  int clear();
  int clearUsed();  // drops the bytes before ind
  int trunc(int n);
  bool equal(int pos, const char* text) const;  // bytes at pos (negative: from the end) begin with text
  int dump(int pos, int n) const;  // hex dump of held bytes from ind + pos (negative: from the end)
  int print() const;               // "Ind: %d Num: %d Max: %d\n"

  // Direct access for readers and codecs that fill or drain the storage in place.
  unsigned char* getData() { return data; }
  const unsigned char* getData() const { return data; }
  unsigned char* getCurrent() { return data ? data + ind : nullptr; }  // the byte at the read index
  int getSize() const { return size; }
  int getMax() const { return max; }
  int getIndex() const { return ind; }
  int getLeft() const { return size - ind; }  // held bytes from the read index on
  int setSize(int n);   // after bytes were written into the storage; 0..max, the index kept within
  int setIndex(int i);  // 0..size; 1, else 0 and no move

private:
  int size;
  int max;
  int ind;
  unsigned char* data;
};

}  // namespace ZOL
