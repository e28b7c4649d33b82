// The image record: pixel access by layout, colour and value tables, resampling with cutoff
// categories, deep copies, and accesses that must stay inside what was allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/FloatArray.h"
#include "base/Limits.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::Limits;

namespace {

// An 8-bit image (no colour table) of w x h with the given bytes in row order.
void make8(Image& img, int w, int h, const unsigned char* bytes) {
  // Width, height and bits go into the header first, because allocData takes its size from them. A
  // failed ASSERT returns from this helper only, so the calling test still runs on.
  img.set(w, h, 8);
  ASSERT_EQ(img.allocData(), 1);
  // The bytes lie packed without padding: in a 3 x 2 image row 1 starts at bytes + 3.
  for (int y = 0; y < h; y++) img.setRow(y, bytes + y * w);
}

// print writes to standard output, so its text can only be checked by capturing the stream while
// it runs.
std::string printed(Image& img) {
  return ZOLTest::captureStdout([&] { img.print(); });
}

}  // namespace

TEST(Image, FreshImagePrintsEmptyTables) {
  Image img;
  std::string out = printed(img);
  // "(nil)" is how glibc prints a null pointer with %p, so this also shows that no colour table is
  // allocated.
  EXPECT_NE(out.find("Number of colors: 0 ((nil))\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Transparent color: -1\n"), std::string::npos);
  EXPECT_EQ(out.find("Image has values"), std::string::npos);
  EXPECT_EQ(out.find("Cutoff-base"), std::string::npos);
  // rfind with position 0 can match at the very start alone, which makes this a test of the
  // prefix.
  EXPECT_EQ(out.rfind("Source: 0\nVersion: 0\nDate: \n", 0), 0u) << out;
}

TEST(Image, PrintListsValuesAndCutoffs) {
  Image img;
  // The 8 bits must be set before allocValues, which refuses a deeper image. No pixels are needed
  // for print to list the tables.
  img.set(2, 2, 8);
  img.allocValues();
  img.setCutoff("0:100:200");
  std::string out = printed(img);
  // The line gives the base 0, then the count 2, then the bounds; the closing 256 of the table is
  // not printed.
  EXPECT_NE(out.find("Image has values\nCutoff-base: 0 - 2 100 200 \n"), std::string::npos) << out;
}

TEST(Image, LastColumnReadsAndIsSampled) {
  const unsigned char px[] = {1, 2, 3, 4, 5, 6};
  Image img;
  make8(img, 3, 2, px);
  EXPECT_EQ(img.getPixel(2, 1), 6);
  // The float overload must answer on the last column without needing a neighbour in column 3,
  // which does not exist.
  EXPECT_EQ(img.getPixel(2.0f, 0.0f), 3);
  EXPECT_EQ(img.getPixel(3, 0), 0);
  EXPECT_EQ(img.getPixel(-1, 0), 0);
}

// A 10 x 5 image of pixels 20 y + 2 x + 10, resampled at points on and about its edges: grey levels
// blend the pixels about the point (on the last column or row along that edge alone), colour
// indexes and true colours take the nearest pixel, out to half a pixel past the edge pixels; a point
// beyond, or one that is no number, reads 0. The blends worked out by hand.
TEST(Image, ResamplingReachesTheLastRowAndColumn) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  // The three kinds differ only in set-up: 8 bits without a table is grey, 8 bits with a colour
  // table is indexed, 24 bits is true colour.
  enum Kind { Grey, Indexed, TrueColour };
  struct Case {
    float x, y;
    int grey, nearest;  // the answers of grey levels, and of colour indexes and true colours
    const char* why;
  };
  // At (3, 3.9) the rows 3 and 4 hold 76 and 96, so the blend is 0.1 * 76 + 0.9 * 96 = 94 while
  // the nearest pixel is 96. At (9, 2.5) the blend of 68 and 88 is 78, and the nearest takes row
  // 3, 88. At (4.5, 4) the pixels 98 and 100 blend to 99, and the nearest is column 5, 100.
  const Case cases[] = {
      {3, 4, 96, 96, "on the last row"},
      {9, 2, 68, 68, "on the last column"},
      {9, 4, 108, 108, "the last corner"},
      {0, 0, 10, 10, "the first corner"},
      {3, 3.9f, 94, 96, "a tenth of a row above the last"},
      {9, 2.5f, 78, 88, "on the last column between two rows (the nearest takes .5 to the next)"},
      {4.5f, 4, 99, 100, "on the last row between two columns"},
      {9.001f, 2, 0, 68, "past the last column: no blend, the nearest pixel still"},
      {3, 4.001f, 0, 96, "past the last row likewise"},
      {9.49f, 2, 0, 68, "within half a pixel of the last column"},
      {9.5f, 2, 0, 0, "half a pixel past the last column: outside"},
      {3, 4.49f, 0, 96, "within half a pixel of the last row"},
      {3, 4.5f, 0, 0, "half a pixel past the last row: outside"},
      {-0.001f, 2, 0, 50, "before the first column: no blend, the nearest pixel still"},
      {-0.5f, 0, 0, 10, "half a pixel before the first pixel"},
      {-0.51f, 0, 0, 0, "more than half a pixel before it"},
      {3, -0.5f, 0, 16, "half a pixel above the first row"},
      {nan, 2, 0, 0, "a column that is no number"},
      {3, nan, 0, 0, "a row that is no number"},
      {inf, 2, 0, 0, "an infinite column"},
      {3, -inf, 0, 0, "an infinite row"},
      {1e30f, 2, 0, 0, "a column beyond any int"},
      {3, -1e30f, 0, 0, "a row beyond any int"},
  };
  for (Kind kind : {Grey, Indexed, TrueColour}) {
    Image img;
    // The largest pixel is 20 * 4 + 2 * 9 + 10 = 108, which fits in one byte, so the same filling
    // serves 8 and 24 bits.
    img.set(10, 5, kind == TrueColour ? 24 : 8);
    ASSERT_EQ(img.allocData(), 1);
    // Having the table is what turns blending off. The test puts no values in it, and the expected
    // answers are the stored bytes.
    if (kind == Indexed) {
      ASSERT_EQ(img.allocColors(256), 1);
    }
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 10; x++) img.setPixel(x, y, 20 * y + 2 * x + 10);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.why << " (" << c.x << ", " << c.y << "), kind " << kind);
      EXPECT_EQ(img.getPixel(c.x, c.y), kind == Grey ? c.grey : c.nearest);
    }
  }

  // An image whose columns go round the earth has no last column, but the same rows, and a point
  // that is no number is nowhere on it either.
  Image ring;
  ZOL::Domain world;
  ASSERT_EQ(world.set("latlon:0:0:::,0,0,10,5,36,36"), 1);
  ASSERT_EQ(ring.set(world, 8), 1);
  ASSERT_EQ(ring.allocData(), 1);
  // Ten columns of 36 degrees make 360, so the column after 9 is column 0 again.
  ASSERT_EQ(ring.getDomain().turnColumns(), 10);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 10; x++) ring.setPixel(x, y, 20 * y + 2 * x + 10);
  // Halfway between column 9 (108) and column 0 (90) of row 4 the blend is 99; without the wrap
  // this point would lie past the last column and read 0.
  EXPECT_EQ(ring.getPixel(9.5f, 4.0f), (108 + 90) / 2) << "across the seam on the last row";
  EXPECT_EQ(ring.getPixel(nan, 2.0f), 0);
  EXPECT_EQ(ring.getPixel(inf, 2.0f), 0);
  EXPECT_EQ(ring.getPixel(2.0f, nan), 0);
}

// The value look-ups truncate a position to its pixel, or round it to the nearest: a position that
// is no number, or beyond any int, is outside.
TEST(Image, ValueLookUpsOfPositionsThatAreNoPixel) {
  const unsigned char px[] = {1, 2, 3, 4, 5, 6};
  Image img;
  make8(img, 3, 2, px);
  // Truncation gives column 2 and row 1, the byte 6. There is no value table here, so the value is
  // the byte itself.
  EXPECT_FLOAT_EQ(img.getValue(2.9f, 1.5f), 6);
  EXPECT_FLOAT_EQ(img.getValue(-0.5f, 0.0f), 1) << "truncated towards the first column";
  // 3e9 lies beyond the largest 32-bit int, 2147483647. Converting such a float, or a NaN, to int
  // is undefined in C++, so the range has to be tested while the position is still a float.
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), 3e9f, -3e9f}) {
    SCOPED_TRACE(bad);
    EXPECT_FLOAT_EQ(img.getValue(bad, 0.0f), 0);
    EXPECT_FLOAT_EQ(img.getValue(0.0f, bad), 0);
  }
}

TEST(Image, ColourTableValuesAndRawValues) {
  const unsigned char px[] = {2, 9};
  Image img;
  make8(img, 2, 1, px);
  ASSERT_EQ(img.allocColors(4), 1);
  // The entries become 10, 20, 30 and 40, so byte 2 must read 30 through getPixel, while getVal
  // gives the raw 2.
  for (int i = 0; i < 4; i++) img.setColorVal(i, 10 * (i + 1));
  EXPECT_EQ(img.getPixel(0, 0), 30);
  EXPECT_EQ(img.getVal(0, 0), 2);
  EXPECT_EQ(img.getPixel(1, 0), 40) << "a byte beyond the table reads the last entry";
  // Only the pixel look-up clamps to the last entry; asking for entry 4 of a four-entry table by
  // index answers 0, and setting it is refused.
  EXPECT_EQ(img.getColorVal(4), 0);
  EXPECT_EQ(img.setColor(4, 1, 1, 1), 0);
  // Asking for no colours answers 0 and also drops the table that was there.
  EXPECT_EQ(img.allocColors(0), 0);
  EXPECT_EQ(img.getNumColors(), 0);
  EXPECT_FALSE(img.hasColors());
}

TEST(Image, MultiByteLayouts) {
  struct Case {
    // Order 0 puts the least significant byte first and 1 the most significant; 7 is neither.
    int bits, depth, order;
    unsigned char bytes[4];
    int val, pixel;
    const char* why;
  };
  // val is the answer expected of getVal and pixel that of getPixel. They part in the first case:
  // the bytes 34 12 in order 0 give 0x1234 from getVal, which follows the byte order, but 0x3412
  // from getPixel, which does not at depth 16.
  const Case cases[] = {
      {16, 16, 0, {0x34, 0x12}, 0x1234, 0x3412, "depth 16 is always read high byte first"},
      {16, 16, 1, {0x12, 0x34}, 0x1234, 0x1234, "16-bit, most significant first"},
      {24, 24, 1, {0x12, 0x34, 0x56}, 0x123456, 0x123456, "24-bit, most significant first"},
      {24, 24, 0, {0x56, 0x34, 0x12}, 0x123456, 0x123456, "24-bit, least significant first"},
      {32, 32, 0, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 0x12345678, "32-bit, least significant first"},
      {24, 24, 7, {0x12, 0x34, 0x56}, 0, 0, "an unknown byte order reads 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    img.set(1, 1, c.bits);
    img.setDepth(c.depth);
    img.setByteOrder(c.order);
    ASSERT_EQ(img.allocData(), 1);
    img.setRow(0, c.bytes);
    EXPECT_EQ(img.getVal(0, 0), c.val);
    EXPECT_EQ(img.getPixel(0, 0), c.pixel);
  }
}

TEST(Image, SetPixelStoresByByteOrder) {
  Image img;
  img.set(2, 1, 24);
  img.setByteOrder(0);
  ASSERT_EQ(img.allocData(), 1);
  // The value is built from 18, 52 and 86. In order 0 the lowest byte, 86, comes first, and pixel
  // 1 starts at byte 3 because each pixel takes three.
  EXPECT_EQ(img.setPixel(1, 0, (18 << 16) | (52 << 8) | 86), 1);
  const unsigned char* d = img.getData();
  EXPECT_EQ(d[3], 86);
  EXPECT_EQ(d[4], 52);
  EXPECT_EQ(d[5], 18);
  EXPECT_EQ(img.setPixel(2, 0, 1), 0);
  // Only the header changes here; d is read again below, so the pixel block must stay where it is.
  img.setBitsPixel(12);
  EXPECT_EQ(img.setPixel(0, 0, 1), 1) << "unknown widths store nothing but answer 1";
  EXPECT_EQ(d[0], 0);
}

TEST(Image, ResamplingAndCutoffs) {
  struct Case {
    // The names give column then row: p10 is the right neighbour of p00, p01 the one below it.
    unsigned char p00, p10, p01, p11;
    const char* cut;
    bool average;
    float x, y;
    int expected;
    const char* why;
  };
  // With the base counted as the bound 100, 0 and 150 average to (100 + 150) / 2 = 125. At x = 0
  // the same rule yields 100 exactly, which turns back into the base 0. The values 90 and 110 lie
  // on both sides of 100, so they are not mixed. With averaging off a fraction of 0.5 goes down,
  // unlike the nearest pixel of an indexed image, which goes up.
  const Case cases[] = {
      {7, 7, 7, 7, nullptr, true, 0.5f, 0.5f, 7, "four equal neighbours"},
      {10, 20, 30, 40, nullptr, true, 0.5f, 0.5f, 25, "bilinear mean"},
      {10, 20, 30, 40, nullptr, false, 0.5f, 0.5f, 10, "nearest, a fraction of 0.5 goes down"},
      {10, 20, 30, 40, nullptr, false, 0.6f, 0.6f, 40, "nearest, above 0.5 goes up"},
      {90, 110, 90, 110, "0:100:200", true, 0.4f, 0.0f, 90, "categories differ: nearest pixel"},
      {90, 110, 90, 110, "0:100:200", true, 0.6f, 0.0f, 110, "categories differ: nearest pixel"},
      {0, 150, 0, 150, "0:100:200", true, 0.5f, 0.0f, 125, "the base averages as the bound 100"},
      {0, 150, 0, 150, "0:100:200", true, 0.0f, 0.0f, 0, "a result equal to the bound is the base"},
      {120, 130, 120, 130, "0:100:200", true, 0.5f, 0.0f, 125, "one category: plain mean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The 2 x 2 neighbourhood at the top left of a 3 x 3 image, so that it can be sampled.
    const unsigned char px[] = {c.p00, c.p10, 0, c.p01, c.p11, 0, 0, 0, 0};
    Image img;
    make8(img, 3, 3, px);
    img.setPixAve(c.average);
    // A null cut means the case runs without categories, so setCutoff is not called.
    if (c.cut) img.setCutoff(c.cut);
    EXPECT_EQ(img.getPixel(c.x, c.y), c.expected);
  }
}

TEST(Image, CutoffTables) {
  Image img;
  EXPECT_FALSE(img.hasCutoff());
  EXPECT_EQ(img.setCutoff("0:100:200"), 1);
  EXPECT_EQ(img.getCutBase(), 0);
  EXPECT_EQ(img.getNumCut(), 2);
  // Position 0 holds the base, then come the bounds, and a closing 256 follows the last of them.
  const int bounds[] = {0, 100, 200, 256};
  for (int i = 0; i < 4; i++) EXPECT_EQ(img.getCutoff(i), bounds[i]);

  Image other;
  // The index counts bounds from 0 to 4, so 5 and -1 are refused. Setting index 4 alone makes the
  // count five: the base, five bounds and the closing 256 then fill positions 0 to 6.
  EXPECT_EQ(other.setCutoff(5, 9), 0);
  EXPECT_EQ(other.setCutoff(-1, 9), 0);
  EXPECT_EQ(other.setCutoff(4, 9), 1);
  EXPECT_EQ(other.getNumCut(), 5);
  EXPECT_EQ(other.getCutoff(6), 256);
  EXPECT_EQ(other.getCutoff(7), -9999) << "outside the table";

  // A text without a number leaves the categories as they were.
  for (const char* text : {"", "abc", ":"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(img.setCutoff(text), 0);
    EXPECT_EQ(img.getNumCut(), 2);
    EXPECT_EQ(img.getCutoff(3), 256);
  }
  // The cast picks the text overload for a null pointer, which must answer 0 like a text without a
  // number.
  EXPECT_EQ(img.setCutoff(static_cast<const char*>(nullptr)), 0);
}

TEST(Image, ValueTableLookups) {
  Image img;
  img.set(2, 1, 8);
  // Without a table the value is truncated and held within 0 to 255, while getValue has nothing to
  // look up and answers the missing value -9999.
  EXPECT_EQ(img.getIndex(17.5f), 17) << "without a table the value is the pixel";
  EXPECT_EQ(img.getIndex(-3), 0);
  EXPECT_EQ(img.getIndex(300), 255);
  EXPECT_EQ(img.getValue(3), -9999);
  ASSERT_EQ(img.allocValues(), 1);
  // Entry i holds the value i, so the index expected for a value can be read straight from the
  // value.
  for (int i = 0; i < 256; i++) img.setValue(i, float(i));
  struct Case {
    float v;
    int index;
    const char* why;
  };
  const Case cases[] = {
      {17.5f, 17, "inside the pair 17, 18"}, {-3, 0, "below the first entry"}, {300, 255, "above every pair"},
      {253.5f, 253, "the last pair that is searched"}, {254.5f, 255, "the pair 254, 255 is never searched"},
  };
  for (const auto& c : cases) EXPECT_EQ(img.getIndex(c.v), c.index) << c.why;
  // The table now starts -9999, 0, 10. The pair 0, 1 has a missing end and is passed over; the
  // pair 1, 2 spans 0 to 10 and holds 5, so the answer is 1.
  img.setValue(0, -9999);
  img.setValue(1, 0);
  img.setValue(2, 10);
  EXPECT_EQ(img.getIndex(5), 1) << "a pair with a missing end is skipped";
  EXPECT_EQ(img.getValue(256), -9999);
  EXPECT_EQ(img.getValue(-1), -9999);
  EXPECT_EQ(img.setValue(256, 1.0f), 0);

  Image deep;
  deep.set(1, 1, 16);
  EXPECT_EQ(deep.allocValues(), 0) << "only 8-bit images have a value table";
}

TEST(Image, ValueAtPixelStaysInsideTheTable) {
  // A 16-bit raw value beyond 255 has no table entry.
  Image img;
  img.set(1, 1, 16);
  ASSERT_EQ(img.allocData(), 1);
  img.setPixel(0, 0, 0x1234);
  // Depth 8 lets allocValues succeed although a pixel still takes 16 bits, so the raw value 0x1234
  // (4660) meets a table of 256 entries.
  img.setDepth(8);
  ASSERT_EQ(img.allocValues(), 1);
  EXPECT_EQ(img.getValue(0, 0), -9999);
  ZOL::FloatArray a;
  a.add(1.5f);
  a.add(2.5f);
  img.setValues(a);
  EXPECT_EQ(img.getValue(1), 2.5f);
}

TEST(Image, TrueColourChannelsAndTransparency) {
  Image img;
  img.set(1, 1, 24);
  img.setColorType(0);
  img.setRedMask(0xFF0000);
  img.setGrnMask(0xFF00);
  img.setBluMask(0);  // no blue channel: the component is 0
  ASSERT_EQ(img.allocData(), 1);
  // Red is FF, 255 / 255 = 1, and green 80, 128 / 255. The low byte 33 stays in the pixel getRGB
  // returns but has no mask to bring it into a channel.
  img.setPixel(0, 0, 0xFF8033);
  ZOL::RGB c;
  EXPECT_EQ(img.getRGB(0, 0, c), 0xFF8033);
  EXPECT_FLOAT_EQ(c.red, 1.0f);
  EXPECT_FLOAT_EQ(c.grn, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.blu, 0.0f);

  const unsigned char px[] = {1, 2};
  Image idx;
  make8(idx, 2, 1, px);
  idx.allocColors(3);
  // A red of -1 marks entry 2 as transparent. The byte 2 is at column 1, so only that pixel is
  // affected until setTransColor names index 1 as well.
  idx.setColor(2, -1, -1, -1);
  EXPECT_FALSE(idx.isPixelTrans(0, 0));
  EXPECT_TRUE(idx.isPixelTrans(1, 0)) << "entry with red -1";
  idx.setTransColor(1);
  EXPECT_TRUE(idx.isPixelTrans(0, 0));
  idx.setColorType(2);
  EXPECT_EQ(idx.getRGB(0, 0, c), 0);
  EXPECT_TRUE(c.isBlack());
}

TEST(Image, CopiesAreDeep) {
  const unsigned char px[] = {1, 2, 3, 4};
  Image src;
  make8(src, 2, 2, px);
  src.allocColors(2);
  src.setColor(0, 0.5f, 0.5f, 0.5f);
  src.allocValues();
  src.setValue(0, 3.0f);
  for (int i = 0; i < 4; i++) src.setCutoff(i, 10 * (i + 1));
  src.setInfo("source");

  Image info;
  // The destination comes first. copyInfo brings the header and the tables but no pixels, which is
  // why validData is false.
  Image::copyInfo(info, src);
  EXPECT_EQ(info.getCutoff(5), 256);
  EXPECT_FALSE(info.validData());
  // Writing to the copy's tables and then reading the source shows that the two do not share
  // memory.
  info.setColor(0, 1, 1, 1);
  info.setValue(0, 9.0f);
  EXPECT_FLOAT_EQ(src.getRed(0), 0.5f);
  EXPECT_FLOAT_EQ(src.getValue(0), 3.0f);

  // The copy constructor brings the pixels too, in a block of their own.
  Image copy(src);
  ASSERT_TRUE(copy.validData());
  EXPECT_NE(copy.getData(), src.getData());
  EXPECT_EQ(0, memcmp(copy.getData(), src.getData(), 4));
  copy.setPixel(0, 0, 99);
  EXPECT_EQ(src.getVal(0, 0), 1);
  EXPECT_STREQ(copy.getInfo(), "source");

  Image assigned;
  assigned = src;
  EXPECT_EQ(assigned.getNumColors(), 2);
  EXPECT_EQ(assigned.getVal(1, 1), 4);
}

TEST(Image, CopyOntoItselfChangesNothing) {
  const unsigned char px[] = {5, 6, 7, 8};
  Image img;
  make8(img, 2, 2, px);
  img.allocColors(2);
  img.allocValues();
  img.setValue(1, 4.0f);
  const unsigned char* before = img.getData();
  Image& same = img;
  // The static forms answer 1 for an image copied onto itself and the member forms 0; either way
  // nothing may change.
  EXPECT_EQ(Image::copy(img, same), 1);
  EXPECT_EQ(Image::copyInfo(img, same), 1);
  EXPECT_EQ(Image::copyData(img, same), 1);
  EXPECT_EQ(img.copyInfo(same), 0);
  EXPECT_EQ(img.copyData(same), 0);
  img = same;
  // An unchanged address shows that the pixels were not freed and allocated anew, which would have
  // lost the source of the copy.
  EXPECT_EQ(img.getData(), before);
  EXPECT_EQ(img.getVal(1, 1), 8);
  EXPECT_EQ(img.getNumColors(), 2);
  EXPECT_FLOAT_EQ(img.getValue(1), 4.0f);
}

// The header may change after allocation; accesses still stay inside the allocated bytes.
TEST(Image, AccessorsAreBoundedByTheAllocation) {
  const unsigned char px[] = {1, 2, 3, 4};
  Image img;
  make8(img, 2, 2, px);
  // The header now claims 100 x 100 pixels while 4 bytes are allocated, so bounds taken from the
  // header alone would let these accesses run past the end.
  img.setWidth(100);
  img.setHeight(100);
  img.setBytesLine(100);
  unsigned char row[100];
  EXPECT_EQ(img.getPixel(50, 50), 0);
  EXPECT_EQ(img.getVal(99, 99), 0);
  EXPECT_EQ(img.setPixel(99, 99, 1), 0);
  EXPECT_EQ(img.getRow(1, row), 0);
  EXPECT_EQ(img.getRowData(1), nullptr);
  EXPECT_EQ(img.getPixel(10.5f, 10.5f), 0);
  // At 32 bits pixel 1 of the row starts at byte 4, exactly where the allocation ends.
  img.setBitsPixel(32);
  img.setDepth(32);
  EXPECT_EQ(img.getVal(1, 0), 0) << "a 32-bit read would cross the end";
  EXPECT_EQ(img.getDataSize(), 4);
}

TEST(Image, AllocationRefusesAbsurdSizes) {
  Image img;
  // The product is 2 to the 40th, too large for a 32-bit int, so it must be refused before it can
  // wrap into a small size.
  img.set(1 << 20, 1 << 20, 8);
  testing::internal::CaptureStderr();
  EXPECT_EQ(img.allocData(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(img.validData());
  img.set(0, 10, 8);
  EXPECT_EQ(img.allocData(), 1) << "a header without pixels allocates nothing";
  EXPECT_FALSE(img.validData());
  // 16384 * 16384 = 268435456 is the largest size accepted here; one more column is refused.
  EXPECT_TRUE(Limits::isSizeAllowed(16384, 16384));
  EXPECT_FALSE(Limits::isSizeAllowed(16385, 16384));
  EXPECT_FALSE(Limits::isSizeAllowed(0, 5));
  // The product of -4 and -4 is a harmless looking 16, so the sides have to be tested one by one.
  EXPECT_FALSE(Limits::isSizeAllowed(-4, -4));
}

TEST(Image, SetPixelAtCursorAndRows) {
  const unsigned char px[] = {1, 2, 3, 4, 5, 6};
  Image img;
  make8(img, 3, 2, px);
  // This read is needed for its side effect: it leaves the cursor at (1, 1), where the setPixel
  // with one argument then writes.
  img.getPixel(1, 1);
  EXPECT_EQ(img.setPixel(77), 1);
  EXPECT_EQ(img.getVal(1, 1), 77);
  unsigned char row[3];
  // getRow answers the bytes copied, 3 for this width, and 0 for a row outside the image.
  EXPECT_EQ(img.getRow(0, row), 3);
  EXPECT_EQ(row[2], 3);
  EXPECT_EQ(img.getRow(2, row), 0);
  Image none;
  none.set(3, 2, 8);
  EXPECT_EQ(none.setPixel(1), 0) << "no pixels";
}

TEST(Image, HistogramAndTablesPrint) {
  const unsigned char px[] = {3, 3, 200, 3};
  Image img;
  make8(img, 2, 2, px);
  testing::internal::CaptureStdout();
  img.printHist();
  // Only values that occur are listed, each right-aligned in three places with its count in seven.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  3      3\n200      1\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(img.printColors(), 0);
  EXPECT_EQ(img.printValues(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No colors\nNo values\n");
}
