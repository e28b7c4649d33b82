#include "grid/ModelName.h"

#include <cstdio>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr const char* kTableName = "mod_name.lup";

bool isBlankLine(const char* line) {
  for (const char* p = line; *p; p++)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' && *p != '\v') return false;
  return true;
}

}  // namespace

ModelName::ModelName() { init(); }

int ModelName::init() {
  src = Zol::MISS;
  mod = Zol::MISS;
  name[0] = '\0';
  return 1;
}

const char* ModelName::get(int wantSrc, int wantMod) {
  if (wantMod == mod && wantSrc == src) return name;
  String path;
  FileTool::addPath(Zol::getDatabasePath(), kTableName, path);
  File file;
  if (!file.open(path.get(), "r")) {
    Zol::outWarning("ModelName: Unable to open file: %s\n", path.get());
    return "";
  }
  char line[kLineSize];
  while (file.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    // The table ends at its first empty line: what follows is not read.
    if (isBlankLine(line)) break;
    int lineSrc = Zol::MISS;
    int lineMod = Zol::MISS;
    char lineName[kNameSize] = "";
    int n = std::sscanf(line, "%d:%d %19[^\n]", &lineSrc, &lineMod, lineName);
    if (n == 1) {
      lineSrc = kShortFormCentre;
      lineName[0] = '\0';
      n = 1 + std::sscanf(line, "%d %19[^\n]", &lineMod, lineName);
    }
    // A line that does not start with a number, or that names no model, is passed over.
    if (n < 3) continue;
    StrLib::trimWS(lineName);
    if (lineMod != wantMod || lineSrc != wantSrc) continue;
    StrLib::copy(name, sizeof name, lineName);
    mod = lineMod;
    src = lineSrc;
    file.close();
    return name;
  }
  file.close();
  return "";
}

int ModelName::get(int wantSrc, int wantMod, String& out) {
  out.set(get(wantSrc, wantMod));
  return 1;
}

}  // namespace ZOL
