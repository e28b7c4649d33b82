// Helpers shared by the test programs: temporary directories, whole-file reads and writes,
// running independent oracle tools, and locating the real sample files beside the project.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZOLTest {

// Debian's interpreter, which sees the python3-* oracle packages.
constexpr const char* kPython = "/usr/bin/python3";

// Path of a file under the shared sample-data folder, or "" when the folder is absent.
std::string sharedData(const std::string& relative);

// Path of a fixture under tests/data.
std::string testData(const std::string& relative);

// Runs f in a thread and answers its answer. An f that still waits after five seconds (an open
// waiting for a writer on a FIFO) fails the test, and is let through by opening the FIFO `fifo` for
// writing until it ends; the answer is then -1.
int boundedByFifo(const std::function<int()>& f, const std::string& fifo);

// A fresh directory under the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return dir; }
  std::string file(const std::string& name) const { return dir + "/" + name; }

private:
  std::string dir;
};

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
// Writes bytes over the file where it lies (the same file, from its first octet), then cuts it to
// their length: a writer that rewrites a file in place. With keepTime the modification time is put
// back as it was, as a copy that keeps times does; the change time still moves. The system stamps a
// file's times from a clock that may move in ticks of some milliseconds: the write is made again
// after a pause until the change time differs from the one the file had, as it does for a writer
// that comes later than the reader's look.
bool writeOver(const std::string& path, const std::string& bytes, bool keepTime = false);
// Waits until the next change to the file at path (a write, a removal, a rename) will give it a change
// time of its own: until the coarse clock the system stamps with has passed the file's last change.
// False when the file is missing, or after a second.
bool awaitNextChangeTime(const std::string& path);

// The four octets of a float, most significant first, as formats that store floats big-endian
// hold them.
std::string bigEndian(float v);

// Look-up tables in a fresh directory that is the database path while the object lives; the path
// in force before comes back afterwards.
class TableDir {
public:
  TableDir();
  ~TableDir();
  TableDir(const TableDir&) = delete;
  TableDir& operator=(const TableDir&) = delete;
  // Writes one table ("variable.lup", "units.lup", ...) into the directory.
  bool write(const std::string& table, const std::string& text) const { return writeFile(file(table), text); }
  const std::string& path() const { return dir.path(); }
  std::string file(const std::string& name) const { return dir.file(name); }

private:
  TempDir dir;
  std::string saved;
};

// Runs f in a child process, its standard error written to the file errPath and its standard output
// dropped, and answers f's answer as the child's exit code (0 to 255). Reading input that must end
// (a link to /dev/zero): a child still reading after a minute is ended by an alarm and the answer
// is -1, so such a test fails instead of hanging the suite. Nothing is timed.
int runToEnd(const std::function<int()>& f, const std::string& errPath);

// Runs a shell command, answers what it wrote to standard output; *status gets its exit code.
std::string runCapture(const std::string& command, int* status = nullptr);

// Whether a program is on the PATH (or an absolute path exists and is executable).
bool haveTool(const std::string& name);

// A Python module of oracle functions, written into a fresh directory. run() executes code after
// "from <module> import *" with Debian's interpreter and answers what it wrote to standard output
// and standard error; a run that fails fails the test. path() is the directory, file() a file in it.
class PythonOracle {
public:
  PythonOracle(const std::string& module, const std::string& source);
  std::string run(const std::string& code);
  const std::string& path() const { return dir.path(); }
  std::string file(const std::string& name) const { return dir.file(name); }

private:
  TempDir dir;
  std::string module;
};

// What f writes to standard output, or to standard error, while it runs.
template <typename F>
std::string captureStdout(F f) {
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
template <typename F>
std::string captureStderr(F f) {
  testing::internal::CaptureStderr();
  f();
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

// PROJ's proj program (proj-bin), the independent truth for map projections. `args` are its options
// and the projection, e.g. "-I +proj=geos +h=35786000 +lon_0=140 +R=6371220"; the answers print with
// ten decimals unless args hold their own -f. The points go through a file, one "a b" per line.
// One answer per point, NaNs where proj printed "*"; a shorter list (with a test failure) when proj
// did not answer every point.
using ProjPairs = std::vector<std::pair<double, double>>;
ProjPairs runProj(const std::string& args, const ProjPairs& points);
// One point; false when proj gave no two numbers.
bool runProj(const std::string& args, double a, double b, double& u, double& v);
// Everything proj prints for one point (for outputs with more fields, such as -S).
std::string runProjText(const std::string& args, double a, double b);

}  // namespace ZOLTest

// Skips the current test when the shared sample folder (or one file in it) is absent.
#define ZOL_REQUIRE_SHARED(var, relative)                                          \
  std::string var = ZOLTest::sharedData(relative);                                 \
  if (var.empty()) GTEST_SKIP() << "sample data not found: ../shared/data/" << relative

#define ZOL_REQUIRE_TOOL(name) \
  if (!ZOLTest::haveTool(name)) GTEST_SKIP() << "oracle tool not installed: " << name
