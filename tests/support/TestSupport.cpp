/*
 * Supplies the tests' fixture files and directories, and runs functions or outside programs under
 * control. The helpers that start a command go through runCapture, which hands a string to the
 * shell and reads its output to the end. The proj helpers first write their points into a TempDir,
 * which has to live until that command has finished. TableDir changes a path shared by the whole
 * process, so overlapping objects must be destroyed in reverse order of creation for the first
 * path to come back.
 */
#include "support/TestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ftw.h>

#include "base/Zol.h"

namespace ZOLTest {

std::string sharedData(const std::string& relative) {
  std::string path = std::string(ZOL_SHARED_DATA) + "/" + relative;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  return path;
}

std::string testData(const std::string& relative) {
  return std::string(ZOL_TEST_DATA) + "/" + relative;
}

int boundedByFifo(const std::function<int()>& f, const std::string& fifo) {
  // The future of an async thread blocks in its destructor until f ends, so returning at the
  // timeout would still hang; the loop below frees f first.
  auto answer = std::async(std::launch::async, f);
  if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return answer.get();
  ADD_FAILURE() << "waits on the FIFO " << fifo;
  while (answer.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) {
    // With O_NONBLOCK this open fails at once while no reader has the FIFO open, instead of
    // blocking here too.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return -1;
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zoltest.XXXXXX";
  // mkdtemp writes the final name over the X's in place, hence the writable string. On failure dir
  // stays empty and the destructor removes nothing.
  char* made = mkdtemp(&tmpl[0]);
  dir = made ? made : "";
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

TempDir::~TempDir() {
  // FTW_DEPTH visits contents before their directory, which must be empty to be removed; FTW_PHYS
  // removes a symbolic link itself and leaves its target alone.
  if (!dir.empty()) nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TableDir::TableDir() : saved(ZOL::Zol::getDatabasePath()) { ZOL::Zol::setDatabasePath(dir.path().c_str()); }

// This body runs before the members are destroyed, so the old path is back before the directory
// goes.
TableDir::~TableDir() { ZOL::Zol::setDatabasePath(saved.c_str()); }

int runToEnd(const std::function<int()>& f, const std::string& errPath) {
  // Text still buffered at the fork would be copied into the child and could be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    alarm(60);
    if (!std::freopen(errPath.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(255);
    int answer = f();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips the exit handlers and static destructors inherited from the parent, so the
    // streams are flushed by hand. Only the low eight bits survive: 256 becomes 0, -1 becomes 255.
    _exit(answer & 255);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first brings out write errors that show only when the buffer is flushed.
  out.close();
  return static_cast<bool>(out);
}

bool writeOver(const std::string& path, const std::string& bytes, bool keepTime) {
  struct stat before, now;
  if (stat(path.c_str(), &before) != 0) return false;
  int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool ok = true, moved = false;
  for (int i = 0; ok && !moved && i < 200; i++) {
    if (i > 0) usleep(1000);
    // Offset 0 makes each retry overwrite the last one rather than append.
    ok = pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()) && ftruncate(fd, off_t(bytes.size())) == 0;
    if (ok && keepTime) {
      struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
      ok = futimens(fd, times) == 0;
    }
    // Read after futimens, which moves the change time itself.
    ok = ok && fstat(fd, &now) == 0;
    moved = ok && (now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
  }
  return close(fd) == 0 && ok && moved;
}

bool awaitNextChangeTime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  for (int i = 0; i < 1000; i++) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
      return true;
    usleep(1000);
  }
  return false;
}

std::string bigEndian(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  std::string s(4, '\0');
  // Shifting gives the same order on any host: 1.0f is 0x3F800000 and yields 3F 80 00 00.
  for (int k = 0; k < 4; k++) s[size_t(k)] = char((bits >> (24 - 8 * k)) & 0xff);
  return s;
}

PythonOracle::PythonOracle(const std::string& name, const std::string& source) : module(name) {
  writeFile(dir.file(module + ".py"), source);
}

std::string PythonOracle::run(const std::string& code) {
  std::string script = dir.file("run.py");
  writeFile(script, "import sys\nsys.path.insert(0, '" + dir.path() + "')\nfrom " + module + " import *\n" + code);
  int status = -1;
  std::string out = runCapture(std::string(kPython) + " " + script + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

std::string runCapture(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int rc = pclose(pipe);
  // A command the shell cannot find gives 127; a shell ended by a signal gives -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

namespace {

std::string projCommand(const std::string& args, const std::string& input, const TempDir& dir) {
  std::string file = dir.file("points.txt");
  EXPECT_TRUE(writeFile(file, input));
  std::string format = args.find("-f ") == std::string::npos ? " -f %.10f" : "";
  return "proj " + args + format + " '" + file + "'";
}

std::string pointLine(double a, double b) {
  char line[80];
  std::snprintf(line, sizeof line, "%.12f %.12f\n", a, b);
  return line;
}

}  // namespace

ProjPairs runProj(const std::string& args, const ProjPairs& points) {
  std::string input;
  for (const auto& p : points) input += pointLine(p.first, p.second);
  TempDir dir;
  int status = -1;
  std::string out = runCapture(projCommand(args, input, dir), &status);
  EXPECT_EQ(status, 0) << args;
  ProjPairs result;
  std::istringstream lines(out);
  std::string a, b;
  // Reads tokens in pairs, so it suits only output of two fields per point.
  while (lines >> a >> b) {
    if (a == "*" || b == "*")
      result.push_back({NAN, NAN});
    else
      result.push_back({std::stod(a), std::stod(b)});
  }
  EXPECT_EQ(result.size(), points.size()) << out;
  return result;
}

bool runProj(const std::string& args, double a, double b, double& u, double& v) {
  TempDir dir;
  int status = -1;
  std::string out = runCapture(projCommand(args, pointLine(a, b), dir), &status);
  return status == 0 && std::sscanf(out.c_str(), "%lf %lf", &u, &v) == 2;
}

std::string runProjText(const std::string& args, double a, double b) {
  TempDir dir;
  return runCapture(projCommand(args, pointLine(a, b), dir));
}

bool haveTool(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  int rc = 0;
  runCapture("command -v '" + name + "' >/dev/null 2>&1", &rc);
  return rc == 0;
}

}  // namespace ZOLTest
