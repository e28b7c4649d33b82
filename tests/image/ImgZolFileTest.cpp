// The own image format "ZOLIMG": exact layout of written files (checked with Python's zlib and
// struct), version 3 domain lines, round trips, and files that are truncated, claim absurd sizes or
// name forbidden external pixel files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Date.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/ImageFile.h"
#include "image/ImgZolFile.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::ImageFile;
using ZOL::ImgZolFile;
using ZOLTest::samePixels;

namespace {

// Writes the code to oracle.py in the test's directory, replacing that of an earlier call, runs it
// and returns what it printed. A caller that passes status judges the exit itself; without one, a
// failing script fails the test.
std::string python(const ZOLTest::TempDir& dir, const std::string& code, int* status = nullptr) {
  std::string script = dir.file("oracle.py");
  ZOLTest::writeFile(script, code);
  // Starting from -1 makes a run that never sets the status count as failed.
  int st = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script, &st);
  if (status)
    *status = st;
  else
    EXPECT_EQ(st, 0) << code;
  return out;
}

// An 8-bit image of w x h whose pixel k (in row order) is pixel(k).
void makeImage(Image& img, int w, int h, unsigned char (*pixel)(int)) {
  img.set(w, h, 8);
  ASSERT_EQ(img.allocData(), 1);
  std::vector<unsigned char> row(static_cast<size_t>(w));
  for (int y = 0; y < h; y++) {
    // k runs on across the rows, so pixel (x, y) is number y * w + x and a misplaced row shows up
    // as wrong values.
    for (int x = 0; x < w; x++) row[size_t(x)] = pixel(y * w + x);
    img.setRow(y, row.data());
  }
}

// Starts at 1, so a 3 x 2 image holds the bytes 1 to 6 and none of them is the 0 that an unread
// pixel might show.
unsigned char countUp(int k) { return static_cast<unsigned char>(k + 1); }
// The k / 13 term shifts the run every 13 pixels: pixel 40 is (280 + 3) % 251 = 32. Values stay
// below 251.
unsigned char pattern(int k) { return static_cast<unsigned char>((k * 7 + k / 13) % 251); }

// Python: the header lines and the pixel part of an own-format file, streams counted.
const char* kSplitStreams = R"(
import sys, zlib
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\n', 4)
rest = lines[4]
sizes = []
while rest:
    d = zlib.decompressobj()
    out = d.decompress(rest)
    if not d.eof: raise SystemExit('stream not finished')
    sizes.append(len(out))
    rest = d.unused_data
print(lines[0].decode(), len(sizes), ' '.join(map(str, sizes)))
)";

// Returns the magic, the number of zlib streams and the unpacked size of each. The script cuts the
// file at its first four line ends, then unpacks one stream after another, taking what zlib leaves
// unused as the start of the next.
std::string splitStreams(const ZOLTest::TempDir& dir, const std::string& path) {
  ZOLTest::writeFile(dir.file("split.py"), kSplitStreams);
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + dir.file("split.py") + " " + path, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

TEST(ImgZolFile, RawVersion4LayoutIsExact) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 3, 2, countUp);
  img.setDatim("12Z 25 DEC 08");
  img.setInfo("six pixels");
  ImgZolFile f;
  ASSERT_EQ(f.write(dir.file("a.img").c_str(), 1, img), 1);
  // The length 43 is 8 + 14 + 11 + 4 bytes of header lines and 6 of pixels. The image has no
  // domain, so the fourth line is the size alone.
  EXPECT_EQ(ZOLTest::readFile(dir.file("a.img")),
            std::string("ZOLIMG4\n12Z 25 DEC 08\nsix pixels\n3 2\n\x01\x02\x03\x04\x05\x06", 43));
}

TEST(ImgZolFile, CompressedPixelsAreOneStreamPer10000Bytes) {
  ZOLTest::TempDir dir;
  struct Case {
    int w, h;
    const char* expected;
    const char* why;
  };
  // 59 * 339 = 20001 pixels, one more than two full streams, so the third stream holds a single
  // byte.
  const Case cases[] = {
      {3, 2, "ZOLIMG4Z 1 6\n", "six bytes make one stream"},
      {59, 339, "ZOLIMG4Z 3 10000 10000 1\n", "10000 * 2 + 1 pixels make three streams"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    makeImage(img, c.w, c.h, pattern);
    std::string path = dir.file("c.imgz");
    // Type 0 names no form; the Z in the expected magic shows that this file comes out compressed.
    ASSERT_EQ(ImageFile().write(path.c_str(), 0, img), 1);
    EXPECT_EQ(splitStreams(dir, path), c.expected);
    Image back;
    // Splitting the streams shows the layout, and reading the file back shows that the reader
    // joins them in order.
    ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
    EXPECT_TRUE(samePixels(img, back));
    EXPECT_EQ(back.getSource(), 1);
    EXPECT_EQ(back.getColorType(), 1);
  }
}

TEST(ImgZolFile, ValueAndCutoffBlocksFollowTheHeader) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 4, 3, pattern);
  ASSERT_EQ(img.allocValues(), 1);
  // The first ten entries are missing values; from there entry 10 is -50 + 5 = -45 and entry 255
  // is -50 + 127.5 = 77.5. Those are the numbers the Python check prints.
  for (int i = 0; i < 256; i++) img.setValue(i, i < 10 ? -9999.0f : -50.0f + 0.5f * i);
  img.setCutoff("0:100:200");
  std::string path = dir.file("vc.imgz");
  ImgZolFile f;
  ASSERT_EQ(f.write(path.c_str(), 2, img), 1);
  // Python reads the blocks by the format: 256 big-endian floats, then 16-bit base, count, bounds.
  std::string out = python(dir, R"(
import struct, zlib
data = open(')" + path + R"(', 'rb').read()
lines = data.split(b'\n', 4)
rest = lines[4]
vals = struct.unpack('>256f', rest[:1024])
base, n = struct.unpack('>hh', rest[1024:1028])
bounds = struct.unpack('>%dh' % n, rest[1028:1028 + 2 * n])
pixels = zlib.decompress(rest[1028 + 2 * n:])
print(lines[0].decode(), vals[0], vals[10], vals[255], base, n, bounds, len(pixels))
)");
  // The magic gains V for the values and C for the cutoffs, in the order of their blocks. The
  // values take 256 * 4 = 1024 bytes, base and count 4, the two bounds 4, so the compressed pixels
  // start at byte 1032 after the header lines.
  EXPECT_EQ(out, "ZOLIMG4ZVC -9999.0 -45.0 77.5 0 2 (100, 200) 12\n");

  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  // A file with a value table reads back as colour type 2, where the plain one above gives 1.
  EXPECT_EQ(back.getColorType(), 2);
  EXPECT_FLOAT_EQ(back.getValue(255), 77.5f);
  EXPECT_FLOAT_EQ(back.getValue(3), -9999.0f);
  EXPECT_EQ(back.getNumCut(), 2);
  EXPECT_EQ(back.getCutoff(2), 200);
  // The closing 256 is not in the file, which holds two bounds; the table has it again after
  // reading.
  EXPECT_EQ(back.getCutoff(3), 256);
  EXPECT_TRUE(samePixels(img, back));
}

TEST(ImgZolFile, DomainLines) {
  ZOLTest::TempDir dir;
  // M and MI are the same missing value as float and as int. A case that expects it has no
  // projection or no such parameter.
  const float M = -9999;
  const int MI = -9999;
  struct Case {
    std::string lines;
    int proj;
    float plat, plon, p1, p2, clat, clon, dx;
    int nx, ny;
    const char* why;
  };
  // In the first case the one number after LC is the reference longitude 40; the latitude 38.5 is
  // that of the centre and the parameters come out as 30 and 60. The old lines give the cell sizes
  // before the grid size, the version 4 text the grid size first, so reading one by the rule of
  // the other would swap 700 and .08.
  const Case cases[] = {
      {"LC:40 38.5 -98 .08 .08 700 500\n", 4, 38.5f, 40, 30, 60, 38.5f, -98, 0.08f, 700, 500,
       "Lambert with a reference longitude only"},
      {"LC:25:-95:25:25:-9999 38.5 -98 .08 .08 70 50\n", 4, 25, -95, 25, 25, 38.5f, -98, 0.08f, 70, 50,
       "Lambert with reference point and parameters"},
      {"SAT:0:-75 0 -75 .04 .04 1000 800\n", 9, 0, -75, M, M, 0, -75, 0.04f, 1000, 800, "geostationary"},
      {"SAT:0:-75:421.643:1:1 0 -75 .04 .04 1000 800\n", 9, 0, -75, 421.643f, 1, 0, -75, 0.04f, 1000, 800,
       "geostationary with its flags"},
      {"ps:-105 60 -100 10 10 50 40\n", 1, 60, -105, M, M, 60, -100, 10, 50, 40, "lower case prefix"},
      {"LL 40 -100 .5 .5 20 10\n", 2, 40, -100, M, M, 40, -100, 0.5f, 20, 10, "latitude-longitude"},
      {"NONE given\n640 480\n", MI, M, M, M, M, M, M, M, 640, 480, "size on the next line"},
      {"640 480\n", MI, M, M, M, M, M, M, M, 640, 480, "size alone"},
      {"lamb:25:-95:25:25:,38.5,-98,700,500,0.08,0.08\n", 4, 25, -95, 25, 25, 38.5f, -98, 0.08f, 700, 500,
       "version 4 domain text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("d.img");
    // The magic has no version digit, and the last case shows that the newer domain text is still
    // taken under it.
    ZOLTest::writeFile(path, "ZOLIMG\nlabel\ninfo\n" + c.lines);
    ImgZolFile f;
    // open must succeed before readHeader, which reads from the file it opened. The files end
    // after the domain, so only the header can be checked.
    ASSERT_EQ(f.open(path.c_str()), 1);
    Image img;
    ASSERT_EQ(f.readHeader(img), 1);
    ZOL::DomainVal v = img.getDomainVal();
    EXPECT_EQ(v.proj, c.proj);
    // The cases with a size alone carry no projection, so their other fields are left unchecked.
    if (c.proj != M) {
      EXPECT_FLOAT_EQ(v.plat, c.plat);
      EXPECT_FLOAT_EQ(v.plon, c.plon);
      EXPECT_FLOAT_EQ(v.param[0], c.p1);
      EXPECT_FLOAT_EQ(v.param[1], c.p2);
      EXPECT_FLOAT_EQ(v.clat, c.clat);
      EXPECT_FLOAT_EQ(v.clon, c.clon);
      EXPECT_FLOAT_EQ(v.dx, c.dx);
    }
    EXPECT_EQ(img.getWidth(), c.nx);
    EXPECT_EQ(img.getHeight(), c.ny);
    // At 8 bits a pixel is one byte and rows have no padding, so the bytes of a line equal the
    // width.
    EXPECT_EQ(img.getBytesLine(), c.nx);
    EXPECT_EQ(img.getDepth(), 8);
  }
}

TEST(ImgZolFile, HeaderWithoutMagicLeavesTheImage) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("x.img");
  // The magic differs from the right one in its sixth letter alone; the rest would read as a
  // header of 3 x 2 pixels.
  ZOLTest::writeFile(path, "ZOLIMX4\n\n\n3 2\n123456");
  ImgZolFile f;
  EXPECT_EQ(f.open(path.c_str()), 0) << "the probe refuses other files";
  Image img;
  // The label is set beforehand so that a reader that cleared or filled the image before checking
  // the magic would be noticed.
  img.setInfo("kept");
  EXPECT_EQ(ImageFile().read(path.c_str(), img), 0);
  EXPECT_STREQ(img.getInfo(), "kept");
}

TEST(ImgZolFile, Version3RoundTrips) {
  ZOLTest::TempDir dir;
  struct Case {
    const char* domain;
    const char* line;
    const char* why;
  };
  // Numbers are written from floats with six decimals, which is why 421.64 appears as 421.640015.
  // The third geostationary case loses its flag 1 because the old line carries the two flags only
  // together, in the x sweep.
  const Case cases[] = {
      {"lamb:25:-95:25:25:,38.5,-98,5,4,0.08,0.08", "LC:25.000000:-95.000000:25.000000:25.000000:-9999.000000 "
                                                    "38.500000 -98.000000 0.080000 0.080000 5 4",
       "Lambert with parameters"},
      {"sat:0:-75:421.64:,0,-75,5,4,0.04,0.04", "SAT:0.000000:-75.000000:421.640015 0.000000 -75.000000 "
                                                "0.040000 0.040000 5 4",
       "geostationary with distance"},
      {"sat:e:0:-75:421.643:1:,0,-75,5,4,0.04,0.04", "SAT:0.000000:-75.000000:421.643005 0.000000 -75.000000 "
                                                     "0.040000 0.040000 5 4",
       "geostationary in the y sweep: the scan-angle flag is not written"},
      {"sat:e:0:-75:421.643:1:1,0,-75,5,4,0.04,0.04",
       "SAT:0.000000:-75.000000:421.643005:1.000000:1.000000 0.000000 -75.000000 0.040000 0.040000 5 4",
       "geostationary in the x sweep: both flags follow the distance"},
      {"pstereo:60:-105:::,60,-100,5,4,10,10", "PS:-105.000000 60.000000 -100.000000 10.000000 10.000000 5 4",
       "polar stereographic"},
      {"ortho:40:-100:::,40,-100,5,4,1,1", "5 4", "no version 3 prefix: the size alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    makeImage(img, 5, 4, pattern);
    ZOL::Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    img.setDomain(d);
    std::string path = dir.file("v3.imgz");
    ImageFile out;
    // The version is set on the ImageFile before the write, which would otherwise produce the
    // ZOLIMG4 form.
    out.setVer(3);
    ASSERT_EQ(out.write(path.c_str(), 2, img), 1);
    std::string text = ZOLTest::readFile(path);
    // The date and the description are empty, so two line ends follow the magic directly before
    // the domain line.
    EXPECT_EQ(text.rfind("ZOLIMGZ\n\n\n" + std::string(c.line) + "\n", 0), 0u) << text.substr(0, 120);
    Image back;
    ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
    EXPECT_TRUE(samePixels(img, back));
    // A size alone brings no domain back, so there is nothing to compare for the orthographic
    // case.
    if (std::string(c.line) != "5 4") {
      ZOL::DomainVal a = img.getDomainVal(), b = back.getDomainVal();
      EXPECT_EQ(a.proj, b.proj);
      EXPECT_FLOAT_EQ(a.plat, b.plat);
      EXPECT_FLOAT_EQ(a.plon, b.plon);
      EXPECT_FLOAT_EQ(a.clat, b.clat);
      EXPECT_FLOAT_EQ(a.dx, b.dx);
      EXPECT_EQ(a.isSweepX(), b.isSweepX());
      // The old line carries no ellipsoid flag; the x sweep brings every parameter back.
      if (a.isSweepX()) {
        for (int i = 0; i < 3; i++) EXPECT_EQ(a.param[i], b.param[i]) << "parameter " << i + 1;
      }
    }
  }
}

// Geostationary views keep their sweep through the version 4 domain line: the y sweep writes the line
// it always wrote, the x sweep adds its third parameter.
TEST(ImgZolFile, GeostationaryDomainLinesKeepTheSweep) {
  ZOLTest::TempDir dir;
  struct Case {
    const char* domain;
    const char* line;
    bool sweepX;
  };
  // The first line ends its parameters with a colon and nothing after it: an empty third parameter
  // means the y sweep, a 1 the x sweep. 140.7 is written as 140.699997, the nearest float in six
  // decimals.
  const Case cases[] = {
      {"sat:e:0:140.7:421.641:1:,2,139,5,4,0.04,0.04",
       "sat:e:0.000000:140.699997:421.640991:1.000000:,2.000000,139.000000,5,4,0.040000,0.040000", false},
      {"sat:e:0:-75:421.643:1:1,30,-80,5,4,0.04,0.04",
       "sat:e:0.000000:-75.000000:421.643005:1.000000:1.000000,30.000000,-80.000000,5,4,0.040000,0.040000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    Image img;
    makeImage(img, 5, 4, pattern);
    ZOL::Domain d;
    ASSERT_EQ(d.set(c.domain), 1);
    img.setDomain(d);
    std::string path = dir.file("v4.imgz");
    ASSERT_EQ(ImageFile().write(path.c_str(), 2, img), 1);
    std::string text = ZOLTest::readFile(path);
    EXPECT_EQ(text.rfind("ZOLIMG4Z\n\n\n" + std::string(c.line) + "\n", 0), 0u) << text.substr(0, 120);
    Image back;
    ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
    // The whole domain is compared after the float to text and back trip, so the six decimals must
    // be enough for these values.
    EXPECT_TRUE(ZOL::DomainVal::compare(back.getDomainVal(), img.getDomainVal()));
    EXPECT_EQ(back.getDomainVal().isSweepX(), c.sweepX);
  }
}

// The domain text may hold up to 207 characters; the header line keeps all of them, and the
// grid size in it is always the image's.
TEST(ImgZolFile, LongDomainTextSurvives) {
  ZOLTest::TempDir dir;
  ZOL::DomainVal v;
  v.proj = 2;
  v.ellipse = true;
  v.plat = -89.123456f;
  v.plon = -179.123456f;
  // Large values are used for their length in print: 1e15 as a float takes 22 characters with its
  // six decimals, and 1e30 takes 38. The nine numbers together come to about 185 characters.
  v.param[0] = v.param[1] = 1.0e15f;
  v.param[2] = -1.0e15f;
  v.clat = -45.5f;
  v.clon = -120.25f;
  v.nx = 100;
  v.ny = 100;
  v.dx = v.dy = 1.0e30f;
  ZOL::Domain d;
  d.set(v);
  // d gets the size of the pixels, 3 x 2, so its text is the one the written file has to contain.
  d.nx = 3;
  d.ny = 2;
  ZOL::String text(300);
  d.toString(text);
  ASSERT_GT(text.length(), 190);
  ASSERT_LE(text.length(), 207);

  Image img;
  makeImage(img, 3, 2, countUp);
  v.nx = 40;  // differs from the pixels: the written text carries the image's size
  img.setDomain(v);
  // Width and height are set after setDomain, so the image is 3 x 2 whatever size came in with the
  // domain.
  img.setWidth(3);
  img.setHeight(2);
  std::string path = dir.file("long.img");
  ASSERT_EQ(ImageFile().write(path.c_str(), 1, img), 1);
  // The text of d is searched with its line end, so a line cut short would not match.
  EXPECT_NE(ZOLTest::readFile(path).find(std::string(text.get()) + "\n"), std::string::npos);
  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  ZOL::String again(300);
  back.getDomain().toString(again);
  EXPECT_STREQ(again.get(), text.get());
  EXPECT_TRUE(samePixels(img, back));
}

TEST(ImgZolFile, LabelsAndDateRoundTrip) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 3, 2, countUp);
  img.setDatim("12Z THU 25 DEC 08");
  img.setInfo("GOES-16 IR   ");
  std::string path = dir.file("l.imgz");
  ASSERT_EQ(ImageFile().write(path.c_str(), 2, img), 1);
  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  EXPECT_STREQ(back.getDatim(), "12Z THU 25 DEC 08");
  EXPECT_STREQ(back.getInfo(), "GOES-16 IR") << "trailing blanks are trimmed";
  // The date is worked out from the label: the weekday is passed over and the year 08 becomes
  // 2008.
  ZOL::Date date = back.getDate();
  EXPECT_EQ(date.year, 2008);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 25);
  EXPECT_EQ(date.hour, 12);
}

// Other writers may cut the pixels into streams of any size: one stream for the whole image (whose
// output outgrows the inflate area many times over), or streams with a few bytes too many.
TEST(ImgZolFile, ForeignStreamLayouts) {
  ZOLTest::TempDir dir;
  struct Case {
    const char* streams;  // Python expression of the pixel part; p holds the 300 x 200 pixels
    int ok;
    const char* why;
  };
  const Case cases[] = {
      {"zlib.compress(p)", 1, "one stream for everything"},
      {"zlib.compress(p[:7]) + zlib.compress(p[7:50000]) + zlib.compress(p[50000:])", 1, "uneven streams"},
      {"zlib.compress(p + bytes(10))", 1, "a few bytes too many are dropped"},
      {"zlib.compress(p + bytes(3 << 20))", 0, "megabytes too many"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("f.imgz");
    // 300 * 200 = 60000 bytes make up p. The case's expression is pasted into the script, so the
    // header is the same each time and only the cutting into streams varies.
    python(dir, std::string("import zlib\np = bytes((i * 7 + i // 300) % 256 for i in range(60000))\n") +
                    "open('" + path + "', 'wb').write(b'ZOLIMG4Z\\n\\n\\n300 200\\n' + " + c.streams + ")\n");
    Image img;
    // The refused case warns on standard error; the capture keeps that out of the test's output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImageFile().read(path.c_str(), img), c.ok);
    testing::internal::GetCapturedStderr();
    // The pixels are there even in the refused case: the surplus comes after the 60000th byte, by
    // when the image is complete. The last pixel must be (419993 + 199) % 256 = 96.
    ASSERT_TRUE(img.validData());
    EXPECT_EQ(img.getVal(299, 199), (59999 * 7 + 59999 / 300) % 256);
  }
}

// Files that are cut short or claim more than they hold answer 0 with a warning.
TEST(ImgZolFile, DamagedFilesAreRefused) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 59, 339, pattern);
  std::string good = dir.file("good.imgz");
  ASSERT_EQ(ImageFile().write(good.c_str(), 2, img), 1);
  // The damaged files are cut from the bytes of a good one, so each has a single thing wrong with
  // it.
  std::string whole = ZOLTest::readFile(good);
  std::string header = "ZOLIMG4Z\n\n\n59 339\n";
  ASSERT_EQ(whole.rfind(header, 0), 0u);
  std::string raw = "ZOLIMG4\n\n\n3 2\n";

  // keepsPixels tells whether the damage comes late enough for the first row to have been read.
  struct Case {
    std::string bytes;
    bool keepsPixels;
    const char* why;
  };
  // 16000 * 16000 = 256000000 pixels pass the plain size limit, but deflate unpacks at most about
  // 1032 to 1, so 40 bytes cannot yield them. The value block needs 1024 bytes and gets 100. In
  // the cutoff case the base is 1 and the count FF FF is -1; its length 19 is given because the
  // zero byte would otherwise end the string.
  const Case cases[] = {
      {whole.substr(0, whole.size() - 5), true, "last stream cut short"},
      {whole.substr(0, header.size() + (whole.size() - header.size()) / 2), true, "streams missing"},
      {whole + "trailing junk", true, "bytes after the last stream"},
      {header, false, "no pixel data at all"},
      {raw + "\x01\x02\x03", false, "raw pixels cut short"},
      {"ZOLIMG4\n\n\n100000 100000\n0123456789", false, "absurd size"},
      {"ZOLIMG4\n\n\n-3 2\n123456", false, "negative size"},
      {"ZOLIMG4Z\n\n\n16000 16000\n" + whole.substr(header.size(), 40), false, "more pixels than the bytes can hold"},
      {"ZOLIMG4V\n\n\n3 2\n" + std::string(100, '\0'), false, "value block cut short"},
      {std::string("ZOLIMG4C\n\n\n3 2\n\x00\x01\xff\xff", 19), false, "negative cutoff count"},
      {"ZOLIMG4\n\n\n", false, "no domain line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("bad.img");
    ZOLTest::writeFile(path, c.bytes);
    Image back;
    // The warning may go to either stream, so both are captured and joined before the check that
    // something was said.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int ok = ImageFile().read(path.c_str(), back);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(out.empty()) << "a damaged file is reported";
    if (c.keepsPixels) {
      ASSERT_TRUE(back.validData());
      // Only the first 59 bytes, one row, are compared: they come from the first stream, which
      // precedes the damage.
      EXPECT_EQ(0, memcmp(back.getRowData(0), img.getRowData(0), 59)) << "what was read stays";
    } else {
      // The largest small image among these cases is 3 x 2, so more than 6 bytes would mean that a
      // claimed size had been allocated and kept.
      EXPECT_LE(back.getDataSize(), 6);
    }
  }
}

TEST(ImgZolFile, ExternalPixelFileBesideTheHeader) {
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("pix.raw"), "\x0a\x0b\x0c\x0d\x0e\x0f");
  // The star in the magic says that the pixels are in another file, named on the line after the
  // size. The name is taken relative to the directory of the header, as the test does not run
  // there.
  ZOLTest::writeFile(dir.file("ext.img"), "ZOLIMG4*\nlabel\ninfo\n3 2\npix.raw\n");
  Image img;
  ASSERT_EQ(ImageFile().read(dir.file("ext.img").c_str(), img), 1);
  EXPECT_EQ(img.getPixel(0, 0), 0x0a);
  EXPECT_EQ(img.getPixel(2, 1), 0x0f);

  // The list has an absolute path, paths that climb out of the directory, also after entering a
  // subdirectory, a pipe, names that stand for standard streams, a home directory and, last, a
  // plain name that does not exist.
  const char* refused[] = {"/etc/hostname", "../pix.raw", "sub/../../pix.raw", "|cat", "-", "std", "STDN",
                           "~/pix.raw", "..", "missing.raw"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    ZOLTest::writeFile(dir.file("bad.img"), std::string("ZOLIMG4*\n\n\n3 2\n") + name + "\n");
    Image back;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImageFile().read(dir.file("bad.img").c_str(), back), 0);
    // Each refusal has to be announced; an answer of 0 alone would not tell the user which name
    // was at fault.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  }
}

// A writer answers 1 only with the whole file written; a refused or failed write leaves the
// final name as it was.
TEST(ImgZolFile, WritesThatCannotSucceed) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("keep.img");
  // The file exists with known content, so a writer that opened the final name before checking the
  // image would be caught by its loss.
  ZOLTest::writeFile(path, "previous");
  Image noPixels;
  noPixels.set(3, 2, 8);
  Image deep;
  makeImage(deep, 3, 2, countUp);
  // Only the header says 16 bits; the pixel block is the valid one of an 8-bit image, so the
  // refusal must come from the depth.
  deep.setDepth(16);
  Image coloured;
  makeImage(coloured, 3, 2, countUp);
  coloured.allocColors(4);
  struct Case {
    Image* img;
    const char* why;
  };
  const Case cases[] = {{&noPixels, "no pixels"}, {&deep, "not 8-bit"}, {&coloured, "colour table"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Both the raw and the compressed form have to refuse.
    for (int type : {1, 2}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(ImageFile().write(path.c_str(), type, *c.img), 0);
      EXPECT_NE(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(ZOLTest::readFile(path), "previous");
    }
  }
  Image good;
  makeImage(good, 300, 200, pattern);
  testing::internal::CaptureStderr();
  // On Linux every write to /dev/full fails for want of space. Output may be buffered, so the
  // failure can show as late as the flush or close, and the answer has to wait for those.
  EXPECT_EQ(ImageFile().write("/dev/full", 1, good), 0) << "a device that fills up";
  testing::internal::GetCapturedStderr();
  // This writer has no file open, so the overload that takes only an image has nowhere to write
  // and answers 0.
  ImgZolFile closed;
  EXPECT_EQ(closed.write(good), 0);
  // No temporary file is left behind.
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "keep.img\n");
}

// Domains of values at the largest float magnitude make domain lines of up to 465 characters (445
// for these sizes), longer than the 255 an image file once took: each is written and read back equal.
TEST(ImgZolFile, ExtremeDomainsComeBack) {
  ZOLTest::TempDir dir;
  // The largest float in size. Printed with six decimals it takes 47 characters: the sign, 39
  // digits, the point and the decimals.
  const float most = -3.4028235e38f;
  struct Case {
    int proj;
    bool ellipse;
    float sweep;  // the third parameter: 1 is the x sweep of a geostationary view
    int ver;
    size_t length;  // of the domain line written
    const char* why;
  };
  // For the first case nine numbers of 47 characters make 423, and "pstereo:e:", the separators
  // and the sizes 3 and 2 add 22, giving 445. The Lambert line has the same nine numbers and 15
  // more characters, 438. In the last case the flag prints as 1.000000, 8 characters instead of
  // 47, giving 8 * 47 + 8 + 16 = 400.
  const Case cases[] = {
      {ZOL::DomainVal::PSTEREO, true, most, 4, 445, "a domain text of every float at its largest"},
      {ZOL::DomainVal::LAMB, false, most, 3, 438, "the old Lambert line"},
      {ZOL::DomainVal::SAT, true, 1, 3, 400, "the old line of a view in the x sweep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ZOL::DomainVal v;
    v.proj = c.proj;
    v.ellipse = c.ellipse;
    v.plat = v.plon = v.clat = v.clon = v.dx = v.dy = most;
    v.param[0] = v.param[1] = most;
    v.param[2] = c.sweep;
    v.nx = 3;
    v.ny = 2;
    Image img;
    makeImage(img, 3, 2, countUp);
    img.setDomain(v);
    std::string path = dir.file("extreme.img");
    ImgZolFile out;
    out.setVer(c.ver);
    ASSERT_EQ(out.write(path.c_str(), ImgZolFile::PLAIN, img), 1);
    std::string text = ZOLTest::readFile(path);
    size_t start = 0;
    // Steps over the magic, the date and the description, so start is the first character of the
    // domain line.
    for (int k = 0; k < 3; k++) start = text.find('\n', start) + 1;
    EXPECT_EQ(text.find('\n', start) - start, c.length) << text.substr(start, 500);
    Image back;
    int read = ImgZolFile().read(path.c_str(), back);
    EXPECT_EQ(read, 1);
    // After a failed read there are no fields worth comparing, so the next case is taken.
    if (!read) continue;
    ZOL::DomainVal a = img.getDomainVal(), b = back.getDomainVal();
    EXPECT_EQ(b.proj, a.proj);
    const float was[] = {a.plat, a.plon, a.param[0], a.param[1], a.param[2], a.clat, a.clon, a.dx, a.dy};
    const float got[] = {b.plat, b.plon, b.param[0], b.param[1], b.param[2], b.clat, b.clon, b.dx, b.dy};
    // Equality is exact here, not within a tolerance: a float this large is a whole number and its
    // digits are printed in full, so it must come back unchanged.
    for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], was[i]) << "field " << i;
    EXPECT_TRUE(samePixels(img, back));
  }
}

// A header line longer than the reader takes is refused with a warning naming the file and the line,
// never cut: a cut line would read as another value (here a cell size of 1 behind many zeros as 0).
// A NUL cuts a line for every reader of it the same way: a line holding one is refused alike.
TEST(ImgZolFile, OverlongHeaderLinesAreRefused) {
  using namespace std::string_literals;
  ZOLTest::TempDir dir;
  const std::string pixels = "\x01\x02\x03\x04\x05\x06";
  const std::string start = "latlon::::,35,-97,3,2,1,";
  // Builds a domain line of exactly the given length, not counting the line end: dy is zeros with
  // a 1 at the very end. Cut by one character it would still parse, but as 0.
  auto domain = [&](size_t length) { return start + std::string(length - start.size() - 1, '0') + "1\n"; };
  struct Case {
    std::string bytes;
    const char* line;  // as the warning names it; empty when the file reads
    int limit;         // the characters the reader takes; 0 for a line refused for its NUL
    const char* why;
  };
  // Strings with a NUL carry the s suffix, which keeps the length; without it they would end at
  // the NUL. Where a 5 follows, the literal is split, because \05 would be read as a single octal
  // escape. In the flag case 7 letters and 73 blanks put the Z at character 81, beyond the first
  // line's field of 79.
  const Case cases[] = {
      {"ZOLIMG4\n\n\n" + domain(511) + pixels, "", 0, "a domain line of the field's 511 characters"},
      {"ZOLIMG4\n\n\n" + domain(512) + pixels, "domain", 511, "a domain line of 512 characters"},
      {"ZOLIMG\n\n\nLL 35 -97 1 " + std::string(500, '0') + "1 3 2\n" + pixels, "domain", 511, "an old domain line"},
      {"ZOLIMG\n\n\nNONE x\n3 " + std::string(510, '0') + "2\n" + pixels, "size", 511, "the size line after NONE"},
      {"ZOLIMG4\n" + std::string(80, 'd') + "\n\n3 2\n" + pixels, "date", 79, "a date line of 80 characters"},
      {"ZOLIMG4\n\n" + std::string(80, 'i') + "\n3 2\n" + pixels, "description", 79, "a description of 80"},
      {"ZOLIMG4" + std::string(73, ' ') + "Z\n\n\n3 2\n" + pixels, "first", 79, "a flag beyond the first line's field"},
      {"ZOLIMG4\0Z\n\n\n3 2\n"s + pixels, "first", 0, "a NUL on the first line would hide the Z"},
      {"ZOLIMG4\n12Z 25 DEC 08\0 junk\n\n3 2\n"s + pixels, "date", 0, "a NUL in the date label"},
      {"ZOLIMG4\n\nGOES\0 IR\n3 2\n"s + pixels, "description", 0, "a NUL in the description"},
      {"ZOLIMG4\n\n\nlatlon::::,35,-97,3,2,1,0.2\0" "5\n"s + pixels, "domain", 0, "a NUL would cut dy 0.25 to 0.2"},
      {"ZOLIMG\n\n\nLL 35 -97 1 0.2\0" "5 3 2\n"s + pixels, "domain", 0, "a NUL in an old domain line"},
      {"ZOLIMG\n\n\nNONE x\n3 2\0" "0\n"s + pixels, "size", 0, "a NUL in the size line after NONE"},
      {"ZOLIMG4*\n\n\n" + domain(30) + "\n" + std::string(80, 'p') + "\n", "", 0,
       "an external pixel name of the field's 80 characters, after a blank line"},
      {"ZOLIMG4*\n\n\n3 2\n" + std::string(81, 'p') + "\n", "external pixel", 80,
       "an external pixel name of 81 characters would open the file of its first 80"},
      {"ZOLIMG4*\n\n\n3 2\npix.raw\0.gone\n"s, "external pixel", 0, "a NUL would cut the name to pix.raw"},
  };
  // Both files exist and hold valid pixels, so a reader that cut the name of 81 characters, or the
  // one with the NUL, would find a file and wrongly succeed.
  ZOLTest::writeFile(dir.file(std::string(80, 'p')), pixels);
  ZOLTest::writeFile(dir.file("pix.raw"), pixels);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("long.img");
    ZOLTest::writeFile(path, c.bytes);
    Image img;
    img.setInfo("before");
    // An empty line name marks the cases that must read, so the expected answer follows from its
    // first character.
    std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(ImgZolFile().read(path.c_str(), img), c.line[0] ? 0 : 1); });
    if (!c.line[0]) {
      EXPECT_EQ(err, "");
      // The 1 at the end of the zeros has arrived, so the line was taken whole; the pixel after it
      // shows that reading went on at the right byte.
      EXPECT_EQ(img.getDomainVal().dy, 1.0f);
      EXPECT_EQ(img.getPixel(2, 1), 6);
      continue;
    }
    // The full message is compared, so the path, the name of the line and the reason all have to
    // be right, and nothing else may be printed.
    EXPECT_EQ(err, "Image file " + path + ": the " + c.line + " line " +
                       (c.limit ? "is longer than " + std::to_string(c.limit) + " characters" : "holds a NUL character") +
                       ": refused\n");
    EXPECT_FALSE(img.validData());
  }
}

// The date label and the description go on one line each, whatever they hold: a line break inside
// (a newline or a carriage return) becomes a blank, so the domain line stays where the reader looks
// for it and the file reads back; in both versions and both pixel forms.
TEST(ImgZolFile, LineBreaksInTheLabelsBecomeBlanks) {
  struct Case {
    const char* datim;
    const char* info;
    const char* datimBack;
    const char* infoBack;
    const char* why;
  };
  // Each break becomes one blank, so the pair \r\n gives two. A blank at the end is trimmed on
  // reading, and labels made of breaks alone therefore come back empty.
  const Case cases[] = {
      {"12Z THU 25 DEC 08", "first line\nsecond line", "12Z THU 25 DEC 08", "first line second line",
       "a description of two lines"},
      {"12Z THU 25 DEC 08", "first\r\nsecond\r", "12Z THU 25 DEC 08", "first  second",
       "carriage returns too; trailing blanks trimmed"},
      {"12Z THU\n25 DEC 08", "GOES-16 IR", "12Z THU 25 DEC 08", "GOES-16 IR", "a date label of two lines"},
      {"\n", "\n\n", "", "", "labels of line breaks alone"},
  };
  struct Form {
    int ver;
    int type;
    const char* magic;
  };
  // Version 4 compressed and version 3 plain cover both versions and both pixel forms in two runs.
  const Form forms[] = {{4, 2, "ZOLIMG4Z\n"}, {3, 1, "ZOLIMG\n"}};
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(c.why) + ", version " + std::to_string(f.ver));
      Image img;
      makeImage(img, 3, 2, countUp);
      img.setDatim(c.datim);
      img.setInfo(c.info);
      std::string path = dir.file("l.img");
      ImgZolFile out;
      out.setVer(f.ver);
      ASSERT_EQ(out.write(path.c_str(), f.type, img), 1);
      std::string bytes = ZOLTest::readFile(path);
      // The comparison stops at the end of the label and does not ask for the line end, as a
      // trailing break may stand in the file as a blank that only the reader trims.
      std::string head = std::string(f.magic) + c.datimBack;
      EXPECT_EQ(bytes.compare(0, head.size(), head), 0) << bytes.substr(0, 60);
      Image back;
      std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(ImgZolFile().read(path.c_str(), back), 1); });
      // No warning is expected, since a label that had spilled onto another line would have moved
      // the domain line.
      EXPECT_EQ(err, "");
      EXPECT_STREQ(back.getDatim(), c.datimBack);
      EXPECT_STREQ(back.getInfo(), c.infoBack);
      EXPECT_TRUE(samePixels(img, back));
    }
  }
}

// A PNG text chunk may hold several lines and becomes the description (PIL writes it, as other
// programs do); the image passes on into the own format and reads back with blanks for the breaks.
TEST(ImgZolFile, AManyLineTextChunkOfAPngPassesIntoTheOwnFormat) {
  ZOLTest::TempDir dir;
  std::string png = dir.file("in.png");
  int status = -1;
  // The doubled backslashes reach Python as \n and \r\n escapes, so it is Python that puts the
  // real line breaks into the text chunk.
  python(dir,
         "from PIL import Image, PngImagePlugin\n"
         "im = Image.frombytes('L', (3, 2), bytes([1, 2, 3, 4, 5, 6]))\n"
         "info = PngImagePlugin.PngInfo()\n"
         "info.add_text('Information', 'first line\\nsecond line\\r\\nthird')\n"
         "im.save('" + png + "', pnginfo=info)\n",
         &status);
  // Passing status keeps python from failing the test, so a run without PIL ends as skipped.
  if (status != 0) GTEST_SKIP() << "Python's PIL is not installed";
  Image img;
  ASSERT_EQ(ImageFile().read(png.c_str(), img), 1);
  // Reading the PNG keeps the breaks as they are; they turn into blanks only when the own format
  // is written.
  ASSERT_STREQ(img.getInfo(), "first line\nsecond line\r\nthird");
  std::string path = dir.file("out.imgz");
  ASSERT_EQ(ImageFile().write(path.c_str(), 2, img), 1);
  Image back;
  ASSERT_EQ(ImageFile().read(path.c_str(), back), 1);
  EXPECT_STREQ(back.getInfo(), "first line second line  third");
  EXPECT_EQ(back.getPixel(2, 1), 6);
}
