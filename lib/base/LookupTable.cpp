#include "base/LookupTable.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// What stands at a path: an entry's identity, type, size and modification time, or nothing.
struct Stand {
  bool there = false;
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t type = 0;
  off_t size = 0;
  long long mtimeSec = 0;
  long long mtimeNsec = 0;

  bool operator==(const Stand& o) const {
    if (there != o.there) return false;
    if (!there) return true;
    return dev == o.dev && ino == o.ino && type == o.type && size == o.size && mtimeSec == o.mtimeSec &&
           mtimeNsec == o.mtimeNsec;
  }
};

Stand standAt(const char* path) {
  Stand s;
  String expanded;
  FileTool::addUserPath(path, expanded);
  struct stat st;
  if (::stat(expanded.get(), &st) != 0) return s;
  s.there = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.type = st.st_mode & S_IFMT;
  s.size = st.st_size;
  s.mtimeSec = (long long)st.st_mtim.tv_sec;
  s.mtimeNsec = (long long)st.st_mtim.tv_nsec;
  return s;
}

struct Known {
  std::string path;
  Stand stand;
  std::string why;
};

std::mutex guard;
std::vector<Known>& known() {
  static std::vector<Known> list;
  return list;
}

// The entry for path whatever stands there, or null.
Known* entryFor(const std::string& path) {
  for (Known& k : known())
    if (k.path == path) return &k;
  return nullptr;
}

void remember(const std::string& path, const Stand& stand, const std::string& why) {
  Known* k = entryFor(path);
  if (k == nullptr) {
    std::vector<Known>& list = known();
    if ((int)list.size() >= LookupTable::kMaxKnown) list.erase(list.begin());
    list.push_back(Known());
    k = &list.back();
    k->path = path;
  }
  k->stand = stand;
  k->why = why;
}

}  // namespace

LookupTable::Open LookupTable::open(const char* table, File& file, String& path) {
  FileTool::addPath(Zol::getDatabasePath(), table, path);
  return openPath(path.get(), file);
}

LookupTable::Open LookupTable::openPath(const char* path, File& file) {
  file.close();
  if (path == nullptr || !*path) return REFUSED;
  Stand now = standAt(path);
  {
    std::lock_guard<std::mutex> lock(guard);
    Known* k = entryFor(path);
    if (k != nullptr && k->stand == now) return KNOWN;
  }
  errno = 0;
  if (file.openRegular(path)) return OPENED;
  std::string why = file.openFailure(errno);
  std::lock_guard<std::mutex> lock(guard);
  remember(path, now, why);
  return REFUSED;
}

void LookupTable::close(const char* path, File& file) {
  bool endless = file.isEndless();
  file.close();
  if (!endless || path == nullptr) return;
  std::string why = "no line end within " + std::to_string(File::kMaxLineRun) + " characters";
  Stand now = standAt(path);
  std::lock_guard<std::mutex> lock(guard);
  remember(path, now, why);
}

std::string LookupTable::reason(const char* path) {
  if (path == nullptr) return std::string();
  Stand now = standAt(path);
  std::lock_guard<std::mutex> lock(guard);
  Known* k = entryFor(path);
  return k != nullptr && k->stand == now ? k->why : std::string();
}

void LookupTable::forget() {
  std::lock_guard<std::mutex> lock(guard);
  known().clear();
}

}  // namespace ZOL
