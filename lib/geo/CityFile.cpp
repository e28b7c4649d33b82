#include "geo/CityFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Const.h"
#include "base/FileTool.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "geo/CityData.h"

namespace ZOL {

CityFile::CityFile() : num(0), opened(false), line_no(0) {}

CityFile::CityFile(const char* name) : num(0), opened(false), line_no(0) { open(name, 0); }

CityFile::CityFile(const char* name, int mode) : num(0), opened(false), line_no(0) { open(name, mode); }

CityFile::~CityFile() { close(); }

int CityFile::open(const char* name, int mode) {
  close();
  num = 0;
  opened = false;
  line_no = 0;
  const char* how;
  if (mode == 0) {
    how = "r";
  } else if (mode == 1) {
    how = "w";
  } else {
    return 0;
  }
  if (!name) return 0;
  // A station database is read as a regular file only: a FIFO would keep its reader waiting for a
  // writer, a device may never end, and a folder reads as a database without stations. The refusal
  // does not wait.
  if (!(mode == 0 ? file.openRegular(name) : file.open(name, how))) return 0;
  opened = true;
  int64_t size = FileTool::getSize(name);
  num = size > 0 ? int(size / kLineBytes) : 0;
  return 1;
}

int CityFile::rewind() {
  file.rewind();
  line_no = 0;
  return 1;
}

int CityFile::close() {
  if (file.isOpen()) file.close();
  opened = false;
  return 1;
}

// The station line's layout, as the scan reads it: exactly 15 characters of name (blanks included),
// then blank-separated state, region and identifier, one separator character, the "mos" flag (which
// may be a blank), the priority with the "ua" flag right behind it, then latitude, longitude,
// elevation, WMO number and the trailing number. Every text item carries its field width.
int CityFile::scanLine(const char* line, CityData& d) {
  if (!line) return 0;
  char name[16] = {0};
  char state[3] = {0};
  char region[3] = {0};
  char id[10] = {0};
  char mos = '\0';
  char ua = '\0';
  int prior = 0;
  float lat = 0;
  float lon = 0;
  float el = 0;
  long wmo = 0;
  int num = 0;
  int n = sscanf(line, "%15c %2s %2s %9s%*c%c%d%c %f %f %f %ld %d", name, state, region, id, &mos, &prior, &ua,
                 &lat, &lon, &el, &wmo, &num);
  if (n < kMinItems) return 0;
  // A position that is not a number would travel into every transform as a valid one.
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(el)) return 0;
  name[15] = '\0';
  StrLib::copy(d.name, sizeof d.name, name);
  StrLib::trimWS(d.name);
  StrLib::copy(d.state, sizeof d.state, state);
  StrLib::copy(d.region, sizeof d.region, region);
  StrLib::copy(d.id, sizeof d.id, id);
  d.mos = mos;
  d.prior = prior;
  d.ua = ua;
  d.lat = lat;
  d.lon = lon;
  d.el = el > CityData::kHighestElev ? float(Const::MISS) : el;
  d.wmo = wmo;
  if (n > kMinItems) d.num = num;
  return 1;
}

int CityFile::read(CityData& d) {
  if (!opened || !file.isOpen()) return 0;
  char line[kMaxLine + 1];
  while (file.readLine(line, sizeof line) > 0) {
    line_no++;
    if (scanLine(line, d)) return 1;
    // A blank line is no station and no damage either; anything else is worth a word.
    if (strspn(line, " \t\r\n") == strlen(line)) continue;
    StrLib::trimWS(line);
    Zol::outWarning("CityFile::read: bad station line %d skipped: %s\n", line_no, line);
  }
  return 0;
}

}  // namespace ZOL
