#include "mask/RadMask.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Calc.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/LookupTable.h"
#include "base/NameConv.h"
#include "base/Resrc.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "grid/GribFile.h"
#include "grid/GribParam.h"
#include "grid/GridMath.h"
#include "grid/GridSpec.h"
#include "grid/ModelSpec.h"
#include "grid/Unit.h"
#include "grid/VarName.h"

namespace ZOL {

namespace {

// The six wanted fields in the order a field is compared against them.
struct Wanted {
  const char* text;   // selector
  const char* name;   // short name in messages
  bool temperature;   // converted to degrees Celsius before the remap
};

const Wanted kWanted[RadMask::kFields] = {
    {"1hr:2m_ag:temp", "Tsfc", true},
    {"1hr:2m_ag:rhum", "Rsfc", false},
    {"1hr:150-180mb_ag:temp", "T150", true},
    {"1hr:150-180mb_ag:rhum", "R150", false},
    {"1hr:60-90mb_ag:temp", "T60", true},
    {"1hr:0-30mb_ag:temp", "T0", true},
};

constexpr const char* kMaskInfo = "Winter Precip Mask";
constexpr int kMaxClass = 6;
constexpr int kMaxFreshHours = 3;  // a run this many hours old or younger supplies the field valid now
constexpr int kMaxIdlePeeks = 1000;  // answers in a row that describe nothing at one place

constexpr const char* kModelTable = "model.lup";

// The time specification that names only the first file of spec's latest-file search (its count
// set to one), or false when spec searches for nothing ('@' and a name, a plain time).
bool firstOfSearch(const char* spec, String& out) {
  const char* s = spec != nullptr ? spec : "la";
  const char* at = s + (*s == '>' ? 1 : 0);
  if (*at == '@') return false;
  while (*at && *at != 'l' && *at != 'L') at++;
  if (!*at) return false;
  at++;
  if (*at == 'a' || *at == 'A') at++;
  out.copy(s, int(at - s));
  out.append("#1");
  if (*at == '#' && std::isdigit(static_cast<unsigned char>(at[1]))) {
    at++;
    while (std::isdigit(static_cast<unsigned char>(*at))) at++;
  }
  out.append(at);
  return true;
}

// printf-style text of any length.
__attribute__((format(printf, 1, 2))) std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(size_t(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize(size_t(n));
  }
  va_end(again);
  return out;
}

// A file's date as the cause lines give it.
void appendDate(std::string& out, const Date& d) {
  String text;
  d.toText("%Y-%m-%d %H:%M", text);
  out += formatted(" (%s)", text.get());
}

// The selector text of wanted field k for forecast hour h: the table's text with the hour put in
// place of its own, as the field is looked for and as the causes name it.
std::string selectorText(int k, int h) {
  const char* rest = std::strchr(kWanted[k].text, ':');
  return formatted("%dhr%s", h, rest != nullptr ? rest : "");
}

// The cause for a file that is there but cannot be read (no rights, a folder, not a regular file,
// or a table whose reading gave up on a line without end), with the reason; empty when it reads.
// The file is opened without waiting, so a FIFO is told of, not waited on.
std::string unreadable(const char* path) {
  std::string known = LookupTable::reason(path);
  if (!known.empty()) return formatted("%s cannot be read: %s", path, known.c_str());
  File file;
  errno = 0;
  if (file.openRegular(path)) return std::string();
  int err = errno;
  return formatted("%s cannot be read: %s", path, file.openFailure(err));
}

// The cause for a table of the database path that is not there or cannot be read; empty when it
// reads. A table that is not there is told with the path it was looked for in and what set that
// path (the -fp option, the environment variable zolfpath, a resource file), since a path naming no
// folder, or the wrong one, leaves every table missing at once.
std::string tableFault(const char* table) {
  const char* list = Zol::getDatabasePath();
  String path;
  if (FileTool::addPath(list, table, path)) return unreadable(path.get());
  if (!*list) return formatted("%s is not in the current folder, and no database path is set (-fp, zolfpath)", table);
  std::string out = formatted("%s is not in the database path \"%s\"", table, list);
  const char* given = Zol::getResrc("file_path");
  if (given != nullptr && StrLib::equal(given, list)) {
    const char* env = std::getenv("zolfpath");
    switch (Zol::getResrcType("file_path")) {
      case Resrc::kCommand:
        out += " (from -fp)";
        break;
      case Resrc::kEnv:
        out += env != nullptr && StrLib::equal(env, list) ? " (from zolfpath)" : " (from the environment)";
        break;
      case Resrc::kFile:
        out += " (from a resource file)";
        break;
      default:
        break;
    }
  }
  bool folder = false;
  for (int k = 0; k < FileTool::numPath(list) && !folder; k++) {
    String dir;
    FileTool::getPath(list, k, dir);
    String expanded;
    FileTool::addUserPath(dir.get(), expanded);
    folder = FileTool::isDir(expanded.get());
  }
  if (!folder) out += ", which names no folder";
  return out;
}

}  // namespace

RadMask::RadMask() : fhour(Const::MISS), hour(Const::MISS), use_hdr(true) {
  model[0] = '\0';
  init();
}

RadMask::~RadMask() = default;

int RadMask::init() {
  StrLib::copy(model, kModelSize, "ruc");
  fhour = Const::MISS;
  use_hdr = true;
  return 1;
}

int RadMask::setModel(const char* name) {
  StrLib::copy(model, kModelSize, name != nullptr ? name : "");
  return 1;
}

int RadMask::setForeHour(int h) {
  fhour = h;
  return 1;
}

int RadMask::useHdrFile(bool b) {
  use_hdr = b;
  return 1;
}

int RadMask::setDomain(const Domain& d) {
  domain = d;
  return 1;
}

int RadMask::setDomain(const DomainVal& d) {
  domain.set(d);
  return 1;
}

int RadMask::getDate(Date& d) const {
  d = fdate;
  return 1;
}

const char* RadMask::fieldName(int k) { return k >= 0 && k < kFields ? kWanted[k].name : ""; }

Grid* RadMask::target(int k) {
  switch (k) {
    case 0: return &gtsfc;
    case 1: return &grsfc;
    case 2: return &gt150;
    case 3: return &gr150;
    case 4: return &gt60;
    case 5: return &gt0;
    default: return nullptr;
  }
}

bool RadMask::isStalled(int64_t idle, int64_t hdrOctets) {
  // Through a header file each answer took one of its lines, and a line is at least its newline:
  // the file's octets bound the answers that can have made progress.
  int64_t limit = hdrOctets >= kMaxIdlePeeks ? hdrOctets + 1 : kMaxIdlePeeks;
  return idle >= limit;
}

int RadMask::fieldState(const Grid& g) {
  if (!g.isData()) return NO_VALUES;
  // A grid read without a map position keeps its domain unset, whose transforms copy coordinates:
  // a remap would take the mask's latitudes and longitudes for cell numbers of the field and give
  // values from the wrong places, as if the field had been found.
  if (g.getDomainRef().getProj() == Const::MISS) return NO_POSITION;
  return FOUND;
}

bool RadMask::isMissing(float v) { return std::isnan(v) || v < -100.0f; }

int RadMask::chooseForeHour(int fh, int offset) {
  if (fh != Const::MISS) return fh;
  if (offset != Const::MISS && offset >= 0 && offset <= kMaxFreshHours) return offset;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Gathering

int RadMask::getGrids() { return getGrids("la"); }

int RadMask::getGrids(const char* spec) {
  cause.clear();
  char conv[kModelSize];
  if (!modelConv(conv, kModelSize)) return 0;
  Filename f(conv[0] ? conv : nullptr, spec);
  return gatherRun(f, conv, spec, nullptr);
}

int RadMask::getGrids(const Date& d) {
  cause.clear();
  char conv[kModelSize];
  if (!modelConv(conv, kModelSize)) return 0;
  Filename f;
  if (conv[0]) f.setNameConv(conv);
  f.setDate(d, "");
  Zol::outMessage(6, "Creating mask from: %s\n", f.getName());
  return gatherRun(f, conv, "la", &d);
}

int RadMask::getGrids(Filename& f) {
  cause.clear();
  return gatherRun(f, "", "", nullptr);
}

// The model's file name convention, the first entry of its description, into conv (empty without
// one). When the model table gives none, the cause is kept for a gathering that then finds no
// file, and the gathering goes on as without a convention. false, with the cause, when the name
// convention file cannot be read: the convention's name alone would name no run.
bool RadMask::modelConv(char* conv, int size) {
  conv[0] = '\0';
  ModelSpec spec(model);
  if (spec.num > 0) StrLib::copy(conv, size, spec.items[0].name);
  if (!conv[0]) {
    cause = tableFault(kModelTable);
    if (cause.empty()) cause = formatted("%s has no model %s", kModelTable, model);
    return true;
  }
  const char* table = Zol::getResrc("name_conv", "name.cnv");
  NameConv names;
  if (!names.set(conv)) {
    String path;
    if (NameConv::findConvFile(path)) cause = unreadable(path.get());
    if (cause.empty())
      cause = formatted("the name convention file %s cannot be read, so model %s names no file", table, model);
    return false;
  }
  // Without a line of its own a convention is its name used as a file name.
  if (StrLib::equal(names.getFile(), conv) && !names.getType()[0])
    cause = formatted("%s has no convention %s (model %s)", table, conv, model);
  return true;
}

// The gathering of f. conv, spec and late, when given, are the convention, the time specification
// and the date it reckons from in place of "now" that named f, so that a run that is not there is
// told by the names tried.
int RadMask::gatherRun(Filename& f, const char* conv, const char* spec, const Date* late) {
  GridSpec wanted[kFields];
  for (int k = 0; k < kFields; k++) {
    wanted[k].decode(kWanted[k].text);
    // A selector whose variable the table lacks would match nothing (or, read loosely, anything):
    // the set-up is wrong, and no mask is better than one built from the wrong fields.
    if (wanted[k].isUnresolved() || !wanted[k].isVarSet()) {
      // Without the table no variable is known, and the fault is the table's, not the field's.
      cause = tableFault(VarName::kFileName);
      // No forecast hour is chosen yet, and the hour has no part in it: the field is named by its
      // level and variable alone.
      const char* levelVar = std::strchr(kWanted[k].text, ':');
      if (cause.empty())
        cause = formatted("the variable of %s (%s) is not in %s", kWanted[k].name,
                          levelVar != nullptr ? levelVar + 1 : kWanted[k].text, VarName::kFileName);
      return 0;
    }
  }
  Scan scan;
  for (int k = 0; k < kFields; k++) scan.state[k] = ABSENT;
  scan.foreHour = Const::MISS;
  scan.opened = false;
  scan.cutAt = -1;
  for (bool& e : scan.edition) e = false;
  if (!gather(f, scan)) {
    if (!scan.opened && cause.empty()) describeAbsentRun(f, conv, spec, late);
    return 0;
  }
  const int* state = scan.state;

  bool all = true;
  for (int k = 0; k < kFields; k++) all = all && state[k] == FOUND;
  if (all) {
    Zol::outDebug(2, "Found all mask grids\n");
    cause.clear();
    return 1;
  }
  for (int k = 0; k < kFields; k++) {
    if (state[k] != FOUND) Zol::outDebug(2, "%s grid missing\n", kWanted[k].name);
  }
  describeLack(f, scan);
  return 0;
}

// The cause of a run whose file did not open: the names a search tried, or the one file named.
void RadMask::describeAbsentRun(const Filename& f, const char* conv, const char* spec, const Date* late) {
  const char* name = f.getName();
  // A run that is there but does not read (no rights, a folder) is told by the system's reason: a
  // latest-file search takes it as found, so the names it tried say nothing of it. A run whose
  // folder is not there is told by the folder, which is what the user mistyped.
  if (FileTool::exist(name)) {
    cause = unreadable(name);
    if (!cause.empty()) return;
  } else {
    int slash = StrLib::lastIndex(name, '/');
    std::string folder(name, slash > 0 ? size_t(slash) : 0);
    if (!folder.empty() && !FileTool::isDir(folder.c_str())) {
      cause = formatted("the data folder %s %s (%s)", folder.c_str(),
                        FileTool::exist(folder.c_str()) ? "is not a folder" : "does not exist", name);
      return;
    }
  }
  // A file passed over for its size is there all the same: a run cut short, or a FIFO or device
  // (whose size is 0) in the run's place.
  const NameConv& names = f.getConv();
  const char* small = names.getUndersized();
  if (*small) {
    File probe;
    if (!probe.openRegular(small) && probe.notRegular())
      cause = formatted("%s is not a regular file", small);
    else
      cause = formatted("%s holds %lld octets: convention %s takes a file only when it is larger than %d octets",
                        small, static_cast<long long>(names.getUndersizedSize()), conv[0] ? conv : "of the run",
                        names.getMinSize());
    return;
  }
  Date last = f.getBaseDate();
  String firstSpec;
  if (conv[0] && firstOfSearch(spec, firstSpec)) {
    Filename first;
    if (late != nullptr) first.setLateDate(*late);
    first.set(conv, firstSpec.get());
    Date start = first.getBaseDate();
    if (!StrLib::equal(first.getName(), f.getName())) {
      bool back = last.getSeconds() < start.getSeconds();
      cause = formatted("no %s file from %s", conv, first.getName());
      appendDate(cause, start);
      cause += formatted(" %s to %s", back ? "back" : "forward", f.getName());
      appendDate(cause, last);
      return;
    }
  }
  if (FileTool::exist(f.getName())) {
    cause = formatted("%s cannot be opened", f.getName());
    return;
  }
  cause = formatted("no file %s", f.getName());
  if (conv[0]) appendDate(cause, last);
}

// The cause of a file that lacks fields: a parameter table of the file's GRIB edition that is not
// there or cannot be read (no field is then named for what it is, so none matches); else the
// message the file ends inside, when it does, then the fields not in it for the forecast hour
// wanted, then those there but without values or without a map position, each by the selector
// looked for.
void RadMask::describeLack(const Filename& f, const Scan& scan) {
  const int* state = scan.state;
  bool absent = false;
  for (int k = 0; k < kFields; k++) absent = absent || state[k] == ABSENT;
  for (int e = 0; e < 3 && absent; e++) {
    if (!scan.edition[e]) continue;
    cause = tableFault(GribParam::tableName(e));
    if (!cause.empty()) return;
  }
  cause = f.getName();
  bool cut = scan.cutAt >= 0;
  if (cut) cause += formatted(" ends inside the message at offset %lld", static_cast<long long>(scan.cutAt));
  bool first = true;
  for (int k = 0; k < kFields; k++) {
    if (state[k] != ABSENT) continue;
    cause += formatted("%s%s (%s)", first ? (cut ? " and has no " : " has no ") : ", ", kWanted[k].name,
                       selectorText(k, scan.foreHour).c_str());
    first = false;
  }
  if (!first) cause += formatted(" for forecast hour %d", scan.foreHour);
  const char* told = first ? ": " : "; ";
  for (int k = 0; k < kFields; k++) {
    if (state[k] != NO_VALUES && state[k] != NO_POSITION) continue;
    cause += formatted("%s%s (%s) of forecast hour %d %s", told, kWanted[k].name,
                       selectorText(k, scan.foreHour).c_str(), scan.foreHour,
                       state[k] == NO_VALUES ? "holds no values" : "has no map position");
    told = "; ";
  }
}

// Walks the file once: every field is peeked, and a field that some wanted selectors match is read
// once and handed to each of them; scan tells what became of each wanted field, the forecast hour
// wanted, the GRIB editions met and where the file was found cut. false when the file does not
// open (scan.opened false) or a temperature cannot be brought to degrees Celsius.
bool RadMask::gather(Filename& f, Scan& scan) {
  int* state = scan.state;
  // The reader peeks at every field and reads some of them again, and it waits on a FIFO for a
  // writer: a run or header file that is not a regular file is refused before it is opened.
  for (const char* name : {f.getName(), use_hdr && f.validHeader() ? f.getHeader() : ""}) {
    File probe;
    if (*name && !probe.openRegular(name) && probe.notRegular()) {
      cause = formatted("%s is not a regular file", name);
      return false;
    }
  }
  GribFile gfile;
  gfile.useHdrFile(use_hdr);
  scan.opened = gfile.open(f) && gfile.isOpen();
  if (!scan.opened) return false;

  f.getDate(fdate);
  hour = fdate.hour;
  // The run's age in whole hours against the same "now" that the latest-file search used.
  int offset = Const::MISS;
  if (fdate.year != Const::MISS && fdate.hour != Const::MISS) {
    Date run(fdate);
    run.fix();
    run.computeSecs();
    Date now;
    NameConv::getNow(now);
    if (run.isSet() && now.isSet()) offset = int((now.getSeconds() - run.getSeconds()) / 3600);
  }
  Zol::outMessage(6, "Hour: %d FHour: %d Offset: %d\n", hour, fhour, offset);

  GridSpec want[kFields];
  scan.foreHour = chooseForeHour(fhour, offset);
  for (int k = 0; k < kFields; k++) {
    want[k].decode(selectorText(k, scan.foreHour).c_str());
    if (Zol::isDebug(1)) want[k].print();
  }

  Grid scratch;
  GridSpec got;
  int64_t lastOffset = -1;
  int64_t idle = 0;
  // Lines of a header file that name no field (blank lines, remarks) move the reader on without
  // moving the message offset; the header file's size says how many of them there can be.
  int64_t hdrOctets = use_hdr && f.validHeader() ? FileTool::getSize(f.getHeader()) : -1;
  while (gfile.peek(scratch)) {
    scratch.getSpec(got);
    if (Zol::isDebug(1)) got.print();
    int edition = gfile.getVersion();
    if (edition >= 0 && edition <= 2) scan.edition[edition] = true;
    // A reader that keeps answering without describing a field and without moving to another
    // message is stuck: the search ends rather than spinning.
    bool empty = !got.isSet() && scratch.getNx() <= 0;
    int64_t where = gfile.getMessageOffset();
    idle = empty && where == lastOffset ? idle + 1 : 0;
    lastOffset = where;
    if (isStalled(idle, hdrOctets)) {
      Zol::outWarning("RadMask: the GRIB reader makes no progress in %s at %lld; the search stops\n",
                      f.getName(), static_cast<long long>(where));
      break;
    }

    bool match[kFields];
    bool any = false;
    bool anyTemp = false;
    int firstTemp = -1;
    for (int k = 0; k < kFields; k++) {
      match[k] = GridSpec::equal(want[k], got);
      any = any || match[k];
      if (match[k] && kWanted[k].temperature) {
        anyTemp = true;
        if (firstTemp < 0) firstTemp = k;
      }
    }
    if (!any) continue;
    // A field that cannot go into the mask leaves its targets as they were: an earlier field that
    // matched stays, and without one the field is missing.
    int gotState = gfile.read(scratch) ? fieldState(scratch) : NO_VALUES;
    if (gotState != FOUND) {
      if (gotState == NO_VALUES)
        Zol::outWarning("RadMask: the values of a field of %s cannot be read\n", f.getName());
      else
        Zol::outWarning("RadMask: a field of %s has no map position and cannot be placed on the mask\n",
                        f.getName());
      for (int k = 0; k < kFields; k++) {
        if (match[k] && state[k] != FOUND) state[k] = gotState;
      }
      continue;
    }
    // Humidities as the file stores them (percent).
    for (int k = 0; k < kFields; k++) {
      if (match[k] && !kWanted[k].temperature && GridMath::remap(*target(k), domain, scratch)) state[k] = FOUND;
    }
    if (!anyTemp) continue;
    if (!Unit::equal(scratch.getUnits(), "C") && !GridMath::units(scratch, "C")) {
      // The conversions come from the units table: one that is not there or cannot be read is
      // the fault, else the table that lacks the conversion is named with where it was found.
      std::string fault = tableFault(Unit::kFileName);
      String table;
      FileTool::addPath(Zol::getDatabasePath(), Unit::kFileName, table);
      if (!fault.empty())
        cause = formatted("%s is in \"%s\", which cannot be converted to degrees Celsius: %s", kWanted[firstTemp].name,
                          scratch.getUnits(), fault.c_str());
      else
        cause = formatted("%s is in \"%s\", which %s cannot convert to degrees Celsius", kWanted[firstTemp].name,
                          scratch.getUnits(), table.get());
      return false;
    }
    for (int k = 0; k < kFields; k++) {
      if (match[k] && kWanted[k].temperature && GridMath::remap(*target(k), domain, scratch)) state[k] = FOUND;
    }
  }
  scan.cutAt = gfile.getCutOffset();
  gfile.close();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Flags and classes

int RadMask::getWinterFlag(float ts, float t60, float t150) {
  // A missing layer read as -9999 degrees would pass for a cold layer and give snow.
  if (isMissing(ts) || isMissing(t60) || isMissing(t150)) return Const::MISS;
  if (t150 < 0 && t60 < 0 && ts < 1.5f) return SNOW;
  if (t150 < -3 && ts < 3) return SNOW;
  if (t150 >= 0 && ts < 0) return MIXED;
  if (t60 >= 0 && ts < 0) return MIXED;
  return NONE;
}

int RadMask::getWinterFlag(int i, int j) const {
  return getWinterFlag(gtsfc.getValue(i, j), gt60.getValue(i, j), gt150.getValue(i, j));
}

int RadMask::getWinterFlag(EarthPoint& p) const {
  float ts = gtsfc.getValue(p);
  float t60 = gt60.getValue(p);
  float t150 = gt150.getValue(p);
  return getWinterFlag(ts, t60, t150);
}

int RadMask::rawSiteClass(float ts, float rs, float t0, float r150, int runHour) {
  if (isMissing(ts) || isMissing(rs) || isMissing(t0) || isMissing(r150)) return Const::MISS;
  float l0 = ts - t0;  // the lowest layer's lapse
  int d;
  if (l0 >= 1.5f) {
    d = 1;
  } else if (l0 >= 0) {
    d = 2;
  } else if (l0 >= -2) {
    d = 3;
  } else {
    d = 4;
  }
  if (ts < 0) d--;
  if ((runHour < 12 || runHour > 22) && rs > 80) d++;
  if (ts > 10) d++;
  if (ts > 20) d++;
  if (r150 > 75 && l0 > -0.5f) d--;
  if (r150 > 90 && l0 > -0.5f) d--;
  return d;
}

int RadMask::siteClass(float ts, float rs, float t0, float r150, int runHour) {
  int d = rawSiteClass(ts, rs, t0, r150, runHour);
  if (d == Const::MISS) return d;
  return d < 0 ? 0 : d > kMaxClass ? kMaxClass : d;
}

int RadMask::getSiteFilter(EarthPoint& p) const {
  float ts = gtsfc.getValue(p);
  float rs = grsfc.getValue(p);
  float t150 = gt150.getValue(p);
  float r150 = gr150.getValue(p);
  float t60 = gt60.getValue(p);
  float t0 = gt0.getValue(p);
  int d = rawSiteClass(ts, rs, t0, r150, hour);
  if (d == Const::MISS) return d;
  if (Zol::isDebug(1)) {
    float l0 = ts - t0;
    float ds = Const::MISS;
    float dew = Calc::dewTemp(ts + 273.15f, rs);
    if (!isMissing(ts) && dew != Const::MISS) ds = dew - 273.15f;
    float lapse = t60 - t150 < t0 - t60 ? t60 - t150 : t0 - t60;
    Zol::outDebug(2,
                  "%5.1f %6.1f Ts:%5.1f Rs:%3.0f Ds:%5.1f T0:%5.1f T6:%5.1f T15:%5.1f R15:%5.1f L0:%5.1f "
                  "L:%5.1f = %2d\n",
                  p.lat, p.lon, ts, rs, ds, t0, t60, t150, r150, l0, lapse, d);
  }
  return siteClass(ts, rs, t0, r150, hour);
}

int RadMask::getWinter(Grid& mask) {
  if (!gtsfc.isData()) getGrids();
  if (!gtsfc.isData()) {
    mask.init();
    return 0;
  }
  mask.copyInfo(gtsfc);
  if (!mask.allocData()) return 0;
  mask.setInfo(kMaskInfo);
  int nx = gtsfc.getNx();
  int ny = gtsfc.getNy();
  // The fields were remapped onto one domain, so their arrays line up cell by cell; the flag of a
  // cell depends on that cell alone, so the arrays are walked in storage order.
  const Grid* fields[] = {&gtsfc, &gt60, &gt150, &mask};
  bool aligned = true;
  for (const Grid* g : fields) aligned = aligned && g->isData() && g->getDataNx() == nx && g->getDataNy() == ny;
  if (aligned) {
    const float* ts = gtsfc.getData();
    const float* t60 = gt60.getData();
    const float* t150 = gt150.getData();
    float* out = mask.getData();
    int64_t n = int64_t(nx) * ny;
    for (int64_t k = 0; k < n; k++) out[k] = float(getWinterFlag(ts[k], t60[k], t150[k]));
    return 1;
  }
  for (int i = 0; i < nx; i++) {
    for (int j = 0; j < ny; j++) mask.setValue(i, j, float(getWinterFlag(i, j)));
  }
  return 1;
}

int RadMask::print() const {
  gtsfc.print();
  grsfc.print();
  gt0.print();
  gt60.print();
  gt150.print();
  gr150.print();
  return 1;
}

}  // namespace ZOL
