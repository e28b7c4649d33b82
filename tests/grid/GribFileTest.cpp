// The GRIB reader on messages built octet by octet: framing and the search for messages, fields
// of multi-field messages, run length packing, local templates, bit map reuse, wide row lists,
// predefined edition 1 grids, corrupt input.
#include "grid/GribFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "base/Filename.h"
#include "base/Zol.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/GridFile.h"
#include "grid/GridSpec.h"
#include "grid/Grids.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

constexpr float kMiss = -9999.0f;

// A 3 x 2 latitude-longitude field (rows north to south) of the values 1..6 plus `base`, simple
// packing of 8 bits; product category/number and forecast hour as given.
std::vector<Bytes> fieldSections(int num, int fore, int base) {
  std::vector<uint32_t> v;
  for (int i = 1; i <= 6; i++) v.push_back(uint32_t(base + i));
  return {pds(0, num, fore), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits(v, 8))};
}

Bytes oneField(int num, int fore, int base) {
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
  for (const Bytes& f : fieldSections(num, fore, base)) s.push_back(f);
  return grib2(s);
}

// Three fields in one message: sections 4 to 7 repeated after one grid section.
Bytes threeFields() {
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
  for (int k = 0; k < 3; k++)
    for (const Bytes& f : fieldSections(k, 6 * k, 10 * k)) s.push_back(f);
  return grib2(s);
}

using GribReadBack::Fixture;
using GribReadBack::HeaderReader;

using GribReadBack::values;

// Values of every field read from the file, field by field.
std::vector<std::vector<float>> readAll(const std::string& path) {
  GribFile gf(path.c_str());
  Grid g;
  std::vector<std::vector<float>> out;
  while (gf.read(g)) out.push_back(values(g));
  return out;
}

// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The fields a reader gives by a sequence of calls (p peek, r read) until a read answers 0; each
// read's grid kept, and what the reader wrote to standard error.
struct Scan {
  std::vector<Grid> fields;
  std::string warnings;
};

Scan scanFile(GribFile& gf, const char* calls) {
  Scan out;
  out.warnings = ZOLTest::captureStderr([&] {
    Grid g;
    for (const char* call = calls;; call++) {
      if (*call == 'p') {
        if (!gf.peek(g)) break;
        continue;
      }
      if (!gf.read(g)) break;
      out.fields.push_back(g);
    }
  });
  return out;
}

// The file read both ways, every field read alone ("rrr") and each peeked first ("prpr"), with
// `reads` reads either way; check sees each reader and what it gave.
template <class Check>
void scanBothWays(const std::string& path, int reads, Check check) {
  for (bool peekFirst : {false, true}) {
    std::string calls;
    for (int i = 0; i < reads; i++) calls += peekFirst ? "pr" : "r";
    SCOPED_TRACE(calls);
    GribFile gf(path.c_str());
    check(gf, scanFile(gf, calls.c_str()));
  }
}

// A field of the values base+1 .. base+6 (3 x 2) in an edition 2 message of `octets` octets, a
// local section making up the length (0: the message as short as it comes).
std::string fieldOf(int base, size_t octets = 0) {
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
  for (const Bytes& f : fieldSections(0, 0, base)) s.push_back(f);
  const size_t plain = grib2(s).size();
  if (octets > 0) {
    EXPECT_GE(octets, plain + 5);
    s.insert(s.begin() + 1, section(2, Bytes(octets - plain - 5, 0x55)));
  }
  return text(grib2(s));
}

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// The values of the fields read from the reader's position until a read answers 0, each peeked
// first or not.
std::vector<std::vector<float>> readOn(GribFile& gf, bool peekFirst) {
  std::vector<std::vector<float>> out;
  Grid g;
  while ((!peekFirst || gf.peek(g)) && gf.read(g)) out.push_back(values(g));
  return out;
}

}  // namespace

TEST(GribFile, SimpleFieldRowsNorthToSouth) {
  Fixture fx;
  auto fields = readAll(fx.write(text(oneField(0, 6, 0))));
  ASSERT_EQ(1u, fields.size());
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), fields[0]);
}

TEST(GribFile, MultiFieldMessageFieldByField) {
  Fixture fx;
  std::string path = fx.write(text(threeFields()) + text(oneField(3, 18, 30)));
  GribFile gf(path.c_str());
  Grid g;
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    ASSERT_EQ(1, gf.peek(g));
    EXPECT_FLOAT_EQ(6.0f * k, g.getForeTime().tim1) << "the peek describes field " << k;
    ASSERT_EQ(1, gf.read(g));
    EXPECT_FLOAT_EQ(6.0f * k, g.getForeTime().tim1) << "read returns the field peeked";
    EXPECT_FLOAT_EQ(10.0f * k + 1, g.getValue(0, 0));
    EXPECT_FLOAT_EQ(10.0f * k + 6, g.getValue(2, 1));
  }
  EXPECT_EQ(0, gf.read(g));
}

TEST(GribFile, TwoPeeksDescribeTwoFields) {
  Fixture fx;
  GribFile gf(fx.write(text(threeFields())).c_str());
  Grid g;
  ASSERT_EQ(1, gf.peek(g));
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_FLOAT_EQ(6.0f, g.getForeTime().tim1);
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(11.0f, g.getValue(0, 0)) << "the second field, as peeked last";
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(21.0f, g.getValue(0, 0));
}

// A message whose sections before the data run far past the first octets read when it is found
// (a long local section, a bit map of 4500 octets) and whose data sections are long too: its two
// fields are described and read alike whether each read follows a peek, two peeks come first, or
// nothing was peeked, and the next message after it is found.
TEST(GribFile, LongSectionsAndFieldsPeekedOrNot) {
  Fixture fx;
  const int nx = 200, ny = 180, points = nx * ny;
  Bytes map(points / 8, 0);
  std::vector<uint32_t> packed[2];
  std::vector<float> want[2];
  for (int j = 0; j < points; j++) {
    bool set = j % 3 != 0;
    if (set) map[j / 8] |= (unsigned char)(0x80 >> (j % 8));
    for (int k = 0; k < 2; k++) {
      uint32_t x = k == 0 ? uint32_t(j * 7) % 256 : uint32_t(j * 31) % 65536;
      if (set) packed[k].push_back(x);
      want[k].push_back(set ? float(x) : kMiss);
    }
  }
  uint32_t count = uint32_t(packed[0].size());
  std::vector<Bytes> s = {ids(), section(2, Bytes(5000, 0x55)), gds0(nx, ny, 60, 0, 42.1, 19.9, 0),
                          pds(0, 0, 0), drs0(count, 0.0f, 0, 0, 8), bms(0, map), ds(bits(packed[0], 8)),
                          pds(0, 1, 6), drs0(count, 0.0f, 0, 0, 16), bms(254), ds(bits(packed[1], 16))};
  std::string path = fx.write(text(grib2(s)) + text(oneField(3, 18, 30)));
  struct Case {
    const char* calls;  // p peek, r read: the fields each read must give, in order
    const char* why;
  };
  const Case cases[] = {{"prprpr", "each read after a peek"}, {"rrr", "reads alone"}, {"pprr", "two peeks first"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(path.c_str());
    Grid g;
    int peeked = 0, read = 0;
    for (const char* call = c.calls; *call; call++) {
      if (*call == 'p') {
        ASSERT_EQ(1, gf.peek(g));
        EXPECT_FLOAT_EQ(peeked == 2 ? 18.0f : 6.0f * peeked, g.getForeTime().tim1) << "peek " << peeked;
        peeked++;
        continue;
      }
      ASSERT_EQ(1, gf.read(g)) << "read " << read;
      // Two peeks before the reads: the first read gives the second field, the next read the message after.
      int field = c.calls[0] == 'p' && c.calls[1] == 'p' ? read + 1 : read;
      SCOPED_TRACE(field);
      if (field < 2) {
        ASSERT_EQ(nx, g.getNx());
        ASSERT_EQ(ny, g.getNy());
        EXPECT_EQ(want[field], values(g));
      } else {
        EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(g));
      }
      read++;
    }
    EXPECT_EQ(0, gf.read(g));
  }
}

TEST(GribFile, BitMapReusedByIndicator254) {
  Fixture fx;
  Bytes map = {0xb4};  // 1011 01: cells 0, 2, 3, 5 hold values
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0),
                          pds(0, 0, 0), drs0(4, 0.0f, 0, 0, 8), bms(0, map), ds(bits({1, 2, 3, 4}, 8)),
                          pds(0, 1, 0), drs0(4, 0.0f, 0, 0, 8), bms(254), ds(bits({5, 6, 7, 8}, 8))};
  auto fields = readAll(fx.write(text(grib2(s))));
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ((std::vector<float>{1, kMiss, 2, 3, kMiss, 4}), fields[0]);
  EXPECT_EQ((std::vector<float>{5, kMiss, 6, 7, kMiss, 8}), fields[1]) << "the first field's bit map again";
}

TEST(GribFile, RunLengthAndLocalSurfaceTemplate) {
  Fixture fx;
  // Template 5.200: 4 bits, highest level 3, levels 0.5, 1.5, 2.5 (decimal scale 1); runs of
  // level 2 for 2 cells, level 0 (missing) for 1, level 3 for 3.
  Bytes d5;
  put(d5, 6, 4);
  put(d5, 200, 2);
  put(d5, 4, 1);
  put(d5, 3, 2);
  put(d5, 3, 2);
  put(d5, 1, 1);
  put(d5, 5, 2);
  put(d5, 15, 2);
  put(d5, 25, 2);
  Bytes p = pds(1, 8, 0, 1, 0, 255, 0, 50008);
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0), p, section(5, d5), bms(255),
                          ds(bits({2, 5, 0, 3, 6}, 4))};
  std::string path = fx.write(text(grib2(s)));
  auto fields = readAll(path);
  ASSERT_EQ(1u, fields.size());
  EXPECT_EQ((std::vector<float>{1.5f, 1.5f, kMiss, 2.5f, 2.5f, 2.5f}), fields[0]);
  GribFile gf(path.c_str());
  Grid g;
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_EQ(ZOL::ForeTime::ANAL, g.getForeTime().type) << "4.50008 is a surface analysis";
  EXPECT_EQ(ZOL::Level::SFC, g.getLevel().l1.type);
}

TEST(GribFile, ThinnedRowsOfTwoOctetsWithEmptyRows) {
  Fixture fx;
  // Rows of 300, 0, 1 and 300 points: wider than one octet, an empty row, a constant row.
  std::vector<uint32_t> rows = {300, 0, 1, 300};
  std::vector<uint32_t> v;
  for (int i = 0; i < 300; i++) v.push_back(uint32_t(i));
  v.push_back(77);
  for (int i = 0; i < 300; i++) v.push_back(uint32_t(1000 + i));
  std::vector<Bytes> s = {ids(), gds0(0, 4, 60, 0, 30, 359, 0, rows, 2), pds(0, 0, 0),
                          drs0(601, 0.0f, 0, 0, 12), bms(255), ds(bits(v, 12))};
  GribFile gf(fx.write(text(grib2(s))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  ASSERT_EQ(300, g.getNx());
  ASSERT_EQ(4, g.getNy());
  EXPECT_FLOAT_EQ(0.0f, g.getValue(0, 0));
  EXPECT_FLOAT_EQ(299.0f, g.getValue(299, 0));
  EXPECT_FLOAT_EQ(kMiss, g.getValue(10, 1)) << "a row of 0 points is missing";
  EXPECT_FLOAT_EQ(77.0f, g.getValue(150, 2)) << "a row of 1 point is constant";
  EXPECT_FLOAT_EQ(1299.0f, g.getValue(299, 3));
}

TEST(GribFile, HeadingsOfBulletins) {
  Fixture fx;
  std::string msg = text(oneField(0, 0, 0));
  struct Case {
    std::string bytes;
    const char* heading;
    const char* why;
  };
  const Case cases[] = {
      {"** YTTA98 KWBC 081200 ***\n" + msg, "YTTA98 KWBC 081200", "a \"** \" heading"},
      {std::string("\x01\r\r\n", 4) + "123\r\r\n" + "HTRA98 KWBC 081200\r\r\n" + msg + "\r\r\n\x03" +
           std::string("\x01\r\r\n", 4) + "124\r\r\n" + "HTRB98 KWBC 081200\r\r\n" + msg,
       "HTRB98 KWBC 081200", "SOH CR CR LF bulletins, the second"},
      {"** \n" + msg, "", "a heading shorter than what is stripped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(c.bytes).c_str());
    Grid g;
    int n = 0;
    while (gf.read(g)) n++;
    EXPECT_GE(n, 1);
    EXPECT_STREQ(c.heading, gf.getWmoHeader());
  }
}

TEST(GribFile, MessagesFoundPastFillerAndStrayIndicators) {
  Fixture fx;
  std::string good = text(oneField(0, 0, 0));
  struct Case {
    std::string bytes;
    size_t fields;
    const char* why;
  };
  std::string truncated = good.substr(0, good.size() - 10);
  std::string stray = std::string("GRIB\0\0\0\x07", 8);
  std::string badEnd = good;
  badEnd[badEnd.size() - 1] = 'x';
  const Case cases[] = {
      {good + std::string(10, '\0') + good, 2, "two messages with filler between them"},
      {std::string(999, ' ') + good, 1, "GRIB at the 999th octet after the search start"},
      {std::string(1000, ' ') + good, 0, "GRIB at the 1000th octet is not searched for"},
      {good + truncated, 1, "a truncated last message is refused"},
      {stray + good, 1, "a stray GRIB of edition 7 is passed over"},
      {badEnd + good, 1, "a message whose 7777 is not where its length says"},
      {text(threeFields()) + text(grib1({pds1(21, 0), bds1(std::vector<uint32_t>(1333, 5), 4)})), 4,
       "a multi-field edition 2 message, then an edition 1 message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.fields, readAll(fx.write(c.bytes)).size());
  }
}

TEST(GribFile, CorruptSectionsAreRefused) {
  Fixture fx;
  Bytes zeroSection = {0, 0, 0, 0, 4};
  std::vector<Bytes> s = {ids(), zeroSection, gds0(3, 2, 50, 10, 49, 12, 0)};
  Bytes sizeZero = grib1({pds1(21, 0), bds1({1}, 8)});
  sizeZero[4] = sizeZero[5] = sizeZero[6] = 0;
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {text(grib2(s)), "a section length of 0"},
      {text(sizeZero), "an edition 1 message of size 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(c.bytes).c_str());
    Grid g;
    EXPECT_EQ(0, gf.read(g));
  }
}

// Every field of a message carries its own sections 4 to 7. A second field without a data
// representation section is given without values rather than unpacked by the first field's
// template. A field whose section names a template the reader does not know, on a grid of 2^28
// cells, is described without values: no cell is allocated for it.
TEST(GribFile, FieldWithoutItsOwnDataRepresentationIsNotUnpacked) {
  Fixture fx;
  std::vector<uint32_t> v = {1, 2, 3, 4, 5, 6};
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
  for (const Bytes& f : fieldSections(1, 6, 0)) s.push_back(f);
  s.push_back(pds(0, 2, 12));
  s.push_back(bms(255));
  s.push_back(ds(bits(v, 8)));
  std::string path = fx.write(text(grib2(s)));
  GribFile gf(path.c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(1.0f, g.getValue(0, 0)) << "the first field is whole";
  std::string said = ZOLTest::captureStderr([&] { EXPECT_EQ(1, gf.read(g)) << "the second field is described"; });
  EXPECT_FLOAT_EQ(12.0f, g.getForeTime().tim1);
  EXPECT_FALSE(g.isData()) << "the second field has no section 5";
  EXPECT_EQ(1, occurrences(said, "GRIB message at 0: GRIB2 field without a data representation section of its own\n"))
      << said;
  EXPECT_EQ(1, occurrences(said, "GRIB message")) << said;
  EXPECT_EQ(0, gf.read(g)) << "the end of the file";

  Bytes unknown = drs0(6, 0.0f, 0, 0, 8);
  unknown[9] = 0x37;  // template 14135
  unknown[10] = 0x37;
  std::vector<Bytes> big = {ids(), gds0(65536, 4096, 50, 10, 49, 12, 0), pds(0, 1, 6), unknown, bms(255),
                            ds(bits(v, 8))};
  GribFile gb(fx.write(text(grib2(big)), "big.grb").c_str());
  ZOLTest::captureStderr([&] { EXPECT_EQ(1, gb.read(g)); });
  EXPECT_EQ(65536, g.getNx());
  EXPECT_EQ(0, g.getDataSize()) << "no cells allocated for a template the reader cannot unpack";
}

// A damaged exponent of the reference value makes it NaN, infinite or (edition 1, IBM float) too
// large for a float: every value of the field would be no number, so the field is given without
// values, with a warning naming its message; the same field with a sound reference is read.
TEST(GribFile, ReferenceValueThatIsNoFiniteNumberGivesNoValues) {
  Fixture fx;
  auto edition2 = [](float ref) {
    std::vector<uint32_t> v = {1, 2, 3, 4, 5, 6};
    return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0), drs0(6, ref, 0, 0, 8), bms(255),
                       ds(bits(v, 8))}));
  };
  auto edition1 = [](unsigned char exponent) {
    Bytes b = bds1(std::vector<uint32_t>(1333, 5), 8);  // grid 21 holds 1333 values
    b[6] = exponent;  // IBM float: sign and base-16 exponent biased by 64, then the mantissa
    b[7] = 0x80;
    b[8] = b[9] = 0;
    return text(grib1({pds1(21, 0), b}));
  };
  struct Case {
    std::string bytes;
    const char* said;  // the warning, or null when the field is read
    const char* why;
  };
  const char* const ieee = "GRIB message at 0: GRIB2 reference value is not a finite number\n";
  const char* const ibm = "GRIB message at 0: GRIB1 reference value is beyond the range of float\n";
  const Case cases[] = {
      {edition2(std::numeric_limits<float>::quiet_NaN()), ieee, "edition 2, NaN"},
      {edition2(std::numeric_limits<float>::infinity()), ieee, "edition 2, infinity"},
      {edition2(-std::numeric_limits<float>::infinity()), ieee, "edition 2, minus infinity"},
      {edition2(2.5f), nullptr, "edition 2, a sound reference"},
      {edition1(0x7f), ibm, "edition 1, 16^63 / 2"},
      {edition1(0xff), ibm, "edition 1, -16^63 / 2"},
      {edition1(0x41), nullptr, "edition 1, 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(c.bytes).c_str());
    Grid g;
    std::string said = ZOLTest::captureStderr([&] { EXPECT_EQ(1, gf.read(g)); });
    EXPECT_EQ(c.said ? 1 : 0, occurrences(said, "GRIB message at")) << said;
    if (c.said) {
      EXPECT_EQ(1, occurrences(said, c.said)) << said;
    }
    EXPECT_EQ(c.said == nullptr, g.isData());
    if (!c.said) {
      EXPECT_TRUE(std::isfinite(g.getValue(0, 0))) << g.getValue(0, 0);
    }
  }
}

TEST(GribFile, Edition1PredefinedGrids) {
  Fixture fx;
  struct Case {
    int grid;
    int nx, ny;
    int values;
    const char* why;
  };
  const Case cases[] = {
      {21, 37, 37, 36 * 37 + 1, "one value on the pole row, the northern edge"},
      {23, 37, 37, 36 * 37 + 1, "from -90: the first value fills the southern row"},
      {25, 73, 19, 72 * 18 + 1, "the 73rd column repeats the first"},
      {37, 73, 73, 73 * 73, "a 1.25-degree grid"},
      {44, 73, 73, 73 * 73, "the last of them"},
      {50, 36, 33, 36 * 33 - 2 * (7 * 4 + 6 * 4 + 5 * 4 + 4 * 4 + 3 * 4 + 2 * 4 + 1 * 4), "the octagon"},
      {61, 91, 46, 45 * 91 + 1, "2-degree grid with its pole row"},
      {211, 93, 65, 93 * 65, "Lambert 211"},
      {212, 185, 129, 185 * 129, "Lambert 212"},
      {215, 369, 257, 369 * 257, "Lambert 215"},
      {218, 614, 428, 614 * 428, "Lambert 218"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint32_t> v(c.values);
    for (int i = 0; i < c.values; i++) v[i] = uint32_t(i % 4000);
    GribFile gf(fx.write(text(grib1({pds1(c.grid, 0), bds1(v, 12)}))).c_str());
    Grid g;
    ASSERT_EQ(1, gf.read(g));
    ASSERT_EQ(c.nx, g.getNx());
    ASSERT_EQ(c.ny, g.getNy());
    if (c.grid == 21 || c.grid == 61) {
      for (int x = 0; x < c.nx; x++) ASSERT_FLOAT_EQ(float((c.values - 1) % 4000), g.getValue(x, 0)) << x;
      EXPECT_FLOAT_EQ(0.0f, g.getValue(0, c.ny - 1)) << "the first value at the south-west";
    }
    if (c.grid == 23) {
      for (int x = 0; x < c.nx; x++) ASSERT_FLOAT_EQ(0.0f, g.getValue(x, c.ny - 1)) << x;
      EXPECT_FLOAT_EQ(1.0f, g.getValue(0, c.ny - 2));
    }
    if (c.grid == 25) {
      for (int y = 1; y < c.ny; y++) ASSERT_FLOAT_EQ(g.getValue(0, y), g.getValue(72, y)) << y;
    }
    if (c.grid == 50) {
      EXPECT_FLOAT_EQ(kMiss, g.getValue(6, 32)) << "row 32 has 7 missing cells at each end";
      EXPECT_FLOAT_EQ(0.0f, g.getValue(7, 32));
      EXPECT_FLOAT_EQ(21.0f, g.getValue(28, 32));
      EXPECT_FLOAT_EQ(kMiss, g.getValue(29, 32));
      EXPECT_NE(kMiss, g.getValue(0, 0)) << "rows 0 to 4 are full";
    }
  }
}

TEST(GribFile, UnknownGridWithoutGridSectionIsRefused) {
  Fixture fx;
  GribFile gf(fx.write(text(grib1({pds1(99, 0), bds1({1, 2, 3}, 8)}))).c_str());
  Grid g;
  EXPECT_EQ(0, gf.read(g));
}

TEST(GribFile, Edition1Years) {
  Fixture fx;
  struct Case {
    int century, yoc, year;
    const char* why;
  };
  const Case cases[] = {
      {20, 49, 1949, "1949 is century 20, not 2049"},
      {21, 4, 2004, "2004"},
      {21, 100, 2100, "year 100 of the 21st century"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(text(grib1({pds1(211, 0, 1, 0, 0, c.century, c.yoc),
                                     bds1(std::vector<uint32_t>(93 * 65, 1), 1)}))).c_str());
    Grid g;
    ASSERT_EQ(1, gf.read(g));
    EXPECT_EQ(c.year, g.getDateVal().year);
  }
}

TEST(GribFile, BadValueFilter) {
  Fixture fx;
  // Grid 211 rows of 93 values, 12 bits; the second row holds six jumps above 2048.
  std::vector<uint32_t> v(93 * 65, 100);
  for (int k = 0; k < 6; k++) v[93 + 2 * k + 1] = 4000;
  std::string path = fx.write(text(grib1({pds1(211, 0), bds1(v, 12)})));
  {
    GribFile gf(path.c_str());
    gf.setMaxBad(5);
    Grid g;
    ASSERT_EQ(1, gf.read(g));
    EXPECT_FLOAT_EQ(100.0f, g.getValue(0, 64)) << "the first row stored is the southern one";
    EXPECT_FLOAT_EQ(kMiss, g.getValue(92, 0)) << "everything after the sixth jump is missing";
  }
  {
    GribFile gf(path.c_str());
    gf.setParam("nohdr,MAX_BAD=0");
    Grid g;
    ASSERT_EQ(1, gf.read(g));
    EXPECT_FLOAT_EQ(kMiss, g.getValue(92, 0)) << "max_bad=0 in the parameters stands for 5";
  }
  GribFile gf(path.c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(100.0f, g.getValue(92, 0)) << "without the filter nothing changes";
}

TEST(GribFile, SelectorRecordNumber) {
  Fixture fx;
  GribFile gf(fx.write(text(threeFields())).c_str());
  ZOL::GridSpec s("#2");
  Grid g;
  ASSERT_EQ(1, gf.read(s, g));
  EXPECT_FLOAT_EQ(21.0f, g.getValue(0, 0)) << "record 2 is the third field";
}

TEST(GribFile, SelectorWithoutMatch) {
  Fixture fx;
  GribFile gf(fx.write(text(threeFields())).c_str());
  Grid g;
  EXPECT_EQ(0, gf.read("999hr:500mb:9999", g));
}

TEST(GribFile, Captions) {
  Fixture fx;
  GribFile gf(fx.write(text(oneField(0, 6, 0))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  std::string datim = g.getDatim();
  EXPECT_NE(std::string::npos, datim.find("18Z")) << datim;
  EXPECT_NE(std::string::npos, datim.find("DEC")) << datim;
}

TEST(GribFile, Edition2GridNumber) {
  Fixture fx;
  // La1 12.19, Lo1 226.541, nx 614, Dx 12191 m: 30,000,000 + 1,000,000 + 220,000 + 6100 + 12.
  std::vector<uint32_t> v(614 * 2, 1);
  std::vector<Bytes> s = {ids(), gds30(614, 2, 12.19, 226.541, 265, 12191, 25, 25), pds(0, 0, 0),
                          drs0(614 * 2, 0.0f, 0, 0, 1), bms(255), ds(bits(v, 1))};
  GribFile gf(fx.write(text(grib2(s))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  EXPECT_EQ(31226112, g.getGridType());
}

TEST(GribFile, UndescribableFieldsArePassedOver) {
  Fixture fx;
  // An unknown product template is passed over by peek; a data template the reader does not unpack
  // gives the field without values, and the next field of the message follows.
  Bytes unknownDrs;
  put(unknownDrs, 6, 4);
  put(unknownDrs, 61, 2);
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0),
                          pds(0, 0, 0, 1, 0, 255, 0, 33), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits({1, 2, 3, 4, 5, 6}, 8)),
                          pds(0, 1, 6), section(5, unknownDrs), bms(255), ds(bits({1, 2, 3, 4, 5, 6}, 8)),
                          pds(0, 2, 12), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits({7, 8, 9, 10, 11, 12}, 8))};
  GribFile gf(fx.write(text(grib2(s))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_FLOAT_EQ(6.0f, g.getForeTime().tim1) << "the field of template 4.33 is passed over";
  ZOLTest::captureStderr([&] { EXPECT_EQ(1, gf.read(g)) << "template 5.61 is not unpacked"; });
  EXPECT_FLOAT_EQ(6.0f, g.getForeTime().tim1);
  EXPECT_FALSE(g.isData());
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(12.0f, g.getForeTime().tim1);
  EXPECT_FLOAT_EQ(7.0f, g.getValue(0, 0));
}

TEST(GribFile, MessageWithoutDataSection) {
  Fixture fx;
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0)};
  GribFile gf(fx.write(text(grib2(s))).c_str());
  Grid g;
  EXPECT_EQ(0, gf.read(g));
  ZOL::GridSpec any;
  GribFile again(fx.write(text(grib2(s)), "again.grb").c_str());
  EXPECT_EQ(0, again.read(any, g)) << "no field was taken";
}

// An edition 2 message without a grid section has no place for its values, whatever came before
// it: alone it gives no field, and after a message of any edition (one of two fields too) it gives
// none either, since a grid section is shared only by the fields of its own message. Raw and in
// both bulletin framings, each field read alone or peeked first, read again after rewind() (which
// puts the last message's grid before the first), and through a header file naming each bulletin.
// The warning names the message's offset.
TEST(GribFile, Edition2MessageWithoutAGridSectionTakesNoneFromTheMessageBefore) {
  Fixture fx;
  const std::string noGrid =
      text(grib2({ids(), pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits({1, 2, 3, 4, 5, 6}, 8))}));
  const char* noGridSaid = "GRIB2 field without a grid this reader knows passed over";
  struct Before {
    const char* why;
    std::string bytes;
    std::vector<std::pair<int, float>> fields;  // columns and first value of each field it gives
  };
  const Before befores[] = {
      {"alone", "", {}},
      {"after an edition 0 message", messageOf(0, 5), {{93, 5.0f}}},
      {"after an edition 1 message", messageOf(1, 20), {{3, 21.0f}}},
      {"after an edition 2 message", messageOf(2, 20), {{3, 21.0f}}},
      {"after an edition 2 message of two fields", messageOf(2, 20, false, 2), {{3, 21.0f}, {3, 26.0f}}},
  };
  for (int framing : kFramings) {
    for (const Before& b : befores) {
      SCOPED_TRACE(std::string(framingName(framing)) + ", " + b.why);
      // The parts, each with a header line for each of its fields.
      std::vector<std::pair<std::string, size_t>> parts;
      if (!b.bytes.empty()) parts.push_back({framed(framing, 1, b.bytes), b.fields.size()});
      parts.push_back({framed(framing, 2, noGrid), 1});
      parts.push_back({framed(framing, 3, messageOf(2, 40)), 1});
      std::string data, lines;
      size_t noGridLine = 0, line = 0, noGridAt = 0;
      for (const auto& p : parts) {
        for (size_t k = 0; k < p.second; k++) lines += std::to_string(data.size()) + " f / GRIB2 S7 V11\n";
        line += p.second;
        if (p.first.find(noGrid) != std::string::npos) {
          noGridLine = line;
          noGridAt = data.size() + p.first.find(noGrid);
        }
        data += p.first;
      }
      // The warning names the message passed over.
      const std::string passedOver = "GRIB message at " + std::to_string(noGridAt) + ": " + noGridSaid;
      std::vector<std::pair<int, float>> expected = b.fields;
      expected.push_back({3, 41.0f});
      const std::string path = fx.write(data);
      auto given = [](const Scan& scan) {
        std::vector<std::pair<int, float>> out;
        for (const Grid& g : scan.fields) out.push_back({g.getNx(), g.isData() ? g.getValue(0, 0) : kMiss});
        return out;
      };
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
        const char* calls = peekFirst ? "prprprprpr" : "rrrrr";
        GribFile gf(path.c_str());
        Scan first = scanFile(gf, calls);
        EXPECT_EQ(expected, given(first)) << first.warnings;
        EXPECT_EQ(1, occurrences(first.warnings, passedOver)) << first.warnings;
        EXPECT_EQ(1, gf.rewind());
        Scan again = scanFile(gf, calls);
        EXPECT_EQ(expected, given(again)) << "rewound\n" << again.warnings;
        EXPECT_EQ(1, occurrences(again.warnings, passedOver)) << again.warnings;
      }
      ZOL::Filename f;
      f.setName(path.c_str());
      f.setHeader(fx.write(lines, "test.hdr").c_str());
      GribFile gf(f);
      Scan scan = scanFile(gf, "rrrrr");
      EXPECT_EQ(expected, given(scan)) << "through a header file\n" << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "GRIB header file line " + std::to_string(noGridLine) +
                                                  ": no field 1 in a message at offset "))
          << scan.warnings;
    }
  }
}

TEST(GribFile, Edition1IncrementsFromTheCorners) {
  Fixture fx;
  // A latitude-longitude grid section without increments (resolution flag clear): 5 x 3 points
  // from 40N 10E to 30N 30E, rows south to north.
  Bytes gds;
  put(gds, 32, 3);
  put(gds, 0, 1);
  put(gds, 255, 1);
  put(gds, 0, 1);
  put(gds, 5, 2);
  put(gds, 3, 2);
  put(gds, 30000, 3);
  put(gds, 10000, 3);
  put(gds, 0, 1);
  put(gds, 40000, 3);
  put(gds, 30000, 3);
  put(gds, 0xffff, 2);
  put(gds, 0xffff, 2);
  put(gds, 64, 1);
  put(gds, 0, 4);
  std::vector<uint32_t> v(15);
  for (int i = 0; i < 15; i++) v[i] = uint32_t(i);
  GribFile gf(fx.write(text(grib1({pds1(255, 128), gds, bds1(v, 8)}))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(5.0f, g.getDx());
  EXPECT_FLOAT_EQ(5.0f, g.getDy());
  EXPECT_FLOAT_EQ(35.0f, g.getDomainVal().clat);
  EXPECT_FLOAT_EQ(20.0f, g.getDomainVal().clon);
  EXPECT_FLOAT_EQ(10.0f, g.getValue(0, 0)) << "the last row stored is the northern one";
  EXPECT_FLOAT_EQ(0.0f, g.getValue(0, 2));
}

TEST(GribFile, HeaderFile) {
  Fixture fx;
  std::string three = text(threeFields());
  std::string path = fx.write(three + text(oneField(3, 18, 30)));
  std::string off = std::to_string(three.size());
  std::string hdr = fx.write("0 first / GRIB2 S7 M84 G211 T6 L100 H500 V11\n"
                             "0 second / GRIB2 S7 M84 G211 T6 L100 H500 V12\n"
                             "0 third / 7:84 211 12 105 2 13\n" +
                                 off + " fourth / 84 211 18 1 0 14\n" + off + " no slash at all\n",
                             "test.hdr");
  HeaderReader reader(path, hdr);
  GribFile& gf = reader.gf;
  Grid g;
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_EQ(11, g.getVar().ind) << "the description comes from the line";
  EXPECT_EQ(100, g.getLevel().l1.type);
  EXPECT_FLOAT_EQ(500.0f, g.getLevel().l1.lev);
  EXPECT_EQ(211, g.getGridType());
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(1.0f, g.getValue(0, 0));
  ASSERT_EQ(1, gf.peek(g));
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(11.0f, g.getValue(0, 0)) << "the second line at the same offset is the message's second field";
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_EQ(7, g.getSource());
  EXPECT_EQ(13, g.getVar().ind);
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(21.0f, g.getValue(0, 0));
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_EQ(7, g.getSource()) << "six numbers after the slash: centre 7";
  EXPECT_EQ(14, g.getVar().ind);
  ASSERT_EQ(1, gf.read(g));
  EXPECT_FLOAT_EQ(31.0f, g.getValue(0, 0));
  ASSERT_EQ(1, gf.peek(g));
  EXPECT_EQ(-9999, g.getNx()) << "a line without a slash gives a cleared grid";
  EXPECT_EQ(0, gf.peek(g)) << "the end of the header file";
}

TEST(GribFile, GridsFilledFromOneRead) {
  Fixture fx;
  GribFile gf(fx.write(text(threeFields())).c_str());
  ZOL::Grids gs;
  gs.addSpec("6hr:sfc:1");
  gs.addSpec("12hr:sfc:2");
  gs.addSpec("6hr:sfc:1");
  ASSERT_EQ(1, gf.read(gs));
  ASSERT_TRUE(gs.isSet(0));
  ASSERT_TRUE(gs.isSet(1));
  ASSERT_TRUE(gs.isSet(2));
  EXPECT_FLOAT_EQ(11.0f, gs.getValue(0, 0, 0));
  EXPECT_FLOAT_EQ(21.0f, gs.getValue(1, 0, 0));
  EXPECT_FLOAT_EQ(11.0f, gs.getValue(2, 0, 0)) << "two slots asking for one field";
}

TEST(GribFile, GridsAreNotFilledByFieldsWithoutValues) {
  Fixture fx;
  const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
  const std::string png = text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 1, 6),
                                      drs(41, 6, Bytes(10, 0)), bms(255), ds(bits(six, 8))}));
  struct Case {
    std::string bytes;
    bool set;
    const char* why;
  };
  const Case cases[] = {
      {png + text(oneField(1, 6, 30)), true, "the field with values after the PNG-packed one fills the slot"},
      {png, false, "the PNG-packed field alone leaves the slot unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(c.bytes).c_str());
    ZOL::Grids gs;
    gs.addSpec("6hr:sfc:1");
    ZOLTest::captureStderr([&] { EXPECT_EQ(1, gf.read(gs)); });
    ASSERT_EQ(c.set, gs.isSet(0));
    if (c.set) {
      EXPECT_FLOAT_EQ(31.0f, gs.getValue(0, 0, 0));
    }
  }
}

TEST(GribFile, CaptionKeepsItsDateWhenCut) {
  Fixture fx;
  ASSERT_TRUE(ZOLTest::writeFile(fx.dir.file("mod_name.lup"), "7:84 ABCDEFGHIJKLMNOPQRS\n"));
  ZOL::Zol::setDatabasePath(fx.dir.path().c_str());
  GribFile gf(fx.write(text(oneField(0, 1234, 0))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  ZOL::Zol::setDatabasePath("");
  std::string datim = g.getDatim();
  EXPECT_LE(datim.size(), 49u);
  EXPECT_EQ(0u, datim.find("ABCDEFG")) << datim;
  EXPECT_EQ(datim.size() - 9, datim.rfind("28 JAN 05")) << "12Z 8 Dec 2004 + 1234 hours, kept whole: " << datim;
}

TEST(GribPDB, DecodeFromMemory) {
  struct Case {
    std::string bytes;
    int ok;
    int version, source, grid;
    float fore;
    const char* why;
  };
  std::string ed1 = "junk" + text(grib1({pds1(211, 0, 100, 500, 6), bds1({1, 2}, 8)}));
  const Case cases[] = {
      {ed1, 1, 1, 7, 211, 6.0f, "edition 1 after other bytes"},
      {text(threeFields()), 1, 2, 7, 0, 0.0f, "edition 2: the first field"},
      {"no message here at all, nothing of the kind", 0, -9999, -9999, -9999, -9999.0f, "no GRIB"},
      {std::string("GRIB\0\0\0\x01", 8) + "0123456789", 0, -9999, -9999, -9999, -9999.0f, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOL::GribPDB p;
    testing::internal::CaptureStdout();
    int ok = p.decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), int(c.bytes.size()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.ok, ok);
    if (!ok) continue;
    EXPECT_EQ(c.version, p.version);
    EXPECT_EQ(c.source, p.source);
    if (c.version == 1) {
      EXPECT_EQ(c.grid, p.grid_type);
    }
    EXPECT_EQ(2004, p.dv.year);
    EXPECT_FLOAT_EQ(c.fore, p.fore.tim1);
  }
}

TEST(GribFile, Edition1RowListAfterVerticalCoordinates) {
  Fixture fx;
  // A thinned latitude-longitude grid section whose octet 5 points at two vertical coordinates:
  // the row list (3, 5, 3 points) follows them, at 33 + 2 * 4.
  Bytes gds;
  put(gds, 0, 3);
  put(gds, 2, 1);
  put(gds, 33, 1);
  put(gds, 0, 1);
  put(gds, 0xffff, 2);
  put(gds, 3, 2);
  put(gds, 60000, 3);
  put(gds, 0, 3);
  put(gds, 0, 1);
  put(gds, 40000, 3);
  put(gds, 40000, 3);
  put(gds, 0xffff, 2);
  put(gds, 0xffff, 2);
  put(gds, 0, 1);
  put(gds, 0, 4);
  put(gds, 0x41100000u, 4);  // vertical coordinates, IBM floats
  put(gds, 0x41200000u, 4);
  put(gds, 3, 2);
  put(gds, 5, 2);
  put(gds, 3, 2);
  gds[2] = (unsigned char)gds.size();
  GribFile gf(fx.write(text(grib1({pds1(255, 128), gds, bds1({10, 20, 30, 1, 2, 3, 4, 5, 40, 50, 60}, 8)}))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  ASSERT_EQ(5, g.getNx());
  ASSERT_EQ(3, g.getNy());
  EXPECT_EQ((std::vector<float>{10, 15, 20, 25, 30, 1, 2, 3, 4, 5, 40, 45, 50, 55, 60}), values(g));
}

TEST(GribFile, Edition0Message) {
  Fixture fx;
  // Edition 0: "GRIB", then a product section of 24 octets whose octet 4 is the edition (0); the
  // message's length is the sum of its sections. Grid 211 without a grid section.
  const Bytes m = grib0();
  GribFile gf(fx.write(text(m) + text(oneField(0, 0, 0))).c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  EXPECT_EQ(0, g.getVersion());
  EXPECT_EQ(93, g.getNx());
  EXPECT_FLOAT_EQ(7.0f, g.getValue(10, 10));
  EXPECT_EQ(2004, g.getDateVal().year);
  EXPECT_FLOAT_EQ(6.0f, g.getForeTime().tim1);
  ASSERT_EQ(1, gf.read(g)) << "the message after it";
  EXPECT_EQ(2, g.getVersion());
}

TEST(GribFile, GetHeaderThroughHeaderFile) {
  Fixture fx;
  std::string path = fx.write(text(threeFields()));
  std::string hdr = fx.write("0 a / GRIB2 S7 V11\n0 b / GRIB2 S7 V12\n0 c / GRIB2 S7 V13\n", "test.hdr");
  HeaderReader reader(path, hdr);
  GribFile& gf = reader.gf;
  Grid g;
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    ASSERT_EQ(1, gf.getHeader(g));
    EXPECT_FLOAT_EQ(6.0f * k, g.getForeTime().tim1) << "field " << k << " of the message the lines name";
    EXPECT_FALSE(g.isData());
  }
  EXPECT_EQ(0, gf.getHeader(g));
}

TEST(GribFile, BadValueFilterLevelExceptionPerField) {
  Fixture fx;
  // Two fields with the same jumps: the tropopause field (level type 7) is spared, the surface field
  // after it is cut, whatever field came first after open.
  std::vector<uint32_t> v(93 * 65, 100);
  for (int k = 0; k < 6; k++) v[93 + 2 * k + 1] = 4000;
  std::string bytes = text(grib1({pds1(211, 0, 7, 0), bds1(v, 12)})) + text(grib1({pds1(211, 0, 1, 0), bds1(v, 12)})) +
                      text(grib1({pds1(211, 0, 7, 0), bds1(v, 12)}));
  GribFile gf(fx.write(bytes).c_str());
  gf.setMaxBad(5);
  Grid g;
  const float want[3] = {100.0f, kMiss, 100.0f};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    ASSERT_EQ(1, gf.read(g));
    EXPECT_FLOAT_EQ(want[k], g.getValue(92, 0));
  }
}

TEST(GribFile, Edition2VariableKinds) {
  Fixture fx;
  struct Case {
    int templ;
    Bytes extra;  // octets from 35 on
    int kind;
    float val1, val2;
    const char* why;
  };
  // Octet 12 (type of generating process) is 2, a forecast.
  const Case cases[] = {
      {1, {2, 3, 20}, 6, -3.0f, -9999.0f, "a negatively perturbed member 3"},
      {1, {3, 4, 20}, 6, 4.0f, -9999.0f, "a positively perturbed member 4"},
      {2, {1, 20}, 7, -9999.0f, -9999.0f, "the ensemble mean"},
      {2, {2, 20}, 8, -9999.0f, -9999.0f, "the standard deviation"},
      {5, {1, 1, 3, 3, 0, 0, 0, 254, 255, 255, 255, 255, 255}, 4, 0.254f, -9999.0f,
       "above the lower limit 0.254 (factor 3, value 254); the upper limit missing"},
      {5, {1, 1, 1, 255, 255, 255, 255, 255, 0, 0, 0, 0, 5}, 2, -9999.0f, 5.0f, "above the upper limit 5"},
      {5, {1, 1, 2, 0, 0, 0, 0, 2, 0, 0x80, 0, 0, 8}, 5, 2.0f, -8.0f, "between 2 and -8 (sign bit)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0, 1, 0, 255, 0, c.templ, c.extra),
                            drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits({1, 2, 3, 4, 5, 6}, 8))};
    GribFile gf(fx.write(text(grib2(s))).c_str());
    Grid g;
    ASSERT_EQ(1, gf.peek(g));
    ZOL::Variable v = g.getVar();
    EXPECT_EQ(c.kind, v.type);
    EXPECT_FLOAT_EQ(c.val1, v.val1);
    EXPECT_FLOAT_EQ(c.val2, v.val2);
    ASSERT_EQ(1, gf.read(g));
    EXPECT_EQ(c.kind, g.getVar().type);
  }
}


// A field whose values this reader does not unpack is delivered described and without values, with
// one warning naming its message's offset and what is not read, and the scan goes on with the next
// field, read after a peek or not, through a header file and by a selector.
TEST(GribFile, FieldsWhoseValuesAreNotReadDoNotEndAScan) {
  Fixture fx;
  const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
  auto ed2 = [&](const Bytes& representation) {
    return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 1, 6), representation, bms(255),
                       ds(bits(six, 8))}));
  };
  auto ed1 = [&](const Bytes& grid, int packing) {
    return text(grib1({pds1(255, 128, 1, 0, 6), grid, bds1(six, 8, 0, packing)}));
  };
  struct Case {
    std::string bytes;
    int nx;
    const char* kind;
    const char* why;
  };
  const Case cases[] = {
      {ed2(drs(41, 6, Bytes(10, 0))), 3, "PNG packing (template 5.41)", "edition 2, PNG"},
      {ed2(drs(42, 6, Bytes(14, 0))), 3, "CCSDS packing (template 5.42)", "edition 2, CCSDS"},
      {ed2(drs(4, 6, Bytes{1})), 3, "IEEE floating-point packing (template 5.4)", "edition 2, IEEE floats"},
      {ed2(drs(9999, 6)), 3, "data template 5.9999", "edition 2, a template without a name"},
      {ed1(gds1(0, 3, 2), 4), 3, "second-order packing", "edition 1, second-order packing"},
      {ed1(gds1(0, 3, 2), 8), 3, "spherical harmonic coefficients", "edition 1, harmonics in the data"},
      {ed1(gds1(50, 3, 2), 8), -9999, "spherical harmonic coefficients (type 50)", "edition 1, a harmonic grid"},
      {ed1(gds1(60, 3, 2), 8), -9999, "rotated spherical harmonic coefficients (type 60)",
       "edition 1, rotated harmonics"},
      {ed1(gds1(70, 3, 2), 8), -9999, "stretched spherical harmonic coefficients (type 70)",
       "edition 1, stretched harmonics"},
      {ed1(gds1(80, 3, 2), 8), -9999, "stretched and rotated spherical harmonic coefficients (type 80)",
       "edition 1, stretched and rotated harmonics"},
  };
  const std::string before = text(oneField(0, 0, 0)), after = text(oneField(3, 18, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(before + c.bytes + after);
    const std::string warning = "GRIB message at " + std::to_string(before.size()) + ": " + c.kind + " is not read\n";
    auto check = [&](const Scan& scan) {
      ASSERT_EQ(3u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), values(scan.fields[0]));
      const Grid& mid = scan.fields[1];
      EXPECT_FALSE(mid.isData());
      EXPECT_FLOAT_EQ(6.0f, mid.getForeTime().tim1) << "the field is described";
      EXPECT_EQ(c.nx, mid.getNx());
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[2]));
      EXPECT_EQ(1, occurrences(scan.warnings, warning)) << scan.warnings;
    };
    for (const char* calls : {"rrrr", "prprprpr"}) {
      SCOPED_TRACE(calls);
      GribFile gf(path.c_str());
      check(scanFile(gf, calls));
    }
    {
      SCOPED_TRACE("header file");
      std::string hdr = fx.write("0 a / GRIB2 S7\n" + std::to_string(before.size()) + " b / GRIB2 S7\n" +
                                     std::to_string(before.size() + c.bytes.size()) + " c / GRIB2 S7\n",
                                 "test.hdr");
      HeaderReader reader(path, hdr);
      GribFile& gf = reader.gf;
      check(scanFile(gf, "prprprpr"));
    }
    {
      SCOPED_TRACE("selector");
      GribFile gf(path.c_str());
      ZOL::GridSpec second("#1");
      Grid g;
      std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(1, gf.read(second, g)); });
      EXPECT_FALSE(g.isData());
      EXPECT_FLOAT_EQ(6.0f, g.getForeTime().tim1);
      EXPECT_EQ(1, occurrences(err, warning)) << err;
      ASSERT_EQ(1, gf.read(g));
      EXPECT_FLOAT_EQ(31.0f, g.getValue(0, 0)) << "the field after it";
    }
  }
}

// Edition 1 grids other than latitude-longitude, Mercator, Lambert and polar stereographic: the
// values are read in the order of the file's rows, whatever its scanning mode says, on a grid of nx
// by ny points without a map position, with one warning naming the grid.
TEST(GribFile, Edition1GridsReadWithoutAMapPosition) {
  Fixture fx;
  struct Case {
    int type;
    int scan;
    const char* kind;
    const char* why;
  };
  const Case cases[] = {
      {10, 0, "rotated latitude/longitude grid (type 10)", "rotated, rows from the north"},
      {10, 64, "rotated latitude/longitude grid (type 10)", "rotated, rows from the south: kept as stored"},
      {4, 0, "Gaussian grid (type 4)", "Gaussian"},
      {90, 0, "space view perspective or orthographic grid (type 90)", "space view"},
      {99, 0, "grid of type 99", "a type without a name"},
      {81, 0, "grid of type 81", "next to the stretched and rotated harmonics, not one of them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(text(grib1({pds1(255, 128), gds1(c.type, 3, 2, c.scan), bds1({1, 2, 3, 4, 5, 6}, 8)})) +
                                text(oneField(0, 0, 10)));
    const std::string warning = std::string("GRIB message at 0: ") + c.kind + " is read without a map position\n";
    scanBothWays(path, 3, [&](GribFile&, const Scan& scan) {
      ASSERT_EQ(2u, scan.fields.size()) << scan.warnings;
      const Grid& g = scan.fields[0];
      EXPECT_EQ(3, g.getNx());
      EXPECT_EQ(2, g.getNy());
      EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), values(g));
      EXPECT_EQ(-9999, g.getProj()) << "no map position";
      ZOL::EarthPoint e;
      g.tran(ZOL::GridPoint(1.0f, 1.0f), e);
      EXPECT_FLOAT_EQ(kMiss, e.lat) << "no cell has a place on the earth";
      EXPECT_EQ(1, occurrences(scan.warnings, warning)) << scan.warnings;
      EXPECT_EQ((std::vector<float>{11, 12, 13, 14, 15, 16}), values(scan.fields[1]));
    });
  }
}

// A grid that is not read says what it is: a grid section's own warning is the only one (the grid
// number 255 says only that the grid is in the message), and an edition 2 grid template that is not
// read is named; its fields are passed over.
TEST(GribFile, RefusedGridsAreNamed) {
  Fixture fx;
  Bytes gaussian(67, 0);
  gaussian[3] = 6;  // octets 6-9: points
  gaussian[8] = 40;  // octets 13-14: the template
  std::string gauss = text(grib2({ids(), section(3, gaussian), pds(0, 1, 6), drs0(6, 0.0f, 0, 0, 8), bms(255),
                                  ds(bits({1, 2, 3, 4, 5, 6}, 8))}));
  struct Case {
    std::string bytes;
    const char* said;
    const char* why;
  };
  const Case cases[] = {
      {gauss, "GRIB message at 0: Gaussian grid (template 3.40) is not read\n", "edition 2, Gaussian"},
      {text(grib1({pds1(255, 128), gds1(0, 3, 20000), bds1({1, 2, 3, 4, 5, 6}, 8)})), "NY too large\n",
       "edition 1, a grid section refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GribFile gf(fx.write(c.bytes + text(oneField(0, 0, 10))).c_str());
    Scan scan = scanFile(gf, "rr");
    ASSERT_EQ(1u, scan.fields.size()) << "the field is passed over";
    EXPECT_FLOAT_EQ(11.0f, scan.fields[0].getValue(0, 0));
    EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
    EXPECT_EQ(0, occurrences(scan.warnings, "is not known")) << scan.warnings;
  }
}

// A message that the file does not hold whole is named by its offset and its stated length, and
// how much of it the file holds, whether it is found by a peek (which reads a message's first 4096
// octets), by a read, or through a header file, and whether it is longer than those octets or not.
TEST(GribFile, TruncatedMessageNamesItsOffsetAndLength) {
  Fixture fx;
  const std::string good = text(oneField(0, 0, 0));
  std::vector<uint32_t> many(6000);
  for (int i = 0; i < 6000; i++) many[i] = uint32_t(i % 251);
  const std::string big = text(grib2({ids(), gds0(100, 60, 50, 10, 49, 12, 0), pds(0, 1, 6),
                                      drs0(6000, 0.0f, 0, 0, 8), bms(255), ds(bits(many, 8))}));
  ASSERT_GT(big.size(), 4096u + 1000u);
  struct Case {
    std::string last;
    size_t kept;
    const char* why;
  };
  const Case cases[] = {
      {good, good.size() - 10, "a short last message"},
      {big, 5000, "a long message cut after its first 4096 octets"},
      {big, 3000, "a long message cut within them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(good + c.last.substr(0, c.kept));
    const std::string warning = "GRIB message at " + std::to_string(good.size()) + ": " +
                                std::to_string(c.last.size()) + " octets named, only " + std::to_string(c.kept) +
                                " in the file\n";
    scanBothWays(path, 3, [&](GribFile&, const Scan& scan) {
      EXPECT_EQ(1u, scan.fields.size());
      EXPECT_EQ(1, occurrences(scan.warnings, warning)) << scan.warnings;
      EXPECT_EQ(0, occurrences(scan.warnings, "left in the file")) << scan.warnings;
    });
    SCOPED_TRACE("header file");
    std::string hdr = fx.write("0 a / GRIB2 S7\n" + std::to_string(good.size()) + " b / GRIB2 S7\n", "test.hdr");
    HeaderReader reader(path, hdr);
    GribFile& gf = reader.gf;
    Scan scan = scanFile(gf, "rrr");
    EXPECT_EQ(1u, scan.fields.size());
    // The line's message may yet be written whole: the line waits for it, and says so once.
    const std::string waits = "GRIB header file line 2: the message at offset " + std::to_string(good.size()) +
                              " is not whole: " + std::to_string(c.last.size()) + " octets named, only " +
                              std::to_string(c.kept) + " in the file: the line waits\n";
    EXPECT_EQ(1, occurrences(scan.warnings, waits)) << scan.warnings;
    EXPECT_EQ(1, occurrences(scan.warnings, "GRIB")) << scan.warnings;
    EXPECT_EQ(0, occurrences(scan.warnings, "left in the file")) << scan.warnings;
  }
}

// Template 4.8: a range from the forecast time to the forecast time plus the length; without a
// length (process 255, length all ones) the range runs to the end of the overall interval.
TEST(GribFile, Edition2StatisticalRanges) {
  Fixture fx;
  // Octets 35 to 58 of template 4.8: the end of the overall interval (year, month, day, hour,
  // minute, second), one time range, no missing values, the process, the type of increment, the
  // unit and length of the range, the unit and length of the increment.
  auto extra = [](int day, int hour, int process, uint32_t length) {
    Bytes b;
    put(b, 2004, 2);
    put(b, 12, 1);
    put(b, day, 1);
    put(b, hour, 1);
    put(b, 0, 1);
    put(b, 0, 1);
    put(b, 1, 1);
    put(b, 0, 4);
    put(b, process, 1);
    put(b, 2, 1);
    put(b, 1, 1);
    put(b, length, 4);
    put(b, 1, 1);
    put(b, 0, 4);
    return b;
  };
  struct Case {
    int fore;
    Bytes octets;
    int kind;
    float from, to;
    const char* why;
  };
  const Case cases[] = {
      {6, extra(8, 18, 1, 6), ZOL::ForeTime::ACC, 6.0f, 12.0f, "an accumulation of 6 hours from hour 6"},
      {6, extra(9, 6, 255, 0xffffffffu), ZOL::ForeTime::RNG, 6.0f, 18.0f,
       "no length: to the end of the interval, 18 hours after the reference time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, c.fore, 1, 0, 255, 0, 8, c.octets),
                            drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits({1, 2, 3, 4, 5, 6}, 8))};
    GribFile gf(fx.write(text(grib2(s))).c_str());
    Grid g;
    ASSERT_EQ(1, gf.read(g));
    ZOL::ForeTime ft = g.getForeTime();
    EXPECT_EQ(c.kind, ft.type);
    EXPECT_FLOAT_EQ(c.from, ft.tim1);
    EXPECT_FLOAT_EQ(c.to, ft.tim2);
  }
}

// A block of candidates that are not messages (fake edition 1 indicators, one every 8 octets) in
// front of a good message: the message is still read, by read alone and after a peek, and the
// candidates passed over are said once for the search, with their number and the offsets of the
// first and the last. Candidates that run past the end of the file are not a cut message when a
// message follows them.
TEST(GribFile, CandidatesThatAreNotMessagesAreSaidOnce) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  const size_t block = 65536;
  struct Case {
    std::string fakes;
    std::string said;
    std::string cut;
    int64_t cutAt;
    const char* why;
  };
  const Case cases[] = {
      {text(fakeIndicators1(block)), "GRIB: 8192 candidates at offsets 0 to 65528 are not messages\n", "", -1,
       "lengths to the block's end, where no 7777 lies"},
      {text(fakeIndicators1(block, 20)), "GRIB: 8192 candidates at offsets 0 to 65528 are not messages\n", "", -1,
       "lengths below the least a message has"},
      {text(fakeIndicators1(block, 0xffffff)), "GRIB: 8192 candidates at offsets 0 to 65528 are not messages\n", "",
       -1, "lengths past the file's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.fakes + good);
    scanBothWays(path, 2, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[0]));
      EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "are not messages")) << scan.warnings;
      EXPECT_EQ(c.cut.empty() ? 0 : 1, occurrences(scan.warnings, "octets named")) << scan.warnings;
      if (!c.cut.empty()) {
        EXPECT_EQ(1, occurrences(scan.warnings, c.cut)) << scan.warnings;
      }
      EXPECT_EQ(0, occurrences(scan.warnings, "GRIB message at 8")) << "no candidate said on its own";
      EXPECT_EQ(c.cutAt, gf.getCutOffset());
    });
  }
  // Through a header file, lines pointing into the block: the block is walked and said once, a later
  // search that meets a candidate passed over before goes on at the message; candidates in front of
  // the span walked before are said on their own.
  struct Lines {
    const char* header;
    std::vector<std::string> said;
    const char* why;
  };
  const Lines lines[] = {
      {"0 a / GRIB2 S7\n4000 b / GRIB2 S7\n", {"GRIB: 8192 candidates at offsets 0 to 65528 are not messages\n"},
       "the second line inside the span the first walked"},
      {"4000 a / GRIB2 S7\n0 b / GRIB2 S7\n",
       {"GRIB: 7692 candidates at offsets 4000 to 65528 are not messages\n",
        "GRIB: 500 candidates at offsets 0 to 3992 are not messages\n"},
       "the second line in front of it"},
  };
  std::string path = fx.write(text(fakeIndicators1(block)) + good);
  for (const Lines& l : lines) {
    SCOPED_TRACE(l.why);
    std::string hdr = fx.write(l.header, "test.hdr");
    HeaderReader reader(path, hdr);
    GribFile& gf = reader.gf;
    Scan scan = scanFile(gf, "prprpr");
    ASSERT_EQ(2u, scan.fields.size()) << scan.warnings;
    EXPECT_FLOAT_EQ(31.0f, scan.fields[0].getValue(0, 0));
    EXPECT_FLOAT_EQ(31.0f, scan.fields[1].getValue(0, 0));
    for (const std::string& said : l.said) EXPECT_EQ(1, occurrences(scan.warnings, said)) << scan.warnings;
    EXPECT_EQ(int(l.said.size()), occurrences(scan.warnings, "are not messages")) << scan.warnings;
  }
}

// Through a header file whose first line names a candidate after the message (found to be no message
// by a search that found nothing) and whose second line names the file's start, a candidate in front
// of the message: each candidate is said once, the one in front by the second line's search, whose
// start lies before the first one's.
TEST(GribFile, CandidatesMetFromTwoHeaderLinesAreEachSaidOnce) {
  Fixture fx;
  for (int edition : {1, 2}) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    const std::vector<uint32_t> six = {31, 32, 33, 34, 35, 36};
    const std::string m = edition == 2 ? fieldOf(30) : text(grib1({pds1(0, 128), gds1(0, 3, 2), bds1(six, 8)}));
    const std::string bad = edition == 2 ? std::string("GRIB\0\0\0\x02\0\0\0\0\0\0\0\0", 16)
                                         : std::string("GRIB\0\0\0\x01", 8);
    std::string data = std::string(5, '\0') + bad;
    data += std::string(40 - data.size(), '\0') + m;
    data += std::string(806 - data.size(), '\0') + bad + std::string(20, '\0');
    HeaderReader reader(fx.write(data), fx.write("806 a / GRIB2 S7\n0 b / GRIB2 S7\n", "test.hdr"));
    GribFile& gf = reader.gf;
    Scan scan = scanFile(gf, "rr");
    ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
    EXPECT_FLOAT_EQ(31.0f, scan.fields[0].getValue(0, 0));
    EXPECT_EQ(1, occurrences(scan.warnings, "GRIB: 1 candidate at offset 806 is not a message\n")) << scan.warnings;
    EXPECT_EQ(1, occurrences(scan.warnings, "GRIB: 1 candidate at offset 5 is not a message\n")) << scan.warnings;
    EXPECT_EQ(2, occurrences(scan.warnings, "is not a message")) << scan.warnings;
  }
}

// A field whose bit map or data section is damaged is described and given without values, with one
// warning naming its message and what is wrong; the scan goes on with the next message, read after
// a peek or not. A read of that one grid through GridFile answers 0, and the next read the good
// field.
TEST(GribFile, CorruptFieldsDoNotEndAScan) {
  Fixture fx;
  const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
  // Edition 1, 3 x 2 points, its data section's stated length replaced (when given).
  auto ed1 = [&](int64_t dataLength, const Bytes& bitmap = {}, int bitsPerValue = 8) {
    Bytes data = bds1(six, 8);
    data[10] = (unsigned char)bitsPerValue;
    if (dataLength >= 0) {
      data[0] = (unsigned char)(dataLength >> 16);
      data[1] = (unsigned char)((dataLength >> 8) & 0xff);
      data[2] = (unsigned char)(dataLength & 0xff);
    }
    if (bitmap.empty()) return text(grib1({pds1(255, 128, 1, 0, 6), gds1(0, 3, 2), data}));
    return text(grib1({pds1(255, 128 | 64, 1, 0, 6), gds1(0, 3, 2), bitmap, data}));
  };
  auto ed2 = [&](const Bytes& representation, const Bytes& bitmap, const Bytes& data) {
    return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 1, 6), representation, bitmap, ds(data)}));
  };
  const Bytes simple = drs0(6, 0.0f, 0, 0, 8);
  // JPEG 2000: reference 0, scales 0, 8 bits, lossless; a code stream that is none.
  const Bytes jpeg = drs(40, 6, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 255});
  struct Case {
    std::string bytes;
    const char* what;
    const char* why;
  };
  const Case cases[] = {
      {ed1(0), "GRIB1 data section has an invalid length", "edition 1, data section length 0"},
      {ed1(1), "GRIB1 data section has an invalid length", "edition 1, data section length 1"},
      {ed1(3), "GRIB1 data section has an invalid length", "edition 1, data section length 3"},
      {ed1(0xffffff), "GRIB1 data section has an invalid length", "edition 1, data section length 0xFFFFFF"},
      {ed1(14), "GRIB1 data section holds fewer than 6 values", "edition 1, data section of 3 values"},
      {ed1(-1, Bytes{0, 0, 6, 0, 0, 5}), "GRIB1 predefined bit map 5 is not known",
       "edition 1, a predefined bit map"},
      {ed1(-1, Bytes{0, 0, 1, 0, 0, 0}), "GRIB1 bit map section has an invalid length",
       "edition 1, bit map section length 1"},
      {ed1(-1, {}, 33), "GRIB1 data section of 33 bits per value", "edition 1, 33 bits a value"},
      {ed2(simple, bms(255), {}), "GRIB2 data section of template 0 cannot hold its 6 values",
       "edition 2, an empty section 7"},
      {ed2(simple, bms(255), bits({1, 2, 3}, 8)), "GRIB2 data section of template 0 cannot hold its 6 values",
       "edition 2, short data"},
      {ed2(simple, bms(7), bits(six, 8)), "GRIB2 predefined bit map 7 is not known", "edition 2, a predefined bit map"},
      {ed2(jpeg, bms(255), Bytes(20, 0xab)), "GRIB2 data section of template 40 cannot hold its 6 values",
       "edition 2, JPEG 2000 that is no code stream"},
      {ed2(drs(0, 6, Bytes{0, 0}), bms(255), bits(six, 8)), "GRIB2 data representation section is too short",
       "edition 2, a data representation section cut short"},
  };
  const std::string good = text(oneField(3, 18, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes + good);
    const std::string warning = std::string("GRIB message at 0: ") + c.what + "\n";
    scanBothWays(path, 3, [&](GribFile&, const Scan& scan) {
      ASSERT_EQ(2u, scan.fields.size()) << scan.warnings;
      const Grid& bad = scan.fields[0];
      EXPECT_FALSE(bad.isData());
      EXPECT_FLOAT_EQ(6.0f, bad.getForeTime().tim1) << "the field is described";
      EXPECT_EQ(3, bad.getNx());
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[1]));
      EXPECT_EQ(1, occurrences(scan.warnings, warning)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "GRIB message at")) << scan.warnings;
    });
    SCOPED_TRACE("GridFile");
    ZOL::GridFile gfile;
    ASSERT_EQ(1, gfile.open(path.c_str()));
    Grid g;
    std::string said = ZOLTest::captureStderr([&] { EXPECT_EQ(0, gfile.read(g)); });
    EXPECT_FALSE(g.isData());
    EXPECT_EQ(1, occurrences(said, warning)) << said;
    ZOLTest::captureStderr([&] { EXPECT_EQ(1, gfile.read(g)) << "the next field"; });
    EXPECT_FLOAT_EQ(31.0f, g.getValue(0, 0));
  }
}

// A message whose length field names fewer octets than it holds (its "7777" lies further on) is a
// candidate that is not a message: the search goes on to the next "GRIB" however far it lies, so the
// messages after it are read, in either edition, read after a peek or not. The candidate is said
// once, in the singular. So are candidates whose length is below the least a message has (0, or 12
// octets that happen to end in "7777"), which the search passes over rather than taking again and
// again.
TEST(GribFile, DamagedMessageDoesNotHideTheMessagesAfterIt) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  // Long messages whose data hold no "GRIB": 22000 values of 8 bits.
  std::vector<uint32_t> many(22000);
  for (size_t i = 0; i < many.size(); i++) many[i] = uint32_t(i % 61);
  Bytes long1 = grib1({pds1(255, 128, 1, 0, 6), gds1(0, 200, 110), bds1(many, 8)});
  Bytes long2 = grib2({ids(), gds0(200, 110, 50, 10, 49, 12, 0), pds(0, 1, 6), drs0(22000, 0.0f, 0, 0, 8),
                       bms(255), ds(bits(many, 8))});
  ASSERT_GT(long1.size(), 22000u);
  long1[4] = 1588 >> 16;
  long1[5] = (1588 >> 8) & 0xff;
  long1[6] = 1588 & 0xff;
  long2[12] = long2[13] = 0;
  long2[14] = 1588 >> 8;
  long2[15] = 1588 & 0xff;
  const std::string zero("GRIB\0\0\0\x01", 8);
  const std::string twelve = std::string("GRIB\0\0\x0c\x01", 8) + "7777";
  struct Case {
    std::string bytes;
    size_t fields;
    std::string said;
    const char* why;
  };
  const Case cases[] = {
      {text(long1) + good, 1, "GRIB: 1 candidate at offset 0 is not a message\n",
       "edition 1: 1588 octets named, the end mark 22000 octets on"},
      {text(long2) + good, 1, "GRIB: 1 candidate at offset 0 is not a message\n", "edition 2 alike"},
      {text(long1) + good + good, 2, "GRIB: 1 candidate at offset 0 is not a message\n",
       "the scan goes on after the message found"},
      {good + zero + good, 2, "GRIB: 1 candidate at offset " + std::to_string(good.size()) + " is not a message\n",
       "a length of 0 between two messages"},
      {good + twelve + good, 2, "GRIB: 1 candidate at offset " + std::to_string(good.size()) + " is not a message\n",
       "12 octets ending in 7777 between two messages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes);
    scanBothWays(path, 4, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(c.fields, scan.fields.size()) << scan.warnings;
      for (const Grid& g : scan.fields) EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(g));
      EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "not a message")) << scan.warnings;
      EXPECT_EQ(0, occurrences(scan.warnings, "searchGRIB")) << scan.warnings;
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// The end of a search that finds no message and has met no candidate: fewer than 1000 octets of
// padding after the last message end the scan without a word; more, and the search gives up past its
// window of 1000 octets, saying once where it gave up and how many octets it did not read.
TEST(GribFile, SearchEndsQuietlyInPaddingAndSaysWhereItGivesUp) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  const std::string gaveUp = "searchGRIB failed to find GRIB within 1000 octets of offset " +
                             std::to_string(good.size()) + ": " + std::to_string(5000 + good.size()) +
                             " octets left in the file are not read\n";
  struct Case {
    std::string bytes;
    std::string said;  // empty: nothing said of the search
    const char* why;
  };
  const Case cases[] = {
      {good + std::string(10, ' '), "", "10 octets of padding"},
      {good + std::string(999, '\0'), "", "999 octets of padding"},
      {good + "\n", "", "a line end"},
      {good + std::string(5000, ' ') + good, gaveUp, "5000 octets, then a message the window does not reach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes);
    scanBothWays(path, 3, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ(c.said.empty() ? 0 : 1, occurrences(scan.warnings, "searchGRIB")) << scan.warnings;
      if (!c.said.empty()) {
        EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      }
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// A candidate that runs past the end of the file is the message the file ends inside only when no
// message follows it: a bogus one between whole messages (edition 1 naming 0x7FFFFF octets, edition
// 2 naming 2^40) is a candidate like any other, and every message after it is read. One after the
// last message, or a file that ends inside a message's first 16 octets (where its length would be, or
// inside an edition 0 message's sections), is a cut message.
TEST(GribFile, OnlyACandidateWithNoMessageAfterItIsACut) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  const std::string g = std::to_string(good.size());
  const std::string bogus1("GRIB\x7f\xff\xff\x01", 8);
  const std::string bogus2 = std::string("GRIB\0\0\0\x02\0\0\x01\0\0\0\0\0", 16);
  const Bytes ed0 = grib0();
  struct Case {
    std::string bytes;
    size_t fields;
    int64_t cutAt;
    std::string said;
    const char* why;
  };
  const Case cases[] = {
      {good + bogus1 + good + good, 3, -1, "GRIB: 1 candidate at offset " + g + " is not a message\n",
       "edition 1, between messages"},
      {good + bogus2 + good, 2, -1, "GRIB: 1 candidate at offset " + g + " is not a message\n",
       "edition 2, between messages"},
      {good + bogus1, 1, int64_t(good.size()), "GRIB message at " + g + ": 8388607 octets named, only 8 in the file\n",
       "edition 1, after the last message"},
      {good + bogus1 + good + bogus1, 2, int64_t(2 * good.size() + 8),
       "GRIB message at " + std::to_string(2 * good.size() + 8) + ": 8388607 octets named, only 8 in the file\n",
       "one between messages, one after the last"},
      {good + good.substr(0, 10), 1, int64_t(good.size()), "GRIB message at " + g + ": the file ends 10 octets into it\n",
       "edition 2 cut inside its length"},
      {good + text(grib1({pds1(21, 0), bds1({1}, 8)})).substr(0, 6), 1, int64_t(good.size()),
       "GRIB message at " + g + ": the file ends 6 octets into it\n", "edition 1 cut inside its length"},
      {good + "GRIB", 1, int64_t(good.size()), "GRIB message at " + g + ": the file ends 4 octets into it\n",
       "the file ends after \"GRIB\""},
      {good + text(ed0).substr(0, 30), 1, int64_t(good.size()),
       "GRIB message at " + g + ": the file ends 30 octets into it\n", "edition 0 cut inside its sections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes);
    scanBothWays(path, 4, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(c.fields, scan.fields.size()) << scan.warnings;
      EXPECT_EQ(c.cutAt, gf.getCutOffset());
      EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      EXPECT_EQ(c.cutAt < 0 ? 0 : 1, occurrences(scan.warnings, "octets named") +
                                         occurrences(scan.warnings, "octets into it")) << scan.warnings;
      EXPECT_EQ(0, occurrences(scan.warnings, "searchGRIB")) << scan.warnings;
    });
  }
}

// A header file line that names no message in the data file (a blank line, a line without an
// offset, a negative offset, one past the file's end) is said once and passed over: the lines after
// it are read, whether each read follows a peek or not. A line whose offset lies in the file but
// leads to no message is said too; after a peek its read gives the field the line describes,
// without values, and the next line is read after it.
TEST(GribFile, HeaderLinesThatNameNoMessageArePassedOver) {
  Fixture fx;
  const std::string first = text(oneField(3, 18, 30));
  const std::string second = text(oneField(3, 18, 40));
  const std::string data = first + std::string(3000, ' ') + second;
  const std::string path = fx.write(data);
  const std::string size = std::to_string(data.size());
  const std::string at2 = std::to_string(first.size() + 3000);
  struct Case {
    std::string line;
    std::string said;
    bool peekGivesNoValues;  // a message is looked for and not found: a peeked line reads empty
    const char* why;
  };
  const Case cases[] = {
      {"\n", "GRIB header file line 2 gives no offset: passed over\n", false, "a blank line"},
      {"no offset / GRIB2 S7\n", "GRIB header file line 2 gives no offset: passed over\n", false, "no offset"},
      {"-5 b / GRIB2 S7\n", "GRIB header file line 2 gives the offset -5, not in the file of " + size +
                                " octets: passed over\n", false, "a negative offset"},
      {size + " b / GRIB2 S7\n", "GRIB header file line 2 gives the offset " + size + ", not in the file of " +
                                     size + " octets: passed over\n", false, "the file's end"},
      {"99999999 b / GRIB2 S7\n", "GRIB header file line 2 gives the offset 99999999, not in the file of " + size +
                                      " octets: passed over\n", false, "far past the file's end"},
      {std::to_string(first.size()) + " b / GRIB2 S7\n",
       "GRIB header file line 2: no field 1 in a message at offset " + std::to_string(first.size()), true,
       "3000 blanks, no message within the search's reach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string hdr = fx.write("0 a / GRIB2 S7\n" + c.line + at2 + " c / GRIB2 S7\n", "test.hdr");
    for (const char* calls : {"rrrr", "prprprpr"}) {
      SCOPED_TRACE(calls);
      HeaderReader reader(path, hdr);
      GribFile& gf = reader.gf;
      Scan scan = scanFile(gf, calls);
      bool empty = c.peekGivesNoValues && calls[0] == 'p';
      ASSERT_EQ(empty ? 3u : 2u, scan.fields.size()) << scan.warnings;
      EXPECT_FLOAT_EQ(31.0f, scan.fields.front().getValue(0, 0));
      EXPECT_FLOAT_EQ(41.0f, scan.fields.back().getValue(0, 0)) << "the line after it";
      if (empty) {
        EXPECT_FALSE(scan.fields[1].isData());
      }
      EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "GRIB header file line")) << scan.warnings;
    }
  }
}

// A text bulletin among bulletins of GRIB messages, of either framing and shorter or longer than
// the search's window, is passed over with one warning naming its heading: it neither ends the scan
// nor lends its heading to the next bulletin's message.
TEST(GribFile, TextBulletinAmongGribBulletinsIsPassedOver) {
  Fixture fx;
  const std::string msg = text(oneField(3, 18, 30));
  auto soh = [](const std::string& seq, const std::string& heading, const std::string& body) {
    return std::string("\x01\r\r\n", 4) + seq + "\r\r\n" + heading + "\r\r\n" + body + "\r\r\n\x03";
  };
  auto stars = [](const std::string& heading, const std::string& body) {
    return "** " + heading + " ***\n" + body + "\n";
  };
  const std::string shortText = "SOME TEXT OF A FORECAST\r\r\nNOTHING MORE";
  const std::string longText(3000, 'X');
  struct Case {
    std::string bytes;
    const char* why;
  };
  std::string a = soh("001", "HTRA98 KWBC 081200", msg);
  std::string b = stars("HTRA98 KWBC 081200", msg);
  const Case cases[] = {
      {a + soh("002", "FPUS51 KWBC 081200", shortText) + soh("003", "HTRB98 KWBC 081200", msg), "SOH, short text"},
      {a + soh("002", "FPUS51 KWBC 081200", longText) + soh("003", "HTRB98 KWBC 081200", msg), "SOH, long text"},
      {b + stars("FPUS51 KWBC 081200", shortText) + stars("HTRB98 KWBC 081200", msg), "\"** \", short text"},
      {b + stars("FPUS51 KWBC 081200", longText) + stars("HTRB98 KWBC 081200", msg), "\"** \", long text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes);
    size_t textAt = c.bytes.find(c.bytes[0] == '*' ? "** FPUS51" : "\x01\r\r\n002");
    ASSERT_NE(std::string::npos, textAt);
    for (const char* calls : {"rrrr", "prprprpr"}) {
      SCOPED_TRACE(calls);
      GribFile gf(path.c_str());
      std::vector<std::string> headings;
      std::string warnings = ZOLTest::captureStderr([&] {
        Grid g;
        for (const char* call = calls;; call++) {
          if (*call == 'p') {
            if (!gf.peek(g)) break;
            continue;
          }
          if (!gf.read(g)) break;
          headings.push_back(gf.getWmoHeader());
        }
      });
      EXPECT_EQ((std::vector<std::string>{"HTRA98 KWBC 081200", "HTRB98 KWBC 081200"}), headings) << warnings;
      EXPECT_EQ(1, occurrences(warnings, "GRIB bulletin FPUS51 KWBC 081200 at offset " + std::to_string(textAt) +
                                             " holds no GRIB message: passed over\n")) << warnings;
      EXPECT_EQ(1, occurrences(warnings, "GRIB bulletin")) << warnings;
      EXPECT_EQ(0, occurrences(warnings, "searchGRIB")) << warnings;
    }
  }
}

// Messages without a data section (edition 2 indicators of 20 octets, "7777" right after them) in
// front of a field are said in one line for the read that passes over them, with their number and
// the offsets of the first and the last; one alone in the singular.
TEST(GribFile, EmptyMessagesAreSaidOnce) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  const std::string empty = text(grib2({}));
  ASSERT_EQ(20u, empty.size());
  std::string many;
  for (int k = 0; k < 5000; k++) many += empty;
  struct Case {
    std::string bytes;
    std::string said;
    const char* why;
  };
  const Case cases[] = {
      {many + good, "GRIB: 5000 messages at offsets 0 to 99980 hold no data section\n", "5000 in front of a field"},
      {empty + good, "GRIB: the message at offset 0 holds no data section\n", "one"},
      {good + many, "GRIB: 5000 messages at offsets " + std::to_string(good.size()) + " to " +
                        std::to_string(good.size() + 99980) + " hold no data section\n", "5000 after the last field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = fx.write(c.bytes);
    scanBothWays(path, 3, [&](GribFile&, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[0]));
      EXPECT_EQ(1, occurrences(scan.warnings, c.said)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "data section")) << scan.warnings;
    });
  }
}

// Blocks of edition 0 candidates (each a product section length, its flags octet the next one's
// "B", which names a bit map section) in front of an edition 0 message and an edition 2 one: few or
// many (whose lengths the search has by the batch), each block is passed over and said once, and
// both messages are read.
TEST(GribFile, BlocksOfEdition0CandidatesArePassedOver) {
  Fixture fx;
  const Bytes ed0 = grib0();
  const std::string good = text(oneField(3, 18, 30));
  // mixed: among the edition 0 fakes, every third an edition 1 fake of a length too short for a
  // message and every seventh a stray "GRIB" of edition 5 (text, not a candidate), so that the
  // candidates looked for together with a block of edition 0 lengths are of every kind.
  for (int variant = 0; variant < 4; variant++) {
    const bool mixed = variant >= 2;
    const int count = variant % 2 ? 1000 : 10;
    SCOPED_TRACE(count);
    SCOPED_TRACE(mixed ? "mixed" : "edition 0 alone");
    std::string block;
    int said = 0, lastSaid = 0;
    for (int k = 0; k < count; k++) {
      if (mixed && k % 7 == 6) {
        block += std::string("GRIB\0\0\x10\x05", 8);
        continue;
      }
      if (mixed && k % 3 == 1)
        block += std::string("GRIB\0\0\x14\x01", 8);
      else
        block += std::string("GRIB\0\0", 6) + char(3 + k % 40) + std::string(1, '\0');
      said++;
      lastSaid = 8 * k;
    }
    std::string path = fx.write(block + text(ed0) + good);
    scanBothWays(path, 3, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(2u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ(0, scan.fields[0].getVersion());
      EXPECT_FLOAT_EQ(7.0f, scan.fields[0].getValue(10, 10));
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[1]));
      EXPECT_EQ(1, occurrences(scan.warnings, "GRIB: " + std::to_string(said) + " candidates at offsets 0 to " +
                                                  std::to_string(lastSaid) + " are not messages\n"))
          << scan.warnings;
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// A block of 2 MiB of fake indicators each naming a length of its own (edition 1 every 8 octets,
// edition 2 every 16; some inside the block, some past the file's end) in front of a message: every
// fake is a candidate that is not a message, said in one line, and the message is read, also by a
// second reader of the same file after the first.
TEST(GribFile, LongBlockOfFakesOfDifferingLengths) {
  Fixture fx;
  const std::string good = text(oneField(3, 18, 30));
  for (int edition : {1, 2}) {
    SCOPED_TRACE(edition);
    const size_t step = edition == 2 ? 16 : 8, octets = size_t(2) << 20;
    std::string block;
    uint32_t seed = 7;
    for (size_t at = 0; at < octets; at += step) {
      seed = seed * 1103515245u + 12345u;
      uint32_t length = (seed >> 8) & 0x3fffff;
      Bytes head = {'G', 'R', 'I', 'B'};
      if (edition == 1) {
        put(head, length, 3);
        head.push_back(1);
      } else {
        put(head, 2, 4);
        put(head, length, 8);
      }
      block += text(head);
    }
    std::string path = fx.write(block + good);
    const std::string said = "GRIB: " + std::to_string(octets / step) + " candidates at offsets 0 to " +
                             std::to_string(octets - step) + " are not messages\n";
    scanBothWays(path, 2, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[0]));
      EXPECT_EQ(1, occurrences(scan.warnings, said)) << scan.warnings.substr(0, 2000);
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// Edition 0 candidates (product sections of length 1) in front of one whose sections run some
// 16 MiB on (product, grid, bit map and data sections, nothing at the end its length names) and a
// real edition 0 message close behind that one: the search, which keeps the file in 1026 chunks of
// 16 KiB, follows the long candidate's sections to a header at the boundary of chunks 1025 and 1026
// while it follows the message's beside it. The message is read as a field and only the candidates
// are said; whether the chunk after the boundary is read to look at the long candidate's header
// (when it runs across, or starts at a chunk's last octet) or to find where the header lies, and
// whether the lengths are looked up in a batch (more than 64 candidates) or one by one.
TEST(GribFile, Edition0MessageBehindACandidateWhoseSectionsRunToAChunkBoundary) {
  Fixture fx;
  constexpr int64_t kChunk = 16384, kBoundary = 1026 * kChunk;
  struct Case {
    int before;       // candidates of product section length 1 in front
    int64_t header;   // where the long candidate's data section header begins
    const char* why;
  };
  const Case cases[] = {
      {64, kBoundary - 2, "the header across the boundary, lengths in a batch"},
      {64, kBoundary - 1, "the header from the last octet of a chunk"},
      {64, kBoundary, "the header at the start of the next chunk"},
      {64, kBoundary - 3, "the header the last one whole in its chunk"},
      {10, kBoundary - 2, "the header across the boundary, lengths one by one"},
      {10, kBoundary - 1, "the header from the last octet of a chunk, lengths one by one"},
  };
  const Bytes message = grib0(7);
  constexpr int64_t kMessageAt = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string file(size_t(kBoundary + 2 * kChunk), '\0');
    for (int k = 0; k < c.before; k++) file.replace(size_t(8 * k), 8, std::string("GRIB\0\0\x01\0", 8));
    // The long candidate: a product section naming a grid and a bit map section (flags 192), the
    // grid section's header in chunk 1024, the bit map section's in chunk 1025, then the data
    // section's where the case puts it.
    const int64_t at = 8 * c.before, product = at + 4, grid = product + 0xffff00, bitmap = c.header - 4000;
    auto header = [&](int64_t off, int64_t length, int flags) {
      Bytes h;
      put(h, uint64_t(length), 3);
      for (int k = 3; k < 8; k++) h.push_back(0);
      h[7] = (unsigned char)flags;
      file.replace(size_t(off), flags ? 8 : 3, text(h).substr(0, flags ? 8 : 3));
    };
    file.replace(size_t(at), 4, "GRIB");
    header(product, grid - product, 192);
    header(grid, bitmap - grid, 0);
    header(bitmap, c.header - bitmap, 0);
    header(c.header, 100, 0);
    file.replace(size_t(kMessageAt), message.size(), text(message));
    ASSERT_LT(at + 8, kMessageAt);
    std::string path = fx.write(file);
    const std::string said = "GRIB: " + std::to_string(c.before + 1) + " candidates at offsets 0 to " +
                             std::to_string(at) + " are not messages\n";
    scanBothWays(path, 2, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ(0, scan.fields[0].getVersion());
      EXPECT_EQ(93, scan.fields[0].getNx());
      EXPECT_FLOAT_EQ(7.0f, scan.fields[0].getValue(10, 10));
      EXPECT_EQ(1, occurrences(scan.warnings, said)) << scan.warnings;
      EXPECT_EQ(1, occurrences(scan.warnings, "are not messages")) << scan.warnings;
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// A file read to its end while it is still written: the messages appended are read on from where
// the reader stopped, and all of them after rewind(), each as a reader opened on the whole file
// reads it; nothing is said. Messages appended inside the last chunk the search kept, across its
// end, after a file that ended at a chunk's end, and after padding.
TEST(GribFile, GrowingFileIsReadOn) {
  Fixture fx;
  struct Case {
    std::vector<size_t> first, more;  // the messages' lengths (0 as short as they come)
    std::string gap;                  // octets appended in front of the new messages
    const char* why;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, "", "appended inside the last kept chunk"},
      {{7000, 7000}, {7000, 7000}, "", "appended across the last kept chunk's end"},
      {{8192, 8192}, {200, 30000}, "", "the file ended at a chunk's end; a message longer than a chunk"},
      {{0, 0}, {0}, std::string(300, '\0'), "padding, then a message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string first, more;
    int base = 0;
    for (size_t n : c.first) first += fieldOf(base += 10, n);
    for (size_t n : c.more) more += fieldOf(base += 10, n);
    const std::string whole = fx.write(first + c.gap + more, "whole.grb");
    const auto all = readAll(whole);
    ASSERT_EQ(c.first.size() + c.more.size(), all.size());
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
      const std::string path = fx.write(first);
      GribFile gf(path.c_str());
      std::vector<std::vector<float>> before, after, again;
      std::string said = ZOLTest::captureStderr([&] {
        before = readOn(gf, peekFirst);
        appendTo(path, c.gap + more);
        after = readOn(gf, peekFirst);
        EXPECT_EQ(1, gf.rewind());
        again = readOn(gf, peekFirst);
      });
      EXPECT_EQ(std::vector<std::vector<float>>(all.begin(), all.begin() + c.first.size()), before);
      EXPECT_EQ(std::vector<std::vector<float>>(all.begin() + c.first.size(), all.end()), after);
      EXPECT_EQ(all, again);
      EXPECT_EQ("", said);
    }
  }
}

// A message cut off by the file's end while it is written is said, and read whole once the rest
// is appended: the reader is left where the message begins, not where the search stopped. Cut in
// its "GRIB" (no candidate yet), in its indicator, half way, before the last octet of its end
// mark, in each edition, and a message longer than a chunk cut in its second chunk. The cut offset
// is no more once the message is whole, nor after rewind().
TEST(GribFile, MessageCutByTheFileEndIsReadWhenComplete) {
  Fixture fx;
  const std::string head = fieldOf(10);
  const std::string ed1 = text(grib1({pds1(0, 128), gds1(0, 3, 2), bds1({21, 22, 23, 24, 25, 26}, 8)}));
  const std::string ed0 = text(grib0(7)), ed2 = fieldOf(20), big = fieldOf(20, 30000);
  struct Case {
    std::string message;
    size_t cut;  // octets of it in the file at first
    bool said;   // the cut message is said (a candidate begins)
    const char* why;
  };
  const Case cases[] = {
      {ed2, 2, false, "in its GRIB"},
      {ed2, 10, true, "in its indicator"},
      {ed2, ed2.size() / 2, true, "half way"},
      {ed2, ed2.size() - 1, true, "before the last octet of its end mark"},
      {ed1, ed1.size() / 2, true, "edition 1, half way"},
      {ed0, ed0.size() / 2, true, "edition 0, half way"},
      {big, 20000, true, "longer than a chunk, in its second chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto all = readAll(fx.write(head + c.message, "whole.grb"));
    ASSERT_EQ(2u, all.size());
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
      const std::string path = fx.write(head + c.message.substr(0, c.cut));
      GribFile gf(path.c_str());
      std::vector<std::vector<float>> before, after, again;
      int64_t cutBefore = 0, cutAfter = 0;
      std::string said = ZOLTest::captureStderr([&] {
        before = readOn(gf, peekFirst);
        cutBefore = gf.getCutOffset();
        appendTo(path, c.message.substr(c.cut));
        after = readOn(gf, peekFirst);
        cutAfter = gf.getCutOffset();
        gf.rewind();
        again = readOn(gf, peekFirst);
      });
      EXPECT_EQ(std::vector<std::vector<float>>(all.begin(), all.begin() + 1), before);
      EXPECT_EQ(std::vector<std::vector<float>>(all.begin() + 1, all.end()), after) << said;
      EXPECT_EQ(all, again);
      EXPECT_EQ(c.said ? int64_t(head.size()) : -1, cutBefore);
      EXPECT_EQ(-1, cutAfter);
      EXPECT_EQ(-1, gf.getCutOffset());
      EXPECT_EQ(c.said ? 1 : 0, occurrences(said, "GRIB message at " + std::to_string(head.size()) + ":")) << said;
    }
  }
}

// A file cut shorter while it is read (truncated to its first message, or into its second): the
// reader reads on to the new end without a word and nothing of the longer file is taken for a
// message; after rewind() the file as it is now, and messages appended later are read on.
TEST(GribFile, ShrinkingFileIsReadAsItIsNow) {
  Fixture fx;
  std::string four;
  for (int k = 1; k <= 4; k++) four += fieldOf(10 * k, 7000);
  struct Case {
    size_t keep;
    const char* cut;  // said after rewind()
    const char* why;
  };
  const Case cases[] = {
      {7000, nullptr, "to its first message"},
      {10000, "GRIB message at 7000: 7000 octets named, only 3000 in the file\n", "into its second message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = fx.write(four);
    GribFile gf(path.c_str());
    Grid g;
    std::vector<std::vector<float>> on, again, grown;
    std::string saidOn, saidAgain;
    ASSERT_EQ(1, gf.read(g));
    ASSERT_EQ(1, gf.read(g));
    ASSERT_EQ(0, ::truncate(path.c_str(), off_t(c.keep)));
    saidOn = ZOLTest::captureStderr([&] { on = readOn(gf, false); });
    EXPECT_TRUE(on.empty());
    EXPECT_EQ("", saidOn);
    saidAgain = ZOLTest::captureStderr([&] {
      gf.rewind();
      again = readOn(gf, false);
      ASSERT_EQ(0, ::truncate(path.c_str(), 7000));
      appendTo(path, fieldOf(50));
      grown = readOn(gf, false);
    });
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ((std::vector<float>{11, 12, 13, 14, 15, 16}), again[0]);
    EXPECT_EQ(c.cut ? std::string(c.cut) : std::string(), saidAgain.substr(0, c.cut ? std::string::npos : 0));
    EXPECT_EQ(c.cut ? 1 : 0, occurrences(saidAgain, "GRIB message at")) << saidAgain;
    ASSERT_EQ(1u, grown.size()) << saidAgain;
    EXPECT_EQ((std::vector<float>{51, 52, 53, 54, 55, 56}), grown[0]);
  }
}

// A file written over in place with other messages of the same total length while it is read
// (its time of change set apart, as a writer a moment later leaves it): the reader reads on in
// the new messages, not in what it kept of the old ones.
TEST(GribFile, FileWrittenOverIsReadAsItIsNow) {
  Fixture fx;
  const std::string path = fx.write(fieldOf(10, 7000) + fieldOf(20, 9000) + fieldOf(30, 200));
  GribFile gf(path.c_str());
  Grid g;
  ASSERT_EQ(1, gf.read(g));
  ASSERT_TRUE(ZOLTest::writeFile(path, fieldOf(10, 7000) + fieldOf(70, 200) + fieldOf(80, 9000)));
  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 10;
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  std::vector<std::vector<float>> on;
  std::string said = ZOLTest::captureStderr([&] { on = readOn(gf, false); });
  EXPECT_EQ((std::vector<std::vector<float>>{{71, 72, 73, 74, 75, 76}, {81, 82, 83, 84, 85, 86}}), on) << said;
  EXPECT_EQ("", said);
}

// Bulletin files written while they are read ("** " headings, SOH CR CR LF bulletins): the file cut
// between bulletins, in a heading line, and in a bulletin's message; once the rest is appended the
// reader reads on, each field under its bulletin's heading, as a reader of the whole file does.
TEST(GribFile, GrowingBulletinFileIsReadOn) {
  Fixture fx;
  auto starred = [](int k) { return "** YTTA9" + std::to_string(k) + " KWBC 081200 ***\n" + fieldOf(10 * k) + "\n"; };
  auto soh = [](int k) {
    return std::string("\x01\r\r\n", 4) + "12" + std::to_string(k) + "\r\r\nHTRA9" + std::to_string(k) +
           " KWBC 081200\r\r\n" + fieldOf(10 * k) + "\r\r\n\x03";
  };
  for (bool star : {true, false}) {
    SCOPED_TRACE(star ? "\"** \" headings" : "SOH CR CR LF bulletins");
    std::string file;
    for (int k = 1; k <= 3; k++) file += star ? starred(k) : soh(k);
    const size_t one = (star ? starred(1) : soh(1)).size();
    const size_t heading = star ? 26 : 25;
    struct Case {
      size_t cut;
      const char* why;
    };
    const Case cases[] = {{one, "between bulletins"},
                          {one + 10, "in a heading line"},
                          {one + heading + 40, "in a bulletin's message"}};
    const std::string wholePath = fx.write(file, "whole.grb");
    GribFile whole(wholePath.c_str());
    std::vector<std::string> headings;
    Grid g;
    while (whole.read(g)) headings.push_back(whole.getWmoHeader());
    ASSERT_EQ(3u, headings.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      const std::string path = fx.write(file.substr(0, c.cut));
      GribFile gf(path.c_str());
      std::vector<std::string> got;
      std::vector<float> firsts;
      ZOLTest::captureStderr([&] {
        while (gf.read(g)) got.push_back(gf.getWmoHeader());
        appendTo(path, file.substr(c.cut));
        while (gf.read(g)) {
          got.push_back(gf.getWmoHeader());
          firsts.push_back(g.getValue(0, 0));
        }
      });
      EXPECT_EQ(headings, got);
      EXPECT_EQ((std::vector<float>{21, 31}), firsts);
    }
    // A file empty when it was opened is looked at again by rewind(): its bulletins' headings.
    const std::string path = fx.write("");
    GribFile gf(path.c_str());
    EXPECT_EQ(0, gf.read(g));
    appendTo(path, file);
    EXPECT_EQ(1, gf.rewind());
    std::vector<std::string> got;
    while (gf.read(g)) got.push_back(gf.getWmoHeader());
    EXPECT_EQ(headings, got);
  }
}

// A candidate shorter than the least message of its edition, whole with its end mark where its
// length says, in front of an edition 2 message: one candidate that is not a message, and the one
// field after it. Edition 1: "GRIB", length 48, a product section of 28 octets (predefined grid
// 211, no grid section), 8 other octets, "7777": the least message holds 4 octets of indicator
// and 28 + 11 + 4 of sections more. Edition 0: 40 octets of a product section of 24 octets and a
// data section of 8, where the least holds 11.
TEST(GribFile, CandidateShorterThanTheLeastMessageIsNotAField) {
  Fixture fx;
  Bytes ed1 = {'G', 'R', 'I', 'B'};
  put(ed1, 48, 3);
  ed1.push_back(1);
  append(ed1, pds1(211, 0));
  append(ed1, Bytes(8, 0));
  append(ed1, Bytes{'7', '7', '7', '7'});
  Bytes ed0 = {'G', 'R', 'I', 'B'};
  append(ed0, pds0(211, 0));
  put(ed0, 8, 3);
  append(ed0, Bytes(5, 0));
  append(ed0, Bytes{'7', '7', '7', '7'});
  struct Case {
    Bytes candidate;
    size_t octets;
    const char* why;
  };
  const Case cases[] = {{ed1, 48, "edition 1"}, {ed0, 40, "edition 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(c.octets, c.candidate.size());
    scanBothWays(fx.write(text(c.candidate) + text(oneField(3, 18, 30))), 2, [&](GribFile& gf, const Scan& scan) {
      ASSERT_EQ(1u, scan.fields.size()) << scan.warnings;
      EXPECT_EQ(2, scan.fields[0].getVersion());
      EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(scan.fields[0]));
      EXPECT_EQ(1, occurrences(scan.warnings, "GRIB: 1 candidate at offset 0 is not a message\n")) << scan.warnings;
      EXPECT_EQ(-1, gf.getCutOffset());
    });
  }
}

// Thinned latitude-longitude grids of 4 columns, rows of 4 and 2 points (1 2 3 4; 10 40), in both
// editions: from 0 to 300 degrees the rows do not go round (a step of 100 degrees and the span
// make 400), so the short row's points lie at 0 and 300 and the row reads 10 20 30 40; from 0 to
// 270 they do (a step of 90), the short row's points lie at 0 and 180 and the row reads 10 25 40
// 25, its last cell between 40 at 180 and 10 again at 360.
TEST(GribFile, ThinnedRowsGoRoundOnlyWhenTheyMakeATurn) {
  Fixture fx;
  auto edition1 = [](int lo2) {
    Bytes gds;
    put(gds, 0, 3);
    put(gds, 0, 1);
    put(gds, 33, 1);  // the row list at octet 33
    put(gds, 0, 1);
    put(gds, 0xffff, 2);
    put(gds, 2, 2);
    putSM(gds, 60000, 3);
    putSM(gds, 0, 3);
    put(gds, 0, 1);
    putSM(gds, 50000, 3);
    putSM(gds, lo2 * 1000, 3);
    put(gds, 0xffff, 2);
    put(gds, 10000, 2);
    put(gds, 0, 1);
    put(gds, 0, 4);
    put(gds, 4, 2);
    put(gds, 2, 2);
    gds[2] = (unsigned char)gds.size();
    return grib1({pds1(255, 128), gds, bds1({1, 2, 3, 4, 10, 40}, 8)});
  };
  auto edition2 = [](int lo2) {
    return grib2({ids(), gds0(0, 2, 60, 0, 50, lo2, 0, {4, 2}), pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255),
                  ds(bits({1, 2, 3, 4, 10, 40}, 8))});
  };
  struct Case {
    int lo2;
    std::vector<float> want;
    const char* why;
  };
  const Case cases[] = {
      {300, {1, 2, 3, 4, 10, 20, 30, 40}, "0 to 300: not round"},
      {270, {1, 2, 3, 4, 10, 25, 40, 25}, "0 to 270: round"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int edition : {1, 2}) {
      SCOPED_TRACE(edition);
      auto fields = readAll(fx.write(text(edition == 1 ? edition1(c.lo2) : edition2(c.lo2))));
      ASSERT_EQ(1u, fields.size());
      EXPECT_EQ(c.want, fields[0]);
    }
  }
}

// A FIFO or a device in place of a GRIB file, or of the header file named beside it, is refused
// at once by either open, whatever a caller looked at before (the name may have changed since):
// the reader goes through its file more than once and would wait for ever on a FIFO without a
// writer. A regular file and a link to one open; a data file whose header file is a FIFO is read
// without it.
TEST(GribFile, OpenTakesOnlyRegularFilesWithoutWaiting) {
  Fixture fx;
  const std::string plain = fx.write(text(oneField(3, 18, 30))), fifo = fx.dir.file("fifo.grb"),
                    link = fx.dir.file("link.grb");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  ASSERT_EQ(0, ::symlink(plain.c_str(), link.c_str()));
  struct Case {
    std::string data, header;
    int opens;
    const char* why;
  };
  const Case cases[] = {
      {plain, "", 1, "a regular file"},
      {link, "", 1, "a link to one"},
      {fifo, "", 0, "a FIFO without a writer"},
      {"/dev/zero", "", 0, "a device"},
      {plain, fifo, 1, "a header file that is a FIFO: the data file read without it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (bool byName : {true, false}) {
      if (byName && !c.header.empty()) continue;
      SCOPED_TRACE(byName ? "open(name)" : "open(Filename)");
      GribFile gf;
      auto opened = std::async(std::launch::async, [&] {
        if (byName) return gf.open(c.data.c_str());
        ZOL::Filename f;
        f.setName(c.data.c_str());
        if (!c.header.empty()) f.setHeader(c.header.c_str());
        return gf.open(f);
      });
      if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the open waits on the FIFO";
        // A writer lets each waiting open through.
        while (opened.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) {
          int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
        continue;
      }
      EXPECT_EQ(c.opens, opened.get());
      EXPECT_EQ(c.opens == 1, gf.isOpen());
      if (c.opens == 1) {
        Grid g;
        ASSERT_EQ(1, gf.read(g));
        EXPECT_EQ((std::vector<float>{31, 32, 33, 34, 35, 36}), values(g));
      }
    }
  }
  // The framing check by name alike: a FIFO has none, a regular file its own.
  EXPECT_EQ(4, GribFile::checkType(plain.c_str()));
  auto framing = std::async(std::launch::async, [&] { return GribFile::checkType(fifo.c_str()); });
  if (framing.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "the framing check waits on the FIFO";
    while (framing.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  } else {
    EXPECT_EQ(0, framing.get());
  }
}

// ---- Bit map 254 -------------------------------------------------------------------------------

namespace {

// Sections 4 to 7 of a field: product number num, the values given (8 bits) under the bit map
// section given.
std::vector<Bytes> mappedField(int num, const Bytes& bitmap, const std::vector<uint32_t>& v) {
  return {pds(0, num, 6 * num), drs0(uint32_t(v.size()), 0.0f, 0, 0, 8), bitmap, ds(bits(v, 8))};
}

// A message of the identification section and the parts given, one after the other.
std::string messageOfParts(const std::vector<std::vector<Bytes>>& parts) {
  std::vector<Bytes> s = {ids()};
  for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
  return text(grib2(s));
}

// What a reader gives of each field: its values, none when it has no values.
std::vector<std::vector<float>> fieldValues(const Scan& scan) {
  std::vector<std::vector<float>> out;
  for (const Grid& g : scan.fields) out.push_back(g.isData() ? values(g) : std::vector<float>{});
  return out;
}

}  // namespace

// Indicator 254 names the bit map defined last in the message by a field with one of its own: a
// grid section after it does not drop it, nor does a field without a bit map (255), and it is
// spread over the field's grid when that grid has the points it was defined on (ecCodes reads the
// good cases alike, GribFileEccodes.BitMap254AfterARepeatedGridSection). Otherwise, and in a
// message that defined none before (the bit map of the message before never serves), the field is
// given without values and the warning names the message. Thinned rows belong to the grid and go
// with it. Each field read alone and peeked first, and through a header file.
TEST(GribFile, BitMap254IsTheMessagesLastDefinedBitMap) {
  Fixture fx;
  const Bytes grid6 = gds0(3, 2, 50, 10, 49, 12, 0), grid4 = gds0(2, 2, 50, 10, 49, 11, 0);
  // Rows of 2 and 4 points: 6 points, like grid6, on a grid of 4 columns.
  const Bytes thinned = gds0(0, 2, 50, 10, 49, 12, 0, {2, 4});
  const Bytes five = bms(0, {0xf8}), four = bms(0, {0xb4}), none = bms(255), again = bms(254);
  const std::vector<uint32_t> first = {1, 2, 3, 4, 5}, reused = {125, 126, 127, 128, 129};
  const std::vector<float> firstMapped = {1, 2, 3, 4, 5, kMiss}, reusedMapped = {125, 126, 127, 128, 129, kMiss};
  const std::string definesOne = messageOfParts({{grid6}, mappedField(0, five, first)});
  const std::string noneBefore = "GRIB2 field takes bit map 254 but its message defines none before it";
  const std::string predefined = "GRIB message at 0: GRIB2 predefined bit map 7 is not known";
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<std::vector<float>> fields;  // empty: given without values
    std::vector<std::string> said;           // the warnings, each as often as it is listed
  };
  const Case cases[] = {
      {"after a grid section repeated", messageOfParts({{grid6}, mappedField(0, five, first), {grid6},
                                                        mappedField(1, again, reused)}),
       {firstMapped, reusedMapped}, {}},
      {"in the third field, after a grid section repeated",
       messageOfParts({{grid6}, mappedField(0, four, {1, 2, 3, 4}), mappedField(1, again, {5, 6, 7, 8}), {grid6},
                       mappedField(2, again, {9, 10, 11, 12})}),
       {{1, kMiss, 2, 3, kMiss, 4}, {5, kMiss, 6, 7, kMiss, 8}, {9, kMiss, 10, 11, kMiss, 12}}, {}},
      {"after a field without a bit map (255)",
       messageOfParts({{grid6}, mappedField(0, five, first), mappedField(1, none, {11, 12, 13, 14, 15, 16}),
                       mappedField(2, again, reused)}),
       {firstMapped, {11, 12, 13, 14, 15, 16}, reusedMapped}, {}},
      {"on a grid of as many points again, after one of another size",
       messageOfParts({{grid6}, mappedField(0, five, first), {grid4}, mappedField(1, none, {7, 8, 9, 10}), {grid6},
                       mappedField(2, again, reused)}),
       {firstMapped, {7, 8, 9, 10}, reusedMapped}, {}},
      {"on a regular grid after a thinned one of as many points",
       messageOfParts({{grid6}, mappedField(0, five, first), {thinned}, mappedField(1, none, {7, 7, 7, 7, 7, 7}),
                       {grid6}, mappedField(2, again, reused)}),
       {firstMapped, std::vector<float>(8, 7.0f), reusedMapped}, {}},
      {"after a grid of another size",
       messageOfParts({{grid6}, mappedField(0, five, first), {grid4}, mappedField(1, again, {7, 8, 9, 10})}),
       {firstMapped, {}},
       {"GRIB message at 0: GRIB2 bit map defined before, for a grid of 6 points, does not fit this field's grid of 4 "
        "points"}},
      {"in the first field of a message", messageOfParts({{grid6}, mappedField(0, again, reused)}),
       std::vector<std::vector<float>>(1),
       {"GRIB message at 0: " + noneBefore}},
      {"in the first field of the message after one that defined a bit map",
       definesOne + messageOfParts({{grid6}, mappedField(0, again, {1, 2, 3, 4, 5, 6})}), {firstMapped, {}},
       {"GRIB message at " + std::to_string(definesOne.size()) + ": " + noneBefore}},
      {"after a predefined bit map", messageOfParts({{grid6}, mappedField(0, five, first),
                                                    mappedField(1, bms(7), first), mappedField(2, again, reused)}),
       {firstMapped, {}, {}}, {predefined, predefined}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    scanBothWays(fx.write(c.bytes), int(c.fields.size()) + 1, [&](GribFile&, const Scan& scan) {
      EXPECT_EQ(c.fields, fieldValues(scan)) << scan.warnings;
      for (const std::string& s : c.said)
        EXPECT_EQ(std::count(c.said.begin(), c.said.end(), s), occurrences(scan.warnings, s)) << scan.warnings;
      EXPECT_EQ(int(c.said.size()), occurrences(scan.warnings, "GRIB message at")) << scan.warnings;
    });
  }
  // Through a header file, whose line for the third field has the reader walk the fields before it.
  const std::string three = cases[1].bytes;
  const std::string line = "0 f / GRIB2 S7 V11\n";
  HeaderReader hr(fx.write(three), fx.write(line + line + line, "test.hdr"));
  EXPECT_EQ(cases[1].fields, fieldValues(scanFile(hr.gf, "rrrr")));
}
