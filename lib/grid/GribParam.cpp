#include "grid/GribParam.h"

#include <cstdint>
#include <cstdio>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "grid/VarName.h"

namespace ZOL {

namespace {

// Fields of a full line; the long name, the rest of the line, may be empty.
constexpr int kVer1Fields = 6;       // edition centre table parameter abbreviation units
constexpr int kVer1ShortFields = 5;  // edition centre parameter abbreviation units
constexpr int kVer2Fields = 6;       // centre discipline category parameter abbreviation units

enum class Line { Row, Skip, Short };

bool isBlank(const char* line) {
  for (const char* p = line; *p; p++)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  return true;
}

// One line of "grib_var.lup" into a cleared row. The short form leaves out the table version: it is
// the form when the fourth word is no number. A line with four numbers is in the long form whatever
// follows, so a long line that lost its abbreviation is a short line, never a short-form row.
Line readVer1(const char* line, GribParam& row) {
  row.init();
  if (line[0] == '#' || isBlank(line)) return Line::Skip;
  int n = std::sscanf(line, "%d %d %d %d %19s %29s %79[^\n]", &row.ver, &row.src, &row.table, &row.param,
                      row.name, row.units, row.lname);
  if (n >= kVer1Fields) return Line::Row;
  if (n >= 4) return Line::Short;
  row.init();
  row.table = 0;
  n = std::sscanf(line, "%d %d %d %19s %29s %79[^\n]", &row.ver, &row.src, &row.param, row.name, row.units,
                  row.lname);
  return n >= kVer1ShortFields ? Line::Row : Line::Short;
}

Line readVer2(const char* line, GribParam& row) {
  row.init();
  if (line[0] == '#' || isBlank(line)) return Line::Skip;
  int n = std::sscanf(line, "%d %d %d %d %19s %29s %79[^\n]", &row.src, &row.disc, &row.cat, &row.param,
                      row.name, row.units, row.lname);
  return n >= kVer2Fields ? Line::Row : Line::Short;
}

bool matchesVer1(const GribParam& row, int ver, int src, int table, int param) {
  return row.ver == ver && (row.src == src || row.src == 0 || src == 0) &&
         (row.table == table || row.table == 0 || table == 0) && row.param == param;
}

bool matchesVer2(const GribParam& row, int src, int disc, int cat, int param) {
  return (row.src == 0 || row.src == src) && row.disc == disc && row.cat == cat && row.param == param;
}

// The first row of the table that the match accepts; the row's index from "variable.lup". 1 found,
// 0 not in the table, -1 the table cannot be read (warned of the first time, and tried no more while
// it stays so: a table that cannot answer would otherwise be read, and warned of, per parameter).
template <typename Read, typename Match>
int searchTable(const char* table, Read read, Match match, GribParam& result) {
  String path;
  File file;
  LookupTable::Open opened = LookupTable::open(table, file, path);
  if (opened != LookupTable::OPENED) {
    if (opened == LookupTable::REFUSED && FileTool::exist(path.get()))
      Zol::outWarning("GribParam: Unable to open file: %s: %s\n", path.get(), LookupTable::reason(path.get()).c_str());
    else if (opened == LookupTable::REFUSED)
      Zol::outWarning("GribParam: Unable to open file: %s\n", path.get());
    return -1;
  }
  char line[GribParam::kLineSize];
  GribParam row;
  int found = 0;
  while (file.readLine(line, sizeof line) > 0) {
    Line kind = read(line, row);
    if (kind == Line::Skip) continue;
    if (kind == Line::Short) {
      StrLib::trimWS(line);
      Zol::outWarning("GribParam: Line with too few fields in %s: %s\n", path.get(), line);
      continue;
    }
    if (!match(row)) continue;
    VarName names;
    row.ind = names.get(row.name);
    result = row;
    found = 1;
    break;
  }
  if (file.isEndless()) found = -1;
  LookupTable::close(path.get(), file);
  return found;
}

}  // namespace

int GribParam::init() {
  ind = Zol::MISS;
  ver = Zol::MISS;
  src = Zol::MISS;
  table = Zol::MISS;
  disc = Zol::MISS;
  cat = Zol::MISS;
  param = Zol::MISS;
  name[0] = '\0';
  units[0] = '\0';
  lname[0] = '\0';
  cnt = 0;
  return 1;
}

int GribParam::print() const {
  std::printf("GribParam ind: %d - src: %d disc: %d cat: %d param: %d - %s %s %s\n", ind, src, disc, cat,
              param, name, units, lname);
  return 1;
}

// Taken in 64 bits and wrapped, so numbers beyond their octet ranges never overflow.
int GribParam::packIndex(int a, int b, int c) {
  int64_t v = int64_t(a) * 1000000 + int64_t(b) * 1000 + int64_t(c);
  return int(uint32_t(uint64_t(v)));
}

bool GribParam::isVer1(int wantVer, int wantSrc, int wantTable, int wantParam) const {
  return ver == wantVer && (src == 0 || src == wantSrc) && (table == 0 || table == wantTable) &&
         param == wantParam;
}

bool GribParam::isVer2(int wantSrc, int wantDisc, int wantCat, int wantParam) const {
  return matchesVer2(*this, wantSrc, wantDisc, wantCat, wantParam);
}

GribParam GribParam::getVer1Param(int ver, int src, int table, int param, bool* matched) {
  GribParam result;
  Zol::outDebug(5, "getVer1Param %d %d %d %d\n", ver, src, table, param);
  int found = searchTable(
      kVer1Table, readVer1, [&](const GribParam& row) { return matchesVer1(row, ver, src, table, param); },
      result);
  if (matched) *matched = found > 0;
  if (result.ind == Zol::MISS || result.ind == -1) {
    // The table's own warning stands for every parameter it cannot name.
    if (found >= 0) Zol::outWarning("No GRIB1 lookup for var: %d %d %d %d\n", ver, src, table, param);
    result.ind = packIndex(src, table, param);
  }
  return result;
}

GribParam GribParam::getVer2Param(int src, int disc, int cat, int param, bool* matched) {
  GribParam result;
  Zol::outDebug(5, "getVer2Param %d %d %d %d\n", src, disc, cat, param);
  int found = searchTable(
      kVer2Table, readVer2, [&](const GribParam& row) { return matchesVer2(row, src, disc, cat, param); },
      result);
  if (matched) *matched = found > 0;
  if (result.ind == Zol::MISS || result.ind == -1) {
    if (found >= 0) Zol::outWarning("No GRIB2 lookup for var: %d %d %d %d\n", src, disc, cat, param);
    result.ind = packIndex(disc, cat, param);
  }
  return result;
}

}  // namespace ZOL
