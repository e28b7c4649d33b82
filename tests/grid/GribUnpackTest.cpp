// The unpackers and layout steps of GRIB fields, on packed data built here bit by bit.
#include "grid/GribUnpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/BitWriter.h"

using ZOL::BitWriter;
using ZOL::GribUnpack;

namespace {

constexpr float kMiss = -9999.0f;

// Packs values of one width; each array of complex packing starts a new writer (octet boundary).
std::vector<unsigned char> pack(const std::vector<uint32_t>& values, int width) {
  BitWriter w;
  for (uint32_t v : values) w.put(v, width);
  return std::vector<unsigned char>(w.data(), w.data() + w.size());
}

void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

GribUnpack::Scale scale(double ref, int e, int d) {
  GribUnpack::Scale s;
  s.ref = ref;
  s.binary = std::ldexp(1.0, e);
  s.decimal = std::pow(10.0, -d);
  return s;
}

}  // namespace

TEST(GribUnpack, SimplePacking) {
  struct Case {
    std::vector<uint32_t> packed;
    int bits;
    double ref;
    int e, d;
    std::vector<float> want;
    const char* why;
  };
  const Case cases[] = {
      {{0, 1, 2, 4095}, 12, 100.0, 0, 0, {100, 101, 102, 4195}, "12-bit values across octet boundaries"},
      {{0, 3, 7}, 3, 0.0, 1, 1, {0.0f, 0.6f, 1.4f}, "(R + X * 2^E) * 10^-D"},
      {{1, 0}, 1, -5.0, -1, 0, {-4.5f, -5.0f}, "negative binary scale"},
      {{0xffffffffu, 1}, 32, 0.0, 0, 0, {4294967295.0f, 1.0f}, "the full 32-bit width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto bytes = pack(c.packed, c.bits);
    std::vector<float> out(c.want.size());
    ASSERT_EQ(1, GribUnpack::simple(bytes.data(), bytes.size(), c.bits, out.size(), scale(c.ref, c.e, c.d),
                                    out.data()));
    for (size_t i = 0; i < out.size(); i++) EXPECT_FLOAT_EQ(c.want[i], out[i]) << i;
  }
}

// Every width, the whole-octet ones included, over more values than one chunk of the unpacker and
// with a count that fills no whole chunk: each value bit for bit (R + X * 2^E) * 10^-D taken in
// double precision and rounded once to float, as the reader has always given it.
TEST(GribUnpack, SimplePackingEveryWidthBitForBit) {
  const int64_t count = 9000;
  GribUnpack::Scale s;
  s.ref = -273.15;
  s.binary = 0.125;
  s.decimal = 0.01;
  for (int bits = 1; bits <= 32; bits++) {
    SCOPED_TRACE(bits);
    std::vector<uint32_t> packed;
    uint64_t top = bits == 32 ? 0xffffffffu : (uint64_t(1) << bits) - 1;
    for (int64_t k = 0; k < count; k++) packed.push_back(uint32_t((uint64_t(k) * 2654435761u + k / 7) & top));
    packed[1] = uint32_t(top);  // the largest value of the width
    auto bytes = pack(packed, bits);
    std::vector<float> out(count);
    ASSERT_EQ(1, GribUnpack::simple(bytes.data(), bytes.size(), bits, count, s, out.data()));
    int wrong = 0;
    for (int64_t k = 0; k < count; k++) {
      float want = float((-273.15 + double(packed[k]) * 0.125) * 0.01);
      if (std::memcmp(&want, &out[k], sizeof want) != 0 && wrong++ < 3)
        ADD_FAILURE() << "value " << k << ": " << out[k] << " instead of " << want;
    }
    EXPECT_EQ(0, wrong);
  }
}

TEST(GribUnpack, SimplePackingZeroBitsIsTheReferenceValue) {
  std::vector<float> out(5, 1.0f);
  ASSERT_EQ(1, GribUnpack::simple(nullptr, 0, 0, 5, scale(273.5, 3, 1), out.data()));
  for (float v : out) EXPECT_FLOAT_EQ(27.35f, v);
}

TEST(GribUnpack, SimplePackingRefusesWhatDoesNotFit) {
  auto bytes = pack({1, 2, 3}, 8);
  std::vector<float> out(4);
  EXPECT_EQ(0, GribUnpack::simple(bytes.data(), bytes.size(), 8, 4, scale(0, 0, 0), out.data()))
      << "a fourth value would read past the section";
  EXPECT_EQ(0, GribUnpack::simple(bytes.data(), bytes.size(), 33, 1, scale(0, 0, 0), out.data()))
      << "widths over 32 bits";
}

namespace {

// Complex packing: groups given as (reference, width, length, packed values).
struct Group {
  uint32_t ref;
  int width;
  int length;
  std::vector<uint32_t> values;
};

std::vector<unsigned char> complexSection(const std::vector<Group>& groups, int refBits, int widthBits,
                                          int lengthBits, const std::vector<unsigned char>& extra) {
  std::vector<unsigned char> out = extra;
  std::vector<uint32_t> refs, widths, lengths;
  for (const Group& g : groups) {
    refs.push_back(g.ref);
    widths.push_back(g.width);
    lengths.push_back(g.length);
  }
  append(out, pack(refs, refBits));
  append(out, pack(widths, widthBits));
  append(out, pack(lengths, lengthBits));
  BitWriter w;
  for (const Group& g : groups)
    for (uint32_t v : g.values) w.put(v, g.width);
  append(out, std::vector<unsigned char>(w.data(), w.data() + w.size()));
  return out;
}

GribUnpack::Complex complexParams(int groups, int refBits, int widthBits, int lengthBits, int last) {
  GribUnpack::Complex c;
  c.numGroups = groups;
  c.refBits = refBits;
  c.widthBits = widthBits;
  c.lengthBits = lengthBits;
  c.lengthInc = 1;
  c.lastLength = last;
  return c;
}

}  // namespace

TEST(GribUnpack, ComplexPacking) {
  // Three groups: width 2, width 0 (copies of the reference), width 3; the last group's length
  // comes from the true length, not the array.
  auto bytes = complexSection({{10, 2, 3, {0, 1, 3}}, {7, 0, 2, {}}, {1, 3, 0, {5, 6}}}, 4, 2, 3, {});
  auto c = complexParams(3, 4, 2, 3, 2);
  std::vector<float> out(7);
  ASSERT_EQ(1, GribUnpack::complex(bytes.data(), bytes.size(), c, 7, scale(100, 0, 0), out.data()));
  const float want[] = {110, 111, 113, 107, 107, 106, 107};
  for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(want[i], out[i]) << i;
}

TEST(GribUnpack, ComplexPackingMissingValues) {
  struct Case {
    int missType;
    std::vector<float> want;
    const char* why;
  };
  // Width 2: 3 is the primary missing value, 2 the secondary one; a width-0 group whose
  // reference is all ones (4 bits: 15) is all primary missing, 14 all secondary.
  std::vector<Group> groups = {{1, 2, 4, {0, 3, 2, 1}}, {15, 0, 2, {}}, {14, 0, 1, {}}};
  auto bytes = complexSection(groups, 4, 2, 3, {});
  const Case cases[] = {
      {0, {1, 4, 3, 2, 15, 15, 14}, "no management: every value is data"},
      {1, {1, kMiss, 3, 2, kMiss, kMiss, 14}, "primary missing values only"},
      {2, {1, kMiss, kMiss, 2, kMiss, kMiss, kMiss}, "primary and secondary"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    auto c = complexParams(3, 4, 2, 3, 1);
    c.missType = k.missType;
    std::vector<float> out(7);
    ASSERT_EQ(1, GribUnpack::complex(bytes.data(), bytes.size(), c, 7, scale(0, 0, 0), out.data()));
    for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(k.want[i], out[i]) << i;
  }
}

TEST(GribUnpack, SpatialDifferencing) {
  struct Case {
    int order;
    std::vector<unsigned char> extra;  // first values and minimum, sign and magnitude
    std::vector<uint32_t> packed;
    std::vector<float> want;
    const char* why;
  };
  const Case cases[] = {
      {2, {0, 10, 0, 12, 0, 1}, {0, 0, 0, 0}, {10, 12, 15, 19}, "order 2: h1 10, h2 12, minimum 1"},
      {1, {0, 5, 0x80, 2}, {9, 0, 3, 2}, {5, 3, 4, 4}, "order 1 with a negative minimum"},
      {1, {0x80, 7, 0, 0}, {0, 1, 1}, {-7, -6, -5}, "a negative first value"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    int n = int(k.packed.size());
    auto bytes = complexSection({{0, 4, n, k.packed}}, 1, 3, 1, k.extra);
    auto c = complexParams(1, 1, 3, 1, n);
    c.order = k.order;
    c.extraBytes = 2;
    std::vector<float> out(n);
    ASSERT_EQ(1, GribUnpack::complex(bytes.data(), bytes.size(), c, n, scale(0, 0, 0), out.data()));
    for (int i = 0; i < n; i++) EXPECT_FLOAT_EQ(k.want[i], out[i]) << i;
  }
}

TEST(GribUnpack, ComplexPackingRefusals) {
  auto bytes = complexSection({{0, 4, 3, {1, 2, 3}}}, 2, 3, 2, {});
  std::vector<float> out(8);
  auto c = complexParams(1, 2, 3, 2, 3);
  EXPECT_EQ(0, GribUnpack::complex(bytes.data(), bytes.size(), c, 4, scale(0, 0, 0), out.data()))
      << "groups that hold fewer values than the field";
  c.lastLength = 5;
  EXPECT_EQ(0, GribUnpack::complex(bytes.data(), bytes.size(), c, 5, scale(0, 0, 0), out.data()))
      << "packed bits that run out";
  auto wide = complexSection({{0, 7, 1, {}}}, 2, 3, 2, {});
  c = complexParams(1, 2, 3, 2, 1);
  c.widthRef = 30;
  EXPECT_EQ(0, GribUnpack::complex(wide.data(), wide.size(), c, 1, scale(0, 0, 0), out.data()))
      << "a group width of 37 bits";
  c = complexParams(1000000, 8, 8, 8, 1);
  EXPECT_EQ(0, GribUnpack::complex(bytes.data(), bytes.size(), c, 1, scale(0, 0, 0), out.data()))
      << "group arrays longer than the section";
}

TEST(GribUnpack, ComplexPackingCheckedBeforeAllocation) {
  // complexFits reads only the group widths and lengths; it must accept what complex unpacks and
  // refuse what complex refuses for want of values or bits.
  auto bytes = complexSection({{10, 2, 3, {0, 1, 3}}, {7, 0, 2, {}}, {1, 3, 0, {5, 6}}}, 4, 2, 3, {});
  // One group of width 0 naming 2^28 copies of its reference is a constant field: accepted.
  auto constant = complexSection({{5, 0, 0, {}}}, 4, 1, 1, {});
  struct Case {
    const std::vector<unsigned char>* section;
    int64_t groups, last, count;
    int widthRef;
    int want;
    const char* why;
  };
  const Case cases[] = {
      {&bytes, 3, 2, 7, 0, 1, "three groups holding the seven values"},
      {&bytes, 3, 2, 8, 0, 0, "groups holding fewer values than the field"},
      {&bytes, 3, 2, 6, 0, 0, "groups holding more values than the field"},
      {&bytes, 3, 40, 45, 0, 0, "a last group whose bits the section does not hold"},
      {&bytes, 3, 2, 7, 30, 0, "group widths beyond 32 bits"},
      {&bytes, 1000000, 2, 7, 0, 0, "group arrays longer than the section"},
      {&constant, 1, int64_t(1) << 28, int64_t(1) << 28, 0, 1, "a constant group of 2^28 values"},
      {&constant, 1, int64_t(1) << 28, (int64_t(1) << 28) - 1, 0, 0, "one value more than the field"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    auto c = complexParams(1, 4, 2, 3, 0);
    if (k.section == &constant) c = complexParams(1, 4, 1, 1, 0);
    c.numGroups = k.groups;
    c.lastLength = k.last;
    c.widthRef = k.widthRef;
    EXPECT_EQ(k.want, GribUnpack::complexFits(k.section->data(), k.section->size(), c, k.count));
    if (k.count <= 64) {
      std::vector<float> out(64);
      EXPECT_EQ(k.want, GribUnpack::complex(k.section->data(), k.section->size(), c, k.count, scale(0, 0, 0),
                                            out.data()));
    }
  }
}

TEST(GribUnpack, RunLength) {
  struct Case {
    std::vector<uint32_t> packed;
    int count;
    std::vector<float> want;
    const char* why;
  };
  // 4 bits, highest level 3: the base of the run digits is 15 - 3 = 12.
  const float levels[] = {1.5f, 2.5f, 3.5f};
  const Case cases[] = {
      {{2, 5, 4}, 3, {2.5f, 2.5f, kMiss}, "level 2, length 1 + 1 * 1 + 0 * 12 = 2"},
      {{1, 0, 4}, 3, {1.5f, kMiss, kMiss}, "level 0 is missing, the last run stored"},
      {{3, 4, 5}, 14, {3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, 3.5f, kMiss},
       "the digits 0 and 1 give 1 + 0 + 12 = 13 cells"},
      {{1, 15, 15}, 4, {1.5f, 1.5f, 1.5f, 1.5f}, "storing stops when the grid is full"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    auto bytes = pack(k.packed, 4);
    GribUnpack::RunLength r;
    r.bits = 4;
    r.maxLevel = 3;
    r.levels = levels;
    r.numLevels = 3;
    std::vector<float> out(k.count, kMiss);
    ASSERT_EQ(1, GribUnpack::runLength(bytes.data(), bytes.size(), r, k.count, out.data()));
    for (size_t i = 0; i < k.want.size(); i++) EXPECT_FLOAT_EQ(k.want[i], out[i]) << i;
  }
}

TEST(GribUnpack, RunLengthRefusals) {
  auto bytes = pack({1, 2}, 2);
  std::vector<float> out(4);
  GribUnpack::RunLength r;
  r.bits = 2;
  r.maxLevel = 2;  // 2 bits: base 3 - 2 = 1
  EXPECT_EQ(0, GribUnpack::runLength(bytes.data(), bytes.size(), r, 4, out.data())) << "base 1";
  r.bits = 8;
  r.maxLevel = 0;
  std::vector<uint32_t> digits(20, 255);
  digits.insert(digits.begin(), 0);
  auto many = pack(digits, 8);
  std::vector<float> big(16);
  EXPECT_EQ(0, GribUnpack::runLength(many.data(), many.size(), r, 16, big.data())) << "weights overflow";
}

TEST(GribUnpack, BitMap) {
  // 16 cells, 12 bits set, 12 values: 4 cells take the value for absent points.
  const unsigned char bitmap[2] = {0xb7, 0xed};  // 1011 0111 1110 1101
  std::vector<float> v(16, 0.0f);
  for (int i = 0; i < 12; i++) v[i] = float(i + 1);
  ASSERT_EQ(1, GribUnpack::spreadBitmap(v.data(), 12, 16, bitmap, 2, -1.0f));
  const float want[16] = {1, -1, 2, 3, -1, 4, 5, 6, 7, 8, 9, -1, 10, 11, -1, 12};
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(want[i], v[i]) << i;
}

TEST(GribUnpack, BitMapWithFewerValuesThanSetBits) {
  const unsigned char bitmap[1] = {0xf0};
  std::vector<float> v = {7, 8, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(1, GribUnpack::spreadBitmap(v.data(), 2, 8, bitmap, 1, -1.0f));
  const float want[8] = {7, 8, kMiss, kMiss, -1, -1, -1, -1};
  for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(want[i], v[i]) << i;
  EXPECT_EQ(0, GribUnpack::spreadBitmap(v.data(), 2, 9, bitmap, 1, -1.0f)) << "a bit map too short";
}

TEST(GribUnpack, ThinnedRows) {
  using Row = GribUnpack::Row;
  // Four rows over 19 columns: 10 points (every other column is a mean), 19, 1 (constant), 0 (missing).
  const int nx = 19, ny = 4;
  std::vector<Row> rows(ny);
  rows[0].count = 10;
  rows[1].count = 19;
  rows[2].count = 1;
  rows[3].count = 0;
  std::vector<float> v(nx * ny, 0.0f);
  int k = 0;
  for (int i = 0; i < 10; i++) v[k++] = float(2 * i);
  for (int i = 0; i < 19; i++) v[k++] = float(100 + i);
  v[k++] = 42.0f;
  ASSERT_EQ(1, GribUnpack::expandRows(v.data(), nx, ny, rows.data()));
  for (int c = 0; c < nx; c++) {
    EXPECT_FLOAT_EQ(float(c), v[c]) << "row 0 column " << c;
    EXPECT_FLOAT_EQ(float(100 + c), v[nx + c]) << "row 1 column " << c;
    EXPECT_FLOAT_EQ(42.0f, v[2 * nx + c]);
    EXPECT_FLOAT_EQ(kMiss, v[3 * nx + c]);
  }
}

// Rows that go round the earth over 8 columns 45 degrees apart: a row of n points holds them 360 / n
// degrees apart from column 0 on, and the last point neighbours the first.
TEST(GribUnpack, RowsRoundTheEarth) {
  using Row = GribUnpack::Row;
  const int nx = 8;
  struct Case {
    std::vector<float> points;
    float want[nx];
  } cases[] = {
      // 0, 90, 180, 270 degrees: column 7 (315) halfway from 30 back to 0.
      {{0, 10, 20, 30}, {0, 5, 10, 15, 20, 25, 30, 15}},
      // 0, 72, ... 288: a missing point spoils the columns beside it only; column 7 (315) is 3/8 of
      // the way from 5 to the first point.
      {{1, 2, kMiss, 4, 5}, {1, 1.625f, kMiss, kMiss, kMiss, 4.125f, 4.75f, 3.5f}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {{9}, {9, 9, 9, 9, 9, 9, 9, 9}},
      {{}, {kMiss, kMiss, kMiss, kMiss, kMiss, kMiss, kMiss, kMiss}},
  };
  const int ny = int(sizeof cases / sizeof cases[0]);
  std::vector<Row> rows(ny);
  std::vector<float> v(nx * ny, 0.0f);
  size_t k = 0;
  for (int i = 0; i < ny; i++) {
    rows[i].count = int(cases[i].points.size());
    rows[i].mode = Row::ROUND;
    for (float p : cases[i].points) v[k++] = p;
  }
  ASSERT_EQ(1, GribUnpack::expandRows(v.data(), nx, ny, rows.data()));
  for (int i = 0; i < ny; i++)
    for (int c = 0; c < nx; c++) EXPECT_FLOAT_EQ(cases[i].want[c], v[i * nx + c]) << "row " << i << " column " << c;
}

TEST(GribUnpack, PlacedAndWrappedRows) {
  using Row = GribUnpack::Row;
  std::vector<Row> rows(2);
  rows[0].count = 2;
  rows[0].first = 1;
  rows[0].mode = Row::PLACE;
  rows[1].count = 3;
  rows[1].mode = Row::WRAP;
  std::vector<float> v = {5, 6, 1, 2, 3, 0, 0, 0};
  ASSERT_EQ(1, GribUnpack::expandRows(v.data(), 4, 2, rows.data()));
  const float want[8] = {kMiss, 5, 6, kMiss, 1, 2, 3, 1};
  for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(want[i], v[i]) << i;
  rows[0].count = 5;
  rows[0].mode = Row::SPREAD;
  EXPECT_EQ(0, GribUnpack::expandRows(v.data(), 4, 2, rows.data())) << "a row longer than nx";
}

TEST(GribUnpack, ScanningOrder) {
  struct Case {
    bool westward, southFirst, columns, alternate;
    std::vector<float> want;  // storage order of the packed values 1..6 on 3 x 2 cells
    const char* why;
  };
  const Case cases[] = {
      {false, false, false, false, {1, 2, 3, 4, 5, 6}, "north to south, eastward"},
      {false, true, false, false, {4, 5, 6, 1, 2, 3}, "south to north"},
      {true, false, false, false, {3, 2, 1, 6, 5, 4}, "rows run westward"},
      {false, false, false, true, {1, 2, 3, 6, 5, 4}, "alternate rows: row 1 holds 6, 5, 4"},
      {false, false, true, false, {1, 3, 5, 2, 4, 6}, "columns consecutive"},
      {true, true, true, false, {6, 4, 2, 5, 3, 1}, "columns, westward, from the south"},
      {false, true, true, true, {2, 3, 6, 1, 4, 5}, "columns, alternating, from the south"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> v = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(1, GribUnpack::order(v.data(), 3, 2, c.westward, c.southFirst, c.columns, c.alternate));
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(c.want[i], v[i]) << i;
  }
}

namespace {

std::vector<unsigned char> fromHex(const char* hex) {
  std::vector<unsigned char> out;
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) out.push_back((unsigned char)std::stoi(std::string(p, 2), nullptr, 16));
  return out;
}

// An 8 x 6 grey image whose pixel i holds 5 i, written losslessly by python3-pil 9.4 (through
// OpenJPEG 2.5) as a bare code stream: Image.new('L', (8, 6)), putdata, save(f, 'JPEG2000', no_jp2=True).
const char kJ2k[] =
    "ff4fff510029000000000008000000060000000000000000000000080000000600000000000000000001070101ff52000c000000"
    "01000204040001ff5c000a4040484850484850ff640025000143726561746564206279204f70656e4a5045472076657273696f6e"
    "20322e352e30ff90000a0000000000300001ff93df803007a9fbf5ee3fc0f901407c21800d0008ff7fc07c2143ea04001bf50cbf"
    "281effd9";
// The same image in four tiles of 4 x 3 (save(..., tile_size=(4, 3))).
const char kJ2kTiled[] =
    "ff4fff510029000000000008000000060000000000000000000000040000000300000000000000000001070101ff52000c000000"
    "01000104040001ff5c00074040484850ff640025000143726561746564206279204f70656e4a5045472076657273696f6e20322e"
    "352e30ff90000a00000000001e0001ff93df803007aaa8cf82bfc07c21800cff7fff90000a00010000001d0001ff93cfb4140666"
    "fb8825c07c21800cff7fff90000a0002000000200001ff93c7d4040290c07c2143ea04000b5f09a6376fff90000a000300000021"
    "0001ff93c7d40601f37fc07c2143ea04000b5f09a6376fffd9";
// The boxes in front of the same code stream when python3-pil writes a JP2 file (no_jp2=False),
// up to the contiguous code stream box's header.
const char kJp2Head[] =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a70326800000016696864720000"
    "0006000000080001070700000000000f636f6c7201000000000011000000a86a703263";

void put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  for (int k = 3; k >= 0; k--, x >>= 8) v[at + k] = (unsigned char)(x & 0xff);
}

}  // namespace

TEST(GribUnpack, Jpeg2000SizeHeaderCheckedBeforeTheCodec) {
  const std::vector<unsigned char> j2k = fromHex(kJ2k);
  const std::vector<unsigned char> tiled = fromHex(kJ2kTiled);
  std::vector<unsigned char> jp2 = fromHex(kJp2Head);
  jp2.insert(jp2.end(), j2k.begin(), j2k.end());
  // The size marker starts at octet 2: Xsiz at 8, Ysiz at 12, XTsiz at 24, YTsiz at 28.
  std::vector<unsigned char> oneSampleTiles = j2k;
  put32(oneSampleTiles, 24, 1);
  put32(oneSampleTiles, 28, 1);
  std::vector<unsigned char> millionTiles = oneSampleTiles;
  put32(millionTiles, 8, 1000);
  put32(millionTiles, 12, 1000);
  // 65536 tiles of 1 x 1 in a stream long enough for their tile-parts.
  std::vector<unsigned char> overLimit = oneSampleTiles;
  put32(overLimit, 8, 256);
  put32(overLimit, 12, 256);
  overLimit.resize(65536 * 14 + 64, 0);
  std::vector<unsigned char> noTiles = j2k;
  put32(noTiles, 24, 0);
  const std::vector<unsigned char> cut(j2k.begin(), j2k.begin() + 30);
  struct Case {
    const std::vector<unsigned char>* stream;
    int64_t points;
    const char* why;
  };
  const Case cases[] = {
      {&j2k, 48, "a bare code stream"},
      {&jp2, 48, "the same stream in a JP2 file"},
      {&tiled, 48, "four tiles, each with its tile-part"},
      {&oneSampleTiles, -1, "48 tiles in 160 octets, too few for their tile-parts"},
      {&millionTiles, -1, "a million tiles"},
      {&overLimit, -1, "65536 tiles, one more than tile-part headers can number"},
      {&noTiles, -1, "tiles of width 0"},
      {&cut, -1, "a size marker cut short"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(k.points, GribUnpack::jpeg2000Points(k.stream->data(), k.stream->size()));
  }
  for (const auto* stream : {&j2k, &tiled}) {
    std::vector<float> out(48);
    ASSERT_EQ(1, GribUnpack::jpeg2000(stream->data(), stream->size(), 48, scale(0, 0, 0), out.data()));
    for (int i = 0; i < 48; i++) EXPECT_FLOAT_EQ(float(5 * i), out[i]) << i;
  }
  std::vector<float> big(1000);
  EXPECT_EQ(0, GribUnpack::jpeg2000(millionTiles.data(), millionTiles.size(), 1000000, scale(0, 0, 0), big.data()))
      << "refused before any image is decoded";
}
