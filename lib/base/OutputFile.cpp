#include "base/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileAttr.h"
#include "base/FileTool.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr const char* kTempSuffix = ".XXXXXX";
constexpr int kTempSuffixLen = 7;

// The temporary names a signal handler removes. The handler may run at any point of the program, so
// it only reads plain memory: a name is copied in before its slot is marked used, and a slot is
// marked free before its memory is used again. Names too long for a slot, or a program with more
// outputs open at once than there are slots, are simply not recorded.
constexpr int kSlots = 16;
constexpr int kSlotName = 4096;
char slotName[kSlots][kSlotName];
volatile sig_atomic_t slotUsed[kSlots];

const int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTempsAndRaise(int sig) {
  int saved = errno;
  for (int k = 0; k < kSlots; k++) {
    if (slotUsed[k]) unlink(slotName[k]);
  }
  // The default action, raised again: the process ends by this signal once the handler returns and
  // the signal is unblocked.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved;
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kCaughtSignals) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) continue;
    // A signal the program ignores (nohup) or handles itself keeps its disposition.
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = removeTempsAndRaise;
    sigemptyset(&act.sa_mask);
    for (int other : kCaughtSignals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}

// The name is recorded whole from the root, so a later change of the working directory does not
// send the handler elsewhere.
int record(const char* name) {
  char dir[kSlotName];
  bool relative = name[0] != '/';
  if (relative && !getcwd(dir, sizeof dir)) return -1;
  size_t d = relative ? std::strlen(dir) + 1 : 0;
  size_t n = std::strlen(name);
  if (d + n >= size_t(kSlotName)) return -1;
  for (int k = 0; k < kSlots; k++) {
    if (slotUsed[k]) continue;
    if (relative) {
      std::memcpy(slotName[k], dir, d - 1);
      slotName[k][d - 1] = '/';
    }
    std::memcpy(slotName[k] + d, name, n + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slotUsed[k] = 1;
    return k;
  }
  return -1;
}

}  // namespace

OutputFile::OutputFile() : slot(-1) {}

OutputFile::~OutputFile() {
  if (out.isOpen() || temp.valid()) discard();
}

void OutputFile::forget() {
  if (slot >= 0) slotUsed[slot] = 0;
  slot = -1;
  temp.clear();
}

int OutputFile::open(const char* name) {
  if (out.isOpen() || temp.valid()) discard();
  if (!name || !*name) return 0;
  if (name[0] == '|' || FileTool::isStdio(name)) return out.open(name, "w");
  String path;
  FileTool::addUserPath(name, path);
  struct stat st;
  if (lstat(path.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    char* target = realpath(path.get(), nullptr);
    if (!target) return out.open(path.get(), "w");
    path.copy(target);
    free(target);
  }
  if (stat(path.get(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Devices and FIFOs are written in place; a directory fails to open as it should.
    return out.open(path.get(), "w");
  }
  FileTool::makeDir(path.get(), 0);
  String name_temp(path.length() + kTempSuffixLen + 1);
  name_temp.copy(path.get());
  name_temp.append(kTempSuffix);
  installHandlers();
  // The signals are held while the temporary file comes into being and its name is recorded, so an
  // interruption never falls between the two.
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : kCaughtSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  int fd = mkstemp(name_temp.get());
  if (fd >= 0) slot = record(name_temp.get());
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    Zol::outError("Unable to create %s: %s\n", path.get(), strerror(errno));
    return 0;
  }
  // mkstemp creates the file private; give it the permissions a plain creation would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temp.copy(name_temp);
  if (!out.open(name_temp.get(), "w")) {
    int reason = errno;
    unlink(name_temp.get());
    forget();
    errno = reason;
    return 0;
  }
  return 1;
}

int OutputFile::commit() {
  // The close flushes and reports a failed flush or close as a failed write.
  int ok = out.isOpen() && out.close();
  if (!temp.valid()) return ok;
  String final;
  final.copy(temp.get(), temp.length() - kTempSuffixLen);
  if (ok && rename(temp.get(), final.get()) != 0) {
    Zol::outError("Unable to rename %s to %s: %s\n", temp.get(), final.get(), strerror(errno));
    ok = 0;
  }
  if (!ok) {
    int reason = errno;
    unlink(temp.get());
    errno = reason;
  }
  forget();
  return ok;
}

int OutputFile::discard() {
  // A discard follows a failure: errno keeps that failure's reason for the caller to report.
  int reason = errno;
  out.close();
  if (temp.valid()) unlink(temp.get());
  forget();
  errno = reason;
  return 1;
}

int OutputFile::openByAccess(int access, const char* name, File& in, OutputFile& out) {
  if (access == FileAttr::READ) return in.open(name, "r") ? 1 : 0;
  if (access == FileAttr::WRITE) return out.open(name) ? 1 : 0;
  return 0;
}

void OutputFile::closeByAccess(int access, File& in, OutputFile& out) {
  if (access == FileAttr::WRITE)
    out.discard();
  else
    in.close();
}

}  // namespace ZOL
