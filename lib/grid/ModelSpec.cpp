#include "grid/ModelSpec.h"

#include <cctype>
#include <cstdio>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Tools.h"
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
  File file;
  if (LookupTable::open(kTableName, file, path) != LookupTable::OPENED) return 0;

  char line[kLineSize];
  bool found = false;
  while (file.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    char word[kLineSize] = "";
    if (std::sscanf(line, "%159s", word) != 1 || !StrLib::equal(word, model)) continue;
    found = true;
    break;
  }
  LookupTable::close(path.get(), file);
  if (!found) return 0;

  // The layout after the model's name: "NxM" columns by rows, or one number of columns in a single
  // row; the list follows it. A number beyond the integer range is refused, not wrapped into a
  // believable layout.
  const char* layout = line;
  while (isspace((unsigned char)*layout)) layout++;
  while (*layout && !isspace((unsigned char)*layout)) layout++;
  while (isspace((unsigned char)*layout)) layout++;
  int columns = 1;
  int rows = 1;
  char list[kLineSize] = "";
  const char* afterColumns = layout;
  const char* afterRows = layout;
  int r = StrLib::scanInt(layout, columns, &afterColumns);
  int rowsRead = 0;
  if (r > 0 && *afterColumns == 'x') rowsRead = StrLib::scanInt(afterColumns + 1, rows, &afterRows);
  if (rowsRead > 0)
    std::sscanf(afterRows, "%159s", list);
  else if (r > 0)
    std::sscanf(afterColumns, "%159s", list);
  if (rowsRead <= 0) rows = 1;
  // The entries are laid out row by row, wrapping at the column count: a count of 0 or less is no
  // layout at all. The message quotes the layout as the table has it.
  if (r < 0 || rowsRead < 0 || columns <= 0 || rows <= 0) {
    int length = 0;
    while (layout[length] && !isspace((unsigned char)layout[length])) length++;
    Zol::outWarning("ModelSpec: Bad layout for model %s: %.*s\n", name, length, layout);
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
      int number = Zol::MISS;
      if (Tools::isInt(text + p + 1) && StrLib::scanInt(text + p + 1, number) < 0) {
        Zol::outWarning("ModelSpec: Grid number out of range for model %s: %s\n", name, text);
        init();
        StrLib::copy(name, sizeof name, model);
        return 0;
      }
      item.grid = number;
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
