/*
 * Exercises a growable byte array that carries a held size, a capacity and a read index. Each test
 * builds its own buffer, most often the ten-byte one read up to offset 4, and checks return codes
 * along with the state left behind. A 0 means the call was refused, and later checks rely on
 * refused calls having changed nothing. Dump output is captured from standard output and compared
 * with a line assembled here independently.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/Buffer.h"
#include "support/TestSupport.h"

using ZOL::Buffer;

namespace {

// Ten bytes 'a'..'j' with the read index at 4.
Buffer tenBytes() {
  Buffer b;
  // This add allocates the need plus 2000 bytes, which is where the 2010 in the print test comes
  // from.
  b.add("abcdefghij", 10);
  b.inc(4);
  return b;
}

std::string held(const Buffer& b) { return std::string((const char*)b.getData(), (size_t)b.getSize()); }

std::string dumped(const Buffer& b, int pos, int n) {
  return ZOLTest::captureStdout([&] { b.dump(pos, n); });
}

// One hex-dump line for up to 16 bytes at offset 0, built by hand from the dump layout.
std::string dumpLine(const std::string& bytes) {
  std::string line = "       0: ";
  char hex[4];
  for (size_t i = 0; i < 16; i++) {
    if (i < bytes.size()) {
      // Without the cast, a byte of 0x80 or more could be sign-extended to eight hex digits, and
      // the four-character array would cut them off.
      snprintf(hex, sizeof hex, "%02X", (unsigned char)bytes[i]);
      line += hex;
      line += i == 7 ? '|' : ' ';
    } else {
      // Absent bytes still take three columns, so the text part starts after 10 + 48 characters
      // whatever the length.
      line += "   ";
    }
  }
  for (char c : bytes) line += (c >= ' ' && c <= '~') ? c : '~';
  return line + "\n";
}

}  // namespace

TEST(Buffer, ReadIndexAndTruncation) {
  Buffer b = tenBytes();
  EXPECT_EQ(b.getIndex(), 4);
  // The argument is an offset from the read index: 4 + 5 = 9 is the last byte, and 4 - 4 = 0 the
  // first.
  EXPECT_EQ(b.get(5), 'j') << "the byte at 9";
  EXPECT_EQ(b.get(6), 0) << "past the held bytes";
  EXPECT_EQ(b.get(-4), 'a');
  EXPECT_EQ(b.get(-5), 0);
  EXPECT_EQ(b.get(INT_MAX), 0) << "no overflow";
  EXPECT_EQ(b.trunc(11), 0);
  EXPECT_EQ(b.trunc(-11), 0);
  EXPECT_EQ(b.getSize(), 10);
  // A negative count drops bytes from the end: 10 - 3 = 7. The index 4 is still inside, so it
  // stays.
  EXPECT_EQ(b.trunc(-3), 1);
  EXPECT_EQ(b.getSize(), 7);
  EXPECT_EQ(b.getIndex(), 4);
  EXPECT_EQ(b.trunc(3), 1);
  EXPECT_EQ(b.getIndex(), 2) << "an index beyond the new end goes to the last byte";
  EXPECT_EQ(b.trunc(0), 1);
  EXPECT_EQ(b.getIndex(), 0);

  Buffer c = tenBytes();
  EXPECT_EQ(c.inc(6), 1);
  EXPECT_EQ(c.getIndex(), 10) << "the end of the held bytes is a valid index";
  EXPECT_EQ(c.inc(1), 0);
  EXPECT_EQ(c.inc(-11), 0);
  EXPECT_EQ(c.inc(INT_MAX), 0);
  EXPECT_EQ(c.inc(-10), 1);
  EXPECT_EQ(c.setIndex(11), 0);
  EXPECT_EQ(c.setIndex(3), 1);
  EXPECT_EQ(c.clearUsed(), 1);
  EXPECT_EQ(held(c), "defghij");
  EXPECT_EQ(c.getIndex(), 0);
  EXPECT_EQ(c.clear(), 1);
  EXPECT_EQ(c.getSize(), 0);
  EXPECT_GE(c.getMax(), 10) << "storage kept";
}

TEST(Buffer, EqualComparesHeldBytesOnly) {
  Buffer b = tenBytes();
  struct Case {
    int pos;
    const char* text;
    bool expect;
    const char* why;
  };
  // Positions are absolute, and negative ones count from the end: -4 means 10 - 4 = 6, the 'g'.
  const Case cases[] = {
      {-4, "ghij", true, "the last four bytes"},
      {-4, "ghijk", false, "runs past the end"},
      {0, "abc", true, "absolute, not from the read index"},
      {4, "efg", true, "from the middle"},
      {8, "ij", true, "to the end"},
      {9, "jk", false, "past the end"},
      {10, "", true, "the empty text at the end"},
      {11, "", false, "beyond the end"},
      {-11, "a", false, "before the start"},
      {INT_MAX, "a", false, "far beyond"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(b.equal(c.pos, c.text), c.expect);
  }
  EXPECT_FALSE(b.equal(0, nullptr));
  EXPECT_FALSE(Buffer().equal(0, "a"));
}

TEST(Buffer, GrowthAddAndInsert) {
  Buffer b(4);
  EXPECT_EQ(b.getMax(), 4);
  EXPECT_EQ(b.check(4), 1);
  EXPECT_EQ(b.getMax(), 4);
  EXPECT_EQ(b.add("abcdef", 6), 1);
  EXPECT_EQ(b.getMax(), 2006) << "grows to the need plus 2000";
  EXPECT_EQ(held(b), "abcdef");
  EXPECT_EQ(b.insert(0, "<", 1), 1);
  EXPECT_EQ(b.insert(7, ">", 1), 1);
  // With the size at 8, offset 4 falls after "<abc", so "def>" moves up by two.
  EXPECT_EQ(b.insert(4, "--", 2), 1);
  EXPECT_EQ(held(b), "<abc--def>");
  EXPECT_EQ(b.insert(11, "x", 1), 0) << "beyond the held bytes";
  EXPECT_EQ(b.insert(-1, "x", 1), 0);
  EXPECT_EQ(b.insert(0, "x", -1), 0) << "a negative size";
  EXPECT_EQ(b.add("x", -5), 0);
  EXPECT_EQ(b.add(nullptr, 3), 0);
  EXPECT_EQ(b.add("x", 0), 1);
  EXPECT_EQ(b.insert(1, "x", INT_MAX), 0) << "the new size would overflow";
  EXPECT_EQ(held(b), "<abc--def>");
  EXPECT_EQ(b.resize(-1), 0);
  EXPECT_EQ(b.resize(3), 1);
  EXPECT_EQ(held(b), "<ab");
  EXPECT_EQ(b.getMax(), 3);
}

TEST(Buffer, SourceInsideTheBufferItself) {
  Buffer b(4);
  b.add("abcd", 4);
  EXPECT_EQ(b.add(b.getData(), 4), 1) << "growing moves the storage under the source";
  EXPECT_EQ(held(b), "abcdabcd");
  // The source is "bcda" at offsets 1 to 4. Opening the gap at 2 moves part of it, yet the bytes
  // inserted must be those from before the move.
  EXPECT_EQ(b.insert(2, b.getData() + 1, 4), 1) << "the source spans the insertion point";
  EXPECT_EQ(held(b), "abbcdacdabcd");
  EXPECT_EQ(b.insert(0, b.getData() + 8, 4), 1);
  EXPECT_EQ(held(b), "abcdabbcdacdabcd");
}

TEST(Buffer, InitCopyAndSize) {
  Buffer none(-5);
  EXPECT_EQ(none.getMax(), 0);
  EXPECT_EQ(none.getData(), nullptr);
  EXPECT_EQ(none.get(0), 0);
  EXPECT_EQ(none.clearUsed(), 1);
  EXPECT_EQ(none.trunc(0), 1);
  EXPECT_EQ(none.check(-3), 1);
  EXPECT_EQ(none.setSize(1), 0);

  Buffer b = tenBytes();
  Buffer copy(b);
  EXPECT_EQ(held(copy), "abcdefghij");
  EXPECT_EQ(copy.getMax(), 10) << "capacity = the bytes held";
  Buffer assigned;
  assigned = b;
  EXPECT_EQ(held(assigned), "abcdefghij");
  b.init(8);
  EXPECT_EQ(b.getSize(), 0);
  EXPECT_EQ(b.getMax(), 8);
  EXPECT_EQ(held(assigned), "abcdefghij") << "copies are deep";
  EXPECT_EQ(b.setSize(9), 0);
  // The size may be set up to the capacity of 8 but not past it.
  EXPECT_EQ(b.setSize(8), 1);
  EXPECT_EQ(b.getLeft(), 8);
  EXPECT_EQ(b.initClass(), 1);
  EXPECT_EQ(b.getMax(), 0);

  testing::internal::CaptureStdout();
  tenBytes().print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ind: 4 Num: 10 Max: 2010\n");
}

TEST(Buffer, DumpPrintsOnlyHeldBytes) {
  Buffer b = tenBytes();
  // The write stays within the 2010 bytes allocated, one past the ten held.
  b.getData()[b.getSize()] = 'Z';  // spare capacity that must never show
  EXPECT_EQ(dumped(b, 0, 32), dumpLine("efghij")) << "from the read index, cut at the end";
  EXPECT_EQ(dumped(b, -3, 32), dumpLine("hij")) << "negative: from the end";
  EXPECT_EQ(dumped(b, -20, 2), dumpLine("ab")) << "before the start: from the first byte";
  EXPECT_EQ(dumped(b, 6, 4), "") << "nothing left after the read index";
  EXPECT_EQ(dumped(b, 0, -1), "");
  EXPECT_EQ(dumped(Buffer(), 0, 16), "");
  Buffer bin;
  // The literal is split because a hex escape takes in every hex digit that follows, and 'A' and
  // 'B' are hex digits.
  bin.add("\x01\x7f" "AB\n", 5);
  EXPECT_EQ(dumped(bin, 0, 5), dumpLine("\x01\x7f" "AB\n"));
}
