// The own grid format: round trips of text and binary files on every projection with labels as long
// as the grid keeps, the written bytes against the layout (and numpy reading the values on its own),
// files of versions 1 to 3 written by hand, external value files, run dates behind captions of
// valid times, and files that are cut short, claim absurd sizes or cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Const.h"
#include "base/Date.h"
#include "base/FileTool.h"
#include "base/ForeTime.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "grid/Grid.h"
#include "grid/GridZolFile.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"
#include "grid/VarTableFixture.h"
#include "support/TestSupport.h"

using namespace ZOL;
using namespace ZOLTest;

namespace {

// Missing cells travel through the files as ordinary numbers, in text as in binary, so the
// comparisons hold them to exact equality like the other values.
constexpr float M = float(Const::MISS);

// Bytes of a float in the machine's own order.
std::string native(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// EXPECT and not ASSERT, because a fatal assertion can only return from a void function. After a
// text that fails to decode, the test goes on with whatever dv holds, and the message names the
// text.
DomainVal domainOf(const char* text) {
  DomainVal dv;
  EXPECT_EQ(DomainTool::decodeText(dv, text), 1) << text;
  return dv;
}

// A grid on the domain with values k * 1.25 - 3 and one missing cell, dated 12Z 25 DEC 08.
Grid makeGrid(const DomainVal& dv, const char* datim = "12Z 25 DEC 08", const char* info = "Winter Precip Mask") {
  Grid g;
  // The domain carries the size that allocData needs, so it has to be set first.
  g.setDomain(dv);
  EXPECT_EQ(g.allocData(), 1);
  // Multiples of 0.25 are exact in float, so they survive both encodings unchanged. On a grid
  // three columns wide, cell (1,0) gets 1 * 1.25 - 3 = -1.75 and cell (2,1) gets 5 * 1.25 - 3 =
  // 3.25.
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) g.setValue(x, y, float(x + y * g.getNx()) * 1.25f - 3.0f);
  g.setValue(0, 0, M);
  g.setDatim(datim);
  g.setInfo(info);
  g.setDate(Date(2008, 12, 25, 12, 0, 0));
  // These settings become the last four numbers of the codes line: level type 105, level 2,
  // forecast 1 and variable 11. Several tests search the file for exactly that text.
  VarSpec spec;
  spec.setForeTime(ForeTime(1));
  spec.setLevel(Level(Level::HAG, 2));
  spec.var.setInd(11);
  g.setVar(spec);
  return g;
}

// The sizes are asserted first because the loops run by the size of a alone. A failed assertion
// leaves this helper but not the test that called it.
void expectSameValues(const Grid& a, const Grid& b) {
  ASSERT_EQ(a.getNx(), b.getNx());
  ASSERT_EQ(a.getNy(), b.getNy());
  for (int y = 0; y < a.getNy(); y++)
    for (int x = 0; x < a.getNx(); x++) EXPECT_EQ(a.getValue(x, y), b.getValue(x, y)) << x << "," << y;
}

// A std::string, so that EXPECT_EQ compares the characters and not two pointers.
std::string datimOf(const Grid& g) { return g.getDatim(); }

// The header lines of a file of n lines and the bytes after them.
std::string bodyAfterLines(const std::string& bytes, int lines) {
  // The text must hold at least that many newlines. The callers skip five header lines to reach
  // the values, or four to reach the domain line.
  size_t pos = 0;
  for (int k = 0; k < lines; k++) pos = bytes.find('\n', pos) + 1;
  return bytes.substr(pos);
}

}  // namespace

// ---- round trips

TEST(GridZolFileRoundTrip, EveryProjectionTextAndBinaryWithLongLabels) {
  // A 49-character date label and an 89-character description are what a grid keeps; they come
  // back whole, as does a domain text of the full form.
  const std::string datim = "ruc4 12 hour analysis from ensemble valid 00Z FRI";  // 49
  const std::string info(89, 'd');
  // The label has to fill its field to the last character for the test to mean anything; this
  // catches an edit that changes its length.
  ASSERT_EQ(datim.size(), 49u);
  struct Case {
    const char* domain;
    const char* why;
  };
  const Case cases[] = {
      {"pstereo:90:-105:::,40,-100,5,4,0.4,0.4", "polar stereographic"},
      {"latlon::::,35.5,-97.25,6,3,0.5,0.25", "latitude-longitude"},
      {"merc::::,20,-150,4,4,0.3,0.3", "Mercator"},
      {"lamb:25:-95:25:25:,38,-97,7,5,0.4,0.4", "Lambert conformal"},
      {"ortho:40:-100:::,40,-100,4,3,0.8,0.8", "orthographic"},
      {"gnom:45:-90:::,45,-90,3,3,0.5,0.5", "gnomonic"},
      {"moll::0:::,0,0,5,3,1,1", "Mollweide"},
      {"lambaz:45:-100:::,45,-100,4,4,0.6,0.6", "Lambert azimuthal"},
      {"sat:0:-75:421.64::,0,-75,4,4,0.1,0.1", "geostationary view"},
      {"sat:e:0:-75:421.643:1:1,20,-80,4,4,0.1,0.1", "geostationary view in the x sweep"},
      {"xy::::,0,0,3,2,1,1", "plain plane"},
      {"lamb:e:25:-95:25:25:,38,-97,2,2,0.4,0.4", "ellipsoidal earth"},
  };
  for (const auto& c : cases) {
    for (int type : {GridZolFile::TEXT, GridZolFile::BINARY}) {
      SCOPED_TRACE(std::string(c.why) + (type == 1 ? " text" : " binary"));
      // A new folder for each round, so a file left by the previous projection or type cannot be
      // read by mistake.
      TempDir dir;
      DomainVal dv = domainOf(c.domain);
      Grid g = makeGrid(dv, datim.c_str(), info.c_str());
      GridZolFile out;
      ASSERT_EQ(out.write(dir.file("g.grd").c_str(), type, g), 1);
      // The grid and the reader are both new: what the checks find must have come from the file
      // and not from the writing side.
      Grid back;
      GridZolFile in;
      ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
      // The caller does not tell the reader the encoding; it has to recognise text or binary from
      // the file itself.
      EXPECT_EQ(in.getType(), type);
      EXPECT_EQ(datimOf(back), datim);
      EXPECT_EQ(std::string(back.getInfo()), info);
      EXPECT_TRUE(DomainVal::compare(back.getDomainVal(), g.getDomainVal()));
      EXPECT_EQ(back.getForeTime().toCode(), 1);
      EXPECT_EQ(back.getLevel().toTypeCode(), 105);
      EXPECT_EQ(back.getLevel().toLevelCode(), 2);
      EXPECT_EQ(back.getVar().ind, 11);
      // The version read is that of the file layout, not something makeGrid put into the grid.
      EXPECT_EQ(back.getVersion(), 4);
      expectSameValues(back, g);
    }
  }
}

TEST(GridZolFileRoundTrip, DomainTextOfTwoHundredCharactersComesBack) {
  // Every field at its widest: parameters and cell sizes near 2^67, written with all their digits.
  const char* text =
      "lambaz:e:-89.123456:-179.654321:-147573952589676412928:147573952589676412928:-147573952589676412928,"
      "-89.5,-179.25,2,3,147573952589676412928,73786976294838206464";
  // 147573952589676412928 is 2^67 and 73786976294838206464 is 2^66. Powers of two are exact in
  // float, so decoding and printing them again loses no digit.
  DomainVal dv = domainOf(text);
  Grid g = makeGrid(dv);
  String written;
  g.getDomainRef().toString(written);
  // The exact length shows that the line really is as long as intended; a shorter spelling of the
  // numbers would make the round trip prove less.
  EXPECT_EQ(written.length(), 204);
  EXPECT_LE(written.length(), 207);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("g.grd").c_str(), 2, g), 1);
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
  EXPECT_TRUE(DomainVal::compare(back.getDomainVal(), g.getDomainVal()));
}

TEST(GridZolFileRoundTrip, ReaderSetsSourceModelAndTypeItself) {
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  g.setSource(7);
  g.setModel(33);
  g.setType(5);
  g.setVersion(9);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("g.grd").c_str(), 2, g), 1);
  // The codes line starts with source, version, model and type: 7, 9, 33 and 5 here, followed by
  // the level, forecast and variable. The writer takes them from the grid as they are, even a
  // version of 9 in a file of layout 4.
  EXPECT_NE(readFile(dir.file("g.grd")).find("\n7 9 33 5 105 2 1 11\n"), std::string::npos);
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
  // On reading, the four stored numbers are passed over: source and model become 1, the type 0,
  // and the version follows the magic line.
  EXPECT_EQ(back.getSource(), 1);
  EXPECT_EQ(back.getModel(), 1);
  EXPECT_EQ(back.getType(), 0);
  EXPECT_EQ(back.getVersion(), 4);
}

TEST_F(VarTableFixture, GridZolFileVariableFromTheTableWithUnits) {
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  VarSpec spec = g.getVarSpec();
  spec.setVar(11, "deg C");
  g.setVar(spec);
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("g.grd").c_str(), 1, g), 1);
  // The units hang on the variable index after a colon. Blanks separate the numbers of this line,
  // so the blank in "deg C" is written as an underscore, and the units come back in that form.
  EXPECT_NE(readFile(dir.file("g.grd")).find(" 105 2 1 11:deg_C\n"), std::string::npos);
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
  EXPECT_EQ(back.getVar().ind, 11);
  // The file holds no abbreviation; "tmpc" is looked up in the fixture's table by the index 11.
  EXPECT_STREQ(back.getVar().abbr, "tmpc");
  EXPECT_STREQ(back.getUnits(), "deg_C");
}

TEST(GridZolFileRoundTrip, IndexTheTableLacksIsKept) {
  // No variable table on the path: the index still says which field the grid holds.
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  VarSpec spec = g.getVarSpec();
  // The fallback must keep both parts, the bare number 987 and the units read beside it, and must
  // not turn an unknown variable into a missing one.
  spec.var.setInd(987);
  spec.var.setUnits("K");
  g.setVar(spec);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("g.grd").c_str(), 2, g), 1);
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
  EXPECT_EQ(back.getVar().ind, 987);
  EXPECT_STREQ(back.getUnits(), "K");
}

TEST(GridZolFileRoundTrip, VersionThreeTextAndBinary) {
  struct Case {
    const char* domain;
    const char* line;
    const char* why;
  };
  // The old line starts with a word for the projection. For polar stereographic grids the
  // reference longitude follows the word only where it differs from the centre: -105 against -100
  // is written, -100 against -100 is left out and has to be restored from the centre on reading.
  const Case cases[] = {
      {"pstereo:90:-105:::,40,-100,3,2,0.4,0.4", "PS:-105.000000 40.000000 -100.000000 0.400000 0.400000 3 2",
       "reference longitude apart from the centre"},
      {"pstereo:90:-100:::,40,-100,3,2,0.4,0.4", "PS 40.000000 -100.000000 0.400000 0.400000 3 2",
       "reference longitude at the centre"},
      {"latlon::::,35,-97,3,2,0.5,0.25", "LL 35.000000 -97.000000 0.500000 0.250000 3 2", "latitude-longitude"},
      {"merc::::,20,-150,3,2,0.3,0.3", "ME 20.000000 -150.000000 0.300000 0.300000 3 2", "Mercator"},
      {"lamb:25:-95:25:25:,38,-97,3,2,0.4,0.4",
       "LC:25.000000:-95.000000:25.000000:25.000000:-9999.000000 38.000000 -97.000000 0.400000 0.400000 3 2",
       "Lambert conformal"},
  };
  for (const auto& c : cases) {
    for (int type : {1, 2}) {
      SCOPED_TRACE(std::string(c.why) + (type == 1 ? " text" : " binary"));
      TempDir dir;
      Grid g = makeGrid(domainOf(c.domain));
      // Known numbers for the codes line, so that the header can be compared as one literal: "2 3
      // 8 0" and then level, forecast and variable from makeGrid.
      g.setSource(2);
      g.setVersion(3);
      g.setModel(8);
      g.setType(0);
      GridZolFile out;
      // The version is a setting of the writer and must be chosen before write; without the call
      // it would write version 4.
      ASSERT_EQ(out.setVer(3), 1);
      ASSERT_EQ(out.write(dir.file("g.grd").c_str(), type, g), 1);
      std::string bytes = readFile(dir.file("g.grd"));
      // Version 3 puts no digit into the magic line. The encoding stands before the description
      // instead, "3-" for binary and "2-" for text.
      std::string head = std::string("ZOLGRID\n12Z 25 DEC 08\n") + (type == 2 ? "3-" : "2-") +
                         "Winter Precip Mask\n2 3 8 0 105 2 1 11\n" + c.line + "\n";
      EXPECT_EQ(bytes.substr(0, head.size()), head);
      Grid back;
      GridZolFile in;
      ASSERT_EQ(in.read(dir.file("g.grd").c_str(), 0, back), 1);
      EXPECT_EQ(back.getVersion(), 3);
      EXPECT_EQ(in.getType(), type);
      // The prefix belongs to the file format and must be taken off again, or it would grow with
      // each rewriting.
      EXPECT_STREQ(back.getInfo(), "Winter Precip Mask");
      // Compared field by field, with exact equality: the numbers in these lines have few enough
      // digits to come back as the same floats.
      DomainVal a = back.getDomainVal(), b = g.getDomainVal();
      EXPECT_EQ(a.proj, b.proj);
      EXPECT_EQ(a.plon, b.plon);
      EXPECT_EQ(a.clat, b.clat);
      EXPECT_EQ(a.clon, b.clon);
      EXPECT_EQ(a.dx, b.dx);
      EXPECT_EQ(a.dy, b.dy);
      expectSameValues(back, g);
    }
  }
}

TEST(GridZolFileWrite, VersionsOtherThanThreeAndFourAreRefused) {
  GridZolFile f;
  // The same object goes through all the refusals, so a refused version must leave the 4 in place
  // and not some reset value.
  for (int v : {0, 1, 2, 5, -9999}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(f.setVer(v), 0);
    EXPECT_EQ(f.getVer(), 4);
  }
}

// ---- the written bytes

TEST(GridZolFileWrite, BinaryLayoutByteForByte) {
  // On this 3 x 2 grid makeGrid's values are M, -1.75, -0.5, 0.75, 2 and 3.25, which are spelled
  // out again as bytes below.
  Grid g = makeGrid(domainOf("pstereo:90:-98:::,38.5,-98,3,2,0.08,0.08"));
  g.setSource(1);
  g.setVersion(1);
  g.setModel(1);
  g.setType(0);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("out.grd").c_str(), 2, g), 1);
  // The magic line carries the version digit and a B for binary values; the text form ends after
  // the digit.
  std::string expect = "ZOLGRID4B\n12Z 25 DEC 08\nWinter Precip Mask\n1 1 1 0 105 2 1 11\n";
  String dom;
  g.getDomainRef().toString(dom);
  expect += std::string(dom.get()) + "\n";
  // (0,0), (1,0), (2,0), (0,1), (1,1), (2,1); the missing cell is -9999.
  expect += bigEndian(M) + bigEndian(-1.75f) + bigEndian(-0.5f) + bigEndian(0.75f) + bigEndian(2.0f) + bigEndian(3.25f) + "\n";
  // Compares the complete file, so extra bytes, another row order or a lost final newline would
  // all show.
  EXPECT_EQ(readFile(dir.file("out.grd")), expect);
}

TEST(GridZolFileWrite, MissingValueIsC61C3C00) {
  // On a grid of one cell, makeGrid's missing cell (0,0) is the whole content.
  Grid g = makeGrid(domainOf("latlon::::,35,-97,1,1,1,1"));
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("m.grd").c_str(), 2, g), 1);
  std::string body = bodyAfterLines(readFile(dir.file("m.grd")), 5);
  ASSERT_EQ(body.size(), 5u);
  // The length is passed along because the value ends in a zero byte, where a plain C string would
  // stop. The sign byte C6 comes first: the order is big-endian whatever the machine.
  EXPECT_EQ(body, std::string("\xC6\x1C\x3C\x00\n", 5));
}

TEST(GridZolFileWrite, NumpyReadsTheBinaryValues) {
  ZOL_REQUIRE_TOOL(kPython);
  // Python may be there without numpy. The import then prints a traceback whose last line contains
  // "Error", which stderr sent to the pipe makes visible.
  if (runCapture(std::string(kPython) + " -c 'import numpy' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "numpy not installed for " << kPython;
  Grid g = makeGrid(domainOf("lamb:25:-95:25:25:,38,-97,7,5,0.4,0.4"));
  // A very small value and one near the end of the float range, so that exponents other than those
  // of makeGrid's modest numbers pass through the byte order as well.
  g.setValue(3, 2, 1.0e-7f);
  g.setValue(6, 4, -3.4e38f);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("n.grd").c_str(), 2, g), 1);
  // The script skips the five header lines, reads 7 * 5 = 35 big-endian floats and prints what is
  // left. The rest must be the single closing newline.
  std::string script =
      "import numpy\n"
      "f = open('" + dir.file("n.grd") + "', 'rb')\n"
      "for k in range(5): f.readline()\n"
      "v = numpy.fromfile(f, dtype='>f4', count=35)\n"
      "print(len(v))\n"
      "for x in v: print(repr(float(x)))\n"
      "print(repr(f.read()))\n";
  writeFile(dir.file("check.py"), script);
  int status = -1;
  std::string got = runCapture(std::string(kPython) + " " + dir.file("check.py"), &status);
  ASSERT_EQ(status, 0) << got;
  std::vector<std::string> lines;
  // Cuts the output at the newlines. A last piece without a newline is dropped, so each counted
  // line was written completely.
  for (size_t p = 0, q; (q = got.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(got.substr(p, q - p));
  // One line for the count, 35 for the values and one for the remainder.
  ASSERT_EQ(lines.size(), 37u) << got;
  EXPECT_EQ(lines[0], "35");
  for (int k = 0; k < 35; k++) EXPECT_EQ(std::stof(lines[size_t(k + 1)]), g.getValue(k % 7, k / 7)) << k;
  EXPECT_EQ(lines[36], "b'\\n'");
}

TEST(GridZolFileWrite, TextValuesInTheDefaultAndAGivenFormat) {
  Grid g = makeGrid(domainOf("latlon::::,35,-97,2,1,1,1"));
  g.setValue(1, 0, 2.5f);
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("t.grd").c_str(), 1, g), 1);
  std::string bytes = readFile(dir.file("t.grd"));
  EXPECT_EQ(bytes.substr(0, 9), "ZOLGRID4\n");
  // The default format gives nine significant digits, enough to tell any two floats apart.
  EXPECT_EQ(bodyAfterLines(bytes, 5), "-9.99900000e+03\n2.50000000e+00\n");

  GridZolFile fmt;
  ASSERT_EQ(fmt.setFormat("%8.2f"), 1);
  ASSERT_EQ(fmt.write(dir.file("f.grd").c_str(), 1, g), 1);
  // The chosen format applies to missing cells too: -9999.00 just fills the width of 8, and 2.50
  // is padded with four blanks. Reading back is exact because these two values need no more than
  // two decimals.
  EXPECT_EQ(bodyAfterLines(readFile(dir.file("f.grd")), 5), "-9999.00\n    2.50\n");
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("f.grd").c_str(), 0, back), 1);
  expectSameValues(back, g);
}

TEST(GridZolFileWrite, FormatsThatWouldReadOtherArgumentsAreRefused) {
  struct Case {
    const char* format;
    int ok;
    const char* why;
  };
  // The writer hands the format exactly one floating-point number. Another conversion, a second
  // one or a '*' would take an argument that was not passed, so the text must hold exactly one
  // float conversion; "%%" counts as plain text.
  const Case cases[] = {
      {"%10.3f", 1, "one float"},      {"v=%g", 1, "text around it"},   {"%%%e", 1, "a percent sign"},
      {"%s", 0, "a text"},             {"%d", 0, "an integer"},         {"%n", 0, "a store"},
      {"%f %f", 0, "two values"},      {"abc", 0, "no value"},          {"%123f", 0, "width too wide"},
      {"%*f", 0, "a width argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    GridZolFile f;
    EXPECT_EQ(f.setFormat(c.format), c.ok);
    // A refused format is not kept: the object still reports the empty string.
    EXPECT_STREQ(f.getFormat(), c.ok ? c.format : "");
  }
}

TEST(GridZolFileWrite, LineBreaksInLabelsDoNotShiftTheLines) {
  // Written as it stands, the break would make "lines" the codes line and push the domain and the
  // values one line down.
  Grid g = makeGrid(domainOf("latlon::::,35,-97,2,1,1,1"), "12Z 25 DEC 08", "two\nlines");
  TempDir dir;
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("l.grd").c_str(), 2, g), 1);
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(dir.file("l.grd").c_str(), 0, back), 1);
  EXPECT_STREQ(back.getInfo(), "two lines");
  expectSameValues(back, g);
}

// Every label line of the header is written on one line: newlines and carriage returns in the date
// label and the description become blanks, blanks and line breaks in the units underscores; in both
// versions, with text and binary values.
TEST(GridZolFileWrite, LineBreaksInEveryLabelLineOfBothVersions) {
  struct Case {
    const char* datim;
    const char* info;
    const char* units;
    const char* datimBack;
    const char* infoBack;
    const char* unitsBack;
    const char* why;
  };
  // Characters are replaced one for one, so a carriage return with a newline gives two blanks. The
  // blank at the end of the description is not there after reading, whereas the underscore at the
  // end of the units is kept.
  const Case cases[] = {
      {"12Z 25\r\nDEC 08", "Winter Precip Mask", "", "12Z 25  DEC 08", "Winter Precip Mask", "",
       "a date label broken by a carriage return and a newline"},
      {"12Z 25 DEC 08", "one\rtwo\nthree\r", "", "12Z 25 DEC 08", "one two three", "",
       "a description of three lines"},
      {"12Z 25 DEC 08", "Mask", "deg\nC\r", "12Z 25 DEC 08", "Mask", "deg_C_", "units with line breaks"},
  };
  const int versions[] = {3, 4};
  const int types[] = {1, 2};
  TempDir dir;
  for (const auto& c : cases) {
    for (int ver : versions) {
      for (int type : types) {
        SCOPED_TRACE(std::string(c.why) + ", version " + std::to_string(ver) + " type " + std::to_string(type));
        Grid g = makeGrid(domainOf("latlon::::,35,-97,2,1,1,1"), c.datim, c.info);
        VarSpec spec = g.getVarSpecRef();
        spec.var.setUnits(c.units);
        g.setVar(spec);
        GridZolFile out;
        ASSERT_EQ(out.setVer(ver), 1);
        ASSERT_EQ(out.write(dir.file("l.grd").c_str(), type, g), 1);
        Grid back;
        GridZolFile in;
        // Other messages may appear without failing the test; one that starts with "Grid file"
        // would mean that the reader itself found fault with a line.
        std::string err = captureStderr([&] { EXPECT_EQ(in.read(dir.file("l.grd").c_str(), 0, back), 1); });
        EXPECT_EQ(err.find("Grid file"), std::string::npos) << err;
        EXPECT_STREQ(back.getDatim(), c.datimBack);
        EXPECT_STREQ(back.getInfo(), c.infoBack);
        EXPECT_STREQ(back.getVarSpecRef().var.units, c.unitsBack);
        expectSameValues(back, g);
      }
    }
  }
}

TEST(GridZolFileWrite, FailuresLeaveThePreviousFile) {
  TempDir dir;
  std::string path = dir.file("keep.grd");
  writeFile(path, "previous");
  Grid noValues;
  // The header is complete and has a size, but allocData was not called, so there is nothing to
  // write.
  noValues.setDomain(domainOf("latlon::::,35,-97,3,2,1,1"));
  GridZolFile out;
  EXPECT_EQ(out.write(path.c_str(), 2, noValues), 0);
  EXPECT_EQ(readFile(path), "previous");

  // Values of another shape than the header says.
  Grid shape = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  // The header now promises 16 cells and the array holds 6. Writing either number would give a
  // file that does not fit its own header, so the write is refused.
  shape.setSize(4, 4);
  EXPECT_EQ(out.write(path.c_str(), 2, shape), 0);
  EXPECT_EQ(readFile(path), "previous");

  // Opened and never written: closing discards.
  ASSERT_EQ(out.open(path.c_str(), 1, 2), 1);
  out.close();
  EXPECT_EQ(readFile(path), "previous");
  // No temporary file stays behind.
  EXPECT_EQ(runCapture("ls " + dir.path()), "keep.grd\n");
}

TEST(GridZolFileWrite, AFullDeviceIsAFailedWrite) {
  if (!FileTool::exist("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  GridZolFile out;
  // Writes to this device fail for lack of space. A grid this small may fit in an output buffer,
  // so the error can come as late as the flush or the close, and the result of write has to
  // include them.
  EXPECT_EQ(out.write("/dev/full", 2, g), 0);
}

TEST(GridZolFileWrite, ReadingAndWritingOnlyAsOpened) {
  TempDir dir;
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  GridZolFile f;
  ASSERT_EQ(f.write(dir.file("a.grd").c_str(), 2, g), 1);
  // The same object is opened again and again without a close between; an open has to end the
  // earlier use of the file first.
  ASSERT_EQ(f.open(dir.file("a.grd").c_str(), 0, 0), 1);
  EXPECT_EQ(f.write(g), 0);
  ASSERT_EQ(f.open(dir.file("b.grd").c_str(), 1, 2), 1);
  Grid back;
  EXPECT_EQ(f.read(back), 0);
  // Modes other than 0 and 1, and types other than text and binary for writing, are turned down at
  // open, before anything is written.
  EXPECT_EQ(f.open(dir.file("c.grd").c_str(), 2, 2), 0);
  EXPECT_EQ(f.open(dir.file("c.grd").c_str(), 1, 3), 0);
}

// ---- files of earlier versions, written by hand

namespace {

std::string textValues(const std::vector<float>& v) {
  std::string s;
  char buf[64];
  for (float x : v) {
    // Six significant digits are enough for the small whole numbers used in these files.
    snprintf(buf, sizeof buf, "%g\n", double(x));
    s += buf;
  }
  return s;
}

std::string beValues(const std::vector<float>& v) {
  std::string s;
  for (float x : v) s += bigEndian(x);
  // The newline after the values matches what the writer puts at the end of a binary file.
  return s + "\n";
}

// For 3 x 2 grids, row 0 first. The last value is missing, so the old layouts are checked for
// missing cells as well.
const std::vector<float> kSix = {1, 2, 3, 4, 5, M};

}  // namespace

TEST(GridZolFileOldVersions, HandWrittenFiles) {
  // The expected values of one file. plat and p1 are M where the line gives no such number, and p1
  // stands for the first projection parameter.
  struct Case {
    std::string bytes;
    int version, type, proj;
    float plat, plon, p1, clat, clon, dx, dy;
    const char* info;
    const char* why;
  };
  // Level type 100 at level 500, forecast 12 and variable 7 are looked for again in the grid
  // below; the first four numbers are not.
  const std::string codes = "1 1 1 0 100 500 12 7\n";
  const Case cases[] = {
      {"ZOLGRID\n12Z 25 DEC 08\n3-Temperature\n" + codes + "PS:-105 40 -100 0.4 0.4 3 2\n" + beValues(kSix), 3, 2,
       1, M, -105, M, 40, -100, 0.4f, 0.4f, "Temperature", "version 3 binary, reference longitude given"},
      {"ZOLGRID\n12Z 25 DEC 08\n2-Temperature\n" + codes + "PS 40 -100 0.4 0.4 3 2\n" + textValues(kSix), 3, 1, 1, M,
       -100, M, 40, -100, 0.4f, 0.4f, "Temperature", "version 3 text, reference longitude from the centre"},
      {"ZOLGRID\n12Z 25 DEC 08\nTemperature\n" + codes + "LL 35 -97 0.5 0.25 3 2\n" + textValues(kSix), 2, 1, 2, M,
       -97, M, 35, -97, 0.5f, 0.25f, "Temperature", "version 2: no prefix, text values"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Lambert\n" + codes + "LC:25:-95:25:25:0 38 -97 0.4 0.4 3 2\n" + beValues(kSix), 3,
       2, 4, 25, -95, 25, 38, -97, 0.4f, 0.4f, "Lambert", "Lambert with reference and parameters"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Lambert\n" + codes + "LC:-95 38 -97 0.4 0.4 3 2\n" + beValues(kSix), 3, 2, 4, M,
       -95, M, 38, -97, 0.4f, 0.4f, "Lambert", "a single number is the reference longitude"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Mercator\n" + codes + "ME 20 -150 0.3 0.3 3 2\n" + beValues(kSix), 3, 2, 3, M, -150,
       M, 20, -150, 0.3f, 0.3f, "Mercator", "Mercator"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Plain\n" + codes + "40 -100 0.5 0.7 3 2\n" + beValues(kSix), 3, 2, 1, M, -100, M, 40,
       -100, 0.5f, 0.5f, "Plain", "no word: polar stereographic with dy = dx"},
      {"ZOLGRID3B\n12Z 25 DEC 08\nThree\n" + codes + "LL 35 -97 0.5 0.25 3 2\n" + beValues(kSix), 3, 2, 2, M, -97, M,
       35, -97, 0.5f, 0.25f, "Three", "version digit in the magic, 'B' for binary"},
      {"ZOLGRID1\n12Z 25 DEC 08\nOne\nPS 40 100 0.4 0.4 3 2\n" + textValues(kSix), 1, 1, 1, M, -100, M, 40, -100, 0.4f,
       0.4f, "One", "version 1: no codes line, longitudes counted west"},
      {"ZOLGRID1B\n12Z 25 DEC 08\nOne\nPS:80 40 100 0.4 0.4 3 2\n" + beValues(kSix), 1, 2, 1, M, 80, M, 40, -100, 0.4f,
       0.4f, "One", "version 1 binary: a given reference stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    writeFile(dir.file("old.grd"), c.bytes);
    Grid g;
    GridZolFile in;
    ASSERT_EQ(in.read(dir.file("old.grd").c_str(), 0, g), 1);
    EXPECT_EQ(g.getVersion(), c.version);
    EXPECT_EQ(in.getType(), c.type);
    EXPECT_STREQ(g.getInfo(), c.info);
    // The expected domain passes through the domain's own defaults as the one read does.
    DomainVal want;
    want.proj = c.proj;
    want.plat = c.plat;
    want.plon = c.plon;
    want.param[0] = c.p1;
    // The one Lambert line with parameters is "LC:25:-95:25:25:0": the second parameter equals the
    // first, and the third is 0.
    if (c.p1 != M) {
      want.param[1] = c.p1;
      want.param[2] = 0;
    }
    want.clat = c.clat;
    want.clon = c.clon;
    want.dx = c.dx;
    want.dy = c.dy;
    want.nx = 3;
    want.ny = 2;
    Domain d;
    d.set(want);
    // Both sides now have the same defaults filled in. The single checks that follow use the
    // numbers of the case directly, so a default that changed a value on both sides alike would
    // still be noticed.
    DomainVal dv = g.getDomainVal(), expect = d.get();
    EXPECT_TRUE(DomainVal::compare(dv, expect));
    EXPECT_EQ(dv.proj, c.proj);
    EXPECT_EQ(dv.plon, c.plon);
    EXPECT_EQ(dv.clon, c.clon);
    EXPECT_EQ(dv.dy, c.dy);
    ASSERT_EQ(g.getNx(), 3);
    ASSERT_EQ(g.getNy(), 2);
    for (int k = 0; k < 6; k++) EXPECT_EQ(g.getValue(k % 3, k / 3), kSix[size_t(k)]) << k;
    // Version 1 files have no codes line, so there is no level, forecast or variable to compare.
    if (c.version >= 2) {
      EXPECT_EQ(g.getLevel().toTypeCode(), 100);
      EXPECT_EQ(g.getLevel().toLevelCode(), 500);
      EXPECT_EQ(g.getForeTime().toCode(), 12);
      EXPECT_EQ(g.getVar().ind, 7);
    }
    // The label is a plain date and counts as the run date, even though the codes line gives a
    // forecast of 12 hours.
    EXPECT_EQ(g.getDate().getSeconds(), Date(2008, 12, 25, 12, 0, 0).getSeconds());
  }
}

// ---- run dates behind captions

TEST(GridZolFileDates, RunDateBehindCaptionsOfValidTimes) {
  struct Case {
    const char* datim;
    int fcode;
    int hour, day;
    const char* why;
  };
  // Behind the word "valid" or "ending" the label gives the valid time, and the forecast is taken
  // off: 00Z on the 26th less 12 hours is 12Z on the 25th, as is 06Z on the 26th less 18. In
  // "invalid" the word is part of another one; subtracting there would give 00Z on the 25th.
  const Case cases[] = {
      {"12Z 25 DEC 08", 12, 12, 25, "a plain label is the run date"},
      {"eta 12 hour valid 00Z FRI 26 DEC 08", 12, 12, 25, "valid time less the forecast"},
      {"eta 6 hour acc ending 18Z THU 25 DEC 08", 4000006, 12, 25, "a range ends at its valid time"},
      {"eta analysis for 12Z 25 DEC 08", 0, 12, 25, "an analysis is its own run"},
      {"eta VALID 06Z 26 DEC 08", 18, 12, 25, "any case"},
      {"invalid 12Z 25 DEC 08", 12, 12, 25, "only the whole word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::string bytes = std::string("ZOLGRID4\n") + c.datim + "\nDates\n1 1 1 0 1 0 " + std::to_string(c.fcode) +
                        " 11\nlatlon::::,35,-97,1,1,1,1\n5\n";
    writeFile(dir.file("d.grd"), bytes);
    Grid g;
    GridZolFile in;
    ASSERT_EQ(in.read(dir.file("d.grd").c_str(), 0, g), 1);
    // The caption itself stays as written; the computed run date goes into the grid's date alone.
    EXPECT_STREQ(g.getDatim(), c.datim);
    Date d = g.getDate();
    EXPECT_EQ(d.getSeconds(), Date(2008, 12, c.day, c.hour, 0, 0).getSeconds());
  }
}

// ---- external value files

TEST(GridZolFileExternal, ValuesBesideTheFile) {
  // Six floats in the machine's order after eight bytes, read from the last column and row down;
  // and the same as text numbers read upward.
  std::string raw = "12345678";
  // The binary values of an external file are in the machine's order, unlike those inside a grid
  // file, which are big-endian.
  for (float v : {10.f, 20.f, 30.f, 40.f, 50.f, 60.f}) raw += native(v);
  struct Case {
    const char* line;
    std::vector<float> expect;  // row 0 then row 1
    const char* why;
  };
  // The line gives the kind, the name, an offset in bytes, and the directions of columns and rows.
  // With "8 1 0" the columns run up and the rows down, so row 0 takes the second stored row, 40 50
  // 60. In the text file the offset of 2 steps over the "xx".
  const Case cases[] = {
      {"B vals.bin 8 1 1", {10, 20, 30, 40, 50, 60}, "binary, both directions up"},
      {"B vals.bin 8 -1 -1", {60, 50, 40, 30, 20, 10}, "binary, both directions down"},
      {"B vals.bin 8 1 0", {40, 50, 60, 10, 20, 30}, "rows from the last"},
      {"A vals.txt 2 1 1", {1, 2, 3, 4, 5, 6}, "text numbers after an offset"},
      {"A sub/vals.txt 2 -1 1", {3, 2, 1, 6, 5, 4}, "a name in a folder beside the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    writeFile(dir.file("vals.bin"), raw);
    writeFile(dir.file("vals.txt"), "xx1 2 3\n4 5 6\n");
    mkdir(dir.file("sub").c_str(), 0755);
    writeFile(dir.file("sub/vals.txt"), "xx1 2 3\n4 5 6\n");
    // The prefix "4-" before the description marks external values; the line behind the domain
    // line then describes the value file in place of the values.
    std::string bytes = std::string("ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\n") +
                        "LL 35 -97 1 1 3 2\n" + c.line + "\n";
    writeFile(dir.file("e.grd"), bytes);
    Grid g;
    GridZolFile in;
    // Read through a relative path too: the value file lies beside the grid file, not the caller.
    ASSERT_EQ(in.read(dir.file("e.grd").c_str(), 0, g), 1);
    EXPECT_EQ(in.getType(), GridZolFile::EXTERNAL);
    EXPECT_STREQ(g.getInfo(), "External");
    for (int k = 0; k < 6; k++) EXPECT_EQ(g.getValue(k % 3, k / 3), c.expect[size_t(k)]) << k;
  }
}

TEST(GridZolFileExternal, RefusedNamesOffsetsAndLengths) {
  struct Case {
    std::string line;
    const char* why;
  };
  // If the name were cut after 200 characters, the "0 1 1" left over would read as an offset and
  // two directions, and the existing file would be taken without a complaint.
  const std::string first200(200, 'v');  // a file of this name holds values enough
  const Case cases[] = {
      {"B /etc/passwd 0 1 1", "an absolute name"},
      {"B ../vals.bin 0 1 1", "a name climbing out"},
      {"B sub/../../vals.bin 0 1 1", "a '..' component inside"},
      {"B |cat 0 1 1", "a command"},
      {"B - 0 1 1", "standard input"},
      {"B std 0 1 1", "standard input by name"},
      {"B stdn 0 1 1", "standard input by the other name"},
      {"B ~/vals.bin 0 1 1", "a home folder"},
      {"B nothere.bin 0 1 1", "a file that does not exist"},
      {"B vals.bin 8 1 1", "values beyond the end: 24 bytes wanted, 16 left"},
      {"B vals.bin -4 1 1", "a negative offset"},
      {"B vals.bin 99999 1 1", "an offset beyond the file"},
      {"A vals.txt 0 1 1", "too few text numbers"},
      {"B", "no name"},
      {"B " + first200 + "0 1 1", "a name of 201 characters is not cut to the file of its first 200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    // 24 bytes are exactly the six floats of a 3 x 2 grid, so "vals.bin 8" fails by its offset: 16
    // bytes are left behind it.
    writeFile(dir.file("vals.bin"), std::string(24, '\0'));
    writeFile(dir.file(first200), std::string(24, '\0'));
    writeFile(dir.file("vals.txt"), "1 2 3\n4 5\n");
    std::string bytes = std::string("ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\n") +
                        "LL 35 -97 1 1 3 2\n" + c.line + "\n";
    writeFile(dir.file("e.grd"), bytes);
    Grid g;
    GridZolFile in;
    ASSERT_EQ(in.open(dir.file("e.grd").c_str()), 1);
    // The external line is no part of the header: readHdr succeeds with each of these files, and
    // the refusal must come from readData.
    ASSERT_EQ(in.readHdr(g), 1);
    EXPECT_EQ(in.readData(g), 0);
  }
}

// A grid file or an external value file that is no regular file (a FIFO, whose open waits for a
// writer, a link to one, a link to /dev/zero) is refused at once, and the warning says why. Each open
// and read runs in a thread: one that waits fails the test and is let through by a writer.
TEST(GridZolFileExternal, OnlyRegularFilesAreReadWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The target is relative, so the link points to the FIFO beside it in the same folder.
  ASSERT_EQ(symlink("fifo", dir.file("fifo-link").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
  for (const char* name : {"fifo", "fifo-link", "zero"}) {
    SCOPED_TRACE(name);
    // A full path, because the warnings are compared as a whole and name the file as it was asked
    // for, not what a link leads to.
    const std::string path = dir.file(name);
    GridZolFile grid;
    int opened = 0;
    std::string said = captureStderr([&] {
        opened = ZOLTest::boundedByFifo([&] { return grid.open(path.c_str(), 0, 0); }, fifo); });
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(grid.isOpen());
    EXPECT_EQ(said, "Grid file " + path + ": not a regular file\n");

    // The grid file is an ordinary one this time, and its last line names the special file as the
    // source of the values. Opening and header succeed, and readData has to refuse.
    writeFile(dir.file("e.grd"), std::string("ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\n") +
                                     "LL 35 -97 1 1 3 2\nB " + name + " 0 1 1\n");
    GridZolFile in;
    Grid g;
    ASSERT_EQ(in.open(dir.file("e.grd").c_str()), 1);
    ASSERT_EQ(in.readHdr(g), 1);
    int read = 0;
    said = captureStderr([&] { read = ZOLTest::boundedByFifo([&] { return in.readData(g); }, fifo); });
    EXPECT_EQ(read, 0);
    // The warning shows the name joined to the folder of the grid file, although the line held the
    // bare name.
    EXPECT_EQ(said, "Unable to open external value file: " + path + ": not a regular file\n");
  }
}

// A grid file or an external value file that opens no file (a folder, a link to one, nothing
// there) is refused with the system's reason, as a FIFO is with its own.
TEST(GridZolFileExternal, FilesThatOpenNoneAreRefusedWithTheReason) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("folder", dir.file("folder-link").c_str()), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"folder", "Is a directory"}, {"folder-link", "Is a directory"}, {"missing", "No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    GridZolFile grid;
    // Starts at 1, so that the 0 checked below must have come from open itself.
    int opened = 1;
    std::string said = captureStderr([&] { opened = grid.open(path.c_str(), 0, 0); });
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(grid.isOpen());
    // The comparison is with the whole output, so the system's reason must be given once and with
    // no second message behind it.
    EXPECT_EQ(said, "Grid file " + path + ": " + c.reason + "\n");

    writeFile(dir.file("e.grd"), std::string("ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\n") +
                                     "LL 35 -97 1 1 3 2\nB " + c.name + " 0 1 1\n");
    GridZolFile in;
    Grid g;
    ASSERT_EQ(in.open(dir.file("e.grd").c_str()), 1);
    ASSERT_EQ(in.readHdr(g), 1);
    int read = 1;
    said = captureStderr([&] { read = in.readData(g); });
    EXPECT_EQ(read, 0);
    EXPECT_EQ(said, "Unable to open external value file: " + path + ": " + c.reason + "\n");
  }
}

// ---- bad files

TEST(GridZolFileBad, TruncatedAndAbsurdFiles) {
  // Four good header lines; the cases add a domain line and values, or leave them out.
  const std::string head = "ZOLGRID4B\n12Z 25 DEC 08\nBad\n1 1 1 0 1 0 0 11\n";
  struct Case {
    std::string bytes;
    // Tells a file refused by its header from one whose header is sound and whose values are not.
    // The second kind must get through readHdr for the test to reach readData.
    int hdr;   // what readHdr answers
    const char* why;
  };
  // The 3 x 2 cases need 24 bytes or six numbers: 23 bytes, 20 bytes and five numbers with
  // trailing blanks all fall short. 10^8 cells would need 4 * 10^8 bytes against 40 present, so
  // the claim has to be held against the file and not believed.
  const Case cases[] = {
      {"", 0, "empty file"},
      {"ZOLGRID4B\n", 0, "magic alone"},
      {"ZOLGRID4B\n12Z 25 DEC 08\nBad\n", 0, "no codes line"},
      {head, 0, "no domain line"},
      {"NOTGRID\n12Z 25 DEC 08\n", 0, "not a grid file"},
      {"ZOLGRIDX\n12Z 25 DEC 08\nBad\n1 1 1 0 1 0 0 11\nlatlon::::,35,-97,3,2,1,1\n", 0, "no version digit"},
      {"ZOLGRID4B\n12Z 25 DEC 08\nBad\n1 1 1 0\nlatlon::::,35,-97,3,2,1,1\n", 0, "codes line cut short"},
      {head + "latlon::::,35,-97,100000,100000,1,1\n", 0, "10^10 cells"},
      {head + "latlon::::,35,-97,-3,2,1,1\n", 0, "negative columns"},
      {head + "latlon::::,35,-97,0,2,1,1\n", 0, "no columns"},
      {head + "KDEN\n", 0, "a station identifier is not looked up"},
      {head + "latlon::::,35,-97,10000,10000,1,1\n" + std::string(40, 'x'), 1, "10^8 cells in 40 bytes"},
      {head + "latlon::::,35,-97,3,2,1,1\n" + std::string(23, 'x'), 1, "one byte short"},
      {"ZOLGRID4\n12Z 25 DEC 08\nBad\n1 1 1 0 1 0 0 11\nlatlon::::,35,-97,3,2,1,1\n1\n2\n3\nfour\n5\n6\n", 1,
       "a word among the numbers"},
      {"ZOLGRID4\n12Z 25 DEC 08\nBad\n1 1 1 0 1 0 0 11\nlatlon::::,35,-97,3,2,1,1\n1\n2\n3\n4\n5   \n", 1,
       "one number short"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Bad\n1 1 1 0 1 0 0 11\nLL 35 -97 1 1 3 2\n" + std::string(20, '\0'), 1,
       "version 3 binary one value short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    writeFile(dir.file("bad.grd"), c.bytes);
    Grid g;
    // A mark in the caller's grid: readHdr may store its results only once the whole header is
    // good, so after a refusal the label must still say this.
    g.setInfo("before");
    GridZolFile in;
    ASSERT_EQ(in.open(dir.file("bad.grd").c_str()), 1);
    ASSERT_EQ(in.readHdr(g), c.hdr);
    if (c.hdr)
      EXPECT_EQ(in.readData(g), 0);
    else
      EXPECT_STREQ(g.getInfo(), "before");
  }
}

TEST(GridZolFileBad, ReadDataOnlyAfterAHeader) {
  TempDir dir;
  Grid g = makeGrid(domainOf("latlon::::,35,-97,3,2,1,1"));
  GridZolFile out;
  ASSERT_EQ(out.write(dir.file("a.grd").c_str(), 2, g), 1);
  GridZolFile in;
  ASSERT_EQ(in.open(dir.file("a.grd").c_str()), 1);
  Grid back;
  // The size is given by hand so that the refusal can only come from the header not having been
  // read, not from a grid without a size.
  back.setSize(3, 2);
  EXPECT_EQ(in.readData(back), 0);
  ASSERT_EQ(in.readHdr(back), 1);
  ASSERT_EQ(in.readData(back), 1);
  // A header serves for one set of values. After they are read, another readData has to wait for a
  // new header.
  EXPECT_EQ(in.readData(back), 0);
}

TEST(GridZolFileBad, OverlongHeaderLinesAreRefusedNotCut) {
  // A header line cut to its field would read as another value; each line longer than the reader
  // takes is refused, with a warning naming the file and the line, and the grid stays as it was.
  // Its tail is never read as a line of its own either. A NUL cuts a line for every reader of it the
  // same way: a line holding one is refused alike. The refusal is the one warning: no other line
  // is then read and found wanting.
  using namespace std::string_literals;
  TableDir tables;  // the variable the codes line names is found: no warning of its own
  // Needed for the exact comparison of the warnings further down: an index without a table entry
  // could add a message of its own.
  ASSERT_TRUE(tables.write("variable.lup", kVarTable));
  const std::string magic = "ZOLGRID4\n", date = "12Z 25 DEC 08\n", info = "Long\n", codes = "1 1 1 0 1 0 0 11\n";
  const std::string domain = "latlon::::,35,-97,1,1,1,1\n", value = "7\n";
  // An old-style header of a 1 x 1 grid with external values; the cases append the line to be
  // refused.
  const std::string old = "ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\nLL 35 -97 1 1 1 1\n";
  struct Case {
    std::string bytes;
    const char* line;  // as the warning names it
    int limit;         // the characters the reader takes; 0 for a line refused for its NUL
    bool header;       // the line belongs to the header (else to the values)
    const char* why;
  };
  // The s suffix keeps the characters behind a NUL, where a plain literal turned into a string
  // would end. Literals are split after "\0" where a digit follows, as in "0.2\0" "50000", because
  // "\050" would be read as one octal character.
  const Case cases[] = {
      {"ZOLGRID4" + std::string(142, 'B') + "\n" + date + info + codes + domain + value, "first", 149, true,
       "a magic line of 150 characters"},
      {magic + "12Z 25 DEC 08 " + std::string(300, 'z') + "\n" + info + codes + domain + value, "date", 49, true,
       "a date label beyond the grid's 49 characters"},
      {magic + "12Z 25 DEC 08" + std::string(37, ' ') + "\n" + info + codes + domain + value, "date", 49, true,
       "blanks count: the line is longer than the field"},
      {magic + date + std::string(500, 'i') + "\n" + codes + domain + value, "description", 97, true,
       "a description of 500 characters: its tail is no codes line"},
      {magic + date + info + "1 1 1 0 1 0 0 " + std::string(136, '0') + "11\n" + domain + value, "codes", 149, true,
       "a variable index of 138 digits"},
      {magic + date + info + codes + "latlon::::,35,-97,1,1,1," + std::string(488, '0') + "1\n" + value, "domain",
       511, true, "a cell size of 512 characters"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Old\n" + codes + "LL 35 -97 1 " + std::string(500, '0') + "1 1 1\n" + value,
       "domain", 511, true, "an old domain line"},
      {old + "B vals.bin " + std::string(246, '0') + "4 1 1\n", "external value", 255, false,
       "an external value line whose offset is cut"},
      {"ZOLGRID4\0B\n"s + date + info + codes + domain + value, "first", 0, true,
       "a NUL on the magic line would hide the B"},
      {magic + "12Z 25 DEC 08\0 valid 12Z 26 DEC 08\n"s + info + codes + domain + value, "date", 0, true,
       "a NUL in the date label"},
      {magic + date + "Lo\0ng\n"s + codes + domain + value, "description", 0, true, "a NUL in the description"},
      {magic + date + info + "1 1 1 0 1 0 0 1\0" "1\n"s + domain + value, "codes", 0, true,
       "a NUL would cut the variable index 11 to 1"},
      {magic + date + info + codes + "latlon::::,35,-97,1,1,0.250000,0.2\0" "50000\n"s + value, "domain", 0, true,
       "a NUL would cut dy 0.250000 to 0.2"},
      {"ZOLGRID\n12Z 25 DEC 08\n3-Old\n" + codes + "LL 35 -97 1 0.2\0" "5 1 1\n"s + value, "domain", 0, true,
       "a NUL in an old domain line"},
      {old + "B vals.bin 4\0" "0 1 1\n"s, "external value", 0, false, "a NUL would cut the offset 40 to 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::string path = dir.file("long.grd");
    writeFile(path, c.bytes);
    // Eight bytes, with one float wanted. Offsets 0 and 4 both leave enough, so a line cut short
    // to either would be read successfully and the test would notice. The 40 that stands in the
    // last case lies beyond the end.
    writeFile(dir.file("vals.bin"), std::string(8, '\0'));
    Grid g;
    g.setInfo("before");
    GridZolFile in;
    ASSERT_EQ(in.open(path.c_str()), 1);
    std::string err = captureStderr([&] {
      if (c.header) {
        EXPECT_EQ(in.readHdr(g), 0);
      } else {
        // An external value line is read by readData, so the header has to succeed first. An
        // assertion inside the lambda leaves only the lambda; the checks after it still run.
        ASSERT_EQ(in.readHdr(g), 1);
        EXPECT_EQ(in.readData(g), 0);
      }
    });
    const std::string warning =
        "Grid file " + path + ": the " + c.line + " line " +
        (c.limit ? "is longer than " + std::to_string(c.limit) + " characters" : "holds a NUL character") +
        ": refused\n";
    // Equal to the whole output, which holds the reader to one warning for each refused line.
    EXPECT_EQ(err, warning);
    if (c.header) {
      EXPECT_STREQ(g.getInfo(), "before") << "the grid stays as it was";
    }
  }
}

TEST(GridZolFileBad, ACellSizeWithLeadingZerosIsReadWholeOrRefused) {
  // dy written as 0.25 behind leading zeros: the line of the field's 511 characters reads 0.25; one
  // character more would lose the 5 (0.2) and two more the 2 (0): refused, never read as that.
  const std::string head = "ZOLGRID4\n12Z 25 DEC 08\nZeros\n1 1 1 0 1 0 0 11\n";
  const std::string start = "latlon::::,35,-97,1,1,1,";
  struct Case {
    size_t length;  // of the domain line
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {510, 1, "one character short of the field"},
      {511, 1, "the field's 511 characters"},
      {512, 0, "one more: cut, it would read 0.2"},
      {513, 0, "two more: cut, it would read 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The start is 24 characters and "0.25" is 4, so the line of 511 characters has 483 zeros
    // between them.
    std::string line = start + std::string(c.length - start.size() - 4, '0') + "0.25";
    ASSERT_EQ(line.size(), c.length);
    TempDir dir;
    std::string path = dir.file("zeros.grd");
    writeFile(path, head + line + "\n7\n");
    Grid g;
    GridZolFile in;
    std::string err = captureStderr([&] { EXPECT_EQ(in.read(path.c_str(), 0, g), c.answer); });
    const std::string warning = "Grid file " + path + ": the domain line is longer than 511 characters: refused\n";
    // Works both ways: the warning must be there when the line is refused and absent when it is
    // read. Other messages, for instance on the variable, are allowed.
    EXPECT_EQ(err.find(warning) != std::string::npos, c.answer == 0) << err;
    if (c.answer) {
      EXPECT_EQ(g.getDomainVal().dy, 0.25f);
      EXPECT_EQ(g.getValue(0, 0), 7.0f);
    }
  }
}

TEST(GridZolFileRoundTrip, TheLongestDomainLineComesBackExactly) {
  // The longest domain text the writer makes has every float at its largest magnitude (47
  // characters) and sizes of the widest digits: 465 characters. No grid of such sizes can be read,
  // so the line read keeps their width with leading zeros (a 3 x 2 grid), and dy keeps its 47
  // characters with leading zeros before 0.000001: a line cut by one character would read dy 0.
  const float most = -3.4028235e38f;
  DomainVal dv;
  dv.proj = DomainVal::PSTEREO;
  dv.ellipse = true;
  dv.plat = dv.plon = dv.clat = dv.clon = dv.dx = dv.dy = most;
  for (float& p : dv.param) p = most;
  // With its sign, the smallest int is 11 characters long, the widest an int can be.
  dv.nx = dv.ny = INT32_MIN;
  String widest;
  dv.toString(widest);
  // "pstereo:e" takes 9 characters, nine floats with their separators 9 * 48 = 432, and two sizes
  // with theirs 2 * 12 = 24: together 465.
  ASSERT_EQ(widest.length(), 465) << widest.get();
  std::string line = widest.get();
  const std::string sizes = ",-2147483648,-2147483648,";
  size_t at = line.find(sizes);
  ASSERT_NE(at, std::string::npos);
  // Each new size is again 11 characters wide, so the line keeps its length.
  line.replace(at, sizes.size(), ",00000000003,00000000002,");
  const std::string dy = std::string(39, '0') + "0.000001";
  ASSERT_EQ(dy.size(), 47u);
  // dy is the last field, so everything behind the last comma is replaced.
  line.replace(line.rfind(',') + 1, std::string::npos, dy);
  ASSERT_EQ(line.size(), 465u);

  // The grid for comparison is built in memory and gets the small size too. Its dy is still the
  // large one, so the two grids are compared by their values, and the domain is checked field by
  // field.
  dv.nx = 3;
  dv.ny = 2;
  Grid g = makeGrid(dv);
  TempDir dir;
  std::string path = dir.file("longest.grd");
  // Written by hand, since the writer would not put leading zeros into the line. The six values
  // are those makeGrid gives a 3 x 2 grid.
  writeFile(path, "ZOLGRID4B\n12Z 25 DEC 08\nLongest\n1 1 1 0 105 2 1 11\n" + line + "\n" +
                      bigEndian(M) + bigEndian(-1.75f) + bigEndian(-0.5f) + bigEndian(0.75f) + bigEndian(2.0f) +
                      bigEndian(3.25f) + "\n");
  Grid back;
  GridZolFile in;
  ASSERT_EQ(in.read(path.c_str(), 0, back), 1);
  DomainVal got = back.getDomainVal();
  EXPECT_TRUE(got.ellipse);
  EXPECT_EQ(got.proj, DomainVal::PSTEREO);
  for (float v : {got.plat, got.plon, got.param[0], got.param[1], got.param[2], got.clat, got.clon, got.dx})
    EXPECT_EQ(v, most);
  // The last digit of the line is the 1 of 0.000001, so this value proves that the line arrived
  // complete.
  EXPECT_EQ(got.dy, 1.0e-6f);
  EXPECT_EQ(got.nx, 3);
  EXPECT_EQ(got.ny, 2);
  expectSameValues(back, g);
}

TEST(GridZolFileBad, NumbersBeyondTheIntegerRangeAreRefusedNotWrapped) {
  // Each number read as "%d" would wrap into a believable one (4294967299 into 3, 4294967796 into
  // 500): the header is refused instead, with a warning that quotes the line.
  const std::string magic3 = "ZOLGRID\n12Z 25 DEC 08\n3-Temperature\n";
  const std::string codes = "1 1 1 0 100 500 12 11\n";
  // Six values fit the 3 x 2 size that the wrapped numbers would give, so a reader that wrapped
  // them would find a consistent file and succeed.
  const std::string values = beValues(kSix);
  struct Case {
    std::string bytes;
    // The complete line is quoted in the warning, which lets a user find the wrong number in the
    // file.
    const char* line;  // the line the warning quotes
    const char* why;
  };
  const Case cases[] = {
      {magic3 + codes + "LL 40.0 -100.0 1.0 1.0 4294967299 2\n" + values, "LL 40.0 -100.0 1.0 1.0 4294967299 2",
       "columns that would read as 3"},
      {magic3 + codes + "PS:-105 40 -100 0.4 0.4 3 4294967298\n" + values, "PS:-105 40 -100 0.4 0.4 3 4294967298",
       "rows that would read as 2"},
      {magic3 + codes + "40 -100 0.5 0.7 -4294967293 2\n" + values, "40 -100 0.5 0.7 -4294967293 2",
       "the line without a projection word: columns that would read as 3"},
      {magic3 + "1 1 1 0 100 4294967796 12 11\nLL 35 -97 1 1 3 2\n" + values, "1 1 1 0 100 4294967796 12 11",
       "a level that would read as 500 mb"},
      {magic3 + "1 1 1 0 4294967396 500 12 11\nLL 35 -97 1 1 3 2\n" + values, "1 1 1 0 4294967396 500 12 11",
       "a level type that would read as 100"},
      {magic3 + "1 1 1 0 100 500 4294967308 11\nLL 35 -97 1 1 3 2\n" + values, "1 1 1 0 100 500 4294967308 11",
       "a forecast that would read as 12"},
      {magic3 + "1 1 1 0 100 500 12 4294967307\nLL 35 -97 1 1 3 2\n" + values, "1 1 1 0 100 500 12 4294967307",
       "a variable that would read as 11"},
      {magic3 + "1 1 1 0 100 500 12 4294967307:K\nLL 35 -97 1 1 3 2\n" + values,
       "1 1 1 0 100 500 12 4294967307:K", "a variable with units"},
      {magic3 + "4294967297 1 1 0 100 500 12 11\nLL 35 -97 1 1 3 2\n" + values, "4294967297 1 1 0 100 500 12 11",
       "a number the reader passes over is checked as well"},
      {"ZOLGRID\n12Z 25 DEC 08\n4294967299-Temperature\n" + codes + "LL 35 -97 1 1 3 2\n" + values,
       "4294967299-Temperature", "a value encoding that would read as 3, binary"},
      {"ZOLGRID4B\n12Z 25 DEC 08\nT\n1 1 1 0 100 500 99999999999 11\nlatlon::::,35,-97,3,2,1,1\n" + values,
       "1 1 1 0 100 500 99999999999 11", "version 4: the codes line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    writeFile(dir.file("wrap.grd"), c.bytes);
    Grid g;
    g.setInfo("before");
    GridZolFile in;
    ASSERT_EQ(in.open(dir.file("wrap.grd").c_str()), 1);
    std::string err = captureStderr([&] { EXPECT_EQ(in.readHdr(g), 0); });
    EXPECT_NE(err.find(std::string("out of range")), std::string::npos) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    // The out-of-range number may stand in the last header line, after the label has been read,
    // and still nothing may be stored in the grid.
    EXPECT_STREQ(g.getInfo(), "before") << "the grid stays as it was";
  }
  // The domain text of version 4 is refused too (its size, which no grid can have).
  TempDir dir;
  // Here the size is part of the domain text, which is decoded as a unit, so the test asks for the
  // word "refused" and not for a quoted line.
  writeFile(dir.file("wrap4.grd"), "ZOLGRID4B\n12Z 25 DEC 08\nT\n" + codes + "latlon::::,35,-97,4294967299,2,1,1\n" + values);
  Grid g;
  GridZolFile in;
  std::string err = captureStderr([&] { EXPECT_EQ(in.read(dir.file("wrap4.grd").c_str(), 0, g), 0); });
  EXPECT_NE(err.find("refused"), std::string::npos) << err;
}

TEST(GridZolFileExternal, NumbersBeyondTheirRangeAreRefused) {
  // A direction of 4294967297 would read as 1 and 4294967296 as 0; an offset beyond 64 bits as
  // whatever the scan made of it.
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"B vals.bin 0 4294967297 1", "a column direction that would read as 1"},
      {"B vals.bin 0 1 4294967297", "a row direction that would read as 1"},
      {"B vals.bin 0 -1 4294967296", "a row direction that would read as 0"},
      {"B vals.bin 18446744073709551616 1 1", "an offset beyond 64 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    // Again exactly six floats: with offset 0 and a wrapped direction the values would be read
    // without any sign of trouble. 18446744073709551616 is 2^64 and would wrap to offset 0 in the
    // same way.
    writeFile(dir.file("vals.bin"), std::string(24, '\0'));
    std::string bytes = std::string("ZOLGRID\n12Z 25 DEC 08\n4-External\n1 1 1 0 1 0 0 11\n") +
                        "LL 35 -97 1 1 3 2\n" + c.line + "\n";
    writeFile(dir.file("e.grd"), bytes);
    Grid g;
    GridZolFile in;
    ASSERT_EQ(in.open(dir.file("e.grd").c_str()), 1);
    // The header says nothing about directions or offsets, so it is accepted and readData has to
    // find the bad number.
    ASSERT_EQ(in.readHdr(g), 1);
    std::string err = captureStderr([&] { EXPECT_EQ(in.readData(g), 0); });
    EXPECT_NE(err.find("out of range"), std::string::npos) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
}

TEST(GridZolFileRoundTrip, DomainLinesLongerThanTwoHundredFiftyFiveCharactersComeBack) {
  // Values of very large magnitude make long domain lines. The reader takes every line the writer
  // can write, so that a file written reads back exactly, in either version. The longest has every
  // float at its largest magnitude, 47 characters each: "pstereo:e", five ':' fields, four ','
  // fields and ",3,2" make 9 + 5 * 48 + 4 * 48 + 4 = 445 characters.
  const float most = -3.4028235e38f;
  struct Case {
    int proj;
    bool ellipse;
    float params, cells;  // the reference and the three parameters; dx and dy
    int ver;
    // Checked where the length can be counted out. The other lines must exceed 255 characters, or
    // they would not exercise the long case at all.
    size_t length;  // of the domain line written, 0 for any beyond 255
    const char* why;
  };
  // The 361 of the first case: "lamb" 4, five fields of 46 characters with their colons 235, the
  // centre ",40.000000,-100.000000" 22, two cells of 47 with commas 96, and ",3,2" 4. 3 * 10^38 is
  // one character shorter than the lowest float because it has no sign.
  const Case cases[] = {
      {DomainVal::LAMB, false, 3.0e38f, most, 4, 361, "parameters of 3 * 10^38 (46 characters each), cells at most"},
      {DomainVal::LAMB, false, 1.0e30f, 1.0e38f, 4, 0, "parameters of 10^30, cells of 10^38"},
      {DomainVal::PSTEREO, true, most, most, 4, 445, "the longest line"},
      {DomainVal::LAMB, false, most, most, 3, 0, "the old domain line of Lambert parameters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DomainVal dv;
    dv.proj = c.proj;
    dv.ellipse = c.ellipse;
    dv.clat = 40;
    dv.clon = -100;
    dv.plat = dv.plon = c.params;
    for (float& p : dv.param) p = c.params;
    // The centre goes to the extreme together with the parameters; in the other cases it stays at
    // 40 and -100.
    if (c.params == most) dv.clat = dv.clon = most;
    dv.dx = dv.dy = c.cells;
    dv.nx = 3;
    dv.ny = 2;
    Grid g = makeGrid(dv);
    // Taken from the grid and not from dv, since the grid's domain may have filled in defaults,
    // and that form is what gets written.
    String text;
    if (c.ver == 4)
      g.getDomainRef().toString(text);
    else
      g.getDomainVal().appendOldLine(text);
    TempDir dir;
    GridZolFile out;
    ASSERT_EQ(out.setVer(c.ver), 1);
    ASSERT_EQ(out.write(dir.file("big.grd").c_str(), 2, g), 1);
    // In both versions the domain is the fifth line, behind magic, date, description and codes.
    // The cut at the next newline takes off the binary values.
    std::string line = bodyAfterLines(readFile(dir.file("big.grd")), 4);
    line = line.substr(0, line.find('\n'));
    if (c.length)
      EXPECT_EQ(line.size(), c.length) << line;
    else
      EXPECT_GT(line.size(), 255u) << line;
    Grid back;
    GridZolFile in;
    ASSERT_EQ(in.read(dir.file("big.grd").c_str(), 0, back), 1);
    String again;
    if (c.ver == 4)
      back.getDomainRef().toString(again);
    else
      back.getDomainVal().appendOldLine(again);
    // Compared as text: the domain read back must print the same characters as the one written,
    // which covers each field of the line at once.
    EXPECT_STREQ(again.get(), text.get());
    expectSameValues(back, g);
  }
}
