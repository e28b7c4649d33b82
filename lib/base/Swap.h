// Byte-order converter between the order of a file and that of the machine.
#pragma once

namespace ZOL {

class File;

// The system's own binary formats store numbers big-endian (code MachRev_DataStand); readers of other
// formats choose the order their format uses. Reversal works in place and does nothing at all when
// no reversal is needed.
class Swap {
public:
  static constexpr int NEVER = -1;              // never reverse
  static constexpr int ALWAYS = 0;              // always reverse (the default)
  static constexpr int MachRev_DataStand = 1;   // data big-endian: reverse on a little-endian machine
  static constexpr int MachStand_DataRev = 2;   // data little-endian: reverse on a big-endian machine

  Swap();
  explicit Swap(int code);
  int init(int code);
  bool isReversing() const { return type == 1; }
  static bool isLittleEndian();

  // 1 when the bytes were reversed, 0 when left as they are.
  int swap2(void* p) const;
  int swap4(void* p) const;
  int swap8(void* p) const;
  int swap2(void* p, int count) const;
  int swap4(void* p, int count) const;
  int swap8(void* p, int count) const;

  // Read 2, 4 or 8 bytes in file order; the count read: -1 when the file is not open, 0 at end of file.
  // A short read stores nothing into the value and answers 0.
  int readInt2(File& f, short& v) const;
  int readUInt2(File& f, unsigned short& v) const;
  int readInt4(File& f, int& v) const;
  int readUInt4(File& f, unsigned& v) const;
  int readFloat(File& f, float& v) const;
  int readDouble(File& f, double& v) const;

  // Write the value in file order; the count written (-1 when the file is not open).
  int writeInt2(File& f, short v) const;
  int writeInt4(File& f, int v) const;
  int writeFloat(File& f, float v) const;
  int writeDouble(File& f, double v) const;

private:
  int readBytes(File& f, void* v, int n) const;
  int writeBytes(File& f, const void* v, int n) const;

  int type;  // 1 reverse, 0 keep
};

}  // namespace ZOL
