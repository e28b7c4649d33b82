#include "base/FileLook.h"

#include <sys/stat.h>

namespace ZOL {

FileLook FileLook::of(FILE* fp) {
  FileLook look;
  struct stat st;
  if (!fp || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return look;
  look.size = int64_t(st.st_size);
  look.modified = int64_t(st.st_mtim.tv_sec);
  look.modifiedNs = int64_t(st.st_mtim.tv_nsec);
  look.changed = int64_t(st.st_ctim.tv_sec);
  look.changedNs = int64_t(st.st_ctim.tv_nsec);
  return look;
}

}  // namespace ZOL
