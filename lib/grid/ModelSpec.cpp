#include "grid/ModelSpec.h"

#include <cstdio>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

constexpr const char* kTableName = "model.lup";

}  // namespace

ModelSpec::ModelSpec() { init(); }

ModelSpec::ModelSpec(const char* model) {
  init();
  set(model);
}

int ModelSpec::init() {
  name[0] = '\0';
  num = 0;
  nx = 1;
  ny = 1;
  grid = Zol::MISS;
  for (ModelSpecItem& item : items) item.init();
  return 1;
}

int ModelSpec::set(const char* model) {
  init();
  StrLib::copy(name, sizeof name, model);
  if (!StrLib::valid(model)) return 0;
  String path;
  FileTool::addPath(Zol::getDatabasePath(), kTableName, path);
  File file;
  if (!file.open(path.get(), "r")) return 0;

  char line[kLineSize];
  bool found = false;
  while (file.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    char word[kLineSize] = "";
    if (std::sscanf(line, "%159s", word) != 1 || !StrLib::equal(word, model)) continue;
    found = true;
    break;
  }
  file.close();
  if (!found) return 0;

  // The layout: "NxM" columns by rows, or one number of columns in a single row.
  int columns = 1;
  int rows = 1;
  char list[kLineSize] = "";
  int n = std::sscanf(line, "%*s %dx%d %159s", &columns, &rows, list);
  if (n < 2) {
    rows = 1;
    list[0] = '\0';
    n = std::sscanf(line, "%*s %d %159s", &columns, list);
  }
  // The entries are laid out row by row, wrapping at the column count: a count of 0 or less is no
  // layout at all.
  if (columns <= 0 || rows <= 0) {
    Zol::outWarning("ModelSpec: Bad layout for model %s: %dx%d\n", name, columns, rows);
    return 0;
  }
  nx = columns;
  ny = rows;

  Strings entries;
  int count = entries.set(list, ',');
  if (count > kMaxItems) {
    Zol::outWarning("ModelSpec: Model %s has %d entries, only the first %d are read\n", name, count,
                    kMaxItems);
    count = kMaxItems;
  }
  num = count;
  for (int i = 0; i < num; i++) {
    ModelSpecItem& item = items[i];
    item.init();
    item.x = i % nx;
    item.y = i / nx;
    item.grid = grid;
    const char* text = entries.getString(i);
    if (!text) text = "";
    // "name#236": the grid number follows the '#'; a '#' in the first place belongs to the name.
    int p = StrLib::index(text, '#');
    if (p > 0) {
      char convention[kLineSize];
      StrLib::copy(convention, sizeof convention, text);
      convention[p] = '\0';
      StrLib::copy(item.name, sizeof item.name, convention);
      item.grid = entries.getInt(i, p + 1);
    } else {
      StrLib::copy(item.name, sizeof item.name, text);
    }
  }
  return 1;
}

int ModelSpec::print() const {
  std::printf("Name: %s\n", name);
  std::printf("Size: %dx%d\n", nx, ny);
  for (int i = 0; i < num; i++)
    std::printf("  %s %d - %d,%d\n", items[i].name, items[i].grid, items[i].x, items[i].y);
  return 1;
}

}  // namespace ZOL
