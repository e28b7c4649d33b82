// The imgconv program end to end: the real broadcast file and the project's own GINI files become
// "sat.png" with the GINI pixels (checked by pngcheck and by Python's PIL against Python's zlib),
// the header and diagnostics are printed, and every failure ends with its own exit status and
// leaves no "sat.png" behind (nor harms a previous one).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "image/ImageCheck.h"
#include "support/TestSupport.h"

namespace {

const std::string kProgram = std::string(ZOL_BINARY_DIR) + "/imgconv";

struct Result {
  int status;
  std::string out;
};

// Runs imgconv in dir with the given arguments; standard error goes to dir/err.txt. A run that does
// not end is stopped after a minute (status 124), so that such a test fails instead of hanging.
Result imgconv(const ZOLTest::TempDir& dir, const std::string& args) {
  Result r{-1, ""};
  r.out = ZOLTest::runCapture(
      "cd '" + dir.path() + "' && zoldefault=. timeout 60 '" + kProgram + "' " + args + " 2>err.txt", &r.status);
  return r;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Independent check of sat.png: PIL's size and palette indices against the GINI pixels decoded by
// Python's zlib (streams after the heading, the first skipped). Prints "W H same|differ".
std::string comparePng(const ZOLTest::TempDir& dir, const std::string& gini) {
  ZOLTest::writeFile(dir.file("check.py"),
                     std::string(ZOLTest::kGiniStreamsPython) +
                         "from PIL import Image\n"
                         "im = Image.open(sys.argv[2])\n"
                         "w, h = im.size\n"
                         "same = im.mode == 'P' and bytes(im.getdata()) == b''.join(parts[1:])[:w * h]\n"
                         "print(w, h, 'same' if same else 'differ')\n");
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " '" + dir.file("check.py") + "' '" + gini +
                                            "' '" + dir.file("sat.png") + "'",
                                        &status);
  EXPECT_EQ(status, 0);
  return out;
}

bool pngcheckPasses(const ZOLTest::TempDir& dir) {
  int status = -1;
  ZOLTest::runCapture("pngcheck -q '" + dir.file("sat.png") + "' >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace

TEST(Imgconv, RealBroadcastFile) {
  ZOL_REQUIRE_SHARED(path, "gini/TIGH05");
  ZOL_REQUIRE_TOOL("pngcheck");
  ZOLTest::TempDir dir;
  Result r = imgconv(dir, "'" + path + "'");
  ASSERT_EQ(r.status, 0) << ZOLTest::readFile(dir.file("err.txt"));
  EXPECT_TRUE(pngcheckPasses(dir));
  EXPECT_EQ(comparePng(dir, path), "560 520 same\n");
  // The diagnostics come first, then the header.
  EXPECT_EQ(r.out.rfind("Ind: 0 Num: 10000 Max: 10000\n", 0), 0u);
  size_t header = r.out.find("Source: 1\n");
  ASSERT_NE(header, std::string::npos);
  EXPECT_LT(r.out.rfind("Decomp END"), header);
  for (const char* line : {"Info: GOES 15 Water Vapor\n", "Type: 2\n", "Size: 560x520\n", "Depth: 8\n",
                           "2015/07/16 17:45", "Date: 17:45:19Z 16 JUL 15\n", "Image domain: merc:0.000000:-156.59"}) {
    EXPECT_NE(r.out.find(line, header), std::string::npos) << line;
  }
}

TEST(Imgconv, OwnSamplesOfEveryProjection) {
  ZOL_REQUIRE_TOOL("pngcheck");
  struct Case {
    const char* file;
    const char* domain;
    const char* info;
  };
  const Case cases[] = {
      {"merc.giniz", "Image domain: merc:", "Info: GOES 15 Infrared 11um\n"},
      {"lamb.giniz", "Image domain: lamb:", "Info: GOES 12 Infrared 11um\n"},
      {"ps.giniz", "Image domain: pstereo:", "Info: GOES NH Visible\n"},
  };
  ZOLTest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = ZOLTest::testData(std::string("image/gini/") + c.file);
    Result r = imgconv(dir, "'" + path + "' ignored-extra-argument");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(pngcheckPasses(dir));
    EXPECT_EQ(comparePng(dir, path), "64 48 same\n") << "each run replaces sat.png";
    EXPECT_NE(r.out.find(c.domain), std::string::npos);
    EXPECT_NE(r.out.find(c.info), std::string::npos);
    EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), "");
  }
}

TEST(Imgconv, FailuresEndWithTheirStatusAndWriteNothing) {
  ZOLTest::TempDir dir;
  std::string good = ZOLTest::readFile(ZOLTest::testData("image/gini/ps.giniz"));
  ZOLTest::writeFile(dir.file("truncated.giniz"), good.substr(0, good.size() / 2));
  ZOLTest::writeFile(dir.file("plain.giniz"), ZOLTest::readFile(ZOLTest::testData("image/gini/ps.gini")));
  // The last stream's Adler-32 (the file's last four octets: it has no trailer) made wrong; every
  // row still inflates.
  std::string badCheck = good;
  badCheck.back() = char(badCheck.back() ^ 0x01);
  ZOLTest::writeFile(dir.file("badcheck.giniz"), badCheck);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.giniz").c_str()), 0);
  struct Case {
    std::string args;
    int status;
    const char* why;
  };
  const Case cases[] = {
      {"", 1, "no input name: NORUN"},
      {"''", 1, "an empty input name: NORUN"},
      {"'" + dir.file("missing.giniz") + "'", 6, "no such file: NOFILE"},
      {"'" + dir.file("truncated.giniz") + "'", 10, "a file cut in half: NODATA"},
      {"'" + dir.file("plain.giniz") + "'", 10, "a plain GINI file is not compressed: NODATA"},
      {"'" + dir.file("badcheck.giniz") + "'", 10, "the last stream's check value is wrong: NODATA"},
      {"'" + dir.file("zero.giniz") + "'", 10, "a link to /dev/zero ends: NODATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result r = imgconv(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(exists(dir.file("sat.png")));
    if (c.status == 1) {
      EXPECT_EQ(r.out, "Usage: imgconv file\n");
    } else {
      EXPECT_NE(ZOLTest::readFile(dir.file("err.txt")).find("imgconv: "), std::string::npos) << "the reason is told";
    }
  }

  // A previous sat.png survives a failed run untouched.
  ZOLTest::writeFile(dir.file("sat.png"), "previous");
  EXPECT_EQ(imgconv(dir, "'" + dir.file("truncated.giniz") + "'").status, 10);
  EXPECT_EQ(ZOLTest::readFile(dir.file("sat.png")), "previous");
}

// An input that cannot be opened ends with NOFILE and the system's reason; a folder is one of them,
// not a damaged file.
TEST(Imgconv, AnInputThatCannotBeOpenedEndsWithNofileAndTheSystemsReason) {
  ZOLTest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder.giniz").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("folder.giniz").c_str(), dir.file("link.giniz").c_str()), 0);
  struct Case {
    const char* name;
    const char* reason;
    const char* why;
  };
  const Case cases[] = {
      {"missing.giniz", "No such file or directory", "no such file"},
      {"folder.giniz", "Is a directory", "a folder"},
      {"link.giniz", "Is a directory", "a link to a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result r = imgconv(dir, c.name);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")),
              "imgconv: unable to open " + std::string(c.name) + ": " + c.reason + "\n");
    EXPECT_FALSE(exists(dir.file("sat.png")));
  }
}

TEST(Imgconv, UnwritableOutputEndsWithNowriteAndTheSystemsReason) {
  struct Case {
    const char* target;  // what sat.png is: a directory ("") or a link to this device
    const char* reason;
    const char* why;
  };
  const Case cases[] = {
      {"", "imgconv: unable to write sat.png: Is a directory\n", "no file can take a directory's name (whoever runs the test)"},
      {"/dev/full", "imgconv: unable to write sat.png: No space left on device\n", "a device that takes no byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    if (*c.target) {
      ASSERT_EQ(symlink(c.target, dir.file("sat.png").c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(dir.file("sat.png").c_str(), 0755), 0);
    }
    Result r = imgconv(dir, "'" + ZOLTest::testData("image/gini/merc.giniz") + "'");
    EXPECT_EQ(r.status, 8);
    EXPECT_NE(r.out.find("Size: 64x48\n"), std::string::npos) << "the header is printed before the write";
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), strlen(c.reason))), c.reason) << err;
    struct stat st;
    ASSERT_EQ(lstat(dir.file("sat.png").c_str(), &st), 0);
    EXPECT_TRUE(*c.target ? S_ISLNK(st.st_mode) : S_ISDIR(st.st_mode)) << "sat.png is as it was";
  }
}

// Streams after the one that completes the image are not inflated: a copy of the file's streams and
// then a stream cut short after it still make the image, with one warning and exit status 0.
TEST(Imgconv, DataPastTheImageIsLeftOutWithAWarning) {
  ZOL_REQUIRE_TOOL("pngcheck");
  ZOLTest::TempDir dir;
  std::string good = ZOLTest::readFile(ZOLTest::testData("image/gini/ps.giniz"));
  std::string streams = good.substr(good.find('\n') + 1);  // the file has no trailer
  ZOLTest::writeFile(dir.file("past.giniz"), good + streams + streams.substr(0, 100));
  Result r = imgconv(dir, "'" + dir.file("past.giniz") + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), "GiniFile::readData: the file holds data past the image\n");
  EXPECT_TRUE(pngcheckPasses(dir));
  EXPECT_EQ(comparePng(dir, dir.file("past.giniz")), "64 48 same\n");
}

// A file laid out as the broadcast product TIGN02 closes with its row of alternating 255 and 0 in a
// zlib stream of its own after the image: that is the product's own closing row, not data past
// the image, so the run is silent.
TEST(Imgconv, ClosingRowInAStreamOfItsOwnIsNoDataPastTheImage) {
  ZOL_REQUIRE_TOOL("pngcheck");
  ZOLTest::TempDir dir;
  std::string path = ZOLTest::testData("image/gini/merc-row.giniz");
  Result r = imgconv(dir, "'" + path + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ZOLTest::readFile(dir.file("err.txt")), "");
  EXPECT_TRUE(pngcheckPasses(dir));
  EXPECT_EQ(comparePng(dir, path), "64 48 same\n");
}

// A write beyond the file-size limit (ulimit -f) is a failed write: NOWRITE with the system's reason,
// no temporary file left and a previous sat.png untouched, where SIGXFSZ's default action would end
// the program on the spot. Two blocks of the shell (512 or 1024 octets) hold less than the 2.5 KB
// picture and more than the messages.
TEST(Imgconv, AWriteBeyondTheFileSizeLimitIsAFailedWrite) {
  ZOLTest::TempDir dir;
  struct Case {
    const char* limit;
    int status;
    const char* err;
    const char* why;
  };
  const Case cases[] = {
      {"2", 8, "imgconv: unable to write sat.png: File too large\n", "the picture outgrows the limit"},
      {"unlimited", 0, "", "no limit: the same run writes the picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(ZOLTest::writeFile(dir.file("sat.png"), "previous"));
    int status = -1;
    std::string out = ZOLTest::runCapture("cd '" + dir.path() + "' && (ulimit -f " + c.limit +
                                              "; zoldefault=. exec '" + kProgram + "' '" +
                                              ZOLTest::testData("image/gini/merc.giniz") + "') 2>err.txt",
                                          &status);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(out.find("Size: 64x48\n"), std::string::npos) << "the header is printed before the write";
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    if (*c.err)
      EXPECT_EQ(err.substr(err.size() - std::min(err.size(), strlen(c.err))), c.err) << err;
    else
      EXPECT_EQ(err, "");
    EXPECT_EQ(ZOLTest::runCapture("cd '" + dir.path() + "' && ls"), "err.txt\nsat.png\n") << "no temporary file";
    std::string png = ZOLTest::readFile(dir.file("sat.png"));
    if (c.status != 0)
      EXPECT_EQ(png, "previous");
    else
      EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  }
}
