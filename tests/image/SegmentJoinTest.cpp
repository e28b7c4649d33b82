// The join of LRIT segments as segjoin runs it: segments built from the published record layout,
// replaced while the join runs (segments are often joined while they are still being delivered).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Zol.h"
#include "geo/DomainVal.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/LritFile.h"
#include "image/SegmentJoin.h"
#include "support/LritBuilder.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::SegmentJoin;
using ZOLTest::rowsOf;
using ZOLTest::writeOver;
using namespace ZOLTest::Lrit;

namespace {

// Segment `seg` of an image of 40 columns at 128.2 E (CFAC = LFAC = 8170135, COFF 20, LOFF 15) with
// `rows` lines from `line` on, the channel's data function, and pixels that start at `tone`.
struct Part {
  int seg, rows, line;
  const char* channel;
  int coff;
  int tone;
};

std::string pixels(int rows, int tone) {
  std::string s;
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < 40; x++) s.push_back(char(tone + (x + 3 * y) % 40));
  return s;
}

std::string build(const Part& p) {
  return segment(structure(8, 40, p.rows, 0) + navigation("GEOS(128.2)", 8170135, 8170135, p.coff, 15) +
                     record(3, std::string("CHANNEL:=") + p.channel + "\n$HALFTONE:=8\n") + segmentId(p.seg, 3, p.line),
                 pixels(p.rows, p.tone));
}

}  // namespace

// A segment replaced after the join began is joined as it is read then: its header is the one
// compared with the first segment's and its rows the ones joined. A segment of another channel is
// named; one of another column offset is named and leaves the join unplaced; a shorter one makes the
// join shorter, its rows right below segment 2's and no row left empty. Segment 3 is replaced when the
// join is about to read the image of segment 1 or of segment 3 itself.
TEST(SegmentJoin, ASegmentReplacedWhileTheJoinRunsIsJoinedAsItIsRead) {
  const Part parts[] = {{1, 10, 1, "WV", 20, 1}, {2, 10, 11, "WV", 20, 50}, {3, 10, 21, "WV", 20, 100}};
  struct Case {
    Part replacement;  // of segment 3; seg 0 for none
    int when;          // the segment whose reading starts the replacement
    std::string what;  // after "LritFile: a003 differs from a001: "; empty for no warning
    bool placed;
    const char* why;
  };
  const std::string unlike = ": the segments are not seen alike: the image is not placed";
  const Case cases[] = {
      {{0, 0, 0, "", 0, 0}, 1, "", true, "nothing replaced"},
      {{3, 10, 21, "WV", 20, 150}, 1, "", true, "the same header, new pixels"},
      {{3, 10, 21, "VIS", 20, 150}, 1, "image data function of channel VIS against channel WV", true,
       "another channel"},
      {{3, 10, 21, "WV", 25, 150}, 1, "column offset 25 against 20" + unlike, false, "another column offset"},
      {{3, 5, 21, "WV", 20, 150}, 1, "", true, "a shorter segment"},
      {{3, 5, 21, "VIS", 20, 150}, 3, "image data function of channel VIS against channel WV", true,
       "replaced right before its own reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    for (const Part& p : parts) {
      char name[8];
      std::snprintf(name, sizeof name, "a%03d", p.seg);
      ASSERT_TRUE(ZOLTest::writeFile(dir.file(name), build(p)));
    }
    const std::string third = dir.file("a003");
    SegmentJoin join;
    std::vector<std::string> told;
    join.setProgress([&](const char* name) {
      told.push_back(name);
      if (c.replacement.seg != 0 && name == dir.file("a00" + std::to_string(c.when))) {
        // A new file in the segment's place, as a delivery renames it there.
        ASSERT_TRUE(ZOLTest::writeFile(third + ".new", build(c.replacement)));
        ASSERT_EQ(std::rename((third + ".new").c_str(), third.c_str()), 0);
      }
    });
    Image out;
    ZOL::Zol::Error code = ZOL::Zol::MISC;
    std::string err = ZOLTest::captureStderr([&] { code = join.join(dir.file("a").c_str(), 3, out); });
    EXPECT_EQ(code, ZOL::Zol::NOERR);
    EXPECT_EQ(told, (std::vector<std::string>{dir.file("a001"), dir.file("a002"), third}));
    EXPECT_EQ(err, c.what.empty() ? "" : "LritFile: " + third + " differs from " + dir.file("a001") + ": " + c.what + "\n");
    const Part& last = c.replacement.seg != 0 ? c.replacement : parts[2];
    EXPECT_EQ(out.getWidth(), 40);
    EXPECT_EQ(out.getHeight(), 20 + last.rows);
    EXPECT_TRUE(rowsOf(out) == pixels(10, 1) + pixels(10, 50) + pixels(last.rows, last.tone));
    EXPECT_EQ(out.getDomainVal().proj, c.placed ? ZOL::DomainVal::SAT : -9999);
  }
}

// A file without a segment identification record holds a whole image: joined alone it is placed as
// the reader places it, from line 1; two such files are not known to follow on, and their join is
// named and not placed.
TEST(SegmentJoin, ImagesWithoutASegmentRecord) {
  ZOLTest::TempDir dir;
  auto whole = [](int tone) {
    return segment(structure(8, 40, 10, 0) + navigation("GEOS(128.2)", 8170135, 8170135, 20, 5), pixels(10, tone));
  };
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("a001"), whole(1)));
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("a002"), whole(50)));
  Image alone;
  ZOL::LritFile lrit(dir.file("a001").c_str());
  ASSERT_EQ(lrit.read(alone), 1);
  ASSERT_EQ(alone.getDomainVal().proj, ZOL::DomainVal::SAT);
  struct Case {
    int count;
    std::string err;
  };
  const Case cases[] = {
      {1, ""},
      {2, "LritFile: " + dir.file("a002") + " differs from " + dir.file("a001") +
              ": no segment record: the segments' lines do not follow on: the image is not placed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SegmentJoin join;
    Image out;
    ZOL::Zol::Error code = ZOL::Zol::MISC;
    std::string err = ZOLTest::captureStderr([&] { code = join.join(dir.file("a").c_str(), c.count, out); });
    EXPECT_EQ(code, ZOL::Zol::NOERR);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out.getHeight(), 10 * c.count);
    if (c.count == 1) {
      ASSERT_EQ(out.getDomainVal().proj, ZOL::DomainVal::SAT);
      EXPECT_EQ(out.getDomainVal().clat, alone.getDomainVal().clat);
      EXPECT_EQ(out.getDomainVal().clon, alone.getDomainVal().clon);
    } else {
      EXPECT_EQ(out.getDomainVal().proj, -9999);
    }
  }
}

namespace {

// Segment `seg` of four, 100 columns by 50 lines (5,000 octets of pixels, more than the stream reads
// ahead), of the channel, with pixels that start at `tone`.
std::string wide(int seg, const char* channel, int tone) {
  std::string pixels;
  for (int i = 0; i < 100 * 50; i++) pixels.push_back(char(1 + (tone + i * 7 + i / 100) % 250));
  return segment(structure(8, 100, 50, 0) + navigation("GEOS(128.2)", 8170135, 8170135, 50, 100) +
                     record(3, std::string("CHANNEL:=") + channel + "\n") + segmentId(seg, 4, 1 + 50 * (seg - 1)),
                 pixels);
}

}  // namespace

// A segment written over in place while the join reads it, after its header and the start of its
// pixels were read, is read again whole: its rows are the new file's alone, under the new file's
// header (another channel is named). One that is written over at every reading ends the join with
// NODATA, named, and nothing is joined.
TEST(SegmentJoin, ASegmentWrittenOverWhileItIsReadIsReadAgainWholeOrRefused) {
  struct Case {
    int which;            // the segment written over
    const char* channel;  // the channel of what is written
    bool every;           // at every reading, else at the first
    ZOL::Zol::Error code;
    const char* why;
  };
  const Case cases[] = {
      {3, "WV", false, ZOL::Zol::NOERR, "segment 3 written over once"},
      {1, "WV", false, ZOL::Zol::NOERR, "the first segment written over once"},
      {3, "VIS", false, ZOL::Zol::NOERR, "segment 3 written over with another channel"},
      {3, "WV", true, ZOL::Zol::NODATA, "segment 3 written over at every reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    for (int seg = 1; seg <= 4; seg++)
      ASSERT_TRUE(ZOLTest::writeFile(dir.file("a00" + std::to_string(seg)), wide(seg, "WV", seg)));
    const std::string target = dir.file("a00" + std::to_string(c.which));
    const std::string before = wide(c.which, "WV", c.which), after = wide(c.which, c.channel, 100 + c.which);
    SegmentJoin join;
    int readings = 0;
    join.setAfterHeader([&](const char* name) {
      if (name != target) return;
      readings++;
      if (c.every || readings == 1) {
        ASSERT_TRUE(writeOver(target, readings % 2 ? after : before));
      }
    });
    Image out;
    ZOL::Zol::Error code = ZOL::Zol::MISC;
    std::string err = ZOLTest::captureStderr([&] { code = join.join(dir.file("a").c_str(), 4, out); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(readings, c.every ? ZOL::LritFile::kReadings : 2);
    if (c.every) {
      EXPECT_EQ(err, "LritFile: " + target + " changed while it was being read, 3 times: not read\nsegjoin: " + target +
                         " is not joined: it changed while it was being read\n");
      continue;
    }
    // The truth: the segments as they are after the join, each read alone.
    std::string want;
    for (int seg = 1; seg <= 4; seg++) {
      ZOL::LritFile lrit(dir.file("a00" + std::to_string(seg)).c_str());
      Image alone;
      ASSERT_EQ(lrit.read(alone), 1);
      want += rowsOf(alone);
    }
    EXPECT_TRUE(rowsOf(out) == want) << "the rows mix a segment before and after it was written over";
    const std::string named = std::string(c.channel) == "VIS"
                                  ? "LritFile: " + target + " differs from " + dir.file("a001") +
                                        ": image data function of channel VIS against channel WV\n"
                                  : "";
    EXPECT_EQ(err, named);
    EXPECT_EQ(out.getDomainVal().proj, ZOL::DomainVal::SAT);
  }
}

// The join is placed by its own navigation over all its lines, and only on the geostationary view:
// segments of another projection are joined without a map position and without a word; a join whose
// middle lies off the earth, below the southern limb, while its first segment's own middle lies on
// it, is not placed, and that is said once, by the join (not again for the mosaic laid out).
TEST(SegmentJoin, AJoinIsPlacedOnlyByItsOwnGeostationaryView) {
  // Six segments of 40 columns by 10 lines; LOFF -1060 puts their first line 1061 lines (8.51
  // degrees) south of the sub-satellite point, close to the southern limb.
  auto build = [](const std::string& projection, int loff, int seg) {
    return segment(structure(8, 40, 10, 0) + navigation(projection, 8170135, 8170135, 20, loff) +
                       segmentId(seg, 6, 1 + 10 * (seg - 1)),
                   pixels(10, seg));
  };
  struct Case {
    const char* projection;
    int loff;
    bool firstPlaced;  // the first segment, read alone
    bool placed;
    std::string err;  // after "LritFile: ", with the first segment's name after its last ": "
    const char* why;
  };
  const Case cases[] = {
      {"GEOS(128.2)", 15, true, true, "", "on the earth"},
      {"MERC(128.2)", 15, false, false, "", "another projection"},
      {"GEOS(128.2)", -1060, true, false,
       "the join's middle, column 20.5 line 30.5, lies off the earth: the image is not placed: ",
       "the join's middle beyond the southern limb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    for (int seg = 1; seg <= 6; seg++)
      ASSERT_TRUE(ZOLTest::writeFile(dir.file("a00" + std::to_string(seg)), build(c.projection, c.loff, seg)));
    Image first;
    {
      ZOL::LritFile lrit(dir.file("a001").c_str());
      ASSERT_EQ(lrit.read(first), 1);
    }
    EXPECT_EQ(first.getDomainVal().proj, c.firstPlaced ? ZOL::DomainVal::SAT : -9999);
    SegmentJoin join;
    Image out;
    ZOL::Zol::Error code = ZOL::Zol::MISC;
    std::string err = ZOLTest::captureStderr([&] { code = join.join(dir.file("a").c_str(), 6, out); });
    EXPECT_EQ(code, ZOL::Zol::NOERR);
    EXPECT_EQ(err, c.err.empty() ? "" : "LritFile: " + c.err + dir.file("a001") + "\n");
    EXPECT_EQ(out.getHeight(), 60);
    EXPECT_EQ(out.getDomainVal().proj, c.placed ? ZOL::DomainVal::SAT : -9999);
  }
}

// A segment whose name is taken from it while the join reads it (removed, a FIFO or a folder in its
// place) is joined from the reading in hand: the file open is what was read, and it stood still. One
// that was written over first must be read again, and its name no longer opens a file: the join ends
// with NODATA and the warning says why.
TEST(SegmentJoin, ASegmentTakenFromItsNameWhileItIsReadIsJoinedFromTheOpenFile) {
  enum Then { kRemove, kFifo, kFolder };
  struct Case {
    bool writeOverFirst;
    Then then;
    ZOL::Zol::Error code;
    const char* reason;  // the refusal's reason
    const char* why;
  };
  const Case cases[] = {
      {false, kRemove, ZOL::Zol::NOERR, "", "segment 3 removed"},
      {false, kFifo, ZOL::Zol::NOERR, "", "a FIFO in the place of segment 3"},
      {false, kFolder, ZOL::Zol::NOERR, "", "a folder in the place of segment 3"},
      {true, kRemove, ZOL::Zol::NODATA, "No such file or directory", "segment 3 written over, then removed"},
      {true, kFifo, ZOL::Zol::NODATA, "not a regular file", "segment 3 written over, then a FIFO in its place"},
  };
  alarm(60);  // a FIFO opened for reading must not wait for a writer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    std::string want;
    for (int seg = 1; seg <= 4; seg++) {
      const std::string bytes = wide(seg, "WV", seg);
      ASSERT_TRUE(ZOLTest::writeFile(dir.file("a00" + std::to_string(seg)), bytes));
      ASSERT_TRUE(ZOLTest::writeFile(dir.file("copy"), bytes));
      ZOL::LritFile lrit(dir.file("copy").c_str());
      Image alone;
      ASSERT_EQ(lrit.read(alone), 1);
      want += rowsOf(alone);
    }
    const std::string target = dir.file("a003");
    SegmentJoin join;
    int readings = 0;
    join.setAfterHeader([&](const char* name) {
      if (name != target || ++readings > 1) return;
      ASSERT_TRUE(ZOLTest::awaitNextChangeTime(target));
      if (c.writeOverFirst) {
        ASSERT_TRUE(writeOver(target, wide(3, "WV", 103)));
      }
      ASSERT_EQ(unlink(target.c_str()), 0);
      if (c.then == kFifo) {
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
      }
      if (c.then == kFolder) {
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      }
    });
    Image out;
    ZOL::Zol::Error code = ZOL::Zol::MISC;
    std::string err = ZOLTest::captureStderr([&] { code = join.join(dir.file("a").c_str(), 4, out); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(readings, 1);
    if (c.code != ZOL::Zol::NOERR) {
      EXPECT_EQ(err, "LritFile: " + target + " changed while it was being read and cannot be read again by its name (" +
                         c.reason + "): not read\nsegjoin: " + target +
                         " is not joined: it changed while it was being read\n");
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_TRUE(rowsOf(out) == want) << "the rows are not the segments as they were read";
    EXPECT_EQ(out.getDomainVal().proj, ZOL::DomainVal::SAT);
  }
  alarm(0);
}
