// imgconv and segjoin interrupted while their output exists only under its temporary name: the
// program must end by the signal it received (so its status shows the signal), remove the temporary
// file and leave the previous output untouched.
//
// The deterministic point: the programs run with the test's preload library (PauseAtRename), which
// stops the process inside the rename that would give the finished temporary file its final name and
// writes that temporary name into a marker file. The test waits for the marker, checks that the
// temporary file is there, and sends the signal from outside, as a user's Ctrl-C or a shutdown would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace {

const std::string kBin = std::string(ZOL_BINARY_DIR);
const std::string kPreload = kBin + "/tests/libPauseAtRename.so";

struct Case {
  int sig;
  const char* why;
};
const Case kSignals[] = {
    {SIGINT, "interrupt (Ctrl-C)"},
    {SIGTERM, "terminate"},
    {SIGHUP, "hang-up"},
};

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each wait for the program polls at most this many times, 50 ms apart: a program that never gets
// where the test waits for it (a signal it ignores, a rename it never reaches) fails the test instead
// of hanging it.
constexpr int kPolls = 600;
constexpr useconds_t kPollPause = 50000;

// Waits for pid to end, at most kPolls polls: true with its status, or false once it has been killed.
bool ends(pid_t pid, int& status) {
  for (int i = 0; i < kPolls; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(kPollPause);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// Runs program with args in dir, stopped at its rename; sends sig once the temporary file exists and
// checks the outcome. `output` is the output's final name in dir, which holds "old" beforehand.
void interrupt(const std::string& program, const std::vector<std::string>& args, const ZOLTest::TempDir& dir,
               const std::string& output, int sig) {
  ASSERT_TRUE(exists(kPreload)) << kPreload;
  ASSERT_TRUE(ZOLTest::writeFile(dir.file(output), "old"));
  std::string mark = dir.file("renaming.txt");
  unlink(mark.c_str());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    // Output and diagnostics go to files: nothing the test must read while the program waits.
    if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(121);
    setenv("zoldefault", ".", 1);
    setenv("ZOL_PAUSE_AT_RENAME", mark.c_str(), 1);
    setenv("LD_PRELOAD", kPreload.c_str(), 1);
    // A sanitizer build wants its runtime first among the loaded libraries; the preload comes first.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  // The marker names the temporary file once its last byte is written and it is closed.
  std::string temp;
  for (int i = 0; i < kPolls && (temp.empty() || temp.back() != '\n'); i++) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      FAIL() << "the program ended before its rename, status " << status << ": "
             << ZOLTest::readFile(dir.file("stderr.txt"));
    }
    usleep(kPollPause);
    temp = ZOLTest::readFile(mark);
  }
  if (temp.empty() || temp.back() != '\n') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the program never reached its rename";
  }
  temp.pop_back();
  EXPECT_EQ(temp.rfind(output + ".", 0), 0u) << "the output's name and a suffix: " << temp;
  temp = dir.file(temp);
  EXPECT_TRUE(exists(temp)) << "the temporary file is there when the signal is sent";

  ASSERT_EQ(kill(pid, sig), 0);
  int status = 0;
  if (!ends(pid, status)) FAIL() << "the program did not end on signal " << sig << " and was killed";
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_FALSE(exists(temp)) << "the temporary file is removed";
  EXPECT_EQ(ZOLTest::readFile(dir.file(output)), "old") << "the previous output is untouched";
}

}  // namespace

TEST(Interrupt, Imgconv) {
  std::string input = ZOLTest::testData("image/gini/merc.giniz");
  for (const Case& c : kSignals) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    interrupt(kBin + "/imgconv", {input}, dir, "sat.png", c.sig);
    EXPECT_EQ(ZOLTest::runCapture("ls -A '" + dir.path() + "'"), "renaming.txt\nsat.png\nstderr.txt\nstdout.txt\n");
  }
}

TEST(Interrupt, Segjoin) {
  for (const Case& c : kSignals) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    int status = -1;
    ZOLTest::runCapture("cd '" + dir.path() + "' && '" + kBin + "/MakeLrit' -n 3 -c 50 -l 12 seg", &status);
    ASSERT_EQ(status, 0);
    interrupt(kBin + "/segjoin", {"seg", "3", "out.imgz"}, dir, "out.imgz", c.sig);
    EXPECT_EQ(ZOLTest::runCapture("ls -A '" + dir.path() + "'"),
              "out.imgz\nrenaming.txt\nseg001\nseg002\nseg003\nstderr.txt\nstdout.txt\n");
  }
}
