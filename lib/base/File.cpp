#include "base/File.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Buffer.h"
#include "base/FileTool.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// While bytes go into a pipe whose command has already ended, the system raises SIGPIPE, which would
// end the whole program without a word. The guard blocks it for the calling thread, takes away a
// signal that the write raised, and lets the write report its failure (EPIPE) instead.
class PipeSignalGuard {
public:
  explicit PipeSignalGuard(bool active) : active(active), wasPending(false) {
    if (!active) return;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
  }
  ~PipeSignalGuard() {
    if (!active) return;
    if (!wasPending) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGPIPE);
        struct timespec zero = {0, 0};
        while (sigtimedwait(&only, nullptr, &zero) == -1 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
  bool active;
  bool wasPending;
  sigset_t old;
};

}  // namespace

File::File()
    : type(0),
      stype(0),
      fp(nullptr),
      opened(false),
      access(0),
      shared(1),
      lineRun(0),
      endless(false),
      refusedType(false) {}

File::File(const char* name, const char* mode) : File() { open(name, mode); }

File::File(const String& name, const char* mode) : File() { open(name.get(), mode); }

File::File(const char* name, int mode) : File() { open(name, mode); }

File::~File() { close(); }

int File::reset() {
  type = 0;
  stype = 0;
  fp = nullptr;
  opened = false;
  access = 0;
  refusedType = false;
  failure.clear();
  restartLines();
  return 1;
}

void File::restartLines() {
  lineRun = 0;
  endless = false;
}

int File::open(const String& name, const char* mode) { return open(name.get(), mode); }

int File::open(const char* name, int code) {
  if (code == READ) return open(name, "r");
  if (code == WRITE) return open(name, "w");
  if (code == APPEND) return open(name, "a");
  close();
  return 0;
}

int File::open(const char* name, const char* mode) {
  close();  // a File re-opened lets go of what it held
  reset();
  if (!name || !mode) return 0;
  label.copy(name);
  bool pipeMode = false;
  if (mode[0] == 'p') {
    pipeMode = true;
    mode++;
  }
  access = mode[0] == 'r' ? 0 : 1;

  if (FileTool::isStdio(name)) {
    fp = mode[0] == 'r' ? stdin : stdout;
    stype = 1;
    opened = true;
    return 1;
  }

  const char* command = pipeMode ? name : (name[0] == '|' ? name + 1 : nullptr);
  if (command) {
    // A command runs only to receive what the program writes; a pipe to read from is refused, so
    // that no name can start a process by being read.
    if (access == 0 || !*command) {
      access = 0;
      return 0;
    }
    fflush(nullptr);  // the command must not inherit and repeat unwritten output
    fp = popen(command, "w");
    if (!fp) {
      access = 0;
      return 0;
    }
    type = 1;
    opened = true;
    return 1;
  }

  String path;
  FileTool::addUserPath(name, path);
  if (mode[0] == 'w' || mode[0] == 'a') FileTool::makeDir(path.get());
  fp = fopen(path.get(), mode);
  if (!fp) {
    access = 0;
    return 0;
  }
  // A folder opens for reading like a file and then reads as an empty or broken one: refused here,
  // with the system's reason, so that a reader never takes it for a damaged file.
  struct stat st;
  if (access == 0 && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(fp);
    reset();
    errno = EISDIR;
    return 0;
  }
  opened = true;
  return 1;
}

int File::openRegular(const char* name) {
  close();
  reset();
  if (!name || !*name || name[0] == '|' || FileTool::isStdio(name)) return 0;
  label.copy(name);
  String path;
  FileTool::addUserPath(name, path);
  // Opening a FIFO for reading waits until something opens it for writing; without blocking the
  // open returns at once and the type can be looked at on what was opened, not on a name that may
  // have changed since.
  int fd = ::open(path.get(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (fd < 0) {
    // A socket does not open at all (ENXIO): it is refused for its type like the others.
    int err = errno;
    if (::stat(path.get(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      refusedType = true;
      err = 0;
    }
    errno = err;
    return 0;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    refusedType = !folder;
    errno = folder ? EISDIR : 0;
    return 0;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    int err = errno;
    ::close(fd);
    errno = err;
    return 0;
  }
  fp = fdopen(fd, "r");
  if (!fp) {
    int err = errno;
    ::close(fd);
    errno = err;
    return 0;
  }
  opened = true;
  return 1;
}

int File::openInputToReread() {
  close();
  reset();
  label.copy("standard input");
  const int in = fileno(stdin);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) return 0;
  // A folder keeps the system's reason, as a plain name does.
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return 0;
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    refusedType = true;
    errno = 0;
    return 0;
  }
  if (S_ISREG(st.st_mode)) {
    // Where standard input stands, what its stream read ahead counted back.
    off_t at = ftello(stdin);
    if (at < 0) at = lseek(in, 0, SEEK_CUR);
    int fd = fcntl(in, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return 0;
    fp = fdopen(fd, "r");
    if (!fp || (at > 0 && fseeko(fp, at, SEEK_SET) != 0)) {
      int err = errno;
      if (fp)
        fclose(fp);
      else
        ::close(fd);
      reset();
      errno = err;
      return 0;
    }
    opened = true;
    return 1;
  }
  // The folder the user named for temporary files, else /tmp. One the user named but that takes no
  // file is refused, not passed over for /tmp: it was chosen for room or privacy that /tmp may lack.
  const char* named = getenv("TMPDIR");
  const bool fromEnv = named && *named;
  String folder(fromEnv ? named : "/tmp");
  if (fromEnv) folder.append(" (TMPDIR)");
  String path(fromEnv ? named : "/tmp");
  path.append("/zol-input-XXXXXX");
  int fd = mkstemp(path.get());
  if (fd < 0) {
    int err = errno;
    failure.copy("no copy of it can be made in the temporary folder ");
    failure.append(folder);
    failure.append(": ");
    failure.append(strerror(err));
    errno = err;
    return 0;
  }
  // Unnamed at once: the copy goes with the object, whatever ends the program.
  ::unlink(path.get());
  fp = fdopen(fd, "w+");
  if (!fp) {
    int err = errno;
    ::close(fd);
    errno = err;
    return 0;
  }
  // Through the stream of standard input, so that what it has read ahead is copied too.
  char buf[65536];
  size_t got;
  bool written = true;
  while (written && (got = fread(buf, 1, sizeof buf, stdin)) > 0) written = fwrite(buf, 1, got, fp) == got;
  int err = errno;
  const bool wasRead = !ferror(stdin);
  if (written && wasRead && (fflush(fp) != 0 || fseeko(fp, 0, SEEK_SET) != 0)) {
    written = false;
    err = errno;
  }
  if (!written || !wasRead) {
    fclose(fp);
    reset();
    // A read that failed keeps the system's reason alone; a copy that could not be written (a full
    // disk) names the folder it was written in.
    if (wasRead) {
      failure.copy("its copy in the temporary folder ");
      failure.append(folder);
      failure.append(" cannot be written: ");
      failure.append(File::writeFailure(err));
    }
    errno = err;
    return 0;
  }
  opened = true;
  return 1;
}

const char* File::openFailure(int err) const {
  if (refusedType) return "not a regular file";
  if (failure.length() > 0) return failure.get();
  return err != 0 ? strerror(err) : "not readable";
}

int File::close() {
  if (!opened) {
    reset();
    return 0;
  }
  bool ok = true;
  if (stype == 1) {
    if (access == 1 && (ferror(fp) || fflush(fp) != 0)) ok = false;
    opened = false;
    return ok ? 1 : 0;  // the standard stream itself stays usable, and fp keeps it
  }
  if (type == 1) {
    PipeSignalGuard guard(true);
    if (ferror(fp) || fflush(fp) != 0) ok = false;
    int status = pclose(fp);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  } else {
    if (access == 1 && (ferror(fp) || fflush(fp) != 0)) ok = false;
    if (fclose(fp) != 0) ok = false;
  }
  reset();
  return ok ? 1 : 0;
}

int File::read(void* buf, int n) {
  if (!canRead()) return -1;
  if (!buf || n <= 0) return 0;
  return (int)fread(buf, 1, (size_t)n, fp);
}

int File::read(void* buf, int size, int count) {
  if (!canRead()) return -1;
  if (!buf || size <= 0 || count <= 0) return 0;
  return (int)fread(buf, (size_t)size, (size_t)count, fp);
}

int File::read(Buffer& b) {
  if (!canRead()) return -1;
  int room = b.getMax() - b.getSize();
  if (room > 0) {
    size_t got = fread(b.getData() + b.getSize(), 1, (size_t)room, fp);
    b.setSize(b.getSize() + (int)got);
  }
  return b.getSize();
}

int File::read(Buffer& b, int n) {
  if (!canRead()) return -1;
  if (!b.check(n)) {
    Zol::outError("File::read: unable to allocate %d bytes\n", n);
    return -1;
  }
  while (b.getSize() < n) {
    size_t got = fread(b.getData() + b.getSize(), 1, (size_t)(n - b.getSize()), fp);
    if (got == 0) break;
    b.setSize(b.getSize() + (int)got);
  }
  return b.getSize();
}

int File::lineChar() {
  if (endless) return EOF;
  int c = getc(fp);
  if (c == '\n') {
    lineRun = 0;
  } else if (c != EOF && ++lineRun > kMaxLineRun) {
    // No line end in sight: the input is no text, or never ends. Reading on would not finish.
    endless = true;
    Zol::outWarning("File: %s: no line end within %d characters; read no further\n", label.get(), kMaxLineRun);
    return EOF;
  }
  return c;
}

int File::getLine(char* buf, int n) {
  if (!buf || n <= 0) return 0;
  buf[0] = '\0';
  if (!canRead() || n == 1) return 0;
  int k = 0;
  while (k < n - 1) {
    int c = lineChar();
    if (c == EOF) break;
    buf[k++] = (char)c;
    if (c == '\n') break;
  }
  if (endless) k = 0;  // the piece of a line that never ends is no line
  buf[k] = '\0';
  return k;
}

int File::getLine(String& s) {
  int n = s.maxLength();
  s.clear();
  int k = getLine(s.get(), n);
  s.reset();
  return k;
}

int File::readLine(char* buf, int n, bool* cut) {
  if (cut) *cut = false;
  int k = getLine(buf, n);
  if (k <= 0 || buf[k - 1] == '\n') return k;
  if (k == n - 1) {
    // The line did not fit: throw its tail away. A lone newline left over is no loss.
    int c = lineChar();
    if (c == '\n' || (c == EOF && !endless)) return k;
    if (c != EOF) skipLine();
    if (endless) {
      buf[0] = '\0';
      return 0;
    }
    if (cut) *cut = true;
  }
  return k;
}

int File::readLine(String& s, bool* cut) {
  int n = s.maxLength();
  s.clear();
  int k = readLine(s.get(), n, cut);
  s.reset();
  return k;
}

int File::readEndedLine(char* buf, int n, bool* cut) {
  if (cut) *cut = false;
  if (buf && n > 0) buf[0] = '\0';
  if (!canRead() || !buf || n <= 1) return 0;
  const int64_t start = tell();
  // The end met by an earlier read is no end for a file that has grown since.
  clearerr(fp);
  bool dropped = false;
  int k = readLine(buf, n, &dropped);
  // A line ends at its newline, or, cut to n-1 characters, at the newline its tail was read through:
  // either way the stream has not met the file's end.
  if (k > 0 && !feof(fp) && !ferror(fp)) {
    if (cut) *cut = dropped;
    return k;
  }
  buf[0] = '\0';
  if (start >= 0) seek(start, SEEK_SET);
  return 0;
}

int File::skipLine() {
  if (!canRead()) return 0;
  int c;
  while ((c = lineChar()) != EOF && c != '\n') {
  }
  return endless ? 0 : 1;
}

int File::scanf(const char* format, ...) {
  if (!canRead() || !format) return -1;
  va_list args;
  va_start(args, format);
  int n = vfscanf(fp, format, args);
  va_end(args);
  return n;
}

int File::write(const void* data, int n) {
  if (!opened || !fp) return -1;
  if (!data || n <= 0) return 0;
  PipeSignalGuard guard(type == 1);
  return (int)fwrite(data, 1, (size_t)n, fp);
}

int File::write(const void* data, int size, int count) {
  if (!opened || !fp) return -1;
  if (!data || size <= 0 || count <= 0) return 0;
  PipeSignalGuard guard(type == 1);
  return (int)fwrite(data, (size_t)size, (size_t)count, fp);
}

int File::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int File::vprintf(const char* format, va_list args) {
  if (!opened || !fp || !format) return 0;
  PipeSignalGuard guard(type == 1);
  return vfprintf(fp, format, args);
}

bool File::endFile() const { return opened && fp && type == 0 && stype == 0 && feof(fp); }

int File::rewind() {
  if (opened && fp && type == 0 && stype == 0) {
    // A reader goes back to read the file as it is now: the octets the stream read ahead before
    // are dropped, or a start held in its buffer would be read again as it was.
    std::fflush(fp);
    ::rewind(fp);
    restartLines();
  }
  return 1;
}

int64_t File::tell() const {
  if (!opened || !fp || type == 1) return -1;
  return (int64_t)ftello(fp);
}

int File::seek(int64_t offset, int whence) {
  if (!opened || !fp || type == 1) return -1;
  if (fseeko(fp, (off_t)offset, whence) != 0) return -1;
  restartLines();
  return 0;
}

int File::forgetBuffered() {
  if (!opened || !fp || type == 1 || stype == 1 || access == 1) return 0;
  off_t pos = ftello(fp);
  if (pos < 0) return 0;
  // The C library keeps a seek within its buffer in the buffer; a flush of a stream open for reading
  // drops what it read ahead, and the seek then reads from the file.
  std::fflush(fp);
  if (fseeko(fp, pos, SEEK_SET) != 0) return 0;
  restartLines();
  return 1;
}

int64_t File::bytesLeft() const {
  if (!opened || !fp || type == 1) return -1;
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  off_t pos = ftello(fp);
  if (pos < 0) return -1;
  return pos >= st.st_size ? 0 : (int64_t)(st.st_size - pos);
}

const char* File::writeFailure(int err) { return err != 0 ? strerror(err) : "not written whole"; }

int File::setShare(int flag) {
  shared = flag;
  return 1;
}

}  // namespace ZOL
