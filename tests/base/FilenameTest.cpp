// Data file selection: naming by convention and date or time specification, literal names, file
// texts, series of files, the resources and the prompt, and the listing of available files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Date.h"
#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/Zol.h"
#include "support/TestSupport.h"
#include "NameTreeFixture.h"

using namespace ZOL;

namespace {

constexpr int M = Zol::MISS;

using ZOLTest::put;

// Specifications such as la and cu depend on the clock, so tests that use them fix the time first,
// mostly through makeRuns. put writes a file of the given size, and run spells the path the ruc4
// convention should arrive at.
class FilenameTest : public ZOLTest::NameTreeFixture {
protected:
  // The stamp is year, month, day and hour in two digits each, so 08122511 is 2008-12-25 11Z.
  std::string run(const char* stamp) const { return dir("ruc/") + stamp + "_ruc.grb"; }

  // Only the path resources and, where given, the resources filename and current.
  void setFileResources(const char* filename, const char* current) const {
    setPaths();
    if (filename) Zol::setResrc("filename", filename);
    if (current) Zol::setResrc("current", current);
  }

  // Runs of 2008-12-25 06, 09, 10 and 11Z; "now" is 11:40.
  void makeRuns() {
    // Hours 07 and 08 have no file, and SetDateWithOneStepSearch depends on that gap: a limited
    // search from 08 must fail, while an unlimited one from 07 must reach 06.
    for (const char* h : {"06", "09", "10", "11"}) put(run((std::string("081225") + h).c_str()), 100);
    setNow(2008, 12, 25, 11, 40);
  }
};

TEST_F(FilenameTest, EveryMemberStartsKnown) {
  Filename f;
  EXPECT_FALSE(f.isSet());
  EXPECT_FALSE(f.isFixed());
  EXPECT_STREQ("", f.getType());
  EXPECT_STREQ("", f.getName());
  EXPECT_STREQ("", f.getHeader());
  EXPECT_FALSE(f.validHeader());
  EXPECT_EQ(1, f.getNumFiles());
  EXPECT_EQ(M, f.getOffset());
  EXPECT_EQ(1, f.getNumDir());
  EXPECT_EQ(Filename::UNK, f.getNumType());
  Date d;
  f.getDate(d);
  EXPECT_FALSE(d.isSet());
  EXPECT_FALSE(f.exist());
}

TEST_F(FilenameTest, LatestRun) {
  makeRuns();
  Filename f;
  EXPECT_EQ(1, f.set("ruc4", "la"));
  EXPECT_EQ(run("08122511"), f.getName());
  EXPECT_TRUE(f.isSet());
  EXPECT_FALSE(f.isFixed());
  EXPECT_STREQ("grib", f.getType());
  EXPECT_EQ(3600, f.getOffset());
  Date d;
  f.getDate(d);
  EXPECT_EQ(11, d.hour);
  EXPECT_EQ(M, d.min) << "the name encodes no minute";
  // The base date puts 0 where getDate keeps the minute missing, so it is complete and can be
  // turned into seconds.
  EXPECT_EQ(0, f.getBaseDate().min);
  EXPECT_EQ(0.0f, f.getBaseDate().sec);
  EXPECT_EQ(Date(2008, 12, 25, 11, 0, 0).getSeconds(), f.getBaseDate().getSeconds());
}

TEST_F(FilenameTest, NoRunNamesTheLastNameTried) {
  setNow(2008, 12, 25, 11, 40);
  // Without the directory the search stops at once, at the name of now.
  Filename f("ruc4", "la");
  EXPECT_EQ(run("08122511"), f.getName());
  EXPECT_EQ(0, f.set("ruc4", "la"));
  // In an empty directory, 500 hourly names from 11:40 back: the last is 499 hours earlier
  // (GNU date -u agrees).
  FileTool::makeDir(dir("ruc/x").c_str());
  EXPECT_EQ(0, f.set("ruc4", "la"));
  // 499 hours are 20 days and 19 hours: 25 December 11Z less 20 days is 5 December 11Z, and 19
  // hours before that is 4 December 16Z. The failed search leaves this last name in place.
  EXPECT_EQ(run("08120416"), f.getName());
}

TEST_F(FilenameTest, FileBelowTheMinimumSizeIsNotFound) {
  put(run("08122511"), 10);
  setNow(2008, 12, 25, 11, 40);
  Filename f;
  EXPECT_EQ(0, f.set("rucmin", "#2008122511"));
  EXPECT_EQ(run("08122511"), f.getName());
  EXPECT_TRUE(f.exist()) << "the file is there, only too small";
  // The same file passes under ruc4, so the 0 above comes from the minimum size of rucmin and not
  // from the name.
  EXPECT_EQ(1, f.set("ruc4", "#2008122511"));
}

TEST_F(FilenameTest, LiteralNames) {
  put(dir("x.grb"), 5);
  Filename f;
  EXPECT_EQ(1, f.set("", dir("x.grb").c_str()));
  EXPECT_EQ(dir("x.grb"), f.getName());
  EXPECT_TRUE(f.isFixed());
  EXPECT_EQ(0, f.set("", dir("y.grb").c_str()));

  Filename none;
  EXPECT_EQ(0, none.set("", nullptr));
  EXPECT_FALSE(none.isSet());
}

TEST_F(FilenameTest, NamingForADate) {
  makeRuns();
  Filename f("ruc4", Date(2008, 12, 25, 10, 0, 0));
  EXPECT_EQ(run("08122510"), f.getName());
  EXPECT_TRUE(f.isSet());

  // Naming an output file answers 1 whether or not it exists.
  Zol::setResrc("grid_path", dir("out").c_str());
  Filename out;
  // winmask names a file to be written, so a missing file does not turn the answer into 0 as it
  // does for ruc4.
  EXPECT_EQ(1, out.set("winmask", Date(2008, 12, 25, 12, 0, 0)));
  EXPECT_EQ(dir("out/08122512_.mask"), out.getName());
  EXPECT_STREQ("zolgrid", out.getType());

  // An empty convention changes nothing.
  EXPECT_EQ(1, out.set("", Date(2008, 12, 25, 12, 0, 0)));
  EXPECT_EQ(dir("out/08122512_.mask"), out.getName());
}

TEST_F(FilenameTest, FileTexts) {
  makeRuns();
  struct Case {
    const char* text;
    std::string name;
    bool fixed;
    int hour;  // of the file's date, M when not named through the convention
    const char* why;
  };
  // Now is 11:40, so cu and la mean 11Z. #2008122512-6 is 12 less 6, or 06Z, and CU=-1la is 11
  // less 1, or 10Z. The hour is M exactly where the name is fixed, because such a name carries no
  // date.
  const Case cases[] = {
      {"@/tmp/x.grb", "/tmp/x.grb", true, M, "'@' names a file literally"},
      {"-", "-", true, M, "standard stream"},
      {"STD", "-", true, M, "standard stream, any case"},
      {"#2008122512", run("08122512"), false, 12, "a given hour"},
      {"#2008122512-6", run("08122506"), false, 6, "the date is the one the specification named"},
      {"cu", run("08122511"), false, 11, "the file of now"},
      {"CU=-1la", run("08122510"), false, 10, "cu= and a specification"},
      {"la", run("08122511"), false, 11, "the latest file"},
      {"La#1", run("08122511"), false, 11, "any case"},
      {"", "", true, M, "an empty text names the empty file"},
      {"foo.grb", "foo.grb", true, M, "a name the convention cannot read back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Filename f;
    f.setNameConv("ruc4");
    // The answer is 1 also for #2008122512, which has no file: checkFile takes the text as a name
    // and does not report whether the file exists.
    EXPECT_EQ(1, f.checkFile(c.text));
    EXPECT_EQ(c.name, f.getName());
    EXPECT_EQ(c.fixed, f.isFixed());
    EXPECT_FALSE(f.validHeader());
    Date d;
    f.getDate(d);
    EXPECT_EQ(c.hour, d.hour);
  }
}

TEST_F(FilenameTest, FileNamesReadBackThroughTheConvention) {
  makeRuns();
  Filename f;
  f.setNameConv("ruc4");
  f.checkFile(run("08122509").c_str());
  EXPECT_EQ(run("08122509"), f.getName());
  EXPECT_FALSE(f.isFixed());
  Date d;
  f.getDate(d);
  EXPECT_EQ(9, d.hour);
  EXPECT_EQ(0, f.getBaseDate().min);

  // A template without a time code gives a fixed name.
  Filename s;
  s.setNameConv("static");
  s.checkFile(dir("ruc/static.grb").c_str());
  EXPECT_EQ(dir("ruc/static.grb"), s.getName());
  EXPECT_TRUE(s.isFixed());

  // A full-path name against a full-path template is taken as it is.
  Filename full;
  full.setNameConv("@/x/%y%m%d%h.grb");
  full.checkFile("/x/08122512.grb");
  EXPECT_TRUE(full.isFixed());

  // Without a usable convention every text is a name.
  Filename plain;
  plain.setNameConv("none");
  plain.checkFile("la");
  EXPECT_STREQ("la", plain.getName());
  EXPECT_TRUE(plain.isFixed());
}

TEST_F(FilenameTest, SeriesByTimeSpan) {
  struct Case {
    const char* conv;
    const char* text;
    int answer;
    int num;
    int off;
    int dir;
    const char* why;
  };
  // The count is the span over the step, rounded down, plus one for the file at the start: 12 / 3
  // + 1 = 5, 90 minutes / 60 + 1 = 2, 30 / 10 + 1 = 4. The offset is in seconds and stays
  // positive; a backward span shows only in dir. Empty text answers 0 but still leaves the step of
  // the convention.
  const Case cases[] = {
      {"ruc4", "12,3", 1, 5, 10800, 1, "12 hours in steps of 3"},
      {"ruc4", "-6", 1, 7, 3600, -1, "6 hours back in the convention's steps"},
      {"ruc4", "1:30", 1, 2, 3600, 1, "hours and minutes"},
      {"ruc4", ":30,:10", 1, 4, 600, 1, "minutes in steps of minutes"},
      {"ruc4", "6,0", 1, 7, 3600, 1, "a zero step counts hours"},
      {"eta", "12", 1, 5, 10800, 1, "the convention's three-hour step"},
      {"static", "6", 1, 1, M, 1, "no time step: one file"},
      {"ruc4", "", 0, 1, 3600, 1, "empty text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.conv) + " " + c.text + ": " + c.why);
    Filename f;
    f.setNameConv(c.conv);
    EXPECT_EQ(c.answer, f.setNumFiles(c.text));
    EXPECT_EQ(c.num, f.getNumFiles());
    EXPECT_EQ(c.off, f.getOffset());
    EXPECT_EQ(c.dir, f.getNumDir());
  }
  Filename f;
  // A number is a count of files, while a text is a span: 3 gives 3 files, but the text -6 gives
  // 7. The sign becomes the direction.
  f.setNumFiles(3);
  EXPECT_EQ(3, f.getNumFiles());
  EXPECT_EQ(1, f.getNumDir());
  f.setNumFiles(-4);
  EXPECT_EQ(4, f.getNumFiles());
  EXPECT_EQ(-1, f.getNumDir());
}

TEST_F(FilenameTest, SeriesFiles) {
  makeRuns();
  Filename f("ruc4", "#2008122511");
  f.setNumFiles("-6");
  struct Case {
    int i;
    int answer;
    const char* stamp;
  };
  // A backward series is still numbered from its earliest file: file 0 is 11 less 6, or 05Z, and
  // file 6 is the starting hour. File 0 answers 1 although makeRuns wrote nothing for 05Z, so the
  // answer means only that the index lies in the series.
  const Case back[] = {{0, 1, "08122505"}, {5, 1, "08122510"}, {6, 1, "08122511"}, {7, 0, nullptr}, {-1, 0, nullptr}};
  // File i of the series: whether there is one, and its name.
  auto expectFiles = [&](const auto& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.i);
      EXPECT_EQ(c.answer, f.setFile(c.i));
      if (c.stamp) {
        EXPECT_EQ(run(c.stamp), f.getName());
      }
    }
  };
  expectFiles(back);
  Date d;
  f.getDate(d);
  EXPECT_EQ(11, d.hour) << "the date follows the file";

  // The step given with the span is the one the series uses.
  f.setNumFiles("12,3");
  // File i is 11Z plus 3 times i, counted from the base date and not from the file set before:
  // file 1 is 14Z, file 4 is 23Z, and the 5 files end there.
  const Case forward[] = {{1, 1, "08122514"}, {4, 1, "08122523"}, {5, 0, nullptr}};
  expectFiles(forward);

  Filename fixed;
  fixed.setNameConv("ruc4");
  fixed.checkFile("@/x.grb");
  fixed.setNumFiles(3);
  EXPECT_EQ(1, fixed.setFile(0));
  EXPECT_EQ(0, fixed.setFile(1)) << "a fixed name has only file 0";
}

TEST_F(FilenameTest, ExplicitLists) {
  makeRuns();
  Filename f;
  f.setNameConv("ruc4");
  EXPECT_EQ(1, f.setFile("a.grb,b.grb,c.grb"));
  EXPECT_EQ(Filename::FILES, f.getNumType());
  EXPECT_EQ(3, f.getNumFiles());
  EXPECT_STREQ("a.grb", f.getName(0));
  EXPECT_STREQ("c.grb", f.getName(2));
  EXPECT_EQ(1, f.setFile(2));
  EXPECT_STREQ("c.grb", f.getName());
  EXPECT_EQ(0, f.setFile(3));

  // "nh=" after the first file makes a series of hours instead.
  Filename h;
  h.setNameConv("ruc4");
  // nh=2 is a span of 2 hours, so the files are 09, 10 and 11Z, one more than the number given.
  h.setFile((run("08122509") + ",nh=2").c_str());
  EXPECT_EQ(Filename::HOURS, h.getNumType());
  EXPECT_EQ(3, h.getNumFiles());
  h.setFile(2);
  EXPECT_EQ(run("08122511"), h.getName());
}

TEST_F(FilenameTest, FilesFromTheResources) {
  makeRuns();
  struct Case {
    const char* filename;
    const char* current;
    std::string name;
    int num;
    const char* why;
  };
  const Case cases[] = {
      {nullptr, nullptr, run("08122511"), 1, "current defaults to la"},
      {nullptr, "#2008122510", run("08122510"), 1, "current"},
      {"a.grb\nb.grb", nullptr, "a.grb", 2, "a list of lines"},
      {"a.grb,b.grb,c.grb", nullptr, "a.grb", 3, "a list at ','"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    setFileResources(c.filename, c.current);
    Filename f;
    f.setNameConv("ruc4");
    // An empty text sends setFile to the resources: filename may hold a list, without it current
    // is used, and without that la. A list starts at its first entry.
    EXPECT_EQ(1, f.setFile(""));
    EXPECT_EQ(c.name, f.getName());
    EXPECT_EQ(c.num, f.getNumFiles());
    EXPECT_TRUE(f.isSet());
  }
}

TEST_F(FilenameTest, SetDate) {
  makeRuns();
  Filename f;
  f.setNameConv("ruc4");
  // setDate answers whether the file for that date exists, but names it either way; 12Z has no
  // run.
  EXPECT_EQ(1, f.setDate(Date(2008, 12, 25, 10, 0, 0)));
  EXPECT_EQ(run("08122510"), f.getName());
  EXPECT_EQ(0, f.setDate(Date(2008, 12, 25, 12, 0, 0)));
  EXPECT_EQ(run("08122512"), f.getName());
  EXPECT_EQ(0, f.setDate(Date())) << "an unset date";
  EXPECT_EQ(run("08122512"), f.getName()) << "and nothing changes";
}

TEST_F(FilenameTest, SetDateWithOneStepSearch) {
  makeRuns();
  // The program's current time would win over the date passed to setDate, as the end of this test
  // shows, so the one set by makeRuns is removed first. zolcurtime then supplies the time that cu
  // counts from.
  Zol::setInitTime(M);
  setenv("zolcurtime", "#2008122511", 1);
  Filename f;
  f.setNameConv("ruc4");
  EXPECT_EQ(1, f.setDate(Date(2008, 12, 25, 9, 30, 0), ""));
  EXPECT_EQ(run("08122509"), f.getName());
  EXPECT_EQ(0, f.setDate(Date(2008, 12, 25, 8, 30, 0), "")) << "one step only";

  // The one-step limit and the date do not stay with the convention.
  f.checkFile("cu=-4la");
  // 11Z less 4 is 07Z, which has no file, and la goes on back to 06Z. Had the 8:30 date stayed,
  // the search would have begun before the first run.
  EXPECT_EQ(run("08122506"), f.getName());

  // The program's current time comes before the caller's date.
  setNow(2008, 12, 25, 10, 15);
  f.setDate(Date(2008, 12, 25, 9, 30, 0), "");
  EXPECT_EQ(run("08122510"), f.getName());
}

// Feeds standard input from a file for the prompt, and puts an empty input back afterwards.
class StdinFrom {
public:
  StdinFrom(const std::string& path, const std::string& text) {
    ZOLTest::writeFile(path, text);
    // The file has to be written before it is opened here. A constructor has no return value, so
    // ok carries a failure and the tests assert it before they ask anything.
    ok = std::freopen(path.c_str(), "r", stdin) != nullptr;
  }
  ~StdinFrom() { (void)std::freopen("/dev/null", "r", stdin); }
  bool ok;
};

TEST_F(FilenameTest, PromptFromTheResources) {
  makeRuns();
  struct Case {
    const char* filename;
    const char* current;
    int answer;
    std::string name;
    const char* why;
  };
  // The table keeps only a pointer to this text, so the string has to outlive it.
  const std::string there = run("08122509");
  // filename may be a file name or the name of a convention; in the second case current picks the
  // time. A file that is not there answers 0 but still leaves its name in the object.
  const Case cases[] = {
      {there.c_str(), nullptr, 1, there, "a file name"},
      {"nothere.grb", nullptr, 0, "nothere.grb", "a file that is not there"},
      {"ruc4", "#2008122510", 1, run("08122510"), "the convention and current"},
      {nullptr, nullptr, 1, run("08122511"), "neither: the latest file"},
      {nullptr, "#2008122512", 0, run("08122512"), "current alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    setFileResources(c.filename, c.current);
    Filename f;
    f.setNameConv("ruc4");
    EXPECT_EQ(c.answer, f.setFilePrompt("File? "));
    EXPECT_EQ(c.name, f.getName());
  }
}

TEST_F(FilenameTest, PromptAsksUpToFourTimes) {
  makeRuns();
  // Setting inter makes setFilePrompt read its answers from standard input; the test above does
  // not set it and is answered by the resources.
  Zol::setResrc("inter", "");
  {
    StdinFrom in(dir("answers"), "list\nnothere.grb\n" + run("08122510") + "\n");
    ASSERT_TRUE(in.ok);
    Filename f;
    f.setNameConv("ruc4");
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, f.setFilePrompt("File? "));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run("08122510"), f.getName());
    EXPECT_NE(std::string::npos, out.find("List of available files:")) << out;
    EXPECT_NE(std::string::npos, out.find("File not found: nothere.grb")) << out;
  }
  {
    // The right name is the fifth answer, so it could only be taken if a fifth question were
    // asked.
    StdinFrom in(dir("answers2"), "a\nb\nc\nd\n" + run("08122510") + "\n");
    ASSERT_TRUE(in.ok);
    Filename f;
    f.setNameConv("ruc4");
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, f.setFilePrompt("File? ")) << "four wrong answers";
    // The capture has to be ended even though its text is not used, because Google Test allows one
    // stdout capture at a time.
    testing::internal::GetCapturedStdout();
  }
  {
    StdinFrom in(dir("answers3"), "nothere.grb\n");
    ASSERT_TRUE(in.ok);
    Filename f;
    f.setNameConv("ruc4");
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, f.setFilePrompt("File? ")) << "input ends";
    testing::internal::GetCapturedStdout();
  }
}

TEST_F(FilenameTest, ListsMatchingEntriesInNameOrder) {
  makeRuns();
  // These three entries each miss the template differently: another name altogether, an hour one
  // digit short, and extra text after the end. A match has to cover the whole name.
  put(dir("ruc/readme.txt"), 1);
  put(dir("ruc/0812251_ruc.grb"), 1);
  put(dir("ruc/08122512_ruc.grb.old"), 1);
  Filename f;
  f.setNameConv("ruc4");
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, f.listFile());
  std::string out = testing::internal::GetCapturedStdout();
  size_t a = out.find(run("08122506"));
  size_t b = out.find(run("08122509"));
  size_t c = out.find(run("08122510"));
  size_t d = out.find(run("08122511"));
  ASSERT_NE(std::string::npos, a) << out;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_EQ(std::string::npos, out.find("readme")) << out;
  EXPECT_EQ(std::string::npos, out.find("0812251_ruc")) << out;
  EXPECT_EQ(std::string::npos, out.find(".old")) << out;
}

TEST_F(FilenameTest, ListingWalksWildDirectoriesWithoutAShell) {
  // Characters a shell would act on are plain characters here.
  std::string odd = dir("a b;$(x)");
  Zol::setResrc("data_path", odd.c_str());
  put(odd + "/08/1225.grb", 1);
  put(odd + "/09/0101.grb", 1);
  put(odd + "/xyz/1225.grb", 1);
  Filename f;
  // %D stands for the data_path resource, and the year is a directory level, so the listing has to
  // look into several directories. xyz does not fit the two digits of %y and is left out.
  f.setNameConv("@%D/%y/%m%d.grb");
  testing::internal::CaptureStdout();
  f.listFile();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find(odd + "/08/1225.grb")) << out;
  EXPECT_NE(std::string::npos, out.find(odd + "/09/0101.grb")) << out;
  EXPECT_EQ(std::string::npos, out.find("xyz")) << out;
}

TEST_F(FilenameTest, ExitAndListEndTheProgram) {
  makeRuns();
  Filename f;
  f.setNameConv("ruc4");
  // EXPECT_EXIT runs the statement in a child process, so ending the program there leaves this
  // test and f as they were.
  EXPECT_EXIT(f.checkFile("exit"), ::testing::ExitedWithCode(0), "");
  Zol::setResrc("filename", "list");
  EXPECT_EXIT(f.setFilePrompt("File? "), ::testing::ExitedWithCode(0), "");
}

TEST_F(FilenameTest, PrintAndOutPath) {
  Filename f;
  f.setNameConv("ruc4");
  f.checkFile("@x.grb");
  // The list is split at ':' and an element that is not a directory is passed over, so the file
  // lands in the second one.
  f.addOutPath((dir("none") + ":" + tmp.path()).c_str());
  EXPECT_EQ(dir("x.grb"), f.getName()) << "the first list element that is a directory";
  testing::internal::CaptureStdout();
  f.print();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("Filename: " + dir("x.grb") + " - \n")) << out;
  EXPECT_NE(std::string::npos, out.find("File is fixed")) << out;
  EXPECT_NE(std::string::npos, out.find("  Type: grib")) << out;
}

}  // namespace
