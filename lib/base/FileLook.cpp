/*
 * Fills a look from a single stat call, on a stream or a name, through one shared conversion.
 */
#include "base/FileLook.h"

#include <sys/stat.h>

namespace ZOL {

FileLook FileLook::ofStatus(const struct stat& st) {
  FileLook look;
  // Size stays -1, so known() is false, while an empty regular file gives 0 and is known.
  if (!S_ISREG(st.st_mode)) return look;
  look.size = int64_t(st.st_size);
  look.device = uint64_t(st.st_dev);
  look.inode = uint64_t(st.st_ino);
  look.modified = int64_t(st.st_mtim.tv_sec);
  look.modifiedNs = int64_t(st.st_mtim.tv_nsec);
  look.changed = int64_t(st.st_ctim.tv_sec);
  look.changedNs = int64_t(st.st_ctim.tv_nsec);
  return look;
}

FileLook FileLook::of(FILE* fp) {
  struct stat st;
  // The null test comes first because fileno needs a stream.
  if (!fp || fstat(fileno(fp), &st) != 0) return FileLook();
  return ofStatus(st);
}

FileLook FileLook::ofName(const char* name) {
  struct stat st;
  if (!name || stat(name, &st) != 0) return FileLook();
  return ofStatus(st);
}

}  // namespace ZOL
