#include "geo/Region.h"

#include <cstring>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/String.h"
#include "base/StrLib.h"
#include "base/Strings.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// The third field of a full region line: an optional sign and a digit, as a "%d" scan accepts it.
bool startsLikeInt(const char* s) {
  if (!s) return false;
  if (*s == '+' || *s == '-') s++;
  return *s >= '0' && *s <= '9';
}

}  // namespace

int Region::get(const char* file, const char* name, String& out) {
  out.clear();
  if (!file) file = "zol.reg";
  String path;
  FileTool::addPath(Zol::getDatabasePath(), file, path);
  File in;
  if (!StrLib::valid(file) || FileTool::isDir(path.get()) || !in.open(path.get(), "r")) {
    Zol::outWarning("Unable to open region file: %s\n", path.get());
    return 0;
  }
  char line[kMaxLine + 1];
  char first[kMaxName + 1];
  while (in.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    Strings words(line);
    if (words.getNum() == 0) continue;
    StrLib::copy(first, sizeof first, words.getString(0));
    if (words.getNum() < 4 || !startsLikeInt(words.getString(2))) {
      out.copy(first);
      return 1;
    }
    if (name && !StrLib::iequal(first, name)) continue;
    const char* text = words.getString(3);
    if (StrLib::length(text) > kMaxText) {
      // A cut domain text would still decode, into the wrong domain: better to say so and pass on.
      Zol::outWarning("Region %s in %s: domain text longer than %d characters, skipped\n", first, path.get(),
                      kMaxText);
      continue;
    }
    out.copy(text);
    return 1;
  }
  return 0;
}

}  // namespace ZOL
