// The grid file front end: recognising a file by its first bytes, opening by type code, own grid
// files written and read through it, GRIB fields read through it against ecCodes' values, GRIB
// output refused without touching the file, and the parameter words.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/Date.h"
#include "base/FileAttr.h"
#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/ForeTime.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/DomainVal.h"
#include "grid/Grid.h"
#include "grid/GridFile.h"
#include "grid/GridSpec.h"
#include "grid/Grids.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"
#include "grid/Variable.h"
#include "support/TestSupport.h"
#include "GribBuild.h"

using namespace ZOL;
using namespace ZOLTest;

namespace {

constexpr float M = float(Const::MISS);

// The winter mask grid of the frostzone road: 3 x 2 cells, 2 m above ground, forecast code 1,
// variable 11.
Grid maskGrid(const char* units = "") {
  DomainVal dv;
  EXPECT_EQ(DomainTool::decodeText(dv, "pstereo:90:-98:::,38.5,-98,3,2,0.08,0.08"), 1);
  Grid g;
  g.setDomain(dv);
  EXPECT_EQ(g.allocData(), 1);
  const float v[6] = {0, 1, 2, 2, M, 1};
  for (int k = 0; k < 6; k++) g.setValue(k % 3, k / 3, v[k]);
  g.setDatim("12Z 25 DEC 08");
  g.setInfo("Winter Precip Mask");
  g.setDate(Date(2008, 12, 25, 12, 0, 0));
  g.setSource(1);
  g.setVersion(1);
  g.setModel(1);
  g.setType(0);
  VarSpec spec;
  spec.setForeTime(ForeTime(1));
  spec.setLevel(Level(Level::HAG, 2));
  spec.var.setInd(11);
  spec.var.setUnits(units);
  g.setVar(spec);
  return g;
}

struct Point3 {
  double lat, lon, value;
};

// ecCodes' reading of the first field of a file, in the file's own scanning order.
std::vector<Point3> eccodesValues(const std::string& path) {
  std::vector<Point3> out;
  std::istringstream in(runCapture("grib_get_data -w count=1 -F '%.10g' '" + path + "' 2>/dev/null"));
  std::string line;
  std::getline(in, line);  // the heading
  Point3 p;
  while (in >> p.lat >> p.lon >> p.value) out.push_back(p);
  return out;
}


}  // namespace

// ---- recognising files

TEST(GridFileCheckType, FirstBytes) {
  struct Case {
    std::string bytes;
    int type;
    const char* why;
  };
  const Case cases[] = {
      {"ZOLGRID4B\n12Z 25 DEC 08\n", 1, "own grid, binary"},
      {"ZOLGRID\n", 1, "own grid, version 3 or older"},
      {std::string("CDF\x01", 4) + std::string(40, '\0'), 3, "netCDF classic"},
      {std::string(150, 'x') + "GRIB" + std::string(100, '\0'), 4, "GRIB after a bulletin heading"},
      {std::string(196, 'x') + "GRIB", 4, "GRIB ending at byte 200"},
      {std::string(197, 'x') + "GRIB", 0, "GRIB beyond the bytes looked at"},
      {"GRI", 0, "too short for any magic"},
      {"", 0, "empty file"},
      {"zolgrid4\n", 0, "magic in lower case"},
      {std::string("\x89PNG\r\n", 6), 0, "an image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    writeFile(dir.file("f"), c.bytes);
    EXPECT_EQ(GridFile::checkType(dir.file("f").c_str()), c.type);
  }
}

TEST(GridFileCheckType, NamesWithoutAFileToLookAt) {
  EXPECT_EQ(GridFile::checkType("-"), 1);
  EXPECT_EQ(GridFile::checkType("std"), 1);
  EXPECT_EQ(GridFile::checkType("STDN"), 1);
  EXPECT_EQ(GridFile::checkType("/nonexistent/grid.grd"), 0);
  EXPECT_EQ(GridFile::checkType(""), 0);
  EXPECT_EQ(GridFile::checkType(nullptr), 0);
  // A command is never started for reading.
  TempDir dir;
  std::string mark = dir.file("ran");
  EXPECT_EQ(GridFile::checkType(("|touch " + mark).c_str()), 0);
  EXPECT_FALSE(FileTool::exist(mark.c_str()));
}

// Only a regular file has a type: a FIFO (whose open would wait for a writer), a link to a device or
// a folder answers 0 at once. An alarm ends the test if a look waits.
TEST(GridFileCheckType, OnlyARegularFileHasAType) {
  TempDir dir;
  writeFile(dir.file("grid"), "ZOLGRID4B\n");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
  ASSERT_EQ(symlink("grid", dir.file("link").c_str()), 0);
  const std::pair<const char*, int> cases[] = {{"grid", 1}, {"link", 1}, {"fifo", 0}, {"zero", 0}, {"", 0}};
  alarm(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(GridFile::checkType(dir.file(c.first).c_str()), c.second);
  }
  alarm(0);
}

TEST(GridFileCheckType, RealGribFiles) {
  ZOL_REQUIRE_SHARED(eta, "grib/eta.grb");
  EXPECT_EQ(GridFile::checkType(eta.c_str()), 4);
  ZOL_REQUIRE_SHARED(cmc, "grib/CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib");
  EXPECT_EQ(GridFile::checkType(cmc.c_str()), 4);
}

// ---- opening

TEST(GridFileOpen, TypesByCodeAndByContent) {
  TempDir dir;
  Grid g = maskGrid();
  ASSERT_EQ(GridFile().write(dir.file("own.grd").c_str(), 2, g), 1);
  writeFile(dir.file("nc"), std::string("CDF\x01", 4) + std::string(40, '\0'));
  writeFile(dir.file("junk"), "nothing we know");
  struct Case {
    std::string name;
    int access, type, ok, typeAfter;
    const char* why;
  };
  const Case cases[] = {
      {dir.file("own.grd"), 0, 0, 1, 1, "own grid recognised"},
      {dir.file("own.grd"), 0, 2, 1, 2, "own grid by code"},
      {dir.file("nc"), 0, 0, 0, 3, "netCDF recognised and refused"},
      {dir.file("nc"), 0, 3, 0, 3, "netCDF by code refused"},
      {dir.file("junk"), 0, 0, 0, 0, "unknown content"},
      {dir.file("new.grd"), 1, 0, 0, 0, "writing needs a type"},
      {dir.file("missing.grd"), 0, 1, 0, 1, "a file that does not exist"},
      {dir.file("own.grd"), 0, 7, 0, 7, "an unknown code"},
      {dir.file("new.grd"), 2, 2, 0, 2, "an unknown access"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    GridFile f;
    EXPECT_EQ(f.open(c.name.c_str(), c.access, c.type), c.ok);
    EXPECT_EQ(f.isOpen(), c.ok == 1);
    EXPECT_EQ(f.getType(), c.typeAfter);
  }
  EXPECT_FALSE(FileTool::exist(dir.file("new.grd").c_str()));
}

TEST(GridFileOpen, ThroughAFilename) {
  TempDir dir;
  Grid g = maskGrid();
  ASSERT_EQ(GridFile().write(dir.file("own.grd").c_str(), 1, g), 1);
  Filename fn(dir.file("own.grd").c_str());
  GridFile f(fn);
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.getType(), 1);
  Grid back;
  ASSERT_EQ(f.read(back), 1);
  EXPECT_EQ(back.getValue(2, 0), 2.0f);
}

// Every reader behind the front end opens a plain name as a regular file only, and says why it
// refuses one that is not: a FIFO (whose open would wait for a writer for ever), a link to a FIFO,
// /dev/null and /dev/zero, for the own format as text and as binary, for GRIB and for a type
// recognised from the content. A regular file and a link to one open with each type.
TEST(GridFileOpen, OnlyARegularFileIsReadAndTheRefusalIsSaid) {
  TempDir dir;
  Grid g = maskGrid();
  ASSERT_EQ(GridFile().write(dir.file("own.grd").c_str(), 2, g), 1);
  ASSERT_EQ(symlink(dir.file("own.grd").c_str(), dir.file("own-link").c_str()), 0);
  writeFile(dir.file("f.grb"), GribBuild::text(GribBuild::grib2(
                                   {GribBuild::ids(), GribBuild::gds0(3, 2, 50, 10, 49, 12, 0), GribBuild::pds(0, 0, 0),
                                    GribBuild::drs0(6, 0.0f, 0, 0, 8), GribBuild::bms(255),
                                    GribBuild::ds(GribBuild::bits({1, 2, 3, 4, 5, 6}, 8))})));
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink(fifo.c_str(), dir.file("fifo-link").c_str()), 0);
  struct Type {
    int code;
    std::string regular;  // a file this type opens
    const char* why;
  };
  const Type types[] = {
      {GridFile::ZOL_TEXT, dir.file("own.grd"), "own format, text"},
      {GridFile::ZOL_BINARY, dir.file("own-link"), "own format, binary, through a link"},
      {GridFile::GRIB, dir.file("f.grb"), "GRIB"},
      {GridFile::RECOGNISE, dir.file("own.grd"), "recognised"},
  };
  const std::string refused[] = {fifo, dir.file("fifo-link"), "/dev/null", "/dev/zero"};
  for (const Type& t : types) {
    SCOPED_TRACE(t.why);
    for (const std::string& name : refused) {
      SCOPED_TRACE(name);
      GridFile f;
      int opened = 0;
      std::string said = captureStderr([&] {
          opened = ZOLTest::boundedByFifo([&] { return f.open(name.c_str(), 0, t.code); }, fifo); });
      EXPECT_EQ(opened, 0);
      EXPECT_FALSE(f.isOpen());
      EXPECT_EQ(said, "Grid file " + name + ": not a regular file\n");
    }
    GridFile f;
    EXPECT_EQ(f.open(t.regular.c_str(), 0, t.code), 1);
    Grid back;
    EXPECT_EQ(f.read(back), 1);
  }
}

// A name that does not open as a file is refused by every type with one warning that names it and
// says why, the system's reason: a folder, a link to one and a name with nothing behind it, for the
// own format as text and as binary, for GRIB by name and through a file name convention, and for a
// type recognised from the content (which would otherwise call the type unknown).
TEST(GridFileOpen, ANameThatOpensNoFileIsRefusedWithTheReason) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("folder-link").c_str()), 0);
  struct Refused {
    std::string name;
    const char* reason;
  };
  const Refused refused[] = {
      {dir.file("folder"), "Is a directory"},
      {dir.file("folder-link"), "Is a directory"},
      {dir.file("missing.grd"), "No such file or directory"},
      {dir.file("missing/grid.grd"), "No such file or directory"},
  };
  struct Type {
    int code;
    bool convention;  // opened through a Filename
    const char* why;
  };
  const Type types[] = {
      {GridFile::ZOL_TEXT, false, "own format, text"},
      {GridFile::ZOL_BINARY, false, "own format, binary"},
      {GridFile::GRIB, false, "GRIB"},
      {GridFile::GRIB, true, "GRIB through a file name"},
      {GridFile::RECOGNISE, false, "recognised"},
      {GridFile::RECOGNISE, true, "recognised through a file name"},
  };
  for (const Type& t : types) {
    SCOPED_TRACE(t.why);
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.name);
      GridFile f;
      Filename fn(r.name.c_str());
      int opened = 1;
      std::string said = captureStderr(
          [&] { opened = t.convention ? f.open(fn, 0, t.code) : f.open(r.name.c_str(), 0, t.code); });
      EXPECT_EQ(opened, 0);
      EXPECT_FALSE(f.isOpen());
      EXPECT_EQ(said, "Grid file " + r.name + ": " + r.reason + "\n");
    }
  }
}

// Standard input that is a folder ("prog - < /tmp") is refused at the open with the system's
// reason, for every type: the own format as text, as binary and recognised, under each name of
// standard input, in the words used for a folder named ("Grid file -: Is a directory"), and GRIB in
// its reader's own; it used to open and then read nothing, without a word. Standard input
// redirected from a grid file is still read. Each case runs in a child whose descriptor 0 is the
// folder or the file, as a shell leaves it.
TEST(GridFileOpen, StandardInputThatIsAFolderIsRefusedWithTheReason) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  Grid g = maskGrid();
  ASSERT_EQ(GridFile().write(dir.file("own.grd").c_str(), 2, g), 1);
  struct Case {
    int code;
    const char* name;
    std::string input;  // opened as descriptor 0
    int answer;         // 0 refused at the open, 1 opened and the grid read
    std::string said;
    const char* why;
  };
  const std::string folder = dir.file("folder"), own = dir.file("own.grd");
  const Case cases[] = {
      {GridFile::ZOL_TEXT, "-", folder, 0, "Grid file -: Is a directory\n", "own format, text"},
      {GridFile::ZOL_BINARY, "-", folder, 0, "Grid file -: Is a directory\n", "own format, binary"},
      {GridFile::RECOGNISE, "-", folder, 0, "Grid file -: Is a directory\n", "recognised"},
      {GridFile::RECOGNISE, "STD", folder, 0, "Grid file STD: Is a directory\n", "recognised, named std"},
      {GridFile::ZOL_BINARY, "stdn", folder, 0, "Grid file stdn: Is a directory\n", "binary, named stdn"},
      {GridFile::GRIB, "-", folder, 0, "GRIB: standard input cannot be read: Is a directory\n", "GRIB"},
      {GridFile::RECOGNISE, "-", own, 1, "", "a grid file, recognised"},
      {GridFile::ZOL_BINARY, "-", own, 1, "", "a grid file, binary"},
      {GridFile::ZOL_TEXT, "std", own, 1, "", "a grid file, text, named std"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string err = dir.file("err.txt");
    int answer = runToEnd(
        [&] {
          int fd = ::open(c.input.c_str(), O_RDONLY);
          if (fd < 0 || dup2(fd, 0) != 0) return 20;
          ::close(fd);
          clearerr(stdin);
          GridFile f;
          if (!f.open(c.name, 0, c.code)) return f.isOpen() ? 21 : 0;
          Grid back;
          return f.read(back) == 1 && back.getNx() == 3 && back.getValue(2, 0) == 2 ? 1 : 22;
        },
        err);
    EXPECT_EQ(answer, c.answer) << "20: the input, 21: refused but open, 22: opened, the grid not read";
    // A grid read says what its tables lack, which is not looked at here.
    if (c.answer == 0)
      EXPECT_EQ(readFile(err), c.said);
    else
      EXPECT_EQ(readFile(err).find("Grid file"), std::string::npos) << readFile(err);
  }
}

// A caller that looked at a file's type and then opens it by that type, while a FIFO has taken the
// file's place in between, is refused at once as well: the readers look at what they opened, not
// at the name as it was.
TEST(GridFileOpen, FifoPutInPlaceAfterTheTypeWasLookedAt) {
  TempDir dir;
  Grid g = maskGrid();
  const std::string own = dir.file("own.grd"), grib = dir.file("f.grb");
  ASSERT_EQ(GridFile().write(own.c_str(), 1, g), 1);
  writeFile(grib, GribBuild::text(GribBuild::grib2(
                      {GribBuild::ids(), GribBuild::gds0(3, 2, 50, 10, 49, 12, 0), GribBuild::pds(0, 0, 0),
                       GribBuild::drs0(6, 0.0f, 0, 0, 8), GribBuild::bms(255),
                       GribBuild::ds(GribBuild::bits({1, 2, 3, 4, 5, 6}, 8))})));
  for (const std::string& name : {own, grib}) {
    SCOPED_TRACE(name);
    int type = GridFile::checkType(name.c_str());
    ASSERT_NE(type, 0);
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    GridFile f;
    int opened = 0;
    std::string said = captureStderr([&] {
        opened = ZOLTest::boundedByFifo([&] { return f.open(name.c_str(), 0, type); }, name); });
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(said, "Grid file " + name + ": not a regular file\n");
  }
}

// ---- own grid files through the front end

TEST(GridFileOwn, WriteProducesTheMaskLayout) {
  TempDir dir;
  Grid g = maskGrid();
  GridFile f;
  ASSERT_EQ(f.write(dir.file("out.grd").c_str(), 2, g), 1);
  EXPECT_FALSE(f.isOpen());
  String dom;
  g.getDomainRef().toString(dom);
  std::string expect = "ZOLGRID4B\n12Z 25 DEC 08\nWinter Precip Mask\n1 1 1 0 105 2 1 11\n" + std::string(dom.get()) +
                       "\n" + bigEndian(0) + bigEndian(1) + bigEndian(2) + bigEndian(2) + bigEndian(M) + bigEndian(1) + "\n";
  EXPECT_EQ(readFile(dir.file("out.grd")), expect);

  // The two-argument form writes binary too; units follow the variable with blanks as '_'.
  Grid c = maskGrid("deg C");
  ASSERT_EQ(f.write(dir.file("c.grd").c_str(), c), 1);
  std::string bytes = readFile(dir.file("c.grd"));
  EXPECT_EQ(bytes.substr(0, 10), "ZOLGRID4B\n");
  EXPECT_NE(bytes.find("\n1 1 1 0 105 2 1 11:deg_C\n"), std::string::npos);
}

TEST(GridFileOwn, ReadPeekAndHeaderThenValues) {
  TempDir dir;
  Grid g = maskGrid();
  ASSERT_EQ(GridFile().write(dir.file("t.grd").c_str(), 1, g), 1);
  ASSERT_EQ(GridFile().write(dir.file("b.grd").c_str(), 2, g), 1);
  for (const char* name : {"t.grd", "b.grd"}) {
    SCOPED_TRACE(name);
    Grid a, b, c;
    GridFile f;
    ASSERT_EQ(f.read(dir.file(name).c_str(), a), 1);
    EXPECT_EQ(f.getType(), 1);  // the header tells text from binary
    ASSERT_EQ(f.open(dir.file(name).c_str()), 1);
    ASSERT_EQ(f.peek(b), 1);  // the whole grid
    ASSERT_EQ(f.open(dir.file(name).c_str()), 1);
    ASSERT_EQ(f.readHdr(c), 1);
    EXPECT_FALSE(c.isData());
    ASSERT_EQ(f.readData(c), 1);
    for (const Grid* r : {&a, &b, &c}) {
      EXPECT_STREQ(r->getInfo(), "Winter Precip Mask");
      EXPECT_EQ(r->getLevel().toTypeCode(), 105);
      for (int k = 0; k < 6; k++) EXPECT_EQ(r->getValue(k % 3, k / 3), g.getValue(k % 3, k / 3));
    }
    // Selector reads and rewinding belong to GRIB.
    Grids all;
    GridSpec spec;
    EXPECT_EQ(f.read(all), 0);
    EXPECT_EQ(f.read(spec, a), 0);
    EXPECT_EQ(f.read(a, "1hr:2m_ag:temp"), 0);
    EXPECT_EQ(f.rewind(), 1);
  }
}

TEST(GridFileOwn, ReadAndWriteOnlyAsOpened) {
  TempDir dir;
  Grid g = maskGrid();
  GridFile f;
  ASSERT_EQ(f.open(dir.file("w.grd").c_str(), 1, 2), 1);
  Grid back;
  EXPECT_EQ(f.read(back), 0);
  EXPECT_EQ(f.peek(back), 0);
  EXPECT_EQ(f.readHdr(back), 0);
  EXPECT_EQ(f.write(g), 1);
  f.close();
  ASSERT_EQ(f.open(dir.file("w.grd").c_str()), 1);
  EXPECT_EQ(f.write(g), 0);
  EXPECT_EQ(f.read(back), 1);
}

TEST(GridFileOwn, VersionAndFormatPassOn) {
  TempDir dir;
  Grid g = maskGrid();
  GridFile f;
  ASSERT_EQ(f.setVer(3), 1);
  ASSERT_EQ(f.setFormat("%4.1f"), 1);
  ASSERT_EQ(f.write(dir.file("v3.grd").c_str(), 1, g), 1);
  std::string bytes = readFile(dir.file("v3.grd"));
  EXPECT_EQ(bytes.substr(0, 8), "ZOLGRID\n");
  EXPECT_NE(bytes.find("\n2-Winter Precip Mask\n"), std::string::npos);
  EXPECT_NE(bytes.find("\n 0.0\n 1.0\n 2.0\n 2.0\n-9999.0\n 1.0\n"), std::string::npos);
}

TEST(GridFileOwn, FailedWriteKeepsThePreviousFile) {
  TempDir dir;
  std::string path = dir.file("keep.grd");
  writeFile(path, "previous");
  Grid empty;
  empty.setSize(3, 2);
  GridFile f;
  EXPECT_EQ(f.write(path.c_str(), 2, empty), 0);
  EXPECT_EQ(readFile(path), "previous");
  EXPECT_EQ(runCapture("ls " + dir.path()), "keep.grd\n");
}

// ---- GRIB

TEST(GridFileGrib, FieldsEqualEccodesValues) {
  ZOL_REQUIRE_TOOL("grib_get_data");
  struct Case {
    const char* file;
    bool southFirst;  // the file's rows run from south to north
    const char* why;
  };
  const Case cases[] = {
      {"regular_latlon_surface.grib1", false, "edition 1, rows from the north"},
      {"CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", true, "edition 1, rows from the south"},
      {"regular_latlon_surface.grib2", false, "edition 2"},
      {"ngm.grb", true, "edition 2, polar stereographic, rows from the south"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = sharedData(std::string("grib/") + c.file);
    if (path.empty()) GTEST_SKIP() << "sample data not found: ../shared/data/grib/" << c.file;
    std::vector<Point3> truth = eccodesValues(path);
    ASSERT_FALSE(truth.empty());
    Grid g;
    GridFile f;
    ASSERT_EQ(f.read(path.c_str(), g), 1);
    EXPECT_EQ(f.getType(), 4);
    int nx = g.getNx(), ny = g.getNy();
    ASSERT_EQ(int64_t(nx) * ny, int64_t(truth.size()));
    for (int k = 0; k < int(truth.size()); k++) {
      int x = k % nx, y = k / nx;
      if (c.southFirst) y = ny - 1 - y;
      double want = truth[size_t(k)].value;
      ASSERT_NEAR(g.getValue(x, y), want, 1e-4 * std::max(1.0, std::fabs(want))) << "point " << k;
    }
  }
}

TEST(GridFileGrib, PeekThenReadAndSelectors) {
  ZOL_REQUIRE_SHARED(path, "grib/eta.grb");
  GridFile f;
  ASSERT_EQ(f.open(path.c_str()), 1);
  ASSERT_EQ(f.getType(), 4);
  Grid head, full;
  ASSERT_EQ(f.readHdr(head), 1);
  EXPECT_FALSE(head.isData());
  ASSERT_EQ(f.readData(full), 1);
  EXPECT_TRUE(full.isData());
  EXPECT_EQ(full.getNx(), 93);
  EXPECT_EQ(full.getNy(), 65);
  EXPECT_EQ(f.rewind(), 1);
  Grids all;
  EXPECT_GT(f.read(all), 0);
  EXPECT_EQ(f.close(), 1);
  EXPECT_FALSE(f.isOpen());
}

TEST(GridFileGrib, WritingRefusedWithoutTouchingTheFile) {
  // GRIB output takes Lambert conformal grids only: this polar stereographic mask is refused.
  TempDir dir;
  std::string path = dir.file("out.grb");
  Grid g = maskGrid();
  GridFile f;
  EXPECT_EQ(f.write(path.c_str(), 4, g), 0);
  EXPECT_FALSE(FileTool::exist(path.c_str()));
  writeFile(path, "previous");
  EXPECT_EQ(f.write(path.c_str(), 4, g), 0);
  EXPECT_EQ(readFile(path), "previous");
}

TEST(GridFileGrib, FailedCommitAtTheCloseIsAFailedWrite) {
  // The GRIB writer puts its file in place at the close: when that fails (here the final name has
  // become a directory with something in it, so the rename cannot replace it), the close says so.
  TempDir dir;
  std::string path = dir.file("out.grb");
  Domain d;
  ASSERT_EQ(d.set("lamb:30:-80:30:30,32,-78,3,3,.5,.5"), 1);
  Grid g;
  g.setDomain(d);
  ASSERT_EQ(g.allocData(), 1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) g.setValue(x, y, float(x + y));
  g.setDate(Date(2008, 12, 25, 12, 0, 0));
  g.setLevel("500mb");
  g.setForeTime(ForeTime(12));
  Variable v;
  v.setType(0);
  v.setInd(11);
  g.setVar(v);
  GridFile f;
  captureStdout([&] {
    ASSERT_EQ(f.open(path.c_str(), FileAttr::WRITE, 4), 1);
    ASSERT_EQ(f.write(g), 1);
  });
  ASSERT_EQ(runCapture("mkdir '" + path + "' && touch '" + path + "/x' && echo ok"), "ok\n");
  EXPECT_EQ(f.close(), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(runCapture("ls " + dir.path()), "out.grb\n") << "no temporary file is left";

  // The whole road through write(name, type, grid) answers the same.
  std::string again = dir.file("again.grb");
  GridFile h;
  std::string out = captureStdout([&] { EXPECT_EQ(h.write(again.c_str(), 4, g), 1); });
  EXPECT_TRUE(FileTool::exist(again.c_str()));
}

// A GRIB field whose packing the reader does not unpack (here PNG) is described without values:
// a scan of the GRIB reader goes on past it, but every read of one grid through the front end that
// gets no values answers 0. The readable field after it is read by the same roads.
TEST(GridFileGrib, ReadOfOneGridWithoutValuesAnswersZero) {
  using namespace GribBuild;
  TempDir dir;
  std::string path = dir.file("png.grb");
  std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
  auto field = [&](const Bytes& representation, int fore) {
    return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, fore), representation, bms(255),
                       ds(bits(six, 8))}));
  };
  ASSERT_TRUE(writeFile(path, field(drs(41, 6, Bytes(10, 0)), 0) + field(drs0(6, 0.0f, 0, 0, 8), 6)));
  struct Case {
    const char* how;
    int (*read)(GridFile& f, Grid& g);
  };
  const Case cases[] = {
      {"read", [](GridFile& f, Grid& g) { return f.read(g); }},
      {"readHdr then readData",
       [](GridFile& f, Grid& g) {
         Grid head;
         return f.readHdr(head) ? f.readData(g) : 0;
       }},
      {"a selector", [](GridFile& f, Grid& g) { return f.read(g, "#0"); }},
      {"a selector record", [](GridFile& f, Grid& g) {
         GridSpec any;
         return f.read(any, g);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GridFile f;
    ASSERT_EQ(f.open(path.c_str()), 1);
    Grid g;
    std::string err = captureStderr([&] { EXPECT_EQ(c.read(f, g), 0); });
    EXPECT_FALSE(g.isData());
    EXPECT_NE(std::string::npos, err.find("GRIB message at 0: PNG packing (template 5.41) is not read")) << err;
    captureStderr([&] { EXPECT_EQ(c.read(f, g), 1) << "the next field"; });
    EXPECT_FLOAT_EQ(g.getValue(0, 0), 1.0f);
  }
}

// ---- parameters

TEST(GridFileParam, Words) {
  struct Case {
    const char* words;
    bool header;
    int maxBad;
    const char* why;
  };
  const Case cases[] = {
      {"nohdr,max_bad=0", false, 5, "a limit of 0 becomes 5"},
      {"usehdr", true, -9999, "header files on"},
      {"NOHDR", false, -9999, "any case"},
      {"max_bad=12", true, 12, "a limit"},
      {"MAX_BAD=3,nohdr", false, 3, "any case, any order"},
      {"max_bad", true, 5, "a bare word reads nothing past it"},
      {"max_bad=", true, 5, "an empty value"},
      {"max_bad=-4", true, 5, "a negative limit"},
      {"nohdrx,usehdrs,other", true, -9999, "words only alike are ignored"},
      {"", true, -9999, "no words"},
      {",,nohdr,", false, -9999, "empty words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    GridFile f;
    EXPECT_EQ(f.setParam(c.words), 1);
    EXPECT_EQ(f.isHdrFile(), c.header);
    EXPECT_EQ(f.getMaxBad(), c.maxBad);
  }
  GridFile f;
  EXPECT_EQ(f.setParam(nullptr), 1);
  EXPECT_EQ(f.setMissValue(-1.0f), 1);
  EXPECT_EQ(f.setValueBits(12), 1);
}
