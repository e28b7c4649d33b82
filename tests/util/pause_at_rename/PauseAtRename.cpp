// A preload library for the interruption tests: when ZOL_PAUSE_AT_RENAME names a file, the first
// rename() of the program writes the name being renamed into that file and waits for a signal
// instead of renaming. A program writing its output stops exactly where the finished temporary file
// exists and has not yet taken its final name, so a test can send a real signal at a known point.
// Without the variable every rename passes through to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  const char* mark = getenv("ZOL_PAUSE_AT_RENAME");
  if (mark && *mark) {
    int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      // The line end tells the test the whole name arrived.
      if (write(fd, from, strlen(from)) < 0 || write(fd, "\n", 1) < 0) {
      }
      close(fd);
    }
    for (;;) pause();
  }
  using RenameFn = int (*)(const char*, const char*);
  static RenameFn real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  return real ? real(from, to) : -1;
}
