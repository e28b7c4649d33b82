// Skyfold reader: the header tokens (the file's first bytes are also the raster's first bytes), the
// caller's domain, calibration and map-line removal, and headers or sizes that must never send a
// pixel outside the array.
#include <gtest/gtest.h>

#include <string>

#include "base/Date.h"
#include "base/Zol.h"
#include "geo/DomainVal.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/SatSkyFile.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::SatSkyFile;
using ZOLTest::rowsOf;

namespace {

// A Skyfold file of w x h pixels: the header is the start of row 0 (at most the row's first w pixels
// read as 0), and every other pixel is the next octet after the header.
std::string skyfold(const std::string& header, int w, int h) {
  size_t zeros = header.size() < size_t(w) ? header.size() : size_t(w);
  size_t need = size_t(w) * size_t(h) - zeros;
  std::string s = header;
  for (size_t i = 0; i < need; i++) s.push_back(char(1 + ((header.size() + i) * 13) % 240));
  return s;
}

struct Reader {
  ZOLTest::TempDir dir;
  SatSkyFile sky;
  Image img;
  bool open(const std::string& bytes) {
    std::string path = dir.file("sat.sky");
    return ZOLTest::writeFile(path, bytes) && sky.open(path.c_str(), 1);
  }
};

}  // namespace

TEST(SatSkyFile, ReadsTheHeaderTokensAndTheRasterBehindThem) {
  const std::string header = "x640 y480 idTest fld1199145600 end ";
  std::string file = skyfold(header, 640, 480);
  Reader r;
  ASSERT_TRUE(r.open(file));
  ASSERT_EQ(r.sky.read(r.img), 1);
  EXPECT_EQ(r.img.getWidth(), 640);
  EXPECT_EQ(r.img.getHeight(), 480);
  EXPECT_EQ(r.img.getSource(), 1);
  EXPECT_EQ(r.img.getBitsPixel(), 8);
  EXPECT_STREQ(r.img.getInfo(), "Test");
  ZOL::Date d = r.img.getDate();
  EXPECT_EQ(d.year, 2008);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.hour, 0);
  EXPECT_EQ(d.min, 0);
  // The header and the blank after "end" read as 0; every later pixel is the file's octet there.
  std::string expected = std::string(header.size(), '\0') + file.substr(header.size());
  EXPECT_EQ(rowsOf(r.img), expected);
  ZOL::DomainVal dv = r.img.getDomainVal();
  EXPECT_EQ(dv.proj, ZOL::DomainVal::PIXEL);
  EXPECT_EQ(dv.nx, 640);
  EXPECT_EQ(dv.ny, 480);
}

TEST(SatSkyFile, ProjectionTokensFillTheDomainRecord) {
  Reader r;
  ASSERT_TRUE(r.open(skyfold("pl lat40.5 lon-100 ref125 ref2-95 ref330 ref460 ssn1 sln2 esn3 eln4 sr1 lr1 x12 y4 end ", 12, 4)));
  ASSERT_EQ(r.sky.read(r.img), 1);
  ZOL::DomainVal dv = r.img.getDomainVal();
  EXPECT_EQ(dv.proj, ZOL::DomainVal::LAMB);
  EXPECT_FLOAT_EQ(dv.clat, 40.5f);
  EXPECT_FLOAT_EQ(dv.clon, -100.0f);
  EXPECT_FLOAT_EQ(dv.plat, 25.0f);
  EXPECT_FLOAT_EQ(dv.plon, -95.0f);
  EXPECT_FLOAT_EQ(dv.param[0], 30.0f);
  EXPECT_FLOAT_EQ(dv.param[1], 60.0f);
  EXPECT_FLOAT_EQ(dv.dx, 0.08f);
  EXPECT_FLOAT_EQ(dv.dy, 0.08f);
}

TEST(SatSkyFile, AHeaderThatNamesNoImageIsRefused) {
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"x640 y480", "two tokens and no end"},
      {"", "an empty file"},
      {"x0 y4 end " + std::string(8, 'a'), "no columns"},
      {"x-5 y4 end " + std::string(8, 'a'), "negative columns"},
      {"x4 y999999999 end " + std::string(8, 'a'), "more rows than an image may hold"},
      {"y4 idNoWidth end " + std::string(8, 'a'), "no width at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_TRUE(r.open(c.bytes));
    EXPECT_EQ(r.sky.read(r.img), 0);
    EXPECT_FALSE(r.img.validData());
  }
}

TEST(SatSkyFile, NothingIsWrittenOutsideThePixels) {
  struct Case {
    std::string header;
    int w, h;           // the raster the file holds
    const char* domain; // the caller's domain text, or null
    int width, height;  // the image
    const char* why;
  };
  const Case cases[] = {
      {"x4 y3 idLongerThanOneRow end ", 4, 8, nullptr, 4, 3, "a header longer than a row"},
      {"x8 y3 end ", 12, 3, "pixel:::::,0,0,12,3,1,1", 12, 3, "a domain wider than the rows"},
      {"x8 y3 end ", 8, 3, "pixel:::::,0,0,4,2,1,1", 4, 2, "a domain smaller than the raster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    std::string file = skyfold(c.header, c.w, c.h);
    ASSERT_TRUE(r.open(file));
    if (c.domain) r.sky.setDomain(c.domain);
    ASSERT_EQ(r.sky.read(r.img), 1);
    ASSERT_EQ(r.img.getWidth(), c.width);
    ASSERT_EQ(r.img.getHeight(), c.height);
    EXPECT_GE(r.img.getBytesLine(), c.width);
    // Row 0 starts with the header's zeros (at most a row of them); every other pixel is the next octet.
    size_t h = c.header.size();
    std::string expected;
    size_t next = h;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        if (y == 0 && size_t(x) < h) {
          expected.push_back('\0');
        } else {
          expected.push_back(file[next++]);
        }
      }
    EXPECT_EQ(rowsOf(r.img), expected);
  }
}

TEST(SatSkyFile, MapLinesTakeTheValueBeforeTheirRun) {
  // The 10 header octets fill row 0 of 4 pixels; rows 1 and 2 follow them.
  struct Case {
    std::string row;
    std::string expected;
    const char* why;
  };
  const Case cases[] = {
      {"\x0A\xFC\xFD\x07", "\x0A\x0A\x0A\x07", "a run of line pixels takes the value before the run"},
      {std::string("\xFB\xFC\x05\xFA", 4), std::string("\x00\x00\x05\xFA", 4), "column 0 takes 0; 250 stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int flag : {0, 1}) {
      Reader r;
      ASSERT_TRUE(r.open("x4 y2 end " + c.row));
      r.sky.setMapRemove(flag);
      ASSERT_EQ(r.sky.read(r.img), 1);
      std::string row1(reinterpret_cast<const char*>(r.img.getRowData(1)), 4);
      EXPECT_EQ(row1, flag ? c.expected : c.row);
    }
  }
}

TEST(SatSkyFile, TheCallersCalibrationFillsTheValueTable) {
  Reader r;
  ASSERT_TRUE(r.open(skyfold("x4 y4 end ", 4, 4)));
  r.sky.setCalibration("goes7");
  ASSERT_EQ(r.sky.read(r.img), 1);
  ASSERT_TRUE(r.img.hasValues());
  EXPECT_FLOAT_EQ(r.img.getValue(175), -30.5f);
  EXPECT_FLOAT_EQ(r.img.getValue(0), 57.0f);
}

TEST(SatSkyFile, TheGridDomainResourceStandsInForTheCallersDomain) {
  Reader r;
  ASSERT_TRUE(r.open(skyfold("x8 y3 end ", 8, 3)));
  ZOL::Zol::setResrc("grid_domain", "pixel:::::,0,0,6,2,1,1");
  int ok = r.sky.read(r.img);
  ZOL::Zol::setResrc("grid_domain", "none");  // decodes to nothing: the other tests see no domain
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(r.img.getWidth(), 6);
  EXPECT_EQ(r.img.getHeight(), 2);
}

TEST(SatSkyFile, AShortRasterRepeatsTheLastOctetAndAnswersZero) {
  Reader r;
  // The 10 header octets cover row 0 (8 pixels); 14 of the other 24 pixels are in the file, more
  // than half of them.
  std::string bytes = "x8 y4 end " + std::string("ABCDEFGHIJKLMN");
  ASSERT_TRUE(r.open(bytes));
  EXPECT_EQ(r.sky.read(r.img), 0);
  std::string got = rowsOf(r.img);
  ASSERT_EQ(got.size(), 32u);
  EXPECT_EQ(got.substr(0, 8), std::string(8, '\0'));
  EXPECT_EQ(got.substr(8, 14), "ABCDEFGHIJKLMN");
  EXPECT_EQ(got.substr(22), std::string(10, 'N'));
}

// A header that names more than twice the pixels the file holds is refused before the image is
// allocated, with both numbers; from half of them on, the partial image is kept.
TEST(SatSkyFile, AFileHoldingFewerThanHalfItsPixelsIsRefused) {
  struct Case {
    std::string bytes;
    int answer;
    const char* warning;
    const char* why;
  };
  const Case cases[] = {
      {"x8 y4 end " + std::string(11, 'A'), 0, "SatSkyFile::read: the file holds 11 octets of pixels where its header "
                                                "names 24\n", "11 of 24"},
      {"x8 y4 end " + std::string(12, 'A'), 0, "SatSkyFile::read: image data end early\n", "12 of 24: half is kept"},
      {"x2 y85555555 end ", 0, "SatSkyFile::read: the file holds 0 octets of pixels where its header names "
                               "171111108\n", "171 million pixels named by a 17-octet file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reader r;
    ASSERT_TRUE(r.open(c.bytes));
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.sky.read(r.img), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(r.img.getData() != nullptr, std::string(c.warning).find("holds") == std::string::npos)
        << "pixels are allocated only for a file that holds half of them";
  }
}

TEST(SatSkyFile, ReadingNeedsAnOpenFile) {
  SatSkyFile sky;
  Image img;
  EXPECT_EQ(sky.read(img), 0);
  EXPECT_EQ(sky.readHeader(img), 0);
  EXPECT_EQ(sky.readData(img), 0);
  EXPECT_EQ(sky.open("/nonexistent/dir/file.sky", 1), 0);
  EXPECT_FALSE(sky.isOpen());
}
