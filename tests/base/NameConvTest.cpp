// Name conventions: the convention file, template expansion and reading names back, time
// specifications and the latest-file search over a tree of dated files with a fixed "now".
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Date.h"
#include "base/FileTool.h"
#include "base/NameConv.h"
#include "base/NameConvFile.h"
#include "base/String.h"
#include "base/Zol.h"
#include "support/TestSupport.h"
#include "NameTreeFixture.h"

using namespace ZOL;

namespace {

// The mark of a field without a value; the tables below use it for date fields, for a minimum time
// not set and for the step of a template that has none.
constexpr int M = Zol::MISS;

using ZOLTest::put;

// The date of a "yymmddhh" stamp.
void expectStamp(const Date& d, const char* stamp) {
  int y = 0, m = 0, dd = 0, h = 0;
  // Two digits go to a field and are read as decimal, so "08122506" gives 8, 12, 25 and 6. On a
  // bad stamp the ASSERT leaves just this helper; the calling test goes on.
  ASSERT_EQ(4, std::sscanf(stamp, "%2d%2d%2d%2d", &y, &m, &dd, &h));
  EXPECT_EQ(2000 + y, d.year);
  EXPECT_EQ(m, d.month);
  EXPECT_EQ(dd, d.day);
  EXPECT_EQ(h, d.hour);
}

// Adds a set of model runs to the shared tree fixture. Tests ask for it by a call, since some need
// a tree without these files: the run at 11Z would end the searches that SearchCountsAreBounded
// expects to find nothing.
class NameConvTest : public ZOLTest::NameTreeFixture {
protected:
  // Model runs of 2008-12-25 06, 09, 10 and 11Z under ruc/; the 11Z file is only 10 bytes long.
  void makeRuns() {
    // Hours 07 and 08 are left out as a gap for the searches: one going back from 08Z has to reach
    // 06Z, and one going forward from 07Z has to reach 09Z.
    put(dir("ruc/08122506_ruc.grb"), 100);
    put(dir("ruc/08122509_ruc.grb"), 100);
    put(dir("ruc/08122510_ruc.grb"), 100);
    // Ten bytes pass the minimum size of ruc4, which is 0, and fail the 50 of rucmin, so which
    // file is the latest depends on the convention.
    put(dir("ruc/08122511_ruc.grb"), 10);
  }
};

// ---------------------------------------------------------------------------------------------
// The convention file

TEST_F(NameConvTest, ConventionLines) {
  // What set() leaves behind for one text. minTime is in minutes, while off, the time step of the
  // file template, is in seconds: eta with %3h has 3 * 3600 = 10800 beside its min=180. off is M
  // for a template without a step, and 0 where no template was taken, as for none and the refused
  // longtmpl.
  struct Case {
    const char* spec;
    int answer;
    const char* file;
    const char* hdr;
    const char* type;
    int minSize;
    int minTime;
    int off;
    const char* ext;
    const char* why;
  };
  // Commas part a text into name, header, type and parameters, so "ruc4,,,size=42" keeps the
  // header and type of its line and replaces the size alone. An answer of 1 does not mean that a
  // line was found: ruc5 has none and becomes a literal file name.
  const Case cases[] = {
      {"ruc4", 1, "%D/%y%m%d%h_ruc.grb", "", "grib", 0, M, 3600, "", "exact line, '-' is no header"},
      {"RUC4", 1, "%D/%y%m%d%h_ruc.grb", "", "grib", 0, M, 3600, "", "names compare in any case"},
      {"ruc4_sfc", 1, "%D/%y%m%d%h_ruc.grb", "", "grib", 0, M, 3600, "sfc", "prefix up to '_'"},
      {"ruc_a_b", 1, "%D/ruc_%y%m%d%h.grb", "", "grib", 0, M, 3600, "b", "extension after the last '_'"},
      {"ruc5", 1, "ruc5", "", "", 0, M, M, "", "line ruc does not capture ruc5"},
      {"gfs_x", 1, "%D/gfsx_%y%m%d%h.grb", "", "grib", 0, M, 3600, "", "exact wins over an earlier prefix"},
      {"gfs_y", 1, "%D/gfs_%y%m%d%h.grb", "", "grib", 0, M, 3600, "y", "prefix line"},
      {"eta", 1, "%D/%y%m%d%3h_eta.grb", "%D/%y%m%d%3h_eta.hdr", "grib", 1000, 180, 10800, "",
       "size first, then the word; min= sets the minutes"},
      {"sizeword", 1, "%D/%y%m%d%h.sw", "", "grib", 1000, M, 3600, "", "word first, then the size"},
      {"params", 1, "%D/%y%m%d%h.pa", "", "grib", 500, 180, 3600, "", "size= and min= parameters"},
      {"short", 1, "short", "", "", 0, M, M, "", "a line under 20 characters is skipped"},
      {"longline", 1, "%D/long_%y.grb", "", "grib", 0, M, M, "", "an over-long line keeps its head"},
      {"tailconv", 1, "tailconv", "", "", 0, M, M, "", "its tail is no line of its own"},
      {"longtmpl", 0, "", "", "", 0, M, 0, "", "a template over 79 characters is refused"},
      {"x.grb,x.hdr,gini", 1, "x.grb", "x.hdr", "gini", 0, M, M, "", "no line: the parts given after the name"},
      {"%y%m%d%h.grb", 1, "%y%m%d%h.grb", "", "", 0, M, 3600, "", "no line: the name is a template"},
      {"ruc4,,,size=42", 1, "%D/%y%m%d%h_ruc.grb", "", "grib", 42, M, 3600, "", "caller's size wins"},
      {"ruc4,,,min=60,size=7", 1, "%D/%y%m%d%h_ruc.grb", "", "grib", 7, 60, 3600, "", "two params"},
      {"ruc4_..", 1, "ruc4_..", "", "", 0, M, M, "", "an extension '..' is refused"},
      {"none", 1, "", "", "", 0, M, 0, "", "no convention"},
      {"NONE", 1, "", "", "", 0, M, 0, "", "no convention, any case"},
      {"", 0, "", "", "", 0, M, 0, "", "empty text"},
      {"@/data/%Y/%j.grb", 1, "/data/%Y/%j.grb", "", "", 0, M, 86400, "", "'@' gives the template"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec) + ": " + c.why);
    // A new object for each case, because set() keeps some settings from before. Messages are
    // caught and dropped here.
    NameConv nc;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.answer, nc.set(c.spec));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(c.file, nc.getFile());
    EXPECT_STREQ(c.hdr, nc.getHeader());
    EXPECT_STREQ(c.type, nc.getType());
    EXPECT_EQ(c.minSize, nc.getMinSize());
    EXPECT_EQ(c.minTime, nc.getMinTime());
    EXPECT_EQ(c.off, nc.getOffset());
    EXPECT_STREQ(c.ext, nc.getExt());
  }
}

TEST_F(NameConvTest, RefusalsAreReported) {
  NameConv nc;
  testing::internal::CaptureStderr();
  nc.set("longtmpl");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("template longer than 79 characters refused")) << err;

  // The '@' is a mark and does not count toward the limit: 79 characters after it are accepted,
  // and the one added below makes 80.
  std::string at = "@" + std::string(79, 'a');
  EXPECT_EQ(1, nc.set(at.c_str()));
  EXPECT_EQ(79, static_cast<int>(std::string(nc.getFile()).size()));
  at += "a";
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, nc.set(at.c_str()));
  testing::internal::GetCapturedStderr();
  // The template accepted just before is gone as well, so a caller that overlooks the answer does
  // not go on with the file of the earlier text.
  EXPECT_STREQ("", nc.getFile());
}

TEST_F(NameConvTest, MissingConventionFile) {
  // A folder named like the convention file opens but holds no line: it is no convention file.
  ZOLTest::runCapture("mkdir -p '" + dir("folder/name.cnv") + "'");
  struct Case { const char* path; const char* why; };
  const Case cases[] = {
      {"nowhere", "no such file on the path"},
      {"folder", "a folder in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Zol::setResrc("file_path", dir(c.path).c_str());
    NameConv nc;
    testing::internal::CaptureStderr();
    // The answer is 0 because no convention could be looked up, yet the object stays usable.
    EXPECT_EQ(0, nc.set("ruc4"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("NameConv: No file name convention file: " + dir(c.path) + "/name.cnv"))
        << err;
    // The name is then used literally.
    EXPECT_STREQ("ruc4", nc.getFile());
    EXPECT_EQ(M, nc.getOffset());
    String path;
    // findConvFile() answers true for the folder and false where nothing stands, so its answer
    // alone does not show that the file has lines. The path is filled in both times, which lets a
    // message name the place that was looked at.
    EXPECT_EQ(std::string(c.path) == "folder", NameConv::findConvFile(path));
    EXPECT_EQ(dir(c.path) + "/name.cnv", path.get());
  }
}

TEST_F(NameConvTest, ConventionFileFallbackAndResource) {
  // A directory without name.cnv but with a file "name_conv".
  Zol::setResrc("file_path", ZOLTest::testData("base/names/fallback").c_str());
  NameConv nc;
  EXPECT_EQ(1, nc.set("fallback"));
  EXPECT_STREQ("%D/fb_%y%m%d%h.grb", nc.getFile());

  // The resource name_conv names the file on the path.
  Zol::setResrc("file_path", ZOLTest::testData("base/names").c_str());
  // The value is relative to file_path: it leads to fallback/name_conv below base/names and is
  // read in place of the usual name.cnv.
  Zol::setResrc("name_conv", "fallback/name_conv");
  EXPECT_EQ(1, nc.set("fallback"));
  EXPECT_STREQ("%D/fb_%y%m%d%h.grb", nc.getFile());
  // A convention file that was read but has no line for the name gives 1, unlike the 0 for no
  // convention file at all. The name is taken literally in both cases.
  EXPECT_EQ(1, nc.set("ruc4"));
  EXPECT_STREQ("ruc4", nc.getFile()) << "ruc4 is not in that file";
}

TEST_F(NameConvTest, SetKeepsPathLimitAndOutput) {
  NameConv nc;
  nc.setPath("/p");
  nc.setLateLimit(7);
  nc.setOutput(true);
  // set() replaces the templates, type and sizes but not these three settings, so they may be
  // given before it. MinimumSizeAndMinimumTime depends on that order for its late limit.
  nc.set("ruc4");
  EXPECT_STREQ("/p", nc.getPath());
  EXPECT_EQ(7, nc.getLateLimit());
  EXPECT_TRUE(nc.isOutput());
}

// ---------------------------------------------------------------------------------------------
// Keys and extensions

TEST_F(NameConvTest, KeysGivenWithTheName) {
  NameConv nc("keyed:a=abc");
  Date d(2008, 12, 25, 12, M, M);
  String out;
  EXPECT_EQ(1, nc.encode(d, 0, out));
  // The value appears whole, then cut to two characters by a count, and the last key, which was
  // not given, is written as "0".
  EXPECT_STREQ("abc_ab_0", out.get());

  // A key that would reach into another directory is refused; the code then writes "0".
  testing::internal::CaptureStderr();
  // A constructor has no answer to return, so the refusal shows only in the warning and in the
  // zeros of the expanded name.
  NameConv bad("keyed:a=x/y");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("Key value refused")) << err;
  bad.encode(d, 0, out);
  EXPECT_STREQ("0_0_0", out.get());
}

TEST_F(NameConvTest, KeyValues) {
  struct Case {
    char key;
    std::string value;
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {'a', "abc", 1, "plain value"},
      {'a', "", 1, "empty value"},
      {'a', std::string(19, 'v'), 1, "19 characters fit"},
      {'a', std::string(20, 'v'), 0, "20 characters do not: refused, not cut"},
      {'a', "x/y", 0, "a '/' would add a directory"},
      {'a', "..", 0, "'..' climbs out"},
      {'a', "a..b", 0, "no '..' anywhere"},
      {'1', "v", 0, "keys are letters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    NameConv nc;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.answer, nc.setKey(c.key, c.value.c_str()));
    testing::internal::GetCapturedStderr();
    // A refused value leaves the key unset, with no shortened form of it, and getKey() then gives
    // an empty string. It must not give null, from which no std::string can be made.
    EXPECT_EQ(c.answer ? c.value : std::string(), std::string(nc.getKey(c.key)));
  }
}

TEST_F(NameConvTest, TwentyKeysAtMost) {
  NameConv nc;
  // Takes the letters a to t, which fills the table, so 'z' below would be the twenty-first key.
  for (int i = 0; i < 20; i++) EXPECT_EQ(1, nc.setKey(static_cast<char>('a' + i), "v"));
  EXPECT_EQ(0, nc.setKey('z', "v"));
  EXPECT_STREQ("", nc.getKey('z'));
  // A new value for a key already held needs no further place and must work even when the table is
  // full.
  EXPECT_EQ(1, nc.setKey('a', "w")) << "a key in use takes a new value";
  EXPECT_STREQ("w", nc.getKey('a'));
}

TEST_F(NameConvTest, Extensions) {
  NameConv nc;
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, nc.setExt("sfc"));
  // The good extension is set first so that the refusals have something to spoil: a refused one
  // leaves "sfc" in place, whereas a refused template clears the old one.
  EXPECT_EQ(0, nc.setExt("../etc"));
  EXPECT_EQ(0, nc.setExt("a/b"));
  EXPECT_EQ(0, nc.setExt(std::string(30, 'e').c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ("sfc", nc.getExt());
}

// ---------------------------------------------------------------------------------------------
// Template expansion

TEST_F(NameConvTest, EncodeDateCodes) {
  const Date d(2008, 12, 25, 14, 30, M);
  const Date noHour(2008, 12, 25, M, M, M);
  // A default Date has its year, month and day missing, and setTime() fills in the clock part
  // alone. The lambda lets the result be const.
  const Date timeOnly = [] {
    Date t;
    t.setTime(14, 30, 0);
    return t;
  }();
  struct Case {
    const char* templ;
    const Date* date;
    const char* out;
    const char* why;
  };
  // A count rounds its own field down and leaves the others: %3h turns 14 into 14 - 14 % 3 = 12
  // while %n still writes 30, so the name says 12:30. Missing numbers are written as zeros in the
  // width of their code, so %Y%y%j gives 4 + 2 + 3 = 9 zeros, and missing month names as XXX or
  // xxx. Names thus keep their length whatever the date lacks.
  const Case cases[] = {
      {"%y%m%d%3h%n", &d, "0812251230", "14Z rounds down to 12Z"},
      {"%Y_%j", &d, "2008_360", "day of year"},
      {"%B%b", &d, "DECdec", "month names"},
      {"%15n", &d, "30", "minutes by 15"},
      {"%10Y", &d, "2000", "year by 10"},
      {"%0h", &d, "14", "a count of 0 counts as 1"},
      {"a b%y", &d, "a_b08", "a blank becomes '_'"},
      {"{%y}x", &d, "08x", "braces outside a code are dropped"},
      {"100%%", &d, "100%", "percent sign"},
      {"x%", &d, "x", "a '%' at the end writes nothing"},
      {"%h%n", &noHour, "0000", "missing hour and minute"},
      {"%Y%y%j%B%b", &timeOnly, "000000000XXXxxx", "missing date parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + ": " + c.why);
    NameConv nc((std::string("@") + c.templ).c_str());
    String out;
    EXPECT_EQ(1, nc.encode(*c.date, 0, out));
    EXPECT_STREQ(c.out, out.get());
  }
}

TEST_F(NameConvTest, EncodeRecordsTheFieldsWritten) {
  NameConv nc("@%y%m%d%3h");
  String out;
  nc.encode(Date(2008, 12, 25, 14, 30, 0), 0, out);
  Date got;
  // getDate() gives the date as the last encode() wrote it and not the one passed in, so it has to
  // be called after encode() and holds no more than the name does.
  nc.getDate(got);
  EXPECT_EQ(2008, got.year);
  EXPECT_EQ(12, got.month);
  EXPECT_EQ(25, got.day);
  EXPECT_EQ(12, got.hour) << "the rounded hour";
  EXPECT_EQ(M, got.min) << "the template writes no minute";

  // An empty header template writes nothing.
  EXPECT_EQ(0, nc.encode(Date(2008, 12, 25, 14, 30, 0), 1, out));
  EXPECT_STREQ("", out.get());
}

TEST_F(NameConvTest, EncodeDirectories) {
  struct Case {
    const char* resName;
    const char* resValue;
    const char* templ;
    const char* out;
    const char* why;
  };
  // encode() does not look at the disk: it takes the first of the alternatives parted by ':'
  // whether or not it exists. A directory that cannot be resolved becomes ".", so the name stays
  // relative and does not turn into "/f".
  const Case cases[] = {
      {"data_path", "/x/a:/x/b", "%D/f", "/x/a/f", "first alternative"},
      {"data_path", "+mydir", "%D/f", "/m/f", "data_path naming another resource"},
      {"data_path", "+absent", "%D/f", "./f", "that resource absent"},
      {"data_path", "", "%D/f", "./f", "empty value"},
      {"grid_path", "/g", "%G/f", "/g/f", "grid path"},
      {"sat_path", "/s", "%S/f", "/s/f", "satellite path"},
      {"myres", "/r", "%{myres}/f", "/r/f", "any resource by name"},
      {"other", "/o", "%{myres}/f", "./f", "resource by name absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The resources of the previous case have to go first, or the cases that expect one to be
    // absent could find it. mydir is set again afterwards for the same reason.
    reset();
    Zol::setResrc("mydir", "/m");
    Zol::setResrc(c.resName, c.resValue);
    NameConv nc((std::string("@") + c.templ).c_str());
    String out;
    nc.encode(Date(2008, 12, 25, 14, 30, 0), 0, out);
    EXPECT_STREQ(c.out, out.get());
  }
}

TEST_F(NameConvTest, ConventionPathReplacesResources) {
  Zol::setResrc("grid_path", "/g");
  Zol::setResrc("alt", "/alt1:/alt2");
  NameConv nc("winmask_sfc");
  String out;
  Date d(2008, 12, 25, 12, 0, 0);
  nc.encode(d, 0, out);
  EXPECT_STREQ("/g/08122512_sfc.mask", out.get());
  // A path of the convention's own goes before the resource of the directory code, here grid_path.
  EXPECT_EQ(1, nc.setPath("/p"));
  nc.encode(d, 0, out);
  EXPECT_STREQ("/p/08122512_sfc.mask", out.get());
  // A leading '+' or "res=" names a resource that holds the path. getPath() below shows the
  // resource's value and not its name, and encode() takes the first alternative of it.
  EXPECT_EQ(1, nc.setPath("+alt"));
  nc.encode(d, 0, out);
  EXPECT_STREQ("/alt1/08122512_sfc.mask", out.get());
  EXPECT_EQ(1, nc.setPath("res=alt"));
  EXPECT_EQ(0, nc.setPath("res:absent"));
  EXPECT_STREQ("/alt1:/alt2", nc.getPath()) << "a refused path leaves the old one";
}

TEST_F(NameConvTest, TimeStep) {
  struct Case {
    const char* templ;
    int off;
  };
  // The step is that of the finest code, wherever it stands: %15n%h gives 15 * 60 = 900. Year and
  // month codes give none, as their length in seconds varies. 888888 hours would be 3199996800
  // seconds, more than the 2147483647 of INT_MAX, so the product has to be formed in a wider type
  // or checked first; 999999 minutes still fit.
  const Case cases[] = {
      {"%y%m%d%h", 3600}, {"%y%m%d", 86400},  {"%y%j", 86400},   {"%3h", 10800},
      {"%15n%h", 900},    {"%y%m", M},        {"%{d2}/x%h", 3600}, {"%0h", 3600},
      {"static", M},      {"", M},
      // Six-digit counts: steps beyond what an int holds (68 years) stay at its largest value.
      {"%888888h", INT_MAX}, {"%999999d%3h", 10800}, {"%999999n", 59999940},
  };
  // One object serves the whole table, so a step must not survive into the next call: the 900 of
  // %15n%h is followed by a template that has to give M.
  NameConv nc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(c.off, nc.setOffset(c.templ));
  }
}

// ---------------------------------------------------------------------------------------------
// Reading names back

TEST_F(NameConvTest, DecodeOfEncodeGivesTheDateBack) {
  // Each template holds the year, month and day in some form, %j standing for the last two, which
  // is why the date can be compared with the original below. Some leave out the hour or minute.
  const char* templates[] = {"%Y%m%d%h%n.x", "%y%j_%h",           "%B_%d_%Y",
                             "%b%d%y",       "pre %Y-%m-%d_%hZ", "%y%m%d%h_%a.grb"};
  // The years stay within 1950 to 2049, the span that a two-digit year can give back. 29 February
  // 2012 is day 60 and checks the leap year on the way through %j.
  const Date dates[] = {Date(2008, 12, 25, 14, 30, 0), Date(1999, 1, 1, 0, 0, 0),
                        Date(2049, 2, 28, 23, 59, 0), Date(2012, 2, 29, 12, 5, 0)};
  for (const char* t : templates) {
    for (const Date& d : dates) {
      SCOPED_TRACE(std::string(t) + " " + std::to_string(d.year) + "-" + std::to_string(d.jday));
      NameConv nc((std::string("@") + t).c_str());
      nc.setKey('a', "ruc");
      String name;
      nc.encode(d, 0, name);
      Date written;
      nc.getDate(written);
      // The name is read by a second object that has no key set, so nothing left from encode() can
      // pass for a value that decode() found.
      NameConv back((std::string("@") + t).c_str());
      ASSERT_EQ(1, back.decode(name.get())) << name.get();
      Date read;
      back.getDate(read);
      // All five fields are compared with what encode() recorded, because a template without an
      // hour loses it: both sides are then M. The original date is used below for the parts that
      // no template here leaves out.
      EXPECT_EQ(written.year, read.year);
      EXPECT_EQ(written.month, read.month);
      EXPECT_EQ(written.day, read.day);
      EXPECT_EQ(written.hour, read.hour);
      EXPECT_EQ(written.min, read.min);
      EXPECT_EQ(d.year, read.year);
      EXPECT_EQ(d.month, read.month);
      EXPECT_EQ(d.day, read.day);
    }
  }
}

TEST_F(NameConvTest, DecodeCases) {
  struct Case {
    const char* templ;
    const char* name;
    int answer;
    int year, month, day, hour;
    const char* why;
  };
  // The fields are taken by their fixed widths and everything between them must match, up to the
  // very end of the name. "0812251_ruc.grb" fails because %h finds '1' and '_' where it needs two
  // digits.
  const Case cases[] = {
      {"%y%m%d%h_ruc.grb", "08122512_ruc.grb", 1, 2008, 12, 25, 12, "plain"},
      {"%y%m%d%h_ruc.grb", "08122512_ruc.grb.old", 0, M, M, M, M, "the whole name must fit"},
      {"%y%m%d%h_ruc.grb", "0812251_ruc.grb", 0, M, M, M, M, "a digit short"},
      {"%y%m%d%h_ruc.grb", "08122512_eta.grb", 0, M, M, M, M, "literal differs"},
      {"%y", "50", 1, 1950, M, M, M, "two-digit years above 49 are 19xx"},
      {"%y", "49", 1, 2049, M, M, M, "49 is 2049"},
      {"%y%j", "08366", 1, 2008, 12, 31, M, "leap year day 366"},
      {"%y%j", "09366", 0, M, M, M, M, "2009 has no day 366"},
      {"%b%y", "xyz08", 0, M, M, M, M, "no month name"},
      {"%B%y", "DEC08", 1, 2008, 12, M, M, "month name"},
      {"a b", "a_b", 1, M, M, M, M, "a blank stands for '_'"},
      {"{%y}.x", "08.x", 1, 2008, M, M, M, "braces are no characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    NameConv nc((std::string("@") + c.templ).c_str());
    EXPECT_EQ(c.answer, nc.decode(c.name));
    // After a failed decode() the date is not looked at; the M columns of those rows merely fill
    // the places.
    if (c.answer == 0) continue;
    Date d;
    nc.getDate(d);
    EXPECT_EQ(c.year, d.year);
    EXPECT_EQ(c.month, d.month);
    EXPECT_EQ(c.day, d.day);
    EXPECT_EQ(c.hour, d.hour);
  }
}

TEST_F(NameConvTest, DecodeKeysAndExtensions) {
  struct Case {
    const char* templ;
    const char* name;
    int answer;
    char key;
    const char* value;
    const char* why;
  };
  // Values read from a name meet the same rules as those given to setKey() and setExt(): at most
  // 19 characters for a key, no '/' and no "..". One bad value makes the whole name fail and is
  // not kept, so a name found on disk cannot lead encode() into another directory later.
  const Case cases[] = {
      {"%a_%y", "ruc_08", 1, 'a', "ruc", "up to the next literal"},
      {"%a %y", "ruc_08", 1, 'a', "ruc", "up to the '_' that a blank of the template stands for"},
      {"%3a%y", "abc08", 1, 'a', "abc", "a count takes that many"},
      {"%a%y", "abc08", 1, 'a', "abc", "up to the digits of a date code"},
      {"%a_%y", "x/y_08", 0, 'a', "", "a value with '/' is refused"},
      {"%a_%y", "..._08", 0, 'a', "", "a value with '..' is refused"},
      {"%a_%y", "aaaaaaaaaaaaaaaaaaaa_08", 0, 'a', "", "20 characters do not fit"},
      {"%e.grb", "sfc.grb", 1, 'e', "sfc", "extension"},
      {"%e.grb", "a/b.grb", 0, 'e', "", "an extension with '/' is refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    NameConv nc((std::string("@") + c.templ).c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.answer, nc.decode(c.name));
    testing::internal::GetCapturedStderr();
    // %e is the code of the extension, which is kept apart from the keys and has its own getter.
    EXPECT_STREQ(c.value, c.key == 'e' ? nc.getExt() : nc.getKey(c.key));
  }
}

TEST_F(NameConvTest, DecodeDirectories) {
  Zol::setResrc("data_path", "/data:/some/where");
  NameConv nc("ruc4");
  // A name in one of the path's directories.
  EXPECT_EQ(1, nc.decode("/some/where/08122512_ruc.grb"));
  // The second alternative matched, and the path stays empty: the name lies where the resource
  // already leads, so no path of its own is needed.
  EXPECT_STREQ("", nc.getPath());
  // Elsewhere: the name's directory becomes the convention's path, so the name comes back whole.
  EXPECT_EQ(1, nc.decode("/else/dir/08122512_ruc.grb"));
  // With the path empty, encode() would put the name under /data, the first alternative, and so
  // name another file.
  EXPECT_STREQ("/else/dir", nc.getPath());
  Date d;
  nc.getDate(d);
  String out;
  nc.encode(d, 0, out);
  EXPECT_STREQ("/else/dir/08122512_ruc.grb", out.get());
  // The path kept from the call before does not stand in for the missing directory: %D still has
  // to find one in the name itself.
  EXPECT_EQ(0, nc.decode("08122512_ruc.grb")) << "no directory part";
}

TEST_F(NameConvTest, ParsePath) {
  struct Case {
    const char* name;
    const char* templ;
    int len;
  };
  // The answer is the length of the part that %D stands for, found by counting the slashes after
  // %D in the template. One slash leaves "/a/b" of the first name, which is 4; two leave "/a",
  // which is 2. The text between is not compared, since "x" stands against "b". A file in the root
  // gives 0, just like a name without a directory.
  const Case cases[] = {
      {"/a/b/c.grb", "%D/%y.grb", 4},
      {"/a/b/c.grb", "%D/x/%y.grb", 2},
      {"a/c.grb", "%D/%y.grb", 1},
      {"c.grb", "%D/%y.grb", 0},
      {"/c.grb", "%D/%y.grb", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.templ);
    EXPECT_EQ(c.len, NameConv::parsePath(c.name, c.templ));
  }
}

// ---------------------------------------------------------------------------------------------
// Fixed dates

TEST_F(NameConvTest, FixedDateTexts) {
  struct Case {
    const char* text;
    int answer;
    int year, month, day, hour, min;
  };
  // After '#' the digits are read from the left, beginning with a four-digit year. Without it they
  // are read in pairs from the right, beginning with the hour: "122512" is hour 12, day 25, month
  // 12, and "512" is hour 12, day 5. A '-' stores the number as negative, which means a repeated
  // step and not a fixed time. In "-0:15" the zero hour counts as missing and the sign passes to
  // the minutes.
  const Case cases[] = {
      {"#200812", 1, 2008, 12, M, M, M}, {"#2008122512", 1, 2008, 12, 25, 12, M},
      {"122512", 1, M, 12, 25, 12, M},   {"2512", 1, M, M, 25, 12, M},
      {"512", 1, M, M, 5, 12, M},        {"1d6:30", 1, M, M, 1, 6, 30},
      {":15", 1, M, M, M, M, 15},        {"-:15", 1, M, M, M, M, -15},
      {"12", 1, M, M, M, 12, M},         {"6:30", 1, M, M, M, 6, 30},
      {"-6", 1, M, M, M, -6, M},         {"-0:15", 1, M, M, M, M, -15},
      {"", 0, M, M, M, M, M},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NameConv nc;
    EXPECT_EQ(c.answer, nc.setFixDate(c.text));
    const DateVal& f = nc.getFixDate();
    EXPECT_EQ(c.year, f.year);
    EXPECT_EQ(c.month, f.month);
    EXPECT_EQ(c.day, f.day);
    EXPECT_EQ(c.hour, f.hour);
    EXPECT_EQ(c.min, f.min);
  }
}

TEST_F(NameConvTest, FixedDatesMoveTheBase) {
  struct Case {
    const char* fix;
    const char* spec;
    const char* name;
    const char* why;
  };
  // A fixed field pulls the time back to the latest moment that fits it, and the next larger field
  // gives way if needed. With "-6", 14:37 goes to 14 - 14 % 6 = 12 and keeps its 37 minutes; with
  // "-:15" it goes to 37 - 37 % 15 = 30. For "3112", going back from 1 December passes over
  // November, which has 30 days, to 31 October.
  const Case cases[] = {
      {"12", "#2008122510", "0812241200", "hour 12 after 10Z: the day before"},
      {"12", "#2008122514", "0812251200", "hour 12 before 14Z: the same day"},
      {"-6", "#200812251437", "0812251237", "the latest multiple of 6 hours"},
      {"-:15", "#200812251437", "0812251430", "the latest quarter hour"},
      {":45", "#200812251437", "0812251345", "minute 45: the hour before"},
      {"2512", "#2009011003", "0812251200", "day 25 12Z: the month before"},
      {"122512", "#2008122020", "0712251200", "25 Dec 12Z: the year before"},
      {"3112", "#2008120100", "0810311200", "the 31st: back to a month that has one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fix) + " " + c.spec + ": " + c.why);
    NameConv nc("@%y%m%d%h%n");
    // The fixed date must be set before setLatest(), which applies it to the base time. The specs
    // hold no "la", so no file is needed.
    nc.setFixDate(c.fix);
    NameConvFile r;
    nc.setLatest(c.spec, r);
    EXPECT_STREQ(c.name, r.getFilename());
  }
}

// ---------------------------------------------------------------------------------------------
// Time specifications and the latest-file search

TEST_F(NameConvTest, TimeSpecifications) {
  makeRuns();
  setNow(2008, 12, 25, 11, 40);
  struct Case {
    const char* spec;
    const char* stamp;  // yymmddhh of the file named
    bool found;
    const char* why;
  };
  // A number before "la" moves the start of the search, one after it moves the result, and '#'
  // after it limits how many names are tried. "-3la" starts at 08:40 and tries 08, 07 and 06.
  // "-4+la" starts at 07:40 and tries 07, 08 and 09. "la-12" finds 11Z and steps back to 23Z of
  // the day before. "-1d2" is 26 hours before 11:40, which falls in 09Z of the 24th.
  const Case cases[] = {
      {"la", "08122511", true, "the latest file"},
      {"LA", "08122511", true, "any case"},
      {nullptr, "08122511", true, "null means la"},
      {"", "08122511", true, "the file of now"},
      {"-1la", "08122510", true, "search from 10:40"},
      {"-3la", "08122506", true, "08 and 07 are missing"},
      {"-4+la", "08122509", true, "forward from 07:40"},
      {"+la", "08122511", true, "forward from now"},
      {"+1+la#3", "08122514", false, "forward three steps, none there: the last name tried"},
      {"la#1", "08122511", true, "one step"},
      {"-4la#1", "08122507", false, "one step finds nothing"},
      {"-4la#2", "08122506", true, "two steps"},
      {"la-12", "08122423", false, "12 hours before the latest file"},
      {"la+1", "08122512", false, "the hour after the latest file"},
      {"#2008122512", "08122512", false, "a given hour: no search"},
      {"#2008122510", "08122510", true, "a given hour that is there"},
      {"#2008122512-6", "08122506", true, "six hours before a given hour"},
      {"#2008122512la", "08122511", true, "a search back from a given hour"},
      {"-1:30", "08122510", true, "hours and minutes"},
      {"-1d", "08122411", false, "a day back"},
      {"-1d2", "08122409", false, "a day and two hours back"},
  };
  for (const auto& c : cases) {
    // The null spec needs its own text here, because a std::string cannot be made from a null
    // pointer.
    SCOPED_TRACE(std::string(c.spec ? c.spec : "(null)") + ": " + c.why);
    NameConv nc("ruc4");
    NameConvFile r;
    // The answer is 1 even when no file is there; isFound() tells that. The record still gets a
    // name, the last one tried, which lets a caller say what was missing.
    EXPECT_EQ(1, nc.setLatest(c.spec, r));
    EXPECT_EQ(dir("ruc/") + c.stamp + "_ruc.grb", r.getFilename());
    EXPECT_EQ(c.found, nc.isFound());
    expectStamp(r.getDate(), c.stamp);
    EXPECT_EQ(M, r.getDate().min) << "the template writes no minute";
    EXPECT_STREQ("grib", r.getType());
    EXPECT_EQ(3600, r.getOffset());
  }
}

TEST_F(NameConvTest, LiteralNameAndOutput) {
  makeRuns();
  setNow(2008, 12, 25, 11, 40);
  NameConv nc("ruc4");
  NameConvFile r;
  // In a time specification too, '@' gives the name itself, and neither the template nor the time
  // is used.
  nc.setLatest("@/some/file.grb", r);
  EXPECT_STREQ("/some/file.grb", r.getFilename());

  // For writing, the first name whose directory exists is taken, file or no file.
  nc.setLatest(">#2008122512", r);
  EXPECT_EQ(dir("ruc/08122512_ruc.grb"), r.getFilename());
  EXPECT_TRUE(nc.isFound());
  EXPECT_TRUE(nc.isOutput());

  Zol::setResrc("data_path", (dir("none") + ":" + dir("ruc")).c_str());
  NameConv out("ruc4");
  out.setLatest(">+la", r);
  EXPECT_EQ(dir("ruc/08122511_ruc.grb"), r.getFilename()) << "the missing directory is passed over";
}

TEST_F(NameConvTest, NowComesFromOneSource) {
  const Date late(2008, 12, 25, 9, 0, 0);
  struct Case {
    bool initTime;
    bool lateDate;
    const char* env;
    const char* stamp;
    const char* why;
  };
  // The sources are taken away one after another from the top, and each gives a different hour, so
  // the stamp shows which was used. A field that zolcurtime leaves out takes its lowest value:
  // "2008" becomes 1 January 00Z.
  const Case cases[] = {
      {true, true, "#2008122506", "08122511", "cur_time first"},
      {false, true, "#2008122506", "08122509", "then the caller's date"},
      {false, false, "#2008122506", "08122506", "then zolcurtime"},
      {false, false, "2008122510", "08122510", "whose '#' is optional"},
      {false, false, "2008", "08010100", "a year alone is enough"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The paths are set again after reset(), as the convention ruc4 can be neither found nor
    // expanded without them.
    reset();
    Zol::setResrc("file_path", ZOLTest::testData("base/names").c_str());
    Zol::setResrc("data_path", dir("ruc").c_str());
    if (c.initTime) setNow(2008, 12, 25, 11, 40);
    if (c.env) setenv("zolcurtime", c.env, 1);
    NameConv nc("ruc4");
    if (c.lateDate) nc.setLateDate(late);
    NameConvFile r;
    // An empty specification names the file of now without a search, so the name can be compared
    // although no run was put on the disk.
    nc.setLatest("", r);
    EXPECT_EQ(dir("ruc/") + c.stamp + "_ruc.grb", r.getFilename());
  }
}

// Others that reckon from "now" (the age of a model run) take it from the same sources in the same
// order, less the late date that belongs to one convention.
TEST_F(NameConvTest, GetNowSharesTheSources) {
  struct Case {
    bool initTime;
    const char* env;
    int hour, minute;
    const char* why;
  };
  const Case cases[] = {
      {true, "#2008122506", 11, 40, "the program's time first"},
      {false, "#200812250630", 6, 30, "then zolcurtime"},
      {false, "2008122510", 10, 0, "whose '#' is optional"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    reset();
    if (c.initTime) setNow(2008, 12, 25, 11, 40);
    if (c.env) setenv("zolcurtime", c.env, 1);
    Date now;
    EXPECT_EQ(NameConv::getNow(now), 1);
    EXPECT_EQ(now.getSeconds(), Date(2008, 12, 25, c.hour, c.minute, 0.0f).getSeconds());
  }
  reset();
  unsetenv("zolcurtime");
  Date now;
  NameConv::getNow(now);
  // The clock is read twice, once by getNow() and once here, and may move on in between; five
  // seconds allow for that.
  EXPECT_LE(std::llabs(static_cast<long long>(now.getSeconds() - Date::getCurrentSeconds())), 5) << "else the clock";
}

// A zolcurtime that is not a time gives the clock, with one warning naming it however often "now"
// is asked for. Texts the digit reader would take for a wrong time are among them.
TEST_F(NameConvTest, UnreadableZolcurtimeWarnsOnceAndGivesTheClock) {
  struct Case { const char* env; const char* why; };
  // The form is a four-digit year followed by pairs for month, day, hour and minute, with an
  // optional '#' in front. Both the count of digits and the range of each field matter, and the
  // day is checked against the month and year: 29 February fails for 2007 and passes for 2008
  // below.
  const Case cases[] = {
      {"now", "a word"},
      {"#", "a '#' alone"},
      {"12/25/2008", "another date form"},
      {"200812251230Z", "a letter after the digits"},
      {"2008122512 ", "a blank after them"},
      {"2008122", "a month of one digit"},
      {"081225", "a two-digit year (month 12, day 25 of year 812 otherwise)"},
      {"20081225123000", "seconds are not part of the form"},
      {"2008132512", "month 13"},
      {"2008000112", "month 0"},
      {"2008023012", "30 February"},
      {"2007022912", "29 February of a common year"},
      {"2008120012", "day 0"},
      {"2008122524", "hour 24"},
      {"200812251260", "minute 60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    reset();
    setenv("zolcurtime", c.env, 1);
    Date first, second;
    testing::internal::CaptureStderr();
    // The answer is 1 even for a text that cannot be read, so the warning is the one sign that the
    // clock was used. Each case brings a new text and expects a warning of its own; one warning
    // for the whole run would not do.
    EXPECT_EQ(NameConv::getNow(first), 1);
    EXPECT_EQ(NameConv::getNow(second), 1);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string warning = std::string("zolcurtime \"") + c.env + "\" is not a time";
    size_t at = err.find(warning);
    EXPECT_NE(at, std::string::npos) << err;
    // Looks for a second copy behind the first. If there was no first, at + 1 wraps round to 0 and
    // this check passes, but the one before it has then failed already.
    EXPECT_EQ(err.find(warning, at + 1), std::string::npos) << "warned once: " << err;
    EXPECT_LE(std::llabs(static_cast<long long>(first.getSeconds() - Date::getCurrentSeconds())), 5) << "the clock";
    EXPECT_LE(std::llabs(static_cast<long long>(second.getSeconds() - Date::getCurrentSeconds())), 5) << "the clock";
  }

  // Times at the edges of the form are read without a word; an empty value counts as none.
  struct Good { const char* env; int64_t seconds; const char* why; };
  const Good good[] = {
      {"2008022912", Date(2008, 2, 29, 12, 0, 0.0f).getSeconds(), "29 February of a leap year"},
      {"#200812312359", Date(2008, 12, 31, 23, 59, 0.0f).getSeconds(), "the last minute of a year"},
      {"200801010000", Date(2008, 1, 1, 0, 0, 0.0f).getSeconds(), "the first"},
      {"", Date::getCurrentSeconds(), "empty: the clock"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.why);
    reset();
    setenv("zolcurtime", c.env, 1);
    Date now;
    testing::internal::CaptureStderr();
    NameConv::getNow(now);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A written time must come back to the second. The empty value is compared with a clock
    // reading taken when the table was built, so it gets some slack.
    EXPECT_LE(std::llabs(static_cast<long long>(now.getSeconds() - c.seconds)), c.env[0] ? 0 : 5);
  }
  reset();
}

TEST_F(NameConvTest, DirectoryAlternatives) {
  put(dir("b/08122509_ruc.grb"), 100);
  // Makes a exist without a run in it, so the alternatives are one missing directory, one without
  // the file and one that has it.
  FileTool::makeDir(dir("a/x").c_str());
  Zol::setResrc("data_path", (dir("none") + ":" + dir("a") + ":" + dir("b")).c_str());
  setNow(2008, 12, 25, 11, 40);
  struct Case {
    const char* spec;
    std::string name;
    bool found;
  };
  // A name is tried in the alternatives before the search gives up on it, so "la" reaches 09Z in
  // b. When no directory has the file, the name is given with the first alternative, even though
  // none does not exist.
  const Case cases[] = {
      {"la", dir("b/08122509_ruc.grb"), true},
      {"#2008122509", dir("b/08122509_ruc.grb"), true},
      {"#2008122510", dir("none/08122510_ruc.grb"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    NameConv nc("ruc4");
    NameConvFile r;
    nc.setLatest(c.spec, r);
    EXPECT_EQ(c.name, r.getFilename());
    EXPECT_EQ(c.found, nc.isFound());
  }
  NameConv nc("ruc4");
  NameConvFile r;
  // setFile() takes the date directly, without a specification, and looks through the alternatives
  // in the same way.
  nc.setFile(Date(2008, 12, 25, 9, 0, 0), r);
  EXPECT_EQ(dir("b/08122509_ruc.grb"), r.getFilename());
}

TEST_F(NameConvTest, MinimumSizeAndMinimumTime) {
  makeRuns();
  struct Case {
    const char* conv;
    int limit;
    int hour;
    const char* stamp;
    bool found;
    const char* why;
  };
  // The limit counts names, the first one included: 2 from 16Z tries 16 and 15 and ends there. For
  // rucmt the 360 minutes are 360 / 60 = 6 steps, plus one for the starting name, which makes 7
  // and overrides the limit of 2; the file at 11Z is the sixth name.
  const Case cases[] = {
      {"ruc4", 500, 11, "08122511", true, "10 bytes are more than 0"},
      {"rucmin", 500, 11, "08122510", true, "size=50 passes over the 10-byte file"},
      {"ruc4", 2, 16, "08122515", false, "two steps from 16Z reach 15Z"},
      {"rucmt", 2, 16, "08122511", true, "min=360 makes it at least 7 steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    setNow(2008, 12, 25, c.hour, 40);
    NameConv nc;
    nc.setLateLimit(c.limit);
    nc.set(c.conv);
    NameConvFile r;
    nc.setLatest("la", r);
    EXPECT_EQ(dir("ruc/") + c.stamp + "_ruc.grb", r.getFilename());
    EXPECT_EQ(c.found, nc.isFound());
  }
}

// Every name of a search is a look at the disk: a count beyond 20000 names (over two years of hourly
// files) is cut, so that a mistyped count cannot keep a program busy for many seconds.
TEST_F(NameConvTest, SearchCountsAreBounded) {
  struct Case {
    const char* spec;
    const char* stamp;
    bool warned;
    const char* why;
  };
  // The last name lies one step less than the count behind the first. 998 hours are 41 days and 14
  // hours, which leads from 25 December 14Z to 14 November 00Z. 19999 hours are 833 days and 7
  // hours, which leads to 14 September 2006 07Z; the count that is cut must end on the same name.
  const Case cases[] = {
      {"la#999", "08111400", false, "999 names from 14Z: the last is 998 hours back"},
      {"la#20000", "06091407", false, "20000 names are allowed: 19999 hours back"},
      {"la#999999", "06091407", true, "cut to 20000 names"},
  };
  // Gives the directory a file that does not fit the template, so the searches run through to
  // their last name.
  put(dir("ruc/readme"), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec) + ": " + c.why);
    setNow(2008, 12, 25, 14, 30);
    NameConv nc("ruc4");
    NameConvFile r;
    testing::internal::CaptureStderr();
    nc.setLatest(c.spec, r);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir("ruc/") + c.stamp + "_ruc.grb", r.getFilename());
    EXPECT_FALSE(nc.isFound());
    EXPECT_EQ(c.warned, err.find("cut to 20000") != std::string::npos) << err;
  }
}

TEST_F(NameConvTest, TemplateWithoutTimeCodeLooksAtOneName) {
  setNow(2008, 12, 25, 11, 40);
  // The names tried show up only in the debug messages, which go to standard output. The level is
  // set back once the text has been caught.
  Zol::setMessageLevel("+debug3");
  NameConv nc("static");
  NameConvFile r;
  testing::internal::CaptureStdout();
  nc.setLatest("la", r);
  std::string out = testing::internal::GetCapturedStdout();
  Zol::setMessageLevel(6);
  size_t tries = 0;
  // One "LATE: " stands for one name tried. The template static has no step, so going further back
  // would look for the same name again.
  for (size_t at = out.find("LATE: "); at != std::string::npos; at = out.find("LATE: ", at + 1)) tries++;
  EXPECT_EQ(1u, tries) << out;
  EXPECT_EQ(dir("ruc/static.grb"), r.getFilename());
  EXPECT_FALSE(nc.isFound());

  put(dir("ruc/static.grb"), 5);
  // The same object searches anew on this call, so the file put there in the meantime is found and
  // the earlier failure is forgotten.
  nc.setLatest("la", r);
  EXPECT_TRUE(nc.isFound());
}

TEST_F(NameConvTest, HeaderNamesAndTheFilesDate) {
  // The 2000 bytes are above the minimum of 1000 in the line for eta; a smaller file would be
  // passed over. 14:40 falls to 12Z by %3h.
  put(dir("ruc/08122512_eta.grb"), 2000);
  setNow(2008, 12, 25, 14, 40);
  NameConv nc("eta");
  NameConvFile r;
  nc.setLatest("la", r);
  EXPECT_EQ(dir("ruc/08122512_eta.grb"), r.getFilename());
  // The header name is built from its own template with the date of the file found. No such header
  // was put on the disk, and isFound() is true all the same.
  EXPECT_EQ(dir("ruc/08122512_eta.hdr"), r.getHdrFilename());
  EXPECT_EQ(12, r.getDate().hour);
  EXPECT_EQ(10800, r.getOffset());
  EXPECT_TRUE(nc.isFound());
}

TEST_F(NameConvTest, NameTooLongIsRefused) {
  // The directory has 111 characters and "/08122512_ruc.grb" adds 17, so the name would have 128.
  std::string deep = "/" + std::string(110, 'd');
  Zol::setResrc("data_path", deep.c_str());
  NameConv nc("ruc4");
  NameConvFile r;
  testing::internal::CaptureStderr();
  nc.setLatest("#2008122512", r);
  std::string err = testing::internal::GetCapturedStderr();
  // The name is refused as a whole and left empty, because one cut at the limit would point to
  // some other file.
  EXPECT_STREQ("", r.getFilename());
  EXPECT_FALSE(nc.isFound());
  EXPECT_NE(std::string::npos, err.find("longer than 119 characters refused")) << err;
}

// ---------------------------------------------------------------------------------------------
// The result record and the listing pattern

TEST(NameConvFile, Fields) {
  NameConvFile r;
  std::string n119(119, 'n');
  EXPECT_EQ(1, r.setFilename(n119.c_str()));
  EXPECT_EQ(n119, r.getFilename());
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, r.setFilename((n119 + "n").c_str()));
  EXPECT_EQ(0, r.setHdrFilename((n119 + "n").c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ("", r.getFilename()) << "refused, never cut";
  EXPECT_STREQ("", r.getHdrFilename());
  // Type and parameter are cut to 19 characters, a to s, and not refused as the names are; they do
  // not lead to a file.
  r.setType("abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ("abcdefghijklmnopqrs", r.getType());
  r.setParam("abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ("abcdefghijklmnopqrs", r.getParam());
  r.setOffset(3600);
  r.init();
  // A fresh record has a step of 0, which differs from the M that NameConv gives for a template
  // without a step.
  EXPECT_EQ(0, r.getOffset());
  EXPECT_STREQ("", r.getType());
}

TEST_F(NameConvTest, ListingPattern) {
  // Unlike encode(), toPattern() looks at the disk: it passes over the missing first directory and
  // takes ruc, which exists once the next call has run.
  Zol::setResrc("data_path", (dir("none") + ":" + dir("ruc")).c_str());
  FileTool::makeDir(dir("ruc/x").c_str());
  Zol::setResrc("grid_path", "/g1:/g2");
  struct Case {
    const char* spec;
    std::string pattern;
  };
  // A date code becomes as many '?' as it writes characters: %Y%j%B gives 4 + 3 + 3 = 10. A key or
  // extension without a value becomes '*', or '?' by its count, where encode() would write "0" for
  // a key; a value that is set goes in as it stands. For grid_path the pattern takes the first
  // alternative, /g1.
  const Case cases[] = {
      {"@%D/%y%m%d%h_ruc.grb", dir("ruc") + "/????????_ruc.grb"},
      {"@%G/%Y%j%B.x", "/g1/??????????.x"},
      {"@%R/%n", "./??"},
      {"@{a}%%%e", "a%*"},
      {"winmask_sfc", "/g1/????????_sfc.mask"},
      {"@%a_%3b_%c", "*_???_*"},
      {"keyed:a=ab", "ab_ab_*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    NameConv nc(c.spec);
    String out;
    nc.toPattern(out);
    EXPECT_EQ(c.pattern, out.get());
  }
}

}  // namespace
