#include "base/Zol.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <new>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "base/StrLib.h"

namespace ZOL {

Resrc Zol::resrc;
int Zol::error = 0;
int Zol::message_mask = Zol::kDefaultMask;
int64_t Zol::init_time = Const::MISS;
char* Zol::datapath = nullptr;
char Zol::progname[Zol::kProgNameSize] = {0};

namespace {

constexpr int kMaxLevel = 20;
constexpr int kDebugBase = 12;  // debug n is level 12 + n
constexpr int kDebugMask = 0xff000;

// Words of the message levels; the index is the level, "debug" alone is debug8.
const char* const kLevelWords[] = {"none",   "print",  "error",  "warn",   "mess",   "out1",   "out2",
                                   "out3",   "out4",   "out5",   "out6",   "out7",   "out8",   "debug1",
                                   "debug2", "debug3", "debug4", "debug5", "debug6", "debug7", "debug8"};

// The bit of a level, 0 for "none" and for anything outside the table (never a negative shift).
int levelBit(int level) { return (level >= 1 && level <= kMaxLevel) ? 1 << (level - 1) : 0; }

int levelMask(int level) { return (1 << level) - 1; }  // level in 0..20

FILE* errorStream() { return getenv("zolerrtoout") ? stdout : stderr; }

// Errors and warnings kept while a hold is set (holdErrors), in their order.
int holds = 0;
std::string held;

int writeTo(FILE* out, const char* format, va_list args, bool error = false) {
  // A message often comes between a failed call and the caller's report of its reason: printing it
  // must not change errno.
  int saved = errno;
  if (error && holds > 0) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    size_t at = held.size();
    bool kept = n <= 0;
    try {
      if (n > 0) {
        held.resize(at + size_t(n) + 1);
        vsnprintf(&held[at], size_t(n) + 1, format, args);
        held.resize(at + size_t(n));
        kept = true;
      }
    } catch (...) {
      // No room to hold it: it is printed now rather than lost.
      held.resize(at);
    }
    if (kept) {
      errno = saved;
      return 1;
    }
  }
  if (out == stderr) fflush(stdout);  // keep a terminal's interleaving in call order
  vfprintf(out, format, args);
  if (out == stderr) fflush(stderr);
  errno = saved;
  return 1;
}

extern "C" void fileSizeLimitReached(int) {}

// A write beyond the file-size limit (ulimit -f) raises SIGXFSZ, whose default action ends the
// process on the spot: no message, a wrong exit status and the temporary file of an output left
// beside it. Caught, the write fails with EFBIG ("File too large") as a full disc fails one, and the
// writer reports it and removes its temporary file. Every program holds this context, so the rule is
// set once here, before main. A handler rather than "ignore": a command started through a pipe gets
// the default action back at its exec; a signal the parent already ignores stays ignored.
struct FileSizeLimit {
  FileSizeLimit() {
    struct sigaction now;
    if (sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_handler = fileSizeLimitReached;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &act, nullptr);
  }
} fileSizeLimit;

}  // namespace

// Resources.

const char* Zol::getResrc(const char* name) { return resrc.get(name); }
const char* Zol::getResrc(const char* name, const char* def) { return resrc.get(name, def); }
int Zol::getResrc(const char* name, int def) { return resrc.get(name, def); }
float Zol::getResrc(const char* name, float def) { return resrc.get(name, def); }
int Zol::getResrcType(const char* name) { return resrc.getType(name); }
int Zol::addResrc(const char* name, const char* value, int kind) { return resrc.add(name, value, kind); }
int Zol::putResrc(const char* name, const char* value) { return resrc.put(name, value); }
int Zol::setResrc(const char* name, const char* value) { return resrc.set(name, value); }
int Zol::appendResrc(const char* name, const char* value) { return resrc.append(name, value, '\n'); }
int Zol::rewindResrc() { return resrc.rewind(); }
const char* Zol::nextResrc() { return resrc.getNext(); }
int Zol::printAllResrc() { return resrc.printAll(); }

// Program name and paths.

int Zol::setProgramName(const char* name) {
  StrLib::copy(progname, kProgNameSize, name ? name : "");
  return 1;
}

const char* Zol::getProgramName() { return progname[0] ? progname : "ZOL"; }

int Zol::setDatabasePath(const char* path) {
  char* copy = nullptr;
  if (path) {
    copy = StrLib::acopy(path);
    if (!copy) return 0;
  }
  delete[] datapath;
  datapath = copy;
  return 1;
}

const char* Zol::getDatabasePath() { return datapath ? datapath : ""; }

int64_t Zol::getInitTime() { return init_time; }

int Zol::setInitTime(int64_t seconds) {
  init_time = seconds;
  return 1;
}

const char* Zol::getVersion() { return "6.65-LINUX-X11"; }

int Zol::getError() { return error; }

int Zol::setError(int code) {
  error = code;
  return 1;
}

// Messages.

// The one body of every message operation: a message that is enabled goes with the caller's
// arguments to its stream, an error or a warning to the held ones while a hold is set. (Variable
// arguments cannot be passed on, so the body is spelled once here and expanded in each operation.)
#define ZOL_MESSAGE(enabled, stream, error) \
  if (!format || !(enabled)) return 1;       \
  va_list args;                              \
  va_start(args, format);                    \
  writeTo(stream, format, args, error);      \
  va_end(args);                              \
  return 1

int Zol::outMessage(int level, const char* format, ...) { ZOL_MESSAGE(checkMessage(level), stdout, false); }
int Zol::outMessage(const char* format, ...) { ZOL_MESSAGE(checkMessage(1), stdout, false); }
int Zol::outDebug(int n, const char* format, ...) {
  ZOL_MESSAGE(n >= 1 && n <= 8 && checkMessage(kDebugBase + n), stdout, false);
}
int Zol::outDebug(const char* format, ...) { ZOL_MESSAGE(checkMessage(kDebugBase + 1), stdout, false); }
int Zol::outError(const char* format, ...) { ZOL_MESSAGE(true, errorStream(), true); }
int Zol::outWarning(const char* format, ...) { ZOL_MESSAGE(true, errorStream(), true); }

size_t Zol::holdErrors() {
  holds++;
  return held.size();
}

std::string Zol::heldSince(size_t mark) {
  if (holds <= 0 || mark >= held.size()) return std::string();
  return held.substr(mark);
}

int Zol::releaseErrors(size_t mark, bool say) {
  if (holds <= 0) return 0;
  holds--;
  if (mark > held.size()) mark = held.size();
  if (!say) held.resize(mark);
  if (holds > 0 || held.empty()) return 1;
  std::string text;
  text.swap(held);
  FILE* out = errorStream();
  int saved = errno;
  if (out == stderr) fflush(stdout);
  fputs(text.c_str(), out);
  if (out == stderr) fflush(stderr);
  errno = saved;
  return 1;
}

#undef ZOL_MESSAGE

int Zol::print(const char* text) {
  if (text) fputs(text, stdout);
  return 1;
}

// Message mask.

int Zol::setMessageLevel(int level) {
  if (level >= 0 && level <= kMaxLevel) message_mask = levelMask(level);
  return 1;
}

int Zol::setMessageLevel(const char* text) {
  message_mask = parseMessageLevel(text, message_mask);
  return 1;
}

int Zol::getMessageLevel() { return message_mask; }

bool Zol::checkMessage(int level) { return (message_mask & levelBit(level)) != 0; }

bool Zol::isDebug() { return (message_mask & kDebugMask) != 0; }

bool Zol::isDebug(int n) { return checkMessage(kDebugBase + n + 1); }

int Zol::findMessageLevel(const char* word) {
  if (!word) return -1;
  for (int level = 0; level <= kMaxLevel; level++)
    if (StrLib::iequal(word, kLevelWords[level])) return level;
  if (StrLib::iequal(word, "debug")) return kMaxLevel;
  return -1;
}

int Zol::parseMessageLevel(const char* text, int mask) {
  if (!text) return mask;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    // One word, without the blanks a user may put after a comma.
    const char* a = p;
    const char* b = end;
    while (a < b && isspace((unsigned char)*a)) a++;
    while (b > a && isspace((unsigned char)b[-1])) b--;
    char op = (a < b && (*a == '+' || *a == '-')) ? *a++ : '=';
    char word[16];
    int n = (int)(b - a);
    if (n > 0 && n < (int)sizeof word) {
      memcpy(word, a, n);
      word[n] = '\0';
      int level = findMessageLevel(word);
      if (level >= 0) {
        if (op == '=')
          mask = levelMask(level);
        else if (op == '+')
          mask |= levelBit(level);
        else
          mask ^= levelBit(level);
      }
    }
    p = *end ? end + 1 : end;
  }
  return mask;
}

// Process helpers.

void Zol::exit(Error code) { std::exit((int)code); }

double Zol::getTime() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (double)tv.tv_sec + (double)tv.tv_usec / 1e6;
}

int Zol::sleep(float seconds) {
  if (!(seconds > 0)) return 1;
  double whole = (double)seconds;
  struct timespec req;
  req.tv_sec = (time_t)whole;
  req.tv_nsec = (long)((whole - (double)req.tv_sec) * 1e6) * 1000L;
  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  return 1;
}

int Zol::pause() {
  getchar();
  return 1;
}

long Zol::getVirtMem() {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)getpid());
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char line[2048];
  size_t n = fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[n] = '\0';
  // The command name in field 2 is in parentheses and may itself hold blanks and ')': count the
  // fields from the last ')' on, which ends field 2. The size is field 23, the 21st after it.
  const char* p = strrchr(line, ')');
  if (!p) return 0;
  p++;
  for (int field = 3; field < 23; field++) {
    while (*p == ' ') p++;
    while (*p && *p != ' ') p++;
  }
  while (*p == ' ') p++;
  if (*p < '0' || *p > '9') return 0;
  return (long)strtoll(p, nullptr, 10);
}

}  // namespace ZOL
