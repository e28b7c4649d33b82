// Packed values written most significant bit first, checked octet for octet against a packer that
// writes one character per bit, and read back by the BitReader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/BitReader.h"
#include "base/BitWriter.h"

using ZOL::BitReader;
using ZOL::BitWriter;

namespace {

std::string asBits(const unsigned char* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++)
    for (int k = 7; k >= 0; k--) s += (p[i] >> k) & 1 ? '1' : '0';
  return s;
}

// The expected bits are built without the writer: 5 at width 4 gives "0101", and a width of 0
// gives an empty text.
std::string textOf(uint32_t v, int width) {
  std::string s;
  for (int k = width - 1; k >= 0; k--) s += (v >> k) & 1 ? '1' : '0';
  return s;
}

}  // namespace

TEST(BitWriter, HandWorkedOctets) {
  struct Field {
    uint32_t value;
    int width;
  };
  // 101 00101 0011 110011111111 0 000000010000001 01111110: the fields of the reader's table.
  const Field fields[] = {{5, 3}, {5, 5}, {3, 4}, {0xCFF, 12}, {0, 1}, {0x81, 15}, {0x7E, 8}};
  BitWriter w;
  for (const Field& f : fields) ASSERT_EQ(w.put(f.value, f.width), 1);
  const unsigned char want[] = {0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E};
  ASSERT_EQ(w.size(), sizeof want);
  // Both sides are built with explicit lengths because the data holds a 0x00 octet, at which a
  // comparison of C strings would stop.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data()), w.size()),
            std::string(reinterpret_cast<const char*>(want), sizeof want));
}

TEST(BitWriter, EveryWidthAgainstTheBitText) {
  for (int width = 0; width <= 32; width++) {
    SCOPED_TRACE("width " + std::to_string(width));
    BitWriter w;
    std::string text;
    std::vector<uint32_t> values;
    uint64_t state = uint64_t(width) + 7;
    // A one-bit lead-in puts the fields off the octet boundary.
    ASSERT_EQ(w.put(1, 1), 1);
    text += "1";
    for (int i = 0; i < 300; i++) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      uint32_t v = uint32_t(state >> 32);
      // What must survive of v: all of it at width 32, where the mask's shift would be undefined,
      // nothing at width 0, and otherwise the low bits, such as v & 0x1f at width 5.
      uint32_t field = width == 32 ? v : width == 0 ? 0 : v & ((uint32_t(1) << width) - 1);
      values.push_back(field);
      // The high bits beyond the width are dropped, never spilled into the neighbour.
      ASSERT_EQ(w.put(v, width), 1);
      text += textOf(field, width);
    }
    ASSERT_EQ(w.position(), int64_t(text.size()));
    // A partly filled octet counts as a whole one: width 5 makes 1 + 300 * 5 = 1501 bits, hence
    // 188 octets with 3 bits of padding.
    ASSERT_EQ(w.size(), (text.size() + 7) / 8);
    std::string got = asBits(w.data() ? w.data() : reinterpret_cast<const unsigned char*>(""), w.size());
    EXPECT_EQ(got.substr(0, text.size()), text);
    EXPECT_EQ(got.substr(text.size()), std::string(got.size() - text.size(), '0')) << "padding is zero";

    BitReader r(w.data(), w.size());
    std::vector<uint32_t> back(values.size());
    // Steps over the one-bit lead-in, without which each field would be read one bit early.
    ASSERT_EQ(r.skip(1), 1);
    // At width 0 only the padding is left to read, yet the call must still succeed and deliver 300
    // zeros.
    ASSERT_EQ(r.readMany(width, back.data(), int64_t(back.size())), 1);
    EXPECT_EQ(back, values);

    // The bulk form writes the same octets.
    BitWriter bulk;
    ASSERT_EQ(bulk.put(1, 1), 1);
    // The bulk call gets the values already masked while the single calls got them raw, so equal
    // octets also show that the extra high bits left no trace. The width comes last here but first
    // in the reader's readMany.
    ASSERT_EQ(bulk.putMany(values.data(), int64_t(values.size()), width), 1);
    ASSERT_EQ(bulk.size(), w.size());
    if (w.size()) {
      EXPECT_EQ(asBits(bulk.data(), bulk.size()), got);
    }
  }
}

TEST(BitWriter, AlignRefusalsAndReuse) {
  BitWriter w;
  EXPECT_EQ(w.size(), 0u);
  // Widths outside 0 to 32 are refused, and the position checked below shows that a refusal writes
  // no bits.
  EXPECT_EQ(w.put(1, 33), 0);
  EXPECT_EQ(w.put(1, -1), 0);
  EXPECT_EQ(w.position(), 0);
  ASSERT_EQ(w.put(0x7, 3), 1);
  EXPECT_EQ(w.size(), 1u) << "a partial octet counts";
  // Fills the octet with zeros from bit 3 to bit 8, turning 111 into 11100000, so the next field
  // starts on an octet of its own.
  ASSERT_EQ(w.align(), 1);
  EXPECT_EQ(w.position(), 8);
  ASSERT_EQ(w.align(), 1);
  EXPECT_EQ(w.position(), 8) << "already on a boundary";
  ASSERT_EQ(w.put(0xffffffffu, 32), 1);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(asBits(w.data(), w.size()), "11100000" + std::string(32, '1'));

  w.clear();
  EXPECT_EQ(w.size(), 0u);
  // The two bits 01 followed by zero padding make 0x40. The first octet held 0xE0 before the
  // clear, so a leftover top bit would show up here.
  ASSERT_EQ(w.put(1, 2), 1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w.data()[0], 0x40) << "no bits of the earlier use survive the clear";
}
