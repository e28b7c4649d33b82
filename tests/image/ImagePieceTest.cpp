// Image mosaic: the layout from the first piece (size, header, navigation moved to the mosaic's
// middle), placement of pieces of unequal height without overlap, refused placements, and the
// navigated merge with its value map.
#include <gtest/gtest.h>

#include <string>

#include "geo/Domain.h"
#include "image/Image.h"
#include "image/ImagePiece.h"

using ZOL::DomainVal;
using ZOL::Image;
using ZOL::ImagePiece;

namespace {

// A w x h piece whose every pixel is `value` (or, with value < 0, a pattern of the row and column).
Image piece(int w, int h, int value) {
  Image img;
  img.set(w, h, 8);
  img.allocData();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) img.setPixel(x, y, value >= 0 ? value : 1 + (x + 10 * y) % 200);
  return img;
}

DomainVal geostationary(int nx, int ny) {
  DomainVal dv;
  dv.proj = DomainVal::SAT;
  dv.plat = 0;
  dv.plon = 140.7f;
  dv.param[0] = 421.641f;
  dv.param[1] = 1.0f;
  dv.ellipse = true;
  dv.dx = dv.dy = 0.01178f;
  dv.nx = nx;
  dv.ny = ny;
  dv.clat = 30.0f;
  dv.clon = 140.7f;
  return dv;
}

std::string row(Image& img, int y) {
  return std::string(reinterpret_cast<const char*>(img.getRowData(y)), size_t(img.getWidth()));
}

}  // namespace

TEST(ImagePiece, TheMosaicExtendsTheFirstPieceToTheRightAndDownwards) {
  Image first = piece(2750, 275, 7);
  DomainVal dv = geostationary(2750, 275);
  first.setDomain(dv);
  first.setInfo("segment 1");
  Image out;
  ImagePiece p;
  ASSERT_EQ(p.set(out, 1, 3, first), 1);
  EXPECT_EQ(out.getWidth(), 2750);
  EXPECT_EQ(out.getHeight(), 825);
  EXPECT_EQ(out.getBytesLine(), 2750);
  EXPECT_STREQ(out.getInfo(), "segment 1");
  EXPECT_EQ(out.getPixel(2749, 824), 0);
  DomainVal m = out.getDomainVal();
  EXPECT_EQ(m.nx, 2750);
  EXPECT_EQ(m.ny, 825);
  EXPECT_EQ(m.proj, DomainVal::SAT);
  EXPECT_FLOAT_EQ(m.dx, dv.dx);
  // The centre is the earth point of the first piece's grid point (1374.5, 412).
  ZOL::Domain d;
  d.set(dv);
  ZOL::EarthPoint e;
  d.tran(ZOL::GridPoint(1374.5f, 412.0f), e);
  EXPECT_FLOAT_EQ(m.clat, e.lat);
  EXPECT_FLOAT_EQ(m.clon, e.lon);
  EXPECT_LT(m.clat, 30.0f);  // below the first piece: further south
}

TEST(ImagePiece, PiecesWithoutNavigationStillLayOutByTheirSize) {
  Image first = piece(6, 4, 9);
  Image out;
  ImagePiece p;
  ASSERT_EQ(p.set(out, 2, 3, first), 1);
  EXPECT_EQ(out.getWidth(), 12);
  EXPECT_EQ(out.getHeight(), 12);
  EXPECT_EQ(out.getDomainVal().proj, -9999);
  ASSERT_EQ(p.add(out, 1, 2, first), 1);
  EXPECT_EQ(out.getPixel(6, 8), 9);
  EXPECT_EQ(out.getPixel(5, 8), 0);
}

TEST(ImagePiece, PiecesOfUnequalHeightStackWithoutOverlap) {
  // Two pieces of 3 rows, two of 2, as the real segments are 309, 309, 308 and 308 lines.
  const int heights[] = {3, 3, 2, 2};
  Image first = piece(5, 3, 1);
  Image out;
  ImagePiece p;
  ASSERT_EQ(p.set(out, 1, 4, first, 5, 10), 1);
  for (int i = 0; i < 4; i++) {
    Image seg = piece(5, heights[i], i + 1);
    ASSERT_EQ(p.add(out, 0, i, seg), 1) << i;
  }
  const int expected[] = {1, 1, 1, 2, 2, 2, 3, 3, 4, 4};
  for (int y = 0; y < 10; y++) EXPECT_EQ(row(out, y), std::string(5, char(expected[y]))) << "row " << y;
  EXPECT_EQ(p.getRowStart(3), 8);
  EXPECT_EQ(p.getRowStart(4), 10);
}

TEST(ImagePiece, EveryValueIsCopiedAndAZeroOfASecondLayingKeepsTheMosaic) {
  Image out;
  ImagePiece p;
  Image a = piece(3, 1, 0);
  a.setPixel(0, 0, 255);
  a.setPixel(1, 0, 254);
  a.setPixel(2, 0, 17);
  ASSERT_EQ(p.set(out, 1, 1, a), 1);
  ASSERT_EQ(p.add(out, 0, 0, a), 1);
  EXPECT_EQ(row(out, 0), std::string("\xFF\xFE\x11", 3));
  Image b = piece(3, 1, 0);
  b.setPixel(1, 0, 9);
  ASSERT_EQ(p.add(out, 0, 0, b), 1);
  EXPECT_EQ(row(out, 0), std::string("\xFF\x09\x11", 3));
}

TEST(ImagePiece, PlacementsThatDoNotFitAreRefused) {
  Image first = piece(4, 2, 5);
  struct Case {
    int px, py;
    int w, h;
    const char* why;
  };
  const Case cases[] = {
      {0, 3, 4, 2, "below the last slot row"},
      {1, 0, 4, 2, "right of the only slot column"},
      {-1, 0, 4, 2, "a negative slot"},
      {0, 0, 5, 2, "wider than the mosaic"},
      {0, 2, 4, 3, "taller than the rows left below the pieces before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image out;
    ImagePiece p;
    ASSERT_EQ(p.set(out, 1, 3, first), 1);
    ASSERT_EQ(p.add(out, 0, 0, first), 1);
    ASSERT_EQ(p.add(out, 0, 1, first), 1);
    Image in = piece(c.w, c.h, 9);
    EXPECT_EQ(p.add(out, c.px, c.py, in), 0);
    for (int y = 0; y < out.getHeight(); y++) EXPECT_EQ(row(out, y), std::string(4, char(y < 4 ? 5 : 0))) << y;
  }
  // Before a layout every placement is refused.
  Image out;
  ImagePiece fresh;
  EXPECT_EQ(fresh.add(out, 0, 0, first), 0);
  EXPECT_EQ(fresh.set(out, 0, 3, first), 0);
}

// A piece narrower than its slot lies at the slot's left edge, or at its right edge when asked (its
// columns counted from the right); the slot is the mosaic's width over the pieces across.
TEST(ImagePiece, ANarrowerPieceLiesAtTheEdgeItsColumnsCountFrom) {
  struct Case {
    int across;  // pieces across
    int px;
    bool right;
    const char* row;  // the mosaic's first row afterwards
    const char* why;
  };
  const Case cases[] = {
      {1, 0, false, "\x09\x09\x09\x09\x00\x00", "one slot, from the left"},
      {1, 0, true, "\x00\x00\x09\x09\x09\x09", "one slot, from the right"},
      {2, 1, true, "\x00\x00\x00\x00\x00\x00\x00\x00\x09\x09\x09\x09", "the second of two slots, from the right"},
      {2, 0, true, "\x00\x00\x09\x09\x09\x09\x00\x00\x00\x00\x00\x00", "the first of two slots, from the right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Image first = piece(6, 2, 5);
    Image out;
    ImagePiece p;
    ASSERT_EQ(p.set(out, c.across, 1, first), 1);
    Image narrow = piece(4, 2, 9);
    ASSERT_EQ(p.add(out, c.px, 0, narrow, c.right), 1);
    EXPECT_EQ(row(out, 0), std::string(c.row, size_t(6 * c.across)));
    EXPECT_EQ(row(out, 1), row(out, 0));
  }
  // A piece wider than its slot, laid at the slot's right edge, would begin before the mosaic's
  // row: refused, and the mosaic (here the last octets of the row above) is left as it was. A piece 7
  // wide in the first of two 5-wide slots, in the second slot row.
  {
    Image five = piece(5, 2, 5);
    Image out;
    ImagePiece p;
    ASSERT_EQ(p.set(out, 2, 2, five), 1);
    ASSERT_EQ(p.add(out, 0, 0, five), 1);
    ASSERT_EQ(p.add(out, 1, 0, five), 1);
    Image wider = piece(7, 2, 9);
    EXPECT_EQ(p.add(out, 0, 1, wider, true), 0);
    for (int y = 0; y < out.getHeight(); y++) EXPECT_EQ(row(out, y), std::string(10, char(y < 2 ? 5 : 0))) << y;
  }
  // The same width fills the slot whichever edge it counts from.
  Image first = piece(6, 2, 5);
  Image out;
  ImagePiece p;
  ASSERT_EQ(p.set(out, 1, 1, first), 1);
  ASSERT_EQ(p.add(out, 0, 0, first, true), 1);
  EXPECT_EQ(row(out, 0), std::string(6, '\x05'));
}

// A mosaic takes a map position of its own size laid out for it, and loses it again; a position of
// another size, or one given before the layout, is refused.
TEST(ImagePiece, AMosaicTakesAPositionOfItsOwnSize) {
  Image first = piece(6, 2, 5);
  DomainVal dv = geostationary(6, 2);
  first.setDomain(dv);
  Image out;
  ImagePiece none;
  EXPECT_EQ(none.place(out, geostationary(6, 4)), 0);
  EXPECT_EQ(none.unplace(out), 0);
  ImagePiece p;
  ASSERT_EQ(p.set(out, 1, 2, first), 1);
  DomainVal own = geostationary(6, 4);
  own.clat = 12.5f;
  // One line fewer, one column more or fewer: another size.
  for (const DomainVal& other : {geostationary(6, 2), geostationary(7, 4), geostationary(5, 4), geostationary(6, 5)}) {
    DomainVal moved = other;
    moved.clat = 12.5f;
    EXPECT_EQ(p.place(out, moved), 0) << other.nx << " x " << other.ny;
  }
  EXPECT_NE(out.getDomainVal().clat, 12.5f);
  ASSERT_EQ(p.place(out, own), 1);
  EXPECT_EQ(out.getDomainVal().proj, DomainVal::SAT);
  EXPECT_EQ(out.getDomainVal().clat, 12.5f);
  EXPECT_EQ(p.getDomainVal().clat, 12.5f);
  ASSERT_EQ(p.unplace(out), 1);
  EXPECT_EQ(out.getDomainVal().proj, -9999);
  EXPECT_EQ(out.getWidth(), 6);
  EXPECT_EQ(out.getHeight(), 4);
}

TEST(ImagePiece, TheNavigatedMergeCopiesThroughLatitudeAndLongitude) {
  // Latitude-longitude images of 1-degree cells: out's columns lie at -103.5 + x, in's at -100.5 + x,
  // so in column c falls on out column c + 3. The last column and row of in are resampled as their
  // own pixels.
  auto latlon = [](int nx, int ny, float clon) {
    DomainVal dv;
    dv.proj = DomainVal::LATLON;
    dv.clat = 40.0f;
    dv.clon = clon;
    dv.dx = dv.dy = 1.0f;
    dv.nx = nx;
    dv.ny = ny;
    return dv;
  };
  struct Case {
    bool tables;  // out's values are its indices, in's twice its indices: in's i goes to out's 2i
    const char* why;
  };
  for (const Case& c : {Case{false, "pixels as they are"}, Case{true, "through the value map"}}) {
    SCOPED_TRACE(c.why);
    Image out = piece(8, 3, 0);
    DomainVal od = latlon(8, 3, -100.0f);
    out.setDomain(od);
    Image in = piece(4, 3, 0);
    DomainVal id = latlon(4, 3, -99.0f);
    in.setDomain(id);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 4; x++) in.setPixel(x, y, 10 + x + 4 * y);
    in.setPixel(1, 1, 255);  // leaves out as it is
    in.setPixel(2, 1, 0);    // likewise
    out.setPixel(5, 1, 77);
    if (c.tables) {
      out.allocValues();
      in.allocValues();
      for (int i = 0; i < 256; i++) {
        out.setValue(i, float(i));
        in.setValue(i, float(2 * i));
      }
    }
    ImagePiece p;
    ASSERT_EQ(p.add(out, in), 1);
    int k = c.tables ? 2 : 1;
    const int expected[3][8] = {
        {0, 0, 0, 10 * k, 11 * k, 12 * k, 13 * k, 0},
        {0, 0, 0, 14 * k, 0, 77, 17 * k, 0},
        {0, 0, 0, 18 * k, 19 * k, 20 * k, 21 * k, 0},
    };
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 8; x++) EXPECT_EQ(out.getPixel(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(ImagePiece, AMosaicWhoseCentreLiesOffTheDiscKeepsItsSizeWithoutAMap) {
  // A band near the southern edge of the disc, three bands tall downwards: the middle is beyond the edge.
  Image first = piece(100, 100, 3);
  DomainVal dv = geostationary(100, 100);
  dv.dx = dv.dy = 0.2f;
  dv.clat = -60.0f;
  first.setDomain(dv);
  Image out;
  ImagePiece p;
  ASSERT_EQ(p.set(out, 1, 3, first), 1);
  EXPECT_EQ(out.getWidth(), 100);
  EXPECT_EQ(out.getHeight(), 300);
  EXPECT_EQ(out.getDomainVal().proj, -9999);
  EXPECT_EQ(p.add(out, 0, 2, first), 1);
}
