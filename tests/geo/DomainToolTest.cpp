// Domain texts: the comma templates, station items, region look-ups and the full form of data files.
#include <gtest/gtest.h>

#include <string>

#include "base/Const.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// Marks a field that the decode is expected to leave missing. The same constant also fills an int
// field in the row whose size does not fit an int.
constexpr float M = Const::MISS;

// The fields a decode sets, in a row of a table.
struct Fields {
  // Held as a plain number, not as a DomainVal name, so renumbering a projection makes the tables
  // fail.
  int proj;
  float plat, plon, p1, p2;
  float clat, clon;
  int nx, ny;
  float dx, dy;
  // True for texts with "e" as the first colon field after the name, as in "lamb:e:40:-100:30:60".
  bool ellipse;
};

// Every check is an EXPECT, so one run reports all the fields of a row that differ. Of the
// parameters only param[0] and param[1] belong to a row.
void expectFields(const DomainVal& v, const Fields& f) {
  EXPECT_EQ(v.proj, f.proj);
  EXPECT_FLOAT_EQ(v.plat, f.plat);
  EXPECT_FLOAT_EQ(v.plon, f.plon);
  EXPECT_FLOAT_EQ(v.param[0], f.p1);
  EXPECT_FLOAT_EQ(v.param[1], f.p2);
  EXPECT_FLOAT_EQ(v.clat, f.clat);
  EXPECT_FLOAT_EQ(v.clon, f.clon);
  EXPECT_EQ(v.nx, f.nx);
  EXPECT_EQ(v.ny, f.ny);
  EXPECT_FLOAT_EQ(v.dx, f.dx);
  EXPECT_FLOAT_EQ(v.dy, f.dy);
  EXPECT_EQ(v.ellipse, f.ellipse);
}

// Compares with a newly built value instead of listed constants, so it holds whatever defaults the
// constructor gives.
bool isUnset(const DomainVal& v) {
  DomainVal fresh;
  return DomainVal::compare(v, fresh);
}

// Region files and the station database both lie on the database path.
class DomainToolTest : public testing::Test {
protected:
  // Runs before each test of the fixture. The two directories are joined with ":" into one search
  // path, regions first.
  void SetUp() override {
    std::string path = ZOLTest::testData("geo/regions") + ":" + ZOLTest::testData("geo/cities");
    Zol::setDatabasePath(path.c_str());
  }
  // The path is state of the whole process, so it is emptied again for tests that do not use this
  // fixture.
  void TearDown() override { Zol::setDatabasePath(""); }
};

}  // namespace

// Several templates share an item count, so the order of trying and the form of the items decide.
// "40,-100,30,20,.5" has five items like template 3, but 40 names no projection, so it falls
// through to template 6. Items that a template lacks get defaults: polar stereographic, 25 x 17
// points, cells of 1.2.
TEST_F(DomainToolTest, TemplatesInOrderWithTheirDefaults) {
  struct Case {
    const char* text;
    Fields f;
    // The leading number is the place of the matching template in the order in which they are
    // tried.
    const char* why;
  };
  const Case cases[] = {
      {"ps,38.5,-98,700,500,.08,.08", {1, M, M, M, M, 38.5, -98, 700, 500, .08f, .08f, false},
       "1: the full grid"},
      {"pstereo:38.500000:-98.000000:::,38.500000,-98.000000,700,500,0.080000,0.080000",
       {1, 38.5, -98, M, M, 38.5, -98, 700, 500, .08f, .08f, false}, "1: the text Domain::toString writes"},
      {"lamb:40.000000:-100.000000::60.000000:,40,-100,25,17,0.5,0.5",
       {4, 40, -100, M, 60, 40, -100, 25, 17, .5, .5, false}, "1: an empty colon field, later ones still read"},
      {"ps,KDEN,700,500,.08,.08", {1, M, M, M, M, 39.86f, -104.67f, 700, 500, .08f, .08f, false},
       "2: a station for the centre"},
      {"lamb:e:40:-100:30:60,40,-100,.5,.5", {4, 40, -100, 30, 60, 40, -100, 25, 17, .5, .5, true},
       "3: ellipsoid, cells given, size 25 x 17"},
      {"lamb,40,-100,30,20,.5", {4, M, M, M, M, 40, -100, 30, 20, .5, .5, false}, "4: dy = dx"},
      {"40,-100,30,20,.5,.4", {1, M, M, M, M, 40, -100, 30, 20, .5, .4f, false}, "5: polar stereographic"},
      {"40,-100,30,20,.5", {1, M, M, M, M, 40, -100, 30, 20, .5, .5, false}, "6: polar stereographic, dy = dx"},
      {"ps,KDEN,.5,.4", {1, M, M, M, M, 39.86f, -104.67f, 25, 17, .5, .4f, false}, "7: station and cells"},
      {"ps:-105,45,-100,1", {1, M, -105, M, M, 45, -100, 25, 17, 1, 1, false},
       "8: after 7 failed on its station item; two colon fields carry plon"},
      {"40,-100,30,20", {1, M, M, M, M, 40, -100, 30, 20, 1.2f, 1.2f, false}, "9: cells of 1.2"},
      {"40,-100,.5", {1, M, M, M, M, 40, -100, 25, 17, .5, .5, false}, "10"},
      {"merc,10,20", {3, M, M, M, M, 10, 20, 25, 17, 1.2f, 1.2f, false}, "11: a centre"},
      {"zoom,10,20", {50, M, M, M, M, 10, 20, 25, 17, 1, 1, false}, "11: zoom cells are 1"},
      {"size,600,400", {51, M, M, M, M, M, M, 600, 400, M, M, false}, "11: a size, no centre"},
      {"size,60,34e8", {51, M, M, M, M, M, M, 60, Const::MISS, M, M, false}, "11: a size beyond an int is no size"},
      {"40,-100", {1, M, M, M, M, 40, -100, 25, 17, 1.2f, 1.2f, false}, "12"},
      {"KDEN,.5", {1, M, M, M, M, 39.86f, -104.67f, 25, 17, .5, .5, false}, "13"},
      {"KDEN", {1, M, M, M, M, 39.86f, -104.67f, 25, 17, 1.2f, 1.2f, false}, "14: four capitals"},
      {"id:kbdu", {1, M, M, M, M, 40.04f, -105.23f, 25, 17, 1.2f, 1.2f, false}, "14: id: in any case"},
      {"ID:sao.cty:YSSY", {1, M, M, M, M, -33.95f, 151.18f, 25, 17, 1.2f, 1.2f, false}, "14: id:file:station"},
      {"sat:0:-75:421.64:1,0,-75,100,100,.1,.1", {9, 0, -75, 421.64f, 1, 0, -75, 100, 100, .1f, .1f, false},
       "1: satellite distance and scan-angle flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.text);
    // A new value for each row, so that fields set by one text cannot make the next row pass.
    DomainVal v;
    // An ASSERT leaves the whole test, so the rows after a text that fails to decode are not run.
    ASSERT_EQ(DomainTool::decode(v, c.text), 1);
    expectFields(v, c.f);
  }
}

// The text found for a region is itself decoded as a domain text, which is why a region can name
// another region or a station. The rows depend on the region files of the test data, so an edit
// there must be matched here.
TEST_F(DomainToolTest, RegionNamesLeadToTheirDomainTexts) {
  struct Case {
    const char* text;
    Fields f;
    const char* why;
  };
  // Shared by five rows that reach the same region by different routes: its name, its name with a
  // further item, an alias, the first entry of a file and a file with any name.
  const Fields conus = {1, M, M, M, M, 40, -97, 50, 35, 1.2f, 1.2f, false};
  // Only the centre differs from the decoder's defaults; "40,-100" typed directly gives the same
  // fields.
  const Fields tiny = {1, M, M, M, M, 40, -100, 25, 17, 1.2f, 1.2f, false};
  const Case cases[] = {
      {"conus", conus, "a region in zol.reg"},
      {"CONUS", {1, M, M, M, M, 40, -97, 50, 35, 1.2f, 1.2f, false}, "four capitals: no station, then the region"},
      {"conus,ignored", conus, "only the first item names the region"},
      {"West", {4, 40, -110, 30, 60, 40, -110, 25, 17, .5, .5, false}, "a region in another case"},
      {"alias", conus, "a region naming another region"},
      {"fi:first.reg", conus, "the first region of a file, which names a region"},
      {"first.reg:other", conus, "a one-word line answers any name"},
      {"fi:thirdword.reg", tiny, "a third field that is no number"},
      {"station", {1, M, M, M, M, 39.86f, -104.67f, 25, 17, 1.2f, 1.2f, false}, "a region naming a station"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.text);
    DomainVal v;
    ASSERT_EQ(DomainTool::decode(v, c.text), 1);
    expectFields(v, c.f);
  }
}

TEST_F(DomainToolTest, UnknownTextsAnswerZeroWithAWarning) {
  struct Case {
    const char* text;
    // Only a part of the expected message, looked up in everything the decode printed.
    const char* warning;
    const char* why;
  };
  // The "odd" row expects "a:b:c" in the warning and not "odd": the message quotes the region's
  // own text, where the nested decode gave up.
  const Case cases[] = {
      {"a:b:c", "Invalid plot domain: a:b:c", "three colon fields: no default domain"},
      {"odd", "Invalid plot domain: a:b:c", "a region whose text is unknown"},
      {"Kden", "Invalid plot domain: Kden", "not four capitals, and no such region"},
      {"nowhere", "Invalid plot domain: nowhere", "no such region"},
      {"bogus,38.5,-98,700,500,.08,.08", "Invalid plot domain", "unknown projection name"},
      {"ps,1e999,-98,700,500,.08,.08", "Invalid plot domain", "a centre that is not finite"},
      {"fi:absent.reg", "Unable to open region file", "a missing region file"},
      {"absent.reg:conus", "Unable to open region file", "a missing region file by name"},
      {",1,2,3", "Invalid plot domain", "an empty first item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.text);
    DomainVal v;
    testing::internal::CaptureStderr();
    // EXPECT and not ASSERT, because an ASSERT would leave the test with the capture still open,
    // and gtest allows only one stderr capture at a time.
    EXPECT_EQ(DomainTool::decode(v, c.text), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  }
  // Empty and null texts also answer 0; no warning is demanded for them.
  DomainVal v;
  EXPECT_EQ(DomainTool::decode(v, ""), 0);
  EXPECT_EQ(DomainTool::decode(v, nullptr), 0);
}

// Region look-ups call the decoder again, so a region that leads back to itself would recurse
// without end. A nesting limit stops it, and the decode then answers 0 with a warning that says
// so.
TEST_F(DomainToolTest, RegionsThatReferToThemselvesEnd) {
  for (const char* text : {"loop", "ping", "fi:self.reg"}) {
    SCOPED_TRACE(text);
    DomainVal v;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DomainTool::decode(v, text), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("nested more than"), std::string::npos) << warnings;
  }
}

TEST_F(DomainToolTest, MissAndNoneSetNothing) {
  // The first item alone decides, in any case of letters: "none,1,2" is accepted and its numbers
  // are ignored.
  for (const char* text : {"miss", "MISS", "none", "None", "none,1,2", "miss,40,-100,.5"}) {
    SCOPED_TRACE(text);
    DomainVal v;
    // A result of 1 therefore does not promise a projection or a centre; a caller may still hold a
    // value with nothing set.
    EXPECT_EQ(DomainTool::decode(v, text), 1);
    EXPECT_TRUE(isUnset(v));
    // decodeText treats these words the same way, although it refuses other short forms.
    EXPECT_EQ(DomainTool::decodeText(v, text), 1);
    EXPECT_TRUE(isUnset(v));
  }
}

TEST_F(DomainToolTest, PartExampleGivesItsGridAndExtent) {
  Domain d;
  ASSERT_EQ(DomainTool::decode(d, "ps,38.5,-98,700,500,.08,.08"), 1);
  // The limits run from the first to the last grid point, so 700 points span 699 cells.
  Rect r = d.getLimits();
  EXPECT_NEAR(r.xmax - r.xmin, 55.92, 1e-3);  // 699 cells of 0.08
  EXPECT_NEAR(r.ymax - r.ymin, 39.92, 1e-3);  // 499 cells of 0.08
  // The centre in the plane, from PROJ on the same sphere (true scale at 60 N):
  //   echo "-98 38.5" | proj +proj=stere +lat_0=90 +lat_ts=60 +lon_0=-98 +R=6371220 -f %.6f
  //   0.000000  -5734504.532873   (metres; one plane unit is 100 km)
  EXPECT_NEAR((r.xmin + r.xmax) / 2, 0.0, 1e-4);
  // The pole is the origin of the plane and the centre lies on the meridian that points down,
  // hence x = 0 and a negative y: 5734504.532873 m / 100000 = 57.34504532873.
  EXPECT_NEAR((r.ymin + r.ymax) / 2, -57.34504532873, 1e-3);
  String text;
  d.toString(text);
  // The written form has the long name, and the reference point that "ps" left out is filled from
  // the centre, 38.5 and -98. Missing parameters become empty colon fields.
  EXPECT_STREQ(text.get(),
               "pstereo:38.500000:-98.000000:::,38.500000,-98.000000,700,500,0.080000,0.080000");
}

// Domain::toString writes six decimals, so the grid values used here, such as -98.25 and 0.25,
// survive the text exactly. Each row goes through the typed decoder and the data file reader, and
// both must restore the domain.
TEST_F(DomainToolTest, WrittenTextDecodesToTheSameDomainForEveryProjectionName) {
  struct Case {
    int proj;
    float plat, plon, p1, p2, p3;
    bool ellipse;
  };
  // Row 43 has a plon of 1000, which no longitude reaches: the reference fields must come back as
  // they are, without being wrapped.
  const Case cases[] = {
      {1, 60, -105, M, M, M, false},   {1, -70, 0, -71, M, M, false},   {2, M, M, M, M, M, false},
      {3, 0, 10, M, M, M, false},      {3, 20, 10, M, M, M, true},      {4, 40, -100, 30, 60, M, false},
      {4, -35, 140, -30, -60, M, true}, {4, 45, 10, 45, M, M, false},    {5, 45, -90, M, M, M, false},
      {6, 40, -100, M, M, M, false},   {7, 0, 0, M, M, M, false},       {8, 45, 10, M, M, M, false},
      {9, 0, -75, 421.64f, 1, M, false}, {9, 0, 140.5, 421.64f, M, M, true}, {20, M, M, M, M, M, false},
      {21, M, M, M, M, M, false},      {24, M, M, M, M, M, false},      {26, M, M, M, M, M, false},
      {40, M, M, M, M, M, false},      {41, M, M, M, M, M, false},      {42, M, M, M, M, M, false},
      {43, -10, 1000, M, M, M, false}, {44, M, M, M, M, M, false},      {50, M, M, M, M, M, false},
      {23, M, M, M, M, M, false},      {25, M, M, M, M, M, false},      {51, M, M, M, M, M, false},
  };
  for (const Case& c : cases) {
    DomainVal v;
    v.proj = c.proj;
    v.plat = c.plat;
    v.plon = c.plon;
    v.param[0] = c.p1;
    v.param[1] = c.p2;
    v.param[2] = c.p3;
    v.ellipse = c.ellipse;
    v.clat = 38.5f;
    v.clon = -98.25f;
    v.nx = 70;
    v.ny = 50;
    v.dx = 0.5f;
    v.dy = 0.25f;
    Domain d;
    d.set(v);
    String text;
    d.toString(text);
    SCOPED_TRACE(text.get());
    Domain back;
    ASSERT_EQ(DomainTool::decode(back, text.get()), 1);
    // Compared with what the Domain holds after set, not with v, so anything that set fills in
    // must survive the text too.
    EXPECT_TRUE(DomainVal::compare(d.get(), back.get()));
    String again;
    back.toString(again);
    // Writing the decoded domain again must give the same text, so saving repeatedly does not
    // drift.
    EXPECT_STREQ(again.get(), text.get());
    Domain fromFile;
    ASSERT_EQ(DomainTool::decodeText(fromFile, text.get()), 1) << "the full form is what files hold";
    EXPECT_TRUE(DomainVal::compare(d.get(), fromFile.get()));
  }
}

TEST_F(DomainToolTest, XzDoesNotReadBack) {
  // "xz" is written but names no projection when read.
  DomainVal v;
  v.proj = DomainVal::XZ;
  // The rest of the domain is filled in, so that the name is the one thing left for the decoder to
  // refuse.
  v.clat = 1;
  v.clon = 2;
  v.nx = 3;
  v.ny = 4;
  v.dx = v.dy = 1;
  Domain d;
  d.set(v);
  String text;
  d.toString(text);
  DomainVal back;
  testing::internal::CaptureStderr();
  EXPECT_EQ(DomainTool::decode(back, text.get()), 0) << text.get();
  testing::internal::GetCapturedStderr();
}

TEST_F(DomainToolTest, DataFileTextsAreReadByTheirFullFormOnly) {
  // Every one of these decodes as a typed text; from a file none may look anything up.
  for (const char* text : {"KDEN", "conus", "fi:first.reg", "first.reg:other", "id:sao.cty:KDEN",
                           "ps,KDEN,700,500,.08,.08", "40,-100", "a:b:c", "loop"}) {
    SCOPED_TRACE(text);
    DomainVal typed;
    testing::internal::CaptureStderr();
    // The result is not checked, because "a:b:c" and "loop" answer 0 as typed texts too.
    DomainTool::decode(typed, text);
    testing::internal::GetCapturedStderr();
    Domain d;
    // A known domain 700 points wide, so that any change made by the refused text shows in the
    // check of getNx below.
    ASSERT_EQ(DomainTool::decode(d, "ps,38.5,-98,700,500,.08,.08"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DomainTool::decodeText(d, text), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    // A failed attempt to open a region file would leave these words in the warnings.
    EXPECT_EQ(warnings.find("region file"), std::string::npos) << warnings;
    EXPECT_EQ(d.getNx(), 700) << "a refused text leaves the domain alone";
  }
  DomainVal v;
  // After the name and "e" come plat 40 and plon -100, then the parameters 30, 60, 1 and 2, so
  // param[3] is 2.
  EXPECT_EQ(DomainTool::decodeText(v, "lamb:e:40:-100:30:60:1:2,40,-100,25,17,.5,.5"), 1);
  EXPECT_FLOAT_EQ(v.param[3], 2) << "the full form reads up to four parameters";
  EXPECT_TRUE(v.ellipse);
}

// Decoding into a Domain changes it only on success. This differs from setParams, which keeps the
// fields it set before a bad item.
TEST_F(DomainToolTest, FailedDecodeLeavesTheDomainAlone) {
  Domain d;
  ASSERT_EQ(DomainTool::decode(d, "40,-100"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(DomainTool::decode(d, "nowhere"), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(d.getProj(), DomainVal::PSTEREO);
  EXPECT_FLOAT_EQ(d.getCLat(), 40);
}

// The plot_domain resource wins over the text passed in. The first two checks need it to be unset,
// so they must stay ahead of the setResrc calls.
TEST_F(DomainToolTest, SetPrefersThePlotDomainResource) {
  Domain d;
  EXPECT_EQ(DomainTool::set(d), 0) << "no plot_domain";
  EXPECT_EQ(DomainTool::set(d, nullptr), 0) << "neither there";
  EXPECT_EQ(DomainTool::set(d, "40,-100"), 1);
  EXPECT_FLOAT_EQ(d.getCLon(), -100);
  Zol::setResrc("plot_domain", "conus");
  // The centre longitude tells the sources apart: -97 comes from the resource "conus", -100 would
  // come from the argument.
  EXPECT_EQ(DomainTool::set(d, "40,-100"), 1);
  EXPECT_FLOAT_EQ(d.getCLon(), -97);
  Domain e;
  EXPECT_EQ(DomainTool::set(e), 1);
  EXPECT_EQ(e.getNx(), 50);
  Zol::setResrc("plot_domain", "");
  EXPECT_EQ(DomainTool::set(e), 0) << "set without a value";
}

// Items are matched to the field names by position. A wrong count is refused before anything is
// set, while a bad item stops the work half way: "xx" fails at clon, after proj and clat were
// stored.
TEST_F(DomainToolTest, SetParamsAppliesOneTemplate) {
  Strings items("lamb,40,xx,30,20,.5", ',');
  DomainVal v;
  EXPECT_EQ(DomainTool::setParams(v, items, "proj,clat,clon,nx,ny,dx"), 0);
  EXPECT_EQ(v.proj, DomainVal::LAMB) << "fields before the bad item stay set";
  EXPECT_FLOAT_EQ(v.clat, 40);
  EXPECT_FLOAT_EQ(v.clon, M);
  DomainVal w;
  EXPECT_EQ(DomainTool::setParams(w, items, "proj,clat,clon"), 0) << "wrong item count";
  EXPECT_TRUE(isUnset(w));
  Strings good("lamb,40,-100,30,20,.5", ',');
  EXPECT_EQ(DomainTool::setParams(w, good, "proj,clat,clon,nx,ny,dx"), 1);
  EXPECT_EQ(w.nx, 30);
  EXPECT_FLOAT_EQ(w.dy, M) << "completion is the decoder's business";
  // Two items against three names still answer 1, so "none" is recognised before the items are
  // counted.
  Strings none("none,1", ',');
  DomainVal x;
  EXPECT_EQ(DomainTool::setParams(x, none, "clat,clon,nx"), 1);
  EXPECT_TRUE(isUnset(x));
}

// Names match as a whole, in any case: "la" is 8 but does not capture "lamb" or "latlon", and
// "xpx" is unknown although "xp" is 23. An unknown or null name gives -1, while "miss" gives the
// missing value, so a caller must tell the two apart.
TEST(DomainToolProj, NamesGiveTheirCodes) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"latlon", 2}, {"la", 8}, {"lambaz", 8}, {"lamb", 4}, {"polar", 1},
                        {"PS", 1},     {"xp", 23}, {"xpx", -1},  {"miss", Const::MISS},  {nullptr, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    EXPECT_EQ(DomainTool::proj(c.name), c.code);
  }
}
