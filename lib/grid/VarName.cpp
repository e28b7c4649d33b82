#include "grid/VarName.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "grid/Variable.h"

namespace ZOL {

namespace {

constexpr int kMaxLine = 119;   // characters of one line of the table
constexpr int kMaxCodes = 29;   // characters of the codes word
constexpr int kMaxUnits = 20;   // characters of the units of a label

// The codes word: up to five integers joined by commas, read in order until one does not parse.
// False when an integer does not fit 32 bits.
bool readCodes(const char* word, int* ind) {
  const char* p = word;
  for (int i = 0; i < VarNameItem::num_ind; i++) {
    if (i > 0) {
      if (*p != ',') break;
      p++;
    }
    char* e = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &e, 10);
    if (e == p) break;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    ind[i] = (int)v;
    p = e;
  }
  return true;
}

// One line of the table into item: 1 read, 0 nothing to read (a blank line), -1 refused (a codes word
// or an abbreviation longer than its field, or a code beyond 32 bits).
int readRow(const char* line, VarNameItem& item) {
  item.init();
  const char* p = line;
  while (std::isspace((unsigned char)*p)) p++;
  if (!*p) return 0;
  const char* w = p;
  while (*p && !std::isspace((unsigned char)*p)) p++;
  if (p - w > kMaxCodes) return -1;
  char codes[kMaxCodes + 1];
  std::memcpy(codes, w, p - w);
  codes[p - w] = 0;
  if (!readCodes(codes, item.ind)) return -1;

  while (std::isspace((unsigned char)*p)) p++;
  w = p;
  while (*p && !std::isspace((unsigned char)*p)) p++;
  if (p - w >= VarNameItem::abbr_len) return -1;
  std::memcpy(item.abbr, w, p - w);
  item.abbr[p - w] = 0;

  while (std::isspace((unsigned char)*p)) p++;
  StrLib::copy(item.name, VarNameItem::name_len, p);
  StrLib::trimWS(item.name);
  return 1;
}

// The table opened for reading; a warning the first time it cannot be (the reason too when the
// table is there), nothing more while it stays unreadable.
bool openTable(File& in, String& path) {
  LookupTable::Open opened = LookupTable::open(VarName::kFileName, in, path);
  if (opened == LookupTable::OPENED) return true;
  if (opened == LookupTable::REFUSED) {
    if (FileTool::exist(path.get()))
      Zol::outWarning("VarName: Unable to open file: %s: %s\n", path.get(), LookupTable::reason(path.get()).c_str());
    else
      Zol::outWarning("VarName: Unable to open file: %s\n", path.get());
  }
  return false;
}

// The next row of the table that can be read: 1, or 0 at the end. Comments and blank lines are
// passed over, and a refused line is named and passed over, so no line hides the lines after it.
int nextRow(File& in, VarNameItem& item) {
  char line[kMaxLine + 1];
  while (in.readLine(line, sizeof line) > 0) {
    if (line[0] == '#') continue;
    int r = readRow(line, item);
    if (r > 0) return 1;
    if (r < 0) {
      StrLib::trimWS(line);
      Zol::outWarning("VarName: line refused in %s: %s\n", VarName::kFileName, line);
    }
  }
  item.init();
  return 0;
}

}  // namespace

VarName::VarName() : cur_num(0) {}

int VarName::init() {
  cur_num = 0;
  return 1;
}

VarNameItem VarName::searchFile(const char* abbr) {
  VarNameItem item;
  if (!StrLib::valid(abbr)) return item;
  File in;
  String path;
  if (!openTable(in, path)) return item;
  while (nextRow(in, item))
    if (StrLib::equal(item.abbr, abbr)) return item;
  LookupTable::close(path.get(), in);
  item.init();
  return item;
}

int VarName::searchFile(int ind, const char* abbr) {
  File in;
  String path;
  if (!openTable(in, path)) return -1;
  bool byAbbr = StrLib::valid(abbr);
  // The row that receives the line: the first empty one, else the least recently used. The line is
  // read aside and only a match takes the row, so a failed search leaves every row as it was.
  int row = 0;
  for (int i = 0; i < max_vname; i++) {
    if (vname[i].num == Const::MISS) {
      row = i;
      break;
    }
    if (vname[i].num < vname[row].num) row = i;
  }
  VarNameItem item;
  while (nextRow(in, item)) {
    bool match = byAbbr ? StrLib::equal(item.abbr, abbr) : item.ind[0] == ind;
    if (match) {
      vname[row] = item;
      return use(row);
    }
  }
  LookupTable::close(path.get(), in);
  return -1;
}

int VarName::makeLabel(const char* abbr, const char* units, String& out) {
  VarNameItem item = searchFile(abbr);
  out.copy(item.name);
  if (StrLib::valid(units)) {
    char u[kMaxUnits + 1];
    StrLib::copy(u, sizeof u, units);
    out.append(" [");
    out.append(u);
    out.append("]");
  }
  return 1;
}

int VarName::use(int row) {
  if (cur_num == INT_MAX) {
    // The clock ran out: the rows in use are numbered again by their order of use.
    int rank[max_vname];
    int used = 0;
    for (int i = 0; i < max_vname; i++) {
      rank[i] = 0;
      if (vname[i].num == Const::MISS) continue;
      used++;
      for (int j = 0; j < max_vname; j++)
        if (vname[j].num != Const::MISS && vname[j].num < vname[i].num) rank[i]++;
    }
    for (int i = 0; i < max_vname; i++)
      if (vname[i].num != Const::MISS) vname[i].num = rank[i];
    cur_num = used;
  }
  vname[row].num = cur_num++;
  return row;
}

int VarName::findInd(int ind) const {
  for (int i = 0; i < max_vname; i++)
    if (vname[i].num != Const::MISS && vname[i].ind[0] == ind) return i;
  return -1;
}

int VarName::findAbbr(const char* abbr, bool anyCase) const {
  for (int i = 0; i < max_vname; i++) {
    if (vname[i].num == Const::MISS) continue;
    if (anyCase ? StrLib::iequal(vname[i].abbr, abbr) : StrLib::equal(vname[i].abbr, abbr)) return i;
  }
  return -1;
}

int VarName::lookInd(int ind) {
  int r = findInd(ind);
  if (r >= 0) return use(r);
  return searchFile(ind, "");
}

int VarName::lookAbbr(const char* abbr, bool anyCase) {
  if (!StrLib::valid(abbr)) return -1;
  int r = findAbbr(abbr, anyCase);
  if (r >= 0) return use(r);
  return searchFile(Const::MISS, abbr);
}

String VarName::get(int ind) {
  int r = lookInd(ind);
  return String(r >= 0 ? vname[r].abbr : "");
}

String VarName::getAbbr(int ind) { return get(ind); }

int VarName::get(int ind, String& out) {
  out.copy(get(ind));
  return out.valid() ? 1 : 0;
}

int VarName::get(const char* abbr) {
  int r = lookAbbr(abbr, true);
  return r >= 0 ? vname[r].ind[0] : -1;
}

int VarName::get(int ind, VarNameItem& item) {
  item.init();
  int r = lookInd(ind);
  if (r < 0) return 0;
  item = vname[r];
  return 1;
}

int VarName::get(const char* abbr, VarNameItem& item) {
  item.init();
  int r = lookAbbr(abbr, false);
  if (r < 0) {
    item.setAbbr(abbr);
    return 0;
  }
  item = vname[r];
  return 1;
}

int VarName::get(const char* abbr, Variable& var) {
  var.init();
  int r = lookAbbr(abbr, false);
  if (r < 0) {
    var.setAbbr(abbr);
    return 0;
  }
  var.ind = vname[r].ind[0];
  var.setAbbr(vname[r].abbr);
  var.setName(vname[r].name);
  return 1;
}

int VarName::get(int ind, Variable& var) {
  var.init();
  int r = lookInd(ind);
  if (r < 0) return 0;
  var.ind = vname[r].ind[0];
  var.setAbbr(vname[r].abbr);
  var.setName(vname[r].name);
  return 1;
}

int VarName::print() const {
  for (int i = 0; i < max_vname; i++)
    if (vname[i].num != Const::MISS) {
      std::printf("%d %d ", i, vname[i].num);
      vname[i].print();
    }
  return 1;
}

}  // namespace ZOL
