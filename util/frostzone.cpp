// frostzone: the winter precipitation mask and the radar site list of the latest hourly model run.
//
// The run's GRIB file is found through the model's name convention (resource "model", default
// "ruc4"; resource "current", default "la" = the latest run). Six low-level temperature and humidity
// fields are remapped onto the fixed polar stereographic domain "ps,38.5,-98,700,500,.08,.08" and
// the winter flag of every cell (0 none, 1 mixed, 2 snow, -9999 no data) is written as a binary own
// grid file named by the convention of "prec_mask" (default "winmask"). Then every radar site of
// "rad.cty" (database path) of priority 3 or better outside HI, AK, PR and GU gets one line
// "<nids_file>:i=<site> ramp:<ramp>" in the list named by the convention of "output" (default
// "bref_list"), the ramp chosen from the fields at the site.
//
// Parameter words (-pa, comma-separated): "nohdr" reads the GRIB file without its header file;
// "fhour=N" takes forecast hour N whatever the run's age (a value that is not a whole number, or no
// value after '=', is warned of and leaves the choice to the run's age).
//
// Exit status: 0 done (and after the help text; an empty site list is warned of); NODATA (10) with
// "Unable to find grid files" and a line naming the cause when the run cannot be gathered; NODBASE
// (7) when "rad.cty" is not in the database path or cannot be read (a FIFO, a device or a folder is
// refused at once, not waited on); NOWRITE (8) when the mask or the list cannot be
// written (the message names the file and the system's reason; the previous file of that name is
// then left as it was).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/Date.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/OutputFile.h"
#include "base/Prog.h"
#include "base/ResrcDB.h"
#include "base/ResrcDBList.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "base/ZolResrc.h"
#include "geo/CityData.h"
#include "geo/CityFile.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/EarthPoint.h"
#include "grid/Grid.h"
#include "grid/GridFile.h"
#include "mask/RadMask.h"

using namespace ZOL;

namespace {

constexpr const char* kMaskDomain = "ps,38.5,-98,700,500,.08,.08";
constexpr const char* kSiteFile = "rad.cty";
constexpr int kMaxPriority = 3;  // sites of a larger priority number are left out
const char* const kLeftOutStates[] = {"HI", "AK", "PR", "GU"};  // outside the mask's domain
const char* const kRamps[] = {"10:100", "15:150", "20:200", "25:250", "30:300", "35:350", "40:400"};
constexpr int kGridBinary = 2;  // own grid format, binary values

void declareOptions(ResrcDBList& keyed, ResrcDBList& positional) {
  ZolResrc::add(keyed, 73);  // help, inter, message
  ZolResrc::add(keyed, 74);  // the paths
  ZolResrc::add(keyed, 75);  // name_conv, in_file, out_file, timezone
  ZolResrc::add(keyed, 54);  // output
  ZolResrc::add(keyed, 76);  // current, hour, num_hour
  ZolResrc::add(keyed, 80);  // plot_domain, grid_domain, stat_prior
  keyed.add("nids_file", "zolnids", "nf", "-nf file     Name convention for nids data");
  keyed.add("prec_mask", "zolprmsk", "pm", "-pm grid     Grid specifying precip mask");
  ZolResrc::add(keyed, 55);  // parameter
  ZolResrc::add(positional, 26);  // filename
}

// The forecast hour of a word "fhour=N": N, or MISS (the automatic choice). A bare "fhour" restores
// the automatic choice in silence. A value that is not a whole number (empty, "1.5", "1x", "0x1")
// keeps the automatic choice too, but is named: read as far as it goes, a mistyped hour would give
// another hour's mask without a word.
int foreHourWord(const char* word) {
  constexpr size_t kValueAt = 6;
  size_t length = std::strlen(word);
  if (length < kValueAt) return Const::MISS;
  const char* text = word + kValueAt;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0') {
    Zol::outWarning("frostzone: %s is not a whole number: the forecast hour is chosen from the run's age\n", word);
    return Const::MISS;
  }
  // A number beyond the long range is as far out of the hours as 1000 is.
  if (errno != 0 || n < 0 || n > 999) {
    Zol::outWarning("frostzone: %s names no forecast hour; the hour follows the run's age\n", word);
    return Const::MISS;
  }
  return int(n);
}

void applyParameters(RadMask& rmask, const char* text) {
  if (text == nullptr || !*text) return;
  Strings words(text, ',');
  for (int i = 0; i < words.getNum(); i++) {
    const char* word = words.getString(i);
    if (word == nullptr) continue;
    if (StrLib::iequal(word, "nohdr")) {
      rmask.useHdrFile(false);
    } else if (StrLib::iequal(word, "fhour", 5)) {
      rmask.setForeHour(foreHourWord(word));
    }
  }
}

// The name a convention gives the run's date.
void nameFor(const char* conv, const Date& date, String& out) {
  Filename f;
  f.set(conv, date);
  out.copy(f.getName());
}

bool leftOutState(const char* state) {
  for (const char* s : kLeftOutStates) {
    if (std::strcmp(state, s) == 0) return true;
  }
  return false;
}

Zol::Error writeSiteList(RadMask& rmask, const Date& date) {
  String radPath;
  if (!FileTool::addPath(Zol::getDatabasePath(), kSiteFile, radPath)) {
    Zol::outError("frostzone: the radar site database %s is not in the database path \"%s\"\n", kSiteFile,
                  Zol::getDatabasePath());
    return Zol::NODBASE;
  }
  CityFile sites;
  errno = 0;
  if (!sites.open(radPath.get(), 0)) {
    int err = errno;
    Zol::outError("frostzone: unable to open the radar site database %s: %s\n", radPath.get(),
                  sites.openFailure(err));
    return Zol::NODBASE;
  }

  String name;
  nameFor(Zol::getResrc("output", "bref_list"), date, name);
  Zol::outMessage(5, "Writing list: %s\n", name.get());
  OutputFile out;
  errno = 0;
  if (!out.open(name.get())) {
    Zol::outError("frostzone: unable to write the site list %s: %s\n", name.get(), File::writeFailure(errno));
    return Zol::NOWRITE;
  }
  const char* nids = Zol::getResrc("nids_file", "nids_n0r");
  bool written = true;
  int err = 0;  // the reason of the first failed line
  int records = 0;
  int listed = 0;
  CityData site;
  while (sites.read(site)) {
    records++;
    if (site.getPrior() > kMaxPriority) continue;
    if (leftOutState(site.getState())) continue;
    EarthPoint point(site.getLat(), site.getLon());
    int cls = rmask.getSiteFilter(point);
    EarthPoint again(site.getLat(), site.getLon());
    int flag = rmask.getWinterFlag(again);
    if (cls == Const::MISS) {
      // A ramp from missing values would be a guess: the site is left out.
      Zol::outWarning("frostzone: radar site %s (%.2f %.2f) left out: the model run has no data there\n",
                      site.getId(), site.getLat(), site.getLon());
      continue;
    }
    listed++;
    const char* ramp = kRamps[cls];
    Zol::outMessage(7, "%s WM: %3d SF: %d - %s\n", site.getId(), flag, cls, ramp);
    errno = 0;
    if (written && out.file().printf("%s:i=%s ramp:%s\n", nids, site.getId(), ramp) <= 0) {
      written = false;
      err = errno;
    }
  }
  sites.close();
  // An empty list is a valid answer, but never a silent one: a database that gave no site at all
  // is most likely the wrong file, and one whose sites were all passed over says so.
  if (records == 0) {
    Zol::outWarning("frostzone: %s holds no radar sites\n", kSiteFile);
  } else if (listed == 0) {
    Zol::outWarning("frostzone: none of the %d radar sites of %s is listed\n", records, kSiteFile);
  }
  if (!written) {
    out.discard();
    Zol::outError("frostzone: unable to write the site list %s: %s\n", name.get(), File::writeFailure(err));
    return Zol::NOWRITE;
  }
  errno = 0;
  if (!out.commit()) {
    Zol::outError("frostzone: unable to write the site list %s: %s\n", name.get(), File::writeFailure(errno));
    return Zol::NOWRITE;
  }
  return Zol::NOERR;
}

// The whole job; every object is gone when it answers, so files are closed and arrays freed.
Zol::Error run() {
  RadMask rmask;
  Domain domain;
  Grid mask;
  applyParameters(rmask, Zol::getResrc("parameter"));
  rmask.setModel(Zol::getResrc("model", "ruc4"));
  DomainTool::decode(domain, kMaskDomain);
  rmask.setDomain(domain);

  if (!rmask.getGrids(Zol::getResrc("current", "la"))) {
    Zol::outError("Unable to find grid files\n");
    if (*rmask.getCause()) Zol::outError("%s\n", rmask.getCause());
    return Zol::NODATA;
  }
  if (!rmask.getWinter(mask)) {
    Zol::outError("frostzone: no memory for the mask\n");
    return Zol::NOMEMORY;
  }
  Date date;
  rmask.getDate(date);
  String name;
  nameFor(Zol::getResrc("prec_mask", "winmask"), date, name);
  Zol::outMessage(5, "Writing mask: %s\n", name.get());
  GridFile gfile;
  errno = 0;
  if (!gfile.write(name.get(), kGridBinary, mask)) {
    Zol::outError("frostzone: unable to write the mask %s: %s\n", name.get(), File::writeFailure(errno));
    return Zol::NOWRITE;
  }
  return writeSiteList(rmask, date);
}

}  // namespace

int main(int argc, char** argv) {
  ResrcDBList keyed;
  ResrcDBList positional;
  declareOptions(keyed, positional);
  Strings args(argc, argv);
  ResrcDB::create(args, keyed, positional);
  if (Prog::printHelp(keyed, positional, "This program creates winter mask and site lists")) Zol::exit(Zol::NOERR);
  Prog::printProg("NIDS MASK/LIST PROGRAM");
  Zol::Error code = run();
  if (code != Zol::NOERR) Zol::exit(code);
  return 0;
}
