// The GRIB edition 1 writer: Lambert grids written and checked against ecCodes (grib_ls for the
// sections' keys, grib_get_data for the values and the missing cells), the octets the format fixes,
// what cannot be coded, and the same messages read back by the project's own reader.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/ForeTime.h"
#include "base/Octets.h"
#include "geo/Domain.h"
#include "geo/EarthPoint.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "grid/GridFile.h"
#include "grid/Level.h"
#include "grid/Variable.h"
#include "support/TestSupport.h"

using ZOL::Domain;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

// The project's mark for a missing cell. -9999 is exact in single precision, so the tests below
// compare cells with it by plain equality and need no tolerance.
constexpr float kMiss = -9999.0f;

// A grid on the domain text, valued by f(x, y) (row 0 northern), with the description the product
// section codes.
template <typename F>
Grid makeGrid(const char* domain, F f, const char* level = "500mb", int fore = 12, int var = 11,
              ZOL::Date date = ZOL::Date(2008, 12, 25, 12, 0, 0)) {
  // This helper returns a Grid, and gtest's ASSERT macros need a void function, so its checks are
  // EXPECT: a domain text that fails to decode is reported, and the code after it still runs on
  // whatever the domain holds.
  Domain d;
  EXPECT_EQ(1, d.set(domain)) << domain;
  Grid g;
  // The domain comes before allocData because it gives the grid its size, and the fill loop needs
  // both the size and the allocated cells.
  g.setDomain(d);
  EXPECT_EQ(1, g.allocData());
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, f(x, y));
  g.setDate(date);
  g.setLevel(level);
  g.setForeTime(ZOL::ForeTime(fore));
  ZOL::Variable v;
  v.setType(0);
  v.setInd(var);
  g.setVar(v);
  return g;
}

// Writes the grids into one file with the given width; the answer of each write.
std::vector<int> writeGrids(const std::string& path, std::vector<Grid*> grids, int bits) {
  // One GribFile stays open over the whole list, so the messages lie one after another in the file
  // and answers[i] belongs to grids[i]. A refused grid adds its 0 and the loop goes on to the next
  // grid.
  std::vector<int> answers;
  ZOLTest::captureStdout([&] {
    GribFile f;
    f.setValueBits(bits);
    EXPECT_EQ(1, f.open(path.c_str(), 1));
    for (Grid* g : grids) answers.push_back(f.write(*g));
    f.close();
  });
  return answers;
}

// The index 0 is in range because writeGrids pushes one answer for the single grid passed.
int writeOne(const std::string& path, Grid& g, int bits) { return writeGrids(path, {&g}, bits)[0]; }

// The way programs write GRIB: through the grid file front end with its type code 4.
int writeThroughGridFile(const std::string& path, Grid& g, int bits) {
  // Starts at -1, which is neither the 1 of a write done nor the 0 of a refusal, so an answer that
  // was never assigned fails either expectation.
  int answer = -1;
  ZOLTest::captureStdout([&] {
    ZOL::GridFile f;
    f.setValueBits(bits);
    answer = f.write(path.c_str(), ZOL::GridFile::GRIB, g);
  });
  return answer;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Names in a directory (the file written and any temporary file left behind).
std::string listing(const std::string& dir) { return ZOLTest::runCapture("ls -A '" + dir + "'"); }

// grib_ls -p keys: the header line names the keys, the next line holds the message's values.
std::map<std::string, std::string> gribLs(const std::string& path, const std::string& keys) {
  // Standard error is folded into the output, so a complaint from grib_ls appears in the failure
  // message of the check at the end instead of being lost.
  std::string out = ZOLTest::runCapture("grib_ls -p " + keys + " '" + path + "' 2>&1");
  std::istringstream in(out);
  std::string line;
  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (names.empty()) {
      // The header is the first line of two or more words whose first word begins the keys text; a
      // line holding just the file name is passed over. Comparing by the word's own length lets a
      // key asked for as "indicatorOfTypeOfLevel:i" match a column headed without the suffix, and
      // the map then holds it under the printed name.
      if (!w.empty() && keys.compare(0, w[0].size(), w[0]) == 0 && w.size() > 1) names = w;
      continue;
    }
    // Names and values are paired by position after splitting at white space, so this suits keys
    // whose values are single words. The loop ends after this line, so a file of several messages
    // yields the first one's values.
    for (size_t i = 0; i < names.size() && i < w.size(); i++) values[names[i]] = w[i];
    break;
  }
  EXPECT_FALSE(values.empty()) << out;
  return values;
}

struct Point {
  double lat, lon;
  bool missing;
  double value;
};

// grib_get_data with missing values printed as MISS, in the message's scanning order.
std::vector<Point> gribGetData(const std::string& path) {
  // 17 significant digits carry a double through text unchanged, so the comparisons later see the
  // packing error and no printing error.
  std::string out = ZOLTest::runCapture("grib_get_data -m MISS -F %.17g '" + path + "' 2>&1");
  std::istringstream in(out);
  std::string line;
  std::vector<Point> points;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Point p{};
    std::string v;
    // The column header and other text do not parse as two numbers and a word, so they are
    // skipped. The value is read as a string first because a missing cell prints MISS, which would
    // fail a numeric read and drop the point from the count.
    if (!(words >> p.lat >> p.lon >> v)) continue;
    p.missing = v == "MISS";
    p.value = p.missing ? 0 : std::stod(v);
    points.push_back(p);
  }
  return points;
}

std::string bytes(const std::string& path) { return ZOLTest::readFile(path); }
// The cast keeps octets above 127 positive where char is signed. The position counts from 0, while
// the format numbers octets from 1: octet 11 of a section is read at its start + 10.
int octet(const std::string& b, size_t at) { return (unsigned char)b.at(at); }
// Reads n octets as one unsigned number, high octet first. Unlike octet() it goes through a bare
// pointer with no range check, so the string must hold n octets from the position given.
uint32_t octets(const std::string& b, size_t at, int n) {
  return ZOL::Octets::getU(reinterpret_cast<const unsigned char*>(b.data()) + at, n);
}

// Offsets of the sections of a message written by the writer.
struct Layout {
  // The indicator section takes 8 octets and the writer's product section 28, so the grid section
  // starts at 36. A bms of 0 means no bit map; it cannot be a real offset, since the message
  // itself begins there.
  size_t pds = 8, gds = 36, bms = 0, bds = 0;
};
Layout layout(const std::string& b) {
  Layout l;
  // Each section opens with its own length in 3 octets, so the next start is found by adding it.
  // With a 42-octet grid section and no bit map, the data section starts at 36 + 42 = 78.
  size_t after = l.gds + octets(b, l.gds, 3);
  // Octet 8 of the product section flags the optional sections: 128 for a grid section, 64 for a
  // bit map. The bit map, when present, lies between the grid and data sections and pushes the
  // latter back.
  if (octet(b, l.pds + 7) & 64) {
    l.bms = after;
    after += octets(b, l.bms, 3);
  }
  l.bds = after;
  return l;
}

#define REQUIRE_ECCODES()         \
  ZOL_REQUIRE_TOOL("grib_ls");    \
  ZOL_REQUIRE_TOOL("grib_get_data")

// 93 x 65 = 6045 cells of 0.8127 x 100 km. Tests below have the 6045 and the 93 x 65 written into
// their expected sizes, so a change here must be carried there.
const char* kNorth = "lamb:25:-95:25:25,40,-100,93,65,.8127,.8127";

}  // namespace

// The sections as ecCodes reads them, and every value within one packing step of the source.
TEST(GribWrite, LambertGridsReadByEccodes) {
  REQUIRE_ECCODES();
  struct Case {
    const char* domain;
    int bits;
    bool holes;
    const char* why;
  };
  const Case cases[] = {
      {kNorth, 8, false, "grid 211's layout, the default width"},
      {"lamb:40:-100:30:60,38.5,-98,185,129,.4063,.4063", 16, true, "secant cone, missing cells in a bit map"},
      {"lamb:45:10:35:50,46,12,10,7,.2,.3", 12, true, "a small grid, cells taller than wide"},
      {"lamb:30:-80:30:30,32,-78,5,3,.5,.5", 24, false, "wide packing"},
      {"lamb:30:-80:30:30,32,-78,3,3,.5,.5", 32, true, "the widest packing the reader takes"},
      {"lamb:-30:135:-30:-60,-32,140,40,30,.5,.5", 12, true, "a southern cone"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Grid g = makeGrid(c.domain, [](int x, int y) { return 250.0f + 0.37f * x - 0.61f * y + std::sin(x * y * 0.1f); });
    if (c.holes) {
      // One inner cell and two corners: the north-eastern corner is the last cell in the message's
      // scanning order and the south-western one the first, so both ends of the bit map are
      // covered. The three stay distinct even on the 3 x 3 grid.
      g.setValue(1, 1, kMiss);
      g.setValue(g.getNx() - 1, 0, kMiss);
      g.setValue(0, g.getNy() - 1, kMiss);
    }
    std::string path = dir.file("out.grb");
    ASSERT_EQ(1, writeThroughGridFile(path, g, c.bits));

    Domain d = g.getDomain();
    ZOL::EarthPoint sw;
    d.tran(2, sw);
    bool south = d.getPLat() < 0;
    // Angles are coded in whole thousandths of a degree, so -95 becomes the text "-95000".
    // Rounding, not truncating, keeps a value such as 38.5 right when its binary form falls a hair
    // short.
    auto milli = [](double v) { return std::to_string(std::llround(v * 1000)); };
    // The suffix ":i" asks ecCodes for the level type as a number; without it the key may come
    // back as a word. A key that is not in the answer reads as an empty string from the map and
    // fails its comparison.
    auto keys = gribLs(path, "Nx,Ny,La1,Lo1,LoV,Dx,Dy,Latin1,Latin2,projectionCenterFlag,jScansPositively,"
                             "indicatorOfTypeOfLevel:i,level,indicatorOfParameter,dataDate,dataTime,step,bitsPerValue,"
                             "binaryScaleFactor,bitmapPresent");
    EXPECT_EQ(std::to_string(g.getNx()), keys["Nx"]);
    EXPECT_EQ(std::to_string(g.getNy()), keys["Ny"]);
    EXPECT_EQ(milli(sw.lat), keys["La1"]);
    EXPECT_EQ(milli(sw.lon), keys["Lo1"]);
    EXPECT_EQ(milli(d.getPLon()), keys["LoV"]);
    // The domain holds cell sizes in units of 100 km and the message in metres: 0.8127 becomes
    // 81270.
    EXPECT_EQ(std::to_string(std::llround(d.getDx() * 100000.0)), keys["Dx"]);
    EXPECT_EQ(std::to_string(std::llround(d.getDy() * 100000.0)), keys["Dy"]);
    EXPECT_EQ(milli(d.tlat1), keys["Latin1"]);
    EXPECT_EQ(milli(d.tlat2), keys["Latin2"]);
    EXPECT_EQ(south ? "128" : "0", keys["projectionCenterFlag"]);
    EXPECT_EQ("1", keys["jScansPositively"]);
    EXPECT_EQ("100", keys["indicatorOfTypeOfLevel"]);
    EXPECT_EQ("500", keys["level"]);
    EXPECT_EQ("11", keys["indicatorOfParameter"]);
    EXPECT_EQ("20081225", keys["dataDate"]);
    EXPECT_EQ("1200", keys["dataTime"]);
    EXPECT_EQ("12", keys["step"]);
    EXPECT_EQ(std::to_string(c.bits), keys["bitsPerValue"]);
    EXPECT_EQ(c.holes ? "1" : "0", keys["bitmapPresent"]);

    // Packed integers count steps of two to this exponent, so the tolerance follows the message:
    // an exponent of -2 allows 0.25.
    double step = std::ldexp(1.0, std::stoi(keys["binaryScaleFactor"]));
    std::vector<Point> pts = gribGetData(path);
    ASSERT_EQ(size_t(g.getNx()) * g.getNy(), pts.size());
    int nx = g.getNx(), ny = g.getNy(), missing = 0;
    for (size_t k = 0; k < pts.size(); k++) {
      // The message runs eastwards along rows from the south, while the grid's row 0 is the
      // northern one. On the 10 x 7 grid, point 23 is column 3 of the third row from the south,
      // which is row 6 - 2 = 4.
      int x = int(k % nx), y = ny - 1 - int(k / nx);  // rows from the south
      float v = g.getValue(x, y);
      SCOPED_TRACE("column " + std::to_string(x) + " row " + std::to_string(y));
      if (v == kMiss) {
        EXPECT_TRUE(pts[k].missing);
        missing++;
        continue;
      }
      ASSERT_FALSE(pts[k].missing);
      EXPECT_NEAR(v, pts[k].value, step);
    }
    // Counting the holes as well as matching them shows that the three cells set above really were
    // distinct and still missing in the source grid.
    EXPECT_EQ(c.holes ? 3 : 0, missing);
    // The first point is the south-western corner of the grid as PROJ places it: the centre less
    // half the grid in metres.
    if (ZOLTest::haveTool("proj")) {
      // The sphere's radius has to be the one the project projects with; another radius would move
      // the corner by more than the tolerance.
      char lcc[160];
      std::snprintf(lcc, sizeof lcc, "+proj=lcc +lat_1=%g +lat_2=%g +lon_0=%g +R=6371220", d.tlat1, d.tlat2,
                    d.getPLon());
      double cx = 0, cy = 0, lon = 0, lat = 0;
      ASSERT_TRUE(ZOLTest::runProj(std::string("-f %.6f ") + lcc, d.getCLon(), d.getCLat(), cx, cy));
      // The span between the first and last cell centres is nx - 1 cells, not nx: for 93 columns
      // the corner lies 46 x 81270 = 3738420 m west of the centre.
      double x = cx - (nx - 1) / 2.0 * d.getDx() * 100000, y = cy - (ny - 1) / 2.0 * d.getDy() * 100000;
      ASSERT_TRUE(ZOLTest::runProj(std::string("-I -f %.6f ") + lcc, x, y, lon, lat));
      EXPECT_NEAR(lat, std::stod(keys["La1"]) / 1000, 1.5e-3);
      EXPECT_NEAR(lon, std::stod(keys["Lo1"]) / 1000, 1.5e-3);
    }
    // ecCodes places its first point there too. (The ecCodes of Debian 12 misplaces every point of a
    // southern cone, though it reads the keys as they are written.)
    if (!south) {
      EXPECT_NEAR(std::stod(keys["La1"]) / 1000, pts[0].lat, 1e-3);
      // Longitudes may come as -100 on one side and 260 on the other; adding 360 and taking the
      // remainder brings both to 260.
      EXPECT_NEAR(std::fmod(std::stod(keys["Lo1"]) / 1000 + 360.0, 360.0), std::fmod(pts[0].lon + 360.0, 360.0), 1e-3);
    }
  }
}

// The same messages read by the project's own reader.
TEST(GribWrite, ReadBackByOwnReader) {
  const char* domains[] = {kNorth, "lamb:-30:135:-30:-60,-32,140,40,30,.5,.5", "lamb:45:10:35:50,46,12,10,7,.2,.3"};
  ZOLTest::TempDir dir;
  for (const char* text : domains) {
    SCOPED_TRACE(text);
    Grid g = makeGrid(text, [](int x, int y) { return -40.0f + 1.3f * x + 0.7f * y; }, "850-700mb", 6);
    // Cell (2, 3) lies inside the smallest of the three grids, 10 x 7, so the same hole serves
    // them all.
    g.setValue(2, 3, kMiss);
    std::string path = dir.file("back.grb");
    ASSERT_EQ(1, writeOne(path, g, 16));
    GribFile r(path.c_str());
    Grid back;
    // An ASSERT inside a lambda leaves just the lambda. After a failed read the test goes on, and
    // the comparisons below then run on an empty grid.
    ZOLTest::captureStderr([&] { ASSERT_EQ(1, r.read(back)); });
    Domain a = g.getDomain(), b = back.getDomain();
    EXPECT_EQ(a.getNx(), b.getNx());
    EXPECT_EQ(a.getNy(), b.getNy());
    EXPECT_NEAR(a.getDx(), b.getDx(), 1e-5);
    EXPECT_NEAR(a.getDy(), b.getDy(), 1e-5);
    EXPECT_NEAR(a.getPLon(), b.getPLon(), 1e-3);
    // Only the hemisphere of the pole latitude is compared, because the format's flag keeps no
    // more than which pole is meant. The two standard parallels come back in param[0] and param[1]
    // and are checked there.
    EXPECT_EQ(a.getPLat() < 0, b.getPLat() < 0);
    EXPECT_NEAR(a.tlat1, b.param[0], 1e-3);
    EXPECT_NEAR(a.tlat2, b.param[1], 1e-3);
    EXPECT_NEAR(a.getCLat(), b.getCLat(), 2e-3);
    EXPECT_NEAR(a.getCLon(), b.getCLon(), 2e-3);
    ZOL::Level la = g.getLevel(), lb = back.getLevel();
    EXPECT_EQ(la.toTypeCode(), lb.toTypeCode());
    EXPECT_EQ(la.toLevelCode(), lb.toLevelCode());
    EXPECT_EQ(g.getForeTime().toCode(), back.getForeTime().toCode());
    ZOL::Date da = g.getDate(), db = back.getDate();
    EXPECT_EQ(da.secs, db.secs);
    std::string msg = bytes(path);
    Layout l = layout(msg);
    // Octets 5 and 6 of the data section hold the binary scale factor with its sign in the top
    // bit, not in two's complement: 0x8002 is -2. Hence getSM here and not getU.
    double step = std::ldexp(1.0, ZOL::Octets::getSM(reinterpret_cast<const unsigned char*>(msg.data()) + l.bds + 4, 2));
    for (int y = 0; y < g.getNy(); y++)
      for (int x = 0; x < g.getNx(); x++) {
        float v = g.getValue(x, y);
        if (v == kMiss)
          EXPECT_EQ(kMiss, back.getValue(x, y));
        else
          EXPECT_NEAR(v, back.getValue(x, y), step) << x << "," << y;
      }
  }
}

// A grid of one value: no bits per value, the value as the reference.
TEST(GribWrite, ConstantGridHasNoBits) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("const.grb");
  Grid g = makeGrid(kNorth, [](int, int) { return 273.15f; });
  // The hole shows that a constant field still needs its bit map: with no bits per value, the map
  // alone tells the missing cell from the others.
  g.setValue(4, 4, kMiss);
  ASSERT_EQ(1, writeThroughGridFile(path, g, 12));
  std::string b = bytes(path);
  Layout l = layout(b);
  EXPECT_EQ(0, octet(b, l.bds + 10)) << "bits per value";
  EXPECT_EQ(11u, octets(b, l.bds, 3)) << "a data section of its head alone";
  // The reference keeps the 21 bits at least of a hexadecimal mantissa.
  const double tolerance = 273.15 * std::ldexp(1.0, -20);
  EXPECT_NEAR(273.15, GribFile::convIBMFloat(reinterpret_cast<const unsigned char*>(b.data()) + l.bds + 6), tolerance);
  if (ZOLTest::haveTool("grib_get_data")) {
    std::vector<Point> pts = gribGetData(path);
    ASSERT_EQ(size_t(93 * 65), pts.size());
    int missing = 0;
    for (const Point& p : pts) {
      if (p.missing) {
        missing++;
        continue;
      }
      EXPECT_NEAR(273.15, p.value, tolerance);
    }
    EXPECT_EQ(1, missing);
  }
  GribFile r(path.c_str());
  Grid back;
  ZOLTest::captureStderr([&] { ASSERT_EQ(1, r.read(back)); });
  EXPECT_NEAR(273.15f, back.getValue(0, 0), tolerance);
  EXPECT_EQ(kMiss, back.getValue(4, 4));
}

// The octets the format fixes, one row per case.
TEST(GribWrite, OctetEdgeCases) {
  struct Case {
    const char* domain;
    int bits;
    ZOL::Date date;
    size_t length;  // whole message
    int width;      // data section octet 11
    int unused;     // data section octet 4
    int year;       // product section octet 13
    int century;    // octet 25
    const char* why;
  };
  // The 93 added to the lengths is the fixed part, 8 + 28 + 42 + 11 + 4 octets, and has nothing to
  // do with kNorth's 93 columns. Packed octets are rounded up: 9 values of 12 bits are 108 bits,
  // so 14 octets with 4 bits unused. Centuries count from year 1, so 2000 closes century 20 as its
  // year 100 and 2101 opens century 22.
  const Case cases[] = {
      {kNorth, 8, ZOL::Date(2008, 12, 25, 12, 0, 0), 6045 + 93, 8, 0, 8, 21, "93 x 65 at 8 bits: 6045 packed octets"},
      {kNorth, 0, ZOL::Date(2000, 1, 2, 3, 0, 0), 6045 + 93, 8, 0, 100, 20, "width never set: 8 bits; 2000 is year 100 of century 20"},
      {"lamb:30:-80:30:30,32,-78,3,3,.5,.5", 12, ZOL::Date(2008, 1, 1, 0, 0, 0), 14 + 93, 12, 4, 8, 21,
       "3 x 3 at 12 bits: 14 packed octets, 4 bits unused"},
      {"lamb:30:-80:30:30,32,-78,3,3,.5,.5", 40, ZOL::Date(1999, 6, 1, 0, 0, 0), 36 + 93, 32, 0, 99, 20,
       "a width above 32 is brought down to 32"},
      {"lamb:30:-80:30:30,32,-78,3,3,.5,.5", 1, ZOL::Date(2101, 6, 1, 0, 0, 0), 2 + 93, 1, 7, 1, 22,
       "one bit per value; 2101 is year 1 of century 22"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("edge.grb");
    Grid g = makeGrid(c.domain, [](int x, int y) { return float(x * 3 + y); }, "500mb", 12, 11, c.date);
    ASSERT_EQ(1, writeOne(path, g, c.bits));
    std::string b = bytes(path);
    // This stops the case on a wrong size, because the offsets read below are meaningful only in a
    // whole message.
    ASSERT_EQ(c.length, b.size());
    EXPECT_EQ("GRIB", b.substr(0, 4));
    EXPECT_EQ(c.length, octets(b, 4, 3));
    EXPECT_EQ(1, octet(b, 7));
    EXPECT_EQ("7777", b.substr(b.size() - 4));
    Layout l = layout(b);
    EXPECT_EQ(0u, l.bms);
    EXPECT_EQ(c.width, octet(b, l.bds + 10));
    EXPECT_EQ(c.unused, octet(b, l.bds + 3));
    EXPECT_EQ(c.year, octet(b, l.pds + 12));
    EXPECT_EQ(c.century, octet(b, l.pds + 24));
    EXPECT_EQ(28u, octets(b, l.pds, 3));
    EXPECT_EQ(2, octet(b, l.pds + 3)) << "parameter table version";
    EXPECT_EQ(255, octet(b, l.pds + 6)) << "grid not catalogued";
    EXPECT_EQ(128, octet(b, l.pds + 7)) << "grid section, no bit map";
    EXPECT_EQ(12, octet(b, l.pds + 18)) << "forecast hour";
    EXPECT_EQ(42u, octets(b, l.gds, 3));
    EXPECT_EQ(3, octet(b, l.gds + 5)) << "Lambert conformal";
  }
}

// 2000 x 2000 points at 34 bits: the width comes down to 32, and at 32 bits the message still fits
// its 24-bit length.
TEST(GribWrite, WideGridKeepsThirtyTwoBits) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("wide.grb");
  Grid g = makeGrid("lamb:25:-95:25:25,40,-100,2000,2000,.03,.03", [](int x, int y) { return float(x) + y * 0.001f; });
  ASSERT_EQ(1, writeOne(path, g, 34));
  std::string b = bytes(path);
  Layout l = layout(b);
  EXPECT_EQ(32, octet(b, l.bds + 10));
  // 16000093 octets, below the 16777215 that the 3-octet length can state.
  EXPECT_EQ(size_t(4000000) * 4 + 93, b.size());
}

// The length cap counts the bit map and only the cells packed: 4100 x 4100 cells at 32 bits hold far
// more than 2^24 octets; with one in four present the width comes down to 27 bits, not to the 7 that
// every cell would leave.
TEST(GribWrite, LengthCapCountsBitMapAndPackedCells) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("cap.grb");
  const int side = 4100;
  int64_t n = int64_t(side) * side;
  // Columns and rows are both multiples of 4, so exactly a quarter of the 16810000 cells, 4202500,
  // are present.
  Grid g = makeGrid("lamb:25:-95:25:25,40,-100,4100,4100,.01,.01",
                    [](int x, int y) { return (x + y) % 4 == 0 ? float(x % 1000) : kMiss; });
  ASSERT_EQ(1, writeOne(path, g, 32));
  std::string b = bytes(path);
  Layout l = layout(b);
  ASSERT_NE(0u, l.bms);
  int64_t present = 0;
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) present += (x + y) % 4 == 0;
  // The fixed part includes the bit map's 6-octet head and its 2101250 octets of bits, 2101349
  // octets in all. That leaves 14675866 octets for values: 27 bits per present cell fit, while 28
  // would need 14708750.
  int64_t fixed = 8 + 28 + 42 + 6 + (n + 7) / 8 + 11 + 4;
  int width = octet(b, l.bds + 10);
  EXPECT_EQ(int((((int64_t(1) << 24) - 1 - fixed) * 8) / present), width) << "the widest that fits";
  EXPECT_EQ(27, width);
  EXPECT_LE(b.size(), size_t((1 << 24) - 1));
  EXPECT_EQ(b.size(), octets(b, 4, 3));
}

// Level types and values as WMO code table 3 codes them, read back by ecCodes and by the reader.
TEST(GribWrite, LevelOctets) {
  struct Case {
    const char* level;
    int type, o11, o12;
    const char* why;
  };
  // Units and order differ by type. 500 mb is 0x01f4 over both octets; sigma 0.995 is 9950 =
  // 0x26de in ten-thousandths; the isentropic layer 310-300 K becomes 475 - 310 = 165 and 475 -
  // 300 = 175. Layers put one surface in each octet, so their units are coarser.
  const Case cases[] = {
      {"500mb", 100, 0x01, 0xf4, "isobaric: one 16-bit value"},
      {"850-700mb", 101, 70, 85, "isobaric layer in kPa, the top first"},
      {"sl", 102, 0, 0, "mean sea level"},
      {"1500m", 103, 0x05, 0xdc, "altitude"},
      {"h3000-1000", 104, 30, 10, "altitude layer in hm, the top first"},
      {"2m_ag", 105, 0, 2, "height above ground"},
      {"1000-3000m_ag", 106, 30, 10, "layer above ground, the top first"},
      {"s0.995", 107, 0x26, 0xde, "sigma in 1/10000"},
      {"0.5-0.98sig", 108, 50, 98, "sigma layer in 1/100, the top first"},
      {"21hyb", 109, 0, 21, "hybrid level"},
      {"10cm_bg", 111, 0, 10, "depth below ground"},
      {"10-40cm_bg", 112, 10, 40, "soil layer, the upper surface first"},
      {"300K", 113, 0x01, 0x2c, "isentropic level"},
      {"k310-300", 114, 165, 175, "isentropic layer: 475 less the temperature, the top first"},
      {"30mb_ag", 115, 0, 30, "pressure above ground"},
      {"0-30mb_ag", 116, 30, 0, "layer above ground in mb, the top first"},
      {"sfc", 1, 0, 0, "surface"},
      {"trop", 7, 0, 0, "tropopause"},
      {"1-3hyb", 110, 1, 3, "hybrid layer, the smaller number first"},
      {"2pv", 117, 0x07, 0xd0, "potential vorticity in 10^-9 K m2/(kg s)"},
  };
  ZOLTest::TempDir dir;
  bool eccodes = ZOLTest::haveTool("grib_ls");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("lev.grb");
    Grid g = makeGrid("lamb:30:-80:30:30,32,-78,3,3,.5,.5", [](int x, int y) { return float(x + y); }, c.level);
    ASSERT_EQ(1, writeOne(path, g, 8));
    std::string b = bytes(path);
    // The product section starts at 8, so these three are its octets 10, 11 and 12: the type, then
    // the two value octets.
    EXPECT_EQ(c.type, octet(b, 8 + 9));
    EXPECT_EQ(c.o11, octet(b, 8 + 10));
    EXPECT_EQ(c.o12, octet(b, 8 + 11));
    if (eccodes) {
      auto keys = gribLs(path, "indicatorOfTypeOfLevel:i,topLevel,bottomLevel");
      EXPECT_EQ(std::to_string(c.type), keys["indicatorOfTypeOfLevel"]);
      bool layer = g.getLevel().isLayer();
      // ecCodes gives a layer's octets as its top and bottom, a level's 16-bit value as both.
      EXPECT_EQ(std::to_string(layer ? c.o11 : c.o11 * 256 + c.o12), keys["topLevel"]);
      EXPECT_EQ(std::to_string(layer ? c.o12 : c.o11 * 256 + c.o12), keys["bottomLevel"]);
    }
    GribFile r(path.c_str());
    Grid back;
    ZOLTest::captureStderr([&] { ASSERT_EQ(1, r.read(back)); });
    ZOL::Level want = g.getLevel(), got = back.getLevel();
    EXPECT_EQ(want.toTypeCode(), got.toTypeCode());
    EXPECT_EQ(want.toLevelCode(), got.toLevelCode());
  }
}

// Codes that their octets cannot hold are refused with a warning, and no file is made.
TEST(GribWrite, RefusedWithWarning) {
  struct Case {
    const char* domain;
    const char* level;
    int fore;  // forecast-time code
    int var;
    int model;
    int bits;
    const char* warning;
    const char* why;
  };
  const char* lc = "lamb:30:-80:30:30,32,-78,3,3,.5,.5";
  // A model of -9999 means that the case leaves the grid's model unset. Each row breaks one rule
  // and is otherwise codable, so the warning found must come from that rule: 975 mb is 97.5 kPa,
  // and 475 - 200 = 275 exceeds 255.
  const Case cases[] = {
      {"ps,38.5,-98,7,5,.8,.8", "500mb", 12, 11, -9999, 8, "Invalid GRIB projection\n", "not Lambert"},
      {lc, "975-950mb", 12, 11, -9999, 8, "level", "a layer end that is no whole kPa"},
      {lc, "70000mb", 12, 11, -9999, 8, "level", "a pressure beyond 16 bits"},
      {lc, "k210-200", 12, 11, -9999, 8, "level", "475 less 200 K beyond an octet"},
      {lc, "3000-10m_ag", 12, 11, -9999, 8, "level", "a layer end that is no whole hm"},
      {lc, "sfc-500mb", 12, 11, -9999, 8, "level", "a layer between two types"},
      {lc, "sfc[300]", 12, 11, -9999, 8, "level", "a surface index beyond an octet"},
      {lc, "500mb", 12, 256, -9999, 8, "variable", "a variable code beyond an octet"},
      {lc, "500mb", 12, -9999, -9999, 8, "variable", "no variable"},
      {lc, "500mb", 12, 11, 256, 8, "model", "a model number beyond an octet"},
      {lc, "500mb", 256, 11, -9999, 8, "forecast", "a forecast beyond 255 hours"},
      {lc, "500mb", 4006012, 11, -9999, 8, "forecast", "an accumulation from 6 to 12 hours"},
      {lc, "500mb", 802, 11, -9999, 8, "forecast", "a forecast in days"},
      {lc, "500mb", -9999, 11, -9999, 8, "forecast", "no forecast time"},
      {lc, "500mb", 12, 11, -9999, -1, "width", "a negative width"},
      {"lamb:30:-80:30:30,32,-78,70000,2,.01,.01", "500mb", 12, 11, -9999, 8, "70000 x 2 points",
       "more points in a row than 16 bits count"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("refused.grb");
    Grid g = makeGrid(c.domain, [](int x, int y) { return float(x + y); }, c.level, c.fore, c.var);
    if (c.model != -9999) g.setModel(c.model);
    int answer = -1;
    // writeOne captures standard output by itself, so the warning has to be collected from
    // standard error around it.
    std::string err = ZOLTest::captureStderr([&] { answer = writeOne(path, g, c.bits); });
    EXPECT_EQ(0, answer);
    EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
    EXPECT_FALSE(exists(path)) << "a refused grid makes no file";
    // The listing includes names that begin with a dot, so a hidden temporary file would show up
    // too.
    EXPECT_EQ("", listing(dir.path())) << "nor a temporary one";
    // Through the front end the same, and a file already there keeps what it held.
    ASSERT_TRUE(ZOLTest::writeFile(path, "previous"));
    ZOLTest::captureStderr([&] { answer = writeThroughGridFile(path, g, c.bits); });
    EXPECT_EQ(0, answer);
    EXPECT_EQ("previous", bytes(path));
    EXPECT_EQ("refused.grb\n", listing(dir.path()));
    // Clears the name for the next case, whose first check is that a refused grid makes no file.
    std::remove(path.c_str());
  }
}

// What is no number cannot be packed: it goes into the bit map with the -9999 cells.
TEST(GribWrite, NotANumberIsMissing) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("nan.grb");
  Grid g = makeGrid("lamb:30:-80:30:30,32,-78,3,3,.5,.5", [](int x, int y) { return float(x + 3 * y); });
  // NaN compares unequal to everything, itself included, so a test for equality with -9999 does
  // not catch it; the writer has to recognise it separately.
  g.setValue(1, 0, std::nanf(""));
  g.setValue(2, 2, kMiss);
  ASSERT_EQ(1, writeOne(path, g, 8));
  std::string b = bytes(path);
  Layout l = layout(b);
  ASSERT_NE(0u, l.bms);
  // Nine cells need nine bits, which take two octets and leave 7 bits unused.
  EXPECT_EQ(8u, octets(b, l.bms, 3)) << "6 octets of head and 2 of bits";
  EXPECT_EQ(7, octet(b, l.bms + 3)) << "unused bits";
  // Scanning order from the southern row: (0,2) (1,2) (2,2) (0,1) (1,1) (2,1) (0,0) (1,0) (2,0).
  EXPECT_EQ(0xde, octet(b, l.bms + 6)) << "1101 1110: (2,2) and (1,0) missing";
  EXPECT_EQ(0x80, octet(b, l.bms + 7)) << "(2,0) present, then zero padding";
  GribFile r(path.c_str());
  Grid back;
  ZOLTest::captureStderr([&] { ASSERT_EQ(1, r.read(back)); });
  EXPECT_EQ(kMiss, back.getValue(1, 0));
  EXPECT_EQ(kMiss, back.getValue(2, 2));
  EXPECT_NEAR(7.0f, back.getValue(1, 2), 8.0 / 255);
}

// A default-constructed date stands for no date. The product section has to state a reference
// time, so the grid is refused and no file appears.
TEST(GribWrite, UndatedGridRefused) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("undated.grb");
  Grid g = makeGrid("lamb:30:-80:30:30,32,-78,3,3,.5,.5", [](int x, int) { return float(x); }, "500mb", 12, 11,
                    ZOL::Date());
  int answer = -1;
  std::string err = ZOLTest::captureStderr([&] { answer = writeOne(path, g, 8); });
  EXPECT_EQ(0, answer);
  EXPECT_NE(std::string::npos, err.find("date")) << err;
  EXPECT_FALSE(exists(path));
}

// With no cell present there is no smallest value to serve as the reference and no range to scale,
// unlike the constant grid above, which is written with its single value.
TEST(GribWrite, AllMissingGridRefused) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("empty.grb");
  Grid g = makeGrid(kNorth, [](int, int) { return kMiss; });
  int answer = -1;
  std::string err = ZOLTest::captureStderr([&] { answer = writeOne(path, g, 8); });
  EXPECT_EQ(0, answer);
  EXPECT_NE(std::string::npos, err.find("no value")) << err;
  EXPECT_FALSE(exists(path));
}

// A refused grid among written ones leaves the others whole: the file holds the two messages.
TEST(GribWrite, SeveralMessagesInOneFile) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("two.grb");
  Grid a = makeGrid(kNorth, [](int x, int) { return float(x); }, "500mb", 6);
  Grid bad = makeGrid("ps,38.5,-98,7,5,.8,.8", [](int x, int) { return float(x); });
  Grid b = makeGrid(kNorth, [](int, int y) { return float(y); }, "850mb", 12);
  std::vector<int> answers;
  ZOLTest::captureStderr([&] { answers = writeGrids(path, {&a, &bad, &b}, 8); });
  // The middle 0 is the polar stereographic grid. The reads below then find two messages, and the
  // third read answers 0 at the end of the file.
  EXPECT_EQ((std::vector<int>{1, 0, 1}), answers);
  GribFile r(path.c_str());
  Grid g1, g2, g3;
  ZOLTest::captureStderr([&] {
    ASSERT_EQ(1, r.read(g1));
    ASSERT_EQ(1, r.read(g2));
    EXPECT_EQ(0, r.read(g3));
  });
  EXPECT_EQ(6, g1.getForeTime().toCode());
  EXPECT_EQ(12, g2.getForeTime().toCode());
  // The first grid holds its column number and the second its row number, so cell (7, 3) tells the
  // messages apart and would also show columns and rows exchanged.
  EXPECT_FLOAT_EQ(7.0f, g1.getValue(7, 3));
  EXPECT_FLOAT_EQ(3.0f, g2.getValue(7, 3));
}

// A write that fails answers 0, and the final name keeps what it held: here the file size limit
// stops the write of a message half way.
TEST(GribWrite, FailedWriteLeavesNoFile) {
  ZOLTest::TempDir dir;
  std::string path = dir.file("full.grb");
  ASSERT_TRUE(ZOLTest::writeFile(path, "previous"));
  Grid g = makeGrid(kNorth, [](int x, int y) { return float(x * y); });
  struct rlimit before;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
  // Passing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that the writer can report.
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // 4096 octets is less than the 6138 of this message, so the write breaks off inside it. Lowering
  // the soft limit alone lets the process raise it again afterwards without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  int answer = -1;
  std::string err = ZOLTest::captureStderr([&] { answer = writeOne(path, g, 8); });
  // The limit holds for the whole process, so it and the signal handler are put back before the
  // checks, which may themselves write output, and before later tests run.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(0, answer);
  EXPECT_NE(std::string::npos, err.find("Unable to write GRIB")) << err;
  EXPECT_EQ("previous", bytes(path));
  EXPECT_EQ("full.grb\n", listing(dir.path())) << "no temporary file left";
}

TEST(GribWrite, FailedWriteToDeviceAnswersZero) {
  // /dev/full opens like an ordinary file but fails writes as if the disk were full. It is a Linux
  // device, so the test is skipped where it does not exist.
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Grid g = makeGrid(kNorth, [](int x, int) { return float(x); });
  int answer = -1;
  ZOLTest::captureStderr([&] { answer = writeOne("/dev/full", g, 8); });
  EXPECT_EQ(0, answer);
}

// Opening for writing starts a fresh message whatever the reader held, and nothing reads from it.
TEST(GribWrite, OpenedForWritingStartsClean) {
  ZOLTest::TempDir dir;
  std::string first = dir.file("first.grb"), second = dir.file("second.grb");
  Grid g = makeGrid("lamb:30:-80:30:30,32,-78,3,3,.5,.5", [](int x, int y) { return float(x + 3 * y); });
  GribFile f;
  f.setValueBits(12);
  ZOLTest::captureStdout([&] {
    ASSERT_EQ(1, f.open(first.c_str(), 1));
    ASSERT_EQ(1, f.write(g));
    // A bit left over in the writer would shift every value of the next message.
    EXPECT_EQ(1, f.writeBits(5));
    ASSERT_EQ(1, f.open(second.c_str(), 1));
    ASSERT_EQ(1, f.write(g));
    f.close();
  });
  EXPECT_EQ(bytes(first), bytes(second));
}

TEST(GribWrite, ConvScale) {
  struct Case {
    float step;
    int e;
    const char* why;
  };
  // The expected exponents fit log2(step) + 1 truncated toward zero: 5 gives 3.32 and so 3, 0.7
  // gives 0.49 and so 0. For 0.2 it is -1.32 and so -1, one more than the smallest exponent that
  // would span it. Zero has no logarithm and is a case of its own.
  const Case cases[] = {
      {5.0f, 3, "log2 2.32: 2^3 spans the step"},
      {0.2f, -1, "log2 -2.32 truncated toward zero"},
      {0.7f, 0, "between 1/2 and 1"},
      {1.0f, 1, "a power of two takes the next one"},
      {0.0f, 0, "no step: no exponent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.e, GribFile::convScale(c.step));
    if (c.step > 0) {
      // Two to the exponent must not be less than the step, or the largest values would need more
      // bits than the width gives.
      EXPECT_GE(std::ldexp(1.0, c.e), c.step);
    }
  }
}

TEST(GribWrite, ConvIBMFloat) {
  struct Case {
    float v;
    unsigned char o[4];
    const char* why;
  };
  // The first octet holds the sign and a power of 16 offset by 64, the other three a fraction. For
  // -118.625, 0xc2 is the sign with 66, so 16^2, and 0x76a000 / 2^24 x 256 = 118.625.
  const Case cases[] = {
      {0.0f, {0, 0, 0, 0}, "zero is four zero octets"},
      {1.0f, {0x41, 0x10, 0x00, 0x00}, "1 = 16^1 x 1/16"},
      {-118.625f, {0xc2, 0x76, 0xa0, 0x00}, "the textbook example"},
      {16.0f, {0x42, 0x10, 0x00, 0x00}, "a power of 16"},
      {0.15625f, {0x40, 0x28, 0x00, 0x00}, "below 1, normalised: 0.15625 = 16^0 x 0x280000 / 2^24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Filled with 9 beforehand, so an octet the conversion leaves unwritten is noticed, above all
    // in the case of zero.
    unsigned char o[4] = {9, 9, 9, 9};
    EXPECT_EQ(1, GribFile::convIBMFloat(c.v, o));
    for (int k = 0; k < 4; k++) EXPECT_EQ(c.o[k], o[k]) << k;
    // Exact equality is right here, since these values fit the 24-bit fraction without rounding.
    EXPECT_EQ(c.v, GribFile::convIBMFloat(static_cast<const unsigned char*>(o)));
  }
  // Every float comes back within the 21 bits a hexadecimal mantissa keeps at least.
  for (float v : {3.14159f, -2.5e-7f, 6.02e23f, -1e-30f, 273.15f}) {
    unsigned char o[4];
    GribFile::convIBMFloat(v, o);
    // The leading hexadecimal digit may be 1, whose three high bits are zero, which leaves 21 of
    // the 24 bits for the value. The tolerance is relative because the inputs run from 1e-30 to
    // 6e23.
    EXPECT_NEAR(v, GribFile::convIBMFloat(static_cast<const unsigned char*>(o)), std::fabs(v) * std::ldexp(1.0, -20));
  }
}
