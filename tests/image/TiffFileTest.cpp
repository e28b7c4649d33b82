// TIFF files: images written by libtiff's tools and by PIL in both byte orders, raw and PackBits,
// one strip or many, compared with PIL's pixels; GeoTIFFs written by GDAL and geotifcp placed as
// gdalinfo places them; files built here for the cases the tools do not write (values inside the
// entry, GeoKeys that point elsewhere) and for hostile files.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "image/RGB.h"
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

// An image left unplaced: no projection, the domain only the image's size.
void expectSizeAlone(const Image& img, int nx, int ny) {
  DomainVal dv = img.getDomainVal();
  EXPECT_EQ(dv.proj, ZOL::Const::MISS);
  EXPECT_EQ(dv.nx, nx);
  EXPECT_EQ(dv.ny, ny);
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

// gdalinfo's corner coordinates of a georeferenced file, latitude and longitude east of Greenwich
// in degrees, in its order: upper left, lower left, upper right, lower right, centre. Empty when it
// gives none. gdalinfo counts its longitudes from the file's prime meridian, whose longitude its
// description of the system gives in the unit it names.
std::vector<EarthPoint> gdalCorners(const std::string& path) {
  const char* script = R"PY(
import math, re, subprocess, sys
out = subprocess.run(['gdalinfo', sys.argv[1]], capture_output=True, text=True).stdout
pm = re.search(r'PRIMEM\["[^"]*",([-\d.eE+]+),\s*ANGLEUNIT\["[^"]*",([\d.eE+-]+)', out)
meridian = float(pm.group(1)) * float(pm.group(2)) * 180 / math.pi
def deg(d):
    v = int(d[0]) + int(d[1]) / 60 + float(d[2]) / 3600
    return -v if d[3] in 'SW' else v
for name in ('Upper Left', 'Lower Left', 'Upper Right', 'Lower Right', 'Center'):
    line = [l for l in out.splitlines() if l.startswith(name)][0]
    dms = re.findall(r'(\d+)d\s*(\d+)\'\s*([\d.]+)"([NSEW])', line)
    print(deg(dms[1]), deg(dms[0]) + meridian)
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

// Python that reads the first directory of the TIFF named first on its command line: `data` (the
// file's octets), `e` (its byte order for struct) and `tags` (for each SHORT or LONG entry: where its
// values lie, their size, the values).
const std::string kTiffTagsPy = R"PY(
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
e = '<' if data[:2] == b'II' else '>'
ifd = struct.unpack(e + 'I', data[4:8])[0]
n = struct.unpack(e + 'H', data[ifd:ifd + 2])[0]
tags = {}
for i in range(n):
    tag, typ, count, value = struct.unpack(e + 'HHII', data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    size = {3: 2, 4: 4}.get(typ, 0)
    if size:
        at = ifd + 10 + 12 * i if count * size <= 4 else value
        tags[tag] = (at, size, [struct.unpack(e + ('H' if size == 2 else 'I'), data[at + size * k:at + size * (k + 1)])[0]
                                for k in range(count)])
)PY";

// A TIFF put together field by field, for the files the tools never write. Pixel octets start at
// offset 8; the directory follows them, the longer values follow the directory, and the trailer
// ends the file.
class TiffBuilder {
public:
  explicit TiffBuilder(bool little) : little(little) {}
  std::string pixels;
  std::string trailer;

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
    return out + num(0, 4) + tail + trailer;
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

constexpr uint32_t kAtZero = 0xFFFFFFFF;  // a strip offset of 0 itself, as sparse writers give it

// An 8 x 6 grey image in strips of `rows` rows: `stored` lies from offset 8, the trailer after the
// directory ends the file. Offsets count from 8, or from the trailer's start past 1000; kAtZero is
// the offset 0 itself.
std::string stripFile(bool little, const std::string& stored, const std::string& trailer,
                      const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts, uint32_t rows,
                      int compression) {
  auto build = [&](uint32_t trailerAt) {
    TiffBuilder b = grey(little, 8, 6, stored, compression);
    std::vector<uint32_t> at;
    for (uint32_t o : offsets) at.push_back(o == kAtZero ? 0 : o >= 1000 ? trailerAt + o - 1000 : 8 + o);
    b.ints(273, 4, at);
    b.ints(278, 3, {rows});
    b.ints(279, 4, counts);
    b.trailer = trailer;
    return b;
  };
  return build(uint32_t(build(0).bytes().size() - trailer.size())).bytes();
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
      {"-c none -B -f lsb2msb", "fill order 2: every octet stored with its bits reversed"},
      {"-c none -L -r 4 -f lsb2msb", "fill order 2 in strips of four rows"},
      {"-c packbits -B -f lsb2msb", "fill order 2 of PackBits: the stored runs are reversed, not the pixels"},
      {"-c packbits -L -r 4 -f lsb2msb", "fill order 2 of PackBits strips"},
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

// Reads the GeoTIFF at path and expects the pixels want, no warning, and the image's four corners
// and centre where gdalinfo puts them, to within `tolerance` degrees; dv is the image's domain.
void readLikeGdal(const std::string& path, const std::string& want_pixels, DomainVal& dv, double tolerance = 1e-4) {
  std::vector<EarthPoint> want = gdalCorners(path);
  ASSERT_EQ(want.size(), 5u);
  Image img;
  std::string warnings;
  ASSERT_EQ(readTiff(path, img, &warnings), 1);
  EXPECT_EQ(imagePixels(img), want_pixels);
  EXPECT_EQ(warnings, "");
  dv = img.getDomainVal();
  EXPECT_EQ(dv.nx, img.getWidth());
  EXPECT_EQ(dv.ny, img.getHeight());
  std::vector<EarthPoint> got = domainCorners(img);
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].lat, want[i].lat, tolerance);
    EXPECT_NEAR(std::remainder(got[i].lon - want[i].lon, 360.0), 0, tolerance);
  }
}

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
  readLikeGdal(path, pilPixels(src), dv);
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

// Longitudes counted from another prime meridian than Greenwich and coordinates in other angular
// units than degrees, as GDAL writes them (by a registry code, or by the meridian's longitude and the
// unit's code or size): every corner east of Greenwich where gdalinfo puts it, to within 1e-4
// degrees. GDAL gives a projection's parameters in degrees whatever the unit, and the meridian's
// longitude in the unit.
TEST(TiffFile, PrimeMeridiansAndAngularUnitsArePlacedAsGdalPlacesThem) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  auto geographic = [](const std::string& meridian, const std::string& unit) {
    return "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6371229,0]],PRIMEM[" + meridian + "],UNIT[" + unit + "]]";
  };
  auto projected = [&](const std::string& meridian, const std::string& unit, const std::string& projection) {
    return "PROJCS[\"p\"," + geographic(meridian, unit) + "," + projection + ",UNIT[\"metre\",1]]";
  };
  const std::string paris = "\"Paris\",2.33722917", greenwich = "\"Greenwich\",0";
  const std::string degree = "\"degree\",0.0174532925199433", grad = "\"grad\",0.0157079632679489,AUTHORITY[\"EPSG\",\"9105\"]";
  const std::string mil = "\"mil\",0.000981747704246809,AUTHORITY[\"EPSG\",\"9114\"]";
  const std::string radian = "\"radian\",1,AUTHORITY[\"EPSG\",\"9101\"]";
  const std::string second = "\"arc-second\",4.84813681109536E-06,AUTHORITY[\"EPSG\",\"9104\"]";
  const std::string lambert =
      "PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"standard_parallel_1\",25],"
      "PARAMETER[\"standard_parallel_2\",45],PARAMETER[\"latitude_of_origin\",35],PARAMETER[\"central_meridian\",10],"
      "PARAMETER[\"false_easting\",1000],PARAMETER[\"false_northing\",2000]";
  const std::string polar =
      "PROJECTION[\"Polar_Stereographic\"],PARAMETER[\"latitude_of_origin\",60],PARAMETER[\"central_meridian\",-20],"
      "PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]";
  const std::string mercator =
      "PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",1],"
      "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]";
  struct Case {
    std::string srs;
    const char* ullr;
    int proj;
    const char* why;
  };
  const int kLatLon = DomainVal::LATLON;
  const Case cases[] = {
      {"EPSG:4807", "0 55 5 50", kLatLon, "NTF (Paris): grads from the Paris meridian, by the system's code"},
      {"EPSG:4901", "-1 50 4 45", kLatLon, "ATF (Paris): grads from the older Paris meridian"},
      {"EPSG:4806", "-5 45 3 40", kLatLon, "Monte Mario (Rome): degrees from the Rome meridian"},
      {geographic(paris, degree), "-3 51 6 42", kLatLon, "the meridian's longitude in degrees"},
      {geographic(paris, grad), "-3 51 6 42", kLatLon, "the meridian's longitude in grads"},
      {geographic(greenwich, grad), "-10 60 10 40", kLatLon, "grads"},
      {geographic(greenwich, mil), "-100 800 100 700", kLatLon, "mils, by the unit's size"},
      {geographic(greenwich, radian), "-0.2 0.9 0.1 0.7", kLatLon, "radians"},
      {geographic(greenwich, second), "-36000 180000 36000 144000", kLatLon, "arc-seconds"},
      {projected(paris, degree, lambert), "-1500000 700000 1200000 -900000", DomainVal::LAMB,
       "a Lambert cone about a meridian counted from Paris"},
      {projected(paris, grad, lambert), "-1500000 700000 1200000 -900000", DomainVal::LAMB,
       "the cone's parameters in degrees where the unit is the grad"},
      {projected("\"Ferro\",-17.6666666666667", degree, polar), "-4000000 -1000000 3000000 -7000000",
       DomainVal::PSTEREO, "a polar stereographic projection about a meridian counted from Ferro"},
      {projected("\"Rome\",12.4523333333333", degree, mercator), "-1000000 5000000 1000000 3000000", DomainVal::MERC,
       "a Mercator projection about a meridian counted from Rome"},
  };
  std::string src = makePilImage(dir, 37, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DomainVal dv;
    ASSERT_NO_FATAL_FAILURE(placeLikeGdal(dir, src, c.srs, c.ullr, "", dv));
    EXPECT_EQ(dv.proj, c.proj);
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

// Python that rewrites ProjectedCSTypeGeoKey of the GeoTIFF named first on its command line from
// the code given third to the fourth, into the file named second.
const char* kRecodePy = R"PY(
import struct, sys
src, dst, old, new = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = bytearray(open(src, 'rb').read())
e = '<' if data[:2] == b'II' else '>'
ifd = struct.unpack(e + 'I', data[4:8])[0]
n = struct.unpack(e + 'H', data[ifd:ifd + 2])[0]
for i in range(n):
    tag, typ, count, value = struct.unpack(e + 'HHII', data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    if tag != 34735:
        continue
    keys = list(struct.unpack(e + '%dH' % count, data[value:value + 2 * count]))
    for k in range(4, count, 4):
        if keys[k] == 3072 and keys[k + 3] == old:
            keys[k + 3] = new
            data[value:value + 2 * count] = struct.pack(e + '%dH' % count, *keys)
            open(dst, 'wb').write(data)
            sys.exit(0)
sys.exit(1)
)PY";

// Mercator systems named by their registry code alone (the file gives no projection keys), placed
// where gdalinfo places them: the ellipsoidal World Mercator as gdalwarp makes it from a geographic
// image, the web map's spherical Mercator, the registry's other Mercators on WGS 84 and GRS 1980
// (a central meridian, a latitude of true scale, a false easting and northing), and the withdrawn
// codes a file may still carry, which GDAL reads as the codes that replace them. The domain's
// reference latitude is the latitude of true scale with its sign: Mercator 41's is 41 S, though at
// 41 N the corners would lie just as right.
TEST(TiffFile, CodedMercatorSystemsArePlacedAsGdalPlacesThem) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalwarp");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 37, 23);
  std::string geo = dir.file("geo.tif");
  int status = -1;
  ZOLTest::runCapture("gdal_translate -q -a_srs EPSG:4326 -a_ullr -20 60 25 35 " + src + " " + geo, &status);
  ASSERT_EQ(status, 0);
  ZOLTest::writeFile(dir.file("recode.py"), kRecodePy);
  struct Case {
    std::string command;  // makes placed.tif
    int made, recode;     // the code placed.tif has and is then given in its place (0, 0 to keep it)
    bool ellipse;
    float plon;
    float plat;  // the domain's reference latitude
    const char* why;
  };
  const std::string out = dir.file("placed.tif");
  auto warp = [&](const char* code) {
    return "gdalwarp -q -overwrite -t_srs " + std::string(code) + " " + geo + " " + out;
  };
  auto assign = [&](const char* code, const char* ullr) {
    return "gdal_translate -q -a_srs " + std::string(code) + " -a_ullr " + ullr + " " + src + " " + out;
  };
  const Case cases[] = {
      {warp("EPSG:3395"), 0, 0, true, 0, 0, "WGS 84 / World Mercator, warped from a geographic image"},
      {warp("EPSG:3857"), 0, 0, false, 0, 0, "the web map's Mercator: spherical formulas on a sphere of 6378137 m"},
      {assign("EPSG:3857", "-20037508 12000000 -15000000 8000000"), 0, 0, false, 0, 0, "the web map at its western edge"},
      {assign("EPSG:3832", "-1000000 5000000 1000000 3000000"), 0, 0, true, 150, 0, "PDC Mercator about 150 E"},
      {assign("EPSG:3994", "-1000000 -4000000 1500000 -6000000"), 0, 0, true, 100, -41, "Mercator 41: true scale at 41 S"},
      {assign("EPSG:5641", "4000000 9000000 6000000 7500000"), 0, 0, true, -43, -2,
       "Brazil Mercator: GRS 1980, true scale at 2 S, a false easting and northing"},
      {assign("EPSG:3857", "-1000000 5000000 1000000 3000000"), 3857, 3785, false, 0, 0,
       "3785, withdrawn for the web map's 3857"},
      {assign("EPSG:3832", "-1000000 5000000 1000000 3000000"), 3832, 3349, true, 150, 0, "3349, withdrawn for 3832"},
      {assign("EPSG:3994", "-1000000 -4000000 1500000 -6000000"), 3994, 3752, true, 100, -41, "3752, withdrawn for 3994"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture(c.command, &status);
    ASSERT_EQ(status, 0) << c.command;
    std::string path = out;
    if (c.recode) {
      path = dir.file("recoded.tif");
      std::string codes = " " + std::to_string(c.made) + " " + std::to_string(c.recode);
      ZOLTest::runCapture(kPy + " " + dir.file("recode.py") + " " + out + " " + path + codes, &status);
      ASSERT_EQ(status, 0);
    }
    DomainVal dv;
    ASSERT_NO_FATAL_FAILURE(readLikeGdal(path, pilPixels(path), dv));
    EXPECT_EQ(dv.proj, DomainVal::MERC);
    EXPECT_EQ(dv.ellipse, c.ellipse);
    EXPECT_NEAR(dv.plon, c.plon, 1e-6);
    EXPECT_NEAR(dv.plat, c.plat, 1e-6);
  }
}

// A projected system named by a registry code the domain cannot hold exactly (a Mercator on another
// ellipsoid, a transverse Mercator, a Lambert cone, a polar stereographic or equidistant projection)
// leaves the image with its size alone after one warning that names the code; so does a projection
// or a model this reader does not place, as GDAL writes them, the warning naming what the file gives.
TEST(TiffFile, SystemsTheDomainCannotHoldAreNamed) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 20, 10);
  struct Case {
    const char* srs;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {"EPSG:32633", "the projected system 32633 is not placed", "WGS 84 / UTM zone 33N"},
      {"EPSG:3000", "the projected system 3000 is not placed", "Segara / NEIEZ: a Mercator on the Bessel ellipsoid"},
      {"EPSG:3388", "the projected system 3388 is not placed",
       "Pulkovo 1942 / Caspian Sea Mercator: on the Krassowsky ellipsoid"},
      {"EPSG:2154", "the projected system 2154 is not placed", "RGF93 / Lambert-93"},
      {"EPSG:3995", "the projected system 3995 is not placed", "WGS 84 / Arctic Polar Stereographic"},
      {"EPSG:4087", "the projected system 4087 is not placed", "WGS 84 / World Equidistant Cylindrical"},
      {"+proj=tmerc +lon_0=9 +k=0.9996 +datum=WGS84", "coordinate transformation 1 is not placed",
       "a user-defined transverse Mercator"},
      {"+proj=geos +h=35785831 +lon_0=0 +datum=WGS84", "model type 32767 without a projection this reader knows",
       "a geostationary view, which GDAL writes as a user-defined model"},
      {"+proj=geocent +datum=WGS84", "model type 3 without a projection this reader knows", "a geocentric model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("coded.tif");
    int status = -1;
    ZOLTest::runCapture(std::string("gdal_translate -q -a_srs '") + c.srs + "' -a_ullr 100000 5000000 300000 4900000 " +
                            src + " " + path,
                        &status);
    ASSERT_EQ(status, 0);
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(path, img, &warnings), 1);
    EXPECT_EQ(warnings.find(std::string("TIFF: ") + c.warning), 0u) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << "one warning: " << warnings;
    EXPECT_NE(warnings.find(": " + path + "\n"), std::string::npos) << warnings;
    EXPECT_EQ(imagePixels(img), pilPixels(src));
    expectSizeAlone(img, 20, 10);
  }
}

// A Mercator projection is placed on WGS 84 or GRS 1980, named by a code or by axes within a metre
// of the semi-major axis and a hundredth of the inverse flattening (the corners then lie within
// 1e-4 degrees of where gdalinfo puts them, even 170 degrees from the central meridian and at 79
// degrees of latitude), and on a sphere. The domain's Mercator cannot be any other ellipsoid's (on
// the Bessel ellipsoid it would be some 300 m off): the image keeps its size alone after one warning
// that names the ellipsoid, by its registry name and code, or by its axes where the file gives them.
// Files as GDAL writes them from a projection string or a WKT, and as geotifcp writes them from keys
// that name a geographic system, a datum or an ellipsoid alone.
TEST(TiffFile, MercatorIsPlacedOnlyOnTheEllipsoidsTheDomainHolds) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOL_REQUIRE_TOOL("geotifcp");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 37, 23);
  const std::string path = dir.file("merc.tif");
  const std::string wide = "-19000000 15000000 19000000 -15000000";
  auto gdal = [&](const std::string& srs) {
    return "gdal_translate -q -a_srs '" + srs + "' -a_ullr " + wide + " " + src + " " + path;
  };
  // geotifcp's keys: a Mercator about 10 E, a figure of the earth given by the key `figure` alone.
  int made = 0;
  auto keys = [&](const std::string& figure) {
    std::string geo = dir.file("k" + std::to_string(made++) + ".geo");
    ZOLTest::writeFile(geo,
                       "Geotiff_Information:\n Version: 1\n Key_Revision: 1.0\n Tagged_Information:\n"
                       "  ModelTiepointTag (2,3):\n   0 0 0\n   -19000000 15000000 0\n"
                       "  ModelPixelScaleTag (1,3):\n   1000000 1250000 0\n  End_Of_Tags.\n Keyed_Information:\n"
                       "  GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                       "  GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n" +
                           figure +
                           "  ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
                           "  ProjCoordTransGeoKey (Short,1): CT_Mercator\n"
                           "  ProjLinearUnitsGeoKey (Short,1): Linear_Meter\n"
                           "  ProjNatOriginLongGeoKey (Double,1): 10\n"
                           "  ProjScaleAtNatOriginGeoKey (Double,1): 1\n  End_Of_Keys.\n End_Of_Geotiff.\n");
    return "geotifcp -g " + geo + " " + src + " " + path + " 2>/dev/null";
  };
  const std::string bessel_wkt =
      "PROJCS[\"m\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"Bessel 1841\",6377397.155,299.1528128,AUTHORITY[\"EPSG\","
      "\"7004\"]]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_1SP\"],"
      "PARAMETER[\"central_meridian\",110],PARAMETER[\"scale_factor\",0.997],PARAMETER[\"false_easting\",3900000],"
      "PARAMETER[\"false_northing\",900000],UNIT[\"metre\",1]]";
  struct Case {
    std::string command;  // writes path
    const char* on;       // the ellipsoid the warning names; "" where the image is placed
    bool ellipse;         // placed on the ellipsoid, else on a sphere
    const char* why;
    const char* problem = nullptr;  // what the warning says of a figure the file does not give whole
  };
  const Case cases[] = {
      {gdal("+proj=merc +lon_0=106.8 +k=1 +ellps=bessel"),
       "the Bessel 1841 ellipsoid (semi-major axis 6377397.155 m, inverse flattening 299.1528128)", true,
       "Bessel 1841 about the Jakarta meridian, as GDAL writes a user-defined ellipsoid: by its axes"},
      {gdal(bessel_wkt), "the Bessel 1841 ellipsoid (7004)", true,
       "Bessel 1841 by its code beside its axes, with a scale factor of 0.997: one warning, for the ellipsoid"},
      {keys("  GeographicTypeGeoKey (Short,1): GCS_Batavia_Jakarta\n"), "the Bessel 1841 ellipsoid (7004)", true,
       "Batavia (Jakarta) by the geographic system's code alone"},
      {gdal("+proj=merc +lon_0=10 +ellps=clrk66"),
       "the Clarke 1866 ellipsoid (semi-major axis 6378206.4 m, inverse flattening 294.978698213898)", true,
       "Clarke 1866 by its axes"},
      {keys("  GeogGeodeticDatumGeoKey (Short,1): Datum_North_American_Datum_1927\n"),
       "the Clarke 1866 ellipsoid (7008)", true, "NAD27 by the datum's code alone"},
      {gdal("+proj=merc +lon_0=10 +ellps=intl"),
       "the International 1924 ellipsoid (semi-major axis 6378388 m, inverse flattening 297)", true,
       "International 1924 by its axes"},
      {keys("  GeogEllipsoidGeoKey (Short,1): Ellipse_International_1924\n"), "the International 1924 ellipsoid (7022)",
       true, "International 1924 by the ellipsoid's code alone"},
      {gdal("+proj=merc +lon_0=10 +ellps=krass +units=us-ft"),
       "the Krassowsky 1940 ellipsoid (semi-major axis 6378245 m, inverse flattening 298.3)", true,
       "Krassowsky 1940 by its axes, in US survey feet: one warning, for the ellipsoid"},
      {keys("  GeographicTypeGeoKey (Short,1): GCS_Pulkovo_1942\n"), "the Krassowsky 1940 ellipsoid (7024)", true,
       "Pulkovo 1942 by the geographic system's code"},
      {gdal("+proj=merc +lon_0=10 +a=6378000 +rf=300"),
       "an ellipsoid of semi-major axis 6378000 m, inverse flattening 300", true, "a user-defined pair of axes"},
      {gdal("+proj=merc +lon_0=10 +ellps=WGS72"),
       "the WGS 72 ellipsoid (semi-major axis 6378135 m, inverse flattening 298.26)", true,
       "WGS 72: 2 m short of WGS 84's semi-major axis"},
      {gdal("+proj=merc +lon_0=10 +a=6378137 +rf=298.2"),
       "an ellipsoid of semi-major axis 6378137 m, inverse flattening 298.2", true,
       "WGS 84's semi-major axis with another flattening"},
      {gdal("+proj=merc +lon_0=10 +datum=WGS84"), "", true, "WGS 84 by its code beside its axes"},
      {gdal("+proj=merc +lon_0=10 +ellps=GRS80"), "", true, "GRS 1980 by its code beside its axes"},
      {gdal("+proj=merc +lon_0=10 +a=6378137 +rf=298.257222101"), "", true, "GRS 1980 by its axes alone"},
      {gdal("+proj=merc +lon_0=10 +a=6378137.9 +rf=298.25"), "", true,
       "axes 0.9 m and 0.007 from WGS 84's: still within 1e-4 degrees"},
      {keys("  GeographicTypeGeoKey (Short,1): GCS_WGS_84\n"), "", true, "WGS 84 by the geographic system's code"},
      {keys("  GeographicTypeGeoKey (Short,1): GCS_NAD83\n"), "", true, "NAD83, on GRS 1980, by its code"},
      {keys("  GeogEllipsoidGeoKey (Short,1): Ellipse_WGS_84\n"), "", true, "WGS 84 by the ellipsoid's code"},
      {keys("  GeogEllipsoidGeoKey (Short,1): Ellipse_GRS_1980\n"), "", true, "GRS 1980 by the ellipsoid's code"},
      {keys(""), "", true, "no figure of the earth: not placed on a guess", "the file gives no figure of the earth"},
      {gdal("+proj=merc +lon_0=10 +R=6371229"), "", false, "a sphere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    ZOLTest::runCapture(c.command, &status);
    ASSERT_EQ(status, 0) << c.command;
    if (!*c.on && !c.problem) {
      DomainVal dv;
      ASSERT_NO_FATAL_FAILURE(readLikeGdal(path, pilPixels(src), dv));
      EXPECT_EQ(dv.proj, DomainVal::MERC);
      EXPECT_EQ(dv.ellipse, c.ellipse);
      continue;
    }
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(path, img, &warnings), 1);
    if (c.problem)
      EXPECT_EQ(warnings, std::string("TIFF: a Mercator projection is not placed: ") + c.problem + ": " + path + "\n");
    else
      EXPECT_EQ(warnings, std::string("TIFF: a Mercator projection on ") + c.on +
                              " is not placed (only on WGS 84, GRS 1980 or a sphere): " + path + "\n");
    EXPECT_EQ(imagePixels(img), pilPixels(src));
    expectSizeAlone(img, 37, 23);
  }
}

// Figures of the earth the tools do not write: codes the registry has no ellipsoid for here, and a
// semi-major axis alone (the flattening then WGS 84's, or that of the ellipsoid the file names).
TEST(TiffFile, MercatorFiguresNotKnownAreNamed) {
  struct Case {
    std::vector<uint32_t> figure;  // keys; their doubles are the first two values
    std::vector<double> doubles;
    const char* on;  // "" where the image is placed
    const char* why;
    const char* problem = nullptr;  // what the warning says of a figure the file does not give whole
  };
  const Case cases[] = {
      {{2048, 0, 1, 4999}, {}, "geographic system 4999, whose ellipsoid is not known here", "a system not known here"},
      {{2050, 0, 1, 6999}, {}, "datum 6999, whose ellipsoid is not known here", "a datum not known here"},
      {{2056, 0, 1, 7999}, {}, "ellipsoid 7999, not known here", "an ellipsoid not known here"},
      {{2056, 0, 1, 7999, 2057, 34736, 1, 0, 2059, 34736, 1, 1}, {6378137, 298.257223563}, "",
       "an ellipsoid not known here, whose axes are WGS 84's"},
      {{2057, 34736, 1, 0}, {6378206.4}, "", "a semi-major axis alone",
       "the figure of the earth has a semi-major axis of 6378206.4 m but no inverse flattening or semi-minor axis"},
      {{2057, 34736, 1, 0}, {6378137}, "", "WGS 84's semi-major axis alone: no flattening, so no figure",
       "the figure of the earth has a semi-major axis of 6378137 m but no inverse flattening or semi-minor axis"},
      {{2056, 0, 1, 7004, 2057, 34736, 1, 0}, {6378137}, "",
       "WGS 84's semi-major axis beside the Bessel ellipsoid's code",
       "the figure of the earth contradicts itself: the Bessel 1841 ellipsoid (7004) and a semi-major axis of "
       "6378137 m"},
      {{2057, 34736, 1, 0, 2058, 34736, 1, 1}, {6378137, 6356000},
       "an ellipsoid of semi-major axis 6378137 m, semi-minor axis 6356000 m", "a semi-minor axis"},
      {{2057, 34736, 1, 0, 2058, 34736, 1, 1}, {6378137, 6356752.314}, "", "WGS 84's semi-minor axis"},
      {{2057, 34736, 1, 0, 2058, 34736, 1, 1}, {6378137, 6390000},
       "an ellipsoid of semi-major axis 6378137 m, semi-minor axis 6390000 m", "a polar axis longer than the equator's"},
      {{2048, 0, 1, 4326, 2056, 0, 1, 7004}, {}, "the Bessel 1841 ellipsoid (7004)",
       "the ellipsoid's code before the geographic system's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 20, 10, ramp(200));
    b.doubles(33550, {10000, 10000, 0});
    b.doubles(33922, {0, 0, 0, -100000, 500000, 0});
    std::vector<uint32_t> k = {1, 1, 0, uint32_t(3 + c.figure.size() / 4), 1024, 0, 1, 1, 3072, 0, 1, 32767,
                               3075, 0, 1, 7};
    k.insert(k.end(), c.figure.begin(), c.figure.end());
    b.ints(34735, 3, k);
    if (!c.doubles.empty()) b.doubles(34736, c.doubles);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("m.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("m.tif"), img, &warnings), 1);
    DomainVal dv = img.getDomainVal();
    if (!*c.on && !c.problem) {
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(dv.proj, DomainVal::MERC);
      continue;
    }
    if (c.problem)
      EXPECT_EQ(warnings,
                std::string("TIFF: a Mercator projection is not placed: ") + c.problem + ": " + d.file("m.tif") + "\n");
    else
      EXPECT_EQ(warnings, std::string("TIFF: a Mercator projection on ") + c.on +
                              " is not placed (only on WGS 84, GRS 1980 or a sphere): " + d.file("m.tif") + "\n");
    EXPECT_EQ(dv.proj, ZOL::Const::MISS);
    EXPECT_EQ(dv.nx, 20);
  }
}

namespace {

// The keys of a projected system over most of the world, 37 x 23 cells of 1000 km by 1250 km, as
// geotifcp writes them from a key file: `figure` is the figure of the earth's keys, `system` the
// projected system's keys (by default a user-defined Mercator about 10 E).
const std::string kUserMercator =
    "  ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
    "  ProjCoordTransGeoKey (Short,1): CT_Mercator\n"
    "  ProjLinearUnitsGeoKey (Short,1): Linear_Meter\n"
    "  ProjNatOriginLongGeoKey (Double,1): 10\n"
    "  ProjScaleAtNatOriginGeoKey (Double,1): 1\n";

std::string mercatorKeys(const std::string& figure, const std::string& system = kUserMercator) {
  return "Geotiff_Information:\n Version: 1\n Key_Revision: 1.0\n Tagged_Information:\n"
         "  ModelTiepointTag (2,3):\n   0 0 0\n   -19000000 15000000 0\n"
         "  ModelPixelScaleTag (1,3):\n   1000000 1250000 0\n  End_Of_Tags.\n Keyed_Information:\n"
         "  GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
         "  GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n" +
         figure + system + "  End_Of_Keys.\n End_Of_Geotiff.\n";
}

// Writes the GeoTIFF path of PIL's image src with geotifcp from the key file text `keys`.
void writeKeys(const ZOLTest::TempDir& dir, const std::string& src, const std::string& keys, const std::string& path) {
  ZOLTest::writeFile(dir.file("keys.geo"), keys);
  int status = -1;
  ZOLTest::runCapture("geotifcp -g " + dir.file("keys.geo") + " " + src + " " + path + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0) << keys;
}

}  // namespace

// A Mercator is placed only on a figure of the earth the file gives whole, both parameters from the
// keys or from a code of the registry, and agreeing where it gives them twice: the registry's
// spheres by the code of their ellipsoid, datum or geographic system (alone, or with a radius or
// flattening that agrees) are placed on them, every corner within 2e-5 degrees of where gdalinfo
// puts it (gdalinfo prints hundredths of a second). Where the file leaves out a parameter, names a
// code not known here, contradicts itself or gives no number, any place would be a guess (GDAL
// takes the WGS 84 axes for a missing semi-major axis, a sphere for a semi-major axis alone, the
// sphere's radius with a flattening: kilometres from one another): the image keeps its size alone
// after one warning that says what is missing, unknown or contradictory.
TEST(TiffFile, MercatorIsPlacedOnlyOnAFigureGivenWhole) {
  ZOL_REQUIRE_TOOL("geotifcp");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  const std::string src = makePilImage(dir, 37, 23);
  const std::string path = dir.file("merc.tif");
  auto key = [](const char* name, const char* type, const std::string& value) {
    return std::string("  ") + name + " (" + type + ",1): " + value + "\n";
  };
  auto ellipsoid = [&](const std::string& v) { return key("GeogEllipsoidGeoKey", "Short", v); };
  auto datum = [&](const std::string& v) { return key("GeogGeodeticDatumGeoKey", "Short", v); };
  auto system = [&](const std::string& v) { return key("GeographicTypeGeoKey", "Short", v); };
  auto major = [&](const std::string& v) { return key("GeogSemiMajorAxisGeoKey", "Double", v); };
  auto minor = [&](const std::string& v) { return key("GeogSemiMinorAxisGeoKey", "Double", v); };
  auto flattening = [&](const std::string& v) { return key("GeogInvFlatteningGeoKey", "Double", v); };
  const std::string wgs84_rf = "298.257223563", wgs84_b = "6356752.314245";
  const char* kSphere = "sphere";
  const char* kEllipse = "ellipse";
  struct Case {
    std::string figure;   // the figure's keys
    const char* placed;   // kSphere or kEllipse where the image is placed, else the warning
    const char* why;
  };
  const Case cases[] = {
      // Whole figures the domain holds.
      {ellipsoid("Ellipse_Sphere"), kSphere, "the registry's sphere of 6371000 m by its ellipsoid's code"},
      {ellipsoid("Code-7048"), kSphere, "the GRS 1980 authalic sphere of 6371007 m by its ellipsoid's code"},
      {ellipsoid("Code-7059"), kSphere, "the web map's sphere of 6378137 m by its ellipsoid's code"},
      {datum("Code-6035"), kSphere, "the sphere of 6371000 m by its datum's code"},
      {datum("Code-6047"), kSphere, "the GRS 1980 authalic sphere by its datum's code"},
      {datum("Code-6055"), kSphere, "the web map's sphere by its datum's code"},
      {system("Code-4035"), kSphere, "the sphere of 6371000 m by its geographic system's code"},
      {system("Code-4047"), kSphere, "the GRS 1980 authalic sphere by its geographic system's code"},
      {system("Code-4055"), kSphere, "the web map's sphere by its geographic system's code"},
      {ellipsoid("Ellipse_Sphere") + flattening("0"), kSphere, "a sphere's code and a flattening of 0"},
      {ellipsoid("Code-7048") + minor("6371007"), kSphere, "a sphere's code and its own polar radius"},
      {system("Code-4035") + major("6371000"), kSphere, "a sphere's code and its own radius, as GDAL writes it"},
      {ellipsoid("Ellipse_Sphere") + major("6378137") + flattening(wgs84_rf), kEllipse,
       "whole axes beside a sphere's code: GDAL takes the axes"},
      {ellipsoid("Ellipse_WGS_84") + major("6378137"), kEllipse, "WGS 84's code and its own semi-major axis"},
      {ellipsoid("Ellipse_GRS_1980") + flattening(wgs84_rf), kEllipse,
       "GRS 1980's code and WGS 84's flattening, a hundred-thousandth apart"},
      {ellipsoid("User-Defined") + major("6378137") + flattening(wgs84_rf), kEllipse, "a user-defined ellipsoid's axes"},
      {major("6378137") + minor(wgs84_b) + flattening(wgs84_rf), kEllipse, "both second parameters, agreeing"},
      {system("GCS_NAD27") + datum("Datum_WGS84"), kEllipse, "the datum's code before the geographic system's"},
      // Figures the file does not give whole.
      {"", "the file gives no figure of the earth", "no figure at all (GDAL: \"unretrievable - using WGS84\")"},
      {ellipsoid("Ellipse_Sphere") + flattening(wgs84_rf),
       "the figure of the earth contradicts itself: the Sphere (7035), of radius 6371000 m, and an inverse flattening "
       "of 298.257223563",
       "a sphere's ellipsoid code with a flattening"},
      {ellipsoid("Code-7048") + minor(wgs84_b),
       "the figure of the earth contradicts itself: the GRS 1980 Authalic Sphere (7048), of radius 6371007 m, and a "
       "semi-minor axis of 6356752.314245 m",
       "a sphere's ellipsoid code with a polar radius"},
      {system("Code-4035") + flattening(wgs84_rf),
       "the figure of the earth contradicts itself: the Sphere (7035), of radius 6371000 m, and an inverse flattening "
       "of 298.257223563",
       "a sphere's geographic system with a flattening"},
      {system("Code-4047") + minor(wgs84_b),
       "the figure of the earth contradicts itself: the GRS 1980 Authalic Sphere (7048), of radius 6371007 m, and a "
       "semi-minor axis of 6356752.314245 m",
       "a sphere's geographic system with a polar radius"},
      {datum("Code-6035") + flattening(wgs84_rf),
       "the figure of the earth contradicts itself: the Sphere (7035), of radius 6371000 m, and an inverse flattening "
       "of 298.257223563",
       "a sphere's datum with a flattening"},
      {system("Code-4035") + major("6371229"),
       "the figure of the earth contradicts itself: the Sphere (7035), of radius 6371000 m, and a semi-major axis of "
       "6371229 m",
       "a sphere's code with another radius"},
      {ellipsoid("Ellipse_WGS_84") + flattening("0"),
       "the figure of the earth contradicts itself: the WGS 84 ellipsoid (7030) and an inverse flattening of 0",
       "an ellipsoid's code with a sphere's flattening"},
      {system("Code-4124") + flattening(wgs84_rf),
       "the figure of the earth has an inverse flattening of 298.257223563 but no semi-major axis (geographic system "
       "4124, whose ellipsoid is not known here)",
       "a flattening beside a system not known here"},
      {ellipsoid("User-Defined") + major("6378137"),
       "the figure of the earth has a semi-major axis of 6378137 m but no inverse flattening or semi-minor axis (a "
       "user-defined ellipsoid)",
       "a user-defined ellipsoid's semi-major axis alone (GDAL: a sphere)"},
      {system("GCS_WGS_84") + ellipsoid("User-Defined") + major("6378137"),
       "the figure of the earth has a semi-major axis of 6378137 m but no inverse flattening or semi-minor axis (a "
       "user-defined ellipsoid)",
       "a user-defined ellipsoid in WGS 84's system: the system's ellipsoid is not the file's"},
      {system("GCS_WGS_84") + datum("User-Defined"), "the figure of the earth is a user-defined datum without its axes",
       "a user-defined datum in WGS 84's system"},
      {ellipsoid("User-Defined"), "the figure of the earth is a user-defined ellipsoid without its axes",
       "a user-defined ellipsoid without axes"},
      {flattening(wgs84_rf), "the figure of the earth has an inverse flattening of 298.257223563 but no semi-major axis",
       "a flattening alone"},
      {minor(wgs84_b), "the figure of the earth has a semi-minor axis of 6356752.314245 m but no semi-major axis",
       "a polar radius alone"},
      {major("6378137") + minor(wgs84_b) + flattening("300"),
       "the figure of the earth contradicts itself: an inverse flattening of 300 and a semi-minor axis of "
       "6356752.314245 m",
       "a polar radius and a flattening that disagree"},
      {major("-6378137") + flattening(wgs84_rf), "the figure of the earth's semi-major axis of -6378137 m is no length",
       "a negative semi-major axis"},
      {major("6378137") + flattening("0.5"), "the figure of the earth's inverse flattening of 0.5 is none an ellipsoid has",
       "a flattening that leaves no polar axis"},
      {major("nan") + flattening(wgs84_rf), "GeogSemiMajorAxisGeoKey holds nan, no number; the image is not placed",
       "a semi-major axis that is not a number"},
      {major("6378137") + flattening("nan"), "GeogInvFlatteningGeoKey holds nan, no number; the image is not placed",
       "a flattening that is not a number"},
      {system("GCS_WGS_84") + minor("nan"), "GeogSemiMinorAxisGeoKey holds nan, no number; the image is not placed",
       "a polar radius that is not a number beside a code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_NO_FATAL_FAILURE(writeKeys(dir, src, mercatorKeys(c.figure), path));
    if (c.placed == kSphere || c.placed == kEllipse) {
      DomainVal dv;
      ASSERT_NO_FATAL_FAILURE(readLikeGdal(path, pilPixels(src), dv, 2e-5));
      EXPECT_EQ(dv.proj, DomainVal::MERC);
      EXPECT_EQ(dv.ellipse, c.placed == kEllipse);
      continue;
    }
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(path, img, &warnings), 1);
    std::string prefix = std::string(c.placed).find("GeoKey") == std::string::npos
                             ? "TIFF: a Mercator projection is not placed: "
                             : "TIFF: ";
    EXPECT_EQ(warnings, prefix + c.placed + ": " + path + "\n");
    EXPECT_EQ(imagePixels(img), pilPixels(src));
    expectSizeAlone(img, 37, 23);
  }
}

// A projected system named by its registry code keeps the code's own figure of the earth, whatever
// figure keys stand beside it (even keys that hold no number): placed where gdalinfo places the code
// without them. (GDAL itself
// takes a whole figure beside the code, with a warning that it is not the registry's.)
TEST(TiffFile, CodedMercatorKeepsItsOwnFigure) {
  ZOL_REQUIRE_TOOL("geotifcp");
  ZOL_REQUIRE_TOOL("gdalinfo");
  ZOLTest::TempDir dir;
  const std::string src = makePilImage(dir, 37, 23);
  const std::string clean = dir.file("clean.tif"), path = dir.file("merc.tif");
  const std::string figures[] = {
      "  GeogEllipsoidGeoKey (Short,1): Ellipse_Sphere\n  GeogInvFlatteningGeoKey (Double,1): 298.257223563\n",
      "  GeographicTypeGeoKey (Short,1): Code-4124\n",
      "  GeogSemiMajorAxisGeoKey (Double,1): 6378137\n",
      "  GeogSemiMajorAxisGeoKey (Double,1): nan\n  ProjStdParallel2GeoKey (Double,1): nan\n",
      "",
  };
  for (const char* code : {"3395", "5641"}) {
    const std::string system = std::string("  ProjectedCSTypeGeoKey (Short,1): Code-") + code + "\n";
    ASSERT_NO_FATAL_FAILURE(writeKeys(dir, src, mercatorKeys("", system), clean));
    std::vector<EarthPoint> want = gdalCorners(clean);
    ASSERT_EQ(want.size(), 5u);
    for (const std::string& figure : figures) {
      SCOPED_TRACE(std::string(code) + " beside " + figure);
      ASSERT_NO_FATAL_FAILURE(writeKeys(dir, src, mercatorKeys(figure, system), path));
      Image img;
      std::string warnings;
      ASSERT_EQ(readTiff(path, img, &warnings), 1);
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(img.getDomainVal().proj, DomainVal::MERC);
      EXPECT_TRUE(img.getDomainVal().ellipse);
      std::vector<EarthPoint> got = domainCorners(img);
      for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].lat, want[i].lat, 2e-5);
        EXPECT_NEAR(std::remainder(got[i].lon - want[i].lon, 360.0), 0, 2e-5);
      }
    }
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
      {"EPSG:3995", "the projected system 3995 is not placed",
       "a coded projected system, whose parameters the file does not give"},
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
    if (*c.warning) {
      EXPECT_NE(warnings.find(": " + path + "\n"), std::string::npos) << warnings;
    }
    expectSizeAlone(img, 20, 10);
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
      {32767, {2048, 0, 1, 4035, 2057, 34736, 1, 0}, 6371229, 0, 0, "only on a sphere",
       "a radius given beside the code that is not the code's: GDAL makes an ellipsoid of the two"},
      {32767, {2048, 0, 1, 4035, 2057, 34736, 1, 0}, 6371000, 0, 6371000, "",
       "the code's own radius given beside it, as GDAL writes the code"},
      {32767, {2048, 0, 1, 4035, 2058, 34736, 1, 1}, 0, 6356752, 0, "only on a sphere",
       "a polar radius beside the code"},
      {32767, {2050, 0, 1, 6035}, 0, 0, 6371000, "", "the registry's authalic sphere by its datum"},
      {32767, {2056, 0, 1, 7059}, 0, 0, 6378137, "", "the web map's sphere by its ellipsoid"},
      {32767, {2048, 0, 1, 4055, 2059, 34736, 1, 1}, 0, 298.257223563, 0,
       "only on a sphere of a given radius (the figure of the earth contradicts itself: the Popular Visualisation "
       "Sphere (7059), of radius 6378137 m, and an inverse flattening of 298.257223563)",
       "a flattening beside the web map's sphere: the warning says why"},
      {32767, {2057, 34736, 1, 0}, 6371229, 0, 0,
       "only on a sphere of a given radius (the figure of the earth has a semi-major axis of 6371229 m but no "
       "inverse flattening or semi-minor axis)",
       "a radius alone, which could be an ellipsoid's"},
      {32767, {2048, 0, 1, 4326}, 0, 0, 0, "only on a sphere", "WGS 84 by its code"},
      // A sphere's axes may differ by less than a millimetre, either way; 5 mm apart they are an
      // ellipsoid's, which is no sphere (": " ends the warning: no reason beside it).
      {32767, axes, 6371000, 6371000.0005, 6371000, "", "a polar axis half a millimetre longer: a sphere"},
      {32767, axes, 6371000, 6370999.9995, 6371000, "", "a polar axis half a millimetre shorter: a sphere"},
      {32767, axes, 6371000, 6370999.995, 0, "only on a sphere of a given radius: ", "axes 5 mm apart: an ellipsoid"},
      // A radius beside a sphere's code agrees with it within a metre.
      {32767, {2056, 0, 1, 7035, 2057, 34736, 1, 0}, 6371000.9, 0, 6371000.9, "",
       "a radius 0.9 m from the sphere's code"},
      {32767, {2056, 0, 1, 7035, 2057, 34736, 1, 0}, 6371050, 0, 0,
       "only on a sphere of a given radius (the figure of the earth contradicts itself: the Sphere (7035), of radius "
       "6371000 m, and a semi-major axis of 6371050 m)",
       "a radius 50 m from the sphere's code"},
      // The edges of the figure's parameters, each refused with its reason.
      {32767, flattened, 0, 298.257, 0,
       "only on a sphere of a given radius (the figure of the earth's semi-major axis of 0 m is no length)",
       "a semi-major axis of 0"},
      {32767, flattened, 6371229, 1, 0,
       "only on a sphere of a given radius (the figure of the earth's inverse flattening of 1 is none an ellipsoid "
       "has)",
       "an inverse flattening of 1 leaves no polar axis"},
      {32767, flattened, 6371229, -0.005, 0, "only on a sphere of a given radius: ",
       "a negative inverse flattening is a figure (a long polar axis), but no sphere"},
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
    expectSizeAlone(img, 20, 10);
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
  // Model projected (1024 = 1), Mercator (3075 = 7) on the WGS 84 ellipsoid (2056 = 7030).
  const std::vector<uint32_t> merc = {1024, 0, 1, 1, 3075, 0, 1, 7, 2056, 0, 1, 7030};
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

// The keys that say where longitudes are counted from and what unit a geographic model's numbers
// are in, alone and together, against the registry's values: 20 x 10 cells of 0.5 x 0.25 units from
// (10, 50) have their centre at (48.75, 15) units, the meridian's longitude added.
TEST(TiffFile, PrimeMeridianAndAngularUnitKeys) {
  const double paris = 2.33722917, lisbon = -(9 + 7 / 60.0 + 54.862 / 3600), grad = 0.9, mil = 360.0 / 6400;
  struct Case {
    std::vector<uint32_t> keys;  // after the model type; doubles index into `doubles`
    std::vector<double> doubles;
    double unit;      // degrees in one unit, 0 when the image is not placed
    double meridian;  // degrees east of Greenwich
    const char* why;
    const char* warning = "";  // where the image is not placed
  };
  const Case cases[] = {
      {{}, {}, 1, 0, "", "degrees from Greenwich when nothing is said"},
      {{2051, 0, 1, 8903}, {}, 1, paris, "the Paris meridian by its code"},
      {{2051, 0, 1, 8902}, {}, 1, lisbon, "the Lisbon meridian, given in the registry in sexagesimal degrees"},
      {{2051, 0, 1, 8901, 2054, 0, 1, 9105}, {}, grad, 0, "grads from Greenwich"},
      {{2051, 0, 1, 32767, 2054, 0, 1, 9105, 2061, 34736, 1, 0}, {10}, grad, 9,
       "a meridian's longitude in the file's unit"},
      {{2061, 34736, 1, 0}, {-3.5}, 1, -3.5, "a meridian's longitude alone"},
      {{2054, 0, 1, 9114, 2051, 0, 1, 8903}, {}, mil, paris, "mils from the Paris meridian, whose code gives degrees"},
      {{2054, 0, 1, 9101}, {}, 180 / M_PI, 0, "radians"},
      {{2054, 0, 1, 9104}, {}, 1 / 3600.0, 0, "arc-seconds"},
      {{2054, 0, 1, 9109}, {}, 1e-6 * 180 / M_PI, 0, "microradians"},
      {{2054, 0, 1, 32767, 2055, 34736, 1, 0}, {0.001}, 0.001 * 180 / M_PI, 0, "a unit by its size in radians"},
      {{2055, 34736, 1, 0}, {0.001}, 0.001 * 180 / M_PI, 0, "a unit by its size alone, as GDAL writes it"},
      {{2054, 0, 1, 9105, 2055, 34736, 1, 0}, {0.001}, grad, 0, "a unit's code before a size"},
      {{2048, 0, 1, 4807}, {}, grad, paris, "NTF (Paris) by its code: grads from Paris"},
      {{2048, 0, 1, 4807, 2054, 0, 1, 9102}, {}, 1, paris, "a unit given beside the system's code"},
      {{2048, 0, 1, 4807, 2051, 0, 1, 8901}, {}, grad, 0, "a meridian given beside the system's code"},
      {{2048, 0, 1, 4326}, {}, 1, 0, "WGS 84 by its code"},
      {{2054, 0, 1, 9110}, {}, 0, 0, "sexagesimal degrees, which no factor turns into degrees", "angular units 9110"},
      {{2054, 0, 1, 9107}, {}, 0, 0, "degrees, minutes and seconds", "angular units 9107"},
      {{2054, 0, 1, 32767}, {}, 0, 0, "a user-defined unit without its size", "angular units 32767"},
      {{2054, 0, 1, 12345}, {}, 0, 0, "a unit the registry does not have", "angular units 12345"},
      {{2051, 0, 1, 8915}, {}, 0, 0, "a meridian the registry does not have", "prime meridian 8915"},
      {{2051, 0, 1, 32767}, {}, 0, 0, "a user-defined meridian without its longitude", "prime meridian 32767"},
      {{2054, 0, 1, 9110, 2061, 34736, 1, 0}, {2}, 0, 0, "a meridian in a unit not known", "angular units 9110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 20, 10, ramp(200));
    b.doubles(33550, {0.5, 0.25, 0});
    b.doubles(33922, {0, 0, 0, 10, 50, 0});
    std::vector<uint32_t> keys = {1, 1, 0, uint32_t(1 + c.keys.size() / 4), 1024, 0, 1, 2};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    b.ints(34735, 3, keys);
    if (!c.doubles.empty()) b.doubles(34736, c.doubles);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("u.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("u.tif"), img, &warnings), 1);
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.nx, 20);
    EXPECT_EQ(dv.ny, 10);
    if (c.unit == 0) {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
      EXPECT_NE(warnings.find("the image is not placed: " + d.file("u.tif") + "\n"), std::string::npos) << warnings;
      EXPECT_EQ(dv.proj, ZOL::Const::MISS);
      continue;
    }
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(dv.proj, DomainVal::LATLON);
    EXPECT_NEAR(dv.dx, 0.5 * c.unit, 1e-6);
    EXPECT_NEAR(dv.dy, 0.25 * c.unit, 1e-6);
    EXPECT_NEAR(dv.clat, 48.75 * c.unit, 1e-4);
    EXPECT_NEAR(std::remainder(dv.clon - (15 * c.unit + c.meridian), 360.0), 0, 1e-4);
  }
}

// A projection's central meridian is counted from the prime meridian; its parameters are degrees
// whatever the geographic unit, which matters only for a meridian given by its longitude.
TEST(TiffFile, ProjectedMeridiansAreCountedFromThePrimeMeridian) {
  struct Case {
    std::vector<uint32_t> keys;
    std::vector<double> doubles;  // the first is the central meridian
    float plon;                   // MISS when the image is not placed
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {{2051, 0, 1, 8903}, {-80}, float(-80 + 2.33722917), "", "the Paris meridian by its code"},
      {{2054, 0, 1, 9105, 2061, 34736, 1, 1}, {-80, 10}, -71, "", "a meridian in grads; the centre in degrees"},
      {{2054, 0, 1, 9110}, {-80}, -80, "", "a unit not known, which no number is given in"},
      {{2054, 0, 1, 9110, 2061, 34736, 1, 1}, {-80, 10}, ZOL::Const::MISS, "angular units 9110",
       "a meridian in a unit not known"},
      {{2051, 0, 1, 9999}, {-80}, ZOL::Const::MISS, "prime meridian 9999", "a meridian not known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(false, 20, 10, ramp(200));
    b.doubles(33550, {50000, 50000, 0});
    b.doubles(33922, {0, 0, 0, -500000, 250000, 0});
    std::vector<uint32_t> keys = {1, 1, 0, uint32_t(4 + c.keys.size() / 4), 1024, 0, 1, 1, 2056, 0, 1, 7030,
                                  3075, 0, 1, 7, 3088, 34736, 1, 0};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    b.ints(34735, 3, keys);
    b.doubles(34736, c.doubles);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("m.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("m.tif"), img, &warnings), 1);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    DomainVal dv = img.getDomainVal();
    if (c.plon == ZOL::Const::MISS) {
      EXPECT_EQ(dv.proj, ZOL::Const::MISS);
      continue;
    }
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(dv.proj, DomainVal::MERC);
    EXPECT_FLOAT_EQ(dv.plon, c.plon);
    // The plane's origin is the image's centre: on the equator, on the central meridian.
    EXPECT_NEAR(dv.clat, 0, 1e-4);
    EXPECT_NEAR(dv.clon, c.plon, 1e-4);
  }
}

// A key that holds no number (NaN, an infinity) is not taken as absent: in its place a default
// would put the image elsewhere without a word (a false origin of 0, degrees for a unit of unknown
// size, Greenwich for a meridian, a tangent cone for a second parallel, true scale at the pole).
// The image keeps its size alone after one warning that names the key. A key the model does not
// read is no matter.
TEST(TiffFile, KeysThatHoldNoNumberPlaceNothing) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  // 20 x 10 cells from a tie point; the first doubles are the model's own, the last one the case's.
  struct Model {
    std::vector<uint32_t> keys;
    std::vector<double> doubles;
    std::vector<double> scale, tie;
  };
  const Model geographic = {{1024, 0, 1, 2}, {}, {0.5, 0.25, 0}, {0, 0, 0, 10, 50, 0}};
  const Model mercator = {{1024, 0, 1, 1, 2056, 0, 1, 7030, 3075, 0, 1, 7, 3080, 34736, 1, 0},
                          {-80},
                          {50000, 50000, 0},
                          {0, 0, 0, -500000, 250000, 0}};
  const std::vector<uint32_t> sphere = {2057, 34736, 1, 0, 2058, 34736, 1, 0};
  auto conic = [&](uint32_t trans, std::vector<uint32_t> more, std::vector<double> values) {
    Model m = {{1024, 0, 1, 1, 3075, 0, 1, trans}, {6371229}, {50000, 50000, 0}, {0, 0, 0, -500000, 250000, 0}};
    m.keys.insert(m.keys.end(), sphere.begin(), sphere.end());
    for (size_t i = 0; i < more.size(); i += 2) {
      m.keys.insert(m.keys.end(), {more[i], 34736, 1, uint32_t(m.doubles.size())});
      m.doubles.push_back(values[i / 2]);
    }
    return m;
  };
  const Model lambert = conic(8, {3078, 0, 3079, 0, 3084, 0, 3085, 0}, {25, 45, -95, 35});
  const Model polar = conic(15, {3081, 0, 3095, 0}, {90, -105});
  struct Case {
    const Model& model;
    uint32_t key;
    double value;
    const char* warning;  // "" where the image is placed
    const char* why;
  };
  const Case cases[] = {
      {geographic, 2055, nan, "GeogAngularUnitSizeGeoKey holds nan", "a unit of no size: not degrees"},
      {geographic, 2061, nan, "GeogPrimeMeridianLongGeoKey holds nan", "a meridian at no longitude: not Greenwich"},
      {geographic, 2061, -inf, "GeogPrimeMeridianLongGeoKey holds -inf", "a meridian at an infinite longitude"},
      {geographic, 3082, nan, "", "a false easting a geographic model does not read"},
      {mercator, 3082, nan, "ProjFalseEastingGeoKey holds nan", "a Mercator's false easting"},
      {mercator, 3083, inf, "ProjFalseNorthingGeoKey holds inf", "a Mercator's false northing"},
      {mercator, 3088, nan, "ProjCenterLongGeoKey holds nan", "a centre longitude beside the natural origin's"},
      {mercator, 3078, nan, "ProjStdParallel1GeoKey holds nan", "a Mercator's latitude of true scale"},
      {mercator, 2057, inf, "GeogSemiMajorAxisGeoKey holds inf", "a semi-major axis beside the ellipsoid's code"},
      {lambert, 3086, nan, "ProjFalseOriginEastingGeoKey holds nan", "a cone's false origin: not 0"},
      {lambert, 3079, nan, "ProjStdParallel2GeoKey holds nan", "a cone's second parallel: not a tangent cone"},
      {polar, 3092, nan, "ProjScaleAtNatOriginGeoKey holds nan", "the scale at the pole: not 1"},
      {polar, 3082, 0, "", "a polar projection's false easting of 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 20, 10, ramp(200));
    b.doubles(33550, c.model.scale);
    b.doubles(33922, c.model.tie);
    std::vector<uint32_t> keys = c.model.keys;
    std::vector<double> doubles = c.model.doubles;
    keys.insert(keys.end(), {c.key, 34736, 1, uint32_t(doubles.size())});
    doubles.push_back(c.value);
    keys.insert(keys.begin(), {1, 1, 0, uint32_t(keys.size() / 4)});
    b.ints(34735, 3, keys);
    b.doubles(34736, doubles);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("n.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("n.tif"), img, &warnings), 1);
    EXPECT_EQ(imagePixels(img), ramp(200));
    if (!*c.warning) {
      EXPECT_EQ(warnings, "");
      EXPECT_NE(img.getDomainVal().proj, ZOL::Const::MISS);
      continue;
    }
    EXPECT_EQ(warnings, std::string("TIFF: ") + c.warning + ", no number; the image is not placed: " + d.file("n.tif") + "\n");
    expectSizeAlone(img, 20, 10);
  }
}

// A Mercator true to scale at a pole or beyond it is no projection (PROJ refuses it): placed, its
// cells on the ellipsoid would span the earth upside down. The image keeps its size alone after a
// warning, on the sphere as on the ellipsoid; a parallel short of the pole is placed.
TEST(TiffFile, MercatorTrueToScaleAtOrBeyondThePoleIsNotPlaced) {
  struct Case {
    bool sphere;
    double parallel;
    bool placed;
  };
  const Case cases[] = {
      {false, 95, false}, {false, -90, false}, {false, 90, false},  {false, -89.5, true}, {false, 60, true},
      {true, 95, false},  {true, -90, false},  {true, 90, false},   {true, -89.5, true},  {true, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sphere ? "sphere, " : "ellipsoid, ") + std::to_string(c.parallel));
    TiffBuilder b = grey(false, 20, 10, ramp(200));
    b.doubles(33550, {100000, 125000, 0});
    b.doubles(33922, {0, 0, 0, -1000000, 600000, 0});
    // Projected, Mercator, true to scale at the case's parallel, on a sphere by its axes or on WGS 84.
    std::vector<uint32_t> keys = {1, 1, 0, 5, 1024, 0, 1, 1, 2057, 34736, 1, 1, 2058, 34736, 1, 2, 3075, 0, 1, 7,
                                  3078, 34736, 1, 0};
    b.ints(34735, 3, keys);
    b.doubles(34736, {c.parallel, 6378137, c.sphere ? 6378137 : 6356752.314245});
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("p.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("p.tif"), img, &warnings), 1);
    if (c.placed) {
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(img.getDomainVal().proj, DomainVal::MERC);
      continue;
    }
    char text[120];
    snprintf(text, sizeof text, "TIFF: a Mercator projection true to scale at latitude %g is not placed: ", c.parallel);
    EXPECT_EQ(warnings, text + d.file("p.tif") + "\n");
    expectSizeAlone(img, 20, 10);
  }
}

// The domain's cells run east along a row and south down a column. A model whose columns run west
// or whose rows run north (a negative pixel scale, a transformation with a positive y step) cannot
// be held by it: its centre would be right and every pixel mirrored about it. (GDAL itself takes a
// negative y scale as north-up, against the GeoTIFF definition, and says so.) The image keeps its
// size alone after a warning that says which way its cells run.
TEST(TiffFile, RastersRunningWestOrNorthAreNotPlaced) {
  struct Case {
    bool geographic;
    bool matrix;      // a transformation, else a tie point and a pixel scale
    double sx, sy;    // the steps from cell to cell along x and down y, as the file's pixel scale gives them
    const char* way;  // "" where the image is placed
  };
  const Case cases[] = {
      {true, false, 0.5, 0.25, ""},
      {true, false, 0.5, -0.25, "rows run north"},
      {true, false, -0.5, 0.25, "columns run west"},
      {true, false, -0.5, -0.25, "columns run west and rows run north"},
      {true, true, 0.5, 0.25, ""},
      {true, true, 0.5, -0.25, "rows run north"},
      {true, true, -0.5, 0.25, "columns run west"},
      {false, false, 50000, 50000, ""},
      {false, false, 50000, -50000, "rows run north"},
      {false, true, -50000, 50000, "columns run west"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.geographic ? "geographic" : "Mercator") + (c.matrix ? ", matrix " : ", tie point ") +
                 std::to_string(c.sx) + " " + std::to_string(c.sy));
    TiffBuilder b = grey(true, 20, 10, ramp(200));
    double x0 = c.geographic ? -100 : -500000, y0 = c.geographic ? 30 : 250000;
    if (c.matrix) {
      b.doubles(34264, {c.sx, 0, 0, x0, 0, -c.sy, 0, y0, 0, 0, 0, 0, 0, 0, 0, 1});
    } else {
      b.doubles(33550, {c.sx, c.sy, 0});
      b.doubles(33922, {0, 0, 0, x0, y0, 0});
    }
    if (c.geographic)
      b.ints(34735, 3, {1, 1, 0, 1, 1024, 0, 1, 2});
    else
      b.ints(34735, 3, {1, 1, 0, 3, 1024, 0, 1, 1, 2056, 0, 1, 7030, 3075, 0, 1, 7});
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("w.tif"), b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("w.tif"), img, &warnings), 1);
    EXPECT_EQ(imagePixels(img), ramp(200));
    if (!*c.way) {
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(img.getDomainVal().proj, c.geographic ? DomainVal::LATLON : DomainVal::MERC);
      // The first cell's centre half a cell east and south of the corner.
      Domain dom;
      dom.set(img.getDomainVal());
      EarthPoint first;
      dom.tran(ZOL::GridPoint(0, 0), first);
      if (c.geographic) {
        EXPECT_NEAR(first.lat, y0 - c.sy / 2, 1e-4);
        EXPECT_NEAR(first.lon, x0 + c.sx / 2, 1e-4);
      }
      continue;
    }
    EXPECT_EQ(warnings, std::string("TIFF: a raster whose ") + c.way + " is not placed: " + d.file("w.tif") + "\n");
    DomainVal dv = img.getDomainVal();
    EXPECT_EQ(dv.proj, ZOL::Const::MISS);
    EXPECT_EQ(dv.nx, 20);
    EXPECT_EQ(dv.ny, 10);
  }
}

TEST(TiffFile, MercatorTransformations) {
  // 20 x 10 cells of 50 km from (-500 km, 250 km): the centre is the plane's origin.
  const std::vector<double> plain = {50000, 0, 0, -500000, 0, -50000, 0, 250000, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<double> sheared = plain;
  sheared[4] = 1000;
  constexpr uint32_t kNoCode = 0xFFFF;
  struct Case {
    std::vector<double> matrix;
    uint32_t units;
    uint32_t cs;  // ProjectedCSTypeGeoKey, or kNoCode
    int proj;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {plain, 9001, kNoCode, DomainVal::MERC, "", "a transformation in metres"},
      {plain, 9001, 32767, DomainVal::MERC, "", "a system the file says is user-defined"},
      {plain, 9001, 0, DomainVal::MERC, "", "a system the file says is undefined: its keys define it"},
      {plain, 9002, kNoCode, ZOL::Const::MISS, "linear units 9002", "feet are not metres"},
      {sheared, 9001, kNoCode, ZOL::Const::MISS, "sheared", "a shear term"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(false, 20, 10, ramp(200));
    b.doubles(34264, c.matrix);
    std::vector<uint32_t> keys = {1, 1, 0, 5, 1024, 0, 1, 1, 2056, 0, 1, 7030, 3075, 0, 1, 7, 3076, 0, 1, c.units,
                                  3088, 34736, 1, 0};
    if (c.cs != kNoCode) {
      keys[3] = 6;
      keys.insert(keys.end(), {3072, 0, 1, c.cs});
    }
    b.ints(34735, 3, keys);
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
    std::vector<double> tie;  // raster I, J, K and model X, Y, Z
    int proj;
    float clat, clon;
    const char* why;
  };
  const std::vector<double> corner = {0, 0, 0, -100, 50, 0};
  const Case cases[] = {
      {false, false, 0, corner, DomainVal::LATLON, 49.5f, -99.0f, "the tie point is the image's corner"},
      {true, false, 0, corner, DomainVal::LATLON, 49.505f, -99.005f, "a point raster ties the first pixel's centre"},
      {false, true, 100, corner, DomainVal::LATLON, 49.5f, -99.0f, "a rational scale"},
      {false, true, 0, corner, ZOL::Const::MISS, ZOL::Const::MISS, ZOL::Const::MISS, "a zero denominator places nothing"},
      {false, false, 0, {10, 20, 0, -99.9, 49.8, 0}, DomainVal::LATLON, 49.5f, -99.0f,
       "a tie point inside the image: 10 columns east and 20 rows south of the corner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TiffBuilder b = grey(true, 200, 100, ramp(200 * 100));
    if (c.rational)
      b.rationals(33550, {{1, c.den}, {1, c.den}, {0, 1}});
    else
      b.doubles(33550, {0.01, 0.01, 0});
    b.doubles(33922, c.tie);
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

namespace {

// The colours of a palette TIFF's 256 entries as 768 octets (red, green, blue of each): PIL's
// palette, or the colours libtiff's tiff2rgba gives the pixels of each index.
std::string paletteOf(const std::string& path, bool libtiff) {
  const char* script = R"PY(
import subprocess, sys
from PIL import Image
path, libtiff = sys.argv[1], sys.argv[2] == '1'
im = Image.open(path)
if not libtiff:
    sys.stdout.write(bytes(im.getpalette()[:768]).hex())
    sys.exit(0)
subprocess.run(['tiff2rgba', '-c', 'none', path, path + '.rgba.tif'], check=True, capture_output=True)
rgb = Image.open(path + '.rgba.tif').convert('RGB').tobytes()
out = bytearray(768)
seen = set()
for k, i in enumerate(im.tobytes()):
    out[3 * i:3 * i + 3] = rgb[3 * k:3 * k + 3]
    seen.add(i)
assert len(seen) == 256, 'every index among the pixels'
sys.stdout.write(out.hex())
)PY";
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("palette.py"), script);
  int status = -1;
  std::string hex =
      ZOLTest::runCapture(kPy + " " + dir.file("palette.py") + " " + path + (libtiff ? " 1" : " 0"), &status);
  EXPECT_EQ(status, 0) << path;
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string imageColors(const Image& img) {
  std::string out;
  for (int i = 0; i < img.getNumColors(); i++)
    for (float c : {img.getRed(i), img.getGrn(i), img.getBlu(i)}) out.push_back(char(ZOL::RGB::toByte(c)));
  return out;
}

// A 16 x 16 palette image built here: every index once, the colour map given.
TiffBuilder paletteImage(bool little, const std::vector<uint32_t>& map) {
  TiffBuilder b = grey(little, 16, 16, ramp(256));
  b.ints(262, 3, {3});
  if (!map.empty()) b.ints(320, 3, map);
  return b;
}

}  // namespace

// Palette images keep their colour map as PIL and libtiff's tools give its colours: the 16-bit
// intensities' high octets, or the entries themselves where every one is below 256 (libtiff's tools
// take such a map as 8-bit; PIL would make it black).
TEST(TiffFile, PaletteImagesKeepTheirColourMap) {
  ZOL_REQUIRE_TOOL("tiffcp");
  ZOL_REQUIRE_TOOL("tiff2rgba");
  ZOLTest::TempDir dir;
  std::string pil = dir.file("pil.tif");
  int status = -1;
  ZOLTest::runCapture(kPy + " -c \"from PIL import Image; im = Image.frombytes('P', (21, 13), bytes((x * 37 + 5) % 256 "
                            "for x in range(273))); im.putpalette(bytes((i * 7 + j * 91) % 256 for i in range(256) "
                            "for j in range(3))); im.save('" + pil + "')\"",
                      &status);
  ASSERT_EQ(status, 0);
  auto cp = [&](const char* options, const char* name) {
    std::string out = dir.file(name);
    ZOLTest::runCapture(std::string("tiffcp ") + options + " " + pil + " " + out, &status);
    EXPECT_EQ(status, 0) << options;
    return out;
  };
  auto built = [&](const TiffBuilder& b, const char* name) {
    std::string out = dir.file(name);
    EXPECT_TRUE(ZOLTest::writeFile(out, b.bytes()));
    return out;
  };
  // 16-bit intensities whose low octets are not their high ones, so that no rounding of the whole
  // intensity gives the high octet: 0xFF00 is 255, 0x80FF 128, 0x00FF 0.
  std::vector<uint32_t> wide(768);
  for (uint32_t i = 0; i < 768; i++) wide[i] = (i * 0x707 + 0x80) & 0xFFFF;
  wide[0] = 0xFF00;
  wide[1] = 0x80FF;
  wide[2] = 0x00FF;
  std::vector<uint32_t> narrow(768);
  for (uint32_t i = 0; i < 768; i++) narrow[i] = (i * 7) % 256;
  struct Case {
    std::string path;
    bool libtiff;  // the truth: libtiff's colours, else PIL's palette
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {pil, false, "", "PIL's own palette file"},
      {cp("-c packbits -B", "pb.tif"), false, "", "big-endian PackBits"},
      {cp("-c none -L -r 3", "strips.tif"), true, "", "strips of three rows, as libtiff shows them"},
      {built(paletteImage(true, wide), "wide.tif"), false, "", "16-bit intensities, as PIL takes them"},
      {built(paletteImage(false, wide), "wide2.tif"), true, "", "16-bit intensities, as libtiff's tools take them"},
      {built(paletteImage(true, narrow), "narrow.tif"), true, "TIFF: a colour map of 8-bit entries is taken as such",
       "a map of 8-bit entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(c.path, img, &warnings), 1) << warnings;
    EXPECT_EQ(warnings, *c.warning ? std::string(c.warning) + ": " + c.path + "\n" : "");
    EXPECT_EQ(imagePixels(img), pilPixels(c.path)) << "the pixels are the indices";
    EXPECT_EQ(img.getColorType(), 1);
    EXPECT_EQ(img.getNumColors(), 256);
    EXPECT_EQ(imageColors(img), paletteOf(c.path, c.libtiff));
  }
}

// A colour map this reader cannot use leaves the indices as grey levels, after a warning; a grey
// image's colour map is not its colours.
TEST(TiffFile, ColourMapsThatCannotBeUsed) {
  std::vector<uint32_t> small(48, 0x8000);
  struct Case {
    TiffBuilder b;
    const char* warning;
    const char* why;
  };
  TiffBuilder greyWithMap = grey(true, 16, 16, ramp(256));
  greyWithMap.ints(262, 3, {1});
  greyWithMap.ints(320, 3, std::vector<uint32_t>(768, 0xFF00));
  TiffBuilder doubles = paletteImage(true, {});
  doubles.doubles(320, std::vector<double>(768, 1.0));
  const Case cases[] = {
      {paletteImage(true, {}), "TIFF: a palette image without its colour map reads as grey levels", "no colour map"},
      {paletteImage(false, small), "TIFF: a colour map of 48 values, not 768, is not used", "a map of 16 entries"},
      {doubles, "TIFF: a colour map of field type 12 is not used", "a map of doubles"},
      {greyWithMap, "", "a grey image with a colour map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("m.tif"), c.b.bytes());
    Image img;
    std::string warnings;
    ASSERT_EQ(readTiff(d.file("m.tif"), img, &warnings), 1) << warnings;
    EXPECT_EQ(warnings, *c.warning ? std::string(c.warning) + ": " + d.file("m.tif") + "\n" : "");
    EXPECT_EQ(imagePixels(img), ramp(256));
    EXPECT_EQ(img.getNumColors(), 0);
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
  // A 16 x 16 grey image built here with one more SHORT tag.
  auto built = [&](int tag, uint32_t value, const char* name) {
    TiffBuilder b = grey(true, 16, 16, ramp(256));
    b.ints(tag, 3, {value});
    std::string out = dir.file(name);
    EXPECT_TRUE(ZOLTest::writeFile(out, b.bytes()));
    return out;
  };
  auto gdal = [&](const char* options, const char* name) {
    std::string out = dir.file(name);
    int status = -1;
    ZOLTest::runCapture(std::string("gdal_translate -q ") + options + " " + grey8 + " " + out, &status);
    EXPECT_EQ(status, 0) << options;
    return out;
  };
  std::vector<Case> cases = {
      {built(339, 2, "signed.tif"), "samples of format 2 (signed integers)", "8-bit signed samples"},
      {built(339, 3, "float8.tif"), "samples of format 3 (floating point)", "a floating-point format of 8 bits"},
      {built(339, 4, "void.tif"), "samples of format 4 (undefined)", "samples of no defined format"},
      {built(339, 0, "format0.tif"), "samples of format 0 (unknown)", "a format TIFF does not define"},
      {built(266, 3, "fill3.tif"), "fill order 3 is not read", "a fill order TIFF does not define"},
      {built(266, 0, "fill0.tif"), "fill order 0 is not read", "fill order 0"},
      {makePilImage(dir, 16, 16, "RGB"), "samples per pixel", "RGB"},
      {makePilImage(dir, 16, 16, "1"), "1 bits per sample", "bilevel"},
      {makePilImage(dir, 16, 16, "I;16"), "16 bits per sample", "16-bit"},
      {cp("-c lzw", "lzw.tif"), "compression 5", "LZW"},
      {cp("-c zip", "zip.tif"), "compression 8", "Deflate"},
      {cp("-t -w 16 -l 16", "tiled.tif"), "tiled", "tiles"},
  };
  if (ZOLTest::haveTool("gdal_translate")) {
    cases.push_back({gdal("-co PIXELTYPE=SIGNEDBYTE", "int8.tif"), "samples of format 2 (signed integers) are not read",
                     "8-bit signed samples, as GDAL writes them"});
    cases.push_back(
        {gdal("-ot Float32", "float.tif"), "samples of format 3 (floating point)", "floating-point samples"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image img;
    std::string warnings;
    EXPECT_EQ(readTiff(c.path, img, &warnings), 0);
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(": " + c.path + "\n"), std::string::npos) << "the file is named: " << warnings;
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
  auto pastEnd = [&] {
    // Two PackBits strips of a row each; the second lies after the directory and claims more
    // octets than the file holds, and those there give one of its eight pixels.
    TiffBuilder b = grey(false, 8, 2, std::string("\xF9\x05", 2), 32773);
    b.ints(273, 4, {8, 0});
    b.ints(279, 4, {2, 100});
    uint32_t end = uint32_t(b.bytes().size());
    b = grey(false, 8, 2, std::string("\xF9\x05", 2), 32773);
    b.ints(273, 4, {8, end});
    b.ints(279, 4, {2, 100});
    b.trailer = std::string("\x00\x06", 2);
    return b;
  };
  auto fewStrips = [&] {
    TiffBuilder b = withStrips({8}, {16});
    b.ints(278, 3, {2});
    return b;
  };
  Case cases[] = {
      {noOffsets(), "no strip offsets", false, "no StripOffsets"},
      {withStrips({8, 28}, {16, 16}), "strip 1 lies over the header or the directory", false,
       "a strip over the directory, which follows the pixels"},
      {withStrips({8, 4}, {16, 16}), "strip 1 lies over the header or the directory", false, "a strip over the header"},
      {pastEnd(), "strip 1 runs past the end of the file", true,
       "a strip that runs past the end, after the directory, without the octets of its pixels"},
      {fewStrips(), "4 rows in strips of 2 rows need 2 strips, the file gives 1", false,
       "fewer strips than the rows need"},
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
    EXPECT_NE(warnings.find(": " + d.file("h.tif") + "\n"), std::string::npos) << "the file is named: " << warnings;
    EXPECT_EQ(img.validData(), c.pixels);
  }
}

// Strips lie where their writer put them: in any order, with gaps between them, before or after
// the directory; each is read at its own offset and their pixels follow each other in the image.
TEST(TiffFile, StripsInAnyOrderAreReadAtTheirOwnOffsets) {
  // An 8 x 6 image in three strips of two rows.
  const std::string px = ramp(48);
  const std::string s0 = px.substr(0, 16), s1 = px.substr(16, 16), s2 = px.substr(32, 16);
  const std::string gap = "gap!";
  // The same image in PackBits: each strip two rows of one repeated value.
  const std::string p0("\xF1\x01", 2), p1("\xF1\x02", 2), p2("\xF1\x03", 2);
  const std::string packedPx = std::string(16, '\x01') + std::string(16, '\x02') + std::string(16, '\x03');
  struct Case {
    std::string stored;  // the octets from offset 8
    std::string trailer;  // the octets after the directory
    std::vector<uint32_t> offsets;  // from offset 8, or from the trailer's start past 1000
    std::vector<uint32_t> counts;
    int compression;
    std::string want;
    const char* why;
  };
  // The offsets are in image order; the octets lie in the order `stored` shows.
  const Case cases[] = {
      {s2 + s0 + s1, "", {16, 32, 0}, {16, 16, 16}, 1, px, "the last strip first"},
      {s0 + gap + s1 + gap + s2, "", {0, 20, 40}, {16, 16, 16}, 1, px, "gaps between the strips"},
      {s0 + s2, s1, {0, 1000, 16}, {16, 16, 16}, 1, px, "a strip after the directory"},
      {p2 + p1 + p0, "", {4, 2, 0}, {2, 2, 2}, 32773, packedPx, "PackBits strips backwards"},
  };
  for (bool little : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      SCOPED_TRACE(little ? "II" : "MM");
      ZOLTest::TempDir d;
      ASSERT_TRUE(ZOLTest::writeFile(d.file("s.tif"), stripFile(little, c.stored, c.trailer, c.offsets, c.counts, 2,
                                                                 c.compression)));
      Image img;
      std::string warnings;
      EXPECT_EQ(readTiff(d.file("s.tif"), img, &warnings), 1) << warnings;
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(imagePixels(img), c.want);
    }
  }
}

// Strips as libtiff-era writers leave them: an empty strip (offset 0, no octets) stands for rows of
// zeros, strips may share octets, a last strip may claim more octets than the file has left, and a
// strip may carry octets after its pixels. The image is whole when every pixel is in the file; each
// oddity is named once for the file.
TEST(TiffFile, EmptySharedOverlongAndPaddedStripsAreRead) {
  // An 8 x 6 image in three strips of two rows, and the same in PackBits (each strip two rows of one
  // repeated value).
  const std::string px = ramp(48);
  const std::string s0 = px.substr(0, 16), s1 = px.substr(16, 16), s2 = px.substr(32, 16), zeros(16, '\0');
  const std::string p0("\xF1\x01", 2), p1("\xF1\x02", 2), p2("\xF1\x03", 2);
  const std::string q0(16, '\x01'), q1(16, '\x02'), q2(16, '\x03');
  struct Case {
    std::string stored;             // the octets from offset 8
    std::string trailer;            // the octets after the directory, the end of the file
    std::vector<uint32_t> offsets;  // from offset 8, or from the trailer's start past 1000
    std::vector<uint32_t> counts;
    uint32_t rows;  // RowsPerStrip
    int compression;
    std::string want;
    std::vector<const char*> warnings;  // each the text of one warning line
    const char* why;
  };
  const char* kOneEmpty = "1 of 3 strips hold no octets: their rows read as zeros (the first: strip 1)";
  const Case cases[] = {
      {px + "PADDING!", "", {0}, {56}, 6, 1, px, {}, "one strip of 48 pixels and 8 octets of padding after them"},
      {s0 + "PAD!" + s1 + "PAD!" + s2, "", {0, 20, 40}, {20, 20, 16}, 2, 1, px, {},
       "padding after each strip's pixels is not taken as the next rows"},
      {s0 + s2, "", {0, kAtZero, 16}, {16, 0, 16}, 2, 1, s0 + zeros + s2, {kOneEmpty},
       "an empty strip at offset 0, as GDAL's sparse files have it"},
      {p0 + p2, "", {0, kAtZero, 2}, {2, 0, 2}, 2, 32773, q0 + zeros + q2, {kOneEmpty}, "an empty PackBits strip"},
      {s0 + s2, "", {0, 16, 16}, {16, 0, 16}, 2, 1, s0 + zeros + s2, {kOneEmpty},
       "an empty strip whose offset points at another strip"},
      {s0 + s1, "", {0, 16, 0}, {16, 16, 16}, 2, 1, s0 + s1 + s0, {"strips 0 and 2 share octets"},
       "the first and last strips stored once"},
      {p0 + p1, "", {0, 2, 0}, {2, 2, 2}, 2, 32773, q0 + q1 + q0, {"strips 0 and 2 share octets"},
       "PackBits strips stored once"},
      {px.substr(0, 40), "", {0, 8, 24}, {16, 16, 16}, 2, 1, px.substr(0, 16) + px.substr(8, 16) + px.substr(24, 16),
       {"strips 0 and 1 share octets"}, "strips over part of each other"},
      {px.substr(0, 32), "", {16, 0, 8}, {16, 16, 16}, 2, 1, px.substr(16, 16) + px.substr(0, 16) + px.substr(8, 16),
       {"strips 1 and 2 share octets"}, "strips over each other out of order: the first pair in the file named"},
      {s0 + s1, s2, {0, 16, 1000}, {16, 16, 400}, 2, 1, px, {"strip 2 runs past the end of the file"},
       "a last strip whose byte count runs past the end, every pixel there"},
      {p0 + p1, p2, {0, 2, 1000}, {2, 2, 100}, 2, 32773, q0 + q1 + q2, {"strip 2 runs past the end of the file"},
       "a last PackBits strip that runs past the end, its runs all there"},
      {"", s0, {1000, kAtZero, 1000}, {400, 0, 400}, 2, 1, s0 + zeros + s0,
       {kOneEmpty, "strips 0 and 2 share octets", "strip 0 runs past the end of the file"},
       "every oddity at once, each named once"},
  };
  for (bool little : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      SCOPED_TRACE(little ? "II" : "MM");
      ZOLTest::TempDir d;
      ASSERT_TRUE(ZOLTest::writeFile(d.file("s.tif"), stripFile(little, c.stored, c.trailer, c.offsets, c.counts, c.rows,
                                                                 c.compression)));
      Image img;
      std::string warnings;
      EXPECT_EQ(readTiff(d.file("s.tif"), img, &warnings), 1) << warnings;
      EXPECT_EQ(imagePixels(img), c.want);
      std::string lines;
      for (const char* w : c.warnings) lines += std::string("TIFF: ") + w + ": " + d.file("s.tif") + "\n";
      std::vector<std::string> got, expected;
      std::istringstream gs(warnings), es(lines);
      for (std::string l; std::getline(gs, l);) got.push_back(l);
      for (std::string l; std::getline(es, l);) expected.push_back(l);
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(got, expected) << "each oddity named once, with the file";
    }
  }
}

// RowsPerStrip as writers leave it: absent (the rows shared out evenly among the strips, the last
// strip taking what is left), 0 (as if absent), larger than the image; strips past the image's last
// row (a writer's spare ones) hold none of its pixels, whatever their octets.
TEST(TiffFile, RowsPerStripAsWritersLeaveIt) {
  constexpr uint32_t kNoTag = 0xFFFFFFFE;
  struct Case {
    int height;  // of an image 8 pixels wide
    uint32_t rows;  // RowsPerStrip, or kNoTag
    std::vector<uint32_t> counts;  // the strips' octets, one after another from offset 8
    int compression;
    std::string stored;
    std::string want;
    const char* why;
  };
  const std::string px5 = ramp(40), px6 = ramp(48), spare(16, 'X');
  const std::string p0("\xF1\x01", 2), p1("\xF1\x02", 2), p2("\xF1\x03", 2), pSpare("\xF1\x09", 2);
  const std::string q = std::string(16, '\x01') + std::string(16, '\x02') + std::string(16, '\x03');
  const Case cases[] = {
      {5, kNoTag, {24, 16}, 1, px5, px5, "no RowsPerStrip, 5 rows in 2 strips: 3 rows, then 2"},
      {5, 0, {24, 16}, 1, px5, px5, "RowsPerStrip 0 is no RowsPerStrip"},
      {6, 0, {48}, 1, px6, px6, "RowsPerStrip 0, one strip: the whole image"},
      {6, 0xFFFFFFFF, {48}, 1, px6, px6, "RowsPerStrip 2^32 - 1, the whole image in one strip"},
      {6, 2, {16, 16, 16, 16}, 1, px6 + spare, px6, "a spare strip of other octets after the last row"},
      {6, 2, {2, 2, 2, 2}, 32773, p0 + p1 + p2 + pSpare, q, "a spare PackBits strip after the last row"},
      {5, 2, {16, 16, 8, 16}, 1, px5 + spare, px5, "a spare strip after a last strip of one row"},
  };
  for (bool little : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      SCOPED_TRACE(little ? "II" : "MM");
      TiffBuilder b = grey(little, 8, c.height, c.stored, c.compression);
      std::vector<uint32_t> offsets;
      uint32_t at = 8;
      for (uint32_t n : c.counts) {
        offsets.push_back(at);
        at += n;
      }
      b.ints(273, 4, offsets);
      b.ints(279, 4, c.counts);
      if (c.rows != kNoTag) b.ints(278, 4, {c.rows});
      ZOLTest::TempDir d;
      ASSERT_TRUE(ZOLTest::writeFile(d.file("r.tif"), b.bytes()));
      Image img;
      std::string warnings;
      EXPECT_EQ(readTiff(d.file("r.tif"), img, &warnings), 1) << warnings;
      EXPECT_EQ(warnings, "");
      EXPECT_EQ(imagePixels(img), c.want);
    }
  }
}

// GDAL's sparse files (SPARSE_OK): strips of zeros are not written, their offset and byte count 0.
// GDAL itself reads them back as zeros: its dense copy, read by PIL, is the truth; the strips' entries
// as the file holds them come from the directory. The same file with its last strip's byte count
// raised past the end of the file still holds every pixel.
TEST(TiffFile, GdalSparseFilesGiveGdalsPixels) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOLTest::TempDir dir;
  // 40 x 30 in six strips of five rows; strips 1 and 3 all zero.
  std::string src = dir.file("src.tif");
  int status = -1;
  ZOLTest::runCapture(kPy + " -c \"from PIL import Image; Image.frombytes('L', (40, 30), bytes(0 if y // 5 in (1, 3) "
                            "else (x * 7 + y * 13) % 255 + 1 for y in range(30) for x in range(40))).save('" + src + "')\"",
                      &status);
  ASSERT_EQ(status, 0);
  // The strips' offsets and byte counts; with a second name, a copy whose last byte count runs 200
  // octets past the end of the file (its strip ending the file).
  const std::string script = kTiffTagsPy + R"PY(
offs, (cntAt, cntSize, counts) = tags[273][2], tags[279]
print(' '.join(map(str, offs)), '/', ' '.join(map(str, counts)))
if len(sys.argv) > 2:
    assert offs[-1] + counts[-1] == len(data)
    at = cntAt + cntSize * (len(counts) - 1)
    data[at:at + cntSize] = struct.pack(e + ('H' if cntSize == 2 else 'I'), counts[-1] + 200)
    open(sys.argv[2], 'wb').write(data)
)PY";
  ZOLTest::writeFile(dir.file("strips.py"), script);
  std::string want = pilPixels(src);
  for (const char* order : {"LITTLE", "BIG"}) {
    for (const char* compress : {"NONE", "PACKBITS"}) {
      SCOPED_TRACE(std::string(order) + " " + compress);
      std::string sparse = dir.file("sparse.tif"), dense = dir.file("dense.tif"), longer = dir.file("longer.tif");
      ZOLTest::runCapture(std::string("gdal_translate -q -co SPARSE_OK=TRUE -co BLOCKYSIZE=5 -co ENDIANNESS=") + order +
                              " -co COMPRESS=" + compress + " " + src + " " + sparse,
                          &status);
      ASSERT_EQ(status, 0);
      ZOLTest::runCapture("gdal_translate -q " + sparse + " " + dense, &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(pilPixels(dense), want) << "GDAL reads its empty strips as zeros";
      std::string entries = ZOLTest::runCapture(kPy + " " + dir.file("strips.py") + " " + sparse + " " + longer, &status);
      ASSERT_EQ(status, 0);
      std::istringstream in(entries);
      std::vector<std::string> offs(6), counts(6);
      std::string slash;
      for (auto& o : offs) in >> o;
      in >> slash;
      for (auto& c : counts) in >> c;
      EXPECT_TRUE(offs[1] == "0" && offs[3] == "0" && counts[1] == "0" && counts[3] == "0") << entries;
      EXPECT_TRUE(offs[0] != "0" && counts[5] != "0") << entries;

      Image img;
      std::string warnings;
      EXPECT_EQ(readTiff(sparse, img, &warnings), 1) << warnings;
      EXPECT_EQ(imagePixels(img), want);
      EXPECT_EQ(warnings, "TIFF: 2 of 6 strips hold no octets: their rows read as zeros (the first: strip 1): " + sparse + "\n");

      Image img2;
      EXPECT_EQ(readTiff(longer, img2, &warnings), 1) << warnings;
      EXPECT_EQ(imagePixels(img2), want);
      EXPECT_NE(warnings.find("TIFF: strip 5 runs past the end of the file: " + longer + "\n"), std::string::npos)
          << warnings;
      EXPECT_EQ(warnings.find("ends after"), std::string::npos) << warnings;
    }
  }
}

// GDAL's uncompressed output in many strips, its strips then stored backwards in the file (as a
// writer that flushes its strips out of order leaves them): the pixels PIL reads from it.
TEST(TiffFile, GdalStripsStoredBackwardsGivePilsPixels) {
  ZOL_REQUIRE_TOOL("gdal_translate");
  ZOLTest::TempDir dir;
  std::string src = makePilImage(dir, 53, 31);
  std::string made = dir.file("gdal.tif"), path = dir.file("backwards.tif");
  int status = -1;
  ZOLTest::runCapture("gdal_translate -q -co COMPRESS=NONE -co BLOCKYSIZE=3 " + src + " " + made, &status);
  ASSERT_EQ(status, 0);
  // Moves the strips' octets into the reverse order and mends the offsets in place.
  const std::string script = kTiffTagsPy + R"PY(
offAt, offSize, offs = tags[273]
counts = tags[279][2]
assert offSize == 4 and len(offs) > 5 and offs == sorted(offs)
start, end = offs[0], offs[-1] + counts[-1]
assert offAt + 4 * len(offs) <= start
blobs = [bytes(data[o:o + c]) for o, c in zip(offs, counts)]
pos = start
moved = [0] * len(blobs)
for k in reversed(range(len(blobs))):
    moved[k] = pos
    data[pos:pos + counts[k]] = blobs[k]
    pos += counts[k]
for k, o in enumerate(moved):
    data[offAt + 4 * k:offAt + 4 * k + 4] = struct.pack(e + 'I', o)
open(sys.argv[2], 'wb').write(data)
print(len(offs), moved == sorted(moved, reverse=True))
)PY";
  ZOLTest::writeFile(dir.file("backwards.py"), script);
  std::string said = ZOLTest::runCapture(kPy + " " + dir.file("backwards.py") + " " + made + " " + path, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(said, "11 True\n") << "eleven strips of three rows, stored backwards";
  std::string want = pilPixels(src);
  ASSERT_EQ(pilPixels(path), want);
  Image img;
  std::string warnings;
  ASSERT_EQ(readTiff(path, img, &warnings), 1) << warnings;
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(imagePixels(img), want);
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

// Files that are no TIFF this reader reads, each refused with a warning that names the file.
TEST(TiffFile, BrokenDirectoriesAreRefused) {
  ZOL_REQUIRE_TOOL("tiffcp");
  ZOLTest::TempDir dir;
  // libtiff's own BigTIFF, little-endian.
  std::string src = makePilImage(dir, 16, 16), big = dir.file("big.tif");
  int status = -1;
  ZOLTest::runCapture("tiffcp -8 " + src + " " + big, &status);
  ASSERT_EQ(status, 0);
  struct Case {
    std::string bytes;
    const char* warning;  // the file's name follows it
    const char* why;
  };
  const Case cases[] = {
      {"", "Not a TIFF file: ", "an empty file"},
      {"GIF89a..", "Not a TIFF file: ", "another format"},
      {"II\x2a", "Not a TIFF file: ", "a file shorter than the magic"},
      {ZOLTest::readFile(big), "BigTIFF is not read: ", "a BigTIFF as tiffcp writes it"},
      {std::string("MM\0\x2b\0\x08\0\0\0\0\0\0\0\0\0\x10", 16), "BigTIFF is not read: ", "a big-endian BigTIFF"},
      {std::string("MM\0\x2a\0\0", 6), "TIFF header of ", "a header cut in its directory offset"},
      {std::string("II\x2a\0\xff\xff\0\0", 8), "TIFF directory of ", "the directory past the end"},
      {std::string("MM\0\x2a\0\0\0\x08\x10\0", 10), "TIFF directory of ",
       "a directory of 4096 entries in two octets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir d;
    ZOLTest::writeFile(d.file("b.tif"), c.bytes);
    Image img;
    std::string warnings;
    EXPECT_EQ(readTiff(d.file("b.tif"), img, &warnings), 0);
    EXPECT_EQ(warnings.find(c.warning + d.file("b.tif")), 0u) << warnings;
    EXPECT_FALSE(img.validData());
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
