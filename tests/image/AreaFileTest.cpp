// McIDAS AREA files written here from the published layout, in both byte orders: directory,
// navigation types (their domains checked against PROJ), pixels with prefixes and 2-byte elements,
// the sync-framed variant, and files that lie.
#include "image/AreaFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "base/Const.h"
#include "base/Date.h"
#include "base/FileAttr.h"
#include "base/String.h"
#include "support/AreaBuilder.h"
#include "image/Image.h"
#include "image/SatFile.h"
#include "image/SatTool.h"
#include "support/TestSupport.h"

using namespace ZOL;
using ZOLTest::AreaBuilder;

namespace {

constexpr double kDeg = M_PI / 180;

struct Result {
  int ok;
  Image image;
  std::string warnings;
};

Result readArea(const AreaBuilder& b) {
  ZOLTest::TempDir dir;
  std::string name = dir.file("test.area");
  EXPECT_TRUE(ZOLTest::writeFile(name, b.build()));
  Result r;
  AreaFile f;
  EXPECT_EQ(f.open(name.c_str()), 1);
  testing::internal::CaptureStderr();
  r.ok = f.read(r.image);
  r.warnings = testing::internal::GetCapturedStderr();
  return r;
}

// PROJ's proj program forward, or inverse (-I), over "a b" pairs.
ZOLTest::ProjPairs runProj(const std::string& def, bool inverse, const ZOLTest::ProjPairs& in) {
  return ZOLTest::runProj((inverse ? "-I " : "") + def, in);
}

double lonDiff(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The area of every navigation case: 40 elements by 30 lines at every second full-resolution line
// and element, starting at image line 1001 and element 501.
constexpr int kWidth = 40, kHeight = 30, kRes = 2, kLine0 = 1001, kElem0 = 501;

double imageLine(int row) { return kLine0 + kRes * row; }
double imageElem(int col) { return kElem0 + kRes * col; }

AreaBuilder area(bool big, const char* type, const std::vector<std::pair<int, int>>& words) {
  AreaBuilder b(big);
  b.set(6, kLine0).set(7, kElem0).set(9, kHeight).set(10, kWidth).set(12, kRes).set(13, kRes);
  b.setNav(type, 128);
  for (const auto& w : words) b.navWord(w.first, w.second);
  return b;
}

// Corners and middle of the grid.
const std::vector<std::pair<int, int>> kProbes = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {17, 11}};

// The domain's earth point of every probe against PROJ's inverse of the plane point (metres) the
// navigation gives the probe's image line and element.
void expectDomainMatchesProj(const Image& img, const std::string& def,
                             const std::function<std::pair<double, double>(double line, double elem)>& metres) {
  Domain d = img.getDomain();
  ASSERT_NE(d.getProj(), Const::MISS) << "the image is navigated";
  std::vector<std::pair<double, double>> in;
  for (const auto& p : kProbes) in.push_back(metres(imageLine(p.second), imageElem(p.first)));
  auto out = runProj(def, true, in);
  ASSERT_EQ(out.size(), kProbes.size());
  for (size_t i = 0; i < kProbes.size(); i++) {
    SCOPED_TRACE(testing::Message() << "column " << kProbes[i].first << " row " << kProbes[i].second);
    EarthPoint e;
    d.tran(GridPoint(float(kProbes[i].first), float(kProbes[i].second)), e);
    EXPECT_NEAR(e.lat, out[i].second, 2e-4);
    EXPECT_LT(lonDiff(e.lon, out[i].first), 2e-4) << e.lon << " against " << out[i].first;
  }
}

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9f", v);
  return buf;
}

}  // namespace

TEST(AreaFile, DirectoryInEitherByteOrder) {
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    AreaBuilder b(big);
    b.set(1, 0).set(3, 12).set(4, 108032).set(5, 153045).set(9, 2).set(10, 3);
    b.set(6, 101).set(7, -5).set(15, 0).set(16, 7777);
    b.comment = "  VIS SECTOR ";
    b.pixels({1, 2, 3, 250, 251, 255});
    Result r = readArea(b);
    EXPECT_EQ(r.ok, 1) << r.warnings;
    EXPECT_EQ(r.image.getWidth(), 3);
    EXPECT_EQ(r.image.getHeight(), 2);
    EXPECT_EQ(r.image.getBytesLine(), 3);
    EXPECT_EQ(r.image.getDepth(), 8);
    EXPECT_EQ(r.image.getPixel(0, 0), 1);
    EXPECT_EQ(r.image.getPixel(2, 1), 255);
    Date d = r.image.getDate();
    EXPECT_EQ(d.year, 2008);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 15);
    EXPECT_EQ(d.min, 30);
    EXPECT_FLOAT_EQ(d.sec, 45);
    EXPECT_STREQ(r.image.getInfo(), "VIS SECTOR") << "satellite 12 takes the comment";
  }
  // The byte order follows from word 2 alone: a directory written little-endian reads the same on
  // any machine, and its numbers are reversed against a big-endian one.
  std::string big = AreaBuilder(true).set(16, 0x01020304).build();
  std::string little = AreaBuilder(false).set(16, 0x01020304).build();
  EXPECT_EQ(big.substr(60, 4), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(little.substr(60, 4), std::string("\x04\x03\x02\x01", 4));
  for (const std::string& bytes : {big, little}) {
    ZOLTest::TempDir dir;
    ZOLTest::writeFile(dir.file("a"), bytes);
    AreaFile f;
    ASSERT_EQ(f.open(dir.file("a").c_str()), 1);
    ASSERT_EQ(f.readHeader(), 1);
    EXPECT_EQ(f.getDir().projnum, 0x01020304u);
    EXPECT_EQ(f.getDir().type, 4u);
    EXPECT_EQ(f.getFileType(), (bytes == big) == !Swap::isLittleEndian() ? 1 : 2);
    EXPECT_STREQ(f.getNavType(), "TEST");
    EXPECT_EQ(std::string(f.getDir().stype, 4), "SRC ");
    String c;
    f.getComment(c);
    EXPECT_STREQ(c.get(), "TEST AREA");
  }
}

TEST(AreaFile, DescriptionsAndInfraredTable) {
  struct Case {
    uint32_t satid, band;
    const char* info;
    bool table;
    const char* why;
  };
  const Case cases[] = {
      {76, 8, "GOES 11 Infrared", true, "GOES 11 infrared"},
      {76, 2, "GOES 11", false, "a band without a name"},
      {74, 1, "GOES 10 Visible", false, "GOES 10 visible"},
      {78, 4, "GOES 12 Water vapor", false, "GOES 12 water vapour"},
      {72, 8, "Infrared", true, "a GOES without a name keeps the band"},
      {71, 8, "Infrared", false, "odd numbers get no table"},
      {12, 8, "TEST AREA", false, "another satellite: the comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AreaBuilder b;
    b.set(3, c.satid).set(19, c.band);
    Result r = readArea(b);
    EXPECT_EQ(r.ok, 1);
    EXPECT_STREQ(r.image.getInfo(), c.info);
    EXPECT_EQ(r.image.hasValues(), c.table);
    if (c.table) {
      EXPECT_FLOAT_EQ(r.image.getValue(200), SatTool::toIRG7Temp(200));
    }
  }
}

TEST(AreaFile, PrefixesAreSkippedAndTheDataOffsetIsAbsolute) {
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    AreaBuilder b(big);
    b.set(9, 2).set(10, 3).set(15, 4);
    b.pixels({10, 20, 30, 40, 50, 60});
    // The data block starts 100 bytes after the navigation block: word 34 says where.
    b.keepOffsets = true;
    b.set(34, 256 + 512 + 100).set(35, 256);
    std::string bytes = b.build();
    ZOLTest::TempDir dir;
    // The builder pads up to word 34; the padding is garbage that must not be read as pixels.
    for (int i = 768; i < 868; i++) bytes[size_t(i)] = char(0x77);
    ZOLTest::writeFile(dir.file("a"), bytes);
    Image img;
    AreaFile f;
    ASSERT_EQ(f.open(dir.file("a").c_str()), 1);
    EXPECT_EQ(f.read(img), 1);
    EXPECT_EQ(img.getPixel(0, 0), 10);
    EXPECT_EQ(img.getPixel(2, 0), 30);
    EXPECT_EQ(img.getPixel(0, 1), 40);
    EXPECT_EQ(img.getPixel(2, 1), 60);
  }
}

TEST(AreaFile, NavigationBlockWhereWord35Says) {
  AreaBuilder b;
  b.set(9, 1).set(10, 2).pixels({5, 6});
  b.keepOffsets = true;
  b.set(35, 256 + 64).set(34, 256 + 64 + 512);
  std::string bytes = b.build();
  // Move the block 64 bytes on, leaving garbage where a block would otherwise be looked for.
  std::string moved = bytes.substr(0, 256) + std::string(64, 'X') + bytes.substr(256, 512) + std::string(2, '\0');
  moved[256 + 64 + 512] = 5;
  moved[256 + 64 + 513] = 6;
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("a"), moved);
  AreaFile f;
  Image img;
  ASSERT_EQ(f.open(dir.file("a").c_str()), 1);
  EXPECT_EQ(f.read(img), 1);
  EXPECT_STREQ(f.getNavType(), "TEST");
  EXPECT_EQ(img.getPixel(1, 0), 6);
}

TEST(AreaFile, TwoByteElementsKeepTheTopOfTheirTenBitCount) {
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    AreaBuilder b(big);
    b.set(9, 1).set(10, 5).set(11, 2);
    // GVAR counts are stored times 32: 1023 * 32 is the brightest, 4 * 32 reads as 1.
    b.pixels({1023u * 32, 512u * 32, 4u * 32, 3u * 32, 0xFFFF});
    Result r = readArea(b);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.image.getPixel(0, 0), 255);
    EXPECT_EQ(r.image.getPixel(1, 0), 128);
    EXPECT_EQ(r.image.getPixel(2, 0), 1);
    EXPECT_EQ(r.image.getPixel(3, 0), 0);
    EXPECT_EQ(r.image.getPixel(4, 0), 255) << "values beyond 15 bits stay at the top";
  }
}

TEST(AreaFile, FilesThatCannotDeliverTheirPixelsAnswerZero) {
  struct Case {
    std::function<void(AreaBuilder&)> change;
    size_t cut;  // bytes removed from the end
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {[](AreaBuilder& b) { b.set(14, 3); }, 0, "3 bands", "several bands: no rule picks one"},
      {[](AreaBuilder& b) { b.set(11, 4); }, 0, "4 bytes per element", "only 1- or 2-byte elements"},
      {[](AreaBuilder& b) { b.set(11, 0); }, 0, "0 bytes per element", "an element size of 0"},
      {[](AreaBuilder& b) { b.keepOffsets = true, b.set(34, 100).set(35, 256); }, 0, "data block offset 100",
       "a data block inside the directory"},
      {[](AreaBuilder& b) { b.keepOffsets = true, b.set(34, 100000).set(35, 256), b.maxLines = 0; }, 99000,
       "cannot come from", "a data block past the end"},
      {[](AreaBuilder& b) { b.set(9, 5000).set(10, 5000), b.maxLines = 4; }, 0, "cannot come from",
       "a size the file cannot hold is refused before allocation"},
      {[](AreaBuilder& b) { b.set(9, 0x7FFFFFFF).set(10, 0x7FFFFFFF), b.maxLines = 0; }, 0, "no image",
       "a size beyond any allocation"},
      {[](AreaBuilder& b) { b.set(15, 4); }, 5, "ends in line 4 of 4", "a truncated last line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AreaBuilder b;
    b.pixels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
    c.change(b);
    std::string bytes = b.build();
    bytes.resize(bytes.size() - c.cut);
    ZOLTest::TempDir dir;
    ZOLTest::writeFile(dir.file("a"), bytes);
    AreaFile f;
    Image img;
    ASSERT_EQ(f.open(dir.file("a").c_str()), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.read(img), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    if (c.cut == 5) {
      EXPECT_EQ(img.getPixel(0, 3), 19) << "the pixels read are kept";
      EXPECT_EQ(img.getPixel(5, 3), 0) << "the missing ones stay 0";
    }
  }
}

// AREA files are commonly distributed with their lines as one PNG stream: the data offset points at
// the comment cards (80 characters each, their count in word 64) and the stream follows them; files
// made otherwise have the stream at the data offset itself. Such a file is named for what it is,
// whether its stream is shorter than the pixels it stands for or longer; the streams are PIL's.
TEST(AreaFile, PngCompressedDataIsNamedNotReadAsPixels) {
  ZOLTest::PythonOracle o("areapng",
                          "from PIL import Image\n"
                          "def png(path, w, h):\n"
                          "    px = bytes((x * 7 + y) & 255 for y in range(h) for x in range(w))\n"
                          "    Image.frombytes('L', (w, h), px).save(path, 'PNG')\n");
  // Comment cards as a service writes them: 80 characters each, blank-filled, no line ends.
  auto cards = [](int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += ("CARD " + std::to_string(i + 1) + " OF THE SERVICE" + std::string(80, ' ')).substr(0, 80);
    return out;
  };
  struct Case {
    int width, height;
    bool big;
    int cards;          // comment cards before the stream, counted in word 64
    uint32_t dataAt;    // the data offset, 0 for right after the navigation block
    const char* why;
  };
  const Case cases[] = {
      {1740, 1400, true, 0, 256 + 512 + 160, "a full disc sector: the stream far shorter than its 2436000 pixels"},
      {6, 4, true, 0, 0, "a small area: the stream longer than its 24 pixels, which it would fill with its own bytes"},
      {640, 350, true, 4, 0, "as services distribute them: data offset 768, four cards, the stream at 1088"},
      {6, 4, false, 1, 0, "one card in a little-endian file: word 64 in the file's byte order"},
      {6, 4, true, 0, 256, "the data right after the 256-octet directory, the navigation after the data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string png = o.file("lines.png");
    o.run("png('" + png + "', " + std::to_string(c.width) + ", " + std::to_string(c.height) + ")\n");
    std::string stream = ZOLTest::readFile(png);
    ASSERT_EQ(stream.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    AreaBuilder b(c.big);
    b.set(9, uint32_t(c.height)).set(10, uint32_t(c.width)).set(4, 108032).set(5, 153045).set(64, uint32_t(c.cards));
    if (c.dataAt == 256) {
      b.navAfterData = true;
    } else if (c.dataAt != 0) {
      b.keepOffsets = true;
      b.set(34, c.dataAt).set(35, 256);
    }
    b.dataBlock = cards(c.cards) + stream;
    std::string bytes = b.build();
    uint32_t dataAt = c.dataAt ? c.dataAt : 768;
    ASSERT_EQ(bytes.substr(dataAt + 80 * uint32_t(c.cards), 4), "\x89PNG") << "the stream where the layout puts it";
    Result r = readArea(b);
    EXPECT_EQ(r.ok, 0);
    EXPECT_NE(r.warnings.find("AREA data compressed as PNG is not read"), std::string::npos) << r.warnings;
    EXPECT_EQ(r.warnings.find("cannot come from"), std::string::npos) << r.warnings;
    EXPECT_EQ(r.image.getWidth(), c.width) << "the header is read";
    EXPECT_EQ(r.image.getHeight(), c.height);
    EXPECT_EQ(r.image.getDate().year, 2008);
  }

  // A card count read from the file is weighed against the bytes there: a count that lands on the
  // stream only in 32-bit arithmetic (4 + 2^28 cards of 80 octets wrap to 320), or one past the end
  // of the file, leaves the data block taken as lines, which the file cannot hold.
  for (uint32_t count : {uint32_t(4 + (1u << 28)), uint32_t(1000), uint32_t(0xFFFFFFFF)}) {
    SCOPED_TRACE(count);
    o.run("png('" + o.file("lines.png") + "', 640, 350)\n");
    AreaBuilder b;
    b.set(9, 350).set(10, 640).set(64, count);
    b.dataBlock = cards(4) + ZOLTest::readFile(o.file("lines.png"));
    Result r = readArea(b);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.warnings.find("compressed as PNG"), std::string::npos) << r.warnings;
    EXPECT_NE(r.warnings.find("640 x 350 pixels cannot come from"), std::string::npos) << r.warnings;
  }

  // Pixels that only begin like the signature are pixels.
  AreaBuilder b;
  b.pixels({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 0x0B, 9});
  Result r = readArea(b);
  EXPECT_EQ(r.ok, 1) << r.warnings;
  EXPECT_EQ(r.warnings, "");
  EXPECT_EQ(r.image.getPixel(0, 0), 0x89);
  EXPECT_EQ(r.image.getPixel(1, 1), 0x0B);
}

TEST(AreaFile, ShortHeadersAnswerZero) {
  std::string whole = AreaBuilder().build();
  for (size_t n : {size_t(0), size_t(7), size_t(100), size_t(255), size_t(259), size_t(700)}) {
    SCOPED_TRACE(n);
    ZOLTest::TempDir dir;
    ZOLTest::writeFile(dir.file("a"), whole.substr(0, n));
    AreaFile f;
    ASSERT_EQ(f.open(dir.file("a").c_str()), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.readHeader(), 0);
    Image img;
    f.rewind();
    EXPECT_EQ(f.read(img), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("left in the file"), std::string::npos) << warnings;
  }
  AreaBuilder g;
  g.setNav("GVAR", 640);
  std::string gvar = g.build();
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("g"), gvar.substr(0, 256 + 2000));
  AreaFile f;
  ASSERT_EQ(f.open(dir.file("g").c_str()), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.readHeader(), 0) << "a GVAR block cut short";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("GVAR navigation block"), std::string::npos);
}

namespace {

const std::string kSync("\x00\xFF\x00\xFF\x00\xFF\x00\xFF", 8);

}  // namespace

TEST(AreaFile, SyncFramedFilesGiveTheirHeaderButNoPixels) {
  // The variant: two words, the pattern, the other 62 directory words, the pattern, the block; its
  // numbers little-endian.
  std::string dir = AreaBuilder(false).set(9, 2).set(10, 3).set(4, 108032).build().substr(0, 256 + 512);
  std::string file = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string("\xFF\x01\xFF", 3) + kSync +
                     dir.substr(8, 248) + "junk" + kSync + dir.substr(256);
  ZOLTest::TempDir tmp;
  ZOLTest::writeFile(tmp.file("s"), file);
  AreaFile f;
  ASSERT_EQ(f.open(tmp.file("s").c_str()), 1);
  Image img;
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.read(img), 0) << "no pixels come from it";
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.getFileType(), 0);
  EXPECT_STREQ(f.getNavType(), "TEST");
  EXPECT_EQ(img.getWidth(), 3);
  EXPECT_EQ(img.getHeight(), 2);
  EXPECT_EQ(img.getDate().year, 2008);

  // Without its second pattern the navigation cannot be found.
  ZOLTest::writeFile(tmp.file("t"), file.substr(0, 8 + 11 + 248 + 4 + 5));
  AreaFile g;
  ASSERT_EQ(g.open(tmp.file("t").c_str()), 1);
  EXPECT_EQ(g.readHeader(), -1);
}

TEST(AreaFile, SyncSearchStopsAtTheEndAndAfterItsAttempts) {
  struct Case {
    std::string bytes;
    int found;
    const char* why;
  };
  const Case cases[] = {
      {kSync, 1, "the pattern itself"},
      {std::string("\x00\xFF\x00\xFF\x00\xFF\x00", 7), 0, "the end of the file is no 0xFF"},
      {std::string(7, '\xFF') + kSync, 1, "bytes that break attempts are skipped"},
      {std::string(1024, 'A') + kSync, 0, "1024 attempts at most"},
      {std::string(1023, 'A') + kSync, 1, "the 1024th attempt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    ZOLTest::writeFile(dir.file("s"), c.bytes);
    AreaFile f;
    ASSERT_EQ(f.open(dir.file("s").c_str()), 1);
    EXPECT_EQ(f.getSync(), c.found);
  }
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("b"), std::string("\xFF\x80\x01\x02\x03", 5));
  AreaFile f;
  ASSERT_EQ(f.open(dir.file("b").c_str()), 1);
  EXPECT_EQ(f.readByte(), 255);
  EXPECT_EQ(f.readWord(), int(0x80010203u));
  EXPECT_EQ(f.readByte(), -1);
}

TEST(AreaFile, DddmmssAngles) {
  struct Case {
    int word;
    double degrees;
  };
  const Case cases[] = {{600000, 60}, {603000, 60.5}, {1053015, 105 + 30 / 60.0 + 15 / 3600.0},
                        {-451530, -(45 + 15 / 60.0 + 30 / 3600.0)}, {0, 0}, {1800000, 180}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AreaNav::fromDddmmss(c.word), c.degrees) << c.word;
}

// The map navigations, whole-degree and fractional, in both byte orders, against PROJ.
TEST(AreaFile, MapNavigationsAgreeWithProj) {
  ZOL_REQUIRE_TOOL("proj");
  struct Case {
    const char* why;
    const char* type;
    std::vector<std::pair<int, int>> words;
    std::string proj;
    std::function<std::pair<double, double>(double, double)> metres;
  };
  auto planar = [](double poleLine, double poleElem, double spacing) {
    return [=](double line, double elem) { return std::make_pair((elem - poleElem) * spacing, -(line - poleLine) * spacing); };
  };
  const std::vector<Case> cases = {
      {"polar stereographic, whole degrees", "PS  ", {{2, 2000}, {3, 400}, {4, 600000}, {5, 4000}, {6, 1050000}, {7, 6371200}},
       "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105 +R=6371200", planar(2000, 400, 4000)},
      {"polar stereographic, DDDMMSS", "PS  ", {{2, 2000}, {3, 400}, {4, 603000}, {5, 4000}, {6, 1053015}, {7, 6371200}},
       "+proj=stere +lat_0=90 +lat_ts=60.5 +lon_0=" + num(-(105 + 30 / 60.0 + 15 / 3600.0)) + " +R=6371200",
       planar(2000, 400, 4000)},
      {"polar stereographic, south", "PS  ",
       {{2, -1500}, {3, 700}, {4, -710000}, {5, 3000}, {6, -1400000}, {7, 6371200}, {11, -900000}},
       "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=140 +R=6371200", planar(-1500, 700, 3000)},
      {"Lambert, tangent, whole degrees", "LAMB",
       {{2, -1300}, {3, 540}, {4, 250000}, {5, 250000}, {6, 3000}, {7, 950000}, {8, 6371200}},
       "+proj=lcc +lat_1=25 +lat_2=25 +lat_0=90 +lon_0=-95 +R=6371200", planar(-1300, 540, 3000)},
      {"Lambert, secant, DDDMMSS", "LAMB",
       {{2, -1300}, {3, 540}, {4, 333000}, {5, 451530}, {6, 3000}, {7, 974530}, {8, 6371200}},
       "+proj=lcc +lat_1=33.5 +lat_2=" + num(45 + 15 / 60.0 + 30 / 3600.0) + " +lat_0=90 +lon_0=" +
           num(-(97 + 45 / 60.0 + 30 / 3600.0)) + " +R=6371200",
       planar(-1300, 540, 3000)},
      {"Mercator, true at the equator", "MERC", {{2, 2500}, {3, 540}, {4, 0}, {5, 5000}, {6, 1550000}, {7, 6371200}},
       "+proj=merc +lon_0=-155 +R=6371200", planar(2500, 540, 5000)},
      {"Mercator, true at 22.5, DDDMMSS", "MERC",
       {{2, 2500}, {3, 540}, {4, 223000}, {5, 5000}, {6, 1551530}, {7, 6371200}},
       "+proj=merc +lat_ts=22.5 +lon_0=" + num(-(155 + 15 / 60.0 + 30 / 3600.0)) + " +R=6371200",
       planar(2500, 540, 5000)},
      // Lines run southward here as in every navigation; 10 * 0.62 m... per the scale word.
      {"Mollweide", "MOLL", {{2, 1000}, {3, 500}, {4, 10}, {5, 800000}},
       "+proj=moll +lon_0=-80 +R=" + num(6371220 / std::sqrt(2.0)), planar(1000, 500, 10 * 0.62 / 1000 * 1e5)},
  };
  for (const Case& c : cases) {
    for (bool big : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.why << (big ? ", big-endian" : ", little-endian"));
      Result r = readArea(area(big, c.type, c.words));
      EXPECT_EQ(r.ok, 1) << r.warnings;
      expectDomainMatchesProj(r.image, c.proj, c.metres);
    }
  }
}

TEST(AreaFile, RectangularNavigationStepsWestPositiveLongitudes) {
  // Line 1001 lies at 45 N, element 501 at 100 W; a line is 0.25 degree of latitude, an element 0.5
  // degree of longitude.
  for (bool big : {true, false}) {
    Result r = readArea(area(big, "RECT", {{2, 1001}, {3, 450000}, {4, 501}, {5, 1000000}, {6, 2500}, {7, 5000}}));
    ASSERT_EQ(r.ok, 1);
    Domain d = r.image.getDomain();
    ASSERT_EQ(d.getProj(), DomainVal::LATLON);
    EXPECT_FLOAT_EQ(d.getDx(), 1.0f) << "element step times the element resolution";
    EXPECT_FLOAT_EQ(d.getDy(), 0.5f);
    for (const auto& p : kProbes) {
      EarthPoint e;
      d.tran(GridPoint(float(p.first), float(p.second)), e);
      EXPECT_NEAR(e.lat, 45 - (imageLine(p.second) - 1001) * 0.25, 1e-4);
      EXPECT_NEAR(e.lon, -100 + (imageElem(p.first) - 501) * 0.5, 1e-4);
    }
  }
}

TEST(AreaFile, SatelliteNavigationsPlaceTheCentre) {
  ZOL_REQUIRE_TOOL("proj");
  // MSAT: the centre as the navigation's own plane formula gives it, through PROJ's view.
  {
    AreaBuilder b = area(true, "MSAT", {{4, 0}, {5, 0}, {6, 1250}, {7, -100000}});
    b.set(6, 2471).set(7, 2461);
    Result r = readArea(b);
    ASSERT_EQ(r.ok, 1) << r.warnings;
    Domain d = r.image.getDomain();
    ASSERT_EQ(d.getProj(), DomainVal::SAT);
    EXPECT_FALSE(d.isSweepX()) << "Meteosat's spin scan is the y sweep";
    double L = 2471 + 2 * 29 / 2.0, E = 2461 + 2 * 39 / 2.0;
    double x = (E * -0.5 + 1250.5) * 0.0529848, y = (1250 - L * 0.5) * 0.0529848;
    double h = (421.64 - 63.781368) * 1e5;
    auto out = runProj("+proj=geos +sweep=y +a=6378136.8 +b=6356752 +lon_0=10 +h=" + num(h), true,
                       {{x / 421.64 * h, y / 421.64 * h}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(d.getCLat(), out[0].second, 1e-4);
    EXPECT_NEAR(d.getCLon(), out[0].first, 1e-4);
    EXPECT_FLOAT_EQ(d.getDx(), float(2 * 0.0264924));
  }
  // GVAR: the centre pixel located by the GOES model, checked through PROJ's GOES view.
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    AreaBuilder b(big);
    b.set(6, 7000).set(7, 15000).set(9, kHeight).set(10, kWidth).set(12, 4).set(13, 4);
    b.setNav("GVAR", 640);
    b.navWord(3, 0x80).navWord(6, int(std::lround(-75 * kDeg * 1e7))).navWord(370, 1);
    Result r = readArea(b);
    ASSERT_EQ(r.ok, 1) << r.warnings;
    Domain d = r.image.getDomain();
    ASSERT_EQ(d.getProj(), DomainVal::SAT);
    EXPECT_TRUE(d.isSweepX()) << "the GOES mirror scans in the x sweep";
    EXPECT_NEAR(d.getPLon(), -75, 1e-5);
    EXPECT_FLOAT_EQ(d.getDx(), float(16e-6 * 4 * 421.643));
    EXPECT_FLOAT_EQ(d.getDy(), float(28e-6 * 4 * 421.643));
    double L = 7000 + 4 * 29 / 2.0, E = 15000 + 4 * 39 / 2.0;
    double elev = 0.220896 - 28e-6 * (L - 4.5), scan = (E - 1) * 16e-6 - 0.24544;
    double h = (Gvar::NOMORB * Gvar::REQ / Gvar::RADE_EQUA - Gvar::REQ) * 1000;
    auto out = runProj("+proj=geos +sweep=x +a=6378137 +b=6356753.3 +lon_0=-75 +h=" + num(h), true,
                       {{scan * h, elev * h}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(d.getCLat(), out[0].second, 1e-3);
    EXPECT_NEAR(d.getCLon(), out[0].first, 1e-3);
  }
}

TEST(AreaFile, SounderAreasCountTenthsOfASounderPixel) {
  // Sounder images number lines and elements in tenths of a sounder pixel: an area at resolution 10
  // has one sounder pixel per cell, and its centre is the model's location of the centre position.
  AreaBuilder b;
  b.set(6, 7001).set(7, 8001).set(9, 10).set(10, 12).set(12, 10).set(13, 10);
  b.setNav("GVAR", 640);
  b.navWord(3, 0x80).navWord(6, int(std::lround(-75 * kDeg * 1e7))).navWord(370, 2);
  Result r = readArea(b);
  ASSERT_EQ(r.ok, 1) << r.warnings;
  Domain d = r.image.getDomain();
  ASSERT_EQ(d.getProj(), DomainVal::SAT);
  EXPECT_FLOAT_EQ(d.getDx(), float(280e-6 * 421.643));
  EXPECT_FLOAT_EQ(d.getDy(), float(280e-6 * 421.643));
  Gvar g;
  std::vector<int> words(Gvar::kNavWords, 0);
  words[3 - 1] = 0x80;
  words[6 - 1] = int(std::lround(-75 * kDeg * 1e7));
  words[370 - 1] = 2;
  g.set(words.data());
  SatPoint centre;
  centre.set(7001 + 10 * 9 / 2.0f, 8001 + 10 * 11 / 2.0f);
  EarthPoint e;
  ASSERT_EQ(g.tran(centre, e), 1);
  EXPECT_FLOAT_EQ(d.getCLat(), e.lat);
  EXPECT_FLOAT_EQ(d.getCLon(), e.lon);
}

TEST(AreaFile, NavigationsThatCannotPlaceTheImageGiveNoDomain) {
  struct Case {
    std::function<AreaBuilder()> make;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {[] { return area(true, "PS  ", {{2, 2000}, {3, 400}, {4, 600000}, {5, 4000}, {6, 1050000}}); },
       "planet radius of 0", "PS without a radius"},
      {[] { return area(true, "LAMB", {{4, 250000}, {5, 250000}, {6, 3000}}); }, "planet radius of 0",
       "LAMB without a radius"},
      {[] { return area(true, "MERC", {{5, 5000}}); }, "planet radius of 0", "MERC without a radius"},
      {[] { return area(true, "MOLL", {{4, 0}, {5, 800000}}); }, "scale word of 0", "MOLL with a scale of 0"},
      {[] {
         AreaBuilder b = area(true, "PS  ", {{5, 4000}, {7, 6371200}});
         b.set(12, 0);
         return b;
       },
       "resolution of 0", "a line resolution of 0"},
      {[] {
         AreaBuilder b = area(true, "PS  ", {{5, 4000}, {7, 6371200}});
         b.set(13, 0);
         return b;
       },
       "resolution of 0", "an element resolution of 0"},
      {[] {
         AreaBuilder b;
         b.set(6, 100).set(7, 15000).setNav("GVAR", 640);
         b.navWord(3, 0x80).navWord(370, 1);
         return b;
       },
       "off the earth", "a GVAR area above the disc"},
      {[] {
         AreaBuilder b = area(true, "MSAT", {{6, 1250}});
         b.set(6, 1).set(7, 1);
         return b;
       },
       "off the map", "an MSAT area beyond the limb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result r = readArea(c.make());
    EXPECT_EQ(r.ok, 1) << "the pixels are read";
    EXPECT_EQ(r.image.getDomainProj(), Const::MISS);
    EXPECT_NE(r.warnings.find(c.warning), std::string::npos) << r.warnings;
  }
  // A type no navigation knows leaves the image without a domain, quietly.
  Result r = readArea(area(true, "TANC", {}));
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.image.getDomainProj(), Const::MISS);
  EXPECT_EQ(r.warnings, "");
}

TEST(AreaFile, PolarStereographicWithoutReferenceLatitudeIsNorthern) {
  Result r = readArea(area(true, "PS  ", {{2, 2000}, {3, 400}, {4, 600000}, {5, 4000}, {6, 1050000}, {7, 6371200}}));
  EXPECT_FLOAT_EQ(r.image.getDomain().getPLat(), 90);
  EXPECT_FLOAT_EQ(r.image.getDomain().getPLon(), -105);
}

TEST(AreaFile, ImagesComeThroughSatFileNavigated) {
  ZOLTest::TempDir dir;
  AreaBuilder b = area(false, "LAMB", {{2, -1300}, {3, 540}, {4, 250000}, {5, 250000}, {6, 3000}, {7, 950000}, {8, 6371200}});
  std::vector<uint32_t> values;
  for (int i = 0; i < kWidth * kHeight; i++) values.push_back(uint32_t(i % 251));
  b.pixels(values);
  ZOLTest::writeFile(dir.file("sat.area"), b.build());
  SatFile s;
  Image img;
  ASSERT_EQ(s.read(dir.file("sat.area").c_str(), "area", img), 1);
  EXPECT_EQ(img.getWidth(), kWidth);
  EXPECT_EQ(img.getPixel(kWidth - 1, kHeight - 1), (kWidth * kHeight - 1) % 251);
  EXPECT_EQ(img.getDomainProj(), DomainVal::LAMB);
  Image header;
  ASSERT_EQ(s.open(dir.file("sat.area").c_str(), FileAttr::READ, SatFile::AREA), 1);
  EXPECT_EQ(s.getHeader(header), 1);
  EXPECT_EQ(header.getDomainProj(), DomainVal::LAMB);
  EXPECT_FALSE(header.validData());
}

// A full disc, one cell every 40 lines and elements of the image numbering: the domain's earth point
// of every cell on the earth, located again by the GOES model, falls on the cell's own line and
// element. The domain scans with the x sweep of the model's mirror; the same domain in the y sweep
// drifts by tens of lines and elements towards the limb. What is left comes from the satellite
// distance: the domain keeps 421.643 where the model's nominal orbit lies at 421.627 (in units of its
// equatorial radius), which stretches the plane by 4e-5, 0.4 imager pixel at the disc's edge. The
// sounder numbers tenths of its pixels, so there the same cells are 0.02 of a sounder pixel off.
TEST(AreaFile, GvarDomainFollowsTheModelAcrossTheDisc) {
  constexpr int kStep = 40;
  struct Case {
    int instrument;  // word 370: 1 imager, 2 sounder
    int firstLine, firstElem, lines, elems;
    double line, elem;        // the x sweep's largest difference stays below these
    double driftLine, driftElem;  // the y sweep's exceeds these
    const char* why;
  };
  const Case cases[] = {
      {1, 2401, 5401, 280, 490, 0.3, 0.5, 20, 35, "imager"},
      {2, 2401, 3301, 280, 280, 0.3, 0.3, 20, 20, "sounder"},
  };
  for (const Case& c : cases)
    for (double lon : {-75.0, 135.0}) {
      SCOPED_TRACE(testing::Message() << c.why << " at " << lon);
      AreaBuilder b;
      b.set(6, c.firstLine).set(7, c.firstElem).set(9, c.lines).set(10, c.elems).set(12, kStep).set(13, kStep);
      b.setNav("GVAR", 640);
      b.navWord(3, 0x80).navWord(6, int(std::lround(lon * kDeg * 1e7))).navWord(370, c.instrument);
      Result r = readArea(b);
      ASSERT_EQ(r.ok, 1) << r.warnings;
      Domain d = r.image.getDomain();
      ASSERT_TRUE(d.isSweepX());
      Gvar g;
      std::vector<int> words(Gvar::kNavWords, 0);
      words[3 - 1] = 0x80;
      words[6 - 1] = int(std::lround(lon * kDeg * 1e7));
      words[370 - 1] = c.instrument;
      g.set(words.data());
      for (bool sweepX : {true, false}) {
        SCOPED_TRACE(sweepX ? "x sweep" : "y sweep");
        DomainVal v = d.get();
        if (!sweepX) v.param[2] = Const::MISS;
        Domain view;
        view.set(v);
        double worstLine = 0, worstElem = 0;
        int seen = 0;
        for (int row = 0; row < c.lines; row++)
          for (int col = 0; col < c.elems; col++) {
            EarthPoint e;
            view.tran(GridPoint(float(col), float(row)), e);
            SatPoint p;
            if (e.lat == Const::MISS || !g.tran(e, p)) continue;
            seen++;
            worstLine = std::max(worstLine, std::fabs(double(p.line) - (c.firstLine + kStep * row)));
            worstElem = std::max(worstElem, std::fabs(double(p.elem) - (c.firstElem + kStep * col)));
          }
        EXPECT_GT(seen, c.lines * c.elems * 7 / 10) << "the disc fills most of the frame";
        if (sweepX) {
          EXPECT_LT(worstLine, c.line);
          EXPECT_LT(worstElem, c.elem);
        } else {
          EXPECT_GT(worstLine, c.driftLine);
          EXPECT_GT(worstElem, c.driftElem);
        }
      }
    }
}
