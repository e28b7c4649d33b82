/*
 * Checks path handling, home directory lookup, file queries and directory creation through static
 * calls on FileTool, using real files, FIFOs and directories rather than mocks. Most tests walk a
 * table of cases, with SCOPED_TRACE naming the row that failed, and read results back through an
 * output String. Tests that touch the disk build their own tree under a TempDir, so they share no
 * files with each other. The working directory belongs to the whole process, so the one test that
 * changes it does so through a guard object that restores it. Expected home directories come from
 * a Python subprocess, which gives an answer independent of the code under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/String.h"
#include "support/TestSupport.h"

using ZOL::FileTool;
using ZOL::String;
using ZOLTest::TempDir;
using ZOLTest::writeFile;

namespace {

// Runs the body with the working directory switched to dir, and switches back.
class InDirectory {
public:
  // The old directory has to be read before chdir, since afterwards it is lost. If getcwd fails,
  // the way back becomes the root. A constructor can't return a result, so a failed chdir shows up
  // only in ok, which the test must assert before relying on relative names.
  explicit InDirectory(const std::string& dir) {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    ok = chdir(dir.c_str()) == 0;
  }
  // A failed return is reported as a non-fatal failure, because later tests in the same process
  // would otherwise run in the wrong directory without notice.
  ~InDirectory() {
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old;
  }
  bool ok;

private:
  std::string old;
};

// An empty user selects the account of the current uid: Python evaluates the condition first, so
// getpwnam('') is not called. The name is pasted into the command text as it is, and the callers
// pass only the literals "" and "root".
std::string pythonHome(const std::string& user) {
  std::string cmd = std::string(ZOLTest::kPython) + " -c \"import pwd,os; print(pwd.getpwnam('" + user +
                    "').pw_dir if '" + user + "' else pwd.getpwuid(os.getuid()).pw_dir)\"";
  std::string out = ZOLTest::runCapture(cmd);
  // print ends its output with a newline, which would spoil the exact string comparisons.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

TEST(FileTool, NameClasses) {
  struct Case {
    const char* name;
    bool stdio;
    bool full;
  };
  const Case cases[] = {
      {"-", true, false},         {"std", true, false},      {"STD", true, false},
      {"Stdn", true, false},      {"stdin", false, false},   {"--", false, false},
      {"/abs", false, true},      {"./rel", false, true},    {".zoldef", false, true},
      {"~/x", false, true},       {"http://h/p", false, true}, {"https://h", false, false},
      {"name.lup", false, false}, {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileTool::isStdio(c.name), c.stdio);
    EXPECT_EQ(FileTool::isFullPath(c.name), c.full);
  }
  EXPECT_FALSE(FileTool::isStdio(nullptr));
  EXPECT_FALSE(FileTool::isFullPath(nullptr));
}

TEST(FileTool, ListElements) {
  struct Case {
    const char* list;
    int count;
    int k;
    int found;
    const char* element;
    const char* why;
  };
  // The count is the number of colons plus one, so "/a::/c" has three elements, and k counts from
  // zero.
  const Case cases[] = {
      {"", 1, 0, 1, ".", "the empty list is one empty element: the current directory"},
      {"/a:/b", 2, 1, 1, "/b", "second element"},
      {"/a:/b", 2, 2, 0, "", "past the end"},
      {"/a::/c", 3, 1, 1, ".", "an empty element is the current directory, never the root"},
      {":/b", 2, 0, 1, ".", "empty first element"},
      {"/a:", 2, 1, 1, ".", "empty last element"},
      {"/a:/b", 2, -1, 0, "", "negative index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FileTool::numPath(c.list), c.count);
    // The preset text shows that getPath overwrites the output even when it returns 0: with k = 2
    // on "/a:/b" the result is empty, not "junk".
    String out("junk");
    EXPECT_EQ(FileTool::getPath(c.list, c.k, out), c.found);
    EXPECT_STREQ(out.get(), c.element);
  }
  // Null differs from the empty string, which counts as one element.
  EXPECT_EQ(FileTool::numPath(nullptr), 0);
}

TEST(FileTool, PathDelimiter) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The empty path stays empty, because adding a slash would turn it into the root. A path that
  // already ends in a slash gets no second one.
  const Case cases[] = {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a", "a/"}};
  for (const auto& c : cases) {
    String s(c.in);
    FileTool::addPathDelim(s);
    EXPECT_STREQ(s.get(), c.out);
  }
}

TEST(FileTool, LookUpInADirectoryList) {
  TempDir tmp;
  std::string d1 = tmp.file("d1"), d2 = tmp.file("d2");
  mkdir(d1.c_str(), 0755);
  mkdir(d2.c_str(), 0755);
  writeFile(d2 + "/units.lup", "x");
  std::string list = d1 + ":" + d2;
  String out;
  // d1 exists but lacks the file, so the search has to go on to the second element.
  EXPECT_TRUE(FileTool::addPath(list.c_str(), "units.lup", out));
  EXPECT_EQ(std::string(out.get()), d2 + "/units.lup");
  EXPECT_TRUE(FileTool::checkPath(list.c_str(), "units.lup"));
  EXPECT_FALSE(FileTool::addPath(list.c_str(), "none.lup", out));
  EXPECT_EQ(std::string(out.get()), d2 + "/none.lup") << "the path built from the last element";
  EXPECT_FALSE(FileTool::checkPath(list.c_str(), "none.lup"));
  // Elements that already end in a slash must not yield a double slash in the result.
  std::string withSlash = d1 + "/:" + d2 + "/";
  EXPECT_TRUE(FileTool::addPath(withSlash.c_str(), "units.lup", out));
  EXPECT_EQ(std::string(out.get()), d2 + "/units.lup");

  struct Case {
    const char* list;
    const char* name;
    const char* out;
  };
  const Case unchanged[] = {{"/x:/y", "/etc/passwd", "/etc/passwd"},
                            {"/x:/y", "-", "-"},
                            {"", "units.lup", "units.lup"},
                            {nullptr, "units.lup", "units.lup"},
                            {"/x", "./units.lup", "./units.lup"}};
  // Only the resulting text is compared. The return value tells whether the file exists, which for
  // a relative name such as "units.lup" depends on where the test runs.
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.name);
    FileTool::addPath(c.list, c.name, out);
    EXPECT_STREQ(out.get(), c.out);
  }
  EXPECT_TRUE(FileTool::addPath("/x", "/etc/passwd", out));
  EXPECT_TRUE(FileTool::addPath("/x", "std", out)) << "standard streams exist";
}

TEST(FileTool, EmptyListElementIsTheCurrentDirectory) {
  TempDir tmp;
  writeFile(tmp.file("here.lup"), "x");
  // Declared after tmp, so it is destroyed first and the process leaves the directory before
  // TempDir's own destructor runs.
  InDirectory in(tmp.path());
  ASSERT_TRUE(in.ok);
  String out;
  EXPECT_TRUE(FileTool::addPath("/nonexistent_zol_dir:", "here.lup", out));
  EXPECT_STREQ(out.get(), "./here.lup");
  EXPECT_FALSE(FileTool::addPath("/nonexistent_zol_dir::/also_missing", "passwd", out))
      << "an empty element must not stand for the root directory";
  EXPECT_TRUE(FileTool::addOutPath(":/tmp", "here.lup", out));
  EXPECT_STREQ(out.get(), "./here.lup");
}

TEST(FileTool, ChooseWhereToWrite) {
  TempDir tmp;
  std::string dir = tmp.file("out");
  mkdir(dir.c_str(), 0755);
  writeFile(tmp.file("plain"), "not a directory");
  // The candidates are a missing path, a plain file, a real directory and another missing path.
  // The third must win: being first or merely existing is not enough, and the search must not run
  // on to the last.
  std::string list = tmp.file("missing") + ":" + tmp.file("plain") + ":" + dir + ":" + tmp.file("later");
  String out;
  EXPECT_FALSE(FileTool::addOutPath(list.c_str(), "grid.dat", out));
  EXPECT_EQ(std::string(out.get()), dir + "/grid.dat");
  writeFile(dir + "/grid.dat", "g");
  EXPECT_TRUE(FileTool::addOutPath(list.c_str(), "grid.dat", out)) << "answers whether it exists";
  // With no usable directory in the list, the path is still built, from the last element.
  std::string none = tmp.file("m1") + ":" + tmp.file("m2");
  EXPECT_FALSE(FileTool::addOutPath(none.c_str(), "grid.dat", out));
  EXPECT_EQ(std::string(out.get()), tmp.file("m2") + "/grid.dat");
}

TEST(FileTool, HomeDirectories) {
  std::string mine = pythonHome("");
  std::string roots = pythonHome("root");
  // An empty answer from Python would make the "~" row expect an empty path, so the test stops
  // here instead.
  ASSERT_FALSE(mine.empty());
  struct Case {
    const char* path;
    std::string out;
  };
  // A tilde counts only at the start, and an unknown user leaves the path untouched. The call
  // returns 1 in these rows too, so the return value doesn't tell whether anything was expanded.
  const Case cases[] = {
      {"~", mine},
      {"~/", mine + "/"},
      {"~/etc/zol.cfg", mine + "/etc/zol.cfg"},
      {"~root/x/y", roots + "/x/y"},
      {"~root", roots},
      {"~no_such_user_zol_4711/x", "~no_such_user_zol_4711/x"},
      {"~a_user_name_longer_than_nineteen/x", "~a_user_name_longer_than_nineteen/x"},
      {"/abs/~", "/abs/~"},
      {"rel", "rel"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    String out("junk");
    EXPECT_EQ(FileTool::addUserPath(c.path, out), 1);
    EXPECT_EQ(std::string(out.get()), c.out);
  }
}

TEST(FileTool, FileTests) {
  TempDir tmp;
  std::string file = tmp.file("f"), fifo = tmp.file("p");
  writeFile(file, "12345");
  // Opening a FIFO for reading normally blocks until a writer appears, so a query that opened the
  // path would hang on this entry.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string name;
    bool exist, dir, reg, isfifo, device;
  };
  // "-" exists yet is none of the four kinds, while the empty name does not exist at all.
  const Case cases[] = {
      {file, true, false, true, false, false},   {tmp.path(), true, true, false, false, false},
      {fifo, true, false, false, true, false},   {"/dev/null", true, false, false, false, true},
      {tmp.file("none"), false, false, false, false, false}, {"-", true, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileTool::exist(c.name.c_str()), c.exist);
    EXPECT_EQ(FileTool::isDir(c.name.c_str()), c.dir);
    EXPECT_EQ(FileTool::isFile(c.name.c_str()), c.reg);
    EXPECT_EQ(FileTool::isFifo(c.name.c_str()), c.isfifo);
    EXPECT_EQ(FileTool::isDevice(c.name.c_str()), c.device);
  }
  EXPECT_EQ(FileTool::getSize(file.c_str()), 5);
  EXPECT_EQ(FileTool::getSize(tmp.file("none").c_str()), -1);
  // A modification time after 2038 (and after 2106) comes back whole.
  struct utimbuf times;
  // The value is 2^32 + 1000, so a result cut to 32 bits would come back as 1000.
  times.actime = times.modtime = (time_t)4294968296LL;
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  EXPECT_EQ(FileTool::getModTime(file.c_str()), 4294968296LL);
  EXPECT_EQ(FileTool::getModTime(tmp.file("none").c_str()), -1);
  EXPECT_EQ(FileTool::remove(file.c_str()), 0);
  EXPECT_EQ(FileTool::remove(file.c_str()), -1);
  EXPECT_EQ(FileTool::remove(tmp.path().c_str()), -1) << "a directory is no file";
  EXPECT_TRUE(FileTool::isDir(tmp.path().c_str()));
}

TEST(FileTool, MakeDirCreatesTheParentsOnly) {
  TempDir tmp;
  std::string path = tmp.file("a/b/c");
  EXPECT_EQ(FileTool::makeDir(path.c_str()), 1);
  EXPECT_TRUE(FileTool::isDir(tmp.file("a/b").c_str()));
  EXPECT_FALSE(FileTool::exist(path.c_str())) << "the last part is not created";
  // The first backslash separates the temporary directory from x. As with forward slashes, x and y
  // are created and z is left out.
  std::string back = tmp.path() + "\\x\\y\\z";
  EXPECT_EQ(FileTool::makeDir(back.c_str(), 0), 1);
  EXPECT_TRUE(FileTool::isDir(tmp.file("x/y").c_str())) << "a backslash counts as a slash";
  EXPECT_EQ(FileTool::makeDir(path.c_str()), 1) << "existing directories stay";
  EXPECT_EQ(FileTool::makeDir(nullptr), 1);
}

TEST(FileTool, NamesInsideDataFiles) {
  struct Case {
    const char* dataFile;
    const char* word;
    const char* path;  // nullptr: refused
    const char* why;
  };
  // The check has to work on whole components: "sub/../../a.raw" and a closing "sub/.." are
  // refused, while "..a.raw" passes. An accepted word is joined to the directory part of dataFile,
  // or stays as it is when there is none.
  const Case cases[] = {
      {"/data/sat/a.img", "a.raw", "/data/sat/a.raw", "beside the data file"},
      {"a.img", "a.raw", "a.raw", "data file in the working directory"},
      {"/data/sat/a.img", "sub/a.raw", "/data/sat/sub/a.raw", "a subdirectory"},
      {"/data/a.img", "..a.raw", "/data/..a.raw", "dots inside a name are no component"},
      {"/data/a.img", "/etc/passwd", nullptr, "absolute path"},
      {"/data/a.img", "../a.raw", nullptr, "parent directory"},
      {"/data/a.img", "sub/../../a.raw", nullptr, "parent directory further in"},
      {"/data/a.img", "sub/..", nullptr, "parent directory at the end"},
      {"/data/a.img", "~root/a.raw", nullptr, "home directory"},
      {"/data/a.img", "|rm -rf x", nullptr, "a command"},
      {"/data/a.img", "-", nullptr, "standard input"},
      {"/data/a.img", "Std", nullptr, "standard stream name"},
      {"/data/a.img", "", nullptr, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    String out;
    // Each capture must be ended by GetCapturedStderr before the next row starts one, so the text
    // is fetched before any expectation is checked.
    testing::internal::CaptureStderr();
    int ok = FileTool::resolveDataName(c.dataFile, c.word, out);
    std::string warned = testing::internal::GetCapturedStderr();
    if (c.path) {
      EXPECT_EQ(ok, 1);
      EXPECT_STREQ(out.get(), c.path);
    } else {
      EXPECT_EQ(ok, 0);
      // An empty word must be refused too, but whether it prints a warning is left open.
      if (*c.word) {
        EXPECT_NE(warned, "");
      }
    }
  }
}
