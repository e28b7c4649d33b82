// TIFF files: images written by libtiff's tools and by PIL in both byte orders, raw and PackBits,
// one strip or many, compared with PIL's pixels; GeoTIFFs written by GDAL and geotifcp placed as
// gdalinfo places them; files built here for the cases the tools do not write (values inside the
// entry, GeoKeys that point elsewhere) and for hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/FileAttr.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "image/Image.h"
#include "image/SatFile.h"
#include "image/TiffFile.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::DomainVal;
using ZOL::EarthPoint;
using ZOL::FileAttr;
using ZOL::Image;
using ZOL::SatFile;
using ZOL::TiffFile;

namespace {

const std::string kPy = ZOLTest::kPython;

// A grey image of w x h pixels with every value, saved by PIL (which writes width and length as
// LONG, little-endian, one strip).
std::string makePilImage(const ZOLTest::TempDir& dir, int w, int h, const char* mode = "L") {
  std::string path = dir.file(std::string("pil_") + mode + ".tif");
  std::string cmd = kPy + " -c \"from PIL import Image; im = Image.new('" + mode + "', (" + std::to_string(w) + ", " +
                    std::to_string(h) + ")); im.putdata([(x * 7 + (x // " + std::to_string(w) +
                    ") * 13) % 256 if x % 5 else 0 for x in range(" + std::to_string(w * h) + ")]); im.save('" +
                    path + "')\"";
  int status = -1;
  ZOLTest::runCapture(cmd, &status);
  EXPECT_EQ(status, 0) << cmd;
  return path;
}

// PIL's pixels of a grey image, row by row.
std::string pilPixels(const std::string& path) {
  int status = -1;
  std::string hex = ZOLTest::runCapture(
      kPy + " -c \"import sys; from PIL import Image; sys.stdout.write(Image.open('" + path + "').tobytes().hex())\"",
      &status);
  EXPECT_EQ(status, 0);
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string imagePixels(const Image& img) {
  std::string out;
  for (int y = 0; y < img.getHeight(); y++) {
    const unsigned char* row = img.getRowData(y);
    if (row) out.append(reinterpret_cast<const char*>(row), size_t(img.getWidth()));
  }
  return out;
}

int readTiff(const std::string& path, Image& img, std::string* warnings = nullptr) {
  TiffFile t;
  if (!t.open(path.c_str(), FileAttr::READ)) return -1;
  int ok = 0;
  std::string err = ZOLTest::captureStderr([&] { ok = t.read(img); });
  if (warnings) *warnings = err;
  return ok;
}

// What gdalinfo says of a georeferenced file: the centre's latitude and longitude and the pixel size.
struct GdalPlace {
  double clat = 0, clon = 0, sizex = 0, sizey = 0;
  bool ok = false;
};

GdalPlace gdalPlace(const std::string& path) {
  const char* script = R"PY(
import re, subprocess, sys
out = subprocess.run(['gdalinfo', sys.argv[1]], capture_output=True, text=True).stdout
centre = [l for l in out.splitlines() if l.startswith('Center')][0]
dms = re.findall(r'(\d+)d\s*(\d+)\'\s*([\d.]+)"([NSEW])', centre)
def deg(d):
    v = int(d[0]) + int(d[1]) / 60 + float(d[2]) / 3600
    return -v if d[3] in 'SW' else v
size = re.search(r'Pixel Size = \(([-\d.e+]+),([-\d.e+]+)\)', out)
print(deg(dms[1]), deg(dms[0]), size.group(1), size.group(2))
)PY";
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("place.py"), script);
  int status = -1;
  std::istringstream in(ZOLTest::runCapture(kPy + " " + dir.file("place.py") + " " + path, &status));
  GdalPlace g;
  g.ok = status == 0 && (in >> g.clat >> g.clon >> g.sizex >> g.sizey);
  return g;
}

// gdalinfo's corner coordinates of a georeferenced file, latitude and longitude in degrees, in its
// order: upper left, lower left, upper right, lower right, centre. Empty when it gives none.
std::vector<EarthPoint> gdalCorners(const std::string& path) {
  const char* script = R"PY(
import re, subprocess, sys
out = subprocess.run(['gdalinfo', sys.argv[1]], capture_output=True, text=True).stdout
def deg(d):
    v = int(d[0]) + int(d[1]) / 60 + float(d[2]) / 3600
    return -v if d[3] in 'SW' else v
for name in ('Upper Left', 'Lower Left', 'Upper Right', 'Lower Right', 'Center'):
    line = [l for l in out.splitlines() if l.startswith(name)][0]
    dms = re.findall(r'(\d+)d\s*(\d+)\'\s*([\d.]+)"([NSEW])', line)
    print(deg(dms[1]), deg(dms[0]))
)PY";
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("corners.py"), script);
  int status = -1;
  std::istringstream in(ZOLTest::runCapture(kPy + " " + dir.file("corners.py") + " " + path, &status));
  std::vector<EarthPoint> out;
  double lat, lon;
  while (status == 0 && in >> lat >> lon) out.push_back(EarthPoint(float(lat), float(lon)));
  if (out.size() != 5) out.clear();
  return out;
}

// The same five points of an image's domain: the outer edges of its corner cells and its centre.
std::vector<EarthPoint> domainCorners(const Image& img) {
  Domain d;
  d.set(img.getDomainVal());
  float w = float(img.getWidth()), h = float(img.getHeight());
  const ZOL::GridPoint grid[] = {{-0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, -0.5f}, {w - 0.5f, h - 0.5f},
                                 {(w - 1) / 2, (h - 1) / 2}};
  std::vector<EarthPoint> out;
  for (const ZOL::GridPoint& g : grid) {
    EarthPoint e;
    d.tran(g, e);
    out.push_back(e);
  }
  return out;
}

// Runs the GDAL command that writes path from PIL's image src, asks gdalinfo where GDAL places the
// file and reads it here; its pixels must be PIL's.
void readGdalFile(const std::string& command, const std::string& src, const std::string& path, GdalPlace& g,
                  Image& img) {
  int status = -1;
  ZOLTest::runCapture(command, &status);
  ASSERT_EQ(status, 0);
  g = gdalPlace(path);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(readTiff(path, img), 1);
  EXPECT_EQ(imagePixels(img), pilPixels(src));
}

// A TIFF put together field by field, for the files the tools never write. Pixel octets start at
// offset 8; the directory follows them, the longer values follow the directory.
class TiffBuilder {
public:
  explicit TiffBuilder(bool little) : little(little) {}
  std::string pixels;

  void ints(int tag, int type, std::vector<uint32_t> v) {
    std::string b;
    for (uint32_t x : v) b += num(x, type == 3 ? 2 : 4);
    entries.push_back({tag, type, uint32_t(v.size()), b});
  }
  void rationals(int tag, std::vector<std::pair<uint32_t, uint32_t>> v) {
    std::string b;
    for (auto& r : v) b += num(r.first, 4) + num(r.second, 4);
    entries.push_back({tag, 5, uint32_t(v.size()), b});
  }
  void doubles(int tag, std::vector<double> v) {
    std::string b;
    for (double d : v) {
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      b += little ? num(uint32_t(bits), 4) + num(uint32_t(bits >> 32), 4)
                  : num(uint32_t(bits >> 32), 4) + num(uint32_t(bits), 4);
    }
    entries.push_back({tag, 12, uint32_t(v.size()), b});
  }
  // An entry whose count promises more than its values (or any raw value field).
  void raw(int tag, int type, uint32_t count, uint32_t field) { entries.push_back({tag, type, count, "", field, true}); }

  std::string bytes() const {
    std::string out = little ? std::string("II\x2a\0", 4) : std::string("MM\0\x2a", 4);
    uint32_t ifd = 8 + uint32_t(pixels.size());
    ifd += ifd % 2;
    out += num(ifd, 4) + pixels;
    out.resize(ifd, '\0');
    uint32_t extra = ifd + 2 + 12 * uint32_t(entries.size()) + 4;
    std::string tail;
    out += num(uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
      out += num(uint32_t(e.tag), 2) + num(uint32_t(e.type), 2) + num(e.count, 4);
      if (e.rawField) {
        out += num(e.field, 4);
      } else if (e.value.size() <= 4) {
        out += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        out += num(extra + uint32_t(tail.size()), 4);
        tail += e.value;
      }
    }
    return out + num(0, 4) + tail;
  }

private:
  struct Entry {
    int tag;
    int type;
    uint32_t count;
    std::string value;
    uint32_t field = 0;
    bool rawField = false;
  };
  std::string num(uint32_t v, int n) const {
    std::string s(size_t(n), '\0');
    for (int k = 0; k < n; k++) s[size_t(little ? k : n - 1 - k)] = char((v >> (8 * k)) & 0xff);
    return s;
  }
  bool little;
  std::vector<Entry> entries;
};

// The baseline tags of a w x h grey image whose pixels lie at offset 8 in `strips` strips.
TiffBuilder grey(bool little, int w, int h, const std::string& pixels, int compression = 1) {
  TiffBuilder b(little);
  b.pixels = pixels;
  b.ints(256, 4, {uint32_t(w)});
  b.ints(257, 4, {uint32_t(h)});
  b.ints(258, 3, {8});
  b.ints(259, 3, {uint32_t(compression)});
  b.ints(273, 4, {8});
  b.ints(277, 3, {1});
  b.ints(279, 4, {uint32_t(pixels.size())});
  return b;
}

std::string ramp(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back(char((i * 37 + 11) % 256));
  return s;
}

}  // namespace

TEST(TiffFile, PackBitsRunsAsTheFormatDefinesThem) {
  struct Case {
    std::vector<unsigned char> in;
    int out_size;
    std::vector<unsigned char> want;
    const char* why;
  };
  const Case cases[] = {
      {{0xFE, 0x07}, 8, {7, 7, 7}, "257 - 254 repeats of the next octet"},
      {{0x02, 1, 2, 3}, 8, {1, 2, 3}, "n + 1 literal octets"},
      {{0x80}, 8, {}, "128 is no operation"},
      {{0x80, 0x00, 9, 0xFF, 4}, 8, {9, 4, 4}, "a no-op between runs"},
      {{0x05, 1, 2}, 8, {1, 2}, "a literal run cut by the end of the data"},
      {{0x02, 1}, 8, {1}, "a literal run cut after one octet"},
      {{0xFE}, 8, {}, "a repeat run without its octet"},
      {{0x81, 5}, 4, {5, 5, 5, 5}, "a repeat of 128 stops at the end of the work area"},
      {{0x07, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 9}, 5, {1, 2, 3, 4, 5}, "a literal run stops at the work area too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<unsigned char> out(size_t(c.out_size) + 4, 0xAA);
    int64_t n = TiffFile::unpackBits(c.in.data(), int64_t(c.in.size()), out.data(), c.out_size);
    ASSERT_EQ(n, int64_t(c.want.size()));
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + n), c.want);
    for (size_t i = size_t(c.out_size); i < out.size(); i++) EXPECT_EQ(out[i], 0xAA) << "written past the work area";
  }
}

TEST(TiffFile, ToolMadeFilesGivePilsPixels) {
  ZOL_REQUIRE_TOOL("tiffcp");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 53, 31);
  struct Case {
    const char* options;
    const char* why;
  };
  const Case cases[] = {
      {"", "PIL's own file: width and length as LONG, little-endian"},
      {"-c none -B", "big-endian, uncompressed, SHORT sizes"},
      {"-c none -L", "little-endian, uncompressed"},
      {"-c packbits -B", "big-endian PackBits"},
      {"-c packbits -L", "little-endian PackBits"},
      {"-c packbits -B -r 4", "PackBits strips of four rows, one after another"},
      {"-c none -L -r 1", "one strip per row"},
      {"-c packbits -L -r 1", "PackBits strip per row"},
  };
  std::string want = pilPixels(src);
  ASSERT_EQ(want.size(), size_t(53 * 31));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = src;
    if (*c.options) {
      path = dir.file("cp.tif");
      int status = -1;
      ZOLTest::runCapture(std::string("tiffcp ") + c.options + " " + src + " " + path, &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(pilPixels(path), want);
    }
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(path, img, &warnings), 1) << warnings;
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(img.getWidth(), 53);
    EXPECT_EQ(img.getHeight(), 31);
    EXPECT_EQ(img.getDepth(), 8);
    EXPECT_EQ(img.getBytesLine(), 53);
    EXPECT_EQ(imagePixels(img), want);
    EXPECT_EQ(img.getDomainProj(), ZOL::Const::MISS) << "no GeoTIFF tags: the size alone";
    EXPECT_EQ(img.getDomainVal().nx, 53);
  }
}

TEST(TiffFile, ValuesThatFitInTheEntryAreReadFromIt) {
  // Two strips of SHORT offsets and counts (two SHORTs fill the entry), sizes as SHORT and LONG.
  std::string px = ramp(6 * 4);
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "II" : "MM");
    TiffBuilder b(little);
    b.pixels = px;
    b.ints(256, 3, {6});
    b.ints(257, 4, {4});
    b.ints(258, 3, {8});
    b.ints(273, 3, {8, 20});
    b.ints(278, 3, {2});
    b.ints(279, 3, {12, 12});
    ZOLTest::TempDir dir;
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("a.tif"), b.bytes()));
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(dir.file("a.tif"), img, &warnings), 1) << warnings;
    EXPECT_EQ(imagePixels(img), px);
  }
}

TEST(TiffFile, GeographicGdalFilesArePlacedAsGdalPlacesThem) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  struct Case {
    int w, h;
    const char* ullr;
    const char* why;
  };
  const Case cases[] = {
      {200, 100, "-100 50 -98 49", "cells of 0.01: the centre half the image from the tie point"},
      {53, 31, "-130.5 55.25 -60 20", "odd sizes: the centre between cells"},
      {40, 30, "170 -10 190 -40", "across the date line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string src = makePilImage(dir, c.w, c.h);
    std::string path = dir.file("geo.tif");
    std::string command =
        std::string("gdal_translate -q -co COMPRESS=PACKBITS -a_srs EPSG:4326 -a_ullr ") + c.ullr + " " + src + " " + path;
    GdalPlace g;
    Image img;
    ASSERT_NO_FATAL_FAILURE(readGdalFile(command, src, path, g, img));
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, DomainVal::LATLON);
    EXPECT_EQ(dv.nx, c.w);
    EXPECT_EQ(dv.ny, c.h);
    EXPECT_NEAR(dv.dx, g.sizex, 1e-6);
    EXPECT_NEAR(dv.dy, -g.sizey, 1e-6);
    EXPECT_NEAR(dv.clat, g.clat, 1e-4);
    EXPECT_NEAR(std::remainder(dv.clon - g.clon, 360.0), 0, 1e-4);
  }
}

TEST(TiffFile, MercatorGdalFilesArePlacedAsGdalPlacesThem) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  struct Case {
    double lon0;
    const char* more;  // further projection parameters
    double plat;       // the latitude of true scale
    const char* ullr;
    const char* compress;
    const char* why;
  };
  const Case cases[] = {
      {-95, "", 0, "-1000000 5000000 1000000 3000000", "PACKBITS", "a Mercator grid about its central meridian"},
      {140, "", 0, "2000000 -1000000 3500000 -2200000", "NONE", "south of the equator, east of the meridian"},
      {-95, " +lat_ts=30 +x_0=200000 +y_0=-100000", 30, "-1000000 5000000 1000000 3000000", "PACKBITS",
       "true scale at 30 degrees, false easting and northing"},
  };
  std::string src = makePilImage(dir, 37, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("merc.tif");
    std::ostringstream cmd;
    cmd << "gdal_translate -q -co COMPRESS=" << c.compress << " -a_srs '+proj=merc +lon_0=" << c.lon0 << c.more
        << " +datum=WGS84' -a_ullr " << c.ullr << " " << src << " " << path;
    GdalPlace g;
    Image img;
    ASSERT_NO_FATAL_FAILURE(readGdalFile(cmd.str(), src, path, g, img));
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, DomainVal::MERC);
    EXPECT_TRUE(dv.ellipse);
    EXPECT_NEAR(dv.plon, c.lon0, 1e-6) << "the central meridian from ProjNatOriginLongGeoKey";
    EXPECT_NEAR(dv.plat, c.plat, 1e-6);
    EXPECT_NEAR(dv.dx, g.sizex / 1e5, 1e-6) << "cells in 100 km, not metres";
    EXPECT_NEAR(dv.dy, -g.sizey / 1e5, 1e-6);
    EXPECT_NEAR(dv.clat, g.clat, 1e-4);
    EXPECT_NEAR(dv.clon, g.clon, 1e-4);
  }
}

namespace {

// Writes a GeoTIFF of PIL's image src in the projection srs with gdal_translate, reads it and
// expects its pixels, no warning, and the image's four corners and centre where gdalinfo puts them,
// to within 1e-4 degrees; dv is the image's domain.
void placeLikeGdal(const ZOLTest::TempDir& dir, const std::string& src, const std::string& srs, const std::string& ullr,
                   const std::string& more, DomainVal& dv) {
  std::string path = dir.file("placed.tif");
  std::string cmd = "gdal_translate -q " + more + " -a_srs '" + srs + "' -a_ullr " + ullr + " " + src + " " + path;
  int status = -1;
  ZOLTest::runCapture(cmd, &status);
  ASSERT_EQ(status, 0) << cmd;
  std::vector<EarthPoint> want = gdalCorners(path);
  ASSERT_EQ(want.size(), 5u);
  Image img;
  std::string warnings;
  ASSERT_EQ(readTiff(path, img, &warnings), 1);
  EXPECT_EQ(imagePixels(img), pilPixels(src));
  EXPECT_EQ(warnings, "");
  dv = img.getDomainVal();
  EXPECT_EQ(dv.nx, img.getWidth());
  EXPECT_EQ(dv.ny, img.getHeight());
  std::vector<EarthPoint> got = domainCorners(img);
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].lat, want[i].lat, 1e-4);
    EXPECT_NEAR(std::remainder(got[i].lon - want[i].lon, 360.0), 0, 1e-4);
  }
}

}  // namespace

// Lambert conformal and polar stereographic projections on a sphere, as GDAL writes them: every
// corner of the image where gdalinfo puts it, to within 1e-4 degrees (about 10 m; gdalinfo prints
// hundredths of a second, the domain keeps single precision). A sphere of another radius than the
// domain's, a misread false origin or scale factor moves the corners by hundreds of metres or more.
TEST(TiffFile, ConicAndPolarGdalFilesArePlacedAsGdalPlacesThem) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  struct Case {
    const char* srs;
    const char* ullr;
    const char* more;  // further gdal_translate options
    int proj;
    float param1, param2;  // the standard latitudes the domain takes
    const char* why;
  };
  const int kLamb = DomainVal::LAMB, kPs = DomainVal::PSTEREO;
  const Case cases[] = {
      {"+proj=lcc +lat_1=25 +lat_2=45 +lat_0=35 +lon_0=-95 +x_0=1000 +y_0=2000 +R=6371229",
       "-1500000 700000 1200000 -900000", "", kLamb, 25, 45, "two standard parallels, a false origin"},
      {"+proj=lcc +lat_1=38.5 +lat_2=38.5 +lat_0=38.5 +lon_0=-97.5 +R=6371229", "-2699020 1588193 2697480 -1588806",
       "-co COMPRESS=PACKBITS", kLamb, 38.5f, 38.5f, "a tangent cone (written with one standard parallel)"},
      {"+proj=lcc +lat_1=25 +lat_0=25 +lon_0=-95 +k_0=0.99 +x_0=-300000 +y_0=50000 +a=6371229 +b=6371229",
       "-1000000 500000 1000000 -500000", "", kLamb, 25, 25, "one standard parallel scaled by 0.99"},
      {"+proj=lcc +lat_1=-20 +lat_2=-40 +lat_0=-30 +lon_0=135 +R=6371000", "-2000000 1500000 2200000 -1300000", "",
       kLamb, -20, -40, "a southern cone on a sphere of another radius"},
      {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105 +R=6371229", "-4000000 -1000000 3000000 -7000000", "", kPs, 60,
       ZOL::Const::MISS, "true scale at 60 N"},
      {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105 +x_0=400000 +y_0=-250000 +R=6371229",
       "-4000000 -1000000 3000000 -7000000", "-mo AREA_OR_POINT=Point", kPs, 60, ZOL::Const::MISS,
       "a false easting and northing; a point raster ties the first cell's centre"},
      {"+proj=stere +lat_0=-90 +k_0=0.95 +lon_0=30 +R=6371229", "-3000000 2500000 3500000 -3500000", "", kPs,
       float(-std::asin(0.9) * 180 / M_PI), ZOL::Const::MISS,
       "south, scaled at the pole: true scale where (1 + sin lat) / 2 is 0.95"},
      {"PROJCS[\"ps\",GEOGCS[\"g\",DATUM[\"Not_specified_based_on_Authalic_Sphere\",SPHEROID[\"Sphere\",6371000,0,"
       "AUTHORITY[\"EPSG\",\"7035\"]],AUTHORITY[\"EPSG\",\"6035\"]],PRIMEM[\"Greenwich\",0],"
       "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4035\"]],PROJECTION[\"Polar_Stereographic\"],"
       "PARAMETER[\"latitude_of_origin\",60],PARAMETER[\"central_meridian\",-105],PARAMETER[\"scale_factor\",1],"
       "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
       "-4000000 -1000000 3000000 -7000000", "", kPs, 60, ZOL::Const::MISS,
       "the registry's authalic sphere by its code (which GDAL writes with its radius alone)"},
  };
  std::string src = makePilImage(dir, 37, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DomainVal dv;
    ASSERT_NO_FATAL_FAILURE(placeLikeGdal(dir, src, c.srs, c.ullr, c.more, dv));
    EXPECT_EQ(dv.proj, c.proj);
    EXPECT_NEAR(dv.param[0], c.param1, 1e-4);
    EXPECT_NEAR(dv.param[1], c.param2, 1e-4);
  }
}

// A Mercator projection on a sphere is placed on that sphere, not on the ellipsoid (which would put
// the corners kilometres away): every corner where gdalinfo puts it, to within 1e-4 degrees.
TEST(TiffFile, MercatorGdalFilesOnASphereArePlacedOnIt) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  struct Case {
    const char* srs;
    const char* ullr;
    const char* why;
  };
  const Case cases[] = {
      {"+proj=merc +lon_0=-95 +R=6371229", "-1000000 5000000 1000000 3000000", "true scale at the equator"},
      {"+proj=merc +lon_0=140 +lat_ts=30 +x_0=200000 +y_0=-100000 +R=6371229", "2000000 -1000000 3500000 -2200000",
       "true scale at 30 degrees, false easting and northing"},
      {"+proj=merc +lon_0=-95 +k_0=0.9 +a=6371000 +b=6371000", "-1000000 5000000 1000000 3000000",
       "a scale factor, on a sphere of another radius"},
  };
  std::string src = makePilImage(dir, 37, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DomainVal dv;
    ASSERT_NO_FATAL_FAILURE(placeLikeGdal(dir, src, c.srs, c.ullr, "", dv));
    EXPECT_EQ(dv.proj, DomainVal::MERC);
    EXPECT_FALSE(dv.ellipse);
  }
}

// What the domain's projections cannot be exactly is not placed: the image keeps its size alone.
TEST(TiffFile, ConicAndPolarFilesTheDomainCannotBeAreNotPlaced) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOLTest::TempDir dir;
  struct Case {
    const char* srs;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {"+proj=lcc +lat_1=25 +lat_2=45 +lat_0=35 +lon_0=-95 +datum=WGS84", "only on a sphere", "an ellipsoid"},
      {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=-105 +ellps=GRS80", "only on a sphere", "a polar ellipsoid"},
      {"+proj=lcc +lat_1=25 +lat_2=45 +lat_0=35 +lon_0=-95 +R=6371229 +units=us-ft", "linear units 9003",
       "US survey feet"},
      {"EPSG:3995", "", "a coded projected system, whose parameters the file does not give"},
  };
  std::string src = makePilImage(dir, 20, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("conic.tif");
    std::string cmd = std::string("gdal_translate -q -a_srs '") + c.srs + "' -a_ullr -1000000 500000 1000000 -500000 " +
                      src + " " + path;
    int status = -1;
    ZOLTest::runCapture(cmd, &status);
    ASSERT_EQ(status, 0) << cmd;
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(path, img, &warnings), 1);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, ZOL::Const::MISS);
    EXPECT_EQ(dv.nx, 20);
    EXPECT_EQ(dv.ny, 10);
  }
}

// A Lambert conformal file as older writers put it (natural origin and false easting keys for two
// standard parallels) placed by a transformation, its first and last cell centres where PROJ's
// inverse puts them; the figure of the earth and the projected system decide whether it is placed.
TEST(TiffFile, ConicKeysOfOlderWritersAndTheirSphere) {
  ZOL_REQUIRE_TOOL("proj");
  const std::string srs = "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=40 +lon_0=-97 +x_0=500000 +y_0=-200000 +R=";
  // 20 x 10 cells of 12 km and 15 km from (-1300000, 500000).
  const std::vector<double> matrix = {12000, 0, 0, -1300000, 0, -15000, 0, 500000, 0, 0, 0, 0, 0, 0, 0, 1};
  auto inverse = [&](double x, double y, double radius) {
    int status = -1;
    std::istringstream in(ZOLTest::runCapture("echo '" + std::to_string(x) + " " + std::to_string(y) +
                                                  "' | proj -I -f %.8f " + srs + std::to_string(radius),
                                              &status));
    double lon = 0, lat = 0;
    EXPECT_TRUE(status == 0 && (in >> lon >> lat));
    return EarthPoint(float(lat), float(lon));
  };
  // The figure of the earth: keys whose doubles are the first two values.
  const std::vector<uint32_t> axes = {2057, 34736, 1, 0, 2058, 34736, 1, 1};
  const std::vector<uint32_t> flattened = {2057, 34736, 1, 0, 2059, 34736, 1, 1};
  struct Case {
    uint32_t cs;  // ProjectedCSTypeGeoKey
    std::vector<uint32_t> figure;
    double major, minor;
    double radius;  // of the sphere placed on
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {32767, axes, 6371229, 6371229, 6371229, "", "a user-defined system on a sphere"},
      {32767, flattened, 6371229, 0, 6371229, "", "a sphere by an inverse flattening of 0"},
      {32767, axes, 6371229, 6356863, 0, "only on a sphere", "an ellipsoid"},
      {32767, flattened, 6371229, 298.257, 0, "only on a sphere", "an ellipsoid by its flattening"},
      {2154, axes, 6371229, 6371229, 0, "system 2154", "a coded system, whose own parameters would hold"},
      {32767, {2048, 0, 1, 4035}, 0, 0, 6371000, "", "the registry's authalic sphere by its geographic system"},
      {32767, {2056, 0, 1, 7048}, 0, 0, 6371007, "", "the GRS 1980 authalic sphere by its ellipsoid"},
      {32767, {2048, 0, 1, 4035, 2057, 34736, 1, 0}, 6371229, 0, 6371229, "", "a radius given beside the code"},
      {32767, {2048, 0, 1, 4035, 2058, 34736, 1, 1}, 0, 6356752, 0, "only on a sphere",
       "a polar radius beside the code"},
      {32767, {2048, 0, 1, 4326}, 0, 0, 0, "only on a sphere", "WGS 84 by its code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 20, 10, ramp(200));
    b.doubles(34264, matrix);
    std::vector<uint32_t> keys = {1, 1, 0, uint32_t(10 + c.figure.size() / 4), 1024, 0, 1, 1};
    keys.insert(keys.end(), c.figure.begin(), c.figure.end());
    const std::vector<uint32_t> lambert = {3072, 0, 1, c.cs, 3075, 0, 1, 8, 3076, 0, 1, 9001, 3078, 34736, 1, 2,
                                           3079, 34736, 1, 3, 3080, 34736, 1, 4, 3081, 34736, 1, 5,
                                           3082, 34736, 1, 6, 3083, 34736, 1, 7};
    keys.insert(keys.end(), lambert.begin(), lambert.end());
    b.ints(34735, 3, keys);
    b.doubles(34736, {c.major, c.minor, 33, 45, -97, 40, 500000, -200000});
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("l.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("l.tif"), img, &warnings), 1);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.nx, 20);
    EXPECT_EQ(dv.ny, 10);
    if (c.radius == 0) {
      EXPECT_EQ(dv.proj, ZOL::Const::MISS);
      continue;
    }
    const EarthPoint first = inverse(-1300000 + 6000, 500000 - 7500, c.radius);
    const EarthPoint last = inverse(-1300000 + 19.5 * 12000, 500000 - 9.5 * 15000, c.radius);
    EXPECT_EQ(dv.proj, DomainVal::LAMB);
    EXPECT_FLOAT_EQ(dv.plat, 40);
    EXPECT_FLOAT_EQ(dv.plon, -97);
    Domain dom;
    dom.set(dv);
    EarthPoint got;
    dom.tran(ZOL::GridPoint(0, 0), got);
    EXPECT_NEAR(got.lat, first.lat, 1e-4);
    EXPECT_NEAR(got.lon, first.lon, 1e-4);
    dom.tran(ZOL::GridPoint(19, 9), got);
    EXPECT_NEAR(got.lat, last.lat, 1e-4);
    EXPECT_NEAR(got.lon, last.lon, 1e-4);
  }
}

// Parameters no projection can have, and planes beyond any number the domain holds, leave the image
// with its size alone.
TEST(TiffFile, ConicParametersOutOfReachAreNotPlaced) {
  struct Case {
    uint32_t trans;              // ProjCoordTransGeoKey
    std::vector<double> values;  // semi-major, semi-minor, parallels 1 and 2, origin longitude and latitude, scale
    double cell;                 // pixel scale, metres
    const char* why;
  };
  const double big = 1e300;
  const Case cases[] = {
      {8, {1e-300, 1e-300, 25, 45, -95, 35, 1}, 1000, "a sphere so small the plane overflows"},
      {8, {6371229, 6371229, 25, 45, big, 35, 1}, 1000, "an origin longitude beyond any turn"},
      {8, {6371229, 6371229, 30, -30, -95, 0, 1}, 1000, "parallels that make no cone"},
      {8, {6371229, 6371229, 25, 45, -95, 35, 1}, big, "cells beyond any plane"},
      {9, {6371229, 6371229, 25, 45, -95, 35, 0}, 1000, "a scale factor of 0"},
      {9, {6371229, 6371229, 25, 45, -95, 90, 1}, 1000, "a cone whose parallel is the pole"},
      {15, {6371229, 6371229, 25, 45, -95, 0, 1}, 1000, "a polar projection true at the equator"},
      {15, {6371229, 6371229, 25, 45, -95, -90, 0.3}, 1000, "a polar scale factor no latitude has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(false, 20, 10, ramp(200));
    b.doubles(33550, {c.cell, c.cell, 0});
    b.doubles(33922, {0, 0, 0, -100000, 50000, 0});
    b.ints(34735, 3, {1, 1, 0, 9, 1024, 0, 1, 1, 2057, 34736, 1, 0, 2058, 34736, 1, 1, 3075, 0, 1, c.trans,
                      3078, 34736, 1, 2, 3079, 34736, 1, 3, 3080, 34736, 1, 4, 3081, 34736, 1, 5, 3092, 34736, 1, 6});
    b.doubles(34736, c.values);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("h.tif"), b.bytes());
    Image img;
    ASSERT_EQ(readTiff(d.file("h.tif"), img), 1);
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, ZOL::Const::MISS);
    EXPECT_EQ(dv.nx, 20);
    EXPECT_EQ(dv.ny, 10);
  }
}

TEST(TiffFile, GeographicTransformationTakesItsOriginAndCellsFromTheMatrix) {
  ZOL_REQUIRE_TOOL("geotifcp");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 37, 23);
  ZOLTest::writeFile(dir.file("t.geo"),
                     "Geotiff_Information:\n Version: 1\n Key_Revision: 1.0\n Tagged_Information:\n"
                     "  ModelTransformationTag (4,4):\n   0.25 0 0 -120\n   0 -0.5 0 55\n   0 0 0 0\n   0 0 0 1\n"
                     "  End_Of_Tags.\n Keyed_Information:\n"
                     "  GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"
                     "  GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
                     "  GeographicTypeGeoKey (Short,1): GCS_WGS_84\n  End_Of_Keys.\n End_Of_Geotiff.\n");
  std::string path = dir.file("t.tif");
  int status = -1;
  ZOLTest::runCapture("geotifcp -g " + dir.file("t.geo") + " " + src + " " + path + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  GdalPlace g = gdalPlace(path);
  ASSERT_TRUE(g.ok);
  Image img;
  ASSERT_EQ(readTiff(path, img), 1);
  DomainVal dv = img.getDomainVal();
  EXPECT_EQ(dv.proj, DomainVal::LATLON);
  EXPECT_FLOAT_EQ(dv.dx, 0.25f);
  EXPECT_FLOAT_EQ(dv.dy, 0.5f);
  EXPECT_NEAR(dv.clat, g.clat, 1e-4);
  EXPECT_NEAR(dv.clon, g.clon, 1e-4);
}

// Files built here: GeoKeys whose values lie elsewhere, raster points, rationals.
TEST(TiffFile, GeoKeysAreTakenOnlyFromTheirDoubles) {
  std::string px = ramp(20 * 10);
  struct Case {
    std::vector<uint32_t> keys;  // after the header
    std::vector<double> doubles;
    float plon;
    const char* why;
  };
  // Model projected (1024 = 1), Mercator (3075 = 7).
  const std::vector<uint32_t> merc = {1024, 0, 1, 1, 3075, 0, 1, 7};
  auto with = [&](std::vector<uint32_t> more) {
    std::vector<uint32_t> k = merc;
    k.insert(k.end(), more.begin(), more.end());
    return k;
  };
  const Case cases[] = {
      {with({3080, 34736, 1, 1}), {0, -80}, -80, "ProjNatOriginLongGeoKey"},
      {with({3088, 34736, 1, 0}), {30}, 30, "ProjCenterLongGeoKey"},
      {with({3080, 34736, 1, 0, 3088, 34736, 1, 1}), {10, 20}, 20, "the centre longitude before the origin"},
      {with({3088, 34736, 1, 5}), {30}, 0, "an index beyond the doubles leaves the key unset"},
      {with({3088, 34737, 1, 0}), {30}, 0, "a value in the ASCII parameters is not a double"},
  };
  for (bool little : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      TiffBuilder b = grey(little, 20, 10, px);
      b.doubles(33550, {50000, 50000, 0});
      b.doubles(33922, {0, 0, 0, -500000, 250000, 0});
      std::vector<uint32_t> dir = {1, 1, 0, uint32_t(c.keys.size() / 4)};
      dir.insert(dir.end(), c.keys.begin(), c.keys.end());
      b.ints(34735, 3, dir);
      b.doubles(34736, c.doubles);
      ZOLTest::TempDir d;
      ZOLTest::writeFile(d.file("k.tif"), b.bytes());
      Image img;
      ASSERT_EQ(readTiff(d.file("k.tif"), img), 1);
      DomainVal dv = img.getDomainVal();
      EXPECT_EQ(dv.proj, DomainVal::MERC);
      EXPECT_FLOAT_EQ(dv.plon, c.plon);
      EXPECT_FLOAT_EQ(dv.dx, 0.5f);
      // The centre lies 500 km west of the first corner, 250 km below it: x = 0, y = 0 on the plane.
      EXPECT_NEAR(dv.clat, 0, 1e-4);
      EXPECT_NEAR(dv.clon, c.plon, 1e-4);
    }
  }
}

TEST(TiffFile, MercatorTransformations) {
  // 20 x 10 cells of 50 km from (-500 km, 250 km): the centre is the plane's origin.
  const std::vector<double> plain = {50000, 0, 0, -500000, 0, -50000, 0, 250000, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<double> sheared = plain;
  sheared[4] = 1000;
  struct Case {
    std::vector<double> matrix;
    uint32_t units;
    int proj;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {plain, 9001, DomainVal::MERC, "", "a transformation in metres"},
      {plain, 9002, ZOL::Const::MISS, "linear units 9002", "feet are not metres"},
      {sheared, 9001, ZOL::Const::MISS, "sheared", "a shear term"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(false, 20, 10, ramp(200));
    b.doubles(34264, c.matrix);
    b.ints(34735, 3, {1, 1, 0, 4, 1024, 0, 1, 1, 3075, 0, 1, 7, 3076, 0, 1, c.units, 3088, 34736, 1, 0});
    b.doubles(34736, {-100});
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("m.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("m.tif"), img, &warnings), 1);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, c.proj);
    EXPECT_EQ(dv.nx, 20);
    if (c.proj != DomainVal::MERC) continue;
    EXPECT_FLOAT_EQ(dv.dx, 0.5f);
    EXPECT_FLOAT_EQ(dv.dy, 0.5f);
    EXPECT_NEAR(dv.clat, 0, 1e-4);
    EXPECT_NEAR(dv.clon, -100, 1e-4);
  }
}

TEST(TiffFile, TiePointsOfPointRastersAndRationalScales) {
  std::string px = ramp(20 * 10);
  struct Case {
    bool point;        // GTRasterTypeGeoKey 2
    bool rational;     // pixel scale given as RATIONAL
    uint32_t den;      // its denominator
    int proj;
    float clat, clon;
    const char* why;
  };
  const Case cases[] = {
      {false, false, 0, DomainVal::LATLON, 49.5f, -99.0f, "the tie point is the image's corner"},
      {true, false, 0, DomainVal::LATLON, 49.505f, -99.005f, "a point raster ties the first pixel's centre"},
      {false, true, 100, DomainVal::LATLON, 49.5f, -99.0f, "a rational scale"},
      {false, true, 0, ZOL::Const::MISS, ZOL::Const::MISS, ZOL::Const::MISS, "a zero denominator places nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 200, 100, ramp(200 * 100));
    if (c.rational)
      b.rationals(33550, {{1, c.den}, {1, c.den}, {0, 1}});
    else
      b.doubles(33550, {0.01, 0.01, 0});
    b.doubles(33922, {0, 0, 0, -100, 50, 0});
    b.ints(34735, 3, {1, 1, 0, 2, 1024, 0, 1, 2, 1025, 0, 1, c.point ? 2u : 1u});
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("p.tif"), b.bytes());
    Image img;
    ASSERT_EQ(readTiff(d.file("p.tif"), img), 1);
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, c.proj);
    EXPECT_NEAR(dv.clat, c.clat, 1e-4);
    EXPECT_NEAR(dv.clon, c.clon, 1e-4);
    EXPECT_EQ(dv.nx, 200);
  }
}

TEST(TiffFile, ImagesThisReaderDoesNotDecodeAreRefused) {
  ZOL_REQUIRE_TOOL("tiffcp");
  ZOLTest::TempDir dir;
  std::string grey8 = makePilImage(dir, 16, 16);
  struct Case {
    std::string path;
    const char* warning;
    const char* why;
  };
  auto cp = [&](const char* options, const char* name) {
    std::string out = dir.file(name);
    int status = -1;
    ZOLTest::runCapture(std::string("tiffcp ") + options + " " + grey8 + " " + out, &status);
    EXPECT_EQ(status, 0) << options;
    return out;
  };
  const Case cases[] = {
      {makePilImage(dir, 16, 16, "RGB"), "samples per pixel", "RGB"},
      {makePilImage(dir, 16, 16, "1"), "1 bits per sample", "bilevel"},
      {makePilImage(dir, 16, 16, "I;16"), "16 bits per sample", "16-bit"},
      {cp("-c lzw", "lzw.tif"), "compression 5", "LZW"},
      {cp("-c zip", "zip.tif"), "compression 8", "Deflate"},
      {cp("-t -w 16 -l 16", "tiled.tif"), "tiled", "tiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    std::string warnings;
    EXPECT_EQ(readTiff(c.path, img, &warnings), 0);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    EXPECT_FALSE(img.validData());
  }
}

TEST(TiffFile, HostileFilesAreRefused) {
  std::string px = ramp(8 * 4);
  struct Case {
    TiffBuilder b;
    const char* warning;
    bool pixels;  // the pixels decoded before the fault stay
    const char* why;
  };
  auto noOffsets = [&] {
    TiffBuilder b(true);
    b.pixels = px;
    b.ints(256, 3, {8});
    b.ints(257, 3, {4});
    b.ints(258, 3, {8});
    return b;
  };
  auto withStrips = [&](std::vector<uint32_t> offs, std::vector<uint32_t> counts) {
    TiffBuilder b(false);
    b.pixels = px;
    b.ints(256, 3, {8});
    b.ints(257, 3, {4});
    b.ints(258, 3, {8});
    b.ints(273, 4, offs);
    if (!counts.empty()) b.ints(279, 4, counts);
    return b;
  };
  auto sized = [&](uint32_t w, uint32_t h) {
    TiffBuilder s(true);
    s.pixels = px;
    s.ints(256, 4, {w});
    s.ints(257, 4, {h});
    s.ints(258, 3, {8});
    s.ints(273, 4, {8});
    return s;
  };
  auto offsetPast = [&] {
    TiffBuilder b(true);
    b.pixels = px;
    b.ints(256, 3, {8});
    b.ints(257, 3, {4});
    b.ints(258, 3, {8});
    b.ints(273, 4, {100000});
    b.ints(279, 4, {32});
    return b;
  };
  auto nearEnd = [&] {
    size_t size = withStrips({8}, {32}).bytes().size();
    return withStrips({uint32_t(size - 10)}, {32});
  };
  auto tinyPackBits = [&] {
    // A repeat run gives at most 128 pixels: two octets cannot make 128 x 128.
    TiffBuilder b = grey(true, 128, 128, std::string("\x81\x05", 2), 32773);
    return b;
  };
  auto cutRun = [&] {
    // Two rows of eight: a repeat run, then a literal run cut after two of its eight octets.
    std::string packed = std::string("\xF9\x05", 2) + std::string("\x07\x01\x02", 3);
    return grey(false, 8, 2, packed, 32773);
  };
  Case cases[] = {
      {noOffsets(), "no strip offsets", false, "no StripOffsets"},
      {withStrips({8, 28}, {16, 16}), "does not follow", false, "a gap between strips"},
      {withStrips({8, 24}, {16, 16, 16}), "byte counts", false, "counts that do not match the offsets"},
      {withStrips({8, 24}, {}), "without byte counts", false, "strips whose extent is not known"},
      {sized(70000, 70000), "70000 x 70000", false, "an absurd size"},
      {sized(0, 4), "0 x 4", false, "no width"},
      {offsetPast(), "0 octets of pixel data cannot hold 32 pixels", false, "strip offset past the end"},
      {cutRun(), "ends after 10 of 16", true, "PackBits cut mid-run"},
      {nearEnd(), "10 octets of pixel data cannot hold 32", false, "a strip that runs past the end of the file"},
      {tinyPackBits(), "2 octets of pixel data cannot hold 16384", false, "PackBits data too short for its size"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("h.tif"), c.b.bytes());
    Image img;
    std::string warnings;
    EXPECT_EQ(readTiff(d.file("h.tif"), img, &warnings), 0);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    EXPECT_EQ(img.validData(), c.pixels);
  }
}

TEST(TiffFile, PackBitsOfLongestRunsFillsItsImage) {
  // Two octets for every 128 pixels: the least data a PackBits image can have.
  TiffBuilder b = grey(true, 128, 2, std::string("\x81\x05\x81\x06", 4), 32773);
  ZOLTest::TempDir d;
  ZOLTest::writeFile(d.file("r.tif"), b.bytes());
  Image img;
  ASSERT_EQ(readTiff(d.file("r.tif"), img), 1);
  EXPECT_EQ(imagePixels(img), std::string(128, '\x05') + std::string(128, '\x06'));
}

TEST(TiffFile, CutPixelsKeepWhatWasDecoded) {
  std::string packed = std::string("\xF9\x05", 2) + std::string("\x07\x01\x02", 3);
  TiffBuilder b = grey(false, 8, 2, packed, 32773);
  ZOLTest::TempDir d;
  ZOLTest::writeFile(d.file("c.tif"), b.bytes());
  Image img;
  EXPECT_EQ(readTiff(d.file("c.tif"), img), 0);
  std::string want = std::string(8, '\x05') + std::string("\x01\x02", 2) + std::string(6, '\0');
  EXPECT_EQ(imagePixels(img), want);
}

TEST(TiffFile, BrokenDirectoriesAreRefused) {
  struct Case {
    std::string bytes;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {"", "Not a TIFF file", "an empty file"},
      {"GIF89a..", "Not a TIFF file", "another format"},
      {std::string("II\x2a\0\xff\xff\0\0", 8), "TIFF directory", "the directory past the end"},
      {std::string("MM\0\x2a\0\0\0\x08\x10\0", 10), "TIFF directory", "a directory of 4096 entries in two octets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("b.tif"), c.bytes);
    Image img;
    std::string warnings;
    EXPECT_EQ(readTiff(d.file("b.tif"), img, &warnings), 0);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  }
}

TEST(TiffFile, TheDirectoryIsListedAtDebugOne) {
  TiffBuilder b = grey(false, 8, 4, ramp(32));
  b.ints(262, 3, {1, 2, 3});
  b.rationals(282, {{72, 1}, {1, 0}});
  b.doubles(33550, {0.5, 0.25, 0});
  b.raw(305, 7, 4, 0x01020304);
  ZOLTest::TempDir d;
  ZOLTest::writeFile(d.file("l.tif"), b.bytes());
  Image img;
  ZOL::Zol::setMessageLevel("debug1");
  std::string out = ZOLTest::captureStdout([&] { readTiff(d.file("l.tif"), img); });
  ZOL::Zol::setMessageLevel(6);
  const char* lines[] = {"TIFF big endian\n", "Num tags: 11\n", "Tag: 305 7 4 16909060\n", "Tag: 256 LONG 1 8\n", "Tag: 258 SHORT 1 8\n",
                         "Tag: 262 SHORT 3:  1,2,3,\n", "Tag: 282 RATIONAL 2:  72.000000,-,\n",
                         "Tag: 33550 DOUBLE 3:  0.500000,0.250000,0.000000,\n", "Height: 4\n", "Width: 8\n"};
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST(TiffFile, OpeningForWritingLeavesTheFileAlone) {
  ZOLTest::TempDir d;
  std::string path = d.file("keep.tif");
  ZOLTest::writeFile(path, "precious");
  TiffFile t;
  EXPECT_EQ(t.open(path.c_str(), FileAttr::WRITE), 0);
  EXPECT_FALSE(t.isOpen());
  Image img;
  EXPECT_EQ(t.write(img), 0) << "there is no TIFF output";
  EXPECT_EQ(t.read(img), 0);
  EXPECT_EQ(ZOLTest::readFile(path), "precious");
}

TEST(TiffFile, ReadThroughTheSatelliteFrontEnd) {
  ZOL_REQUIRE_TOOL("tiffcp");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 21, 9);
  std::string path = dir.file("s.tif");
  ZOLTest::runCapture("tiffcp -c packbits -B " + src + " " + path);
  SatFile s;
  Image img;
  ASSERT_EQ(s.read(path.c_str(), SatFile::TIFF, img), 1);
  EXPECT_EQ(imagePixels(img), pilPixels(src));
  ASSERT_EQ(s.read(path.c_str(), "tiff", img), 1);
  EXPECT_EQ(img.getWidth(), 21);
  EXPECT_EQ(s.getHeader(img), 0) << "TIFF has no header-only read";
}
