// GINI reader: the product definition block (descriptions, date, three projections with their
// domains checked against PROJ), headings, plain and compressed rows checked against Python's
// zlib, the real broadcast file, and the files that must not pass as good.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/DateTool.h"
#include "geo/Domain.h"
#include "image/GiniFile.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "support/TestSupport.h"

using ZOL::Date;
using ZOL::Domain;
using ZOL::GiniFile;
using ZOL::Image;

namespace {

// The reader prints the inflater's state for every chunk: a read with its prints captured, what it
// warned into err.
int readQuietly(GiniFile& gini, Image& img, std::string& err) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int ok = gini.read(img);
  testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  return ok;
}

constexpr int kPdbSize = 512;

// A product definition block written octet by octet (octets numbered from 1, as the format does).
struct Pdb {
  unsigned char b[kPdbSize];
  Pdb() {
    memset(b, 0, sizeof b);
    b[0] = 1;
    at(2, 18);
    at(3, 5);
    at(4, 3);
    date(115, 7, 16, 17, 45, 19);
    at(16, 5);  // polar stereographic
    size(8, 4);
    degrees(21, 25.0);
    degrees(24, -120.0);
    degrees(28, -105.0);
    u24(31, 952500);
    u24(34, 952500);
  }
  Pdb& at(int octet, int v) {
    b[octet - 1] = (unsigned char)v;
    return *this;
  }
  Pdb& u16(int octet, int v) { return at(octet, v >> 8).at(octet + 1, v & 255); }
  Pdb& u24(int octet, long v) { return at(octet, int(v >> 16) & 255).at(octet + 1, int(v >> 8) & 255).at(octet + 2, int(v & 255)); }
  Pdb& degrees(int octet, double deg) {
    long v = std::lround(std::fabs(deg) * 10000.0);
    return u24(octet, deg < 0 ? v | 0x800000 : v);
  }
  Pdb& size(int nx, int ny) { return u16(17, nx).u16(19, ny); }
  Pdb& date(int y, int mo, int d, int h, int mi, int s) { return at(9, y).at(10, mo).at(11, d).at(12, h).at(13, mi).at(14, s); }
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(b), kPdbSize); }
};

std::string pixelsFor(int nx, int ny) {
  std::string px;
  for (int i = 0; i < nx * ny; i++) px += char((i * 37 + 11) & 255);
  return px;
}

// A plain GINI file: heading, block, rows.
std::string plainFile(const ZOLTest::TempDir& dir, const Pdb& pdb, const std::string& heading = "",
                      const std::string* pixels = nullptr, const char* name = "plain.gini") {
  int nx = (pdb.b[16] << 8) | pdb.b[17], ny = (pdb.b[18] << 8) | pdb.b[19];
  std::string path = dir.file(name);
  ZOLTest::writeFile(path, heading + pdb.bytes() + (pixels ? *pixels : pixelsFor(nx, ny)));
  return path;
}

std::string pixelsOf(const Image& img) {
  const unsigned char* d = img.getData();
  return d ? std::string(reinterpret_cast<const char*>(d), size_t(img.getDataSize())) : std::string();
}

// Independent decoding of a compressed GINI file: Python's zlib over the streams that follow the
// heading line, the first (heading copy and block) skipped, the trailer left out.
std::string pythonPixels(const ZOLTest::TempDir& dir, const std::string& gini, int count) {
  std::string out = dir.file("pixels.bin");
  std::string script = dir.file("decode.py");
  ZOLTest::writeFile(script, std::string(ZOLTest::kGiniStreamsPython) +
                                 "open(sys.argv[2], 'wb').write(b''.join(parts[1:])[:int(sys.argv[3])])\n");
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script + " '" + gini + "' '" + out + "' " +
                          std::to_string(count),
                      &status);
  EXPECT_EQ(status, 0);
  return ZOLTest::readFile(out);
}

// PROJ on a sphere of the domains' earth radius: forward (lon lat -> x y metres) or inverse.
bool runProj(const std::string& params, bool inverse, double a, double b, double& u, double& v) {
  return ZOLTest::runProj(std::string(inverse ? "-I " : "") + params + " +R=6371220", a, b, u, v);
}

struct Expected {
  double clat, clon, dx, dy;  // degrees, plane units of 100 km
};

// The domain a GINI grid should give, by PROJ: Mercator from its two corners, the conic and
// azimuthal grids from the first pixel and the cell size.
bool projDomain(int projection, double la1, double lo1, double a, double b, double latin, int nx, int ny, Expected& e) {
  double x1, y1, x2, y2, lon, lat;
  if (projection == 1) {
    double plon = lo1 > b ? (lo1 - 360 + b) / 2 : (lo1 + b) / 2;
    if (plon < -180) plon += 360;
    std::string p = "+proj=merc +lon_0=" + std::to_string(plon);
    if (!runProj(p, false, lo1, la1, x1, y1) || !runProj(p, false, b, a, x2, y2)) return false;
    if (x2 < x1) x2 += 2 * M_PI * 6371220.0;  // across the date line
    e.dx = (x2 - x1) / (nx - 1) / 1e5;
    e.dy = (y2 - y1) / (ny - 1) / 1e5;
    if (!runProj(p, true, (x1 + x2) / 2, (y1 + y2) / 2, lon, lat)) return false;
  } else {
    std::string p = projection == 3 ? "+proj=lcc +lat_1=" + std::to_string(latin) + " +lat_2=" + std::to_string(latin) +
                                          " +lat_0=" + std::to_string(latin) + " +lon_0=" + std::to_string(a)
                                    : "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=" + std::to_string(a);
    e.dx = e.dy = b / 1e5;
    if (!runProj(p, false, lo1, la1, x1, y1)) return false;
    if (!runProj(p, true, x1 + (nx - 1) / 2.0 * b, y1 + (ny - 1) / 2.0 * b, lon, lat)) return false;
  }
  e.clat = lat;
  e.clon = lon;
  return true;
}

void expectDomain(const Image& img, int proj, const Expected& e) {
  Domain d = img.getDomain();
  EXPECT_EQ(d.getProj(), proj);
  EXPECT_NEAR(d.getCLat(), e.clat, 2e-3);
  EXPECT_NEAR(d.getCLon(), e.clon, 2e-3);
  EXPECT_NEAR(d.getDx(), e.dx, 1e-5 + 1e-5 * std::fabs(e.dx));
  EXPECT_NEAR(d.getDy(), e.dy, 1e-5 + 1e-5 * std::fabs(e.dy));
  EXPECT_EQ(d.getNx(), img.getWidth());
  EXPECT_EQ(d.getNy(), img.getHeight());
}

struct Fixture {
  const char* name;
  int type;
  int proj;  // GINI projection code
  double la1, lo1, a, b, latin;  // b: Lo2 (Mercator) or the cell size in metres
  const char* info;
  int year, month, day, hour, minute, second;
};

// tests/data/image/gini/README gives the generator commands.
const Fixture kFixtures[] = {
    {"merc.giniz", 2, 1, 9.343, -167.315, 28.0922, -145.878, 20, "GOES 15 Infrared 11um", 2015, 7, 16, 17, 45, 19},
    {"merc.gini", 1, 1, 9.343, -167.315, 28.0922, -145.878, 20, "GOES 15 Infrared 11um", 2015, 7, 16, 17, 45, 19},
    {"lamb.giniz", 2, 3, 12.19, -133.459, -95, 81270.0, 25, "GOES 12 Infrared 11um", 2015, 7, 16, 17, 45, 19},
    {"lamb.gini", 1, 3, 12.19, -133.459, -95, 81270.0, 25, "GOES 12 Infrared 11um", 2015, 7, 16, 17, 45, 19},
    {"ps.giniz", 2, 5, 25, -120, -105, 95250.0, 60, "GOES NH Visible", 2008, 12, 25, 12, 0, 0},
    {"ps.gini", 1, 5, 25, -120, -105, 95250.0, 60, "GOES NH Visible", 2008, 12, 25, 12, 0, 0},
};

int domainCode(int giniProjection) { return giniProjection == 1 ? 3 : giniProjection == 3 ? 4 : 1; }

}  // namespace

TEST(GiniFile, OwnFixturesReadWithPixelsDateDescriptionAndDomain) {
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    std::string path = ZOLTest::testData(std::string("image/gini/") + f.name);
    GiniFile gini(path.c_str(), f.type);
    ASSERT_TRUE(gini.isOpen());
    Image img;
    std::string err;
    int ok = readQuietly(gini, img, err);
    EXPECT_EQ(err, "") << "a good file reads without a warning";
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(img.getWidth(), 64);
    EXPECT_EQ(img.getHeight(), 48);
    EXPECT_EQ(img.getBytesLine(), 64);
    EXPECT_EQ(img.getSource(), 1);
    EXPECT_EQ(img.getType(), 2);
    EXPECT_EQ(img.getDepth(), 8);
    EXPECT_STREQ(img.getInfo(), f.info);
    Date d = img.getDate();
    EXPECT_EQ(d.year, f.year);
    EXPECT_EQ(d.month, f.month);
    EXPECT_EQ(d.day, f.day);
    EXPECT_EQ(d.hour, f.hour);
    EXPECT_EQ(d.min, f.minute);
    EXPECT_EQ(int(d.sec), f.second);
    EXPECT_EQ(img.hasValues(), std::string(f.info).find("11um") != std::string::npos);
    if (img.hasValues()) {
      EXPECT_FLOAT_EQ(img.getValue(175), -30.5f);
    }

    // Plain files end with their rows; compressed ones are decoded by Python's zlib.
    std::string want = f.type == 1 ? ZOLTest::readFile(path).substr(ZOLTest::readFile(path).size() - 64 * 48)
                                   : pythonPixels(dir, path, 64 * 48);
    EXPECT_EQ(pixelsOf(img), want);

    Expected e;
    ASSERT_TRUE(projDomain(f.proj, f.la1, f.lo1, f.a, f.b, f.latin, 64, 48, e));
    expectDomain(img, domainCode(f.proj), e);
  }
}

TEST(GiniFile, RealBroadcastFile) {
  ZOL_REQUIRE_SHARED(path, "gini/TIGH05");
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  GiniFile gini(path.c_str(), 2);
  Image img;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int ok = gini.read(img);
  std::string out = testing::internal::GetCapturedStdout();
  // Its last stream closes with one row more than the block names: no data past the image.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(img.getWidth(), 560);
  EXPECT_EQ(img.getHeight(), 520);
  EXPECT_STREQ(img.getInfo(), "GOES 15 Water Vapor");
  EXPECT_FALSE(img.hasValues()) << "only the 11 um channel gets temperatures";
  Date d = img.getDate();
  EXPECT_EQ(d.year, 2015);
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 16);
  EXPECT_EQ(d.hour, 17);
  EXPECT_EQ(d.min, 45);
  EXPECT_EQ(pixelsOf(img), pythonPixels(dir, path, 560 * 520));
  Expected e;
  ASSERT_TRUE(projDomain(1, 9.343, -167.315, 28.0922, -145.878, 20, 560, 520, e));
  expectDomain(img, 3, e);
  EXPECT_NEAR(img.getDomain().getPLon(), -156.5965, 1e-3);
  EXPECT_EQ(out.rfind("Ind: 0 Num: 10000 Max: 10000\n", 0), 0u) << out.substr(0, 200);
}

TEST(GiniFile, Descriptions) {
  struct Case {
    int entity, sector, channel;
    const char* info;
  };
  const Case cases[] = {
      {12, 1, 4, "GOES 9 Infrared 11um"},   {15, 0, 1, "GOES NH Visible"},      {15, 10, 1, "Composite NH Visible"},
      {15, 9, 3, "GOES NC Water Vapor"},    {15, 1, 99, "GOES 12 99"},          {99, 1, 1, "Visible"},
      {19, 2, 59, "GOES 16 Sounder visible"}, {7, 1, 27, "DMSP Gridded cloud top height"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    Pdb pdb;
    pdb.at(2, c.entity).at(3, c.sector).at(4, c.channel);
    GiniFile gini(plainFile(dir, pdb).c_str(), 1);
    Image img;
    ASSERT_EQ(gini.read(img), 1);
    EXPECT_STREQ(img.getInfo(), c.info);
    EXPECT_EQ(img.hasValues(), c.channel == 4);
    if (c.channel == 4) {
      EXPECT_FLOAT_EQ(img.getValue(175), -30.5f);
    }
  }
}

TEST(GiniFile, DateAndLabel) {
  ZOLTest::TempDir dir;
  Pdb pdb;
  pdb.date(108, 12, 25, 12, 0, 0);
  GiniFile gini(plainFile(dir, pdb).c_str(), 1);
  Image img;
  ASSERT_EQ(gini.readHeader(img), 1);
  Date d = img.getDate();
  EXPECT_EQ(d.year, 2008);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 25);
  EXPECT_EQ(d.hour, 12);
  EXPECT_EQ(d.min, 0);
  // The block carries minute and second, so the label shows them; it reads back as the same date.
  EXPECT_STREQ(img.getDatim(), "12:00:00Z 25 DEC 08");
  Date back;
  ASSERT_EQ(ZOL::DateTool::decode(img.getDatim(), back), 1);
  EXPECT_EQ(back.getSeconds(), d.getSeconds());
}

TEST(GiniFile, HeadingsBeforeTheBlock) {
  struct Case {
    std::string heading;
    const char* why;
  };
  const Case cases[] = {
      {"", "no heading: the block is the first 512 bytes"},
      {"TIGH05 KNES 161745\r\r\n", "a WMO heading line"},
      {"\n\nTIGH05 KNES 161745\r\r\n", "line feeds before the heading are skipped"},
      {"\x01\r\r\n123 \r\r\nTIGE01 KNES 011200\r\r\n", "SOH, sequence number, heading: 32 bytes"},
      {"** TIGH05 KNES 161745 **\n", "a heading marked with stars"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pdb pdb;
    std::string px = pixelsFor(8, 4);
    GiniFile gini(plainFile(dir, pdb, c.heading, &px).c_str(), 1);
    Image img;
    ASSERT_EQ(gini.read(img), 1);
    EXPECT_STREQ(img.getInfo(), "GOES 15 Water Vapor");
    EXPECT_EQ(img.getWidth(), 8);
    EXPECT_EQ(pixelsOf(img), px) << "the first pixel follows the block";
    EXPECT_EQ(GiniFile::findPdb(reinterpret_cast<const unsigned char*>((c.heading + pdb.bytes()).data()), kPdbSize),
              int(c.heading.size()));
  }
}

// The heading search never passes offset 32: a line feed there (a heading of 33 bytes) still ends a
// heading, one at offset 33 no longer does.
TEST(GiniFile, HeadingLimit) {
  struct Case {
    size_t length;
    int answer;
  };
  const Case cases[] = {{32, 1}, {33, 1}, {34, 0}};
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string heading = "TIGH05 KNES 161745";
    heading += std::string(c.length - heading.size() - 3, ' ') + "\r\r\n";
    ASSERT_EQ(heading.size(), c.length);
    std::string px = pixelsFor(8, 4);
    GiniFile gini(plainFile(dir, Pdb(), heading, &px).c_str(), 1);
    Image img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gini.read(img), c.answer);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.answer == 1) {
      EXPECT_EQ(pixelsOf(img), px) << "the pixels follow the block behind the heading";
    } else {
      EXPECT_NE(err.find("no line break ends the heading"), std::string::npos) << err;
    }
  }
}

TEST(GiniFile, HeadingWithoutLineBreakIsRefused) {
  ZOLTest::TempDir dir;
  std::string heading = "TIGH05 KNES 161745 AND A HEADING THAT NEVER ENDS ";
  Pdb pdb;
  GiniFile gini(plainFile(dir, pdb, heading).c_str(), 1);
  Image img;
  testing::internal::CaptureStderr();
  EXPECT_EQ(gini.read(img), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("GiniFile::readHeader"), std::string::npos);
  EXPECT_FALSE(gini.isOpen());
}

TEST(GiniFile, MercatorReferenceLongitude) {
  struct Case {
    double lo1, lo2, plon;
    const char* why;
  };
  const Case cases[] = {
      {170, -150, -170, "across the date line: (170 - 360 - 150) / 2"},
      {-100, -60, -80, "the middle of the two longitudes"},
      {190, 200, -165, "longitudes above 180 are reduced by 360"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pdb pdb;
    pdb.at(16, 1).size(40, 30).degrees(21, 10).degrees(24, c.lo1).degrees(28, 30).degrees(31, c.lo2);
    GiniFile gini(plainFile(dir, pdb).c_str(), 1);
    Image img;
    ASSERT_EQ(gini.read(img), 1);
    Domain d = img.getDomain();
    EXPECT_EQ(d.getProj(), 3);
    EXPECT_NEAR(d.getPLon(), c.plon, 1e-4);
    EXPECT_GT(d.getDx(), 0.0f);
  }
}

TEST(GiniFile, SignAndMagnitudeLatitudes) {
  // La1 is 0x80 0x00 0x64: -0.01 degrees. With La2 = +0.01 the centre lies on the equator.
  ZOLTest::TempDir dir;
  Pdb pdb;
  pdb.at(16, 1).size(10, 11).at(21, 0x80).at(22, 0x00).at(23, 0x64).degrees(24, -100).degrees(28, 0.01).degrees(31, -90);
  GiniFile gini(plainFile(dir, pdb).c_str(), 1);
  Image img;
  ASSERT_EQ(gini.read(img), 1);
  EXPECT_NEAR(img.getDomain().getCLat(), 0.0, 1e-4);
  EXPECT_GT(img.getDomain().getDy(), 0.0f);
}

TEST(GiniFile, ProjectionCentreAndLambertParameters) {
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  {
    SCOPED_TRACE("south pole polar stereographic");
    Pdb pdb;
    pdb.at(37, 1).degrees(21, -60).degrees(24, 30).degrees(28, 0);
    GiniFile gini(plainFile(dir, pdb).c_str(), 1);
    Image img;
    ASSERT_EQ(gini.read(img), 1);
    EXPECT_EQ(img.getDomain().getPLat(), -90.0f);
  }
  {
    // A wide Lambert grid (1100 columns) read for its header: the centre is 549.5 cells east of
    // the first pixel, checked against PROJ.
    SCOPED_TRACE("Lambert, 1100 columns");
    Pdb pdb;
    pdb.at(16, 3).size(1100, 2).degrees(21, 16.369).degrees(24, -125.9).degrees(28, -95).u24(31, 50800).u24(34, 50800).degrees(39, 25);
    GiniFile gini(plainFile(dir, pdb).c_str(), 1);
    Image img;
    ASSERT_EQ(gini.readHeader(img), 1);
    ZOL::DomainVal v = img.getDomainVal();
    EXPECT_EQ(v.plat, 90.0f);
    EXPECT_EQ(v.param[0], 25.0f);
    EXPECT_EQ(v.param[1], 25.0f);
    EXPECT_EQ(v.param[2], 1.0f);
    Expected e;
    ASSERT_TRUE(projDomain(3, 16.369, -125.9, -95, 5080.0, 25, 1100, 2, e));
    expectDomain(img, 4, e);
  }
}

TEST(GiniFile, SatFudgeShiftsTheCentre) {
  struct Case {
    const char* value;
    float dlat, dlon;
  };
  const Case cases[] = {{"0.5,-1", 0.5f, -1.0f}, {"0.5", 0.5f, 0.0f}, {"junk", 0.0f, 0.0f}};
  ZOLTest::TempDir dir;
  Pdb pdb;
  std::string path = plainFile(dir, pdb);
  unsetenv("SAT_FUDGE");
  Image plain;
  GiniFile(path.c_str(), 1).readHeader(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("SAT_FUDGE", c.value, 1);
    Image img;
    ASSERT_EQ(GiniFile(path.c_str(), 1).readHeader(img), 1);
    EXPECT_NEAR(img.getDomain().getCLat(), plain.getDomain().getCLat() + c.dlat, 1e-4);
    EXPECT_NEAR(img.getDomain().getCLon(), plain.getDomain().getCLon() + c.dlon, 1e-4);
  }
  unsetenv("SAT_FUDGE");
}

TEST(GiniFile, InvalidImageParametersAreRefused) {
  struct Case {
    Pdb pdb;
    const char* why;
  };
  std::vector<Case> cases;
  cases.push_back({Pdb().size(0, 4), "no columns"});
  cases.push_back({Pdb().size(8, 0), "no rows"});
  cases.push_back({Pdb().size(20001, 4), "wider than 20000"});
  cases.push_back({Pdb().size(20000, 20000), "more cells than an image may hold"});
  cases.push_back({Pdb().at(16, 1).size(1, 4), "a Mercator grid of one column has no cell width"});
  cases.push_back({Pdb().at(16, 1).size(4, 1), "a Mercator grid of one row has no cell height"});
  cases.push_back({Pdb().at(16, 3).degrees(39, 0), "a Lambert cone at the equator"});
  cases.push_back({Pdb().u24(31, 0), "zero cell width"});
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(dir.file("bad.gini"), c.pdb.bytes() + std::string(64, '\0'));
    GiniFile gini(dir.file("bad.gini").c_str(), 1);
    Image img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gini.read(img), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GiniFile::readHeader: Invalid image parameters\n");
    EXPECT_FALSE(gini.isOpen()) << "the file is closed";
  }
}

TEST(GiniFile, TruncatedPlainFileKeepsItsRowsButFails) {
  struct Case {
    size_t kept;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {20, "ends after 2 of 4 rows", "two rows and a half"},
      {16, "ends after 2 of 4 rows", "cut at a row boundary: the last byte of the row before"},
      {24, "ends after 3 of 4 rows", "one row short"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pdb pdb;  // 8 x 4
    std::string px = pixelsFor(8, 4).substr(0, c.kept);
    GiniFile gini(plainFile(dir, pdb, "", &px).c_str(), 1);
    Image img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gini.read(img), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.warning), std::string::npos);
    std::string got = pixelsOf(img);
    ASSERT_EQ(got.size(), 32u);
    EXPECT_EQ(got.substr(0, c.kept), px);
    EXPECT_EQ(got.substr(c.kept), std::string(32 - c.kept, px[c.kept - 1])) << "the rest repeats the last byte read";
  }
}

// A plain file holds its pixels one octet each after the block: a header that names more than twice
// what the file holds is refused before the pixels are allocated, with both numbers.
TEST(GiniFile, PlainFileHoldingFewerThanHalfItsPixelsIsRefused) {
  struct Case {
    int nx, ny;
    size_t octets;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {8, 4, 15, "GiniFile::readData: the file holds 15 octets of pixels where its header names 32\n", "15 of 32"},
      {8, 4, 16, "GiniFile::readData: the file ends after 2 of 4 rows\n", "16 of 32: half is kept"},
      {16384, 16384, 64, "GiniFile::readData: the file holds 64 octets of pixels where its header names 268435456\n",
       "2^28 pixels named by a file of 576 octets"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string px(c.octets, '\x33');
    GiniFile gini(plainFile(dir, Pdb().size(c.nx, c.ny), "", &px).c_str(), 1);
    Image img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gini.read(img), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(img.getData() != nullptr, std::string(c.warning).find("holds") == std::string::npos)
        << "pixels are allocated only for a file that holds half of them";
  }
}

// The same refusal seen from outside: a child process reading the tiny file that names 16384 x 16384
// pixels never grows by the quarter gigabyte those pixels would take.
TEST(GiniFile, ARefusedPlainFileTakesNoMemory) {
  ZOLTest::TempDir dir;
  std::string px(64, '\x33');
  std::string path = plainFile(dir, Pdb().size(16384, 16384), "", &px);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    GiniFile gini(path.c_str(), 1);
    Image img;
    int answer = gini.read(img);
    getrusage(RUSAGE_SELF, &after);
    long grown = after.ru_maxrss - before.ru_maxrss;  // kilobytes
    char line[64];
    int n = snprintf(line, sizeof line, "%d %ld\n", answer, grown);
    if (write(fds[1], line, size_t(n)) != n) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  char line[64] = "";
  ssize_t n = read(fds[0], line, sizeof line - 1);
  close(fds[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(n, 0);
  int answer = -1;
  long grown = -1;
  ASSERT_EQ(sscanf(line, "%d %ld", &answer, &grown), 2);
  EXPECT_EQ(answer, 0);
  EXPECT_LT(grown, 64 * 1024) << "peak memory grew by " << grown << " kB";
}

// One complete zlib stream of the bytes, as the compressed form holds the block and the rows.
std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
  out.resize(size);
  return out;
}

// Deflate packs at most 1032 bytes into one: a header that names more pixels than the rest of a
// compressed file can inflate to is refused before a pixel array is allocated.
TEST(GiniFile, CompressedSizeMustFitTheFile) {
  struct Case {
    int nx, ny;
    int answer;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {16000, 16000, 0, "16000 x 16000 pixels cannot come from", "a quarter gigabyte from a few hundred bytes"},
      {64, 48, 1, "", "every row present, the whole file shorter than the block it inflates to"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string rows = deflated(std::string(size_t(64) * 48, '\x20'));
    // As broadcast: the heading, then a first stream holding the heading again and the block.
    const std::string heading = "TIGH05 KNES 161745\r\r\n";
    ZOLTest::writeFile(dir.file("z.giniz"), heading + deflated(heading + Pdb().size(c.nx, c.ny).bytes()) + rows);
    GiniFile gini(dir.file("z.giniz").c_str(), 2);
    Image img;
    std::string err;
    int ok = readQuietly(gini, img, err);
    EXPECT_EQ(ok, c.answer) << err;
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      EXPECT_EQ(img.getData(), nullptr) << "no pixels allocated";
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// Every row must come: compressed rows that stop one row short keep what came and answer 0.
TEST(GiniFile, CompressedFileOneRowShort) {
  ZOLTest::TempDir dir;
  const std::string heading = "TIGH05 KNES 161745\r\r\n";
  std::string px = pixelsFor(8, 4);
  struct Case {
    size_t rows;
    int answer;
    const char* warning;
  };
  const Case cases[] = {{4, 1, ""}, {3, 0, "GiniFile::readData: the file ends after 3 of 4 rows\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ZOLTest::writeFile(dir.file("r.giniz"),
                       heading + deflated(heading + Pdb().bytes()) + deflated(px.substr(0, c.rows * 8)));
    GiniFile gini(dir.file("r.giniz").c_str(), 2);
    Image img;
    std::string err;
    int ok = readQuietly(gini, img, err);
    EXPECT_EQ(err, c.warning);
    EXPECT_EQ(ok, c.answer);
    EXPECT_EQ(pixelsOf(img), px.substr(0, c.rows * 8) + std::string(32 - c.rows * 8, '\0'));
  }
}

namespace {

// Offsets just past each zlib stream that follows the heading line of a compressed GINI file.
std::vector<size_t> streamEnds(const std::string& file) {
  std::vector<size_t> ends;
  size_t pos = file.find('\n') + 1;
  std::vector<unsigned char> out(1 << 16);
  while (pos < file.size() && file.compare(pos, std::string::npos, "\r\r\n\x03") != 0) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) break;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + pos));
    z.avail_in = uInt(file.size() - pos);
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
    } while (rc == Z_OK);
    size_t used = size_t(z.total_in);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) break;
    pos += used;
    ends.push_back(pos);
  }
  return ends;
}

// Python's zlib over the streams after the heading line: "whole", or where and why it stops.
std::string pythonVerdict(const ZOLTest::TempDir& dir, const std::string& gini) {
  std::string script = dir.file("verdict.py");
  ZOLTest::writeFile(script, "import sys, zlib\n"
                             "d = open(sys.argv[1], 'rb').read()\n"
                             "pos, n = d.index(b'\\n') + 1, 0\n"
                             "while pos < len(d) and d[pos:] != b'\\r\\r\\n\\x03':\n"
                             "    z = zlib.decompressobj()\n"
                             "    try:\n"
                             "        z.decompress(d[pos:])\n"
                             "    except zlib.error as e:\n"
                             "        print('stream', n, e); sys.exit(0)\n"
                             "    if not z.eof:\n"
                             "        print('stream', n, 'cut short'); sys.exit(0)\n"
                             "    pos, n = len(d) - len(z.unused_data), n + 1\n"
                             "print('whole')\n");
  return ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script + " '" + gini + "'");
}

}  // namespace

// Every stream is inflated to its end mark and checked, the last one too: a wrong or missing
// Adler-32 keeps the image but answers 0, as a corrupt stream anywhere else does. Python's zlib
// tells what each damaged file is.
TEST(GiniFile, DamagedCompressedFiles) {
  std::string good = ZOLTest::readFile(ZOLTest::testData("image/gini/merc.giniz"));
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    std::string bytes;
    int answer;
    const char* warning;
    const char* python;
    bool whole;  // every pixel came
    const char* why;
  };
  std::string flipped = good;
  for (size_t i = 900; i < 940; i++) flipped[i] = char(flipped[i] ^ 0x5a);
  std::string trailerless = good.substr(0, good.size() - 4);
  const std::string trailer = good.substr(good.size() - 4);
  std::vector<size_t> ends = streamEnds(good);
  ASSERT_EQ(ends.size(), 7u) << "the block stream and six of rows";
  ASSERT_EQ(ends.back(), trailerless.size());
  std::string lastCheck = trailerless;
  lastCheck[lastCheck.size() - 2] = char(lastCheck[lastCheck.size() - 2] ^ 0x01);
  std::string earlierCheck = good;
  earlierCheck[ends[3] - 1] = char(earlierCheck[ends[3] - 1] ^ 0x01);
  const Case cases[] = {
      {good, 1, "", "whole", true, "the trailer is cut: no inflater error"},
      {trailerless, 1, "", "whole", true, "no trailer"},
      {good.substr(0, 1200), 0, "the file ends after", "stream 4 cut short", false, "cut in the middle of a stream"},
      {flipped, 0, "break off after", "stream 3 Error -3 while decompressing data: invalid distance too far back",
       false, "a corrupt stream"},
      {trailerless + "garbage after the image", 1, "the file holds data past the image\n",
       "stream 7 Error -3 while decompressing data: incorrect header check", true,
       "bytes after the last stream: not inflated, one warning"},
      {lastCheck + trailer, 0, "the last stream is corrupt: incorrect data check\n",
       "stream 6 Error -3 while decompressing data: incorrect data check", true, "the last Adler-32 is wrong"},
      {lastCheck, 0, "the last stream is corrupt: incorrect data check\n",
       "stream 6 Error -3 while decompressing data: incorrect data check", true,
       "the last Adler-32 is wrong, no trailer"},
      {earlierCheck, 0, "break off after 24 of 48 rows", "stream 3 Error -3 while decompressing data: incorrect data check",
       false, "an earlier Adler-32 is wrong"},
      {good.substr(0, good.size() - 5), 0, "the file ends before the last stream's end\n", "stream 6 cut short", true,
       "the trailer and the last octet of the check value missing"},
      {trailerless.substr(0, trailerless.size() - 4) + trailer, 0, "the file ends before the last stream's end\n",
       "stream 6 Error -3 while decompressing data: incorrect data check", true,
       "the check value missing, the trailer in its place (Python takes it for the check value)"},
      {trailerless.substr(0, trailerless.size() - 5), 0, "the file ends after 47 of 48 rows", "stream 6 cut short", false,
       "the last 5 octets missing: the check value and the last deflate octet"},
  };
  ZOLTest::TempDir dir;
  std::string want = pythonPixels(dir, ZOLTest::testData("image/gini/merc.giniz"), 64 * 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(dir.file("d.giniz"), c.bytes);
    EXPECT_EQ(pythonVerdict(dir, dir.file("d.giniz")), std::string(c.python) + "\n");
    GiniFile gini(dir.file("d.giniz").c_str(), 2);
    Image img;
    std::string err;
    int ok = readQuietly(gini, img, err);
    EXPECT_EQ(ok, c.answer);
    if (*c.warning) {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // Whatever was inflated before the damage stays.
    std::string got = pixelsOf(img);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.substr(0, 64 * 8), want.substr(0, 64 * 8));
    if (c.whole) {
      EXPECT_EQ(got, want) << "the image is kept whole";
    }
  }
}

// The stream that completes the image is inflated to its end mark and checked. Broadcast files close
// with one row more, in their last stream (TIGH05) or in a stream of its own after it (TIGN02): a
// stream after the image is inflated and checked only while it holds at most that row. Bytes past
// the image (more than the closing row, later streams, a closing stream that fails) are left out
// with one warning and the answer stays 1. Later streams that Python's zlib finds corrupt or cut
// short show that they are never inflated: their faults go unreported.
TEST(GiniFile, DataPastTheImage) {
  const std::string heading = "TIGH05 KNES 161745\r\r\n";
  const std::string px = pixelsFor(8, 4);  // the block's 8 x 4 pixels
  std::string closing;
  for (int i = 0; i < 4; i++) closing += std::string("\xff\x00", 2);
  auto badCheck = [](std::string z) {
    z.back() = char(z.back() ^ 0x01);
    return z;
  };
  const std::string mebibyte(size_t(1) << 20, '\0');
  const std::string past = "GiniFile::readData: the file holds data past the image\n";
  struct Case {
    std::string streams;  // after the block's stream
    int answer;
    std::string warning;
    const char* python;
    const char* why;
  };
  const Case cases[] = {
      {deflated(px), 1, "", "whole", "the image alone"},
      {deflated(px + closing), 1, "", "whole", "one closing row in the last stream, as broadcast"},
      {deflated(px + closing + "\x01"), 1, past, "whole", "one octet more than the closing row"},
      {deflated(px) + deflated(mebibyte) + deflated(mebibyte) + deflated(mebibyte), 1, past, "whole",
       "three streams of a mebibyte of zeros after the image"},
      {deflated(px) + badCheck(deflated(mebibyte)), 1, past,
       "stream 2 Error -3 while decompressing data: incorrect data check",
       "a later stream with a wrong check value is not inflated"},
      {deflated(px) + deflated(pixelsFor(64, 64)).substr(0, 100), 1, past, "stream 2 cut short",
       "a later stream cut short is not inflated"},
      {deflated(px) + "\r\r\n\x03" + "more", 1, past,
       "stream 2 Error -3 while decompressing data: incorrect header check", "bytes after a trailer"},
      {deflated(px + px), 1, past, "whole", "one stream of twice the pixel bytes"},
      {deflated(px.substr(0, 16)) + deflated(px.substr(16) + px.substr(16)), 1, past, "whole",
       "the stream that completes the image holds its rows twice"},
      {badCheck(deflated(px + px)), 0, "GiniFile::readData: the last stream is corrupt: incorrect data check\n",
       "stream 1 Error -3 while decompressing data: incorrect data check",
       "the stream that completes the image is checked to its end mark, past the image"},
      {deflated(px) + deflated(closing), 1, "", "whole", "the closing row in a stream of its own"},
      {deflated(px) + deflated(closing) + "\r\r\n\x03", 1, "", "whole", "the closing row's stream, then the trailer"},
      {deflated(px) + deflated(closing + "\x01"), 1, past, "whole", "a stream of its own one octet longer than a row"},
      {deflated(px) + deflated(""), 1, "", "whole", "an empty stream after the image"},
      {deflated(px + closing.substr(0, 3)) + deflated(closing.substr(3)), 1, "", "whole",
       "the closing row split between the last stream and one of its own"},
      {deflated(px + closing.substr(0, 3)) + deflated(closing), 1, past, "whole",
       "part of a row in the last stream and a whole row after it"},
      {deflated(px) + deflated(closing) + deflated(closing), 1, past, "whole", "two closing rows"},
      {deflated(px) + deflated(closing) + "x", 1, past, "stream 3 cut short", "an octet after the closing row"},
      {deflated(px) + badCheck(deflated(closing)), 1, past,
       "stream 2 Error -3 while decompressing data: incorrect data check",
       "a closing row whose check value is wrong is no closing row"},
      {deflated(px) + deflated(closing).substr(0, 6), 1, past, "stream 2 cut short", "a closing row cut short"},
      {badCheck(deflated(px + mebibyte)), 0,
       "GiniFile::readData: the last stream runs on past the image for more than its 32 pixels: its check value "
       "is not reached\n",
       "stream 1 Error -3 while decompressing data: incorrect data check",
       "a last stream that runs on for far more than the image is given up before its check value"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(dir.file("p.giniz"), heading + deflated(heading + Pdb().bytes()) + c.streams);
    EXPECT_EQ(pythonVerdict(dir, dir.file("p.giniz")), std::string(c.python) + "\n");
    GiniFile gini(dir.file("p.giniz").c_str(), 2);
    Image img;
    std::string err;
    EXPECT_EQ(readQuietly(gini, img, err), c.answer);
    EXPECT_EQ(err, c.warning);
    EXPECT_EQ(pixelsOf(img), px) << "the image is whole";
  }
}

// A TIGN02-like file: the Mercator fixture's rows, then the closing row of 64 octets (alternating
// 255 and 0) in a stream of its own, then the trailer. It reads as merc.giniz does, without a word.
TEST(GiniFile, ClosingRowInAStreamOfItsOwn) {
  ZOLTest::TempDir dir;
  const std::string path = ZOLTest::testData("image/gini/merc-row.giniz");
  const std::string file = ZOLTest::readFile(path);
  std::vector<size_t> ends = streamEnds(file);
  ASSERT_EQ(ends.size(), 8u) << "the block stream, six of rows and the closing row's";
  std::string closing;
  for (int i = 0; i < 32; i++) closing += std::string("\xff\x00", 2);
  EXPECT_EQ(pythonPixels(dir, path, 64 * 49).substr(64 * 48), closing) << "Python's zlib finds one row after the image";
  GiniFile gini(path.c_str(), 2);
  Image img;
  std::string err;
  EXPECT_EQ(readQuietly(gini, img, err), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(pixelsOf(img), pythonPixels(dir, ZOLTest::testData("image/gini/merc.giniz"), 64 * 48));
}

// A stream after the image costs at most about a row's work, whatever it holds: one row behind a
// mebibyte of empty stored blocks is a whole stream to Python's zlib, but the reader gives it up
// within the first chunks of input (about a hundred would hold it all) and warns of data past the image.
TEST(GiniFile, StreamAfterTheImageCostsAtMostARow) {
  const std::string heading = "TIGH05 KNES 161745\r\r\n";
  const std::string px = pixelsFor(8, 4);
  std::string row = std::string("\xff\x00", 2) + std::string("\xff\x00", 2) + std::string("\xff\x00", 2) +
                    std::string("\xff\x00", 2);
  std::string stream = "\x78\x01";
  for (int i = 0; i < (1 << 20) / 5; i++) stream += std::string("\x00\x00\x00\xff\xff", 5);
  stream += std::string("\x01\x08\x00\xf7\xff", 5) + row;
  uLong check = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(row.data()), uInt(row.size()));
  for (int shift = 24; shift >= 0; shift -= 8) stream += char((check >> shift) & 255);
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("slow.giniz"), heading + deflated(heading + Pdb().bytes()) + deflated(px) + stream);
  EXPECT_EQ(pythonVerdict(dir, dir.file("slow.giniz")), "whole\n");
  GiniFile gini(dir.file("slow.giniz").c_str(), 2);
  Image img;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(gini.read(img), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "GiniFile::readData: the file holds data past the image\n");
  size_t chunks = 0;
  for (size_t p = 0; (p = out.find("Ind: ", p)) != std::string::npos; p++) chunks++;
  EXPECT_LE(chunks, 5u) << out.substr(0, 400);
  EXPECT_EQ(pixelsOf(img), px);
}

TEST(GiniFile, FirstStreamMustHoldTheBlock) {
  ZOLTest::TempDir dir;
  std::string heading = "TIGH05 KNES 161745\r\r\n";
  std::string script = dir.file("make.py");
  // A first stream of only 100 bytes, then pixel streams: no block to decode.
  ZOLTest::writeFile(script,
                     "import sys, zlib\n"
                     "h = b'TIGH05 KNES 161745\\r\\r\\n'\n"
                     "open(sys.argv[1], 'wb').write(h + zlib.compress(h + bytes(79)) + "
                     "b''.join(zlib.compress(bytes(range(256)) * 40, 0) for i in range(2)))\n");
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script + " " + dir.file("short.giniz"), &status);
  ASSERT_EQ(status, 0);
  struct Case {
    std::string path;
    const char* why;
  };
  ZOLTest::writeFile(dir.file("notz.giniz"), heading + Pdb().bytes() + pixelsFor(8, 4));
  ZOLTest::writeFile(dir.file("tiny.giniz"), heading + std::string(100, 'x'));
  // A first stream that starts like a valid block, every octet the reader uses in place, but ends
  // 212 octets short of it.
  ZOLTest::writeFile(dir.file("part.giniz"), heading + deflated(heading + Pdb().bytes().substr(0, 300)) +
                                                 deflated(pixelsFor(8, 4)));
  const Case cases[] = {
      {dir.file("short.giniz"), "the first stream ends before 512 bytes"},
      {dir.file("part.giniz"), "the first stream holds the start of a valid block only"},
      {dir.file("notz.giniz"), "a plain file read as compressed"},
      {dir.file("tiny.giniz"), "fewer than 512 bytes after the heading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GiniFile gini(c.path.c_str(), 2);
    Image img;
    std::string err;
    EXPECT_EQ(readQuietly(gini, img, err), 0);
    EXPECT_EQ(img.getWidth(), 0) << "nothing was taken for a block";
  }
}

// The text heading of the compressed form is sought within the first input window of 10000 bytes:
// a line end past it (or none, as on a device that never ends) is no GINI heading. Lines longer
// than a WMO heading but ending within the window still lead to the streams.
TEST(GiniFile, CompressedHeadingIsSoughtInItsWindow) {
  const std::string wmo = "TIGH05 KNES 161745\r\r\n";
  const std::string px = pixelsFor(8, 4);
  const std::string streams = deflated(wmo + Pdb().bytes()) + deflated(px);
  struct Case {
    std::string heading;
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {wmo, 1, "a WMO heading line"},
      {"\n" + wmo, 1, "an empty line, then the heading"},
      {"\x01\r\r\n123 \r\r\n" + wmo, 1, "SOH, sequence number, heading"},
      {std::string(300, 'T') + "\r\r\n", 1, "a heading line of 303 bytes"},
      {std::string(9999, 'T') + "\n", 1, "the line end is the window's last byte"},
      {std::string(10000, 'T') + "\n", 0, "the line end one byte past the window"},
      {"\n" + std::string(9998, 'T') + "\n", 1, "the second line ends with the window"},
      {"\n" + std::string(9999, 'T') + "\n", 0, "the second line ends past the window"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(dir.file("h.giniz"), c.heading + streams);
    GiniFile gini(dir.file("h.giniz").c_str(), 2);
    Image img;
    std::string err;
    int ok = readQuietly(gini, img, err);
    EXPECT_EQ(ok, c.answer) << err;
    if (c.answer == 1) {
      EXPECT_EQ(pixelsOf(img), px);
    } else {
      EXPECT_EQ(err, "GiniFile::readHeader: no line break ends the heading\n");
    }
  }

  // A device that never ends: the search stops at the window's end.
  const std::string link = dir.file("zero.giniz");
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  int answer = ZOLTest::runToEnd(
      [&] {
        GiniFile gini(link.c_str(), 2);
        Image img;
        return gini.isOpen() ? gini.read(img) : 9;
      },
      dir.file("err.txt"));
  EXPECT_EQ(answer, 0) << "-1: the reading did not come back";
  EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), "GiniFile::readHeader: no line break ends the heading\n");
}

TEST(GiniFile, CompressedReaderPrintsEveryChunk) {
  // merc.giniz: heading, block stream, six pixel streams of 8 rows, trailer.
  std::string path = ZOLTest::testData("image/gini/merc.giniz");
  std::string whole = ZOLTest::readFile(path);
  GiniFile gini(path.c_str(), 2);
  Image img;
  testing::internal::CaptureStdout();
  ASSERT_EQ(gini.read(img), 1);
  std::string out = testing::internal::GetCapturedStdout();
  char first[64];
  snprintf(first, sizeof first, "Ind: 0 Num: %d Max: 10000\n", int(whole.size()) - 21);
  EXPECT_EQ(out.rfind(first, 0), 0u) << out.substr(0, 100);
  size_t ends = 0, inds = 0;
  for (size_t p = 0; (p = out.find("Decomp END = ", p)) != std::string::npos; p++) ends++;
  for (size_t p = 0; (p = out.find("Ind: ", p)) != std::string::npos; p++) inds++;
  EXPECT_EQ(ends, 6u) << "one inflater line per stream";
  EXPECT_EQ(inds, 8u) << "the header's buffer line, then one per chunk and the last, empty one";
  EXPECT_NE(out.find("Ind: 0 Num: 0 Max: 10000\n"), std::string::npos);
}

TEST(GiniFile, NothingIsReadWhenNotOpen) {
  GiniFile gini;
  Image img;
  EXPECT_FALSE(gini.isOpen());
  EXPECT_EQ(gini.read(img), 0);
  EXPECT_EQ(gini.readHeader(img), 0);
  EXPECT_EQ(gini.readData(img), 0);
  EXPECT_EQ(gini.open("/nonexistent/dir/file.gini", 2), 0);
  EXPECT_FALSE(gini.isOpen());
}
