// Every field of the real GRIB files, and of fixtures written by ecCodes, read as ecCodes reads it:
// reference date, forecast time, level, grid size, corners and middle column, every value within
// half the packing precision (the cells of thinned rows read between the two points that ecCodes
// places either side of each column's longitude). GribFields prints the fields; grib_oracle.py
// reads the same file with ecCodes and compares.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"

namespace {

const std::string kTests = std::string(ZOL_TEST_DATA) + "/../grid/";
const std::string kFields = std::string(ZOL_BINARY_DIR) + "/tests/GribFields";

bool haveEccodes() {
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import eccodes, numpy' 2>/dev/null", &status);
  return status == 0;
}

// The oracle's report for one file; empty when it agrees.
std::string disagreements(const std::string& path) {
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + kTests + "grib_oracle.py " + kFields +
                                            " '" + path + "' 2>&1",
                                        &status);
  return status == 0 ? std::string() : out;
}

// Writes the fixtures of grib_fixtures.py (ecCodes) into dir; answers the names of the files, one a
// line, or what the script said when it failed.
std::string writeFixtures(const ZOLTest::TempDir& dir, int& status) {
  return ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + kTests + "grib_fixtures.py " + dir.path() + " 2>&1",
                             &status);
}

#define ZOL_REQUIRE_ECCODES() \
  if (!haveEccodes()) GTEST_SKIP() << "python3-eccodes not installed"

}  // namespace

TEST(GribFileEccodes, RealFiles) {
  ZOL_REQUIRE_ECCODES();
  const char* files[] = {"eta.grb",
                         "ngm.grb",
                         "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib",
                         "regular_latlon_surface.grib1",
                         "regular_latlon_surface.grib2",
                         "reduced_latlon_surface.grib2",
                         "safrica.grib2",
                         "scanning_mode.grib2",
                         "scanning_mode_with_bitmap.grib2"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    std::string path = ZOLTest::sharedData(std::string("grib/") + name);
    if (path.empty()) GTEST_SKIP() << "sample data not found: ../shared/data/grib/" << name;
    EXPECT_EQ("", disagreements(path));
  }
}

TEST(GribFileEccodes, FixturesWrittenByEccodes) {
  ZOL_REQUIRE_ECCODES();
  ZOLTest::TempDir dir;
  int status = -1;
  std::string names = writeFixtures(dir, status);
  ASSERT_EQ(0, status) << names;
  std::istringstream in(names);
  std::string name;
  int count = 0;
  while (std::getline(in, name)) {
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ("", disagreements(dir.file(name)));
    count++;
  }
  EXPECT_GT(count, 0) << "the fixture script wrote no file";
}

// A JPEG 2000 code stream whose image (its size header) is not the field's number of values is
// refused before it is decoded, and the field given described without values: here the grid and
// the number of values claim one row more.
TEST(GribFileEccodes, JpegStreamOfAnotherSizeIsRefused) {
  ZOL_REQUIRE_ECCODES();
  ZOLTest::TempDir dir;
  int status = -1;
  std::string names = writeFixtures(dir, status);
  ASSERT_EQ(0, status) << names;
  std::string bytes = ZOLTest::readFile(dir.file("pack_jpeg.grib2"));
  ASSERT_GT(bytes.size(), 16u);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v = (v << 8) | (unsigned char)bytes[at + k];
    return v;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 3; k >= 0; k--, v >>= 8) bytes[at + k] = char(v & 0xff);
  };
  uint32_t nx = 0;
  for (size_t off = 16; off + 5 <= bytes.size() && bytes.compare(off, 4, "7777") != 0; off += u32(off)) {
    int num = (unsigned char)bytes[off + 4];
    if (num == 3) {
      nx = u32(off + 30);
      put32(off + 34, u32(off + 34) + 1);  // Ny
      put32(off + 6, u32(off + 6) + nx);   // number of data points
    }
    if (num == 5) put32(off + 5, u32(off + 5) + nx);  // number of values
  }
  ASSERT_GT(nx, 0u);
  std::string path = dir.file("wrong_size.grib2");
  ASSERT_TRUE(ZOLTest::writeFile(path, bytes));
  std::string out = ZOLTest::runCapture(kFields + " " + path + " 2>&1", &status);
  EXPECT_NE(std::string::npos, out.find("field 0")) << out;
  EXPECT_NE(std::string::npos, out.find("novalues")) << out;
  EXPECT_EQ(std::string::npos, out.find("\nvalues\n")) << out;
  EXPECT_NE(std::string::npos, out.find("GRIB message at 0: GRIB2 data section of template 40 cannot hold its")) << out;
}

// Edition 1 messages that ecCodes writes on the predefined grids 21 to 26 and 61 to 64, without a
// grid section: its packed values, laid out row by row from the south with single-value pole rows,
// are the reader's cells (grib_predefined.py).
TEST(GribFileEccodes, PredefinedGridsWithPoleRows) {
  ZOL_REQUIRE_ECCODES();
  ZOLTest::TempDir dir;
  int status = -1;
  std::string out = ZOLTest::runCapture(
      std::string(ZOLTest::kPython) + " " + kTests + "grib_predefined.py " + kFields + " " + dir.path() + " 2>&1",
      &status);
  EXPECT_EQ(0, status) << out;
}

namespace {

// Writes the Mercator fixtures of one group of grib_mercator.py (ecCodes) into dir; answers their
// names, one a line.
std::string writeMercatorFixtures(const ZOLTest::TempDir& dir, int& status, const char* group = "meridian") {
  return ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + kTests + "grib_mercator.py " + dir.path() + " " +
                                 group + " 2>/dev/null",
                             &status);
}

// Reads each Mercator fixture of the group whose name holds `part` (or, with `part` null, each that
// does not hold `other`) and checks every point against its .pos file: within a thousandth of a
// degree (or what the file says) of where ecCodes (or PROJ) puts it, and the columns that go once
// round the earth those the file names, and each point is found again in its row. Answers the
// number of fixtures checked.
int checkMercatorPoints(const char* part, const char* other, const char* group = "meridian") {
  ZOLTest::TempDir dir;
  int status = -1;
  std::string names = writeMercatorFixtures(dir, status, group);
  EXPECT_EQ(0, status) << names;
  std::istringstream in(names);
  std::string name;
  int count = 0;
  while (std::getline(in, name)) {
    if (name.empty() || (part && name.find(part) == std::string::npos) ||
        (!part && other && name.find(other) != std::string::npos))
      continue;
    SCOPED_TRACE(name);
    count++;
    std::ifstream pos(dir.file(name + ".pos"));
    int nx = 0, ny = 0, turn = -1;
    std::string head;
    std::getline(pos, head);
    std::istringstream headIn(head);
    double tol = 1e-3;
    if (!(headIn >> nx >> ny >> turn)) {
      ADD_FAILURE() << "no positions";
      continue;
    }
    headIn >> tol;
    ZOL::GribFile gf(dir.file(name).c_str());
    ZOL::Grid g;
    if (gf.read(g) != 1 || g.getNx() != nx || g.getNy() != ny) {
      ADD_FAILURE() << "not read as " << nx << " x " << ny;
      continue;
    }
    EXPECT_EQ(turn, g.getDomainRef().turnColumns());
    int bad = 0;
    for (int y = 0; y < ny; y++) {
      for (int x = 0; x < nx; x++) {
        double lat = 0, lon = 0;
        pos >> lat >> lon;
        ZOL::EarthPoint e;
        g.tran(ZOL::GridPoint(float(x), float(y)), e);
        double dlon = std::remainder(e.lon - lon, 360.0);
        if (!pos || !(std::fabs(e.lat - lat) <= tol && std::fabs(dlon) <= tol)) {
          if (bad++ < 3)
            ADD_FAILURE() << "column " << x << " row " << y << " at " << e.lat << " " << e.lon << ", expected " << lat
                          << " " << lon;
        }
        // The point is found again in its row (its column may lie a turn away on a grid round the
        // earth).
        ZOL::GridPoint back;
        g.tran(e, back);
        if (!(std::fabs(back.gy - y) <= 0.01) && bad++ < 3)
          ADD_FAILURE() << "column " << x << " row " << y << " found again in row " << back.gy;
      }
    }
    EXPECT_EQ(0, bad) << "points misplaced";
  }
  return count;
}

}  // namespace

// Mercator grids whose last longitude lies on, or within a millidegree of, the first one's meridian
// (grib_mercator.py), in both editions, scanning east and west: Di along the latitude of true
// scale, on the sphere or ellipsoid the message names, tells a grid once round the earth from one
// that runs from its first longitude to its last, at the edges of a tenth of a column either side
// of the turn; a grid of one column stays on its meridian.
TEST(GribFileEccodes, MercatorOnTheFirstMeridianGoesRoundOnlyWhenDiMakesTheTurn) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_GT(checkMercatorPoints(nullptr, "oblate_rows"), 60) << "the fixture script wrote too few files";
}

// Mercator grids on an ellipsoid (edition 1's IAU 1965 flag, edition 2's WGS84): their rows lie Dj
// apart on the ellipsoid's own plane, which the sphere's puts up to 0.02 degrees away between the
// same first and last rows.
TEST(GribFileEccodes, MercatorRowsOnAnEllipsoid) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_EQ(4, checkMercatorPoints("oblate_rows", nullptr));
}

// Mercator grids whose last longitude is the first's (grib_mercator.py, group "rounded"). Di is
// stored rounded (edition 1 in whole metres, edition 2 in millimetres), and over thousands of
// columns the rounding alone misses the turn by more than a tenth of a step: a global
// grid of 3600 columns on the IAU 1965 ellipsoid at 60 N, Di 5581.571 m written 5582, is 0.277 of
// a step past the turn in 3599 steps. Such grids go round, in both editions, on a sphere and an
// ellipsoid, in nx - 1 steps (the last column on the first one's meridian) or nx columns (which
// then go round as a raster), their columns dividing the turn. A few metres more or less is more
// than the rounding: the grid does not go round and its columns stand Di apart. So do those of
// 360 columns on the sphere of 6371.229 km from 10 E to 10 E whose steps miss the turn by 0.12 or
// 0.30 of a step, which had been refused as having no width; within a tenth of a step they go
// round, Di apart.
TEST(GribFileEccodes, MercatorOnTheFirstMeridianAllowsForTheRoundingOfDi) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_EQ(48, checkMercatorPoints(nullptr, nullptr, "rounded"));
}

// Mercator grids whose columns make the turn only on the earth the message names (group "earth"):
// edition 2's axes given in kilometres (shape 3) and a radius given with a scale factor (shape 1),
// 90 columns round the earth at 30 N; edition 1's IAU 1965 ellipsoid, 50 columns at 45 N within
// 15 to 25 m of the edge of a turn, over and under it.
TEST(GribFileEccodes, MercatorOnTheEarthTheMessageNames) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_EQ(6, checkMercatorPoints(nullptr, nullptr, "earth"));
}

// Rows whose last latitude is written as the first's (10 N, rows 10 m apart; group "rows"), in
// both editions, stored north to south and south to north: they stand Dj apart from the first in
// the scanning direction, the first row at 10 N.
TEST(GribFileEccodes, MercatorRowsOnTheFirstLatitudeRunInTheScanningDirection) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_EQ(4, checkMercatorPoints(nullptr, nullptr, "rows"));
}

// Edition 2 Mercator grids of 100,000 columns whose last longitude is the first's (330 E), along
// the equator of the sphere of 6371.229 km (group "millimetre"), scanning east and west: Di is
// stored in millimetres, and its rounding is worth half a millimetre a step, 50 m over the columns.
// Di 400.315 m misses the turn by 112.4 m, more than that and a tenth of a step: the grid does not
// go round, its columns Di apart as ecCodes puts them (a whole millimetre a step would take it
// round). Di 400.316 m misses it by 12.4 m and goes round, Di 400.314 m by 212.4 m and does not.
TEST(GribFileEccodes, MercatorOfAHundredThousandColumnsAllowsHalfAMillimetreAStep) {
  ZOL_REQUIRE_ECCODES();
  EXPECT_EQ(6, checkMercatorPoints(nullptr, nullptr, "millimetre"));
}

// Mercator grids whose last longitude is the first's, or whose last latitude is the first's (rows
// 10 m apart, the same latitude in millidegrees; in edition 2 written so), with Di or Dj missing
// (all ones): nothing tells how far the columns or rows stand apart, and the field is passed over
// with a warning rather than placed without width or height. With the increment present, it is
// read.
TEST(GribFileEccodes, MercatorWithoutWidthOrHeightNeedsItsIncrement) {
  ZOL_REQUIRE_ECCODES();
  ZOLTest::TempDir dir;
  int status = -1;
  std::string names = writeMercatorFixtures(dir, status);
  ASSERT_EQ(0, status) << names;
  struct Case {
    const char* file;
    bool rows;  // Dj (and in edition 2 the last latitude made the first's), else Di
    const char* size;
    const char* said;
  };
  const Case cases[] = {
      {"ring_outside_wide.grib1", false, "size 41 3", "Mercator grid of 41 columns from longitude"},
      {"ring_outside_wide.grib2", false, "size 41 3", "Mercator grid of 41 columns from longitude"},
      {"ten_metres.grib1", true, "size 10 3", "Mercator grid of 3 rows from latitude -10 to -10 has no height"},
      {"ten_metres.grib2", true, "size 10 3", "Mercator grid of 3 rows from latitude -10 to -10 has no height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool edition1 = std::string(c.file).back() == '1';
    std::string bytes = ZOLTest::readFile(dir.file(c.file));
    ASSERT_GT(bytes.size(), 100u);
    auto un = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int k = 0; k < n; k++) v = (v << 8) | (unsigned char)bytes[at + k];
      return v;
    };
    // The grid section's first octet.
    size_t gds = 0;
    if (edition1) {
      gds = 8 + un(8, 3);
    } else {
      for (size_t off = 16; off + 5 <= bytes.size() && !gds; off += un(off, 4))
        if ((unsigned char)bytes[off + 4] == 3) gds = off;
    }
    ASSERT_GT(gds, 0u);
    // Di: octets 29-31 of the edition 1 section, 65-68 of the edition 2 one; Dj the next.
    const int width = edition1 ? 3 : 4;
    const size_t inc = gds + (edition1 ? 28 : 64) + (c.rows ? width : 0);
    ASSERT_NE(0u, un(inc, width));
    if (c.rows && !edition1) bytes.replace(gds + 51, 4, bytes, gds + 38, 4);  // La2 := La1
    if (c.rows && edition1) {
      ASSERT_EQ(un(gds + 10, 3), un(gds + 17, 3)) << "La2 is not La1";
    }
    std::string path = dir.file(std::string("flat_") + c.file);
    ASSERT_TRUE(ZOLTest::writeFile(path, bytes));
    std::string out = ZOLTest::runCapture(kFields + " " + path + " 2>&1", &status);
    EXPECT_NE(std::string::npos, out.find(c.size)) << out;
    EXPECT_EQ(std::string::npos, out.find("has no")) << out;
    for (int k = 0; k < width; k++) bytes[inc + k] = char(0xff);
    ASSERT_TRUE(ZOLTest::writeFile(path, bytes));
    out = ZOLTest::runCapture(kFields + " " + path + " 2>&1", &status);
    EXPECT_EQ(std::string::npos, out.find(c.size)) << out;
    EXPECT_NE(std::string::npos, out.find(c.said)) << out;
    EXPECT_NE(std::string::npos, out.find(c.rows ? "has no height" : "has no width")) << out;
  }
}

// Bit map 254 after a grid section repeated in the message (the same grid of 6 points), in the
// second field and in the third after a second field that took it too: ecCodes spreads the values
// over the bit map defined in the first field, and so does the reader.
TEST(GribFileEccodes, BitMap254AfterARepeatedGridSection) {
  ZOL_REQUIRE_ECCODES();
  using namespace GribBuild;
  const Bytes grid = gds0(3, 2, 50, 10, 49, 12, 0);
  auto field = [](int num, const Bytes& bitmap, const std::vector<uint32_t>& v) {
    return std::vector<Bytes>{pds(0, num, 6 * num), drs0(uint32_t(v.size()), 0.0f, 0, 0, 8), bitmap, ds(bits(v, 8))};
  };
  auto message = [](const std::vector<std::vector<Bytes>>& parts) {
    std::vector<Bytes> s = {ids()};
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    return text(grib2(s));
  };
  const std::string bytes =
      message({{grid}, field(0, bms(0, {0xf8}), {1, 2, 3, 4, 5}), {grid},
               field(1, bms(254), {125, 126, 127, 128, 129})}) +
      message({{grid}, field(0, bms(0, {0xb4}), {1, 2, 3, 4}), field(1, bms(254), {5, 6, 7, 8}), {grid},
               field(2, bms(254), {9, 10, 11, 12})});
  ZOLTest::TempDir dir;
  const std::string path = dir.file("bitmap_254.grib2");
  ASSERT_TRUE(ZOLTest::writeFile(path, bytes));
  EXPECT_EQ("", disagreements(path));
}
