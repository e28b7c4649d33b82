// Packed values read most significant bit first: a hand-worked table, every width from 1 to 32 at
// every bit offset against a packer that writes one character per bit, and the refusals at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/BitReader.h"

using ZOL::BitReader;

namespace {

// The independent packer: the bits as '0'/'1' characters, cut into octets at the end.
struct BitText {
  std::string bits;
  // Appends the low `width` bits of v, highest first, and ignores anything above them: 0x5a at
  // width 3 adds "010". A width of 0 adds nothing, which the offset loop below relies on for
  // offset 0.
  void put(uint32_t v, int width) {
    for (int k = width - 1; k >= 0; k--) bits += (v >> k) & 1 ? '1' : '0';
  }
  // The length is rounded up to whole octets and starts out zeroed, so unused bits of the last
  // octet stay 0: nine characters give two octets, the second with seven padding bits.
  std::vector<unsigned char> octets() const {
    std::vector<unsigned char> out((bits.size() + 7) / 8, 0);
    // Character i lands in octet i / 8 under the mask 0x80 >> (i % 8), so character 9 sets 0x40 of
    // octet 1.
    for (size_t i = 0; i < bits.size(); i++)
      if (bits[i] == '1') out[i / 8] |= (unsigned char)(0x80 >> (i % 8));
    return out;
  }
};

// A repeatable spread of values that uses every bit of a width.
uint32_t sample(uint64_t& state, int width) {
  // Unsigned arithmetic wraps modulo 2^64, so a given seed yields the same sequence on every run.
  // The value is taken from the upper half because the low bits of such a generator repeat after
  // short periods.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  uint32_t v = uint32_t(state >> 32);
  // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined; width 5 masks
  // with 0x1f.
  return width == 32 ? v : v & ((uint32_t(1) << width) - 1);
}

}  // namespace

TEST(BitReader, HandWorkedFields) {
  const unsigned char data[] = {0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E};
  struct Case {
    int width;
    uint32_t value;
    const char* why;
  };
  // The rows form one continuous walk: each field starts where the one before it ended, and the
  // widths add up to the 48 bits of the six octets. Changing a width shifts the expected value of
  // each later row.
  const Case cases[] = {
      {3, 5, "101 from 0xA5"},
      {5, 5, "the rest of 0xA5: 00101"},
      {0, 0, "a zero width reads nothing"},
      {4, 3, "high half of 0x3C"},
      {12, 0xCFF, "low half of 0x3C and all of 0xFF"},
      {1, 0, "top bit of 0x00"},
      {15, 0x81, "seven zero bits then 0x81"},
      {8, 0x7E, "the last octet, aligned again"},
  };
  BitReader r(data, sizeof data);
  int64_t pos = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A value that no row expects, so the rows expecting 0 prove that the read stored it.
    uint32_t v = 0xdeadbeef;
    ASSERT_EQ(r.read(c.width, v), 1);
    EXPECT_EQ(v, c.value);
    pos += c.width;
    EXPECT_EQ(r.position(), pos);
    EXPECT_EQ(r.bitsLeft(), 48 - pos);
  }
}

TEST(BitReader, EveryWidthAtEveryOffset) {
  for (int width = 1; width <= 32; width++) {
    for (int offset = 0; offset < 8; offset++) {
      SCOPED_TRACE("width " + std::to_string(width) + " offset " + std::to_string(offset));
      // Enough values that both the word-at-a-time path and the careful path near the end are taken.
      const int count = 41;
      BitText text;
      // The lead-in puts the first field at bit `offset` of an octet; its own value is skipped and
      // not compared.
      text.put(0x5a, offset);
      // The offset stays below 131, so no two pairs of width and offset share a seed.
      uint64_t state = uint64_t(width) * 131 + offset;
      std::vector<uint32_t> want;
      for (int i = 0; i < count; i++) {
        want.push_back(sample(state, width));
        text.put(want.back(), width);
      }
      std::vector<unsigned char> octets = text.octets();

      BitReader one(octets.data(), octets.size());
      ASSERT_EQ(one.skip(offset), 1);
      for (int i = 0; i < count; i++) {
        uint32_t v = 0;
        ASSERT_EQ(one.read(width, v), 1) << i;
        ASSERT_EQ(v, want[i]) << i;
      }
      // Width 3 at offset 2 makes 2 + 41 * 3 = 125 bits, packed into 16 octets, which leaves 3
      // bits.
      EXPECT_LT(one.bitsLeft(), 8) << "only the padding of the last octet is left";

      BitReader many(octets.data(), octets.size());
      // From the start of the data an absolute seek and the relative skip above must land on the
      // same bit, which the comparison of positions at the end confirms.
      ASSERT_EQ(many.seekBits(offset), 1);
      std::vector<uint32_t> got(count);
      ASSERT_EQ(many.readMany(width, got.data(), count), 1);
      EXPECT_EQ(got, want);
      EXPECT_EQ(many.position(), one.position());
    }
  }
}

TEST(BitReader, ReadsPastTheEndAreRefusedWhole) {
  const unsigned char data[] = {0xff, 0x01};
  BitReader r(data, sizeof data);
  uint32_t v = 77;
  struct Case {
    int width;
    int answer;
    uint32_t value;  // the value after the call (77: untouched)
    int64_t position;
    const char* why;
  };
  // One reader serves all rows, so a refused row must leave the position where the next row
  // expects it. The nine-bit row takes 11111111 and 0, giving 0x1fe, and leaves 0000001 for the
  // seven-bit row.
  const Case cases[] = {
      {17, 0, 77, 0, "one bit more than there is"},
      {33, 0, 77, 0, "wider than 32"},
      {-1, 0, 77, 0, "negative width"},
      {9, 1, 0x1fe, 9, "across the octets"},
      {8, 0, 77, 9, "seven bits left, eight asked: nothing consumed"},
      {7, 1, 1, 16, "exactly the rest"},
      {1, 0, 77, 16, "at the end"},
      {0, 1, 0, 16, "a zero width at the end still reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    v = 77;
    EXPECT_EQ(r.read(c.width, v), c.answer);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(r.position(), c.position);
  }
  uint32_t out[4] = {5, 5, 5, 5};
  ASSERT_EQ(r.seekBits(0), 1);
  EXPECT_EQ(r.readMany(5, out, 4), 0) << "20 bits from 16";
  EXPECT_EQ(out[0], 5u);
  EXPECT_EQ(r.position(), 0);
  // Fifteen of the sixteen bits split into 11111, 11100 and 00000, and the last bit, a 1, stays
  // unread.
  EXPECT_EQ(r.readMany(5, out, 3), 1);
  EXPECT_EQ(out[0], 31u);
  EXPECT_EQ(out[1], 28u);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(r.skip(2), 0) << "one bit left";
  EXPECT_EQ(r.skip(-16), 0) << "before the start";
  // The position is 15 here, so going back 15 reaches bit 0 exactly, while 16 would have ended at
  // -1.
  EXPECT_EQ(r.skip(-15), 1);
  EXPECT_EQ(r.seekBits(17), 0);
  EXPECT_EQ(r.seekBits(-1), 0);
  EXPECT_EQ(r.position(), 0);

  BitReader empty;
  EXPECT_EQ(empty.read(1, v), 0);
  EXPECT_EQ(empty.read(0, v), 1);
  EXPECT_EQ(BitReader(nullptr, 10).bitsLeft(), 0) << "no octets, whatever the size says";
}
