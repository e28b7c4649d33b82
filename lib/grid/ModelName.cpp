#include "grid/ModelName.h"

#include <cstdio>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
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
  unopened = false;
  nmissed = 0;
  nextMissed = 0;
  return 1;
}

bool ModelName::isMissed(int wantSrc, int wantMod) const {
  for (int i = 0; i < nmissed; i++)
    if (missedSrc[i] == wantSrc && missedMod[i] == wantMod) return true;
  return false;
}

void ModelName::addMissed(int missSrc, int missMod) {
  int slot = nextMissed;
  nextMissed = (nextMissed + 1) % kMaxMissed;
  if (nmissed < kMaxMissed) nmissed++;
  missedSrc[slot] = missSrc;
  missedMod[slot] = missMod;
}

const char* ModelName::get(int wantSrc, int wantMod) {
  if (wantMod == mod && wantSrc == src) return name;
  if (unopened || isMissed(wantSrc, wantMod)) return "";
  String path;
  File file;
  LookupTable::Open opened = LookupTable::open(kTableName, file, path);
  if (opened != LookupTable::OPENED) {
    if (opened == LookupTable::REFUSED && FileTool::exist(path.get()))
      Zol::outWarning("ModelName: Unable to open file: %s: %s\n", path.get(), LookupTable::reason(path.get()).c_str());
    else if (opened == LookupTable::REFUSED)
      Zol::outWarning("ModelName: Unable to open file: %s\n", path.get());
    unopened = true;
    return "";
  }
  char line[kLineSize];
  while (file.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    // The table ends at its first empty line: what follows is not read.
    if (isBlankLine(line)) break;
    // "centre:model name", or "model name" for the short form. A number beyond the integer range
    // must not wrap into another model's: the line is passed over with a warning.
    int lineSrc = Zol::MISS;
    int lineMod = Zol::MISS;
    char lineName[kNameSize] = "";
    const char* rest = line;
    int first = StrLib::scanInt(line, lineSrc, &rest);
    int second = 0;
    if (first > 0 && *rest == ':') {
      const char* afterModel = rest;
      second = StrLib::scanInt(rest + 1, lineMod, &afterModel);
      if (second != 0) rest = afterModel;
    }
    if (first < 0 || second < 0) {
      Zol::outWarning("ModelName: number out of range in %s: %s\n", path.get(), line);
      continue;
    }
    if (first > 0 && second == 0) {
      lineMod = lineSrc;
      lineSrc = kShortFormCentre;
    }
    // A line that does not start with a number, or that names no model, is passed over.
    if (first == 0 || std::sscanf(rest, " %19[^\n]", lineName) != 1) continue;
    StrLib::trimWS(lineName);
    if (lineMod != wantMod || lineSrc != wantSrc) continue;
    StrLib::copy(name, sizeof name, lineName);
    mod = lineMod;
    src = lineSrc;
    LookupTable::close(path.get(), file);
    return name;
  }
  // A table that ran without a line end answers nothing more for any pair.
  unopened = file.isEndless();
  LookupTable::close(path.get(), file);
  if (!unopened) addMissed(wantSrc, wantMod);
  return "";
}

int ModelName::get(int wantSrc, int wantMod, String& out) {
  out.set(get(wantSrc, wantMod));
  return 1;
}

}  // namespace ZOL
