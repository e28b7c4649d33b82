// A preload library for the segjoin tests of a segment whose name is taken from it while it is read:
// when ZOL_TAKE_NAME holds "action:path", the first fseeko() on a stream open on the file at path
// (the reader's seek from the header to the pixels) first does the action to that file, then seeks.
// The actions:
//   remove        the name removed
//   fifo          the name removed and a FIFO made in its place
//   folder        the name removed and a folder made in its place
//   write-remove  the file written over in place (its first octet written back), then its name removed
// Before the action it waits until the coarse clock has passed the file's last change, so that the
// change the action makes gets a change time of its own on every kernel. Without the variable every
// seek passes through to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool done = false;

void takeName(FILE* fp) {
  const char* spec = getenv("ZOL_TAKE_NAME");
  if (done || !spec || !fp) return;
  const char* colon = strchr(spec, ':');
  if (!colon) return;
  const char* path = colon + 1;
  struct stat opened, named;
  if (fstat(fileno(fp), &opened) != 0 || stat(path, &named) != 0 || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino)
    return;
  done = true;
  for (int i = 0; i < 1000; i++) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > opened.st_ctim.tv_sec || (now.tv_sec == opened.st_ctim.tv_sec && now.tv_nsec > opened.st_ctim.tv_nsec))
      break;
    usleep(1000);
  }
  const size_t n = size_t(colon - spec);
  auto is = [&](const char* action) { return strlen(action) == n && strncmp(spec, action, n) == 0; };
  if (is("write-remove")) {
    int fd = ::open(path, O_RDWR);
    unsigned char first = 0;
    if (fd >= 0) {
      if (pread(fd, &first, 1, 0) == 1 && pwrite(fd, &first, 1, 0) == 1) {
      }
      close(fd);
    }
  }
  unlink(path);
  if (is("fifo")) mkfifo(path, 0644);
  if (is("folder")) mkdir(path, 0755);
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fseeko(FILE* fp, off_t offset, int whence) {
  takeName(fp);
  using SeekFn = int (*)(FILE*, off_t, int);
  static SeekFn real = next<SeekFn>("fseeko");
  return real ? real(fp, offset, whence) : -1;
}

extern "C" int fseeko64(FILE* fp, off64_t offset, int whence) {
  takeName(fp);
  using SeekFn = int (*)(FILE*, off64_t, int);
  static SeekFn real = next<SeekFn>("fseeko64");
  return real ? real(fp, offset, whence) : -1;
}
