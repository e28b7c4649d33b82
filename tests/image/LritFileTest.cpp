// LRIT segment reader: the header records laid out octet by octet as the format publishes them, the
// geostationary-view domain checked against PROJ, raw 8- and 16-bit data, JPEG data of 8 bits
// (encoded and decoded independently by PIL) and 12 bits, and the files that must not pass as good.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Const.h"
#include "base/Date.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/JpegDecoder.h"
#include "image/JpegEncoder.h"
#include "image/LritFile.h"
#include "support/LritBuilder.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::JpegEncoder;
using ZOL::LritFile;
using ZOLTest::rowsOf;
using ZOLTest::writeOver;
using namespace ZOLTest::Lrit;

namespace {

struct Reader {
  ZOLTest::TempDir dir;
  LritFile lrit;
  Image img;
  int read(const std::string& bytes, const char* name = "seg001") {
    std::string path = dir.file(name);
    if (!ZOLTest::writeFile(path, bytes) || !lrit.open(path.c_str())) return -1;
    int r = lrit.read(img);
    lrit.close();
    return r;
  }
};

// Latitude and longitude of a plane point of the geostationary view through PROJ: the plane holds the
// viewing angle times the satellite's distance (421.641 hundred km); PROJ's holds it times the height
// above the equator.
bool projGeos(double lon0, double x, double y, double& lat, double& lon) {
  const double a = 6378136.8, b = 6356752.0, h = 42164100.0 - a;
  char args[200];
  std::snprintf(args, sizeof args, "-I +proj=geos +h=%.1f +lon_0=%.6f +a=%.1f +b=%.1f -f %%.6f", h, lon0, a, b);
  return ZOLTest::runProj(args, x / 421.641 * h, y / 421.641 * h, lon, lat);
}

// Raw 8-bit segment of the given navigation with a small ramp. Its segment identification record
// (left out when `record` is false) gives the first line of segments of equal height.
std::string navSegment(int32_t cfac, int32_t lfac, int seg, int nseg, int cols, int rows, int32_t coff, int32_t loff,
                       const std::string& name = "GEOS(140.7)", bool record = true) {
  return segment(structure(8, cols, rows, 0) + navigation(name, cfac, lfac, coff, loff) +
                     (record ? segmentId(seg, nseg, (seg - 1) * rows + 1) : std::string()),
                 ramp(cols, rows));
}

// The warning for a segment whose line factor has the reversed sign.
std::string unplaced(int32_t lfac, const std::string& file) {
  return "LritFile: line factor " + std::to_string(lfac) +
         " departs from the standard sign: the image is not placed: " + file + "\n";
}

// The segment with the LFAC of its navigation record replaced: the records walked by their lengths up
// to the primary header's total header length.
std::string withLineFactor(std::string bytes, int32_t lfac) {
  auto u = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
  };
  size_t end = u(4, 4);
  for (size_t pos = 0; pos + 3 <= end && pos + 3 <= bytes.size();) {
    size_t n = u(pos + 1, 2);
    if (n < 3) break;
    if (uint8_t(bytes[pos]) == 2 && pos + 3 + 40 <= bytes.size()) {
      bytes.replace(pos + 3 + 36, 4, be32(uint32_t(lfac)));
      break;
    }
    pos += n;
  }
  return bytes;
}

}  // namespace

TEST(LritFile, ReadsTheHeaderRecordsAndRawPixels) {
  Reader r;
  std::string data = ramp(7, 3);
  std::string bytes = segment(structure(8, 7, 3, 0) + navigation("GEOS(140.7)", 40932549, 40932549, 3, 1500) +
                                  record(3, "$HALFTONE:=8\n") + annotation("Test\tsegment\r\n") +
                                  timeStamp(18262, 43200000) + segmentId(2, 10, 300) + record(7, std::string(4, '\0')),
                              data);
  ASSERT_EQ(r.read(bytes), 1);
  const LritFile& f = r.lrit;
  EXPECT_EQ(f.getHeaderLength(), int(bytes.size() - data.size()));
  EXPECT_EQ(f.getBitsPixel(), 8);
  EXPECT_EQ(f.getColumns(), 7);
  EXPECT_EQ(f.getLines(), 3);
  EXPECT_EQ(f.getCompression(), 0);
  EXPECT_EQ(f.getSegment(), 2);
  EXPECT_EQ(f.getSegmentCount(), 10);
  EXPECT_EQ(f.getSegmentLine(), 300);
  EXPECT_EQ(f.getCfac(), 40932549);
  EXPECT_EQ(f.getLoff(), 1500);
  EXPECT_STREQ(f.getProjName(), "GEOS(140.7)                     ");
  // Days since 1958-01-01 and milliseconds of the day: 2008-01-01 12:00:00.
  ZOL::Date d = r.img.getDate();
  EXPECT_EQ(d.year, 2008);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.hour, 12);
  EXPECT_EQ(d.min, 0);
  EXPECT_FLOAT_EQ(d.sec, 0.0f);
  EXPECT_NE(std::string(r.img.getDatim()), "");
  EXPECT_EQ(r.img.getWidth(), 7);
  EXPECT_EQ(r.img.getHeight(), 3);
  EXPECT_EQ(r.img.getBytesLine(), 7);
  EXPECT_EQ(rowsOf(r.img), data);
  EXPECT_EQ(r.img.getDomainVal().plon, 140.7f);
  // Control characters inside become blanks, those at the end go.
  EXPECT_STREQ(r.img.getInfo(), "Test segment");
}

TEST(LritFile, NavigationGivesTheGeostationaryViewOfTheSegment) {
  ZOL_REQUIRE_TOOL("proj");
  // dx = 2^16 / CFAC radians-in-degrees times DRC times the satellite distance.
  const double dx = 65536.0 / 40932549.0 * double(ZOL::Const::DRC) * double(421.641f);
  EXPECT_NEAR(dx, 0.01178, 0.00001);
  struct Case {
    int32_t cfac, lfac;
    int seg, nseg, cols, rows;
    int32_t coff, loff;
    int xdir, ydir;
    double x, y;  // the segment's centre in the plane
    bool record;  // with a segment identification record
    const char* why;
  };
  // Columns and lines count from 1: the middle column of 20 is 10.5. With the record, the centre line
  // is the first line and (rows - 1) / 2 below it.
  const Case cases[] = {
      {40932549, 40932549, 3, 10, 20, 1375, 10, 5500, 1, 1, (10.5 - 10) * dx, (5500 - (2751 + 687)) * dx, true,
       "segment 3 of 10: first line 2751, centre line 2751 + 687"},
      {-40932549, 40932549, 1, 4, 20, 100, 25, 200, -1, 1, (10.5 - 25) * -dx, (200 - 50.5) * dx, true,
       "negative CFAC: columns numbered westwards, same cell size"},
      {40932549, 40932549, 3, 10, 20, 1375, 10, 1000, 1, 1, (10.5 - 10) * dx, (1000 - (1 + 687)) * dx, false,
       "no segment record: the whole image, from line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_EQ(r.read(navSegment(c.cfac, c.lfac, c.seg, c.nseg, c.cols, c.rows, c.coff, c.loff, "GEOS(140.7)", c.record)),
              1);
    EXPECT_EQ(r.lrit.getXdir(), c.xdir);
    EXPECT_EQ(r.lrit.getYdir(), c.ydir);
    ZOL::DomainVal dv = r.img.getDomainVal();
    EXPECT_EQ(dv.proj, ZOL::DomainVal::SAT);
    EXPECT_EQ(dv.plat, 0.0f);
    EXPECT_FLOAT_EQ(dv.plon, 140.7f);
    EXPECT_FLOAT_EQ(dv.param[0], 421.641f);
    EXPECT_FLOAT_EQ(dv.param[1], 1.0f);
    EXPECT_TRUE(dv.ellipse);
    EXPECT_NEAR(dv.dx, dx, 1e-6);
    EXPECT_NEAR(dv.dy, dx, 1e-6);
    EXPECT_EQ(dv.nx, c.cols);
    EXPECT_EQ(dv.ny, c.rows);
    double lat = 0, lon = 0;
    ASSERT_TRUE(projGeos(140.7, c.x, c.y, lat, lon));
    EXPECT_NEAR(dv.clat, lat, 0.002);
    EXPECT_NEAR(dv.clon, lon, 0.002);
  }
}

// The real segments are 309, 309, 308 and 308 lines high; their identification records give the
// first lines 1, 310, 619 and 927. As they are (LFAC -8170135) they get no map position, each with its
// warning. With the sign of their LFAC turned to the standard one, each segment's centre lies
// (lines - 1) / 2 below its first line, where the segment number alone (lines x (number - 0.5)) would
// put the last two 2.5 lines off; segments above the equator's line LOFF 1010 lie north of it.
TEST(LritFile, TheCentreOfUnequalSegmentsComesFromTheirFirstLine) {
  ZOL_REQUIRE_SHARED(first, "lrit/IMG_ENH_01_VIS_20120101_000920_01.lrit");
  ZOL_REQUIRE_TOOL("proj");
  const double dy = 65536.0 / 8170135.0 * double(ZOL::Const::DRC) * double(421.641f);
  struct Case {
    int number, lines, firstLine;
    double centreLine;
  };
  const Case cases[] = {{1, 309, 1, 155}, {2, 309, 310, 464}, {3, 308, 619, 772.5}, {4, 308, 927, 1080.5}};
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::string path = ZOLTest::sharedData("lrit/IMG_ENH_01_VIS_20120101_000920_0" + std::to_string(c.number) + ".lrit");
    LritFile lrit(path.c_str());
    Image img;
    std::string err = ZOLTest::captureStderr([&] { ASSERT_EQ(lrit.read(img), 1); });
    EXPECT_EQ(lrit.getSegment(), c.number);
    EXPECT_EQ(lrit.getLines(), c.lines);
    EXPECT_EQ(lrit.getSegmentLine(), c.firstLine);
    EXPECT_EQ(lrit.getLfac(), -8170135);
    EXPECT_EQ(img.getDomainVal().proj, -9999);
    EXPECT_EQ(err, unplaced(-8170135, path));

    std::string standard = dir.file("seg" + std::to_string(c.number));
    ASSERT_TRUE(ZOLTest::writeFile(standard, withLineFactor(ZOLTest::readFile(path), 8170135)));
    LritFile turned(standard.c_str());
    ASSERT_EQ(turned.read(img), 1);
    // GEOS(128.2), COFF 773, LOFF 1010; the middle of 1547 columns is column 774.
    ZOL::DomainVal dv = img.getDomainVal();
    ASSERT_EQ(dv.proj, ZOL::DomainVal::SAT);
    double lat = 0, lon = 0;
    ASSERT_TRUE(projGeos(128.2, (774 - 773) * dy, (1010 - c.centreLine) * dy, lat, lon));
    EXPECT_EQ(lat > 0.0, c.centreLine < 1010);
    EXPECT_NEAR(dv.clat, lat, 0.002);
    EXPECT_NEAR(dv.clon, lon, 0.002);
  }
}

// A pair of built segments of each sign of LFAC, read through one reader as a program reads the
// segments of an image: the standard sign places them, the first north of the second; the reversed
// sign places neither and says why once, naming the first. Each reader tells its own segment.
TEST(LritFile, AReversedLineFactorLeavesTheSegmentsUnplaced) {
  struct Case {
    int32_t lfac;
    bool placed;
    const char* why;
  };
  const Case cases[] = {
      {2945438, true, "the standard sign"},
      {-2945438, false, "the reversed sign"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string names[2];
    for (int k = 0; k < 2; k++) {
      names[k] = dir.file("pair00" + std::to_string(k + 1));
      ASSERT_TRUE(ZOLTest::writeFile(names[k], navSegment(2945438, c.lfac, k + 1, 2, 40, 10, 20, 10, "GEOS(128.2)")));
    }
    LritFile lrit;
    Image img[2];
    std::string err = ZOLTest::captureStderr([&] {
      for (int k = 0; k < 2; k++) {
        ASSERT_EQ(lrit.open(names[k].c_str()), 1);
        ASSERT_EQ(lrit.read(img[k]), 1);
        lrit.close();
      }
    });
    for (int k = 0; k < 2; k++) {
      EXPECT_EQ(img[k].getWidth(), 40);
      EXPECT_EQ(img[k].getHeight(), 10);
      EXPECT_EQ(rowsOf(img[k]), ramp(40, 10)) << "the pixels stay in file order";
      EXPECT_EQ(img[k].getDomainVal().proj, c.placed ? ZOL::DomainVal::SAT : -9999);
    }
    if (c.placed) {
      EXPECT_EQ(err, "");
      EXPECT_GT(img[0].getDomainVal().clat, 0.0f);
      EXPECT_LT(img[1].getDomainVal().clat, 0.0f);
    } else {
      EXPECT_EQ(err, unplaced(-2945438, names[0]));
      for (const std::string& name : names) {
        LritFile alone(name.c_str());
        Image one;
        EXPECT_EQ(ZOLTest::captureStderr([&] { alone.read(one); }), unplaced(-2945438, name));
        EXPECT_EQ(one.getDomainVal().proj, -9999);
      }
    }
  }
}

// The full disc as a COMS ground station lays it out: 2200 x 2200 pixels in ten segments of 220 lines,
// CFAC 8170135 and COFF = LOFF = 1099 in every segment. With the standard sign each segment lies where
// its lines are (the first five north of the equator, the last five south, the first checked against
// PROJ); with the reversed sign no segment gets a position, each with its warning.
TEST(LritFile, TheSegmentsOfAFullDiscByTheSignOfTheirLineFactor) {
  ZOL_REQUIRE_TOOL("proj");
  const double d = 65536.0 / 8170135.0 * double(ZOL::Const::DRC) * double(421.641f);
  for (int32_t lfac : {8170135, -8170135}) {
    SCOPED_TRACE(lfac);
    for (int k = 1; k <= 10; k++) {
      SCOPED_TRACE(k);
      Reader r;
      std::string err;
      err = ZOLTest::captureStderr(
          [&] { ASSERT_EQ(r.read(navSegment(8170135, lfac, k, 10, 2200, 220, 1099, 1099, "GEOS(128.2)")), 1); });
      ZOL::DomainVal dv = r.img.getDomainVal();
      if (lfac < 0) {
        EXPECT_EQ(dv.proj, -9999);
        EXPECT_EQ(err, unplaced(-8170135, r.dir.file("seg001")));
        continue;
      }
      EXPECT_EQ(err, "");
      ASSERT_EQ(dv.proj, ZOL::DomainVal::SAT);
      if (k <= 5) {
        EXPECT_GT(dv.clat, 0.0f);
      } else {
        EXPECT_LT(dv.clat, 0.0f);
      }
      if (k == 1) {
        // Its centre line 110.5: 988.5 lines north of LOFF; its middle column 1100.5: 1.5 columns
        // east of COFF.
        double lat = 0, lon = 0;
        ASSERT_TRUE(projGeos(128.2, (1100.5 - 1099) * d, (1099 - 110.5) * d, lat, lon));
        EXPECT_NEAR(dv.clat, lat, 0.002);
        EXPECT_NEAR(dv.clon, lon, 0.002);
      }
    }
  }
}

namespace {

// The earth point of a fractional pixel (column, row) of an image, through its domain.
void where(Image& img, double gx, double gy, double& lat, double& lon) {
  ZOL::GridPoint g(static_cast<float>(gx), static_cast<float>(gy));
  ZOL::EarthPoint e;
  img.tran(g, e);
  lat = e.lat;
  lon = e.lon;
}

// Where the standard's scaling functions put column c and line l (both counted from 1), through PROJ:
// c = COFF + x CFAC / 2^16 with x the viewing angle east, l = LOFF + y LFAC / 2^16 with y the angle
// south, in degrees.
bool projPixel(double lon0, int32_t cfac, int32_t lfac, int32_t coff, int32_t loff, double c, double l, double& lat,
               double& lon) {
  const double toPlane = double(ZOL::Const::DRC) * 421.641;
  return projGeos(lon0, (c - coff) * 65536.0 / cfac * toPlane, -(l - loff) * 65536.0 / lfac * toPlane, lat, lon);
}

// The corners, the middle and the pixel (199, 199) of a 400 x 400 image, as fractional pixels.
const double kSpots[][2] = {{0, 0}, {399, 0}, {0, 399}, {399, 399}, {199.5, 199.5}, {199, 199}};

}  // namespace

// A file without a segment identification record holds the whole image, its first line line 1; one
// with the record starts at the line the record gives. A 400 x 300 image at 128.2 E with COFF 200 and
// LOFF 150 has column 200, line 150 (the pixel (199, 149)) at the sub-satellite point, 0 N 128.2 E by
// PROJ; the same rows as segment 2 from line 151 lie 150 lines further south. Every spot is where
// PROJ puts its column and line, whatever the sign of CFAC (a negative one turns the rows round).
TEST(LritFile, AnImageWithoutASegmentRecordStartsAtLineOne) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    int32_t cfac;
    int firstLine;  // 0: no segment record
    const char* why;
  };
  const Case cases[] = {
      {10233128, 0, "no record: the whole image"},
      {10233128, 1, "a record of segment 1 from line 1: the same place"},
      {10233128, 151, "a record from line 151: 150 lines south"},
      {-10233128, 0, "no record, columns numbered westwards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    std::string records = structure(8, 400, 300, 0) + navigation("GEOS(128.2)", c.cfac, 10233128, 200, 150) +
                          (c.firstLine > 0 ? segmentId(c.firstLine == 1 ? 1 : 2, 2, c.firstLine) : std::string());
    ASSERT_EQ(r.read(segment(records, ramp(400, 300))), 1);
    EXPECT_EQ(r.lrit.hasSegmentRecord(), c.firstLine > 0);
    const int first = c.firstLine > 0 ? c.firstLine : 1;
    EXPECT_EQ(r.lrit.getFirstLine(), first);
    ASSERT_EQ(r.img.getDomainVal().proj, ZOL::DomainVal::SAT);
    double lat = 0, lon = 0;
    if (first == 1) {
      // Column 200 is the pixel 199 of a row west to east, and of a row turned round the pixel 200.
      where(r.img, c.cfac > 0 ? 199 : 200, 149, lat, lon);
      EXPECT_NEAR(lat, 0.0, 0.002);
      EXPECT_NEAR(lon, 128.2, 0.002);
    }
    const double spots[][2] = {{0, 0}, {399, 0}, {0, 299}, {399, 299}, {199, 149}, {120, 40}};
    for (const auto& spot : spots) {
      SCOPED_TRACE(std::to_string(spot[0]) + ", " + std::to_string(spot[1]));
      double column = c.cfac > 0 ? spot[0] + 1 : 400 - spot[0];
      double want[2] = {0, 0};
      ASSERT_TRUE(projPixel(128.2, c.cfac, 10233128, 200, 150, column, first + spot[1], want[0], want[1]));
      where(r.img, spot[0], spot[1], lat, lon);
      EXPECT_NEAR(lat, want[0], 0.002);
      EXPECT_NEAR(lon, want[1], 0.002);
    }
  }
}

// A 400 x 400 first segment of CFAC = LFAC = 10233128 and LOFF 1100 at 128.2 E: every pixel lies where
// the scaling functions put it, for a COFF at the segment's west edge, its middle and its east edge.
// PROJ (+proj=geos +h=35785831 +lon_0=128.2 +sweep=y +ellps=WGS84) puts column 200, line 200 at
// 137.454 E 36.169 N for COFF 0, at 128.2 E for COFF 200 and at 118.946 E for COFF 400.
TEST(LritFile, EveryPixelLiesWhereTheScalingFunctionsPutIt) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    int32_t coff;
    double lon, lat;  // of column 200, line 200: the pixel (199, 199)
    const char* why;
  };
  const Case cases[] = {
      {0, 137.454, 36.169, "COFF 0: the segment lies east of the sub-satellite point"},
      {200, 128.2, 36.076, "COFF ncol / 2"},
      {400, 118.946, 36.169, "COFF ncol: the segment lies west"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_EQ(r.read(navSegment(10233128, 10233128, 1, 4, 400, 400, c.coff, 1100, "GEOS(128.2)")), 1);
    ASSERT_EQ(r.img.getDomainVal().proj, ZOL::DomainVal::SAT);
    double lat = 0, lon = 0;
    where(r.img, 199, 199, lat, lon);
    EXPECT_NEAR(lon, c.lon, 0.002);
    EXPECT_NEAR(lat, c.lat, 0.002);
    for (const auto& spot : kSpots) {
      SCOPED_TRACE(std::to_string(spot[0]) + ", " + std::to_string(spot[1]));
      double want[2] = {0, 0};
      ASSERT_TRUE(projPixel(128.2, 10233128, 10233128, c.coff, 1100, spot[0] + 1, spot[1] + 1, want[0], want[1]));
      where(r.img, spot[0], spot[1], lat, lon);
      EXPECT_NEAR(lat, want[0], 0.002);
      EXPECT_NEAR(lon, want[1], 0.002);
    }
  }
}

// A factor of 0 gives cells of no size: the segment keeps its pixels and gets no map position, with
// one warning however often one reader meets it, as a negative LFAC.
TEST(LritFile, AFactorOfZeroLeavesTheSegmentUnplaced) {
  struct Case {
    int32_t cfac, lfac;
    const char* warning;
  };
  const Case cases[] = {
      {0, 8170135, "column factor 0 gives columns of no width"},
      {8170135, 0, "line factor 0 gives lines of no height"},
      {0, 0, "column factor 0 gives columns of no width"},
      {0, -8170135, "column factor 0 gives columns of no width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    Reader r;
    std::string err = ZOLTest::captureStderr([&] {
      for (int k = 0; k < 2; k++) {
        ASSERT_EQ(r.read(navSegment(c.cfac, c.lfac, 1, 2, 40, 10, 20, 10, "GEOS(128.2)")), 1);
        EXPECT_EQ(r.img.getDomainVal().proj, -9999);
        EXPECT_EQ(rowsOf(r.img), ramp(40, 10));
      }
    });
    EXPECT_EQ(err, "LritFile: " + std::string(c.warning) + ": the image is not placed: " + r.dir.file("seg001") + "\n");
  }
}

// A factor so small that one column or line spans more than the whole earth seen from the satellite
// describes no image of it: such a segment keeps its pixels and gets no map position, with one
// warning, as a factor of 0. The earth's equator (6378.1368 km) seen from 42164.1 km spans
// 2 asin(6378.1368 / 42164.1) = 17.40099 degrees: a factor of 3766 gives cells of 65536 / 3766 =
// 17.40202 degrees, just beyond; 3767 gives 17.39740, just within, and is placed where PROJ puts it.
TEST(LritFile, AFactorWhoseCellsSpanMoreThanTheEarthLeavesTheSegmentUnplaced) {
  ZOL_REQUIRE_TOOL("proj");
  const double earth = 2 * std::asin(6378.1368 / 42164.1) * 180 / std::acos(-1.0);
  EXPECT_NEAR(LritFile::earthSeen(), earth, 1e-4);
  const std::string beyond = ", more than the earth's 17.40 degrees seen from the satellite";
  struct Case {
    int32_t cfac, lfac;
    std::string warning;  // "" for a segment placed
    const char* why;
  };
  const Case cases[] = {
      {1, 8170135, "column factor 1 gives columns 65536 degrees wide" + beyond, "CFAC 1"},
      {-1, 8170135, "column factor -1 gives columns 65536 degrees wide" + beyond, "CFAC -1"},
      {8170135, 1, "line factor 1 gives lines 65536 degrees high" + beyond, "LFAC 1"},
      {8170135, -1, "line factor -1 gives lines 65536 degrees high" + beyond, "LFAC -1: the span before the sign"},
      {3766, 3767, "column factor 3766 gives columns 17.402 degrees wide" + beyond, "CFAC just beyond"},
      {-3766, 3767, "column factor -3766 gives columns 17.402 degrees wide" + beyond, "negative CFAC just beyond"},
      {3767, 3766, "line factor 3766 gives lines 17.402 degrees high" + beyond, "LFAC just beyond"},
      {3767, -3766, "line factor -3766 gives lines 17.402 degrees high" + beyond, "negative LFAC just beyond"},
      {3767, -3767, "line factor -3767 departs from the standard sign", "negative LFAC just within: its sign"},
      {3767, 3767, "", "both just within"},
      {-3767, 3767, "", "negative CFAC just within"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.warning.empty(), 65536.0 / std::abs(double(c.cfac)) <= earth && 65536.0 / std::abs(double(c.lfac)) <= earth &&
                                     c.lfac > 0)
        << "the table agrees with the earth's span";
    Reader r;
    // Three columns and lines, the middle one at COFF and LOFF: the middle lies at the sub-satellite
    // point whatever the factors.
    std::string err = ZOLTest::captureStderr([&] {
      for (int k = 0; k < 2; k++) {
        ASSERT_EQ(r.read(navSegment(c.cfac, c.lfac, 1, 1, 3, 3, 2, 2, "GEOS(128.2)")), 1);
        std::string rows = ramp(3, 3);
        // A westward CFAC turns each row round.
        for (int y = 0; c.cfac < 0 && y < 3; y++) std::swap(rows[size_t(3 * y)], rows[size_t(3 * y + 2)]);
        EXPECT_EQ(rowsOf(r.img), rows);
      }
    });
    if (!c.warning.empty()) {
      EXPECT_EQ(err, "LritFile: " + c.warning + ": the image is not placed: " + r.dir.file("seg001") + "\n");
      EXPECT_EQ(r.img.getDomainVal().proj, -9999);
      continue;
    }
    EXPECT_EQ(err, "");
    ASSERT_EQ(r.img.getDomainVal().proj, ZOL::DomainVal::SAT);
    // The middle and points a tenth of a cell off it (1.7 degrees of view: 2,000 km and more on the
    // ground).
    for (const auto& spot : {std::pair<double, double>{1, 1}, {1.1, 1}, {1, 1.1}, {0.9, 0.9}}) {
      SCOPED_TRACE(std::to_string(spot.first) + ", " + std::to_string(spot.second));
      double column = c.cfac > 0 ? spot.first + 1 : 3 - spot.first;
      double want[2] = {0, 0}, lat = 0, lon = 0;
      ASSERT_TRUE(projPixel(128.2, c.cfac, c.lfac, 2, 2, column, spot.second + 1, want[0], want[1]));
      where(r.img, spot.first, spot.second, lat, lon);
      EXPECT_NEAR(lat, want[0], 0.002);
      EXPECT_NEAR(lon, want[1], 0.002);
    }
  }
}

// A program that reads the segments of an image twice through one reader (the header first, then the
// whole) tells each factor that leaves a segment unplaced once, whatever segments come between.
TEST(LritFile, OneReaderTellsEachUnplacedFactorOnce) {
  struct Case {
    std::vector<int32_t> lfacs;  // of segments 1, 2, ... read twice in turn
    std::vector<int> told;       // the segments named, in order
    const char* why;
  };
  const Case cases[] = {
      {{8170135, -8170135, 8170135}, {2}, "one reversed segment between two of the standard sign"},
      {{-8170135, -8170135}, {1}, "reversed segments that share their factor"},
      {{-8170135, -8170136}, {1, 2}, "two reversed factors"},
      {{-8170135, 8170135, -8170136, 8170135}, {1, 3}, "two reversed factors with others between"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::vector<std::string> names;
    for (size_t k = 0; k < c.lfacs.size(); k++) {
      names.push_back(dir.file("seg00" + std::to_string(k + 1)));
      int count = int(c.lfacs.size());
      std::string bytes = navSegment(8170135, c.lfacs[k], int(k) + 1, count, 40, 10, 20, 10, "GEOS(128.2)");
      ASSERT_TRUE(ZOLTest::writeFile(names.back(), bytes));
    }
    LritFile lrit;
    std::string err = ZOLTest::captureStderr([&] {
      for (int pass = 0; pass < 2; pass++)
        for (const std::string& name : names) {
          Image img;
          ASSERT_EQ(lrit.open(name.c_str()), 1);
          ASSERT_EQ(lrit.read(img), 1);
          lrit.close();
        }
    });
    std::string want;
    for (int k : c.told) want += unplaced(c.lfacs[size_t(k - 1)], names[size_t(k - 1)]);
    EXPECT_EQ(err, want);
  }
}

// The header records of a join's segments against its first: each segment that differs is named once
// with all that differs, and factors that differ in sign, 0 counting as a sign of its own, answer 0
// (the join is not placed: said when it still had a position).
TEST(LritFile, AJoinComparesEachSegmentWithTheFirst) {
  const std::string first = navSegment(8170135, 8170135, 1, 3, 40, 10, 20, 10, "GEOS(128.2)");
  const std::string name32 = "GEOS(128.2)" + std::string(21, 'X');
  const std::string longest =
      segment(structure(16, 65535, 10, 0) + navigation("GEOS(-179.5)" + std::string(20, 'Y'), INT32_MIN, INT32_MIN,
                                                       INT32_MIN, INT32_MIN) +
                  segmentId(255, 255, 65535),
              "");
  const std::string apart = ": the factors differ in sign: the image is not placed";
  struct Case {
    std::string first, other;
    bool placed;
    int answer;
    std::string what;  // after "LritFile: B differs from A: "; empty for no warning
    const char* why;
  };
  const Case cases[] = {
      {first, navSegment(8170135, 8170135, 2, 3, 40, 10, 20, 10, "GEOS(128.2)"), true, 1, "", "the next segment"},
      {first, navSegment(8170135, 0, 2, 3, 40, 10, 20, 10, "GEOS(128.2)"), true, 0,
       "line factor 0 against 8170135" + apart, "a line factor of 0"},
      {first, navSegment(8170135, -8170135, 2, 3, 40, 10, 20, 10, "GEOS(128.2)"), false, 0,
       "line factor -8170135 against 8170135", "a reversed line factor where the join has no position already"},
      {first, navSegment(8170135, 8170135, 2, 3, 40, 10, 20, 10, "GEOS(128.2)", false), true, 0,
       "no segment number where 2 comes next: the segments' lines do not follow on: the image is not placed",
       "no segment record: its lines are not known"},
      {first, segment(structure(8, 40, 10, 0) + segmentId(2, 3, 11), ramp(40, 10)), true, 0,
       "projection name \"\" against \"GEOS(128.2)\", column factor 0 against 8170135, line factor 0 against 8170135, "
       "column offset 0 against 20, line offset 0 against 10" + apart,
       "no navigation record"},
      {navSegment(8170135, 8170135, 1, 3, 40, 10, 20, 10, name32), longest, true, 0,
       "width 65535 against 40, bits per pixel 16 against 8, projection name \"GEOS(-179.5)" + std::string(20, 'Y') +
           "\" against \"" + name32 + "\", column factor -2147483648 against 8170135, line factor -2147483648 against "
           "8170135, column offset -2147483648 against 20, line offset -2147483648 against 10, segment number 255 "
           "where 2 comes next, first line 65535 where 11 comes next" + apart,
       "every field at its longest, in one line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string a = dir.file("A"), b = dir.file("B");
    ASSERT_TRUE(ZOLTest::writeFile(a, c.first));
    ASSERT_TRUE(ZOLTest::writeFile(b, c.other));
    LritFile one, other;
    ASSERT_EQ(one.readRecords(a.c_str()), 1);
    ASSERT_EQ(other.readRecords(b.c_str()), 1);
    int answer = -1;
    std::string err = ZOLTest::captureStderr([&] { answer = other.compareJoin(one, 1, c.placed); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(err, c.what.empty() ? "" : "LritFile: " + b + " differs from " + a + ": " + c.what + "\n");
  }
  // A file that is not a segment has no records to compare.
  ZOLTest::TempDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("P5"), "P5\n20 5\n255\n" + std::string(100, 'x')));
  LritFile foreign;
  EXPECT_EQ(foreign.readRecords(dir.file("P5").c_str()), 0);
  // The records are read for the comparison alone: what the segment's own reading says about its
  // header (here a record of length 0 that ends it) is not said again.
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("padded"), segment(structure(8, 6, 2, 0), ramp(6, 2), 5)));
  LritFile padded;
  int answer = -1;
  EXPECT_EQ(ZOLTest::captureStderr([&] { answer = padded.readRecords(dir.file("padded").c_str()); }), "");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(padded.getColumns(), 6);
  EXPECT_NE(ZOLTest::captureStderr([&] {
              padded.open(dir.file("padded").c_str());
              Image img;
              padded.read(img);
            }),
            "")
      << "the reading proper still warns";
}

namespace {

// An image data function record as ground stations write it: the channel, then the calibration.
std::string dataFunction(const std::string& channel, const std::string& calibration = "0:=0\n1:=0.5\n") {
  return record(3, (channel.empty() ? "" : "CHANNEL:=" + channel + "\n") + "$HALFTONE:=8\n" + calibration);
}

// Segment `seg` of segments of 10 lines (first line 10 (seg - 1) + 1, or `line`) with the given records
// after its navigation.
std::string joinSegment(int seg, const std::string& records, int line = -1) {
  return segment(structure(8, 40, 10, 0) + navigation("GEOS(128.2)", 8170135, 8170135, 20, 10) + records +
                     segmentId(seg, 10, line < 0 ? (seg - 1) * 10 + 1 : line),
                 ramp(40, 10));
}

}  // namespace

// The image data function of each segment against the first's (another channel measures another
// quantity: named, with the channels the records give, but the map position stays), and each
// segment's number and first line against the segment above it (a segment that does not follow on
// lies elsewhere than the join puts its rows: no position). The real segments' records begin
// "CHANNEL:=VIS\n$HALFTONE:=16\n_NAME:=VISIBLE\n".
TEST(LritFile, AJoinNamesAnotherChannelAndSegmentsThatDoNotFollowOn) {
  const std::string wv = dataFunction("WV"), vis = dataFunction("VIS");
  const std::string notPlaced = ": the segments' lines do not follow on: the image is not placed";
  struct Case {
    std::string first, previous, other;  // previous "" for none: the segments between follow on
    int place;
    int answer;
    std::string what;  // after "LritFile: B differs from A: "; empty for no warning
    const char* why;
  };
  const Case cases[] = {
      {joinSegment(1, wv), "", joinSegment(2, wv), 1, 1, "", "the same channel, the next segment"},
      {joinSegment(1, wv), "", joinSegment(5, vis), 4, 1, "image data function of channel VIS against channel WV",
       "another channel"},
      {joinSegment(1, wv), "", joinSegment(2, dataFunction("WV", "0:=0\n1:=0.6\n")), 1, 1,
       "another image data function of channel WV", "the same channel, another calibration"},
      {joinSegment(1, wv), "", joinSegment(2, dataFunction("")), 1, 1,
       "image data function without a channel against channel WV", "a record that names no channel"},
      {joinSegment(1, dataFunction("")), "", joinSegment(2, wv), 1, 1,
       "image data function of channel WV against one without a channel", "a first that names no channel"},
      {joinSegment(1, dataFunction("", "0:=1\n")), "", joinSegment(2, dataFunction("")), 1, 1,
       "another image data function", "neither names a channel"},
      {joinSegment(1, wv), "", joinSegment(2, ""), 1, 1, "no image data function where A has one", "no record"},
      {joinSegment(1, ""), "", joinSegment(2, wv), 1, 1, "an image data function where A has none",
       "a record the first lacks"},
      {joinSegment(1, ""), joinSegment(2, ""), joinSegment(3, ""), 2, 1, "", "the segment after the previous one"},
      {joinSegment(1, ""), joinSegment(2, ""), joinSegment(4, ""), 2, 0,
       "segment number 4 where 3 comes next, first line 31 where 21 comes next" + notPlaced, "one missing between"},
      {joinSegment(1, ""), joinSegment(1, ""), joinSegment(3, ""), 2, 0,
       "segment number 3 where 2 comes next, first line 21 where 11 comes next" + notPlaced,
       "after a segment given twice"},
      {joinSegment(3, ""), joinSegment(2, ""), joinSegment(1, ""), 2, 0,
       "segment number 1 where 3 comes next, first line 1 where 21 comes next" + notPlaced, "descending"},
      {joinSegment(1, ""), joinSegment(2, ""), joinSegment(3, "", 25), 2, 0, "first line 25 where 21 comes next" + notPlaced,
       "the next number, lines that leave a gap"},
      {joinSegment(1, ""), "", joinSegment(7, ""), 6, 1, "", "no previous: the segments between follow on"},
      {joinSegment(1, ""), "", joinSegment(2, ""), 5, 0,
       "segment number 2 where 6 comes next, first line 11 where 51 comes next" + notPlaced,
       "no previous, out of its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string a = dir.file("A"), p = dir.file("P"), b = dir.file("B");
    ASSERT_TRUE(ZOLTest::writeFile(a, c.first));
    ASSERT_TRUE(ZOLTest::writeFile(p, c.previous));
    ASSERT_TRUE(ZOLTest::writeFile(b, c.other));
    LritFile one, previous, other;
    ASSERT_EQ(one.readRecords(a.c_str()), 1);
    ASSERT_EQ(other.readRecords(b.c_str()), 1);
    if (!c.previous.empty()) {
      ASSERT_EQ(previous.readRecords(p.c_str()), 1);
    }
    int answer = -1;
    std::string err = ZOLTest::captureStderr(
        [&] { answer = other.compareJoin(one, c.place, true, c.previous.empty() ? nullptr : &previous); });
    EXPECT_EQ(answer, c.answer);
    std::string what = c.what;
    for (size_t at; (at = what.find(" A ")) != std::string::npos;) what.replace(at, 3, " " + a + " ");
    EXPECT_EQ(err, what.empty() ? "" : "LritFile: " + b + " differs from " + a + ": " + what + "\n");
  }
}

// The whole data function is kept, beyond the work area that holds the texts of records (the real
// records run to 4288 octets), and the channel is read from its own line only.
TEST(LritFile, TheDataFunctionIsKeptWholeAndNamesItsChannel) {
  struct Case {
    std::string text;
    const char* channel;
    const char* why;
  };
  const std::string table(4200, '7');
  const Case cases[] = {
      {"CHANNEL:=VIS\n$HALFTONE:=16\n_NAME:=VISIBLE\n" + table, "VIS", "the real records' layout"},
      {"$HALFTONE:=8\nCHANNEL:=IR1\n", "IR1", "on a later line"},
      {"$HALFTONE:=8\n_NAME:=CHANNEL:=WV\n", "", "not at the start of a line"},
      {"$HALFTONE:=8\n" + table + "\nCHANNEL:=SWIR", "SWIR", "past the work area, at the record's end"},
      {"CHANNEL:=WV 6.7\n", "WV", "up to a blank"},
      {"", "", "an empty record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string a = dir.file("A");
    ASSERT_TRUE(ZOLTest::writeFile(a, segment(structure(8, 4, 2, 0) + record(3, c.text), ramp(4, 2))));
    LritFile lrit;
    ASSERT_EQ(lrit.readRecords(a.c_str()), 1);
    EXPECT_EQ(lrit.getDataFunction().size(), int64_t(c.text.size()));
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(lrit.getDataFunction().data()), c.text.size()), c.text);
    }
    EXPECT_STREQ(lrit.getChannel().get(), c.channel);
  }
}

// One reader goes through the segments of a join in turn: a segment without an image data function
// record has none, whatever the segment before it had, read whole or for its records alone; one with
// the record after one without has its own.
TEST(LritFile, ASegmentWithoutADataFunctionKeepsNoneFromTheSegmentBefore) {
  ZOLTest::TempDir dir;
  const std::string names[] = {dir.file("a001"), dir.file("a002"), dir.file("a003")};
  ASSERT_TRUE(ZOLTest::writeFile(names[0], joinSegment(1, dataFunction("WV"))));
  ASSERT_TRUE(ZOLTest::writeFile(names[1], joinSegment(2, "")));
  ASSERT_TRUE(ZOLTest::writeFile(names[2], joinSegment(3, dataFunction("VIS"))));
  const char* channels[] = {"WV", "", "VIS"};
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "read whole" : "records alone");
    LritFile lrit;
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(k + 1);
      if (whole) {
        Image img;
        ASSERT_EQ(lrit.open(names[k].c_str()), 1);
        ASSERT_EQ(lrit.read(img), 1);
        lrit.close();
      } else {
        ASSERT_EQ(lrit.readRecords(names[k].c_str()), 1);
      }
      EXPECT_EQ(lrit.getDataFunction().empty(), k == 1);
      EXPECT_STREQ(lrit.getChannel().get(), channels[k]);
    }
  }
}

// COFF and LOFF are whole 32-bit fields: values at their ends give a centre far off the disc, read
// without overflow (the sanitizer build would stop at an int overflow here); such a segment keeps its
// size and gets no map position.
TEST(LritFile, OffsetsAtTheEndsOfTheirFields) {
  const int32_t ends[][2] = {{INT32_MIN + 16, INT32_MAX}, {INT32_MAX, INT32_MIN}};
  for (const auto& off : ends) {
    SCOPED_TRACE(off[0]);
    Reader r;
    std::string err = ZOLTest::captureStderr(
        [&] { ASSERT_EQ(r.read(navSegment(40932549, 40932549, 1, 1, 20, 4, off[0], off[1])), 1); });
    EXPECT_EQ(r.img.getWidth(), 20);
    EXPECT_EQ(r.img.getHeight(), 4);
    EXPECT_EQ(r.img.getDomainVal().proj, -9999);
    EXPECT_NE(err.find("lies off the earth: the image is not placed"), std::string::npos) << err;
  }
}

// The domain of a segment hangs on the earth point of its middle: a segment whose middle lies out in
// space, beyond the earth's limb (8.7 degrees, 1358 columns of 2^16 / 10233128 degrees, from the
// sub-satellite point) or reaching over it, gets no map position, told once by a reader that reads it
// twice. Its columns 1 to 400 lie 1599 to 1200 columns west of COFF 1600, 1349 to 950 of COFF 1350.
TEST(LritFile, ASegmentWhoseMiddleLiesOffTheEarthIsNotPlaced) {
  for (int32_t coff : {1600, 1350}) {
    SCOPED_TRACE(coff);
    Reader r;
    std::string err = ZOLTest::captureStderr([&] {
      for (int k = 0; k < 2; k++) {
        ASSERT_EQ(r.read(navSegment(10233128, 10233128, 1, 4, 400, 400, coff, 1100, "GEOS(128.2)")), 1);
        EXPECT_EQ(r.img.getDomainVal().proj, -9999);
        EXPECT_EQ(r.img.getWidth(), 400);
      }
    });
    EXPECT_EQ(err, "LritFile: the segment's middle, column 200.5 line 200.5, lies off the earth: the image is not "
                   "placed: " +
                       r.dir.file("seg001") + "\n");
  }
}

TEST(LritFile, SixteenBitPixelsKeepTheirTopEightOfTenBits) {
  struct Case {
    unsigned word;
    int pixel;
    const char* why;
  };
  const Case cases[] = {
      {0x03FF, 255, "the largest 10-bit value"},
      {0x0004, 1, "the two low bits are dropped"},
      {0x0003, 0, "below one step of 8 bits"},
      {0x0200, 128, "the middle"},
      {0xFFFF, 255, "beyond 10 bits: held at the top, not wrapped"},
  };
  std::string data;
  for (const Case& c : cases) data += be16(c.word);
  Reader r;
  ASSERT_EQ(r.read(segment(structure(16, int(std::size(cases)), 1, 0), data)), 1);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(r.img.getPixel(int(i), 0), cases[i].pixel);
  }
}

TEST(LritFile, WithoutGeosNavigationTheSegmentHasItsSizeAndNoDomain) {
  struct Case {
    std::string records;
    const char* why;
  };
  const Case cases[] = {
      {structure(8, 5, 2, 0), "no navigation record"},
      {structure(8, 5, 2, 0) + navigation("MERC(0.0)", 1000, 1000, 0, 0), "another projection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_EQ(r.read(segment(c.records, ramp(5, 2))), 1);
    EXPECT_EQ(r.img.getWidth(), 5);
    EXPECT_EQ(r.img.getHeight(), 2);
    EXPECT_EQ(r.img.getDomainVal().proj, -9999);
  }
}

TEST(LritFile, RecordsNeverPassTheirHoldingAreaAndDataStartAtTheHeaderLength) {
  struct Case {
    std::string records;
    int pad;
    const char* why;
  };
  const std::string text4291(4291, 'T');  // as long as the data function record of the real segments
  const Case cases[] = {
      {record(3, text4291) + structure(8, 6, 2, 0) + navigation("GEOS(128.2)", 8170135, -8170135, 3, 10),
       0, "a data function record of 4291 octets: its tail skipped, the records after it read"},
      {structure(8, 6, 2, 0) + annotation(std::string(3000, 'A')), 0, "an annotation longer than the work area"},
      {structure(8, 6, 2, 0) + record(131, std::string(2500, 'M')) + navigation("GEOS(128.2)", 8170135, 8170135, 3, 1),
       0, "an unknown record longer than the work area is skipped"},
      {structure(8, 6, 2, 0), 5, "zero padding before the data: a record of length 0 ends the header"},
      {structure(8, 6, 2, 0) + record(99, "") , 0, "a record of length 3 holds no data"},
      {record(99, "") + structure(8, 6, 2, 0), 0, "an empty record before the structure record"},
      {annotation("") + structure(8, 6, 2, 0), 0, "an empty annotation before the structure record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    std::string data = ramp(6, 2);
    ASSERT_EQ(r.read(segment(c.records, data, c.pad)), 1);
    EXPECT_EQ(r.img.getWidth(), 6);
    EXPECT_EQ(rowsOf(r.img), data);
    EXPECT_LE(std::string(r.lrit.getInfo()).size(), 99u);
  }
}

// A header whose last record is longer than the work area and cut off by the end of the file is no
// header, wherever the cut falls: in the part that is kept, in the tail that is skipped, or one octet
// before the end.
TEST(LritFile, AFileCutInsideALongLastRecordHasNoHeader) {
  const std::string records = structure(8, 6, 2, 0) + annotation(std::string(3000, 'A'));
  const std::string whole = segment(records, "");  // the header alone: the data would follow
  const size_t last = whole.size() - 3003;         // where the annotation record starts
  struct Case {
    size_t cut;  // octets of the file kept
    const char* why;
  };
  const Case cases[] = {
      {last + 3 + 1000, "inside the part of the record that is kept"},
      {last + 3 + 2500, "inside the tail that is skipped"},
      {whole.size() - 1, "one octet short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string path = dir.file("cut");
    ASSERT_TRUE(ZOLTest::writeFile(path, whole.substr(0, c.cut)));
    LritFile lrit(path.c_str());
    Image img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(lrit.readHeader(img), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LritFile: incomplete LRIT header\n");
  }
  // The whole header reads.
  ZOLTest::TempDir dir;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("whole"), whole));
  LritFile lrit(dir.file("whole").c_str());
  Image img;
  EXPECT_EQ(lrit.readHeader(img), 1);
  EXPECT_EQ(lrit.getBytes(), int(whole.size()));
}

TEST(LritFile, ANavigationRecordCutShortKeepsOnlyItsName) {
  Reader r;
  // 40 data octets: the name and CFAC, but not LFAC, COFF and LOFF.
  std::string nav = navigation("GEOS(10.0)", 1000, 2000, 3, 4);
  nav = nav.substr(0, 3 + 40);
  nav[1] = 0;
  nav[2] = char(43);
  ASSERT_EQ(r.read(segment(structure(8, 4, 1, 0) + nav, ramp(4, 1))), 1);
  EXPECT_EQ(r.lrit.getLfac(), 0);
  EXPECT_EQ(r.lrit.getLoff(), 0);
}

TEST(LritFile, FilesThatAreNotWholeSegmentsAnswerZero) {
  const std::string good = segment(structure(8, 6, 2, 0) + navigation("GEOS(128.2)", 8170135, 8170135, 3, 1) +
                                       timeStamp(18262, 0),
                                   ramp(6, 2));
  const size_t headerLength = good.size() - 12;
  struct Case {
    std::string bytes;
    bool empty;  // no size and no pixels
    bool noMap;  // no navigation was read: no domain
    const char* why;
  };
  const Case cases[] = {
      {"", true, true, "an empty file"},
      {"P5\n6 2\n255\n" + ramp(6, 2), true, true, "a foreign file"},
      {structure(8, 6, 2, 0) + segment("", ramp(6, 2)), true, true, "the primary header is not first"},
      {good.substr(0, headerLength - 20), false, true, "the header is cut off inside the navigation record"},
      {segment(navigation("GEOS(1.0)", 1, 1, 1, 1), ramp(6, 2)), true, false, "no image structure"},
      {segment(structure(8, 6, 2, 1), ramp(6, 2)), false, true, "a compression this reader does not know"},
      {segment(structure(4, 6, 2, 0), ramp(6, 2)), false, true, "4 bits per pixel"},
      {segment(structure(8, 0, 2, 0), ""), true, true, "no columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each file is read right after a good segment by the same reader: nothing of it survives.
    Reader r;
    ASSERT_EQ(r.read(good, "good"), 1);
    EXPECT_EQ(r.read(c.bytes), 0);
    if (c.empty) {
      EXPECT_LE(r.img.getWidth(), 0);
      EXPECT_FALSE(r.img.validData());
    }
    if (c.noMap) {
      EXPECT_EQ(r.img.getDomainVal().proj, -9999);
    }
    EXPECT_EQ(r.img.getDate().year, -9999);
  }
}

TEST(LritFile, AShortDataPartRepeatsTheLastValueAndAnswersZero) {
  Reader r;
  std::string data = ramp(6, 3).substr(0, 10);  // more than half of the 18 pixels
  ASSERT_EQ(r.read(segment(structure(8, 6, 3, 0), data)), 0);
  std::string got = rowsOf(r.img);
  ASSERT_EQ(got.size(), 18u);
  EXPECT_EQ(got.substr(0, 10), data);
  EXPECT_EQ(got.substr(10), std::string(8, data.back()));
}

// Raw pixels are one octet each (two at 16 bits): a header that names more than twice the octets
// after the header is refused before the image is allocated, with both numbers; from half of them
// on, the partial image is kept.
TEST(LritFile, RawDataOfFewerThanHalfTheNamedOctetsAreRefused) {
  struct Case {
    int bits, cols, rows;
    size_t octets;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {8, 6, 3, 8, "LritFile: the file holds 8 octets of pixels where its header names 18\n", "8 of 18"},
      {8, 6, 3, 9, "LritFile: image data end early\n", "9 of 18: half is kept"},
      {16, 6, 3, 17, "LritFile: the file holds 17 octets of pixels where its header names 36\n", "17 of 36"},
      {16, 6, 3, 18, "LritFile: image data end early\n", "18 of 36: half is kept"},
      {8, 65535, 4096, 100, "LritFile: the file holds 100 octets of pixels where its header names 268431360\n",
       "2^28 pixels named by a small file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.read(segment(structure(c.bits, c.cols, c.rows, 0), std::string(c.octets, '\x40'))), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(r.img.getData() != nullptr, std::string(c.warning).find("holds") == std::string::npos)
        << "pixels are allocated only for a file that holds half of them";
  }
}

// ---- JPEG data.

namespace {

// A small grey picture encoded by PIL; `decoded` gets PIL's own decoding of the same stream.
bool pilJpeg(const ZOLTest::TempDir& dir, int w, int h, std::string& stream, std::string& decoded) {
  std::string script = dir.file("make.py");
  ZOLTest::writeFile(script,
                     "import sys, io\n"
                     "from PIL import Image\n"
                     "w, h = int(sys.argv[1]), int(sys.argv[2])\n"
                     "im = Image.new('L', (w, h))\n"
                     "im.putdata([(x * 9 + y * 5 + (x * y) % 7) % 256 for y in range(h) for x in range(w)])\n"
                     "im.save(sys.argv[3], 'JPEG', quality=85)\n"
                     "open(sys.argv[4], 'wb').write(Image.open(sys.argv[3]).tobytes())\n");
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script + " " + std::to_string(w) + " " + std::to_string(h) +
                          " " + dir.file("p.jpg") + " " + dir.file("p.raw"),
                      &status);
  if (status != 0) return false;
  stream = ZOLTest::readFile(dir.file("p.jpg"));
  decoded = ZOLTest::readFile(dir.file("p.raw"));
  return !stream.empty() && decoded.size() == size_t(w) * size_t(h);
}

// The stream's rows mirrored as the directions ask.
std::string mirrored(const std::string& rows, int w, int h, int xdir, int ydir) {
  std::string out(rows.size(), '\0');
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int ty = ydir == 1 ? y : h - 1 - y;
      int tx = xdir == 1 ? x : w - 1 - x;
      out[size_t(ty) * w + tx] = rows[size_t(y) * w + x];
    }
  return out;
}

std::string encode12(const ZOLTest::TempDir& dir, const std::vector<uint16_t>& samples, int w, int h) {
  std::string path = dir.file("s12.jpg");
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return "";
  int ok = JpegEncoder::encode12(fp, samples.data(), w, h, 100);
  std::fclose(fp);
  return ok ? ZOLTest::readFile(path) : "";
}

}  // namespace

TEST(LritFile, EightBitJpegRowsFollowTheNavigationDirections) {
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import PIL' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "PIL not installed";
  ZOLTest::TempDir dir;
  const int w = 37, h = 21;
  std::string stream, decoded;
  ASSERT_TRUE(pilJpeg(dir, w, h, stream, decoded));
  struct Case {
    int32_t cfac, lfac;
    int xdir, ydir;
    const char* why;
  };
  const Case cases[] = {
      {8170135, 8170135, 1, 1, "stored as decoded"},
      {-8170135, 8170135, -1, 1, "negative CFAC: each row right to left"},
      {8170135, -8170135, 1, 1, "negative LFAC: rows in the stream's order, as raw rows"},
      {-8170135, -8170135, -1, 1, "both: only the rows turned round"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_EQ(r.read(segment(structure(8, w, h, 2) + navigation("GEOS(128.2)", c.cfac, c.lfac, 18, 500), stream)), 1);
    EXPECT_EQ(rowsOf(r.img), mirrored(decoded, w, h, c.xdir, c.ydir));
  }
}

TEST(LritFile, TwelveBitJpegKeepsTheTopEightBits) {
  if (!ZOL::JpegDecoder::has12()) GTEST_SKIP() << "no 12-bit JPEG library in this build";
  ZOLTest::TempDir dir;
  const int w = 24, h = 16;
  // Samples of 16 v + 8: within one count of coding error they still read back as v.
  std::vector<uint16_t> samples;
  std::string expected;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int v = 20 + x * 8 + y * 3;
      samples.push_back(uint16_t(v * 16 + 8));
      expected.push_back(char(v));
    }
  std::string stream = encode12(dir, samples, w, h);
  ASSERT_FALSE(stream.empty());
  ASSERT_EQ(stream[0], '\xFF');
  struct Case {
    int32_t lfac;
    int ydir;
  };
  for (const Case& c : {Case{8170135, 1}, Case{-8170135, 1}}) {
    SCOPED_TRACE(c.ydir);
    Reader r;
    ASSERT_EQ(r.read(segment(structure(12, w, h, 2) + navigation("GEOS(128.2)", 8170135, c.lfac, 12, 8), stream)), 1);
    EXPECT_EQ(rowsOf(r.img), mirrored(expected, w, h, 1, c.ydir));
  }
}

TEST(LritFile, JpegStreamsThatDoNotFillTheImageAnswerZero) {
  ZOLTest::TempDir dir;
  const int w = 64, h = 64;
  std::vector<unsigned char> grey;
  for (int i = 0; i < w * h; i++) grey.push_back((unsigned char)((i * 37) % 251));
  std::string path = dir.file("g.jpg");
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(JpegEncoder::encode8(fp, grey.data(), w, h, 90), 1);
  std::fclose(fp);
  std::string stream = ZOLTest::readFile(path);
  struct Case {
    std::string records;
    std::string data;
    const char* why;
  };
  const Case cases[] = {
      {structure(8, w, h, 2), stream.substr(0, stream.size() * 3 / 4), "the stream is cut off inside its scan"},
      {structure(8, w + 4, h, 2), stream, "the stream is narrower than the image"},
      {structure(8, w, h, 2), "not a JPEG stream", "no frame header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    EXPECT_EQ(r.read(segment(c.records, c.data)), 0);
  }
}

namespace {

// What a read says on standard error.
std::string readWarning(Reader& r, const std::string& bytes, int* answer) {
  return ZOLTest::captureStderr([&] { *answer = r.read(bytes); });
}

std::string encode8(const ZOLTest::TempDir& dir, const std::vector<unsigned char>& grey, int w, int h) {
  std::string path = dir.file("g.jpg");
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return "";
  int ok = JpegEncoder::encode8(fp, grey.data(), w, h, 90);
  std::fclose(fp);
  return ok ? ZOLTest::readFile(path) : "";
}

// Offset of the entropy-coded data: after the first start-of-scan marker and its segment.
size_t scanData(const std::string& stream) {
  size_t sos = stream.find(std::string("\xFF\xDA", 2));
  if (sos == std::string::npos) return sos;
  return sos + 2 + ((size_t(uint8_t(stream[sos + 2])) << 8) | size_t(uint8_t(stream[sos + 3])));
}

}  // namespace

// A fatal error of the library comes back to the reader: the read answers 0 with a warning that
// names the file and quotes the library, and the process goes on.
TEST(LritFile, AFatalJpegErrorAnswersZeroWithTheLibrarysMessage) {
  // A frame header whose length does not match its one component: the library's fatal error.
  std::string stream = std::string("\xFF\xD8\xFF\xC0", 4) + be16(10) + std::string("\x08\x00\x10\x00\x10\x01\x01\x11", 8) +
                       std::string("\xFF\xD9", 2);
  Reader r;
  int answer = -1;
  std::string err = readWarning(r, segment(structure(8, 16, 16, 2), stream), &answer);
  EXPECT_EQ(answer, 0);
  EXPECT_NE(err.find("JPEG: " + r.dir.file("seg001") + ": Bogus marker length"), std::string::npos) << err;
  // The reader stays usable for the next segment.
  ZOLTest::TempDir dir;
  std::vector<unsigned char> grey(16 * 16, 77);
  std::string good = encode8(dir, grey, 16, 16);
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(r.read(segment(structure(8, 16, 16, 2), good), "seg002"), 1);
  EXPECT_EQ(rowsOf(r.img), std::string(16 * 16, char(77)));
}

// The library fills in what a cut-off or corrupt stream lacks and only warns: the image is kept,
// the first warning quoted, and the read answers 0, in both sample widths. The rows before the
// damage are the stream's.
TEST(LritFile, CutOffAndCorruptJpegKeepTheImageAndAnswerZero) {
  ZOLTest::TempDir dir;
  const int w = 64, h = 64;
  std::vector<unsigned char> grey;
  std::vector<uint16_t> wide;
  for (int i = 0; i < w * h; i++) {
    grey.push_back((unsigned char)((i * 37) % 251));
    wide.push_back(uint16_t(((i * 37) % 251) * 16 + 8));
  }
  struct Case {
    int bits;
    bool corrupt;
    const char* message;
  };
  const Case cases[] = {
      {8, false, "Premature end of JPEG file"},
      {8, true, "Corrupt JPEG data"},
      {12, false, "Premature end of JPEG file"},
      {12, true, "Corrupt JPEG data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.corrupt ? "-bit, corrupt" : "-bit, cut off"));
    if (c.bits == 12 && !ZOL::JpegDecoder::has12()) continue;
    std::string stream = c.bits == 8 ? encode8(dir, grey, w, h) : encode12(dir, wide, w, h);
    ASSERT_FALSE(stream.empty());
    Reader whole;
    ASSERT_EQ(whole.read(segment(structure(c.bits, w, h, 2), stream)), 1);
    size_t scan = scanData(stream);
    ASSERT_NE(scan, std::string::npos);
    size_t middle = scan + (stream.size() - scan) * 3 / 4;
    if (c.corrupt) {
      for (size_t k = 0; k < 8; k++) stream[middle + k] = k % 2 == 0 ? '\xFF' : '\xD3';
    } else {
      stream.resize(middle);
    }
    Reader r;
    int answer = -1;
    std::string err = readWarning(r, segment(structure(c.bits, w, h, 2), stream), &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_NE(err.find("JPEG: " + r.dir.file("seg001") + ": " + c.message), std::string::npos) << err;
    ASSERT_EQ(r.img.getWidth(), w);
    ASSERT_EQ(r.img.getHeight(), h);
    // The first rows of blocks came before the damage.
    EXPECT_EQ(rowsOf(r.img).substr(0, size_t(w) * 16), rowsOf(whole.img).substr(0, size_t(w) * 16));
  }
}

// The frame is compared with the header's columns and lines before anything is decompressed: a
// stream of another size is refused before the image is reserved.
TEST(LritFile, AFrameOfAnotherSizeIsRefusedBeforeDecompressing) {
  ZOLTest::TempDir dir;
  std::vector<unsigned char> grey(32 * 24, 200);
  std::string stream = encode8(dir, grey, 32, 24);
  ASSERT_FALSE(stream.empty());
  struct Case {
    int cols, rows;
    const char* why;
  };
  const Case cases[] = {
      {32, 2000, "a header taller than the frame"},
      {16, 24, "a header narrower than the frame"},
      {33, 24, "one column more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    int answer = -1;
    std::string err = readWarning(r, segment(structure(8, c.cols, c.rows, 2), stream), &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_NE(err.find("a frame of 32 x 24 for an image of " + std::to_string(c.cols) + " x " + std::to_string(c.rows)),
              std::string::npos)
        << err;
    EXPECT_FALSE(r.img.validData()) << "nothing decoded, nothing reserved";
  }
}

// A stream of several scans keeps every coefficient of the image. A grey progressive stream (2 octets
// per pixel) decodes like PIL decodes it; one whose coefficients need more than the image's size
// allows (4 octets per pixel and 16 MiB; three full-size components need 6) is refused before
// decompressing.
TEST(LritFile, ProgressiveStreamsWithinTheirMemory) {
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import PIL' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "PIL not installed";
  ZOLTest::TempDir dir;
  const int w = 40, h = 24;
  const int cw = 4000, ch = 3000;
  ZOLTest::writeFile(dir.file("make.py"),
                     "import sys\n"
                     "from PIL import Image\n"
                     "w, h, cw, ch = [int(a) for a in sys.argv[1:5]]\n"
                     "g = Image.new('L', (w, h))\n"
                     "g.putdata([(x * 11 + y * 7) % 256 for y in range(h) for x in range(w)])\n"
                     "g.save('g.jpg', 'JPEG', quality=90, progressive=True)\n"
                     "open('g.raw', 'wb').write(Image.open('g.jpg').tobytes())\n"
                     "Image.new('RGB', (cw, ch), (90, 120, 150)).save('c.jpg', 'JPEG', progressive=True, "
                     "subsampling=0)\n");
  ZOLTest::runCapture("cd '" + dir.path() + "' && " + ZOLTest::kPython + " make.py " + std::to_string(w) + " " +
                          std::to_string(h) + " " + std::to_string(cw) + " " + std::to_string(ch),
                      &status);
  ASSERT_EQ(status, 0);
  Reader grey;
  EXPECT_EQ(grey.read(segment(structure(8, w, h, 2), ZOLTest::readFile(dir.file("g.jpg")))), 1);
  EXPECT_TRUE(rowsOf(grey.img) == ZOLTest::readFile(dir.file("g.raw")));

  Reader colour;
  int answer = -1;
  std::string err =
      readWarning(colour, segment(structure(8, cw, ch, 2), ZOLTest::readFile(dir.file("c.jpg"))), &answer);
  EXPECT_EQ(answer, 0);
  // 4000 x 3000 pixels are 500 x 375 blocks; 3 components of 64 two-octet coefficients per block:
  // 72 000 000 octets, where 48 000 000 and 16 MiB are allowed.
  EXPECT_NE(err.find("a stream of several scans that needs 72000000 octets of coefficients for 4000 x 3000 pixels"),
            std::string::npos)
      << err;
  EXPECT_TRUE(rowsOf(colour.img) == std::string(size_t(cw) * ch, '\0')) << "nothing decoded";
}

// One picture of w x h 8-bit values, value(x, y), as a segment's image data of every kind the reader
// takes: raw 8-bit, raw 16-bit (10-bit samples whose top 8 bits are the value), 8-bit JPEG and, where
// the 12-bit library is there, 12-bit JPEG (samples whose top 8 bits are the value).
namespace {
struct ImageForm {
  int bits, compress;
  std::string data;
  const char* why;
};
std::vector<ImageForm> imageForms(ZOLTest::TempDir& dir, int w, int h, const std::function<int(int, int)>& value) {
  std::vector<unsigned char> grey;
  std::vector<uint16_t> wide;
  std::string raw8, raw16;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int v = value(x, y);
      grey.push_back((unsigned char)v);
      wide.push_back(uint16_t(v * 16 + 8));
      raw8.push_back(char(v));
      raw16 += be16(unsigned(v * 4 + 1));
    }
  std::vector<ImageForm> forms = {
      {8, 0, raw8, "raw 8-bit"},
      {16, 0, raw16, "raw 16-bit"},
      {8, 2, encode8(dir, grey, w, h), "8-bit JPEG"},
  };
  if (ZOL::JpegDecoder::has12()) forms.push_back({12, 2, encode12(dir, wide, w, h), "12-bit JPEG"});
  return forms;
}
}  // namespace

// A negative CFAC numbers the columns westwards under the same equation: the file's first column is
// the easternmost. Raw and JPEG rows alike are turned round, so that the image runs west to east and
// every pixel lies where the equations put its file column: the first eight file columns, bright,
// are the image's last eight, at the positions of columns 1 to 8.
TEST(LritFile, AWestwardColumnFactorTurnsTheRowsRoundAndPlacesThem) {
  ZOL_REQUIRE_TOOL("proj");
  const int w = 64, h = 16;
  const int32_t cfac = -10233128, lfac = 10233128, coff = 20, loff = 900;
  ZOLTest::TempDir dir;
  const std::vector<ImageForm> cases = imageForms(dir, w, h, [](int x, int y) { return x < 8 ? 200 : 30 + (y & 3); });
  for (const ImageForm& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_FALSE(c.data.empty());
    Reader r;
    std::string err = ZOLTest::captureStderr([&] {
      ASSERT_EQ(r.read(segment(structure(c.bits, w, h, c.compress) + navigation("GEOS(128.2)", cfac, lfac, coff, loff) +
                                   segmentId(1, 1, 1),
                               c.data)),
                1);
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(r.lrit.getXdir(), -1);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int v = r.img.getPixel(x, y);
        if (x >= w - 8) {
          ASSERT_NEAR(v, 200, 3) << x << ", " << y;
        } else {
          ASSERT_NEAR(v, 30 + (y & 3), 3) << x << ", " << y;
        }
      }
    ASSERT_EQ(r.img.getDomainVal().proj, ZOL::DomainVal::SAT);
    // Image column k holds file column w - 1 - k: column number w - k.
    for (const auto& spot : {std::pair<int, int>{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 8, 7}}) {
      SCOPED_TRACE(std::to_string(spot.first) + ", " + std::to_string(spot.second));
      double want[2] = {0, 0}, lat = 0, lon = 0;
      ASSERT_TRUE(projPixel(128.2, cfac, lfac, coff, loff, w - spot.first, spot.second + 1, want[0], want[1]));
      where(r.img, spot.first, spot.second, lat, lon);
      EXPECT_NEAR(lat, want[0], 0.002);
      EXPECT_NEAR(lon, want[1], 0.002);
    }
  }
}

// One image, raw (8 and 16 bits) and JPEG-compressed (8 and 12 bits), reads the same pixels for every
// sign of the factors: rows turned round for a westward CFAC, lines in the file's order whatever the
// sign of LFAC (which leaves the segment unplaced). The picture is made of 8 x 8 blocks that JPEG keeps
// within a count or two: a bright band on top, a brighter block in the first columns.
TEST(LritFile, RawAndJpegFormsOfAnImageReadAlikeForEverySign) {
  const int w = 32, h = 24;
  ZOLTest::TempDir dir;
  const std::vector<ImageForm> forms =
      imageForms(dir, w, h, [](int x, int y) { return (y < 8 ? 200 : 40) + (x < 8 ? 30 : 0); });
  const int32_t signs[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& sign : signs) {
    SCOPED_TRACE("CFAC sign " + std::to_string(sign[0]) + ", LFAC sign " + std::to_string(sign[1]));
    std::string first;  // the raw 8-bit form's pixels
    for (const ImageForm& f : forms) {
      SCOPED_TRACE(f.why);
      ASSERT_FALSE(f.data.empty());
      Reader r;
      ZOLTest::captureStderr([&] {
        ASSERT_EQ(r.read(segment(structure(f.bits, w, h, f.compress) +
                                     navigation("GEOS(128.2)", sign[0] * 10233128, sign[1] * 10233128, 16, 900) +
                                     segmentId(1, 1, 1),
                                 f.data)),
                  1);
      });
      std::string pixels = rowsOf(r.img);
      ASSERT_EQ(pixels.size(), size_t(w * h));
      if (first.empty()) {
        first = pixels;
        // The raw form against the picture itself: the bright band on top, the brighter block west.
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++) {
            int column = sign[0] > 0 ? x : w - 1 - x;
            ASSERT_EQ(uint8_t(pixels[size_t(y * w + x)]), (y < 8 ? 200 : 40) + (column < 8 ? 30 : 0)) << x << ", " << y;
          }
        continue;
      }
      for (size_t i = 0; i < pixels.size(); i++)
        ASSERT_NEAR(uint8_t(pixels[i]), uint8_t(first[i]), 3) << "column " << i % w << ", row " << i / w;
    }
  }
}

// The reader opens a segment as a regular file only: a FIFO (whose open would wait for a writer, also
// when it took a segment's place after a caller looked), a link to a device and a folder are refused
// at once, each with its reason. An alarm ends the test if an open waits.
TEST(LritFile, OnlyARegularFileIsOpened) {
  ZOLTest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("seg"), segment(structure(8, 4, 2, 0), ramp(4, 2))));
  ASSERT_EQ(symlink("seg", dir.file("link").c_str()), 0);
  struct Case {
    const char* name;
    int opened;
    const char* reason;
  };
  const Case cases[] = {
      {"fifo", 0, "not a regular file"}, {"zero", 0, "not a regular file"}, {"folder", 0, "Is a directory"},
      {"none", 0, "No such file or directory"}, {"seg", 1, ""}, {"link", 1, "a link to a segment"},
  };
  alarm(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LritFile lrit;
    errno = 0;
    int opened = lrit.open(dir.file(c.name).c_str());
    int err = errno;
    EXPECT_EQ(opened, c.opened);
    if (!c.opened) {
      EXPECT_STREQ(lrit.openFailure(err), c.reason);
      continue;
    }
    Image img;
    EXPECT_EQ(lrit.read(img), 1);
    EXPECT_EQ(rowsOf(img), ramp(4, 2));
  }
  alarm(0);
}

// A header of a few octets may name 2^28 pixels: pixels that cannot be had (a compression other than
// none and JPEG, raw pixels of a width the reader does not take, a JPEG stream without its frame
// header, of a precision not decoded or of another size, raw data far too short) are refused before
// the image is reserved. Each file is 16384 x 16384 pixels by its header, and the image keeps none.
TEST(LritFile, PixelsThatCannotBeHadAreRefusedBeforeTheImageIsReserved) {
  const std::string soi("\xFF\xD8", 2), eoi("\xFF\xD9", 2);
  // A frame header of the given precision and size with one component, and no scan.
  auto frame = [&](int precision, int cols, int rows) {
    return soi + std::string("\xFF\xC0", 2) + be16(11) + std::string(1, char(precision)) + be16(rows) + be16(cols) +
           std::string("\x01\x01\x11\x00", 4) + eoi;
  };
  struct Case {
    int bits, compress;
    std::string data;
    std::string warning;  // after the file's name where it is named ("P: "), else whole
    const char* why;
  };
  const std::string noFrame = "no frame header in the image data\n";
  const Case cases[] = {
      {8, 48, "", "LritFile: compression 48 is not supported\n", "an unknown compression"},
      {8, 1, std::string(100, '\x07'), "LritFile: compression 1 is not supported\n", "lossless compression"},
      {8, 2, "", "JPEG: P: " + noFrame, "JPEG without data"},
      {8, 2, "not a JPEG stream", "JPEG: P: " + noFrame, "JPEG of other data"},
      {8, 2, soi + eoi, "JPEG: P: " + noFrame, "a start and an end of image only"},
      {8, 2, soi + std::string("\xFF\xDA", 2) + be16(8) + std::string(6, '\0') + eoi, "JPEG: P: " + noFrame,
       "a scan before any frame header"},
      {8, 2, soi + std::string("\xFF\xC0", 2) + be16(4) + std::string(2, '\x08'), "JPEG: P: " + noFrame,
       "a frame header too short to hold its size"},
      // Read past its length, the frame header would take the next marker for its size: 255 lines of 50176.
      {8, 2, soi + std::string("\xFF\xC0", 2) + be16(4) + std::string("\x08\x00", 2) + std::string("\xFF\xC4", 2) +
                 be16(2) + eoi,
       "JPEG: P: " + noFrame, "a frame header of length 4 before more markers"},
      {8, 2, frame(16, 16384, 16384), "JPEG: P: 16-bit samples are not supported\n", "16-bit samples"},
      {8, 2, frame(8, 8, 8), "JPEG: P: a frame of 8 x 8 for an image of 16384 x 16384\n", "a frame of 8 x 8"},
      {8, 2, frame(8, 16384, 16383), "JPEG: P: a frame of 16384 x 16383 for an image of 16384 x 16384\n",
       "a frame one line short"},
      {10, 0, "", "LritFile: 10 bits per pixel are not supported\n", "10-bit raw pixels"},
      {8, 0, "", "LritFile: the file holds 0 octets of pixels where its header names 268435456\n", "raw, no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    int answer = -1;
    std::string bytes = segment(structure(c.bits, 16384, 16384, c.compress), c.data);
    std::string err = ZOLTest::captureStderr([&] { answer = r.read(bytes); });
    std::string warning = c.warning;
    size_t at = warning.find("P: ");
    if (at != std::string::npos) warning.replace(at, 1, r.dir.file("seg001"));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(err, warning);
    EXPECT_FALSE(r.img.validData()) << "the image was reserved";
    EXPECT_EQ(r.img.getDataSize(), 0);
  }
  // The 25-octet file of the first case, as the header alone.
  EXPECT_EQ(segment(structure(8, 16384, 16384, 48), "").size(), 25u);
}

namespace {

// Pixels of a w x h segment that differ from one tone to the next at every pixel.
std::string tones(int w, int h, int tone) {
  std::string s;
  for (int i = 0; i < w * h; i++) s.push_back(char(1 + (i * 13 + tone * 101 + (i / w) * 7) % 250));
  return s;
}

}  // namespace

// A segment written over while it is read, after its header and before its pixels (the stream has
// then read ahead the first rows of the old file), is read again from its start as it is now: the
// image is the new file's, header and pixels, and nothing of the thrown-away reading is said. A
// file that changes at every reading is refused after three, and keeps no pixels. Raw and JPEG, at
// the same size and at another, with the modification time put back (the change time tells).
TEST(LritFile, ASegmentWrittenOverWhileItIsReadIsReadAgainWhole) {
  const int w = 100, h = 120;  // 12,000 octets of pixels: more than the stream reads ahead
  const std::string nav = navigation("GEOS(140.7)", 8170135, 8170135, 50, 60);
  auto raw = [&](int rows, int tone) { return segment(structure(8, w, rows, 0) + nav, tones(w, rows, tone)); };
  ZOLTest::TempDir jpegDir;
  auto jpeg = [&](int tone) {
    std::string pixels = tones(w, h, tone);
    return segment(structure(8, w, h, 2) + nav,
                   encode8(jpegDir, std::vector<unsigned char>(pixels.begin(), pixels.end()), w, h));
  };
  const std::string a = raw(h, 1), b = raw(h, 2), jpegA = jpeg(1), jpegB = jpeg(2);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(jpegA.size(), 2 * 4096u);
  const std::string cut = b.substr(0, b.size() - 20 * w);
  enum When { kNever, kFirst, kEvery };
  struct Case {
    std::string before, after;  // the file at the open, and what is written over it
    When when;
    bool keepTime;
    int answer;
    int readings;
    const char* why;
  };
  const Case cases[] = {
      {a, b, kNever, false, 1, 1, "nothing written"},
      {a, b, kFirst, false, 1, 2, "written over at the same size"},
      {a, b, kFirst, true, 1, 2, "the modification time put back"},
      {a, raw(h + 10, 3), kFirst, false, 1, 2, "grown, with a header of more lines"},
      {a, cut, kFirst, false, 0, 2, "cut inside its pixels"},
      {jpegA, jpegB, kFirst, false, 1, 2, "JPEG written over"},
      {a, b, kEvery, false, 0, 3, "written over at every reading"},
      {jpegA, jpegB, kEvery, false, 0, 3, "JPEG written over at every reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    const std::string path = r.dir.file("seg001");
    // The truth: what a fresh reader makes of the file the reading ends on.
    const std::string& last = c.when == kEvery ? c.before : c.after;
    std::string wantRows, wantErr;
    int wantLines = 0;
    if (c.answer == 1 || c.when != kEvery) {
      Reader fresh;
      wantErr = ZOLTest::captureStderr([&] { fresh.read(c.when == kNever ? c.before : last); });
      wantRows = rowsOf(fresh.img);
      wantLines = fresh.lrit.getLines();
    }
    if (c.when == kEvery)
      wantErr = "LritFile: " + path + " changed while it was being read, 3 times: not read\n";
    ASSERT_TRUE(ZOLTest::writeFile(path, c.before));
    ASSERT_EQ(r.lrit.open(path.c_str()), 1);
    int readings = 0;
    r.lrit.setAfterHeader([&] {
      readings++;
      if (c.when == kEvery || (c.when == kFirst && readings == 1)) {
        ASSERT_TRUE(writeOver(path, readings % 2 ? c.after : c.before, c.keepTime));
      }
    });
    int answer = -1;
    std::string err = ZOLTest::captureStderr([&] { answer = r.lrit.read(r.img); });
    r.lrit.close();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(readings, c.readings);
    EXPECT_EQ(err, wantErr);
    EXPECT_EQ(r.lrit.changedWhileRead(), c.when == kEvery);
    if (c.when == kEvery) {
      EXPECT_FALSE(r.img.validData()) << "the image keeps pixels of a file that changed";
      continue;
    }
    EXPECT_EQ(r.lrit.getLines(), wantLines);
    EXPECT_EQ(r.img.getHeight(), wantLines);
    EXPECT_TRUE(rowsOf(r.img) == wantRows) << "the rows are not the new file's alone";
  }
}

// Standard input cannot be read again: a segment redirected from a file that is written over while
// it is read is refused at once, with the name it was read by.
TEST(LritFile, StandardInputWrittenOverWhileItIsReadIsRefused) {
  ZOLTest::TempDir dir;
  const std::string path = dir.file("seg001");
  const std::string a = segment(structure(8, 100, 120, 0), tones(100, 120, 1));
  const std::string b = segment(structure(8, 100, 120, 0), tones(100, 120, 2));
  struct Case {
    bool write;
    int answer;
    std::string err;
  };
  const Case cases[] = {
      {false, 1, ""},
      {true, 0, "LritFile: - changed while it was being read, 1 time: not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write ? "written over" : "left alone");
    ASSERT_TRUE(ZOLTest::writeFile(path, a));
    const std::string errPath = dir.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          int fd = ::open(path.c_str(), O_RDONLY);
          if (fd < 0 || dup2(fd, 0) != 0) return 99;
          LritFile lrit;
          if (!lrit.open("-")) return 98;
          lrit.setAfterHeader([&] {
            if (c.write) writeOver(path, b);
          });
          Image img;
          int ok = lrit.read(img);
          if (ok && rowsOf(img) != tones(100, 120, 1)) return 97;
          if (!ok && (img.validData() || !lrit.changedWhileRead())) return 96;
          return ok;
        },
        errPath);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ZOLTest::readFile(errPath), c.err);
  }
}

namespace {

// The change time of the file open on fd.
std::pair<int64_t, int64_t> changeTime(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {-1, -1};
  return {int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
}

}  // namespace

// The reading is of the file open: a segment whose name is taken from it while it is read (removed,
// renamed away, a FIFO, a folder or another file in its place) keeps its length and modification
// time, only its change time moves, and the reading in hand is the segment whole. The name serves
// only to read a segment again that was written over: one whose name then no longer opens a file is
// refused with that reason; one whose name leads to another file is read again from that file. A
// segment whose change time alone moved while its name still leads to it (its attributes set, or a
// write with the modification time put back) is read again. Each case checks that the open file's
// change time did move, so that the reader had something to judge.
TEST(LritFile, ASegmentTakenFromItsNameWhileItIsReadIsReadFromTheOpenFile) {
  const int w = 100, h = 120;  // 12,000 octets of pixels: more than the stream reads ahead
  const std::string a = segment(structure(8, w, h, 0), tones(w, h, 1));
  const std::string b = segment(structure(8, w, h, 0), tones(w, h, 2));
  const std::string c = segment(structure(8, w, h + 10, 0), tones(w, h + 10, 3));
  enum Then { kNothing, kRemove, kRenameAway, kFifo, kFolder, kRenameOver, kChmod };
  struct Case {
    bool writeOverFirst;  // the open file written over before its name is taken
    Then then;
    int answer;
    int readings;
    const std::string* rows;  // the segment whose rows the image holds; null for none
    const char* reason;       // the refusal's reason; null for none
    const char* why;
  };
  const Case cases[] = {
      {false, kRemove, 1, 1, &a, nullptr, "removed"},
      {false, kRenameAway, 1, 1, &a, nullptr, "renamed away"},
      {false, kFifo, 1, 1, &a, nullptr, "a FIFO in its place"},
      {false, kFolder, 1, 1, &a, nullptr, "a folder in its place"},
      {false, kRenameOver, 1, 1, &a, nullptr, "another file renamed over its name"},
      {false, kChmod, 1, 2, &a, nullptr, "its attributes set: the name still leads to it"},
      {true, kNothing, 1, 2, &b, nullptr, "written over, the name left alone"},
      {true, kRemove, 0, 1, nullptr, "No such file or directory", "written over, then removed"},
      {true, kRenameAway, 0, 1, nullptr, "No such file or directory", "written over, then renamed away"},
      {true, kFifo, 0, 1, nullptr, "not a regular file", "written over, then a FIFO in its place"},
      {true, kFolder, 0, 1, nullptr, "Is a directory", "written over, then a folder in its place"},
      {true, kRenameOver, 1, 2, &c, nullptr, "written over, then another file renamed over its name"},
  };
  alarm(60);  // a FIFO opened for reading must not wait for a writer
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Reader r;
    const std::string path = r.dir.file("seg001");
    ASSERT_TRUE(ZOLTest::writeFile(path, a));
    ASSERT_TRUE(ZOLTest::writeFile(path + ".new", c));
    ASSERT_EQ(r.lrit.open(path.c_str()), 1);
    int readings = 0;
    bool moved = false;
    r.lrit.setAfterHeader([&] {
      if (++readings > 1) return;
      int fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      const auto before = changeTime(fd);
      ASSERT_TRUE(ZOLTest::awaitNextChangeTime(path));
      if (k.writeOverFirst) {
        ASSERT_TRUE(writeOver(path, b));
      }
      switch (k.then) {
        case kNothing: break;
        case kRemove: ASSERT_EQ(unlink(path.c_str()), 0); break;
        case kRenameAway: ASSERT_EQ(std::rename(path.c_str(), (path + ".away").c_str()), 0); break;
        case kFifo: ASSERT_TRUE(unlink(path.c_str()) == 0 && mkfifo(path.c_str(), 0644) == 0); break;
        case kFolder: ASSERT_TRUE(unlink(path.c_str()) == 0 && mkdir(path.c_str(), 0755) == 0); break;
        case kRenameOver: ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0); break;
        case kChmod: ASSERT_EQ(chmod(path.c_str(), 0600), 0); break;
      }
      moved = changeTime(fd) != before;
      close(fd);
    });
    int answer = -1;
    std::string err = ZOLTest::captureStderr([&] { answer = r.lrit.read(r.img); });
    r.lrit.close();
    EXPECT_TRUE(moved) << "the open file's change time stood still";
    EXPECT_EQ(answer, k.answer);
    EXPECT_EQ(readings, k.readings);
    EXPECT_EQ(r.lrit.changedWhileRead(), k.answer == 0);
    if (k.rows) {
      Reader truth;
      truth.read(*k.rows);
      EXPECT_EQ(err, "");
      EXPECT_EQ(r.img.getHeight(), truth.img.getHeight());
      EXPECT_TRUE(rowsOf(r.img) == rowsOf(truth.img)) << "the rows are not the segment's";
    } else {
      EXPECT_EQ(err, "LritFile: " + path + " changed while it was being read and cannot be read again by its name (" +
                         k.reason + "): not read\n");
      EXPECT_FALSE(r.img.validData()) << "the image keeps pixels of a file that changed";
    }
  }
  alarm(0);
}

// Whether a read was refused for a change is told of that read alone: a reader that refused a
// segment written over at every reading reads the next file, good or bad, without a change to tell.
TEST(LritFile, AChangeIsToldOnlyForTheReadThatSawIt) {
  const std::string a = segment(structure(8, 100, 120, 0), tones(100, 120, 1));
  const std::string b = segment(structure(8, 100, 120, 0), tones(100, 120, 2));
  struct Case {
    const char* next;  // what the reader reads after the refusal; null for a read without an open file
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {"good", 1, "a good segment"},
      {"bad", 0, "a file that is not a segment"},
      {nullptr, 0, "nothing open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    const std::string path = r.dir.file("seg001");
    ASSERT_TRUE(ZOLTest::writeFile(path, a));
    ASSERT_EQ(r.lrit.open(path.c_str()), 1);
    int readings = 0;
    r.lrit.setAfterHeader([&] {
      readings++;
      ASSERT_TRUE(writeOver(path, readings % 2 ? b : a));
    });
    ZOLTest::captureStderr([&] { EXPECT_EQ(r.lrit.read(r.img), 0); });
    r.lrit.close();
    ASSERT_TRUE(r.lrit.changedWhileRead());
    r.lrit.setAfterHeader({});
    int answer = -1;
    ZOLTest::captureStderr([&] {
      if (c.next)
        answer = r.read(std::string(c.next) == "good" ? b : std::string("not a segment"), "seg002");
      else
        answer = r.lrit.read(r.img);
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(r.lrit.changedWhileRead()) << "a change told that this read did not see";
  }
}

// The reader seeks from the header to the pixels and looks ahead into a JPEG stream: a segment on
// standard input from a pipe (anonymous, or a FIFO) is read from a copy of it, raw and JPEG alike,
// as the same segment reads from a file. Standard input on a device holds no file and is refused
// with that reason. Each writer has closed its end before the reader opens, so nothing waits.
TEST(LritFile, StandardInputFromAPipeIsReadFromItsCopy) {
  ZOLTest::TempDir dir;
  const int w = 100, h = 120;
  const std::string pixels = tones(w, h, 1);
  const std::string raw = segment(structure(8, w, h, 0), pixels);
  const std::string jpeg =
      segment(structure(8, w, h, 2), encode8(dir, std::vector<unsigned char>(pixels.begin(), pixels.end()), w, h));
  ASSERT_LT(raw.size(), 65536u) << "a segment must fit in a pipe's buffer";
  ASSERT_LT(jpeg.size(), 65536u) << "a segment must fit in a pipe's buffer";
  enum Input { kFile, kPipe, kFifo, kDevice };
  struct Case {
    Input input;
    const std::string* bytes;
    int answer;  // 1 or 0 from read(); 90 when the open is refused
    std::string err;
    const char* why;
  };
  const Case cases[] = {
      {kFile, &raw, 1, "", "raw, from a file"},
      {kPipe, &raw, 1, "", "raw, from a pipe"},
      {kPipe, &jpeg, 1, "", "JPEG, from a pipe"},
      {kFifo, &raw, 1, "", "raw, from a FIFO"},
      {kFifo, &jpeg, 1, "", "JPEG, from a FIFO"},
      {kDevice, &raw, 90, "not a regular file\n", "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string& bytes = *c.bytes;
    // The truth: the same segment read from a file.
    Reader truth;
    ASSERT_EQ(truth.read(bytes), 1);
    const std::string wantRows = rowsOf(truth.img);
    const std::string file = dir.file("seg001"), fifo = dir.file("fifo");
    ASSERT_TRUE(ZOLTest::writeFile(file, bytes));
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string errPath = dir.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          int fd = -1;
          if (c.input == kFile) {
            fd = ::open(file.c_str(), O_RDONLY);
          } else if (c.input == kDevice) {
            fd = ::open("/dev/null", O_RDONLY);
          } else {
            int ends[2] = {-1, -1};
            if (c.input == kPipe) {
              if (pipe(ends) != 0) return 99;
            } else {
              // The reading end first, without waiting for a writer; then the writer, which finds it.
              ends[0] = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
              ends[1] = ::open(fifo.c_str(), O_WRONLY);
              if (ends[0] < 0 || ends[1] < 0 || fcntl(ends[0], F_SETFL, 0) != 0) return 99;
            }
            if (write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return 99;
            close(ends[1]);
            fd = ends[0];
          }
          if (fd < 0 || dup2(fd, 0) != 0) return 99;
          LritFile lrit;
          errno = 0;
          if (!lrit.open("-")) {
            std::fprintf(stderr, "%s\n", lrit.openFailure(errno));
            return 90;
          }
          Image img;
          int ok = lrit.read(img);
          if (ok && rowsOf(img) != wantRows) return 97;
          return ok;
        },
        errPath);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ZOLTest::readFile(errPath), c.err);
  }
}
