/*
 * Checks byte-order conversion on values in memory, read from a file and written to one. Expected
 * contents are given as hex text: unhex makes the raw bytes for a file to be read, and hex turns
 * swapped or written bytes back into text to compare. The constants for the two file orders mean
 * big-endian and little-endian only on a little-endian machine, which the first test asserts.
 * Return values are checked along with the data, since they tell a full transfer, a short one and
 * an unopened file apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/File.h"
#include "base/Swap.h"
#include "support/TestSupport.h"

using ZOL::File;
using ZOL::Swap;
using ZOLTest::TempDir;

namespace {

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Going through unsigned char keeps bytes from 0x80 up positive, so both digit indexes stay
  // within 0 to 15: 0xc6 gives 12 and 6, "c6".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes two digits at a time and stops at the terminator or before a lone last digit, which is
// dropped: "010203" gives three bytes. A pair that does not begin as a hex number makes std::stoi
// throw.
std::string unhex(const char* text) {
  std::string out;
  for (const char* p = text; p[0] && p[1]; p += 2) out += (char)std::stoi(std::string(p, 2), nullptr, 16);
  return out;
}

// The file order that reverses on this machine, and the one that does not.
int reversingCode() { return Swap::isLittleEndian() ? Swap::MachRev_DataStand : Swap::MachStand_DataRev; }

}  // namespace

TEST(Swap, Codes) {
  ASSERT_TRUE(Swap::isLittleEndian()) << "the expected values below are for x86-64";
  struct Case {
    int code;
    bool reverses;
  };
  const Case cases[] = {{Swap::NEVER, false}, {Swap::ALWAYS, true}, {Swap::MachRev_DataStand, true},
                        {Swap::MachStand_DataRev, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Swap s(c.code);
    EXPECT_EQ(s.isReversing(), c.reverses);
    unsigned char b[4] = {0, 0, 1, 2};
    // Without a count one value is swapped, and the result tells whether the bytes were reversed.
    EXPECT_EQ(s.swap4(b), c.reverses ? 1 : 0);
  }
  EXPECT_TRUE(Swap().isReversing()) << "the default always reverses";
  // Starts from NEVER because a default object reverses: the last check can then show that a
  // refused code does not turn reversing on.
  Swap s(Swap::NEVER);
  EXPECT_EQ(s.init(7), 0) << "an unknown code";
  EXPECT_FALSE(s.isReversing());
}

TEST(Swap, InPlace) {
  Swap s(Swap::ALWAYS);
  unsigned char b2[4] = {1, 2, 3, 4};
  // The count is of values, not bytes: two 2-byte values fill the four bytes, and each is reversed
  // within itself.
  EXPECT_EQ(s.swap2(b2, 2), 1);
  EXPECT_EQ(hex(std::string((char*)b2, 4)), "02010403");
  unsigned char b4[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(s.swap4(b4, 2), 1);
  EXPECT_EQ(hex(std::string((char*)b4, 8)), "0403020108070605");
  unsigned char b8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(s.swap8(b8), 1);
  EXPECT_EQ(hex(std::string((char*)b8, 8)), "0807060504030201");
  Swap never(Swap::NEVER);
  // b8 is already reversed by the call above, so a swap that does nothing must leave that same
  // text.
  EXPECT_EQ(never.swap8(b8), 0);
  EXPECT_EQ(hex(std::string((char*)b8, 8)), "0807060504030201");
}

// Byte strings from Python's struct module ('>' big-endian, '<' little-endian).
TEST(Swap, ReadsKnownByteStrings) {
  TempDir tmp;
  std::string path = tmp.file("n.bin");
  const int big = Swap::MachRev_DataStand, little = Swap::MachStand_DataRev;
  // One double column serves every kind, as a double holds any 32-bit integer or float exactly,
  // 4000000000 included.
  struct Case {
    const char* bytes;
    int code;
    char kind;  // s short, S unsigned short, i int, I unsigned, f float, d double
    double expect;
    const char* why;
  };
  const Case cases[] = {
      {"00000102", big, 'i', 258, "big-endian 258"},
      {"00000102", Swap::NEVER, 'i', 33619968, "bytes taken as they are"},
      {"f8a432eb", big, 'i', -123456789, ">i"},
      {"eb32a4f8", little, 'i', -123456789, "<i"},
      {"fffe", big, 's', -2, ">h"},
      {"feff", little, 's', -2, "<h"},
      {"fffe", big, 'S', 65534, ">H"},
      {"ee6b2800", big, 'I', 4000000000.0, ">I"},
      {"c61c3c00", big, 'f', -9999.0, "the missing value, big-endian"},
      {"003c1cc6", little, 'f', -9999.0, "the missing value, little-endian"},
      {"3fc00000", big, 'f', 1.5, ">f"},
      {"c0c3878000000000", big, 'd', -9999.0, ">d"},
      {"400921fb54442d18", big, 'd', 3.141592653589793, ">d pi"},
      {"182d4454fb210940", little, 'd', 3.141592653589793, "<d pi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(path, unhex(c.bytes));
    File f(path.c_str(), "r");
    Swap s(c.code);
    double got = 0;
    int n = 0;
    // Sign and width come from the type read into: the bytes fffe are -2 as a short and 65534 as
    // an unsigned short.
    switch (c.kind) {
      case 's': { short v; n = s.readInt2(f, v); got = v; break; }
      case 'S': { unsigned short v; n = s.readUInt2(f, v); got = v; break; }
      case 'i': { int v; n = s.readInt4(f, v); got = v; break; }
      case 'I': { unsigned v; n = s.readUInt4(f, v); got = v; break; }
      case 'f': { float v; n = s.readFloat(f, v); got = v; break; }
      default: { double v; n = s.readDouble(f, v); got = v; break; }
    }
    // Two hex digits stand for one byte, so "00000102" must report 4 bytes read.
    EXPECT_EQ(n, (int)strlen(c.bytes) / 2);
    EXPECT_DOUBLE_EQ(got, c.expect);
  }
}

TEST(Swap, WritesKnownByteStrings) {
  TempDir tmp;
  std::string path = tmp.file("w.bin");
  {
    File f(path.c_str(), "w");
    Swap big(Swap::MachRev_DataStand), little(Swap::MachStand_DataRev);
    EXPECT_EQ(big.writeFloat(f, -9999.0f), 4);
    EXPECT_EQ(little.writeFloat(f, -9999.0f), 4);
    EXPECT_EQ(big.writeInt2(f, -2), 2);
    EXPECT_EQ(big.writeInt4(f, -123456789), 4);
    EXPECT_EQ(little.writeInt4(f, -123456789), 4);
    EXPECT_EQ(big.writeDouble(f, 3.141592653589793), 8);
    // Closed and checked before the file is read back, since written bytes may be held in a buffer
    // until then.
    EXPECT_EQ(f.close(), 1);
  }
  EXPECT_EQ(hex(ZOLTest::readFile(path)), "c61c3c00003c1cc6fffef8a432ebeb32a4f8400921fb54442d18");
  File closed;
  // A file never opened gives -1. The reversing order is asked for so that the check covers a
  // write that has to swap.
  EXPECT_EQ(Swap(reversingCode()).writeInt4(closed, 1), -1);
}

TEST(Swap, ShortReadAssignsNothing) {
  TempDir tmp;
  std::string path = tmp.file("s.bin");
  ZOLTest::writeFile(path, unhex("010203"));
  Swap s(Swap::MachRev_DataStand);
  File f(path.c_str(), "r");
  int v = 77;
  // Three bytes cannot fill a 4-byte value: the result is 0 and v keeps its 77.
  EXPECT_EQ(s.readInt4(f, v), 0);
  EXPECT_EQ(v, 77);
  double d = 1.5;
  EXPECT_EQ(s.readDouble(f, d), 0) << "at end of file";
  EXPECT_EQ(d, 1.5);
  // A second handle begins at the first byte again: 01 02 makes 0x0102, and the third byte alone
  // cannot fill another short.
  File g(path.c_str(), "r");
  short h = 5;
  EXPECT_EQ(s.readInt2(g, h), 2);
  EXPECT_EQ(h, 0x0102);
  EXPECT_EQ(s.readInt2(g, h), 0) << "one byte left";
  EXPECT_EQ(h, 0x0102);
  File closed;
  EXPECT_EQ(s.readInt4(closed, v), -1);
  EXPECT_EQ(v, 77);
}
