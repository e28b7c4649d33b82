// segjoin end to end: the real segments joined and checked row by row by an independent reader of
// the LRIT header records and the output's zlib streams (Python), generated raw and JPEG segments of
// both precisions, the progress lines, the usage text and every failure's status and missing output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Const.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/ImageFile.h"
#include "image/LritFile.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOLTest::rowsOf;

namespace {

const std::string kSegjoin = std::string(ZOL_BINARY_DIR) + "/segjoin";
const std::string kMakeLrit = std::string(ZOL_BINARY_DIR) + "/MakeLrit";

struct Outcome {
  std::string out;
  int status;
};

Outcome segjoin(const ZOLTest::TempDir& dir, const std::string& args) {
  Outcome r;
  r.out = ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' " + args + " 2>/dev/null", &r.status);
  return r;
}

bool makeLrit(const ZOLTest::TempDir& dir, const std::string& args) {
  int status = -1;
  ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kMakeLrit + "' " + args, &status);
  return status == 0;
}

// Joins segments a001, a002, ... into out.imgz, each a link to the segment file that targets names in
// its place: segjoin's status and standard error, and the segments' names as the independent check
// takes them.
struct Join {
  int status = -1;
  std::string err, segments;
};
Join joinOf(const ZOLTest::TempDir& dir, const std::vector<std::string>& targets) {
  Join j;
  for (size_t k = 0; k < targets.size(); k++) {
    char name[16];
    std::snprintf(name, sizeof name, "a%03d", int(k + 1));
    unlink(dir.file(name).c_str());
    if (symlink(targets[k].c_str(), dir.file(name).c_str()) != 0) return j;
    j.segments += std::string(" ") + name;
  }
  ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' a " + std::to_string(targets.size()) +
                          " out.imgz >/dev/null 2>err.txt",
                      &j.status);
  j.err = ZOLTest::readFile(dir.file("err.txt"));
  return j;
}

// The same with segment k + 1 taken from the run that parts[k] names, in its own place: <run>00N.
Join joinParts(const ZOLTest::TempDir& dir, const std::string& parts) {
  std::vector<std::string> targets;
  for (size_t k = 0; k < parts.size(); k++) {
    char target[16];
    std::snprintf(target, sizeof target, "%c%03d", parts[k], int(k + 1));
    targets.push_back(target);
  }
  return joinOf(dir, targets);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The independent reader: walks each segment's header records (type, 16-bit length), takes columns,
// lines and bits from the image structure record and the data from the primary header's total header
// length on (raw data row by row, each row right to left when CFAC is negative; JPEG through PIL,
// likewise; rows in the file's order whatever the sign of LFAC), reads the output's header lines and inflates its concatenated
// zlib streams, and compares the two row by row.
const char* kCheckScript = R"PY(
import io, struct, sys, zlib
out, segs = sys.argv[1], sys.argv[2:]
rows, width = [], None
for name in segs:
    b = open(name, 'rb').read()
    pos, hdr, cols, lines, bits, comp, cfac, lfac = 0, None, 0, 0, 8, 0, 1, 1
    while hdr is None or pos < hdr:
        t, n = b[pos], struct.unpack('>H', b[pos + 1:pos + 3])[0]
        d = b[pos + 3:pos + n]
        if t == 0: hdr = struct.unpack('>I', d[1:5])[0]
        if t == 1: bits, cols, lines, comp = d[0], *struct.unpack('>HH', d[1:5]), d[5]
        if t == 2: cfac, lfac = struct.unpack('>ii', d[32:40])
        pos += n
    if comp == 0 and bits == 16:
        words = struct.unpack('>%dH' % (cols * lines), b[hdr:hdr + 2 * cols * lines])
        data = bytes(min(255, w >> 2) for w in words)
        seg = [data[i * cols:(i + 1) * cols] for i in range(lines)]
        if cfac < 0: seg = [r[::-1] for r in seg]
    elif comp == 0:
        data = b[hdr:hdr + cols * lines]
        seg = [data[i * cols:(i + 1) * cols] for i in range(lines)]
        if cfac < 0: seg = [r[::-1] for r in seg]
    else:
        from PIL import Image
        im = Image.open(io.BytesIO(b[hdr:]))
        if cfac < 0: im = im.transpose(Image.FLIP_LEFT_RIGHT)
        data = im.tobytes()
        seg = [data[i * cols:(i + 1) * cols] for i in range(lines)]
    width = width or cols
    rows += seg
f = open(out, 'rb').read()
head = f.split(b'\n', 4)
if not head[0].startswith(b'ZOLIMG') or b'Z' not in head[0][6:] or b'V' in head[0][6:] or b'C' in head[0][6:]:
    print('BAD HEADER', head[0]); sys.exit(0)
rest, pix = head[4], b''
while rest:
    z = zlib.decompressobj()
    pix += z.decompress(rest)
    if not z.eof: print('BAD STREAM'); sys.exit(0)
    rest = z.unused_data
want = b''.join(rows)
if pix != want:
    diff = next(i for i in range(min(len(pix), len(want))) if pix[i] != want[i]) if min(len(pix), len(want)) else 0
    print('MISMATCH', len(pix), len(want), 'first difference at row', diff // width); sys.exit(0)
print('OK', width, len(rows))
)PY";

std::string check(const ZOLTest::TempDir& dir, const std::string& out, const std::string& segments) {
  std::string script = dir.file("check.py");
  ZOLTest::writeFile(script, kCheckScript);
  return ZOLTest::runCapture("cd '" + dir.path() + "' && " + ZOLTest::kPython + " check.py " + out + " " + segments);
}

bool havePil() {
  int status = -1;
  ZOLTest::runCapture(std::string(ZOLTest::kPython) + " -c 'import PIL' 2>/dev/null", &status);
  return status == 0;
}

// The place the image's map gives its pixel (x, y), counted from 0; a latitude of -9999 off the map.
ZOL::EarthPoint placeOf(Image& img, double x, double y) {
  ZOL::GridPoint g(static_cast<float>(x), static_cast<float>(y));
  ZOL::EarthPoint e;
  img.tran(g, e);
  return e;
}

}  // namespace

TEST(Segjoin, JoinsTheRealSegmentsRowByRow) {
  ZOL_REQUIRE_SHARED(first, "lrit/IMG_ENH_01_VIS_20120101_000920_01.lrit");
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  // The sample's names end in two digits; segjoin wants three.
  for (int i = 1; i <= 4; i++) {
    std::string src = ZOLTest::sharedData("lrit/IMG_ENH_01_VIS_20120101_000920_0" + std::to_string(i) + ".lrit");
    ASSERT_FALSE(src.empty());
    ASSERT_EQ(symlink(src.c_str(), dir.file("seg00" + std::to_string(i)).c_str()), 0);
  }
  Outcome r = segjoin(dir, "seg 4 full.imgz");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Processing: seg001\nProcessing: seg002\nProcessing: seg003\nProcessing: seg004\n"
            "Saving: full.imgz\n");
  // Segments of 309, 309, 308 and 308 lines: nothing overwritten, nothing left over.
  EXPECT_EQ(check(dir, "full.imgz", "seg001 seg002 seg003 seg004"), "OK 1547 1234\n");

  Image img;
  ZOL::ImageFile f;
  ASSERT_EQ(f.read(dir.file("full.imgz").c_str(), img), 1);
  EXPECT_EQ(img.getWidth(), 1547);
  EXPECT_EQ(img.getHeight(), 1234);
  EXPECT_STREQ(img.getInfo(), "IMG_ENH_01_VIS_20120101_000920_01.lrit");
  // The first segment's time stamp: day 19722 after 1958-01-01, 85 520 000 ms: 2011-12-31 23:45:20.
  ZOL::Date d = img.getDate();
  EXPECT_EQ(d.year, 2011);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.hour, 23);
  EXPECT_EQ(d.min, 45);

  // Each segment's navigation: GEOS(128.2), CFAC 8170135, LFAC -8170135, COFF 773, LOFF 1010. The
  // negative LFAC departs from the standard sign while the lines run north to south: neither a segment
  // nor the mosaic gets a map position, and the run says why once, naming the first segment.
  ZOL::LritFile lrit(dir.file("seg001").c_str());
  Image seg;
  ASSERT_EQ(lrit.read(seg), 1);
  EXPECT_EQ(seg.getDomainVal().proj, -9999);
  ZOL::DomainVal dv = img.getDomainVal();
  EXPECT_EQ(dv.proj, -9999);
  EXPECT_EQ(dv.nx, 1547);
  EXPECT_EQ(dv.ny, 1234);
  int status = -1;
  ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' seg 4 again.imgz >/dev/null 2>err.txt", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")),
            "LritFile: line factor -8170135 departs from the standard sign: the image is not placed: seg001\n");
}

TEST(Segjoin, JoinsGeneratedSegmentsOfEveryKind) {
  // The independent reader of each kind: the Python script reads raw data itself and 8-bit JPEG
  // through PIL; PIL does not decode 12-bit JPEG, which is checked against this project's reader only.
  enum Truth { kScript, kScriptWithPil, kReaderOnly };
  struct Case {
    const char* make;
    int count;
    Truth truth;
    bool map;  // the segments carry navigation
    const char* why;
  };
  const Case cases[] = {
      {"-n 3 -c 50 -l 12 -L 9", 3, kScript, true, "raw 8-bit, a shorter last segment"},
      {"-n 3 -c 50 -l 12 -b 16", 3, kScript, true, "raw 16-bit"},
      {"-n 2 -c 50 -l 12 -C -2945438 -F 2945438", 2, kScript, true, "raw 8-bit, negative CFAC: rows turned round"},
      {"-n 2 -c 50 -l 12 -b 16 -C -2945438 -F 2945438", 2, kScript, true, "raw 16-bit, negative CFAC"},
      {"-n 2 -c 40 -l 10 -N", 2, kScript, false, "no navigation: joined by size alone"},
      {"-n 3 -c 64 -l 16 -L 8 -j 8", 3, kScriptWithPil, true, "8-bit JPEG"},
      {"-n 2 -c 64 -l 16 -j 8 -C -2945438 -F 2945438", 2, kScriptWithPil, true, "8-bit JPEG, negative CFAC"},
      {"-n 2 -c 64 -l 16 -j 8 -C -2945438 -F -2945438", 2, kScriptWithPil, false,
       "8-bit JPEG, negative CFAC and LFAC: not placed"},
      {"-n 3 -c 64 -l 16 -L 12 -j 12 -q 100", 3, kReaderOnly, true, "12-bit JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    ASSERT_TRUE(makeLrit(dir, std::string(c.make) + " seg"));
    std::string segments;
    const int n = c.count;
    for (int i = 1; i <= n; i++) segments += " seg00" + std::to_string(i);
    Outcome r = segjoin(dir, "seg " + std::to_string(n) + " out.imgz");
    ASSERT_EQ(r.status, 0);
    // Without PIL only the independent check of the JPEG kinds is left out; the checks below stay.
    bool pilMissing = c.truth == kScriptWithPil && !havePil();
    if (pilMissing) std::printf("PIL is not installed: %s is checked against this project's reader only\n", c.why);
    if (c.truth != kReaderOnly && !pilMissing) {
      std::string truth = check(dir, "out.imgz", segments);
      EXPECT_EQ(truth.substr(0, 3), "OK ") << truth;
    }
    // Every kind: the mosaic's rows are the segments' rows as the reader gives them, in order.
    Image mosaic;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), mosaic), 1);
    std::string want;
    int width = 0;
    for (int i = 1; i <= n; i++) {
      ZOL::LritFile lrit(dir.file("seg00" + std::to_string(i)).c_str());
      Image seg;
      ASSERT_EQ(lrit.read(seg), 1);
      width = seg.getWidth();
      want += rowsOf(seg);
    }
    EXPECT_EQ(mosaic.getWidth(), width);
    EXPECT_EQ(size_t(mosaic.getHeight()) * size_t(width), want.size());
    EXPECT_TRUE(rowsOf(mosaic) == want);
    EXPECT_EQ(mosaic.getDomainVal().proj, c.map ? ZOL::DomainVal::SAT : -9999);
  }
}

// The full disc as a COMS ground station lays it out: 2200 x 2200 pixels in ten segments of 220 lines,
// CFAC 8170135 and COFF = LOFF = 1099 in every segment, joined whole and taken alone. With the standard
// sign of LFAC the joined disc is north up, its centre pixel at the sub-satellite point and its rim
// where the earth's limb is: seen from 42164.1 km the limb of the CGMS ellipsoid (6378.169 km, 6356.5838
// km) lies asin(6378.169 / 42164.1) = 8.70054 degrees east and west of the centre and
// atan(6356.5838 / sqrt(42164.1^2 - 6378.169^2)) = 8.67154 degrees north and south, 1084.66 and
// 1081.05 pixels of 2^16 / 8170135 degrees. With the reversed sign nothing is placed, and the run says
// why once, naming its first segment.
TEST(Segjoin, JoinsAFullDiscByTheSignOfItsLineFactor) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 10 -c 2200 -l 220 -C 8170135 -F 8170135 -o 1099 -O 1099 -g 128.2 std"));
  ASSERT_TRUE(makeLrit(dir, "-n 10 -c 2200 -l 220 -C 8170135 -F -8170135 -o 1099 -O 1099 -g 128.2 rev"));
  ASSERT_EQ(symlink("std010", dir.file("stdlast001").c_str()), 0);
  ASSERT_EQ(symlink("rev010", dir.file("revlast001").c_str()), 0);
  const std::string why = "LritFile: line factor -8170135 departs from the standard sign: the image is not placed: ";
  struct Case {
    const char* prefix;
    int count;
    int lines;
    int hemisphere;  // of the centre: 1 north, -1 south, 0 the disc's centre, 2 not placed
    const char* why;
  };
  const Case cases[] = {
      {"std", 10, 2200, 0, "the standard sign, joined"},
      {"std", 1, 220, 1, "the standard sign, the first segment alone"},
      {"stdlast", 1, 220, -1, "the standard sign, the last segment alone"},
      {"rev", 10, 2200, 2, "the reversed sign, joined"},
      {"rev", 1, 220, 2, "the reversed sign, the first segment alone"},
      {"revlast", 1, 220, 2, "the reversed sign, the last segment alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' " + c.prefix + " " + std::to_string(c.count) +
                            " out.imgz >/dev/null 2>err.txt",
                        &status);
    ASSERT_EQ(status, 0);
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ZOL::DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.nx, 2200);
    EXPECT_EQ(dv.ny, c.lines);
    if (c.hemisphere == 2) {
      EXPECT_EQ(err, why + c.prefix + "001\n");
      EXPECT_EQ(dv.proj, -9999);
      continue;
    }
    EXPECT_EQ(err, "");
    ASSERT_EQ(dv.proj, ZOL::DomainVal::SAT);
    if (c.hemisphere != 0) {
      EXPECT_EQ(dv.clat > 0, c.hemisphere > 0) << dv.clat;
      continue;
    }
    // The centre pixel: within 0.1 degrees (about 2 pixels) of the sub-satellite point.
    EXPECT_NEAR(dv.clat, 0.0, 0.1);
    EXPECT_NEAR(dv.clon, 128.2, 0.1);
    auto onEarth = [&](int x, int y, double* lat = nullptr) {
      ZOL::EarthPoint e = placeOf(img, x, y);
      if (lat) *lat = e.lat;
      return e.lat != -9999;
    };
    // The pixels on the earth along the row and the column through the sub-satellite point (line and
    // column 1099 counted from 1).
    int across = 0, down = 0;
    for (int i = 0; i < 2200; i++) {
      across += onEarth(i, 1098);
      down += onEarth(1098, i);
    }
    EXPECT_NEAR(across, 2 * 1084.66, 1.5);
    EXPECT_NEAR(down, 2 * 1081.05, 1.5);
    // North up: the rim's top is north, its bottom south, each near the pole.
    double top = 0, bottom = 0;
    ASSERT_TRUE(onEarth(1098, 1098 - 1075, &top));
    ASSERT_TRUE(onEarth(1098, 1098 + 1075, &bottom));
    EXPECT_GT(top, 60.0);
    EXPECT_LT(bottom, -60.0);
  }
}

namespace {

// Where the standard's scaling functions put column c and line l (both counted from 1), through PROJ:
// c = COFF + x CFAC / 2^16 with x the viewing angle east, l = LOFF + y LFAC / 2^16 with y the angle
// south, in degrees; seen from 42164.1 km over an ellipsoid of 6378.1368 and 6356.752 km.
bool projPixel(double lon0, double cfac, double lfac, double coff, double loff, double c, double l, double& lat,
               double& lon) {
  const double a = 6378136.8, b = 6356752.0, h = 42164100.0 - a;
  const double rad = std::acos(-1.0) / 180;
  char args[200];
  std::snprintf(args, sizeof args, "-I +proj=geos +h=%.1f +lon_0=%.6f +a=%.1f +b=%.1f -f %%.6f", h, lon0, a, b);
  return ZOLTest::runProj(args, (c - coff) * 65536.0 / cfac * rad * h, -(l - loff) * 65536.0 / lfac * rad * h, lon,
                          lat);
}

}  // namespace

// Segments joined lie where the scaling functions put every pixel: two 400 x 200 segments of
// CFAC = LFAC = 10233128 and LOFF 1100 at 128.2 E, with COFF at the image's west edge, its middle and
// its east edge (PROJ puts column 200, line 200 at 137.454 E 36.169 N for COFF 0, 128.2 E for COFF
// 200, 118.946 E for COFF 400), and segments of a negative CFAC, raw and JPEG, whose rows are turned
// round: the mosaic's column k holds file column width - 1 - k, column number width - k.
TEST(Segjoin, JoinedSegmentsLieWhereTheScalingFunctionsPutThem) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    const char* make;
    int width, height;
    double cfac, coff, loff;
    double lon;  // of the pixel (199, 199), when given
    const char* why;
  };
  const Case cases[] = {
      {"-n 2 -c 400 -l 200 -C 10233128 -F 10233128 -o 0 -O 1100", 400, 400, 10233128, 0, 1100, 137.454, "COFF 0"},
      {"-n 2 -c 400 -l 200 -C 10233128 -F 10233128 -o 200 -O 1100", 400, 400, 10233128, 200, 1100, 128.2,
       "COFF ncol / 2"},
      {"-n 2 -c 400 -l 200 -C 10233128 -F 10233128 -o 400 -O 1100", 400, 400, 10233128, 400, 1100, 118.946,
       "COFF ncol"},
      {"-n 3 -c 64 -l 16 -C -10233128 -F 10233128 -o 20 -O 900", 64, 48, -10233128, 20, 900, 0, "raw, negative CFAC"},
      {"-n 3 -c 64 -l 16 -C -10233128 -F 10233128 -o 20 -O 900 -j 8", 64, 48, -10233128, 20, 900, 0,
       "JPEG, negative CFAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    ASSERT_TRUE(makeLrit(dir, std::string(c.make) + " -g 128.2 seg"));
    int count = c.width == 400 ? 2 : 3;
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' seg " + std::to_string(count) +
                            " out.imgz >/dev/null 2>err.txt",
                        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), "");
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ASSERT_EQ(img.getWidth(), c.width);
    ASSERT_EQ(img.getHeight(), c.height);
    ASSERT_EQ(img.getDomainVal().proj, ZOL::DomainVal::SAT);
    auto at = [&](double gx, double gy, double& lat, double& lon) {
      ZOL::EarthPoint e = placeOf(img, gx, gy);
      lat = e.lat;
      lon = e.lon;
    };
    double lat = 0, lon = 0;
    if (c.lon != 0) {
      at(199, 199, lat, lon);
      EXPECT_NEAR(lon, c.lon, 0.002);
    }
    double w = c.width - 1, h = c.height - 1;
    const double spots[][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}, {0, h / 2 + 0.5}};
    for (const auto& spot : spots) {
      SCOPED_TRACE(std::to_string(spot[0]) + ", " + std::to_string(spot[1]));
      double column = c.cfac > 0 ? spot[0] + 1 : c.width - spot[0];
      double want[2] = {0, 0};
      ASSERT_TRUE(projPixel(128.2, c.cfac, 10233128, c.coff, c.loff, column, spot[1] + 1, want[0], want[1]));
      at(spot[0], spot[1], lat, lon);
      EXPECT_NEAR(lat, want[0], 0.002);
      EXPECT_NEAR(lon, want[1], 0.002);
    }
  }
}

// Whether a join has a map position is decided on the join: its middle on the earth. A whole disc of
// 40 segments of 8 lines (300 columns across 17.8 degrees, CFAC = LFAC = 1104539, COFF 150, LOFF 160,
// at 128.2 E) is placed, although its first and last segments lie beyond the earth's limb, and
// nothing is said of them; every pixel lies where PROJ puts its column and line, and a pixel off the
// disc has no earth point. Its first segment alone is not placed, and the join says why once. A join
// whose segments differ from the first (a CFAC of 3766, whose columns span more than the earth, or a
// column offset that puts the segment off the earth) is named once, by the join, and not placed; a
// join of such segments alone is named once too.
TEST(Segjoin, AJoinIsPlacedByItsOwnMiddle) {
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 40 -c 300 -l 8 -g 128.2 d"));
  const std::string common = "-n 3 -c 50 -l 12 -F 8170135 -O 18 -g 128.2 ";
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -o 25 p"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 3766 -o 25 x"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -o 3000 o"));
  const std::string unlike = ": the segments are not seen alike: the image is not placed\n";
  const std::string notPlaced = ": the image is not placed: a001\n";
  struct Case {
    const char* parts;  // the run each segment comes from; "d" for the 40 segments of the disc
    int count;
    bool placed;
    std::string err;
  };
  const Case cases[] = {
      {"d", 40, true, ""},
      {"d", 1, false, "LritFile: the join's middle, column 150.5 line 4.5, lies off the earth" + notPlaced},
      {"ppp", 3, true, ""},
      {"pxp", 3, false, "LritFile: a002 differs from a001: column factor 3766 against 8170135" + unlike},
      {"pop", 3, false, "LritFile: a002 differs from a001: column offset 3000 against 25" + unlike},
      {"xxx", 3, false,
       "LritFile: column factor 3766 gives columns 17.402 degrees wide, more than the earth's 17.40 degrees seen from "
       "the satellite" + notPlaced},
      {"ooo", 3, false, "LritFile: the join's middle, column 25.5 line 18.5, lies off the earth" + notPlaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parts) + " " + std::to_string(c.count));
    std::vector<std::string> targets;
    for (int k = 0; k < c.count; k++) {
      char target[16];
      std::snprintf(target, sizeof target, "%c%03d", std::string(c.parts) == "d" ? 'd' : c.parts[k], k + 1);
      targets.push_back(target);
    }
    Join j = joinOf(dir, targets);
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, c.err);
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    EXPECT_EQ(img.getDomainVal().proj, c.placed ? ZOL::DomainVal::SAT : -9999);
    if (!c.placed || c.count != 40 || img.getDomainVal().proj != ZOL::DomainVal::SAT) continue;
    ASSERT_EQ(img.getHeight(), 320);
    const double cfac = 65536.0 * 300 / 17.8;
    const int spots[][2] = {{150, 20}, {150, 160}, {150, 299}, {60, 160}, {250, 100}, {0, 0}, {299, 319}, {150, 3}};
    for (const auto& spot : spots) {
      SCOPED_TRACE(std::to_string(spot[0]) + ", " + std::to_string(spot[1]));
      double want[2] = {0, 0};
      bool onEarth = projPixel(128.2, double(long(cfac)), double(long(cfac)), 150, 160, spot[0] + 1, spot[1] + 1,
                               want[0], want[1]);
      ZOL::EarthPoint e = placeOf(img, spot[0], spot[1]);
      if (!onEarth) {
        EXPECT_EQ(e.lat, -9999);
        continue;
      }
      EXPECT_NEAR(e.lat, want[0], 0.002);
      EXPECT_NEAR(e.lon, want[1], 0.002);
    }
  }
}

// A segment narrower than the first lies under the columns its own numbers name. Segments 300, 250
// and 300 columns wide with CFAC -1104539 (columns numbered westwards: each row turned round) and COFF
// 150: segment 2's column c is the first segment's column c, so its rows lie at the right edge of the
// join, the 50 columns at the left left 0; with CFAC 1104539 they lie at the left edge. Either way
// the join keeps its map position (one warning names the width), and each of segment 2's pixels lies
// in the join where PROJ puts it by its own header, with its own value.
TEST(Segjoin, ANarrowerSegmentLiesUnderItsOwnColumns) {
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  const std::string common = "-n 3 -l 20 -F 1104539 -o 150 -O 30 -g 128.2 ";
  ASSERT_TRUE(makeLrit(dir, common + "-c 300 -C -1104539 w"));
  ASSERT_TRUE(makeLrit(dir, common + "-c 250 -C -1104539 n"));
  ASSERT_TRUE(makeLrit(dir, common + "-c 300 -C 1104539 p"));
  ASSERT_TRUE(makeLrit(dir, common + "-c 250 -C 1104539 q"));
  struct Case {
    const char* parts;
    double cfac;
  };
  const Case cases[] = {{"wnw", -1104539}, {"pqp", 1104539}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    Join j = joinParts(dir, c.parts);
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, "LritFile: a002 differs from a001: width 250 against 300\n");
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ASSERT_EQ(img.getWidth(), 300);
    ASSERT_EQ(img.getHeight(), 60);
    ASSERT_EQ(img.getDomainVal().proj, ZOL::DomainVal::SAT);
    ZOL::LritFile lrit(dir.file("a002").c_str());
    Image seg;
    ASSERT_EQ(lrit.read(seg), 1);
    ASSERT_EQ(seg.getWidth(), 250);
    const bool west = c.cfac < 0;
    const int shift = west ? 50 : 0;  // join column of the segment's pixel 0
    for (int r : {0, 9, 19}) {
      for (int x = 0; x < 300; x++) {
        int k = x - shift;
        int want = k >= 0 && k < 250 ? seg.getPixel(k, r) : 0;
        ASSERT_EQ(img.getPixel(x, 20 + r), want) << "column " << x << ", row " << 20 + r;
      }
    }
    // Columns on the earth (within 146 columns of COFF 150) at both edges of the segment and between.
    for (int column : {250, 190, 126, 50, 10}) {
      for (int r : {0, 19}) {
        // The segment's pixel of that column number by its own header: counted from its right edge
        // when westwards.
        int k = west ? 250 - column : column - 1;
        SCOPED_TRACE(std::to_string(k) + ", " + std::to_string(r));
        double want[2] = {0, 0};
        ASSERT_TRUE(projPixel(128.2, c.cfac, 1104539, 150, 30, column, 21 + r, want[0], want[1]));
        ZOL::EarthPoint e = placeOf(img, k + shift, 20 + r);
        EXPECT_NEAR(e.lat, want[0], 0.002);
        EXPECT_NEAR(e.lon, want[1], 0.002);
      }
    }
  }
}

// Segments that disagree with the first one's header are joined as before, each named once with what
// differs; segments whose factors differ in sign do not lie on one map, and the join gets none, said
// once: by the join, and not again by the reader for a segment of a reversed line factor, whichever
// segment has it. Nor do segments seen through another projection, other factors or other offsets:
// the first segment's map would hold for its own rows only. A width or a pixel size of its own
// leaves the map as it is. The joins are made of three runs of segments of one size: p of the
// standard signs, m of a reversed line factor, w of a westward column factor, q of another image,
// and others differing from p in one field each.
TEST(Segjoin, SegmentsThatDisagreeWithTheFirstAreNamed) {
  ZOLTest::TempDir dir;
  const std::string common = "-n 3 -c 50 -l 12 -O 18 ";
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F 8170135 -o 25 -g 128.2 p"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F -8170135 -o 25 -g 128.2 m"));
  ASSERT_TRUE(makeLrit(dir, common + "-C -8170135 -F 8170135 -o 25 -g 128.2 w"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170136 -F 8170137 -o 20 -O 30 -g 140.7 q"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F 8170135 -o 25 -g 128.2 -b 16 b"));
  ASSERT_TRUE(makeLrit(dir, "-n 3 -c 40 -l 12 -O 18 -C 8170135 -F 8170135 -o 25 -g 128.2 n"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F 8170135 -o 24 -g 128.2 c"));
  ASSERT_TRUE(makeLrit(dir, "-n 3 -c 50 -l 12 -O 19 -C 8170135 -F 8170135 -o 25 -g 128.2 l"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170136 -F 8170135 -o 25 -g 128.2 f"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F 8170134 -o 25 -g 128.2 h"));
  ASSERT_TRUE(makeLrit(dir, common + "-C 8170135 -F 8170135 -o 25 -g 140.7 g"));
  ASSERT_EQ(joinParts(dir, "ppp").status, 0);
  Image ref;
  ZOL::ImageFile f;
  ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), ref), 1);
  ASSERT_EQ(ref.getDomainVal().proj, ZOL::DomainVal::SAT);

  const std::string reversed =
      "LritFile: line factor -8170135 departs from the standard sign: the image is not placed: ";
  const std::string apart = ": the factors differ in sign: the image is not placed";
  const std::string unlike = ": the segments are not seen alike: the image is not placed";
  struct Case {
    const char* parts;  // the run each of segments 1 to 3 comes from
    bool placed;        // with the first segment's map position
    std::string err;
  };
  const Case cases[] = {
      {"ppp", true, ""},
      {"pmp", false, "LritFile: a002 differs from a001: line factor -8170135 against 8170135" + apart + "\n"},
      {"mpm", false, "LritFile: a002 differs from a001: line factor 8170135 against -8170135" + apart + "\n"},
      {"ppm", false, "LritFile: a003 differs from a001: line factor -8170135 against 8170135" + apart + "\n"},
      {"mpp", false,
       "LritFile: a002 differs from a001: line factor 8170135 against -8170135" + apart +
           "\nLritFile: a003 differs from a001: line factor 8170135 against -8170135\n"},
      {"mmm", false, reversed + "a001\n"},
      {"pww", false,
       "LritFile: a002 differs from a001: column factor -8170135 against 8170135" + apart +
           "\nLritFile: a003 differs from a001: column factor -8170135 against 8170135\n"},
      {"pqp", false,
       "LritFile: a002 differs from a001: projection name \"GEOS(140.7)\" against \"GEOS(128.2)\", column factor "
       "8170136 against 8170135, line factor 8170137 against 8170135, column offset 20 against 25, line offset 30 "
       "against 18" + unlike + "\n"},
      {"ppc", false, "LritFile: a003 differs from a001: column offset 24 against 25" + unlike + "\n"},
      {"pll", false,
       "LritFile: a002 differs from a001: line offset 19 against 18" + unlike +
           "\nLritFile: a003 differs from a001: line offset 19 against 18\n"},
      {"pfp", false, "LritFile: a002 differs from a001: column factor 8170136 against 8170135" + unlike + "\n"},
      {"php", false, "LritFile: a002 differs from a001: line factor 8170134 against 8170135" + unlike + "\n"},
      {"pgp", false,
       "LritFile: a002 differs from a001: projection name \"GEOS(140.7)\" against \"GEOS(128.2)\"" + unlike + "\n"},
      {"cpp", false,
       "LritFile: a002 differs from a001: column offset 25 against 24" + unlike +
           "\nLritFile: a003 differs from a001: column offset 25 against 24\n"},
      {"ppb", true, "LritFile: a003 differs from a001: bits per pixel 16 against 8\n"},
      {"pnp", true, "LritFile: a002 differs from a001: width 40 against 50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    Join j = joinParts(dir, c.parts);
    const std::string& segments = j.segments;
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, c.err);
    Image img;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ZOL::DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.nx, 50);
    EXPECT_EQ(dv.ny, 36);
    if (c.placed) {
      ASSERT_EQ(dv.proj, ZOL::DomainVal::SAT);
      EXPECT_EQ(dv.clat, ref.getDomainVal().clat);
      EXPECT_EQ(dv.clon, ref.getDomainVal().clon);
    } else {
      EXPECT_EQ(dv.proj, -9999);
    }
    // The pixels are each segment's, in order, whatever their headers say.
    if (std::string(c.parts) != "pnp") {
      std::string truth = check(dir, "out.imgz", segments);
      EXPECT_EQ(truth, "OK 50 36\n");
    }
  }
}

// A segment's lines follow on from those of the segment above it, or the join is not placed: its map,
// laid out from the first segment downwards, would hold for some rows only. A segment that breaks
// the sequence is named with the number and the first line that come next; the first break says once
// that the image is not placed. The segments of a reversed line factor have no position already,
// which their reader says; their order is named all the same.
TEST(Segjoin, SegmentsOutOfSequenceLeaveTheJoinUnplaced) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 4 -c 50 -l 12 -C 8170135 -F 8170135 -O 24 -g 128.2 p"));
  ASSERT_TRUE(makeLrit(dir, "-n 4 -c 50 -l 12 -C 8170135 -F -8170135 -O 24 -g 128.2 m"));
  const std::string notPlaced = ": the segments' lines do not follow on: the image is not placed\n";
  struct Case {
    const char* parts;  // run and segment number of each segment of the join
    bool placed;
    std::string err;
  };
  const Case cases[] = {
      {"p1p2p3", true, ""},
      {"p1p1p3", false,
       "LritFile: a002 differs from a001: segment number 1 where 2 comes next, first line 1 where 13 comes next" +
           notPlaced + "LritFile: a003 differs from a001: segment number 3 where 2 comes next, first line 25 where 13 "
                       "comes next\n"},
      {"p3p2", false,
       "LritFile: a002 differs from a001: segment number 2 where 4 comes next, first line 13 where 37 comes next" +
           notPlaced},
      {"p1p2p4", false,
       "LritFile: a003 differs from a001: segment number 4 where 3 comes next, first line 37 where 25 comes next" +
           notPlaced},
      {"p3p2p1", false,
       "LritFile: a002 differs from a001: segment number 2 where 4 comes next, first line 13 where 37 comes next" +
           notPlaced + "LritFile: a003 differs from a001: segment number 1 where 3 comes next, first line 1 where 25 "
                       "comes next\n"},
      {"p2p1p3p4", false,
       "LritFile: a002 differs from a001: segment number 1 where 3 comes next, first line 1 where 25 comes next" +
           notPlaced + "LritFile: a003 differs from a001: segment number 3 where 2 comes next, first line 25 where 13 "
                       "comes next\n"},
      {"m1m2m3", false, "LritFile: line factor -8170135 departs from the standard sign: the image is not placed: a001\n"},
      {"m2m1m3", false,
       "LritFile: a002 differs from a001: segment number 1 where 3 comes next, first line 1 where 25 comes next\n"
       "LritFile: a003 differs from a001: segment number 3 where 2 comes next, first line 25 where 13 comes next\n"
       "LritFile: line factor -8170135 departs from the standard sign: the image is not placed: a001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    int count = int(std::strlen(c.parts) / 2);
    std::vector<std::string> targets;
    for (int k = 0; k < count; k++) targets.push_back(std::string(1, c.parts[2 * k]) + "00" + c.parts[2 * k + 1]);
    Join j = joinOf(dir, targets);
    const std::string& segments = j.segments;
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, c.err);
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    EXPECT_EQ(img.getDomainVal().proj, c.placed ? ZOL::DomainVal::SAT : -9999);
    EXPECT_EQ(img.getHeight(), 12 * count);
    // The pixels are each segment's, in the order given.
    EXPECT_EQ(check(dir, "out.imgz", segments), "OK 50 " + std::to_string(12 * count) + "\n");
  }
}

// A full disc of ten segments of 220 lines at 128.2 E, CFAC = LFAC = 8170135, COFF = LOFF = 1099:
// joined in sequence, every row lies where PROJ puts its line (row r holds line r + 1), across every
// segment's edge. Given 3, 1, 2, 4 ... 10, row 660 holds line 661 (20.52 N by PROJ) but the first
// segment's map would put line 1101 there; with segment 5 missing and the rest renumbered, every row
// from 880 on would lie 220 lines (some 1,100 km) off. Neither is placed, and one warning says so.
TEST(Segjoin, AFullDiscIsPlacedOnlyWhenItsSegmentsFollowOn) {
  ZOL_REQUIRE_TOOL("proj");
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 10 -c 2200 -l 220 -C 8170135 -F 8170135 -o 1099 -O 1099 -g 128.2 d"));
  const int swapped[] = {3, 1, 2, 4, 5, 6, 7, 8, 9, 10};
  const int gapped[] = {1, 2, 3, 4, 6, 7, 8, 9, 10};
  for (int k = 0; k < 10; k++) {
    char name[32], target[32];
    std::snprintf(target, sizeof target, "d%03d", swapped[k]);
    std::snprintf(name, sizeof name, "s%03d", k + 1);
    ASSERT_EQ(symlink(target, dir.file(name).c_str()), 0);
    if (k < 9) {
      std::snprintf(target, sizeof target, "d%03d", gapped[k]);
      std::snprintf(name, sizeof name, "g%03d", k + 1);
      ASSERT_EQ(symlink(target, dir.file(name).c_str()), 0);
    }
  }
  const std::string notPlaced = ": the segments' lines do not follow on: the image is not placed\n";
  struct Case {
    const char* prefix;
    int count;
    std::string err;
  };
  const Case cases[] = {
      {"d", 10, ""},
      {"s", 10,
       "LritFile: s002 differs from s001: segment number 1 where 4 comes next, first line 1 where 661 comes next" +
           notPlaced + "LritFile: s004 differs from s001: segment number 4 where 3 comes next, first line 661 where "
                       "441 comes next\n"},
      {"g", 9,
       "LritFile: g005 differs from g001: segment number 6 where 5 comes next, first line 1101 where 881 comes next" +
           notPlaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' " + c.prefix + " " + std::to_string(c.count) +
                            " out.imgz >/dev/null 2>err.txt",
                        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), c.err);
    Image img;
    ZOL::ImageFile f;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ASSERT_EQ(img.getHeight(), 220 * c.count);
    if (!c.err.empty()) {
      EXPECT_EQ(img.getDomainVal().proj, -9999);
      continue;
    }
    ASSERT_EQ(img.getDomainVal().proj, ZOL::DomainVal::SAT);
    // Rows on both sides of segment edges, on the earth (within 1081 lines of the centre).
    for (int row : {219, 220, 439, 440, 660, 661, 1099, 1540, 1979}) {
      for (int column : {700, 1098, 1500}) {
        SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
        double want[2] = {0, 0};
        ASSERT_TRUE(projPixel(128.2, 8170135, 8170135, 1099, 1099, column + 1, row + 1, want[0], want[1]));
        ZOL::EarthPoint e = placeOf(img, column, row);
        EXPECT_NEAR(e.lat, want[0], 0.002);
        EXPECT_NEAR(e.lon, want[1], 0.002);
      }
    }
  }
}

// Ten water-vapour segments with the visible segment 5 among them, all of one width, factors and
// offsets: the segment of another channel is named once with both channels, joined as other
// disagreeing segments are, and the join keeps its map position (the same as of the water-vapour
// segments alone). A third channel is named as well, and so are a record of the same channel with
// another calibration and a segment without the record, wherever it lies (a segment never takes the
// record of a segment read before it).
TEST(Segjoin, ASegmentOfAnotherChannelIsNamed) {
  ZOLTest::TempDir dir;
  const std::string common = "-n 10 -c 40 -l 6 -C 8170135 -F 8170135 -O 30 -g 128.2 ";
  ASSERT_TRUE(makeLrit(dir, common + "-k WV w"));
  ASSERT_TRUE(makeLrit(dir, common + "-k VIS v"));
  ASSERT_TRUE(makeLrit(dir, common + "-k IR1 i"));
  ASSERT_TRUE(makeLrit(dir, common + "-k WV -D 60 c"));
  ASSERT_TRUE(makeLrit(dir, common + "n"));
  ASSERT_EQ(joinParts(dir, "wwwwwwwwww").status, 0);
  Image ref;
  ZOL::ImageFile f;
  ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), ref), 1);
  ASSERT_EQ(ref.getDomainVal().proj, ZOL::DomainVal::SAT);
  struct Case {
    const char* parts;  // the run each of segments 1 to 10 comes from
    std::string err;
  };
  const Case cases[] = {
      {"wwwwwwwwww", ""},
      {"wwwwvwwwww", "LritFile: a005 differs from a001: image data function of channel VIS against channel WV\n"},
      {"wwivwwwwww",
       "LritFile: a003 differs from a001: image data function of channel IR1 against channel WV\n"
       "LritFile: a004 differs from a001: image data function of channel VIS against channel WV\n"},
      {"wwwwwwwwwc", "LritFile: a010 differs from a001: another image data function of channel WV\n"},
      {"wnwwwwwwww", "LritFile: a002 differs from a001: no image data function where a001 has one\n"},
      {"wwwnwwwwww", "LritFile: a004 differs from a001: no image data function where a001 has one\n"},
      {"wwnwnwwwww",
       "LritFile: a003 differs from a001: no image data function where a001 has one\n"
       "LritFile: a005 differs from a001: no image data function where a001 has one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    Join j = joinParts(dir, c.parts);
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.err, c.err);
    const std::string& segments = j.segments;
    Image img;
    ASSERT_EQ(f.read(dir.file("out.imgz").c_str(), img), 1);
    ASSERT_EQ(img.getDomainVal().proj, ZOL::DomainVal::SAT);
    EXPECT_EQ(img.getDomainVal().clat, ref.getDomainVal().clat);
    EXPECT_EQ(img.getDomainVal().clon, ref.getDomainVal().clon);
    EXPECT_EQ(check(dir, "out.imgz", segments), "OK 40 60\n");
  }
}

TEST(Segjoin, UsageAndFailuresLeaveNoOutput) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 3 -c 20 -l 5 seg"));
  ASSERT_TRUE(makeLrit(dir, "-n 1 -c 20 -l 5 one"));
  ASSERT_TRUE(makeLrit(dir, "-n 3 -c 20 -l 5 gap"));
  ASSERT_EQ(unlink(dir.file("gap002").c_str()), 0);
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 bad"));
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("bad002"), "P5\n20 5\n255\n" + std::string(100, 'x')));
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 wide"));
  ASSERT_TRUE(makeLrit(dir, "-n 1 -c 30 -l 5 wider"));
  ASSERT_EQ(rename(dir.file("wider001").c_str(), dir.file("wide002").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
  const std::string usage = "segjoin syntax:\n   segjoin prefix num out\n";
  struct Case {
    std::string args;
    int status;
    std::string out;     // standard output, when it matters
    std::string output;  // the output name that must not exist afterwards ("" for none)
    const char* why;
  };
  const Case cases[] = {
      {"", 1, usage, "", "no arguments"},
      {"seg 3", 1, usage, "", "two arguments"},
      {"seg three x.imgz", 1, usage, "x.imgz", "a count that is not a number"},
      {"seg 3x x.imgz", 1, usage, "x.imgz", "a count with a tail"},
      {"seg 0 x.imgz", 1, usage, "x.imgz", "no segments"},
      {"none 2 x.imgz", 6, "", "x.imgz", "the first segment is missing"},
      {"gap 3 x.imgz", 6, "", "x.imgz", "the second of three is missing"},
      {"bad 2 x.imgz", 10, "", "x.imgz", "a foreign file as a segment"},
      {"wide 2 x.imgz", 10, "", "x.imgz", "a segment wider than the first"},
      {"seg 3 adir", 8, "", "", "the output cannot be written"},
      {"one 1 x.imgz", 0, "Processing: one001\nSaving: x.imgz\n", "", "one segment"},
      {"seg 2 y.imgz", 0, "Processing: seg001\nProcessing: seg002\nSaving: y.imgz\n", "", "fewer than there are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Outcome r = segjoin(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.output.empty()) {
      EXPECT_FALSE(exists(dir.file(c.output)));
    }
  }
  struct stat st;
  ASSERT_EQ(stat(dir.file("adir").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(exists(dir.file("y.imgz")));
}

// A failed write names the system's reason, as the other programs do; an empty output name is told
// apart from one that is too long.
TEST(Segjoin, FailuresNameTheirReason) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 seg"));
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
  // Folders in place of segments: the first, and the second after a good first.
  ASSERT_EQ(mkdir(dir.file("fold001").c_str(), 0755), 0);
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 late"));
  ASSERT_EQ(unlink(dir.file("late002").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("late002").c_str(), 0755), 0);
  const std::string usage = "segjoin syntax:\n   segjoin prefix num out\n";
  struct Case {
    std::string args;
    int status;
    std::string err;  // the end of standard error
    const char* why;
  };
  const Case cases[] = {
      {"seg 2 adir", 8, "segjoin: unable to write adir: Is a directory\n", "the output is a directory"},
      {"fold 1 x.imgz", 6, "segjoin: unable to open fold001: Is a directory\n", "a folder as the first segment"},
      {"late 2 x.imgz", 6, "segjoin: unable to open late002: Is a directory\n", "a folder as the second segment"},
      {"nope 1 x.imgz", 6, "segjoin: unable to open nope001: No such file or directory\n", "no segment at all"},
      {"seg 2 /dev/full", 8, "segjoin: unable to write /dev/full: No space left on device\n",
       "a device that takes no byte"},
      {"seg 2 ''", 1, "segjoin: the output name is empty\n", "an empty output name"},
      {"seg 2 " + std::string(100, 'o'), 1, "segjoin: the prefix may hold 196 characters and the output name 99\n",
       "an output name one character too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    std::string out = ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kSegjoin + "' " + c.args + " 2>err.txt", &status);
    EXPECT_EQ(status, c.status);
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), c.err.size())), c.err) << err;
    if (c.status == 1) {
      EXPECT_EQ(out, usage);
    }
  }
}

// A segment that is not a regular file (a FIFO, whose open would wait for a writer, or a device) is
// refused at once, named, with NOFILE and no output. Each run is bounded, so that a segjoin waiting
// for ever fails the test.
TEST(Segjoin, SegmentThatIsNotARegularFileIsRefused) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 pipe"));
  ASSERT_EQ(unlink(dir.file("pipe001").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe001").c_str(), 0644), 0);
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 20 -l 5 late"));
  ASSERT_EQ(unlink(dir.file("late002").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("late002").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero001").c_str()), 0);
  struct Case {
    const char* args;
    const char* err;  // the end of standard error
    const char* why;
  };
  const Case cases[] = {
      {"pipe 2 x.imgz", "segjoin: unable to open pipe001: not a regular file\n", "a FIFO as the first segment"},
      {"late 2 x.imgz", "segjoin: unable to open late002: not a regular file\n", "a FIFO after a good segment"},
      {"zero 1 x.imgz", "segjoin: unable to open zero001: not a regular file\n", "a link to a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && timeout 60 '" + kSegjoin + "' " + c.args + " 2>err.txt", &status);
    EXPECT_EQ(status, 6);
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    std::string want = c.err;
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), want.size())), want) << err;
    EXPECT_FALSE(exists(dir.file("x.imgz")));
  }
}

namespace {

const std::string kTakeName = std::string(ZOL_BINARY_DIR) + "/tests/libTakeNameAtSeek.so";

}  // namespace

// A segment whose name is taken from it while segjoin reads it (removed, a FIFO or a folder in its
// place) is joined from what was read: the file open stood still, and the join is whole (status 0,
// checked row by row against a copy of the segment). One written over in place and then removed
// cannot be read again: NODATA, with the reason, and no output. The test's preload library takes the
// name at segjoin's seek from the header to the pixels.
TEST(Segjoin, ASegmentTakenFromItsNameWhileItIsReadIsJoinedFromTheOpenFile) {
  ASSERT_TRUE(exists(kTakeName)) << kTakeName;
  struct Case {
    const char* action;
    int status;
    const char* err;  // the end of standard error
    const char* why;
  };
  const Case cases[] = {
      {"remove", 0, "", "removed"},
      {"fifo", 0, "", "a FIFO in its place"},
      {"folder", 0, "", "a folder in its place"},
      {"write-remove", 10,
       "LritFile: seg003 changed while it was being read and cannot be read again by its name (No such file or "
       "directory): not read\nsegjoin: seg003 is not joined: it changed while it was being read\n",
       "written over, then removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    ASSERT_TRUE(makeLrit(dir, "-n 4 -c 100 -l 50 seg"));
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("kept003"), ZOLTest::readFile(dir.file("seg003"))));
    int status = -1;
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    ZOLTest::runCapture("cd '" + dir.path() + "' && timeout 60 env LD_PRELOAD='" + kTakeName + "' ZOL_TAKE_NAME='" +
                            c.action + ":" + dir.file("seg003") + "' ASAN_OPTIONS='" + asanOptions + "' '" + kSegjoin +
                            "' seg 4 out.imgz >/dev/null 2>err.txt",
                        &status);
    EXPECT_EQ(status, c.status);
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), strlen(c.err))), c.err) << err;
    struct stat st;
    bool taken = lstat(dir.file("seg003").c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    EXPECT_TRUE(taken) << "the name was not taken";
    if (c.status != 0) {
      EXPECT_FALSE(exists(dir.file("out.imgz")));
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_EQ(check(dir, "out.imgz", "seg001 seg002 kept003 seg004"), "OK 100 200\n");
  }
}

namespace {

// Where the entropy-coded data of an LRIT segment's JPEG stream begin: after the primary header's
// total header length, the first start-of-scan marker and its segment.
size_t scanStart(const std::string& seg) {
  size_t hdr = (size_t(uint8_t(seg[4])) << 24) | (size_t(uint8_t(seg[5])) << 16) | (size_t(uint8_t(seg[6])) << 8) |
               size_t(uint8_t(seg[7]));
  size_t sos = seg.find(std::string("\xFF\xDA", 2), hdr);
  if (sos == std::string::npos) return std::string::npos;
  return sos + 2 + ((size_t(uint8_t(seg[sos + 2])) << 8) | size_t(uint8_t(seg[sos + 3])));
}

}  // namespace

// JPEG data the library fails on, or decodes only with warnings, no longer end the process through
// the library's own exit: the segment is named with the library's message, segjoin ends with NODATA
// and leaves no output.
TEST(Segjoin, DamagedJpegSegmentsEndWithNodataAndNoOutput) {
  struct Case {
    int bits;
    const char* damage;
    const char* message;  // what the library says, quoted in the warning
  };
  const Case cases[] = {
      {8, "cut", "Premature end of JPEG file"},
      {12, "cut", "Premature end of JPEG file"},
      {8, "corrupt", "Corrupt JPEG data"},
      {12, "corrupt", "Corrupt JPEG data"},
      {8, "frame", "Bogus marker length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit, " + c.damage);
    ZOLTest::TempDir dir;
    ASSERT_TRUE(makeLrit(dir, "-n 3 -c 64 -l 32 -q 90 -j " + std::to_string(c.bits) + " seg"));
    std::string bytes = ZOLTest::readFile(dir.file("seg002"));
    size_t scan = scanStart(bytes);
    ASSERT_NE(scan, std::string::npos);
    ASSERT_GT(bytes.size(), scan + 40);
    size_t middle = scan + (bytes.size() - scan) / 2;
    if (std::string(c.damage) == "cut") {
      bytes.resize(middle);
    } else if (std::string(c.damage) == "corrupt") {
      // Markers where entropy-coded data belong.
      for (size_t k = 0; k < 8; k++) bytes[middle + k] = k % 2 == 0 ? '\xFF' : '\xD3';
    } else {
      // A frame header whose length does not fit its one component: the library's fatal error.
      size_t sof = bytes.find(std::string("\xFF\xC0", 2));
      ASSERT_NE(sof, std::string::npos);
      bytes[sof + 2] = 0;
      bytes[sof + 3] = 10;
    }
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("seg002"), bytes));
    int status = -1;
    std::string out = ZOLTest::runCapture(
        "cd '" + dir.path() + "' && '" + kSegjoin + "' seg 3 out.imgz 2>err.txt", &status);
    EXPECT_EQ(status, 10);
    EXPECT_EQ(out, "Processing: seg001\nProcessing: seg002\n") << "the run stops at the damaged segment";
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    EXPECT_NE(err.find("JPEG: seg002: " + std::string(c.message)), std::string::npos) << err;
    EXPECT_FALSE(exists(dir.file("out.imgz")));
    // Nothing is left under a temporary name either.
    EXPECT_EQ(ZOLTest::runCapture("ls '" + dir.path() + "' | grep -c imgz"), "0\n");
  }
}

// "-" writes the image to standard output, and nothing else goes there: progress lines, the domain
// prints of message level out4 and diagnostics go to standard error, so the image reads back, into a
// file and through a pipe alike, byte for byte the image written under a name.
TEST(Segjoin, StandardOutputCarriesTheImageAlone) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 3 -c 50 -l 12 seg"));
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("rc"), "segjoin.message out4\n"));
  const std::string run = "cd '" + dir.path() + "' && zoldefault=rc '" + kSegjoin + "' seg 3 ";
  int status = -1;
  ZOLTest::runCapture(run + "named.imgz >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  ZOLTest::runCapture(run + "- >to-file.imgz 2>err.txt", &status);
  EXPECT_EQ(status, 0);
  ZOLTest::runCapture(run + "- 2>/dev/null | cat >piped.imgz", &status);
  EXPECT_EQ(status, 0);

  std::string named = ZOLTest::readFile(dir.file("named.imgz"));
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(ZOLTest::readFile(dir.file("to-file.imgz")) == named);
  EXPECT_TRUE(ZOLTest::readFile(dir.file("piped.imgz")) == named);
  Image img;
  ZOL::ImageFile f;
  ASSERT_EQ(f.read(dir.file("piped.imgz").c_str(), img), 1);
  EXPECT_EQ(img.getWidth(), 50);
  EXPECT_EQ(img.getHeight(), 36);

  std::string err = ZOLTest::readFile(dir.file("err.txt"));
  EXPECT_NE(err.find("Processing: seg001\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Processing: seg003\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Image domain: "), std::string::npos) << err;
  EXPECT_NE(err.find("Saving: -\n"), std::string::npos) << err;
  // No file named "-" appears.
  EXPECT_FALSE(exists(dir.file("-")));
}

// A write beyond the file-size limit (ulimit -f) is a failed write like any other: the system's
// reason, NOWRITE, no temporary file beside the output and the previous output untouched; the
// default action of SIGXFSZ would end the program on the spot (status 153 from a shell) instead.
// The limit counts blocks of 512 or 1024 octets by the shell: 20 blocks stay far below the 41 KiB
// mosaic and far above the messages written to standard error.
TEST(Segjoin, AWriteBeyondTheFileSizeLimitIsAFailedWrite) {
  ZOLTest::TempDir dir;
  ASSERT_TRUE(makeLrit(dir, "-n 2 -c 400 -l 200 seg"));
  struct Case {
    const char* limit;
    int status;
    const char* err;  // the end of standard error
    const char* why;
  };
  const Case cases[] = {
      {"20", 8, "segjoin: unable to write o.imgz: File too large\n", "the mosaic outgrows the limit"},
      {"unlimited", 0, "", "no limit: the same run writes the mosaic, without a word on standard error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("o.imgz"), "previous"));
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && (ulimit -f " + c.limit + "; exec '" + kSegjoin +
                            "' seg 2 o.imgz) 2>err.txt >/dev/null",
                        &status);
    EXPECT_EQ(status, c.status);
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    if (*c.err)
      EXPECT_EQ(err.substr(err.size() - std::min(err.size(), strlen(c.err))), c.err) << err;
    else
      EXPECT_EQ(err, "");
    EXPECT_EQ(ZOLTest::runCapture("cd '" + dir.path() + "' && ls"), "err.txt\no.imgz\nseg001\nseg002\n")
        << "no temporary file is left";
    std::string out = ZOLTest::readFile(dir.file("o.imgz"));
    if (c.status != 0) {
      EXPECT_EQ(out, "previous");
    } else {
      EXPECT_GT(out.size(), 20u * 1024) << "the limit of the first row lies well inside the mosaic";
      EXPECT_EQ(out.compare(0, 6, "ZOLIMG"), 0);
    }
  }
}
