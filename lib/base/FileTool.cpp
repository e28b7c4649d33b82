#include "base/FileTool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "base/File.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr int kUserNameMax = 19;
constexpr int kMakeDirMax = 199;

bool statPath(const char* name, struct stat& st) {
  if (!name || !*name) return false;
  String path;
  FileTool::addUserPath(name, path);
  return ::stat(path.get(), &st) == 0;
}

// Home directory of a user (the current one for an empty name), or false.
bool homeOf(const char* user, String& home) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size < 1024) size = 16384;
  std::vector<char> scratch;
  struct passwd pw;
  struct passwd* found = nullptr;
  for (int tries = 0; tries < 4; tries++, size *= 4) {
    scratch.resize((size_t)size);
    int rc = *user ? getpwnam_r(user, &pw, scratch.data(), scratch.size(), &found)
                   : getpwuid_r(getuid(), &pw, scratch.data(), scratch.size(), &found);
    if (rc != ERANGE) break;
  }
  if (!found || !found->pw_dir) return false;
  home.copy(found->pw_dir);
  return true;
}

// Element k of a ':'-list into out; an empty element is the current directory.
bool listElement(const char* list, int k, String& out) {
  const char* p = list;
  for (int i = 0; i < k; i++) {
    p = strchr(p, ':');
    if (!p) return false;
    p++;
  }
  const char* end = strchr(p, ':');
  int n = end ? (int)(end - p) : (int)strlen(p);
  if (n == 0)
    out.copy(".");
  else
    out.copy(p, n);
  return true;
}

void joinPath(const String& dir, const char* name, String& out) {
  String expanded;
  FileTool::addUserPath(dir.get(), expanded);
  out.copy(expanded);
  FileTool::addPathDelim(out);
  out.append(name);
}

}  // namespace

bool FileTool::isStdio(const char* name) {
  if (!name) return false;
  return strcmp(name, "-") == 0 || StrLib::iequal(name, "std") || StrLib::iequal(name, "stdn");
}

int FileTool::addUserPath(const char* path, String& out) {
  if (!path) {
    out.clear();
    return 1;
  }
  if (path[0] != '~') {
    out.copy(path);
    return 1;
  }
  const char* slash = strchr(path, '/');
  int n = slash ? (int)(slash - path - 1) : (int)strlen(path + 1);
  String home;
  // A name longer than a user name can be is nobody's: the path stays as it is.
  if (n <= kUserNameMax) {
    char user[kUserNameMax + 1];
    memcpy(user, path + 1, (size_t)n);
    user[n] = '\0';
    if (homeOf(user, home)) {
      if (slash) home.append(slash);
      out.copy(home);
      return 1;
    }
  }
  out.copy(path);
  return 1;
}

int FileTool::makeDir(const char* path, int) {
  if (!path) return 1;
  String full;
  addUserPath(path, full);
  char dir[kMakeDirMax + 1];
  StrLib::copy(dir, sizeof dir, full.get());
  for (char* p = dir; *p; p++)
    if (*p == '\\') *p = '/';
  for (char* p = dir + 1; *p; p++) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(dir, 0755);  // one that exists, or cannot be made, is left to the open that follows
    *p = '/';
  }
  return 1;
}

bool FileTool::exist(const char* name) {
  if (isStdio(name)) return true;
  struct stat st;
  return statPath(name, st);
}

bool FileTool::isDir(const char* name) {
  struct stat st;
  return statPath(name, st) && S_ISDIR(st.st_mode);
}

bool FileTool::isFile(const char* name) {
  struct stat st;
  return statPath(name, st) && S_ISREG(st.st_mode);
}

bool FileTool::isFifo(const char* name) {
  struct stat st;
  return statPath(name, st) && S_ISFIFO(st.st_mode);
}

bool FileTool::isDevice(const char* name) {
  struct stat st;
  return statPath(name, st) && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

int64_t FileTool::getSize(const char* name) {
  struct stat st;
  return statPath(name, st) ? (int64_t)st.st_size : -1;
}

int64_t FileTool::getModTime(const char* name) {
  struct stat st;
  return statPath(name, st) ? (int64_t)st.st_mtime : -1;
}

int FileTool::remove(const char* name) {
  if (!name || !*name) return -1;
  String path;
  addUserPath(name, path);
  return ::unlink(path.get()) == 0 ? 0 : -1;
}

bool FileTool::isFullPath(const char* name) {
  if (!name) return false;
  return strncmp(name, "http://", 7) == 0 || name[0] == '/' || name[0] == '.' || name[0] == '~';
}

int FileTool::numPath(const char* list) {
  if (!list) return 0;
  return StrLib::occurs(list, ':') + 1;
}

int FileTool::getPath(const char* list, int k, String& out) {
  if (!list || k < 0 || !listElement(list, k, out)) {
    out.clear();
    return 0;
  }
  return 1;
}

int FileTool::addPathDelim(String& s) {
  if (s.length() > 0 && s.getChar(-1) != '/') s.append('/');
  return 1;
}

namespace {

// No directory of a list applies to a missing name, a standard stream, a full path, or any name
// when the list is empty: such a name stands as the user wrote it (out, empty for a missing name)
// and there says whether it exists. Answers whether the name was such a one.
bool nameAsGiven(const char* list, const char* name, String& out, bool& there) {
  there = false;
  if (!name) {
    out.clear();
    return true;
  }
  if (!FileTool::isStdio(name) && !FileTool::isFullPath(name) && list && *list) return false;
  FileTool::addUserPath(name, out);
  there = FileTool::exist(out.get());
  return true;
}

}  // namespace

bool FileTool::addPath(const char* list, const char* name, String& out) {
  bool there = false;
  if (nameAsGiven(list, name, out, there)) return there;
  String dir;
  for (int k = 0; listElement(list, k, dir); k++) {
    joinPath(dir, name, out);
    if (exist(out.get())) return true;
  }
  return false;
}

bool FileTool::checkPath(const char* list, const char* name) {
  String out;
  return addPath(list, name, out);
}

bool FileTool::addOutPath(const char* list, const char* name, String& out) {
  bool there = false;
  if (nameAsGiven(list, name, out, there)) return there;
  String dir;
  for (int k = 0; listElement(list, k, dir); k++) {
    joinPath(dir, name, out);
    String expanded;
    addUserPath(dir.get(), expanded);
    if (isDir(expanded.get())) break;
  }
  return exist(out.get());
}

// ---------------------------------------------------------------------------------------------
// Names found inside data files

int FileTool::resolveDataName(const char* dataFile, const char* word, String& out) {
  out.clear();
  if (!word || !*word) return 0;
  bool refused = word[0] == '|' || word[0] == '~' || word[0] == '/' || isStdio(word);
  // A ".." component anywhere could climb out of the data file's directory.
  for (const char* p = word; !refused && *p;) {
    const char* end = strchr(p, '/');
    size_t n = end ? size_t(end - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') refused = true;
    p = end ? end + 1 : p + n;
  }
  if (refused) {
    Zol::outWarning("Refused external file name: %s\n", word);
    return 0;
  }
  int slash = StrLib::lastIndex(dataFile, '/');
  if (slash >= 0) out.copy(dataFile, slash + 1);
  out.append(word);
  return 1;
}

}  // namespace ZOL
