// Image conversions, colour-table compaction, clipping, re-projection and blanking, against colours
// and positions worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/FileAttr.h"
#include "geo/Domain.h"
#include "grid/Grid.h"
#include "image/ColorMap.h"
#include "image/ImageFile.h"
#include "image/ImageMath.h"
#include "image/TiffFile.h"
#include "support/TestSupport.h"

using ZOL::ColorMap;
using ZOL::Domain;
using ZOL::EarthPoint;
using ZOL::GeomBox;
using ZOL::Image;
using ZOL::ImageMath;
using ZOL::RGB;

namespace {

// A w x h image of `bits` bits per pixel and colour type ctype with zeroed pixels.
Image makeImage(int w, int h, int bits, int ctype) {
  Image img;
  img.set(w, h, bits);
  img.setColorType(ctype);
  if (ctype == 0) {
    img.setRedMask(0xFF0000);
    img.setGrnMask(0xFF00);
    img.setBluMask(0xFF);
  }
  img.allocData();
  return img;
}

Image indexed(int w, int h, int ncolours) {
  Image img = makeImage(w, h, 8, 1);
  img.allocColors(ncolours);
  return img;
}

// A w x h grey picture saved by PIL at path, pixel i (row by row) of the grey the Python expression
// in i gives; false when PIL fails.
bool makeGreyPicture(const std::string& path, int w, int h, const std::string& greyOfPixel) {
  std::ostringstream cmd;
  cmd << ZOLTest::kPython << " -c \"from PIL import Image; im = Image.new('L', (" << w << ", " << h << ")); "
      << "im.putdata(bytes(" << greyOfPixel << " for i in range(" << w << " * " << h << "))); im.save('" << path
      << "')\"";
  int status = -1;
  ZOLTest::runCapture(cmd.str(), &status);
  return status == 0;
}

// The GeoTIFF gdal_translate makes of the picture src with the corners given in the file's own
// coordinates, read back into img; false when a step fails.
bool makeGeoTiff(const std::string& src, const std::string& srs, double west, double north, double east,
                 double south, const std::string& path, Image& img) {
  std::ostringstream cmd;
  cmd.precision(17);
  cmd << "gdal_translate -q -co COMPRESS=PACKBITS -a_srs '" << srs << "' -a_ullr " << west << " " << north << " "
      << east << " " << south << " " << src << " " << path;
  int status = -1;
  ZOLTest::runCapture(cmd.str(), &status);
  ZOL::TiffFile tiff;
  return status == 0 && tiff.open(path.c_str(), ZOL::FileAttr::READ) == 1 && tiff.read(img) == 1;
}

// The pixel values gdallocationinfo finds in the file at the cells of d, row by row: each cell's
// longitude taken in the turn east of `from` degrees and, when planeOfPlaces is not empty, carried
// into the file's plane by PROJ. Empty when a tool fails.
std::vector<int> gdalValuesAtCells(const std::string& path, const Domain& d, double from,
                                   const std::string& planeOfPlaces, ZOLTest::TempDir& dir) {
  ZOLTest::ProjPairs places;
  for (int y = 0; y < d.getNy(); y++) {
    for (int x = 0; x < d.getNx(); x++) {
      EarthPoint e;
      d.tran(ZOL::GridPoint(float(x), float(y)), e);
      places.push_back({e.lon < from ? e.lon + 360.0 : e.lon, e.lat});
    }
  }
  if (!planeOfPlaces.empty()) places = ZOLTest::runProj(planeOfPlaces, places);
  std::ostringstream lines;
  lines.precision(12);
  for (const auto& q : places) lines << q.first << " " << q.second << "\n";
  std::vector<int> values;
  if (!ZOLTest::writeFile(dir.file("places"), lines.str())) return values;
  int status = -1;
  std::istringstream gdal(
      ZOLTest::runCapture("gdallocationinfo -valonly -geoloc " + path + " < " + dir.file("places"), &status));
  int v = 0;
  while (status == 0 && gdal >> v) values.push_back(v);
  if (values.size() != places.size()) values.clear();
  return values;
}

}  // namespace

TEST(ImageMathToIndex, EqualTrueColoursShareOneEntry) {
  Image src = makeImage(2, 1, 24, 0);
  src.setPixel(0, 0, 0xFF0000);
  src.setPixel(1, 0, 0xFF0000);
  Image dst;
  ASSERT_EQ(ImageMath::toIndex(src, dst), 1);
  EXPECT_EQ(dst.getColorType(), 1);
  EXPECT_EQ(dst.getBitsPixel(), 8);
  EXPECT_EQ(dst.getBytesLine(), 2);
  ASSERT_EQ(dst.getNumColors(), 1);
  EXPECT_FLOAT_EQ(dst.getRed(0), 1.0f);
  EXPECT_FLOAT_EQ(dst.getGrn(0), 0.0f);
  EXPECT_EQ(dst.getVal(0, 0), 0);
  EXPECT_EQ(dst.getVal(1, 0), 0);
}

TEST(ImageMathToIndex, KeepsTheFirst256ColoursInRowOrder) {
  Image src = makeImage(20, 15, 24, 0);  // 300 distinct colours
  for (int y = 0; y < 15; y++)
    for (int x = 0; x < 20; x++) src.setPixel(x, y, (y * 20 + x) * 3);
  src.setTransColor(5 * 3);
  Image dst;
  ASSERT_EQ(ImageMath::toIndex(src, dst), 1);
  ASSERT_EQ(dst.getNumColors(), 256);
  EXPECT_EQ(dst.getVal(15, 12), 255) << "row 12, column 15 holds the 256th colour";
  EXPECT_EQ(dst.getVal(16, 12), 0) << "the 257th colour is dropped to index 0";
  EXPECT_EQ(dst.getVal(19, 14), 0);
  EXPECT_FLOAT_EQ(dst.getBlu(255), 255 * 3 % 256 / 255.0f);
  EXPECT_EQ(dst.getTransColor(), 5) << "the entry made for the transparent value";
}

TEST(ImageMathToIndex, PixelsPastThe256thColourAreCountedOnce) {
  // 20 x 16 pixels in row order: pixels 0 to 299 of 300 distinct colours, pixels 300 to 309 again
  // of the colours of pixels 256 to 265 (dropped ones), pixels 310 to 319 again of those of pixels 0
  // to 9 (kept ones). Lost: pixels 256 to 299 and 300 to 309, 44 + 10 = 54 pixels of 44 colours.
  const int w = 20, h = 16;
  Image src = makeImage(w, h, 24, 0);
  std::vector<int> want;
  for (int i = 0; i < w * h; i++) {
    int first = i < 300 ? i : i < 310 ? i - 44 : i - 310;  // the pixel that met this colour first
    src.setPixel(i % w, i / w, first * 3);
    want.push_back(first < 256 ? first : 0);
  }
  Image dst;
  testing::internal::CaptureStderr();
  ASSERT_EQ(ImageMath::toIndex(src, dst), 1);
  std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("54 pixels lost their colour"), std::string::npos) << warnings;
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << "one warning for the call: " << warnings;
  ASSERT_EQ(dst.getNumColors(), 256);
  std::vector<int> got;
  for (int i = 0; i < w * h; i++) got.push_back(dst.getVal(i % w, i / w));
  EXPECT_EQ(got, want) << "kept colours keep their entry, the others take entry 0";

  // Exactly 256 colours lose nothing.
  Image full = makeImage(16, 16, 24, 0);
  for (int i = 0; i < 256; i++) full.setPixel(i % 16, i / 16, i * 3);
  testing::internal::CaptureStderr();
  ASSERT_EQ(ImageMath::toIndex(full, dst), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(dst.getVal(15, 15), 255);

  // 257 colours lose one pixel, the last, and say so.
  Image one = makeImage(257, 1, 24, 0);
  for (int i = 0; i < 257; i++) one.setPixel(i, 0, i * 3);
  testing::internal::CaptureStderr();
  ASSERT_EQ(ImageMath::toIndex(one, dst), 1);
  warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find(": 1 pixels lost their colour"), std::string::npos) << warnings;
  EXPECT_EQ(dst.getVal(255, 0), 255);
  EXPECT_EQ(dst.getVal(256, 0), 0);
}

TEST(ImageMathToIndex, DataValuesBecomeGreys) {
  Image src = makeImage(3, 1, 8, 2);
  src.setPixel(0, 0, 0);
  src.setPixel(1, 0, 128);
  src.setPixel(2, 0, 255);
  Image dst;
  ASSERT_EQ(ImageMath::toIndex(src, dst), 1);
  ASSERT_EQ(dst.getNumColors(), 3);
  EXPECT_FLOAT_EQ(dst.getGrn(dst.getVal(1, 0)), 128 / 255.0f);
  EXPECT_FLOAT_EQ(dst.getRed(dst.getVal(2, 0)), 1.0f);
  EXPECT_EQ(ImageMath::toIndex(src, 4, dst), 0) << "no image holds 4-bit pixels";
}

TEST(ImageMathToIndex, IndexedSourceIsCopiedWhole) {
  Image src = indexed(2, 2, 3);
  src.setColor(2, 0.25f, 0.5f, 0.75f);
  src.setPixel(1, 1, 2);
  src.setTransColor(2);
  Image dst;
  ASSERT_EQ(ImageMath::toIndex(src, dst), 1);
  EXPECT_EQ(dst.getNumColors(), 3);
  EXPECT_EQ(dst.getVal(1, 1), 2);
  EXPECT_EQ(dst.getTransColor(), 2);
  EXPECT_FLOAT_EQ(dst.getBlu(2), 0.75f);
}

TEST(ImageMathToIndex, NearestEntryOfAColourMap) {
  ColorMap map;
  map.add("black", 0, 0, 0);
  map.add("red", 1, 0, 0);
  map.add("red2", 1, 0, 0);  // an equal entry later never wins
  map.add("grey", 0.5f, 0.5f, 0.5f);
  Image src = makeImage(4, 1, 24, 0);
  src.setPixel(0, 0, 0xF01010);  // near red
  src.setPixel(1, 0, 0x707070);  // near grey
  src.setPixel(2, 0, 0x101010);  // near black
  src.setPixel(3, 0, 0xFF0000);
  src.setTransColor(0x707070);
  Image dst;
  ASSERT_EQ(ImageMath::toIndex(src, map, dst), 1);
  ASSERT_EQ(dst.getNumColors(), 4);
  EXPECT_EQ(dst.getVal(0, 0), 1);
  EXPECT_EQ(dst.getVal(1, 0), 3);
  EXPECT_EQ(dst.getVal(2, 0), 0);
  EXPECT_EQ(dst.getVal(3, 0), 1);
  EXPECT_EQ(dst.getTransColor(), 3);

  ColorMap empty;
  ASSERT_EQ(ImageMath::toIndex(src, empty, dst), 1);
  EXPECT_FALSE(dst.hasColors());
  EXPECT_EQ(dst.getVal(0, 0), 0);
}

TEST(ImageMathToTrueColor, TableEntriesGreysAndTransparency) {
  Image src = indexed(5, 1, 4);
  src.setColor(3, 1.0f, 0.5f, 0.0f);
  src.setColor(1, -1, -1, -1);  // a transparent entry
  src.setPixel(0, 0, 3);
  src.setPixel(1, 0, 1);
  src.setPixel(2, 0, 9);  // beyond the table
  src.setPixel(3, 0, 3);
  src.setTransColor(3);
  Image dst;
  ASSERT_EQ(ImageMath::toTrueColor(src, dst), 1);
  EXPECT_EQ(dst.getColorType(), 0);
  EXPECT_EQ(dst.getBitsPixel(), 24);
  EXPECT_EQ(dst.getBytesLine(), 15);
  EXPECT_EQ(dst.getRedMask(), 0xFF0000u);
  EXPECT_EQ(dst.getVal(0, 0), (255 << 16) | (127 << 8));
  EXPECT_EQ(dst.getVal(1, 0), 0);
  EXPECT_EQ(dst.getVal(2, 0), 0);
  EXPECT_EQ(dst.getTransColor(), (255 << 16) | (127 << 8)) << "the colour of the transparent index";

  Image data = makeImage(2, 1, 8, 2);
  data.setPixel(0, 0, 200);
  ASSERT_EQ(ImageMath::toTrueColor(data, 32, dst), 1);
  EXPECT_EQ(dst.getBytesLine(), 8);
  EXPECT_EQ(dst.getVal(0, 0), 0xC8C8C8);
  EXPECT_EQ(ImageMath::toTrueColor(data, 16, dst), 0);

  Image noTable = makeImage(1, 1, 8, 1);
  noTable.setPixel(0, 0, 7);
  ASSERT_EQ(ImageMath::toTrueColor(noTable, dst), 1);
  EXPECT_EQ(dst.getVal(0, 0), 0x070707);
}

TEST(ImageMathToGray, HandComputedGreys) {
  Image src = makeImage(2, 1, 24, 0);
  src.setPixel(0, 0, (51 << 16) | (102 << 8) | 153);  // (0.2, 0.4, 0.6)
  src.setPixel(1, 0, 0xFFFFFF);
  src.setTransColor(0xFFFFFF);
  Image dst;
  ASSERT_EQ(ImageMath::toGray(src, dst), 1);
  EXPECT_EQ(dst.getColorType(), 1);
  EXPECT_EQ(dst.getVal(0, 0), 102);
  EXPECT_EQ(dst.getVal(1, 0), 255);
  EXPECT_EQ(dst.getTransColor(), 255);
  ASSERT_EQ(dst.getNumColors(), 256);
  EXPECT_FLOAT_EQ(dst.getGrn(102), 102 / 255.0f);
  EXPECT_EQ(dst.getPixel(0, 0), 102) << "the entries' values are the grey levels";

  Image data = makeImage(1, 1, 8, 2);
  data.setPixel(0, 0, 99);
  ASSERT_EQ(ImageMath::toGray(data, dst), 1);
  EXPECT_EQ(dst.getVal(0, 0), 99) << "the stored byte is the grey level";
}

TEST(ImageMathCompressColor, MergesEqualEntriesAndMovesPixels) {
  Image img = indexed(4, 1, 4);
  img.setColor(0, 0, 0, 0);
  img.setColor(1, 1, 0, 0);
  img.setColor(2, 0, 0, 0);  // same as 0
  img.setColor(3, 0, 1, 0);
  for (int x = 0; x < 4; x++) img.setPixel(x, 0, x);
  img.setTransColor(3);
  ASSERT_EQ(ImageMath::compressColor(img), 1);
  EXPECT_EQ(img.getNumColors(), 4) << "the count is unchanged";
  EXPECT_EQ(img.getVal(0, 0), 0);
  EXPECT_EQ(img.getVal(1, 0), 1);
  EXPECT_EQ(img.getVal(2, 0), 0);
  EXPECT_EQ(img.getVal(3, 0), 2);
  EXPECT_FLOAT_EQ(img.getGrn(2), 1.0f);
  EXPECT_EQ(img.getTransColor(), 2) << "the transparent colour moves with its entry";

  Image noTable = makeImage(2, 1, 8, 1);
  noTable.setPixel(0, 0, 5);
  EXPECT_EQ(ImageMath::compressColor(noTable), 0);
  EXPECT_EQ(noTable.getVal(0, 0), 5) << "refused, not zeroed";
  Image trueColour = makeImage(1, 1, 24, 0);
  EXPECT_EQ(ImageMath::compressColor(trueColour), 0);

  // 16-bit indexed pixels above 255 lie beyond the 256-entry map and stay.
  Image wide = makeImage(2, 1, 16, 1);
  wide.allocColors(2);
  wide.setColor(1, 0, 0, 0);
  wide.setPixel(0, 0, 1);
  wide.setPixel(1, 0, 4000);
  ASSERT_EQ(ImageMath::compressColor(wide), 1);
  EXPECT_EQ(wide.getVal(0, 0), 0);
  EXPECT_EQ(wide.getVal(1, 0), 4000);
}

TEST(ImageMathClip, BoxOfPixelsWithRowsByBitsPerPixel) {
  Image src = makeImage(6, 5, 8, 2);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) src.setPixel(x, y, 10 * y + x);
  Domain d;
  ASSERT_EQ(d.set("latlon,40,-100,6,5,1,1"), 1);
  src.setDomain(d);
  GeomBox box(1, 2, 3, 2);
  Image dst;
  ASSERT_EQ(ImageMath::clip(src, box, dst), 1);
  EXPECT_EQ(dst.getWidth(), 3);
  EXPECT_EQ(dst.getHeight(), 2);
  EXPECT_EQ(dst.getSource(), 1);
  EXPECT_EQ(dst.getVal(0, 0), 21);
  EXPECT_EQ(dst.getVal(2, 1), 33);
  // The centre of the clip is its middle pixel: of the columns 1 to 3 and rows 2 and 3 taken, column
  // 2 and row 2.5 of a 1-degree grid centred on (40, -100) at (2.5, 2). Its first pixel lies where the
  // source's pixel (1, 2) does, (40, -101.5).
  EXPECT_NEAR(dst.getDomain().getCLat(), 39.5, 1e-4);
  EXPECT_NEAR(dst.getDomain().getCLon(), -100.5, 1e-4);
  ZOL::GridPoint corner(0, 0);
  EarthPoint first;
  dst.tran(corner, first);
  EXPECT_NEAR(first.lat, 40, 1e-4);
  EXPECT_NEAR(first.lon, -101.5, 1e-4);

  // An RGBA-like image: depth 24 in 32-bit pixels. Rows are sized by the 32 bits.
  Image rgba = makeImage(4, 4, 32, 0);
  rgba.setDepth(24);
  rgba.setDomain(d);
  rgba.setWidth(4);
  rgba.setHeight(4);
  GeomBox whole(0, 0, 4, 4);
  ASSERT_EQ(ImageMath::clip(rgba, whole, dst), 1);
  EXPECT_EQ(dst.getBytesLine(), 16);
  EXPECT_EQ(dst.getDataSize(), 64);
  GeomBox empty(0, 0, 0.5f, 3);
  EXPECT_EQ(ImageMath::clip(src, empty, dst), 0);
}

// A box whose size is no number or beyond any int has no pixels to take, and one whose position is no
// number lies nowhere: each is refused with the box as given, never converted to a pixel count. A box
// far beyond the image, but a number, lies outside it: its pixels are zero.
TEST(ImageMathClip, BoxesOfNoNumberOrBeyondAnyIntAreRefused) {
  Image src = makeImage(6, 5, 8, 2);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) src.setPixel(x, y, 10 * y + x + 1);
  Domain d;
  ASSERT_EQ(d.set("latlon,40,-100,6,5,1,1"), 1);
  src.setDomain(d);
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    GeomBox box;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {{1, 1, nan, 2}, "Clip box size nan x 2 refused\n", "a width that is no number"},
      {{1, 1, 2, nan}, "Clip box size 2 x nan refused\n", "a height that is no number"},
      {{1, 1, inf, 2}, "Clip box size inf x 2 refused\n", "an infinite width"},
      {{1, 1, 3e9f, 2}, "Clip box size 3e+09 x 2 refused\n", "a width beyond any int"},
      {{1, 1, 2, -3e9f}, "Clip box size 2 x -3e+09 refused\n", "a height below any int"},
      {{1, 1, 2147483520.0f, 1}, "Clip box size 2147483520 x 1 refused\n",
       "the widest float an int holds: converted, then refused as too many pixels"},
      {{1, 1, 2147483647.0f, 1}, "Clip box size 2.14748e+09 x 1 refused\n",
       "the largest int is no float: it rounds to 2^31, beyond any int, and is never converted"},
      {{1, 1, 2147483648.0f, 1}, "Clip box size 2.14748e+09 x 1 refused\n", "2^31, the first width beyond any int"},
      {{1, 1, 2147483904.0f, 1}, "Clip box size 2.14748e+09 x 1 refused\n", "the float above 2^31"},
      {{1, 1, 1, 2147483648.0f}, "Clip box size 1 x 2.14748e+09 refused\n", "a height of 2^31"},
      {{1, 1, -2147483648.0f, 1}, "Clip box size -2147483648 x 1 refused\n",
       "-2^31 is an int: converted, then refused as no pixels"},
      {{1, 1, -2147483904.0f, 1}, "Clip box size -2.14748e+09 x 1 refused\n", "the float below -2^31"},
      {{1, 1, -5, 2}, "Clip box size -5 x 2 refused\n", "a negative width"},
      {{1, 1, 2, 0.99f}, "Clip box size 2 x 0 refused\n", "a height below one pixel"},
      {{nan, 1, 2, 2}, "Clip box at nan, 1 refused\n", "a left column that is no number"},
      {{1, -inf, 2, 2}, "Clip box at 1, -inf refused\n", "a top row that is no number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GeomBox box = c.box;
    Image dst;
    int ok = -1;
    std::string err = ZOLTest::captureStderr([&] { ok = ImageMath::clip(src, box, dst); });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(err, c.warning);
  }
  GeomBox far(1e20f, -3e9f, 2, 2);
  Image dst;
  ASSERT_EQ(ImageMath::clip(src, far, dst), 1);
  ASSERT_EQ(dst.getWidth(), 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) EXPECT_EQ(dst.getVal(x, y), 0);
}

namespace {

// An 8-bit image of data values on the map of a domain text; pixel (x, y) holds 1 + (x + 7 y) % 250,
// so that every pixel of a few columns and rows is told from its neighbours.
Image mapImage(const char* text) {
  Domain d;
  EXPECT_EQ(d.set(text), 1) << text;
  Image img = makeImage(d.getNx(), d.getNy(), 8, 2);
  img.setDomain(d);
  for (int y = 0; y < img.getHeight(); y++)
    for (int x = 0; x < img.getWidth(); x++) img.setPixel(x, y, 1 + (x + 7 * y) % 250);
  return img;
}

double lonDiff(double a, double b) { return std::remainder(a - b, 360.0); }

// Pixel (x, y) of the clip as a place, through the clip's own map.
EarthPoint placeOfPixel(Image& img, float x, float y) {
  ZOL::GridPoint g(x, y);
  EarthPoint e;
  img.tran(g, e);
  return e;
}

// The clip of box from src into dst; its answer, with what it said on standard error in said.
int clipSaying(Image& src, GeomBox& box, Image& dst, std::string& said) {
  int ok = -1;
  said = ZOLTest::captureStderr([&] { ok = ImageMath::clip(src, box, dst); });
  return ok;
}

}  // namespace

// The clip's map places its pixels where the source's map has the pixels taken: its centre at the
// middle pixel of the box and its first and last pixels at the box's corners. The truth is PROJ:
// the source's centre projected, the plane offsets of the pixels added by hand, and the points
// turned back into places. Boxes partly and wholly outside the image keep their place.
TEST(ImageMathClip, MapOfTheClipAgreesWithProj) {
  ZOL_REQUIRE_TOOL("proj");
  const std::string sphere = " +R=6371220";
  // The geostationary plane is the satellite's distance (421.64 units) times the scan angle; PROJ's
  // is the height above the surface (35792780 m) times it.
  const double geoUnit = 35792780.0 / 421.64;
  struct Case {
    const char* domain;
    std::string proj;
    double unit;  // PROJ's plane coordinates in a unit of the map's plane
    GeomBox box;
    const char* why;
  };
  const Case cases[] = {
      {"latlon,40,-100,20,16,1,1", "+proj=eqc +lon_0=-100 +R=57.295779513082323", 1, {3, 2, 5, 4},
       "latitude-longitude (degrees as the plane)"},
      {"latlon,40,-100,20,16,1,1", "+proj=eqc +lon_0=-100 +R=57.295779513082323", 1, {-3, -2.5f, 4, 4},
       "latitude-longitude, a box across the upper-left corner at a half row"},
      {"latlon,40,-100,20,16,1,1", "+proj=eqc +lon_0=-100 +R=57.295779513082323", 1, {60, 30, 3, 2},
       "latitude-longitude, a box wholly outside"},
      {"merc:0:-100:::,40,-100,20,16,1,1", "+proj=merc +lon_0=-100" + sphere, 1e5, {4.5f, 3, 6, 6}, "Mercator"},
      {"merc:e:0:-100:::,40,-100,20,16,1,1", "+proj=merc +lon_0=-100 +a=6378136.8 +b=6356752", 1e5, {0, 10, 20, 6},
       "Mercator on the ellipsoid"},
      {"pstereo:90:-105:::,40,-100,20,16,1,1", "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105" + sphere, 1e5,
       {2, 3, 7, 9}, "polar stereographic"},
      {"pstereo:-90:140:::,-60,140,20,16,1,1", "+proj=stere +lat_0=-90 +lat_ts=-60 +lon_0=140" + sphere, 1e5,
       {-5, 12, 9, 9}, "southern polar stereographic, a box across the lower-left corner"},
      {"lamb:25:-95:25:25:,38.5,-98,20,16,0.8,0.8", "+proj=lcc +lat_1=25 +lat_2=25 +lon_0=-95" + sphere, 1e5,
       {10, 0, 10, 16}, "Lambert conformal"},
      {"lamb:-35:140:-30:-60:,-35,140,20,16,0.5,0.5", "+proj=lcc +lat_1=-30 +lat_2=-60 +lon_0=140" + sphere, 1e5,
       {1, 1, 3, 3}, "Lambert conformal, southern cone"},
      {"sat:0:-75:421.64:1:,0,-75,20,16,1,1", "+proj=geos +sweep=y +lon_0=-75 +h=35792780" + sphere, geoUnit,
       {12, 1, 6, 5}, "geostationary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = mapImage(c.domain);
    Domain d = src.getDomain();
    double cx = 0, cy = 0;
    ASSERT_TRUE(ZOLTest::runProj(c.proj, d.getCLon(), d.getCLat(), cx, cy));
    double xmin = cx / c.unit - (d.getNx() - 1) / 2.0 * d.getDx();
    double ymax = cy / c.unit + (d.getNy() - 1) / 2.0 * d.getDy();
    int w = int(c.box.width), h = int(c.box.height);
    // The middle pixel, the first and the last, as source pixels.
    const double at[3][2] = {{c.box.left + (w - 1) / 2.0, c.box.top + (h - 1) / 2.0},
                             {c.box.left, c.box.top},
                             {c.box.left + w - 1.0, c.box.top + h - 1.0}};
    ZOLTest::ProjPairs plane;
    for (const auto& p : at) plane.push_back({(xmin + p[0] * d.getDx()) * c.unit, (ymax - p[1] * d.getDy()) * c.unit});
    ZOLTest::ProjPairs places = ZOLTest::runProj("-I " + c.proj + " -f %.9f", plane);
    ASSERT_EQ(places.size(), 3u);

    GeomBox box = c.box;
    Image dst;
    std::string err;
    int ok = -1;
    err = ZOLTest::captureStderr([&] { ok = ImageMath::clip(src, box, dst); });
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(err, "");
    Domain clipped = dst.getDomain();
    EXPECT_EQ(clipped.getProj(), d.getProj());
    EXPECT_EQ(clipped.getNx(), w);
    EXPECT_EQ(clipped.getNy(), h);
    EXPECT_NEAR(clipped.getCLat(), places[0].second, 2e-4);
    EXPECT_NEAR(lonDiff(clipped.getCLon(), places[0].first), 0, 2e-4);
    const float corners[2][2] = {{0, 0}, {float(w - 1), float(h - 1)}};
    for (int k = 0; k < 2; k++) {
      SCOPED_TRACE(k ? "last pixel" : "first pixel");
      EarthPoint e = placeOfPixel(dst, corners[k][0], corners[k][1]);
      EXPECT_NEAR(e.lat, places[k + 1].second, 2e-4);
      EXPECT_NEAR(lonDiff(e.lon, places[k + 1].first), 0, 2e-4);
    }
    // The pixels are the source's at the box's whole positions, zero outside it.
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        float sx = c.box.left + x, sy = c.box.top + y;
        if (sx != std::floor(sx) || sy != std::floor(sy)) continue;
        int want = sx >= 0 && sy >= 0 && sx < src.getWidth() && sy < src.getHeight() ? src.getVal(int(sx), int(sy)) : 0;
        EXPECT_EQ(dst.getVal(x, y), want) << x << ", " << y;
      }
    }
  }
}

// On an image once round the earth a box takes its columns in the turn, at whatever turn it lies,
// across the seam too, and its map's centre is the middle column's place in the turn (a 1-degree
// world whose column 0 is at 179.5 W). Up to 2^23 the columns of a box are told apart; from there a
// float steps by a whole pixel or more (from 2^24 x + 1 is x), the columns of a box would be read
// from fewer columns of the image than it has, and the box is refused.
TEST(ImageMathClip, BoxesAtAnyTurnOfAnImageRoundTheEarth) {
  const char* worlds[] = {"latlon,0,0,360,20,1,1", "merc:0:0:::,0,0,360,20,1.1119877,1.1119877"};
  for (const char* world : worlds) {
    SCOPED_TRACE(world);
    Image src = mapImage(world);
    ASSERT_EQ(src.getDomain().turnColumns(), 360);
    struct Case {
      float left;
      int width;
      int firstColumn;  // the image's column of the box's first column
      double middleLon;
      const char* why;
    };
    const Case cases[] = {
        {3, 5, 3, -174.5, "in the first turn"},
        {-2, 4, 358, 180, "across the seam: columns 358, 359, 0, 1"},
        {360 * 1000 + 10, 3, 10, -168.5, "a thousand turns east"},
        {-360 * 20000 + 7, 1, 7, -172.5, "twenty thousand turns west, one column"},
        {8388606, 2, 8388606 % 360, -179.5 + 8388606 % 360 + 0.5, "the last two columns told apart"},
        {-8388607, 1, 360 - 8388607 % 360, -179.5 + 360 - 8388607 % 360, "the last column told apart westward"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      GeomBox box(c.left, 4, float(c.width), 3);
      Image dst;
      ASSERT_EQ(ImageMath::clip(src, box, dst), 1);
      for (int x = 0; x < c.width; x++) EXPECT_EQ(dst.getVal(x, 1), src.getVal((c.firstColumn + x) % 360, 5)) << x;
      EXPECT_NEAR(lonDiff(dst.getDomain().getCLon(), c.middleLon), 0, 1e-3);
      EarthPoint first = placeOfPixel(dst, 0, 0);
      EXPECT_NEAR(lonDiff(first.lon, -179.5 + c.firstColumn), 0, 1e-3) << "the first pixel's place";
    }
    const GeomBox refused[] = {{8388607, 4, 2, 3}, {8388608, 4, 1, 3}, {-8388608, 4, 1, 3}, {1e30f, 0, 10, 10},
                               {16777216, 0, 3, 1}, {-3e9f, 2, 1, 1}};
    for (const GeomBox& r : refused) {
      GeomBox box = r;
      SCOPED_TRACE(box.left);
      Image dst;
      std::string err;
      int ok = clipSaying(src, box, dst, err);
      EXPECT_EQ(ok, 0);
      char want[100];
      std::snprintf(want, sizeof want, "Clip box at %g, %g refused: its pixels cannot be told apart there\n",
                    double(box.left), double(box.top));
      EXPECT_EQ(err, want);
    }
  }
}

// An image that does not go round reads its own pixels up to 2^23 columns or rows from its corner;
// beyond, a box that reaches into the image is refused, while one wholly outside it is zeros.
TEST(ImageMathClip, PixelsToldApartAtTheEdgeOfLongImages) {
  const int n = 8388612;
  Image tall = makeImage(1, n, 8, 2);
  Image wide = makeImage(n, 1, 8, 2);
  for (int i = n - 8; i < n; i++) {
    tall.setPixel(0, i, i % 200 + 1);
    wide.setPixel(i, 0, i % 200 + 1);
  }
  struct Case {
    int start, count;
    bool apart;
  };
  const Case cases[] = {{8388606, 2, true}, {8388607, 1, true}, {8388607, 2, false}, {8388608, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    SCOPED_TRACE(c.count);
    Image dst;
    GeomBox across(0, float(c.start), 1, float(c.count)), along(float(c.start), 0, float(c.count), 1);
    std::string err;
    int ok = clipSaying(tall, across, dst, err);
    ASSERT_EQ(ok, c.apart ? 1 : 0) << err;
    for (int k = 0; c.apart && k < c.count; k++) EXPECT_EQ(dst.getVal(0, k), (c.start + k) % 200 + 1);
    err = ZOLTest::captureStderr([&] { ok = ImageMath::clip(wide, along, dst); });
    ASSERT_EQ(ok, c.apart ? 1 : 0) << err;
    for (int k = 0; c.apart && k < c.count; k++) EXPECT_EQ(dst.getVal(k, 0), (c.start + k) % 200 + 1);
  }
}

// A box reaching to the edge of the 2^23 positions, millions of pixels wide or tall, keeps a map
// within 0.3 pixel of the source at its first, middle and last pixel, on every map, with fractional
// edges on either side. The truth is the source's own map at the pixel's position, taken in double
// (placeOfCell), and both places are carried back into the source's pixels by its map. On an image
// round the earth a pixel is the source's column in its turn (the column it is read from); on any
// other map it lies where the source's plane goes on. On the cylinders, where latitudes and
// longitudes as floats tell the pixels apart wherever the box goes, PROJ on the system's own sphere
// checks the truth: the plane offsets of the source's pixels added by hand, turned into places.
// Elsewhere a box of millions of pixels reaches where floats of a place step by whole pixels, and
// the clip's places are checked against the source's own.
TEST(ImageMathClip, MapOfABoxAtTheLimitStaysOnItsPixels) {
  // The system's radius, 63.7122 in 100 km as a float holds it, and its ellipsoid.
  const std::string sphere = " +R=6371220.016479492";
  const std::string ellipsoid = " +a=6378136.825561523 +es=0.006694376";
  const std::string degrees = " +R=57.295779513082323";  // 180 / pi: a unit of the plane a degree
  struct Case {
    const char* domain;
    std::string proj;  // for the cylinders: PROJ's plane in metres (degrees for latitude-longitude)
    GeomBox box;
    const char* why;
  };
  const Case cases[] = {
      {"merc:0:0:::,11,0,24,30,16.679816,16.679816", "+proj=merc +lon_0=0" + sphere, {-59.2558479f, 11, 8388607, 1.96f},
       "a round Mercator 24 columns wide, 8388607 columns from a fractional edge"},
      {"merc:0:0:::,11,0,24,30,16.68,16.68", "+proj=merc +lon_0=0" + sphere, {-8388600.5f, 2.25f, 16777200, 1},
       "a round Mercator whose 24 columns make the turn within a tenth of a cell, from one limit to the other"},
      {"merc:0:0:::,0,0,12,9,33.359632,33.359632", "+proj=merc +lon_0=0" + sphere, {8388595.75f, 1.5f, 12, 3},
       "a round Mercator, twelve columns just short of the limit"},
      {"latlon,0,0,24,10,15,15", "+proj=eqc +lon_0=0" + degrees, {-8388607, 3.5f, 16777214, 1},
       "a round latitude-longitude image whose cell makes the turn exactly, from one limit to the other"},
      {"latlon,0,0,175,10,2.0571429,2", "+proj=eqc +lon_0=0" + degrees, {-8388600.5f, 2, 7000001, 1},
       "175 columns round the earth, whose float cell misses a turn's 175th the most: as wide as it keeps a map"},
      {"merc:0:-100:::,40,-100,20,16,1,1", "+proj=merc +lon_0=-100" + sphere, {-8388600.7f, 3, 8388607, 1},
       "Mercator, from the western limit into the image"},
      {"merc:0:-100:::,40,-100,20,16,1,1", "+proj=merc +lon_0=-100" + sphere, {8388599.25f, 14.5f, 8, 2},
       "Mercator, at the eastern limit"},
      {"merc:e:20:-100:::,40,-100,12,9,1,1", "+proj=merc +lat_ts=20 +lon_0=-100" + ellipsoid,
       {-8388600.7f, 3, 6, 2}, "Mercator on the ellipsoid, at the western limit"},
      {"latlon,40,-100,20,16,0.01,0.01", "+proj=eqc +lon_0=-100" + degrees, {8388600.3f, 3, 7, 2},
       "latitude-longitude of 0.01 degree, many turns east"},
      {"gnom:40:-100:::,40,-100,12,9,0.001,0.001", "", {-4194300.5f, 3, 8388607, 1}, "gnomonic, both ways along a row"},
      {"gnom:40:-100:::,40,-100,12,9,0.001,0.001", "", {2.5f, -4194300.5f, 1, 8388607},
       "gnomonic, both ways along a column"},
      {"pstereo:90:-105:::,40,-100,12,9,0.00001,0.00001", "", {5.5f, -8388600.25f, 1, 8388607},
       "polar stereographic, from the northern limit into the image"},
      {"pstereo:-90:140:::,-60,140,12,9,0.0001,0.0001", "", {-4194300.5f, 7.75f, 8388607, 1},
       "southern polar stereographic, both ways along a row"},
      {"lamb:25:-95:25:25:,38.5,-98,12,9,0.0001,0.0001", "", {-4194300.5f, 4, 8388607, 1},
       "Lambert conformal, both ways along a row"},
      {"ortho:40:-100:::,40,-100,12,9,0.00001,0.00001", "", {3, -4194300.5f, 1, 8388607},
       "orthographic, both ways along a column"},
      {"lambaz:40:-100:::,40,-100,12,9,0.00001,0.00001", "", {8388599.5f, 2, 8, 3},
       "Lambert azimuthal equal-area, at the eastern limit"},
      {"moll:0:0:::,0,0,12,9,0.00001,0.00001", "", {-4194300.5f, 2, 8388607, 1}, "Mollweide, both ways along a row"},
      {"sat:0:-75:421.64:1:,0,-75,12,9,0.00001,0.00001", "", {-4194300.5f, 3, 8388607, 1},
       "geostationary, both ways along a row"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = mapImage(c.domain);
    const Domain d = src.getDomain();
    bool round = d.turnColumns() > 0 && d.turnColumns() == src.getWidth();
    int w = int(c.box.width), h = int(c.box.height);
    GeomBox box = c.box;
    Image dst;
    std::string err;
    int ok = clipSaying(src, box, dst, err);
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(err, "");
    ASSERT_EQ(dst.getDomain().getProj(), d.getProj());

    // The cylinders repeat every turn: a place comes back a turn's columns away.
    double turnColumns = std::fabs(d.turnPlaneWidth() / d.getDx());
    auto columnOff = [&](double a, double b) { return turnColumns > 0 ? std::remainder(a - b, turnColumns) : a - b; };
    // The first, middle and last pixels of the clip, and the source's pixels they are.
    const double at[3][2] = {{0, 0}, {(w - 1) / 2.0, (h - 1) / 2.0}, {w - 1.0, h - 1.0}};
    const char* names[3] = {"first pixel", "middle pixel", "last pixel"};
    double from[3][2];
    EarthPoint truth[3];
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(names[k]);
      from[k][0] = double(c.box.left) + at[k][0];
      from[k][1] = double(c.box.top) + at[k][1];
      if (round) from[k][0] -= std::floor(from[k][0] / src.getWidth()) * src.getWidth();
      ASSERT_EQ(d.placeOfCell(from[k][0], from[k][1], truth[k]), 1);
      EarthPoint clipped = placeOfPixel(dst, float(at[k][0]), float(at[k][1]));
      ASSERT_NE(clipped.lat, ZOL::Const::MISS);
      double tx = 0, ty = 0, cx = 0, cy = 0;
      EarthPoint t = truth[k];
      ASSERT_EQ(d.cellOfPlace(t, tx, ty), 1);
      ASSERT_EQ(d.cellOfPlace(clipped, cx, cy), 1);
      EXPECT_NEAR(columnOff(cx, tx), 0, 0.3);
      EXPECT_NEAR(cy - ty, 0, 0.3);
    }
    if (c.proj.empty()) continue;
    // PROJ's places of the source's pixels, carried back into the source's pixels with the truth's
    // places and a quarter turn east of the reference, which tells how many columns make a turn.
    double unit = d.getProj() == ZOL::DomainVal::LATLON ? 1 : 1e5;
    double px = 0, py = 0;
    ASSERT_TRUE(ZOLTest::runProj(c.proj, d.getCLon(), d.getCLat(), px, py));
    double xmin = px / unit - (d.getNx() - 1) / 2.0 * d.getDx();
    double ymax = py / unit + (d.getNy() - 1) / 2.0 * d.getDy();
    ZOLTest::ProjPairs plane, places;
    for (int k = 0; k < 3; k++) {
      plane.push_back({(xmin + from[k][0] * d.getDx()) * unit, (ymax - from[k][1] * d.getDy()) * unit});
      places.push_back({truth[k].lon, truth[k].lat});
    }
    places.push_back({d.getPLon() + 90.0, 0});
    ZOLTest::ProjPairs exact = ZOLTest::runProj("-I " + c.proj + " -f %.12f", plane);
    ZOLTest::ProjPairs back = ZOLTest::runProj(c.proj + " -f %.9f", places);
    ASSERT_EQ(exact.size(), 3u);
    ASSERT_EQ(back.size(), 4u);
    double projTurn = 4 * back[3].first / unit / d.getDx();
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(names[k]);
      EXPECT_NEAR(truth[k].lat, exact[k].second, 1e-4);
      EXPECT_NEAR(lonDiff(truth[k].lon, exact[k].first), 0, 1e-4);
      EXPECT_NEAR(std::remainder((back[k].first / unit - xmin) / d.getDx() - from[k][0], projTurn), 0, 0.01);
      EXPECT_NEAR((ymax - back[k].second / unit) / d.getDy() - from[k][1], 0, 0.01);
    }
  }
}

// A box that reaches past the columns of an image round the earth reads them in their turn, so its
// cells are a turn over the image's columns, where the image's own cell need only come within a
// tenth of a cell of that; a box within the columns keeps the image's cell. A float cell still
// misses the turn by a hair, which adds up from the box's middle to its ends: a box so wide that its
// ends would stray by more than a fifth of a pixel (175 columns, 16777200 of them: 0.47 pixel) gets
// no map, with a warning.
TEST(ImageMathClip, BoxesPastTheColumnsOfARoundImageTakeTheTurnsCells) {
  const double sphereTurn = 2 * M_PI * double(63.7122f);
  struct Case {
    const char* domain;
    GeomBox box;
    float dx;
    const char* why;
  };
  const Case cases[] = {
      {"merc:0:0:::,11,0,24,30,16.68,16.68", {2, 3, 10, 2}, 16.68f, "within the columns: the image's cell"},
      {"merc:0:0:::,11,0,24,30,16.68,16.68", {20, 3, 10, 2}, float(sphereTurn / 24), "past the last column"},
      {"merc:0:0:::,11,0,24,30,16.68,16.68", {-0.5f, 3, 2, 2}, float(sphereTurn / 24), "west of the first column"},
      {"merc:0:0:::,11,0,24,30,16.68,16.68", {0, 0, 24, 30}, 16.68f, "the whole image"},
      {"ll,0,178.75,144,73,2.5017,2.5", {-288, 3, 10, 2}, 2.5f, "two turns west, degrees"},
      {"latlon,0,0,175,10,2.0571429,2", {-8388600.5f, 2, 7000001, 1}, float(360.0 / 175), "wide, and still a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = mapImage(c.domain);
    GeomBox box = c.box;
    Image dst;
    std::string err;
    int ok = clipSaying(src, box, dst, err);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(dst.getDomain().getDx(), c.dx);
    EXPECT_EQ(dst.getDomain().getDy(), src.getDomain().getDy());
  }

  Image src = mapImage("latlon,0,0,175,10,2.0571429,2");
  GeomBox wide(-8388600, 2, 16777200, 1);
  Image dst;
  std::string err;
  int ok = clipSaying(src, wide, dst, err);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(err, "Clip box at -8.3886e+06, 2 of 16777200 columns is too wide to keep a map: the clip has no map\n");
  EXPECT_EQ(dst.getDomain().getProj(), ZOL::Const::MISS);
  EXPECT_EQ(dst.getWidth(), 16777200);
  EXPECT_EQ(dst.getVal(8388600, 0), src.getVal(0, 2)) << "the pixels are kept";
}

// Beyond the 2^23 positions a box is refused unless every read answers 0: its rows (or, on an image
// that does not go round, its columns) lie more than a pixel outside the image. A row equal to the
// height is one pixel past the last, not more; so is a row of -1, either side.
TEST(ImageMathClip, BoxesBeyondTheLimitAreZerosOnlyMoreThanAPixelOutside) {
  struct Case {
    const char* domain;
    GeomBox box;
    bool zeros;  // else refused
    const char* why;
  };
  const Case cases[] = {
      {"latlon,0,0,360,20,1,1", {8388608, 20, 2, 1}, false, "a round image, the row equal to the height"},
      {"latlon,0,0,360,20,1,1", {8388608, 21, 2, 1}, true, "a round image, a row further south"},
      {"latlon,0,0,360,20,1,1", {8388608, -1, 2, 1}, false, "a round image, the row before the first"},
      {"latlon,0,0,360,20,1,1", {8388608, -3, 2, 2}, true, "a round image, rows -3 and -2"},
      {"latlon,0,0,6,5,1,1", {-8388610, 2, 8388611, 1}, false, "columns from beyond the limit to the width"},
      {"latlon,0,0,6,5,1,1", {-8388610, 2, 8388610, 1}, false, "columns from beyond the limit to one before"},
      {"latlon,0,0,6,5,1,1", {-8388610, 2, 8388609, 1}, true, "columns ending at -2"},
      {"latlon,0,0,6,5,1,1", {8388607, 2, 2, 1}, true, "columns beyond the limit eastward, far outside"},
      {"latlon,0,0,6,5,1,1", {6, -2, 1, 1}, true, "told apart: a box outside is zeros anyway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = mapImage(c.domain);
    GeomBox box = c.box;
    Image dst;
    std::string err;
    int ok = clipSaying(src, box, dst, err);
    if (!c.zeros) {
      EXPECT_EQ(ok, 0);
      char want[100];
      std::snprintf(want, sizeof want, "Clip box at %g, %g refused: its pixels cannot be told apart there\n",
                    double(box.left), double(box.top));
      EXPECT_EQ(err, want);
      continue;
    }
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dst.getWidth(), int(box.width));
    int nonzero = 0;
    for (int y = 0; y < dst.getHeight(); y++)
      for (int x = 0; x < dst.getWidth(); x++) nonzero += dst.getVal(x, y) != 0;
    EXPECT_EQ(nonzero, 0);
  }
}

// A box whose middle is no place on the source's map (beyond a pole, in the gap of a cone, off the
// disc of a satellite's view, past the latitudes the map holds, or where its floats no longer tell
// the pixels apart) gives a clip of the box's pixels without a map, with one warning; written out and
// read back it then has no position either. A source without a map gives such a clip silently.
TEST(ImageMathClip, BoxesWhoseMiddleIsNoPlaceGiveAClipWithoutAMap) {
  struct Case {
    const char* domain;
    GeomBox box;
    const char* why;
  };
  const Case cases[] = {
      {"latlon,40,-100,20,16,1,1", {0, 1e30f, 10, 10}, "row 1e30: the middle was at latitude -1e30"},
      {"latlon,40,-100,20,16,1,1", {0, 200, 10, 10}, "200 rows south of the image: latitude -156"},
      {"latlon,40,-100,20,16,1,1", {0, -60, 10, 10}, "60 rows north: latitude 97"},
      {"latlon,0,0,360,181,1,1", {3, -1e6f, 10, 10}, "a world image, a million rows north"},
      {"latlon,40,-100,20,16,1,1", {1e20f, -3e9f, 2, 2}, "far outside: no pixel told apart"},
      {"merc:0:-100:::,40,-100,20,16,1,1", {0, -2000, 4, 4}, "Mercator beyond the latitudes it holds"},
      {"pstereo:90:-105:::,40,-100,20,16,1,1", {0, 3000, 4, 4}, "north polar stereographic, beyond 75 S"},
      {"lamb:25:-95:25:25:,38.5,-98,20,16,0.8,0.8", {8, -300, 4, 4}, "Lambert, in the gap of the cone"},
      {"sat:0:-75:421.64:1:,0,-75,20,16,1,1", {200, 0, 4, 4}, "geostationary, off the disc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = mapImage(c.domain);
    GeomBox box = c.box;
    Image dst;
    std::string err;
    int ok = clipSaying(src, box, dst, err);
    ASSERT_EQ(ok, 1);
    char want[120];
    std::snprintf(want, sizeof want, "Clip box at %g, %g is no place on the map: the clip has no map\n",
                  double(box.left), double(box.top));
    EXPECT_EQ(err, want);
    EXPECT_EQ(dst.getDomain().getProj(), ZOL::Const::MISS);
    EXPECT_EQ(dst.getWidth(), int(box.width));
    EXPECT_EQ(dst.getHeight(), int(box.height));
    for (int y = 0; y < dst.getHeight(); y++)
      for (int x = 0; x < dst.getWidth(); x++) EXPECT_EQ(dst.getVal(x, y), 0);
    ZOLTest::TempDir dir;
    std::string path = dir.path() + "/clip.img";
    ZOL::ImageFile out;
    ASSERT_EQ(out.write(path.c_str(), dst), 1);
    ZOL::ImageFile in;
    Image back;
    ASSERT_EQ(in.read(path.c_str(), back), 1);
    EXPECT_EQ(back.getDomain().getProj(), ZOL::Const::MISS) << "read back without a position";
  }

  // Pixels of a box partly in the image are kept when its middle is no place.
  Image src = mapImage("latlon,80,0,20,16,1,1");
  GeomBox north(2, -14, 3, 16);
  Image dst;
  std::string err;
  int ok = clipSaying(src, north, dst, err);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(err, "Clip box at 2, -14 is no place on the map: the clip has no map\n") << "latitude 94.5";
  EXPECT_EQ(dst.getVal(0, 14), src.getVal(2, 0));
  EXPECT_EQ(dst.getVal(2, 15), src.getVal(4, 1));
  EXPECT_EQ(dst.getVal(1, 13), 0);

  // Pixels of a metre at 179 E: a float longitude steps by 1.7 m there, so the place of column 1 comes
  // back 0.66 pixel off and that of column 0 0.34 pixel off, where the rows come back within 0.02:
  // no place within a quarter pixel. At 0.5 E floats hold a metre to a few millimetres.
  struct Pixel {
    const char* domain;
    float column;
    bool placed;
    const char* why;
  };
  const Pixel pixels[] = {
      {"latlon,40,179,20,16,0.00001,0.00001", 1, false, "column 1 at 179 E: 0.66 pixel off"},
      {"latlon,40,179,20,16,0.00001,0.00001", 0, false, "column 0 at 179 E: 0.34 pixel off"},
      {"latlon,40,0.5,20,16,0.00001,0.00001", 1, true, "column 1 at 0.5 E: placed"},
  };
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(p.why);
    Image fine = mapImage(p.domain);
    GeomBox one(p.column, 1, 1, 1);
    err = ZOLTest::captureStderr([&] { ok = ImageMath::clip(fine, one, dst); });
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(dst.getVal(0, 0), fine.getVal(int(p.column), 1));
    if (p.placed) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(dst.getDomain().getProj(), ZOL::DomainVal::LATLON);
    } else {
      char want[120];
      std::snprintf(want, sizeof want, "Clip box at %g, 1 is no place on the map: the clip has no map\n",
                    double(p.column));
      EXPECT_EQ(err, want);
      EXPECT_EQ(dst.getDomain().getProj(), ZOL::Const::MISS);
    }
  }

  Image plain = makeImage(6, 5, 8, 2);
  GeomBox box(1, 1e30f, 2, 2);
  err = ZOLTest::captureStderr([&] { ok = ImageMath::clip(plain, box, dst); });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(dst.getDomain().getProj(), ZOL::Const::MISS);
}

TEST(ImageMathRemap, OntoTheSameDomainAndRowsByBitsPerPixel) {
  Domain d;
  ASSERT_EQ(d.set("latlon,40,-100,6,5,1,1"), 1);
  Image src = makeImage(6, 5, 8, 2);
  src.setDomain(d);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) src.setPixel(x, y, 10 * y + x + 1);
  Image dst;
  ASSERT_EQ(ImageMath::remap(src, d, dst), 1);
  EXPECT_EQ(dst.getSource(), 1);
  EXPECT_EQ(dst.getVal(2, 3), 33);
  EXPECT_EQ(dst.getVal(5, 0), 6) << "the last column is sampled: its own pixel";
  EXPECT_EQ(dst.getVal(5, 4), 46) << "the last corner";
  EXPECT_EQ(dst.getVal(2, 4), 43) << "the last row";

  Domain shifted;
  ASSERT_EQ(shifted.set("latlon,41,-99,3,3,1,1"), 1);
  ASSERT_EQ(ImageMath::remap(src, shifted, dst), 1);
  EXPECT_EQ(dst.getWidth(), 3);
  EXPECT_EQ(dst.getVal(0, 0), 4) << "(42, -100) is column 3, row 0 of the source";
  EXPECT_EQ(dst.getVal(1, 1), 15);

  Image wide = makeImage(6, 5, 32, 0);
  wide.setDepth(24);
  wide.setDomain(d);
  ASSERT_EQ(ImageMath::remap(wide, shifted, dst), 1);
  EXPECT_EQ(dst.getBytesLine(), 12);

  Domain none;
  EXPECT_EQ(ImageMath::remap(src, none, dst), 0);
}

TEST(ImageMathMerge, PositivePixelsOfTheSourceReplace) {
  Domain big, small;
  ASSERT_EQ(big.set("latlon,40,-100,7,7,1,1"), 1);
  ASSERT_EQ(small.set("latlon,40,-100,3,3,1,1"), 1);
  Image dst = makeImage(7, 7, 8, 2);
  dst.setDomain(big);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 7; x++) dst.setPixel(x, y, 1);
  Image src = makeImage(3, 3, 8, 2);
  src.setDomain(small);
  src.setPixel(0, 0, 50);
  src.setPixel(1, 1, 0);
  ASSERT_EQ(ImageMath::merge(dst, src), 1);
  EXPECT_EQ(dst.getVal(2, 2), 50);
  EXPECT_EQ(dst.getVal(3, 3), 1) << "a source value of 0 leaves the pixel";
  EXPECT_EQ(dst.getVal(0, 0), 1) << "outside the source";
}

TEST(ImageMathBlank, LatitudeLongitudeBoxAcrossTheDateline) {
  // One row along latitude 45: longitudes 160 to 180, then -180 upward, then around 0.
  Domain d;
  ASSERT_EQ(d.set("latlon,45,0,361,3,1,1"), 1);
  Image img = makeImage(361, 3, 8, 2);
  img.setDomain(d);
  auto lonAt = [](int lon) { return lon + 180; };
  for (int x = 0; x < 361; x++)
    for (int y = 0; y < 3; y++) img.setPixel(x, y, 9);
  EarthPoint nw(50, 170), se(40, -170);
  ASSERT_EQ(ImageMath::blank(img, nw, se), 1);
  struct Case {
    int lon;
    int row;
    int v;
    const char* why;
  };
  const Case cases[] = {
      {175, 1, 9, "east of the north-west corner"},
      {-175, 1, 9, "west of the south-east corner"},
      {10, 1, 0, "the far side of the globe"},
      {0, 1, 0, "longitude 0 lies outside a box across 180"},
      {169, 1, 0, "just west of the box"},
      {-169, 1, 0, "just east of the box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(img.getVal(lonAt(c.lon), c.row), c.v);
  }

  Domain tall;
  ASSERT_EQ(tall.set("latlon,45,175,3,21,1,1"), 1);
  Image col = makeImage(3, 21, 8, 2);
  col.setDomain(tall);
  for (int y = 0; y < 21; y++) col.setPixel(1, y, 9);
  ImageMath::blank(col, nw, se);
  EXPECT_EQ(col.getVal(1, 0), 0) << "latitude 55 is north of the box";
  EXPECT_EQ(col.getVal(1, 10), 9);

  EarthPoint w(50, -10), e(40, 10);
  Image plain = makeImage(361, 3, 8, 2);
  plain.setDomain(d);
  for (int x = 0; x < 361; x++) plain.setPixel(x, 1, 9);
  ImageMath::blank(plain, w, e);
  EXPECT_EQ(plain.getVal(lonAt(0), 1), 9);
  EXPECT_EQ(plain.getVal(lonAt(11), 1), 0);
  EXPECT_EQ(plain.getVal(lonAt(-11), 1), 0);
}

TEST(ImageMathBlank, ByAngularDistanceFromTheReferencePoint) {
  Domain d;
  ASSERT_EQ(d.set("latlon,0,0,41,3,1,1"), 1);
  Image img = makeImage(41, 3, 8, 2);
  img.setDomain(d);
  for (int x = 0; x < 41; x++) img.setPixel(x, 1, 9);
  ASSERT_EQ(ImageMath::blank(img, 10.5f), 1);
  EXPECT_EQ(img.getVal(20, 1), 9) << "the reference point";
  EXPECT_EQ(img.getVal(30, 1), 9) << "10 degrees east";
  EXPECT_EQ(img.getVal(31, 1), 0) << "11 degrees east";
  EXPECT_EQ(img.getVal(9, 1), 0) << "11 degrees west";
}

TEST(ImageMathMask, PixelsComparedWithTheGridAtTheirPosition) {
  Domain d;
  ASSERT_EQ(d.set("latlon,40,-100,5,1,1,1"), 1);
  ZOL::Grid g;
  g.setDomain(d);
  ASSERT_EQ(g.allocData(), 1);
  // The last cell is missing, so the one before it reads missing too (no sampling next to a hole).
  const float field[5] = {5, 7, 10, 10, -9999};
  for (int x = 0; x < 5; x++) g.setValue(x, 0, field[x]);
  Image src = makeImage(5, 1, 8, 2);
  src.setDomain(d);
  for (int x = 0; x < 5; x++) src.setPixel(x, 0, 7);
  struct Case {
    bool greater;
    const char* kept;  // 1 where the pixel stays 7
    const char* why;
  };
  const Case cases[] = {
      {true, "00100", "greater keeps pixels below the field: 7 < 10 only (7 = 7 is zeroed)"},
      {false, "10000", "lesser keeps pixels above the field: 7 > 5 only (7 = 7 is zeroed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image dst;
    ASSERT_EQ(c.greater ? ImageMath::maskGreater(dst, src, g) : ImageMath::maskLesser(dst, src, g), 1);
    std::string kept;
    for (int x = 0; x < 5; x++) kept += dst.getVal(x, 0) == 7 ? '1' : dst.getVal(x, 0) == 0 ? '0' : '?';
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(src.getVal(0, 0), 7) << "the source is untouched";
  }

  // With a value table the pixel's value is its table entry: stored 7 stands for 20.
  src.allocValues();
  src.setValue(7, 20.0f);
  Image dst;
  ASSERT_EQ(ImageMath::maskLesser(dst, src, g), 1);
  EXPECT_EQ(dst.getVal(0, 0), 7) << "20 is above 5";
  EXPECT_EQ(dst.getVal(1, 0), 7) << "20 is above 7";
  EXPECT_EQ(dst.getVal(2, 0), 7) << "20 is above 10";
  EXPECT_EQ(dst.getVal(3, 0), 0) << "next to the missing cell";
  ASSERT_EQ(ImageMath::maskGreater(src, src, g), 1) << "in place";
  EXPECT_EQ(src.getVal(1, 0), 0);
}

// GeoTIFFs made by GDAL from 160E to 200E keep the reference longitude 0 (the geographic one, and
// the Mercator one about Greenwich); re-projected or merged onto a domain centred on the date line,
// every pixel, east of 180 as west of it, is the pixel GDAL finds at that place (gdallocationinfo,
// given the place in the file's own coordinates: the longitude in the file's turn, 360 up from the
// domain's east of 180, and for Mercator PROJ's plane position of it). Each file's 39 columns put
// a pixel centre on 180, and the domain's cells lie on pixel centres, so no cell sits on the edge
// between two pixels.
TEST(ImageMathRemap, GeoTiffsAcrossTheDateLine) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdallocationinfo");
  ZOL_REQUIRE_TOOL("proj");
  const std::string mercator = "+proj=merc +lon_0=0 +datum=WGS84";
  const double a = 6378137, deg = M_PI / 180;  // WGS 84's equatorial radius; metres per radian there
  struct Case {
    std::string srs;
    double west, north, east, south;  // the file's corners in its own coordinates
    std::string planeOfPlaces;        // PROJ's projection from longitude and latitude to them, or ""
    const char* why;
  };
  const Case cases[] = {
      {"EPSG:4326", 160, 60, 200, 39, "", "geographic, degrees"},
      {mercator, a * 160 * deg, 6000000, a * 200 * deg, 3900000, mercator + " +over", "Mercator on WGS 84"},
  };
  ZOLTest::TempDir dir;
  const std::string src = dir.file("src.tif"), path = dir.file("geo.tif");
  ASSERT_TRUE(makeGreyPicture(src, 39, 21, "1 + (i % 39 * 6 + i // 39 * 17) % 250"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image geo;
    ASSERT_TRUE(makeGeoTiff(src, c.srs, c.west, c.north, c.east, c.south, path, geo));

    // 19 columns and 9 rows of the file's pixels about the pixel on 180 in the middle row (in 100 km
    // for Mercator, whose centre latitude is PROJ's for the middle row).
    double pixelx = (c.east - c.west) / 39, pixely = (c.north - c.south) / 21;
    double clat = (c.north + c.south) / 2;
    std::ostringstream text;
    text.precision(10);
    if (c.planeOfPlaces.empty()) {
      text << "latlon:0:180:::," << clat << ",180,19,9," << pixelx << "," << pixely;
    } else {
      double lon = 0;
      ASSERT_TRUE(ZOLTest::runProj("-I " + mercator, 0, clat, lon, clat));
      text << "merc:e:0:180:::," << clat << ",180,19,9," << pixelx / 1e5 << "," << pixely / 1e5;
    }
    Domain d;
    ASSERT_EQ(d.set(text.str().c_str()), 1) << text.str();

    std::vector<int> gdal = gdalValuesAtCells(path, d, 0, c.planeOfPlaces, dir);
    ASSERT_EQ(gdal.size(), size_t(d.getNx()) * d.getNy());

    Image remapped;
    ASSERT_EQ(ImageMath::remap(geo, d, remapped), 1);
    Image merged = makeImage(d.getNx(), d.getNy(), 8, 2);
    merged.setDomain(d);
    ASSERT_EQ(ImageMath::merge(merged, geo), 1);
    for (int y = 0; y < d.getNy(); y++) {
      for (int x = 0; x < d.getNx(); x++) {
        SCOPED_TRACE(testing::Message() << "column " << x << ", row " << y);
        int want = gdal[size_t(y) * d.getNx() + x];
        EXPECT_EQ(remapped.getVal(x, y), want);
        EXPECT_EQ(merged.getVal(x, y), want);
      }
    }
  }
}

// A world image whose 2880 columns of 0.125 degree go once round the earth from 180W, re-projected
// onto domains across 180: no pixel falls in a gap at the date line. Built here with three columns
// told apart (the last 40, the first 200, the others 100) and cells a quarter of a pixel apart from
// the last pixel's centre (179.9375E) to the first's (179.9375W), the blends worked out by hand:
// grey levels blend across the seam, colour indexes and true colours take the nearest pixel, which
// past the last column's half is the first (the cell halfway is not checked there).
TEST(ImageMathRemap, WorldImageAcrossTheSeam) {
  struct Case {
    int bits;
    bool table;
    int want[5];  // -1: not checked
    const char* why;
  };
  const Case cases[] = {
      {8, false, {40, 80, 120, 160, 200}, "grey levels blended across the seam"},
      {8, true, {40, 40, -1, 200, 200}, "colour indexes: the nearest pixel"},
      {24, false, {40, 40, -1, 200, 200}, "true colours: the nearest pixel"},
  };
  Domain world;
  ASSERT_EQ(world.set("latlon:0:0:::,0,0,2880,3,.125,.125"), 1);
  Domain seam;
  ASSERT_EQ(seam.set("latlon:0:180:::,0,180,5,1,.03125,.03125"), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image src = makeImage(2880, 3, c.bits, c.bits == 24 ? 0 : 1);
    src.setDomain(world);
    if (c.table) src.allocColors(256);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 2880; x++) src.setPixel(x, y, x == 2879 ? 40 : x == 0 ? 200 : 100);
    Image dst;
    ASSERT_EQ(ImageMath::remap(src, seam, dst), 1);
    for (int x = 0; x < 5; x++) {
      if (c.want[x] >= 0) {
        EXPECT_EQ(dst.getVal(x, 0), c.want[x]) << "cell " << x;
      }
    }
  }
}

// World images as GDAL writes them (2880 columns from 180W to 180E, 40 rows about the equator, each
// row of one grey, no two rows alike; the picture made with PIL), geographic and Mercator on WGS 84
// (the turn 40075016.69 m, the rows 100 km), re-projected onto a domain of 40 x 20 cells about 180,
// the cells half a pixel apart along the rows (so that two columns of them lie between the last
// pixel's centre and the first's, whatever the rounding of the positions) and on the pixel rows:
// no cell is empty, and every cell is the grey GDAL finds at that place (gdallocationinfo, given the
// place in the file's own coordinates, PROJ's for Mercator).
TEST(ImageMathRemap, GdalWorldImagesAcrossTheDateLine) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdallocationinfo");
  ZOL_REQUIRE_TOOL("proj");
  const std::string mercator = "+proj=merc +lon_0=0 +datum=WGS84";
  const double halfTurn = 20037508.342789244;  // PROJ's x of 180E on WGS 84
  struct Case {
    std::string srs;
    double west, north, east, south;
    std::string domain;         // 40 x 20 cells about 180, half a pixel apart
    std::string planeOfPlaces;  // PROJ's projection from longitude and latitude to the file's plane, or ""
    const char* why;
  };
  std::ostringstream mercatorCells;
  mercatorCells.precision(12);
  mercatorCells << "merc:e:0:180:::,0,180,40,20," << halfTurn / 2880 / 1e5 << ",1";
  const Case cases[] = {
      {"EPSG:4326", -180, 2.5, 180, -2.5, "latlon:0:180:::,0,180,40,20,.0625,.125", "", "geographic, degrees"},
      {mercator, -halfTurn, 2000000, halfTurn, -2000000, mercatorCells.str(), mercator, "Mercator on WGS 84"},
  };
  ZOLTest::TempDir dir;
  const std::string src = dir.file("src.tif"), path = dir.file("world.tif");
  ASSERT_TRUE(makeGreyPicture(src, 2880, 40, "1 + i // 2880 * 13 % 250"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image world;
    ASSERT_TRUE(makeGeoTiff(src, c.srs, c.west, c.north, c.east, c.south, path, world));
    Domain d;
    ASSERT_EQ(d.set(c.domain.c_str()), 1) << c.domain;
    std::vector<int> gdal = gdalValuesAtCells(path, d, -180, c.planeOfPlaces, dir);
    ASSERT_EQ(gdal.size(), size_t(d.getNx()) * d.getNy());

    Image remapped;
    ASSERT_EQ(ImageMath::remap(world, d, remapped), 1);
    int empty = 0;
    for (int y = 0; y < d.getNy(); y++) {
      for (int x = 0; x < d.getNx(); x++) {
        SCOPED_TRACE(testing::Message() << "column " << x << ", row " << y);
        EXPECT_EQ(remapped.getVal(x, y), gdal[size_t(y) * d.getNx() + x]);
        if (remapped.getVal(x, y) == 0) empty++;
      }
    }
    EXPECT_EQ(empty, 0);
  }
}
