// The GRIB reader's grid sections on messages built octet by octet: the earth a Lambert conformal
// or polar stereographic grid names (edition 2's shape of the earth, edition 1's oblate flag).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo/DomainVal.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

// The earth octets 15 to 30 of an edition 2 grid section (counted from 1, as the WMO tables do):
// the shape, the radius (scale factor, scaled value), the major and the minor axis.
struct Earth {
  int shape;
  int radiusFactor = 0;
  uint32_t radius = 0;
  int axisFactor = 0;
  uint32_t major = 0, minor = 0;
};

Bytes withEarth(Bytes gds, const Earth& e) {
  Bytes o;
  put(o, e.shape, 1);
  put(o, e.radiusFactor, 1);
  put(o, e.radius, 4);
  put(o, e.axisFactor, 1);
  put(o, e.major, 4);
  put(o, e.axisFactor, 1);
  put(o, e.minor, 4);
  std::copy(o.begin(), o.end(), gds.begin() + 14);
  return gds;
}

// The octets of an edition 2 grid section of 4 x 3 points in the template given, up to its first
// point: the earth's octets as withEarth leaves them.
Bytes gridStart(int templ) {
  Bytes b;
  put(b, 0, 1);
  put(b, 12, 4);  // points
  put(b, 0, 1);
  put(b, 0, 1);
  put(b, templ, 2);
  b.insert(b.end(), 16, 0);  // the earth, put in by withEarth
  put(b, 4, 4);
  put(b, 3, 4);
  return b;
}

// Polar stereographic grid (template 3.20): 4 x 3 points 60 km apart from 40 N 90 W, true at 60 N,
// about the meridian of 105 W, over the north pole; earth octets as withEarth leaves them.
Bytes gds20() {
  Bytes b = gridStart(20);
  putSM(b, 40000000, 4);
  putSM(b, 270000000, 4);
  put(b, 8, 1);
  putSM(b, 60000000, 4);
  putSM(b, 255000000, 4);
  put(b, 60000000, 4);  // Dx, Dy in millimetres
  put(b, 60000000, 4);
  put(b, 0, 1);
  put(b, 64, 1);
  return section(3, b);
}

// Mercator grid (template 3.10): 4 x 3 points from 10 S 20 E to 8 S 23 E, true at 20 N, Di and Dj
// 100 km; earth octets as withEarth leaves them.
Bytes gds10() {
  Bytes b = gridStart(10);
  putSM(b, -10000000, 4);
  putSM(b, 20000000, 4);
  put(b, 48, 1);
  putSM(b, 20000000, 4);
  putSM(b, -8000000, 4);
  putSM(b, 23000000, 4);
  put(b, 64, 1);
  put(b, 0, 4);
  put(b, 100000000, 4);  // Di, Dj in millimetres
  put(b, 100000000, 4);
  return section(3, b);
}

Bytes lambert2() { return gds30(4, 3, 30, 250, 265, 100000, 25, 25); }

// One field of 12 values on the grid section `gds` (edition 2).
std::string field2(const Bytes& gds) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < 12; i++) v.push_back(i);
  return text(grib2({ids(), gds, pds(0, 0, 0), drs0(12, 0.0f, 0, 0, 8), bms(255), ds(bits(v, 8))}));
}

// Edition 1 grid sections of type 3 (Lambert conformal, 42 octets) or 5 (polar stereographic, 32
// octets): 4 x 3 points 60 km apart from 40 N 90 W about 105 W over the north pole, true at 25 N
// (Lambert); the resolution and component flags `flags` (64: the IAU 1965 ellipsoid).
Bytes gds1Map(int type, int flags) {
  Bytes b;
  put(b, type == 3 ? 42 : 32, 3);
  put(b, 0, 1);
  put(b, 255, 1);
  put(b, type, 1);
  put(b, 4, 2);
  put(b, 3, 2);
  putSM(b, 40000, 3);
  putSM(b, -90000, 3);
  put(b, flags, 1);
  putSM(b, -105000, 3);
  put(b, 60000, 3);  // Dx, Dy in metres
  put(b, 60000, 3);
  put(b, 0, 1);
  put(b, 64, 1);
  if (type == 3) {
    putSM(b, 25000, 3);
    putSM(b, 25000, 3);
    putSM(b, -90000, 3);
    putSM(b, 0, 3);
    put(b, 0, 2);
  } else {
    put(b, 0, 4);
  }
  return b;
}

std::string field1(int type, int flags) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < 12; i++) v.push_back(i);
  return text(grib1({pds1(255, 128), gds1Map(type, flags), bds1(v, 8)}));
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// What a reader of `path` says while it reads every field, each peeked first or not; the domains of
// the fields read.
std::string readAllSaying(const std::string& path, bool peekFirst, std::vector<ZOL::DomainVal>* domains = nullptr) {
  return ZOLTest::captureStderr([&] {
    GribFile gf(path.c_str());
    Grid g;
    while ((!peekFirst || gf.peek(g)) && gf.read(g))
      if (domains) domains->push_back(g.getDomainVal());
  });
}

const char* const kPlaced = "is placed on the sphere of radius 6371.22 km";

}  // namespace

// Lambert conformal and polar stereographic grids on an ellipsoid are placed on the system's sphere
// as before, with one warning for the file however many such fields it holds, naming the grid and
// the earth: edition 2's shapes 2, 4, 5, 9 and 10, and 3 and 7 whose axes differ (WMO code table
// 3.2), edition 1's oblate flag. On a sphere (shapes 0, 1, 6, 8, and 3 and 7 with equal axes;
// edition 1 without the flag) nothing is said. Each field is placed where the same grid on the
// sphere is.
TEST(GribGrids, MapOnAnEllipsoidPlacedOnTheSphereIsSaidOncePerFile) {
  struct Case {
    Earth earth;
    const char* said;  // the earth as the warning names it; null: nothing said
  };
  const Case cases[] = {
      {{0}, nullptr},
      {{1, 1, 63712290}, nullptr},
      {{2}, "the IAU 1965 ellipsoid (shape of the earth 2)"},
      {{3, 0, 0, 3, 6378137, 6356752}, "the ellipsoid of axes 6378.137 and 6356.752 km (shape of the earth 3)"},
      {{3, 0, 0, 3, 6371229, 6371229}, nullptr},
      {{4}, "the IAG-GRS80 ellipsoid (shape of the earth 4)"},
      {{5}, "the WGS 84 ellipsoid (shape of the earth 5)"},
      {{6}, nullptr},
      {{7, 0, 0, 1, 63781370, 63567523}, "the ellipsoid of axes 6378.137 and 6356.752 km (shape of the earth 7)"},
      {{7, 0, 0, 0, 6371229, 6371229}, nullptr},
      {{8}, nullptr},
      {{9}, "the OSGB 1936 ellipsoid (Airy 1830) (shape of the earth 9)"},
      {{10}, "the WGS 84 ellipsoid (shape of the earth 10)"},
  };
  struct Grid2 {
    Bytes gds;
    const char* name;
  };
  const Grid2 grids[] = {{lambert2(), "Lambert conformal grid (template 3.30)"},
                         {gds20(), "polar stereographic grid (template 3.20)"}};
  GribReadBack::Fixture fx;
  for (const Grid2& grid : grids) {
    std::vector<ZOL::DomainVal> onSphere;
    readAllSaying(fx.write(field2(withEarth(grid.gds, Earth{6})), "sphere.grb2"), false, &onSphere);
    ASSERT_EQ(1u, onSphere.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(grid.name) + ", shape " + std::to_string(c.earth.shape));
      const std::string one = field2(withEarth(grid.gds, c.earth));
      const std::string path = fx.write(one + one + one);
      for (bool peekFirst : {false, true}) {
        std::vector<ZOL::DomainVal> domains;
        const std::string said = readAllSaying(path, peekFirst, &domains);
        ASSERT_EQ(3u, domains.size()) << said;
        for (const ZOL::DomainVal& d : domains) EXPECT_TRUE(ZOL::DomainVal::compare(onSphere[0], d));
        if (!c.said) {
          EXPECT_EQ(0, occurrences(said, "placed on the sphere")) << said;
          continue;
        }
        EXPECT_EQ(1, occurrences(said, kPlaced)) << said;
        EXPECT_NE(std::string::npos,
                  said.find(std::string("GRIB message at 0: ") + grid.name + " on " + c.said + " " + kPlaced))
            << said;
      }
    }
  }
}

// Edition 1: the oblate flag (64 in the resolution and component flags) puts a Lambert conformal or
// polar stereographic grid on the IAU 1965 ellipsoid; said once a file, nothing without the flag.
TEST(GribGrids, Edition1MapWithTheOblateFlagIsSaidOncePerFile) {
  GribReadBack::Fixture fx;
  for (int type : {3, 5}) {
    SCOPED_TRACE(type);
    std::vector<ZOL::DomainVal> onSphere;
    readAllSaying(fx.write(field1(type, 128), "sphere.grb"), false, &onSphere);
    ASSERT_EQ(1u, onSphere.size());
    for (int flags : {128, 128 | 64}) {
      const std::string path = fx.write(field1(type, flags) + field1(type, flags));
      for (bool peekFirst : {false, true}) {
        std::vector<ZOL::DomainVal> domains;
        const std::string said = readAllSaying(path, peekFirst, &domains);
        ASSERT_EQ(2u, domains.size()) << said;
        for (const ZOL::DomainVal& d : domains) EXPECT_TRUE(ZOL::DomainVal::compare(onSphere[0], d));
        if (!(flags & 64)) {
          EXPECT_EQ(0, occurrences(said, "placed on the sphere")) << said;
          continue;
        }
        EXPECT_EQ(1, occurrences(said, kPlaced)) << said;
        const std::string grid = type == 3 ? "Lambert conformal grid (type 3)" : "polar stereographic grid (type 5)";
        EXPECT_NE(std::string::npos,
                  said.find("GRIB message at 0: " + grid + " on the IAU 1965 ellipsoid (the oblate flag of octet 17) " +
                            kPlaced))
            << said;
      }
    }
  }
}

// Once a file, not once a reader: a file of both editions and both grids on an ellipsoid is warned
// of with its first such grid (the polar one at its third message), not again when it is rewound
// and read again, and again when it is opened again; Mercator and latitude/longitude grids on an
// ellipsoid say nothing of the sphere.
TEST(GribGrids, SaidOnceForEachFileOpened) {
  GribReadBack::Fixture fx;
  const std::string latlon = field2(withEarth(gds0(4, 3, 50, 10, 48, 13, 0), Earth{5}));
  const std::string mercator = field2(withEarth(gds10(), Earth{5}));
  const std::string polar = field2(withEarth(gds20(), Earth{5}));
  const std::string lambert1 = field1(3, 128 | 64);
  const std::string path = fx.write(latlon + mercator + polar + lambert1 + polar);
  GribFile gf(path.c_str());
  auto readOn = [&gf] {
    int n = 0;
    std::string said = ZOLTest::captureStderr([&] {
      Grid g;
      while (gf.read(g)) n++;
    });
    EXPECT_EQ(5, n) << said;
    return said;
  };
  std::string said = readOn();
  EXPECT_EQ(1, occurrences(said, kPlaced)) << said;
  EXPECT_NE(std::string::npos, said.find("GRIB message at " + std::to_string(latlon.size() + mercator.size()) +
                                         ": polar stereographic grid (template 3.20) on the WGS 84 ellipsoid"))
      << said;
  ASSERT_TRUE(gf.rewind());
  said = readOn();
  EXPECT_EQ(0, occurrences(said, kPlaced)) << said;
  ASSERT_TRUE(gf.open(path.c_str()));
  said = readOn();
  EXPECT_EQ(1, occurrences(said, kPlaced)) << said;
  // A file of Mercator and latitude/longitude grids on the ellipsoid alone.
  const std::string others = fx.write(latlon + mercator, "others.grb2");
  said = readAllSaying(others, false);
  EXPECT_EQ(0, occurrences(said, "placed on the sphere")) << said;
}
