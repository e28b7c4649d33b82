// The output holder: the final name is taken only by a complete output, streams and pipes are
// written in place, and a real signal sent to a process writing an output removes its temporary file
// and still ends the process by that signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/OutputFile.h"
#include "support/TestSupport.h"

using ZOL::OutputFile;
using ZOLTest::TempDir;
using ZOLTest::writeFile;

TEST(OutputFile, TakesItsNameOnlyWhenCommitted) {
  TempDir dir;
  std::string name = dir.file("out.dat");
  writeFile(name, "old");
  OutputFile out;

  // Discarded: the previous file stays as it was and no temporary file is left.
  ASSERT_EQ(out.open(name.c_str()), 1);
  ASSERT_NE(std::string(out.tempName()), "");
  EXPECT_EQ(out.file().write("new", 3), 3);
  EXPECT_EQ(ZOLTest::readFile(name), "old") << "the final name is untouched while the output is written";
  EXPECT_EQ(out.discard(), 1);
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(ZOLTest::readFile(name), "old");
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\n");

  // Committed: the new bytes take the final name.
  ASSERT_EQ(out.open(name.c_str()), 1);
  EXPECT_EQ(out.file().write("new", 3), 3);
  EXPECT_EQ(out.commit(), 1);
  EXPECT_EQ(std::string(out.tempName()), "");
  EXPECT_EQ(ZOLTest::readFile(name), "new");
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\n");

  // A rename that fails (a directory took the name meanwhile) fails the commit and removes the temporary.
  std::string taken = dir.file("taken");
  ASSERT_EQ(out.open(taken.c_str()), 1);
  EXPECT_EQ(out.file().write("x", 1), 1);
  ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
  writeFile(dir.file("taken/inside"), "keep");
  testing::internal::CaptureStderr();
  EXPECT_EQ(out.commit(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\ntaken\n");

  // Nothing open: nothing to commit.
  EXPECT_EQ(out.commit(), 0);
  EXPECT_EQ(out.open(""), 0);

  // finish: a failed write discards, a good one commits.
  ASSERT_EQ(out.open(name.c_str()), 1);
  EXPECT_EQ(out.file().write("bad", 3), 3);
  EXPECT_EQ(out.finish(false), 0);
  EXPECT_EQ(ZOLTest::readFile(name), "new");
  ASSERT_EQ(out.open(name.c_str()), 1);
  EXPECT_EQ(out.file().write("good", 4), 4);
  EXPECT_EQ(out.finish(true), 1);
  EXPECT_EQ(ZOLTest::readFile(name), "good");
  writeFile(name, "new");

  // An output dropped without a commit is discarded.
  {
    OutputFile left;
    ASSERT_EQ(left.open(name.c_str()), 1);
    EXPECT_EQ(left.file().write("lost", 4), 4);
  }
  EXPECT_EQ(ZOLTest::readFile(name), "new");
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\ntaken\n");
}

TEST(OutputFile, StreamsAndPipesAreWrittenDirectly) {
  TempDir dir;
  OutputFile out;
  std::string sink = dir.file("piped");
  std::string command = "|cat > " + sink;
  ASSERT_EQ(out.open(command.c_str()), 1);
  EXPECT_TRUE(out.file().isPipe());
  EXPECT_EQ(std::string(out.tempName()), "");
  EXPECT_EQ(out.file().write("through", 7), 7);
  EXPECT_EQ(out.commit(), 1);
  EXPECT_EQ(ZOLTest::readFile(sink), "through");

  ASSERT_EQ(out.open("-"), 1);
  EXPECT_TRUE(out.file().isStdio());
  EXPECT_EQ(std::string(out.tempName()), "");
  EXPECT_EQ(out.commit(), 1);
}

// A failed output leaves the system's reason in errno for the caller's message, through the
// messages printed and the clean-up on the way.
TEST(OutputFile, AFailureLeavesItsReasonInErrno) {
  TempDir dir;
  writeFile(dir.file("plain"), "x");
  std::string taken = dir.file("taken");
  OutputFile out;

  testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_EQ(out.open(dir.file("plain/below").c_str()), 0);
  EXPECT_EQ(errno, ENOTDIR) << "a folder below a plain file";

  ASSERT_EQ(out.open(taken.c_str()), 1);
  ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
  writeFile(dir.file("taken/inside"), "keep");
  errno = 0;
  EXPECT_EQ(out.commit(), 0);
  EXPECT_TRUE(errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
      << "the rename's reason, not the clean-up's: " << errno;

  if (access("/dev/full", W_OK) == 0) {
    ASSERT_EQ(out.open("/dev/full"), 1);
    EXPECT_EQ(out.file().write("x", 1), 1);
    errno = 0;
    EXPECT_EQ(out.finish(true), 0);
    EXPECT_EQ(errno, ENOSPC) << "the flush at the close";
  }

  // The clean-up may fail too (the temporary file already gone): the reason stays the first one.
  ASSERT_EQ(out.open(dir.file("kept").c_str()), 1);
  ASSERT_EQ(unlink(out.tempName()), 0);
  errno = ENOSPC;
  EXPECT_EQ(out.discard(), 1);
  EXPECT_EQ(errno, ENOSPC) << "a discard keeps the reason it follows";
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "plain\ntaken\n");
}

// A child process opens an output, tells the parent the temporary name through a pipe and waits;
// the parent sends the signal. The child must end by that signal with the temporary file gone and
// the previous file untouched. An ignored signal is left alone: the child then lives on.
TEST(OutputFile, ASignalRemovesTheTemporaryFile) {
  struct Case {
    int sig;
    bool ignored;
    const char* why;
  };
  const Case cases[] = {
      {SIGINT, false, "interrupt"},
      {SIGTERM, false, "terminate"},
      {SIGHUP, false, "hang-up"},
      {SIGHUP, true, "a hang-up ignored beforehand (nohup) stays ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::string name = dir.file("out.dat");
    writeFile(name, "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      if (c.ignored) signal(c.sig, SIG_IGN);
      OutputFile out;
      if (!out.open(name.c_str()) || out.file().write("partial", 7) != 7) _exit(3);
      std::string temp = out.tempName();
      temp += '\n';
      if (write(ready[1], temp.data(), temp.size()) != ssize_t(temp.size())) _exit(4);
      // Wait for the signal; an ignored one ends the wait after a while.
      for (int i = 0; i < 20; i++) usleep(100000);
      out.discard();
      _exit(5);
    }
    close(ready[1]);
    char buf[4096];
    ssize_t got = read(ready[0], buf, sizeof buf - 1);
    close(ready[0]);
    ASSERT_GT(got, 1);
    std::string temp(buf, size_t(got - 1));
    struct stat st;
    EXPECT_EQ(stat(temp.c_str(), &st), 0) << "the temporary file exists before the signal";
    ASSERT_EQ(kill(pid, c.sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_NE(stat(temp.c_str(), &st), 0) << "no temporary file is left";
    EXPECT_EQ(ZOLTest::readFile(name), "old");
    EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\n");
  }
}

// A write beyond the file-size limit fails like any other failed write: the process lives on, the
// output is not committed, errno tells EFBIG and no temporary file is left. The default action of
// SIGXFSZ would end the process at the write, leaving the temporary file behind. The limit is met
// by a write larger than the stream's buffer, or only by the flush at the close.
TEST(OutputFile, AWriteBeyondTheFileSizeLimitFailsWithItsReason) {
  struct Case {
    int size;   // octets written in one call; the limit is 1000
    bool atWrite;  // the write itself fails (else the close)
    const char* why;
  };
  const Case cases[] = {
      {64 * 1024, true, "a write beyond the stream's buffer meets the limit"},
      {1500, false, "a write the buffer holds meets it at the close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::string name = dir.file("out.dat");
    writeFile(name, "old");
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct rlimit limit = {1000, 1000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      OutputFile out;
      if (!out.open(name.c_str())) _exit(3);
      std::string bytes(size_t(c.size), 'x');
      errno = 0;
      bool written = out.file().write(bytes.data(), c.size) == c.size;
      if (written == c.atWrite || (!written && errno != EFBIG)) _exit(4);
      if (out.finish(written) || errno != EFBIG) _exit(5);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 no limit, 3 not opened, 4 the write, 5 the close: not as expected";
    EXPECT_EQ(ZOLTest::readFile(name), "old");
    EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "out.dat\n");
  }
}
