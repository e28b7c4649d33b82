// Bounded blocks: lengths checked against what the file still holds before anything is allocated,
// accessors that answer 0 and mark the block bad instead of running past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base/Block.h"
#include "base/File.h"
#include "base/Limits.h"
#include "support/TestSupport.h"

using ZOL::Block;
using ZOL::File;
using ZOLTest::TempDir;

TEST(Block, LengthsAgainstTheBytesLeft) {
  TempDir dir;
  std::string name = dir.file("ten");
  ASSERT_TRUE(ZOLTest::writeFile(name, "0123456789"));
  struct Case {
    int64_t skip;    // octets read before the block
    int64_t length;  // the block's length
    int answer;
    int64_t position;  // where the file stands afterwards
    const char* why;
  };
  const Case cases[] = {
      {0, 10, 1, 10, "the whole file"},
      {4, 6, 1, 10, "exactly the rest"},
      {4, 7, 0, 4, "one past the end: refused before reading"},
      {0, 0, 1, 0, "a zero length is an empty block and reads nothing"},
      {3, -1, 0, 3, "a negative length"},
      {0, ZOL::Limits::kMaxBytes + 1, 0, 0, "above the allocation cap"},
      {10, 1, 0, 10, "at the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each row opens the file anew, so neither the position nor the outcome of an earlier row
    // carries over.
    File f(name.c_str(), "r");
    ASSERT_TRUE(f.isOpen());
    ASSERT_EQ(f.seek(c.skip, SEEK_SET), 0);
    // Asked before the read, since a successful read moves the file and changes how much is left.
    // With 4 octets skipped, 6 are available and 7 are not.
    EXPECT_EQ(Block::available(f, c.length), c.length >= 0 && c.length <= 10 - c.skip);
    Block b;
    // Diagnostics are part of the contract checked here: a refused read must write something to
    // stderr and a successful one must stay silent.
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.read(f, c.length, "test"), c.answer);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.empty(), c.answer == 1) << err;
    EXPECT_EQ(f.tell(), c.position);
    EXPECT_EQ(b.size(), c.answer ? c.length : 0);
    if (c.answer && c.length) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), size_t(b.size())),
                std::string("0123456789").substr(size_t(c.skip), size_t(c.length)));
    }
    // A refused read leaves the block empty but not bad; the flag belongs to accessors that reach
    // outside the block.
    EXPECT_FALSE(b.bad());
  }
}

TEST(Block, AStreamOfUnknownLength) {
  // A FIFO has no length to check against: the block takes what arrives and refuses a shortfall.
  TempDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string sent(100000, 'x');
  // Opening one end of a FIFO normally waits for the other, so the writer needs a thread of its
  // own for the open below to return.
  std::thread writer([&] { ZOLTest::writeFile(fifo, sent); });
  File f(fifo.c_str(), "r");
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.bytesLeft(), -1);
  Block whole, more;
  EXPECT_EQ(whole.read(f, 99000), 1);
  EXPECT_EQ(whole.size(), 99000);
  // The shortfall shows only once the stream ends, and the 1000 octets that did arrive are not
  // handed out as a shorter block.
  EXPECT_EQ(more.read(f, 1001), 0) << "1000 octets are left, 1001 asked";
  EXPECT_EQ(more.size(), 0);
  // Destroying a std::thread that is still joinable ends the program, so the join comes before the
  // end of the test.
  writer.join();
}

TEST(Block, AccessorsStopAtTheEnd) {
  const unsigned char octets[] = {0x80, 0x00, 0x01, 0xff, 0xfe};
  Block b;
  b.view(octets, sizeof octets);
  struct Case {
    int64_t off;
    int n;
    uint32_t u;
    // The same octets read as two's complement: 0xfffe is -2.
    int32_t s;
    // The same octets read as sign and magnitude, where the top bit is only the sign: 0xfffe is
    // -0x7ffe, or -32766, and 0x80 is a zero with its sign set.
    int32_t sm;
    bool bad;
    const char* why;
  };
  const Case cases[] = {
      {0, 1, 0x80, -128, 0, false, "first octet"},
      {0, 3, 0x800001, -8388607, -1, false, "three octets"},
      {1, 4, 0x0001fffe, 0x0001fffe, 0x0001fffe, false, "the last four"},
      {3, 2, 0xfffe, -2, -32766, false, "ending at the last octet"},
      {4, 2, 0, 0, 0, true, "one octet past the end"},
      {5, 1, 0, 0, 0, true, "starting at the end"},
      {-1, 1, 0, 0, 0, true, "a negative offset"},
      {0, 5, 0, 0, 0, true, "a width of five"},
      {0, 0, 0, 0, 0, true, "a width of zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The flag is sticky, so without this the rows after the first refused one would inherit it.
    b.clearBad();
    EXPECT_EQ(b.u(c.off, c.n), c.u);
    EXPECT_EQ(b.s(c.off, c.n), c.s);
    EXPECT_EQ(b.sm(c.off, c.n), c.sm);
    EXPECT_EQ(b.bad(), c.bad);
  }

  b.clearBad();
  EXPECT_TRUE(b.has(0, 5));
  EXPECT_TRUE(b.has(5, 0));
  EXPECT_FALSE(b.has(5, 1));
  EXPECT_FALSE(b.has(1, INT64_MAX)) << "no overflow in off + n";
  EXPECT_FALSE(b.bad()) << "has() only asks";

  // The pointer leads into the viewed octets themselves, not into a copy, so they have to outlive
  // its use.
  EXPECT_EQ(b.at(3, 2), octets + 3);
  EXPECT_FALSE(b.bad());
  EXPECT_EQ(b.at(3, 3), nullptr);
  EXPECT_TRUE(b.bad()) << "and the flag stays";
  // A good read still returns its value on a block already marked bad, and does not clear the
  // mark. A caller can therefore do several reads and check the flag once at the end.
  EXPECT_EQ(b.u(0, 1), 0x80u);
  EXPECT_TRUE(b.bad());

  b.clearBad();
  uint32_t v = 0;
  // From octet 2 to the end there are three octets, 24 bits. The first twelve come from 0x01 and
  // the high half of 0xff: 0000 0001 1111, or 0x01f.
  ZOL::BitReader bits = b.bits(2);
  EXPECT_EQ(bits.bitsLeft(), 24);
  ASSERT_EQ(bits.read(12, v), 1);
  EXPECT_EQ(v, 0x01fu);
  // Offset and length are both counted in octets, so a length of 2 gives 16 bits.
  EXPECT_EQ(b.bits(1, 2).bitsLeft(), 16);
  EXPECT_FALSE(b.bad());
  EXPECT_EQ(b.bits(6).bitsLeft(), 0);
  EXPECT_TRUE(b.bad());

  b.clearBad();
  // A part counts its offsets from its own start and keeps its own flag: overrunning it marks the
  // part and leaves b unmarked, whereas asking b for a part it cannot hold marks b.
  Block part = b.part(3, 2);
  EXPECT_EQ(part.size(), 2);
  EXPECT_EQ(part.u(0, 2), 0xfffeu);
  EXPECT_EQ(part.u(1, 2), 0u) << "the part ends where it was cut";
  EXPECT_TRUE(part.bad());
  EXPECT_FALSE(b.bad());
  EXPECT_EQ(b.part(4, 2).size(), 0);
  EXPECT_TRUE(b.bad());
}

TEST(Block, OwnsWhatItAdoptsAndHandsItBack) {
  unsigned char* mine = new unsigned char[3]{1, 2, 3};
  Block b;
  // Ownership goes from here to b, then to `moved`, and back to the test through release(), which
  // is why the test itself does the delete[]. Each giver ends up with size 0, so the array has one
  // owner at a time.
  b.adopt(mine, 3);
  EXPECT_EQ(b.u(0, 3), 0x010203u);
  Block moved(std::move(b));
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(moved.size(), 3);
  unsigned char* back = moved.release();
  EXPECT_EQ(back, mine);
  EXPECT_EQ(moved.size(), 0);
  delete[] back;
  Block view;
  view.view(mine, 0);
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(view.release(), nullptr) << "a view owns nothing to hand back";
}
