#include "fuzz/FuzzEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/Const.h"
#include "base/Date.h"
#include "base/DateTool.h"
#include "base/Filename.h"
#include "base/ForeTime.h"
#include "base/NameConv.h"
#include "base/NameConvFile.h"
#include "base/Prog.h"
#include "base/Resrc.h"
#include "base/ResrcFile.h"
#include "base/String.h"
#include "base/Timezone.h"
#include "base/Zol.h"
#include "geo/CityData.h"
#include "geo/CityFile.h"
#include "geo/CityTool.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "geo/Point.h"
#include "geo/Region.h"
#include "grid/GribFile.h"
#include "grid/GribParam.h"
#include "grid/Grid.h"
#include "grid/GridFile.h"
#include "grid/GridSpec.h"
#include "grid/Level.h"
#include "grid/ModelName.h"
#include "grid/ModelSpec.h"
#include "grid/Unit.h"
#include "grid/UnitData.h"
#include "grid/VarName.h"
#include "grid/VarNameItem.h"
#include "grid/VarSpec.h"
#include "grid/Variable.h"
#include "grid/GribBuild.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/ImageMath.h"
#include "image/SatFile.h"
#include "image/SegmentJoin.h"

using namespace ZOL;

namespace ZOLFuzz {

namespace {

// Files the entries write into the scratch directory; removed with it at exit.
const char* const kScratchFiles[] = {"zol.cfg", "name.cnv", "sao.cty", "zol.reg", "fuzz.img", "fuzz.png",
                                     "fuzz.gini", "fuzz.lrit", "fuzz.sky", "fuzz.area", "fuzz.gif", "fuzz.grb",
                                     "fuzz.hdr", "changing.grb", "fuzz.grd", "fuzz.tif", "variable.lup", "units.lup",
                                     "grib_var.lup", "grib2_var.lup", "model.lup", "mod_name.lup",
                                     "tables/variable.lup", "tables/units.lup", "join001", "join002", "join003",
                                     "join004", "join005", "join006", nullptr};

// The scratch directory's paths, made once with it: a run that aborts (a check that fails, a
// sanitizer report) removes them from its signal handler, which may only make system calls.
std::vector<std::string> scratchPaths;

void removeScratchPaths() {
  for (const std::string& p : scratchPaths) ::unlink(p.c_str());
  for (auto p = scratchPaths.rbegin(); p != scratchPaths.rend(); ++p) ::rmdir(p->c_str());
}

void removeScratch() { removeScratchPaths(); }

// The handler there was before (libFuzzer's, which saves the input that crashed), called after.
struct sigaction abortBefore;

void removeScratchAndAbort(int sig) {
  removeScratchPaths();
  if (abortBefore.sa_handler != SIG_DFL && abortBefore.sa_handler != SIG_IGN &&
      !(abortBefore.sa_flags & SA_SIGINFO)) {
    abortBefore.sa_handler(sig);
    return;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::string scratchFile(const char* name) { return scratchDir() + "/" + name; }

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
  // A new file each time: ext4 writes a file out to disk when it is closed after being truncated
  // and rewritten, which made every input of a file target cost milliseconds.
  ::unlink(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The input as one NUL-terminated text, cut at its first NUL as a C reader would see it.
std::string asText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// Splits off the first line (without its newline); the rest stays in the input.
std::string takeLine(const uint8_t*& data, size_t& size) {
  const void* nl = std::memchr(data, '\n', size);
  size_t len = nl != nullptr ? static_cast<const uint8_t*>(nl) - data : size;
  std::string line = asText(data, len);
  size_t used = nl != nullptr ? len + 1 : len;
  data += used;
  size -= used;
  return line;
}

// Every entry starts from the same program state and leaves none behind: the resource table, the
// message mask, the database path and "now" are program-wide.
void resetProgram() {
  Zol::resrc.clear();
  Zol::setMessageLevel(6);  // the default mask 0x3f: no debug output
  Zol::setDatabasePath(nullptr);
  Zol::setInitTime(Const::MISS);
}

// A fixed "now" (2008-12-25 14:30 UTC), so that a run never depends on the clock.
const Date& fixedNow() {
  static const Date now(2008, 12, 25, 14, 30, 0.0f);
  return now;
}

}  // namespace

const std::string& scratchDir() {
  static std::string dir;
  if (dir.empty()) {
    // Memory-backed where the system has it: the file targets write every input to a file.
    const char* tmp = std::getenv("TMPDIR");
    struct stat shm;
    const char* base = tmp != nullptr && tmp[0] != '\0' ? tmp
                       : ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : "/tmp";
    std::string templ = std::string(base) + "/zolfuzz.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = buf.data();
    scratchPaths.push_back(dir);
    scratchPaths.push_back(dir + "/tables");
    for (int i = 0; kScratchFiles[i] != nullptr; i++) scratchPaths.push_back(dir + "/" + kScratchFiles[i]);
    std::atexit(removeScratch);
    struct sigaction on = {};
    on.sa_handler = removeScratchAndAbort;
    sigemptyset(&on.sa_mask);
    // Where the handler there takes more than the signal's number, it is left alone.
    if (::sigaction(SIGABRT, nullptr, &abortBefore) == 0 && !(abortBefore.sa_flags & SA_SIGINFO))
      ::sigaction(SIGABRT, &on, nullptr);
  }
  return dir;
}

int resrcFile(const uint8_t* data, size_t size) {
  resetProgram();
  std::string path = scratchFile("zol.cfg");
  if (!writeInput(path, data, size)) return 0;

  // The start-up route: the file as the only element of the search path, with a tag, and the
  // resources message, file_path and cur_time applied as a program would.
  int status = Prog::readResrcFile("frostzone", "frostzone", "night", path.c_str());

  // A reader of its own with a variant name, into a table of its own.
  Resrc table;
  ResrcFile reader;
  reader.set("segjoin", "+join");
  reader.setTag("v6");
  status &= reader.readFile(table, path.c_str());
  resetProgram();
  return status;
}

int nameConv(const uint8_t* data, size_t size) {
  resetProgram();
  std::string spec = takeLine(data, size);
  std::string name = takeLine(data, size);
  if (!writeInput(scratchFile("name.cnv"), data, size)) return 0;
  // The convention file and every directory code resolve inside the scratch directory.
  Zol::resrc.set("file_path", scratchDir().c_str());
  Zol::resrc.set("data_path", scratchDir().c_str());
  Zol::resrc.set("grid_path", scratchDir().c_str());
  Zol::setInitTime(fixedNow().getSeconds());

  NameConv conv;
  int status = conv.set(spec.c_str());
  String out;
  conv.encodeFile(fixedNow(), out);
  std::string encoded = out.get();
  conv.encodeHdr(fixedNow(), out);
  conv.decode(encoded.c_str());
  conv.decode(name.c_str());
  conv.toPattern(out);
  NameConvFile result;
  conv.setFile(fixedNow(), result);
  conv.setLatest("la#3", result);

  Filename file;
  file.set(spec.c_str(), fixedNow());
  resetProgram();
  return status;
}

namespace {

// The largest count of names a text's latest-file searches ask for ("la#500", "l#20"), 0 for none.
long searchCount(const std::string& text) {
  long most = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != 'l' && text[i] != 'L') continue;
    size_t j = i + 1;
    if (j < text.size() && (text[j] == 'a' || text[j] == 'A')) j++;
    if (j >= text.size() || text[j] != '#') continue;
    long n = 0;
    for (j++; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && n < 1000000; j++)
      n = n * 10 + (text[j] - '0');
    if (n > most) most = n;
  }
  return most;
}

// Names a latest-file search may try here. Each name costs a look at the disk, some 40 us in the
// sanitized build: the default of 500 names, or a count of thousands that a text asks for (the library
// cuts it at 20000), made one input cost tens of milliseconds and the campaign crawl, while nothing past
// the first few dozen names takes another path. The regression input search-count-999999 keeps the
// library's own cut replayed.
constexpr int kSearchNames = 24;

}  // namespace

int timeSpec(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = asText(data, size);
  Zol::setInitTime(fixedNow().getSeconds());
  // A convention stepping by the hour whose directory exists, so that searches really step.
  std::string conv = "@" + scratchDir() + "/%y%m%d%h_%2n.t";
  bool search = searchCount(text) <= kSearchNames;

  NameConv nc;
  nc.set(conv.c_str());
  nc.setLateLimit(kSearchNames);
  NameConvFile result;
  int status = search ? nc.setLatest(text.c_str(), result) : 0;
  nc.setFixDate(text.c_str());
  nc.setLatest("la#2", result);

  // "exit" at a file prompt ends the program by design.
  if (search && text.find("exit") == std::string::npos) {
    // As a file prompt's answer: a list of specifications, each evaluated.
    Filename file;
    file.setNameConv(conv.c_str());
    file.setLateLimit(kSearchNames);
    file.setFile(text.c_str());
  }

  DateTool::getSeconds(text.c_str());
  DateTool::getMinutes(text.c_str());
  DateTool::decodeMonth(text.c_str());
  Date label;
  DateTool::decode(text.c_str(), label);
  String out;
  DateTool::createLabel(label, out);

  ForeTime fore;
  if (fore.decode(text.c_str()) == 1) {
    fore.toCode();
    fore.toString(out);
    fore.toTimeLabel(out);
  }
  Timezone zone;
  zone.set(text.c_str());
  DateTool::createLabel(fixedNow(), zone, out);
  resetProgram();
  return status;
}

int cityFile(const uint8_t* data, size_t size) {
  resetProgram();
  std::string path = scratchFile("sao.cty");
  if (!writeInput(path, data, size)) return 0;
  Zol::setDatabasePath(scratchDir().c_str());

  CityFile file;
  int status = file.open(path.c_str());
  CityData station;
  while (file.read(station) == 1) {
  }
  file.rewind();
  file.read(station);
  file.close();

  // The look-ups that domain texts and the station lists make.
  const char* const names[] = {"KDEN", "DENVER", "72565", "sydney"};
  for (const char* name : names) {
    CityTool::search(nullptr, name, station);
    EarthPoint where;
    CityTool::locate("sao.cty", name, where);
  }
  resetProgram();
  return status;
}

namespace {

// One station the user-route decode can find by identifier.
const char kStation[] = "DENVER          CO US KDEN M1U  39.86 -104.67 1640 72565 3\n";

// Forward and inverse transforms of the points a reader or a plot asks for first.
void exerciseDomain(Domain& d) {
  String text;
  d.toString(text);
  Point p;
  EarthPoint e(40.0f, -100.0f);
  GridPoint g;
  d.tran(e, p);
  d.tran(p, e);
  d.tran(e, g);
  d.tran(g, e);
  for (int corner = 0; corner < 4; corner++) {
    d.tran(corner, e);
    d.tran(corner, g);
  }
  d.tranCenter(p);
  d.within(e);
  d.where(p);
  d.getMapFactor(e);
  d.setLimits();
}

}  // namespace

int domainText(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = takeLine(data, size);
  if (!writeInput(scratchFile("zol.reg"), data, size)) return 0;
  if (!writeInput(scratchFile("sao.cty"), reinterpret_cast<const uint8_t*>(kStation), sizeof kStation - 1)) {
    return 0;
  }
  Zol::setDatabasePath(scratchDir().c_str());

  // As a grid or image file's header holds it: the full form only.
  Domain stored;
  int status = DomainTool::decodeText(stored, text.c_str());
  if (status == 1) exerciseDomain(stored);
  // As a user types it: templates, stations and regions.
  Domain typed;
  if (DomainTool::decode(typed, text.c_str()) == 1) {
    exerciseDomain(typed);
    status = 1;
  }
  String region;
  Region::get(nullptr, text.c_str(), region);
  resetProgram();
  return status;
}

namespace {

// Reads the first and the last byte of rows spread over the image, its last row always among them:
// a pixel array shorter than the header says shows as a sanitizer report here, not later in a
// program that uses the image. (Every byte of every row would cost seconds on the largest images a
// header may name, and a failed read may leave a header of millions of rows without pixels.)
int touchImage(const Image& img) {
  unsigned sum = 0;
  int rowBytes = img.getBytesLine();
  int height = img.getHeight();
  if (img.getData() == nullptr || rowBytes <= 0 || height <= 0) return 0;
  int step = height / 4096 + 1;
  for (int y = height - 1; y >= 0; y -= step) {
    const unsigned char* row = img.getRowData(y);
    if (row != nullptr) sum += row[0] + row[rowBytes - 1];
  }
  return static_cast<int>(sum & 1);
}

int readImageFile(const std::string& path, int type) {
  ImageFile file;
  Image img;
  int status = file.open(path.c_str(), 0, type) == 1 && file.read(img) == 1 ? 1 : 0;
  touchImage(img);
  file.close();
  return status;
}

int readSatFile(const std::string& path, int type) {
  SatFile file;
  Image img;
  int status = file.read(path.c_str(), type, img);
  touchImage(img);
  return status;
}

// Writes the input under the scratch name and hands the path to a reader.
template <typename Read>
int withInput(const char* name, const uint8_t* data, size_t size, Read read) {
  resetProgram();
  std::string path = scratchFile(name);
  int status = writeInput(path, data, size) ? read(path) : 0;
  resetProgram();
  return status;
}

}  // namespace

int imgZol(const uint8_t* data, size_t size) {
  return withInput("fuzz.img", data, size, [](const std::string& path) {
    readImageFile(path, ImageFile::IMG);
    readImageFile(path, ImageFile::IMGZ);
    ImageFile file;
    Image img;
    int status = file.read(path.c_str(), img);
    touchImage(img);
    return status;
  });
}

int png(const uint8_t* data, size_t size) {
  return withInput("fuzz.png", data, size, [](const std::string& path) {
    return readImageFile(path, ImageFile::PNG);
  });
}

int gif(const uint8_t* data, size_t size) {
  return withInput("fuzz.gif", data, size, [](const std::string& path) {
    readSatFile(path, SatFile::GIF);
    return readImageFile(path, ImageFile::GIF);
  });
}

int tiff(const uint8_t* data, size_t size) {
  return withInput("fuzz.tif", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::TIFF);
  });
}

int gini(const uint8_t* data, size_t size) {
  return withInput("fuzz.gini", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::GINI);
  });
}

int giniz(const uint8_t* data, size_t size) {
  return withInput("fuzz.gini", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::GINIZ);
  });
}

int lrit(const uint8_t* data, size_t size) {
  return withInput("fuzz.lrit", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::LRIT);
  });
}

int skyfold(const uint8_t* data, size_t size) {
  return withInput("fuzz.sky", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::SKYFOLD);
  });
}

int area(const uint8_t* data, size_t size) {
  return withInput("fuzz.area", data, size, [](const std::string& path) {
    return readSatFile(path, SatFile::AREA);
  });
}

namespace {

// The small images the clip target cuts boxes from: every projection a map can have, two of them
// round the earth, a plain plane and no map at all.
const char* const kClipMaps[] = {
    "latlon,40,-100,12,9,1,1",
    "latlon,0,0,12,9,30,20",  // round the earth
    "merc:0:-100:::,40,-100,12,9,1,1",
    "merc:0:0:::,0,0,12,9,33.359632,33.359632",  // round the earth
    "merc:e:20:-100:::,40,-100,12,9,1,1",
    "pstereo:90:-105:::,40,-100,12,9,1,1",
    "pstereo:-90:140:::,-60,140,12,9,1,1",
    "lamb:25:-95:25:25:,38.5,-98,12,9,0.8,0.8",
    "lamb:-35:140:-30:-60:,-35,140,12,9,0.5,0.5",
    "sat:0:-75:421.64:1:,0,-75,12,9,10,10",
    "sat:e:0:135:421.643:1:1,0,135,12,9,10,10",
    "ortho:40:-100:::,40,-100,12,9,10,10",
    "gnom:40:-100:::,40,-100,12,9,10,10",
    "moll:0:0:::,0,0,12,9,10,10",
    "lambaz:40:-100:::,40,-100,12,9,10,10",
    "xy,0,0,12,9,1,1",
    nullptr,  // no map
};
constexpr int kClipMapCount = sizeof kClipMaps / sizeof kClipMaps[0];

// Boxes of more pixels than this are only clipped when they are refused (beyond 2^28 pixels): the
// pixels of a larger allowed box take the same steps as those of a small one, and cost time.
constexpr int64_t kLargeClip = int64_t(1) << 16;

Image clipSource(int map, int pixels) {
  Image img;
  Domain d;
  if (kClipMaps[map] != nullptr) d.set(kClipMaps[map]);
  else d.set(12, 9);
  const int bits = pixels == 2 ? 24 : 8;
  img.set(12, 9, bits);
  img.setColorType(pixels == 2 ? 0 : pixels == 1 ? 1 : 2);
  if (pixels == 2) {
    img.setRedMask(0xFF0000);
    img.setGrnMask(0xFF00);
    img.setBluMask(0xFF);
  }
  if (kClipMaps[map] != nullptr) img.setDomain(d);
  img.allocData();
  if (pixels == 1) {
    img.allocColors(16);
    for (int i = 0; i < 16; i++) img.setColor(i, i / 15.0f, 1 - i / 15.0f, 0.5f);
  }
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 12; x++) img.setPixel(x, y, pixels == 2 ? (x * 20) << 16 | y * 25 : pixels == 1 ? (x + y) % 16 : 1 + x + 12 * y);
  return img;
}

// The source pixel a position of the clip's first pixel stands for, found through the source's map;
// false when the source's own map does not put that place back at the pixel (then nothing can be said).
bool sourcePixelOf(const Image& src, EarthPoint e, double& gx, double& gy) {
  const Domain d = src.getDomain();
  GridPoint g;
  d.tran(e, g);
  if (g.gx == Const::MISS || g.gy == Const::MISS) return false;
  gx = g.gx;
  gy = g.gy;
  return true;
}

// Columns apart of the same place in the planes that repeat; 0 in the others.
double turnColumns(const Domain& d) {
  if (d.getProj() != DomainVal::LATLON && d.getProj() != DomainVal::MERC) return 0;
  Point a(0, 0), b(0, 0);
  d.offsetLine(a, b, 2);
  return std::fabs(double(a.x) / d.getDx());
}

// How far apart two source positions lie, in pixels: the larger of the column and the row apart
// (in the planes that repeat, the columns the nearer way round).
double pixelsApart(double turn, double ax, double ay, double bx, double by) {
  double dx = ax - bx;
  if (turn > 0) dx = std::remainder(dx, turn);
  return std::max(std::fabs(dx), std::fabs(ay - by));
}

// How far the source's own map misses, within half a pixel of (x, y), the positions it is asked to
// put back where it found them; -1 where it gives no place or no position for one of them. Next to
// nothing on most maps; far out on a plane (a gnomonic plane thousands of rows from its centre) a
// place's floats no longer hold it to a fraction of a pixel, and no map made from the source's is
// held there to more than the source's own.
double ownMiss(const Image& src, double turn, double x, double y) {
  const Domain d = src.getDomain();
  double most = 0;
  for (int i = -5; i <= 5; i++) {
    for (int j = -5; j <= 5; j++) {
      GridPoint at(float(x + i * 0.1), float(y + j * 0.1));
      EarthPoint e;
      d.tran(at, e);
      double gx = 0, gy = 0;
      if (e.lat == Const::MISS || !sourcePixelOf(src, e, gx, gy)) return -1;
      most = std::max(most, pixelsApart(turn, gx, gy, at.gx, at.gy));
    }
  }
  return most;
}

// How far, in source pixels, the clip's pixel (px, py) moves when the clip's centre moves by one
// float step (its latitude or its longitude, either way): the most of the four; -1 when such a step
// loses the place. The clip's map is made about a centre held in floats, which lie within half a step
// of the place the source gives (in latitude and longitude: together at most one step's move). Near
// the centre of a map that is a small part of a pixel; on a plane whose scale grows without bound (a
// gnomonic plane thousands of rows from its centre) one step of the centre's latitude moves a pixel
// by most of one, and no clip's map can be held closer there.
double centreStep(const Image& src, const Image& dst, double turn, double px, double py, double gx, double gy) {
  const DomainVal centre = dst.getDomainVal();
  double most = 0;
  for (int k = 0; k < 4; k++) {
    DomainVal moved = centre;
    const float toward = k % 2 == 0 ? HUGE_VALF : -HUGE_VALF;
    if (k < 2) moved.clat = std::nextafter(centre.clat, toward);
    else moved.clon = std::nextafter(centre.clon, toward);
    Domain d;
    d.set(moved);
    GridPoint mine{float(px), float(py)};
    EarthPoint e;
    d.tran(mine, e);
    double x = 0, y = 0;
    if (e.lat == Const::MISS || !sourcePixelOf(src, e, x, y)) return -1;
    most = std::max(most, pixelsApart(turn, x, y, gx, gy));
  }
  return most;
}

// A clip with a map puts its first, middle and last pixel where the source has the pixels it took,
// within 0.3 pixel, wherever the source's own map holds their places (puts each back where it found
// it); where the source's map itself misses by more near the pixel, within 0.3 pixel and that miss;
// where one float step of the clip's centre moves the pixel, within that move too.
void checkClipPlace(Image& src, const GeomBox& box, Image& dst) {
  const Domain from = src.getDomain();
  const Domain to = dst.getDomain();
  if (to.getProj() < DomainVal::PSTEREO || to.getProj() > DomainVal::SAT) return;
  const double turn = turnColumns(from);
  const double w = dst.getWidth(), h = dst.getHeight();
  const double pixels[3][2] = {{0, 0}, {std::floor((w - 1) / 2), std::floor((h - 1) / 2)}, {w - 1, h - 1}};
  for (int k = 0; k < 3; k++) {
    const double px = pixels[k][0], py = pixels[k][1];
    GridPoint here(float(double(box.left) + px), float(double(box.top) + py));
    if (turn > 0 && from.turnColumns() == src.getWidth()) here.gx = Domain::columnInTurn(here.gx, src.getWidth());
    EarthPoint there;
    from.tran(here, there);
    double gx = 0, gy = 0;
    if (there.lat == Const::MISS || !sourcePixelOf(src, there, gx, gy)) continue;
    if (pixelsApart(turn, gx, gy, here.gx, here.gy) > 0.01) continue;
    GridPoint mine{float(px), float(py)};
    EarthPoint clipped;
    to.tran(mine, clipped);
    const bool placed = clipped.lat != Const::MISS && sourcePixelOf(src, clipped, gx, gy);
    const double off = placed ? pixelsApart(turn, gx, gy, here.gx, here.gy) : -1;
    if (placed && off <= 0.3) continue;
    // Beyond 0.3 pixel, or no place: the source's own miss near the pixel; at the edge of what the
    // source's map places (no place within half a pixel) the clip's may lose the pixel too.
    const double slack = ownMiss(src, turn, here.gx, here.gy);
    if (slack < 0 || (placed && off <= 0.3 + slack)) continue;
    const double step = placed ? centreStep(src, dst, turn, px, py, gx, gy) : 0;
    if (step < 0 || (placed && off <= 0.3 + slack + step)) continue;
    const char* const which[] = {"first", "middle", "last"};
    std::fprintf(stderr,
                 "clip at %g, %g of %g x %g: its %s pixel (%g, %g) lies at source pixel %g, %g, not %g, %g "
                 "(the source's own map misses by %g there, one float step of the clip's centre moves it %g)\n",
                 double(box.left), double(box.top), double(box.width), double(box.height), which[k], px, py,
                 placed ? gx : -1.0, placed ? gy : -1.0, double(here.gx), double(here.gy), slack, step);
    std::abort();
  }
  if (std::fabs(to.getCLat()) > 90 || std::fabs(to.getCLon()) > 180) {
    std::fprintf(stderr, "clip centred at %g, %g\n", double(to.getCLat()), double(to.getCLon()));
    std::abort();
  }
}

}  // namespace

int clip(const uint8_t* data, size_t size) {
  resetProgram();
  if (size < 2) return 0;
  const int map = data[0] % kClipMapCount;
  const int pixels = data[1] % 3;
  Image src = clipSource(map, pixels);
  int status = 0;
  for (size_t at = 2; at + 16 <= size && at < 2 + 16 * 8; at += 16) {
    float v[4];
    std::memcpy(v, data + at, sizeof v);
    GeomBox box(v[0], v[1], v[2], v[3]);
    bool ints = std::isfinite(v[2]) && std::isfinite(v[3]) && std::fabs(v[2]) < 2147483648.0f &&
                std::fabs(v[3]) < 2147483648.0f;
    if (ints) {
      int64_t cells = int64_t(v[2]) * int64_t(v[3]);
      if (int64_t(v[2]) > 0 && int64_t(v[3]) > 0 && cells > kLargeClip && cells <= (int64_t(1) << 28)) continue;
    }
    Image dst;
    if (ImageMath::clip(src, box, dst) != 1) continue;
    status = 1;
    touchImage(dst);
    checkClipPlace(src, box, dst);
    String text;
    dst.getDomain().toString(text);
  }
  resetProgram();
  return status;
}

namespace {

// Fields described and read in turn, then every field read without a peek, as the programs do.
// A field packed with 0 bits a value holds the same value in every cell however large its grid, so
// a few dozen octets are a legitimate field of up to 2^28 cells, which the instrumented build
// takes seconds to fill. Fields of more than kLargeField cells are only described: their values
// take the same steps as those of smaller fields. After such a field the second pass, which cannot
// describe a field before reading it, is left out (also when a field described only by a header
// file's line turns out large once read).
constexpr int64_t kLargeField = int64_t(1) << 22;

int readGribFields(GribFile& gf) {
  Grid g;
  int fields = 0;
  bool large = false;
  for (int k = 0; k < 64 && gf.peek(g); k++) {
    if (g.getNx() > 0 && g.getNy() > 0 && int64_t(g.getNx()) * g.getNy() > kLargeField) {
      large = true;
      continue;
    }
    if (gf.read(g)) fields++;
    // A header file's line may not tell the grid's size before the field is read.
    if (g.getDataSize() > kLargeField) large = true;
  }
  if (large) return fields > 0 ? 1 : 0;
  gf.rewind();
  for (int k = 0; k < 64 && gf.read(g); k++) fields++;
  return fields > 0 ? 1 : 0;
}

// Reads the first and the last value of rows spread over a grid, its last row always among them.
int touchGrid(const Grid& g) {
  const float* v = g.getData();
  int nx = g.getDataNx(), ny = g.getDataNy();
  if (v == nullptr || nx <= 0 || ny <= 0) return 0;
  float sum = 0;
  int step = ny / 4096 + 1;
  for (int y = ny - 1; y >= 0; y -= step) sum += v[int64_t(y) * nx] + v[int64_t(y) * nx + nx - 1];
  g.getValue(nx - 1, ny - 1);
  return sum > 0 ? 1 : 0;
}

// A variable table and a unit table of a few rows, so that selectors and specifications find their
// names; in a directory of their own, apart from the tables the look-up target writes.
const char kVariableTable[] =
    "# codes abbreviation long name\n"
    "11 tmpk Temperature\n"
    "11,1 tmpc Temperature\n"
    "7 hght Geopotential Height\n"
    "33 uwnd U-Component of Wind\n"
    "34 vwnd V-Component of Wind\n"
    "61 apcp Total Precipitation\n"
    "2 pmsl Pressure Reduced to MSL\n"
    "52 relh Relative Humidity\n";
const char kUnitTable[] =
    "# from to expression\n"
    "K C -273.15\n"
    "C K +273.15\n"
    "C F *1.8+32\n"
    "m/s kts *1.943844\n"
    "Pa mb *0.01\n"
    "kg/m^2 in *0.03937\n";

const std::string& tableDir() {
  static std::string dir;
  if (dir.empty()) {
    dir = scratchFile("tables");
    ::mkdir(dir.c_str(), 0700);
    writeInput(dir + "/variable.lup", reinterpret_cast<const uint8_t*>(kVariableTable), sizeof kVariableTable - 1);
    writeInput(dir + "/units.lup", reinterpret_cast<const uint8_t*>(kUnitTable), sizeof kUnitTable - 1);
  }
  return dir;
}

}  // namespace

int grib(const uint8_t* data, size_t size) {
  return withInput("fuzz.grb", data, size, [](const std::string& path) {
    GribFile gf(path.c_str());
    return readGribFields(gf);
  });
}

namespace {

// Fields the gribhdr entry's selector found.
int selectorFinds = 0;

}  // namespace

int gribHdrSelectorFinds() { return selectorFinds; }

int gribHdr(const uint8_t* data, size_t size) {
  resetProgram();
  // The selector names its variable ("hght"), which is looked up in the variable table: without one
  // on the database path it is unknown and the selector matches no field.
  Zol::setDatabasePath(tableDir().c_str());
  const void* nul = std::memchr(data, '\0', size);
  size_t textLen = nul != nullptr ? static_cast<const uint8_t*>(nul) - data : size;
  size_t rest = nul != nullptr ? size - textLen - 1 : 0;
  std::string hdr = scratchFile("fuzz.hdr");
  std::string path = scratchFile("fuzz.grb");
  if (!writeInput(hdr, data, textLen) || !writeInput(path, data + size - rest, rest)) return 0;
  Filename f;
  f.setName(path.c_str());
  f.setHeader(hdr.c_str());
  GribFile gf(f);
  int status = readGribFields(gf);
  // A field chosen by a selector, through the header lines' descriptions.
  gf.rewind();
  Grid g;
  if (gf.read("0hr:500mb:hght", g) == 1) selectorFinds++;
  resetProgram();
  return status;
}

namespace {

// ---- A GRIB file that changes while it is read --------------------------------------------------

// One field as a reader hands it out: its values (as octets: the fields a file is written with each
// have values of their own) and the heading of its bulletin.
struct Handed {
  std::string values;
  std::string heading;
  bool operator==(const Handed& o) const { return values == o.values && heading == o.heading; }
  bool operator!=(const Handed& o) const { return !(*this == o); }
};

std::string valuesKey(const std::vector<float>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

// Fields without values (a message written over into one whose packing is not read) or of more
// values than the episode's messages have are not told apart by their values: they are known by
// their message's place, and never taken for another field.
constexpr char kUntold[] = "\x01untold ";

Handed handedOf(GribFile& gf, const Grid& g) {
  std::vector<float> v;
  const int64_t cells = int64_t(g.getNx()) * g.getNy();
  if (g.getData() == nullptr || g.getNx() <= 0 || g.getNy() <= 0 || cells > (1 << 16)) {
    return Handed{kUntold + std::to_string(g.getNx()) + "x" + std::to_string(g.getNy()) + " at " +
                      std::to_string(gf.getMessageOffset()),
                  gf.getWmoHeader()};
  }
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) v.push_back(g.getValue(x, y));
  return Handed{valuesKey(v), gf.getWmoHeader()};
}

bool untold(const Handed& h) { return h.values.compare(0, sizeof kUntold - 1, kUntold) == 0; }

// Fields a reader is let hand out in one go, and steps in one episode. An episode of hundreds of
// steps changes and reads a file again and again (a step takes one to four octets: 512 steps fit an
// input of 2049 octets, the campaign's longest); each read of a changed file is checked against a
// fresh reader's, some milliseconds a step in the instrumented build, so that the longest episodes
// cost a few seconds.
constexpr int kMostFields = 1024;
constexpr int kMostSteps = 512;

// An episode: a writer changes a file in a temporary folder while one reader reads it, step by
// step as the input says, and every field handed out is checked. The reader never hands out a field
// twice (until it is rewound), nor one of a message the file does not hold whole now where the
// reader says it lies. What it hands out from a file that has only grown since it was opened or
// rewound is what a fresh reader of the file gives, field by field, and all of it once the reader
// finds nothing more. Whenever it finds nothing more, a fresh reader has no field after the last
// one it handed out.
class Episode {
public:
  Episode(const std::string& path, int framing) : path(path), framing(framing) {
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  }
  ~Episode() {
    if (fd >= 0) ::close(fd);
  }
  bool ready() const { return fd >= 0; }
  bool handedAny() const { return any; }
  void tell(int taken) const {
    std::fprintf(stderr, "gribchange (%s), %d steps, %zu octets at the end:\n%s", GribBuild::framingName(framing), taken,
                 content.size(), steps.c_str());
  }

  // Appends: a message of each edition, small or larger than a peek reads, of two fields, laid out
  // with its length still to be written; a candidate that is no message, one that runs past the
  // end, a block of candidates, a gap, stray octets. The writer appends what it has in pieces: the
  // octets it holds from before, then of the new part as much as `split` says.
  void append(uint8_t kind, uint8_t split) {
    const int what = kind % 10, edition = (kind / 10) % 3;
    const bool big = (kind / 10) & 1;
    std::string piece, said;
    const size_t pad = size_t(kind / 100) * 5;
    if (what <= 3) {
      std::string m = newMessage(what == 3 ? 2 : what, big, what == 3 ? 2 : 1, said);
      if (!m.empty()) piece = GribBuild::framed(framing, serial % 100, m, pad);
    } else if (what == 4) {
      std::string m = newMessage(edition, (kind / 30) & 1, 1, said);
      if (!m.empty()) {
        const auto len = GribBuild::lengthOctets(edition);
        std::string laid = m;
        laid.replace(len.first, len.second, std::string(len.second, '\0'));
        piece = GribBuild::framed(framing, serial % 100, laid, pad);
        const size_t at = content.size() + pending.size() + piece.find(laid);
        laidOut.push_back(LaidOut{at, m.substr(0, len.first + len.second)});
        said += ", its length still to be written";
      }
    } else if (what == 5) {
      static const size_t gaps[] = {0, 20, 1000, 2000};
      piece = GribBuild::framed(framing, serial % 100,
                                GribBuild::notAMessage(edition) + std::string(gaps[(kind / 30) % 4], '\0'), pad);
      said = "a candidate of edition " + std::to_string(edition) + " that is no message";
    } else if (what == 6) {
      piece = GribBuild::framed(framing, serial % 100, GribBuild::runsPastTheEnd(edition), pad);
      said = "a candidate of edition " + std::to_string(edition) + " running past the end";
    } else if (what == 7) {
      static const size_t gaps[] = {1, 7, 100, 999, 2000, 4097, 16385, 40000};
      piece = GribBuild::filler(framing, gaps[(kind / 10) % 8]);
      said = "a gap";
    } else if (what == 8) {
      const size_t octets = 8 * (1 + (kind / 20) % 12 * 16);
      piece = GribBuild::text(GribBuild::fakeIndicators1(octets, (kind / 10) & 1 ? 4 : 0));
      said = "a block of candidates";
    } else {
      static const char* const strays[] = {"GRIB", "7777", "GRI", "** ", "\x01\r\r\n"};
      piece = strays[(kind / 10) % 5];
      said = "stray octets";
    }
    serial++;
    pending += piece;
    size_t n = split < 128 ? pending.size() : pending.size() * (split - 128) / 128;
    step("append " + said + " (" + std::to_string(piece.size()) + " octets), " + std::to_string(n) + " of " +
         std::to_string(pending.size()) + " written");
    if (n == 0) return;
    writeOctets(content.size(), pending.substr(0, n));
    pending.erase(0, n);
  }

  void flush() {
    step("append the " + std::to_string(pending.size()) + " octets held");
    if (pending.empty()) return;
    writeOctets(content.size(), pending);
    pending.clear();
  }

  // Cut anywhere (odd), or within the last few thousand octets (even).
  void cut(uint8_t where) {
    if (content.empty()) return;
    size_t at = where & 1 ? content.size() * (where >> 1) / 128
                          : content.size() - std::min(content.size(), size_t(1) + (where >> 1) * 37);
    step("cut at " + std::to_string(at) + " of " + std::to_string(content.size()));
    if (cuts.size() == 8) cuts.erase(cuts.begin());
    cuts.push_back(Cut{at, content.substr(at)});
    truncateTo(at);
    onlyGrew = false;
  }

  // The octets of the last cut written back where they were.
  void writeBack() {
    if (cuts.empty()) return;
    Cut c = cuts.back();
    cuts.pop_back();
    if (c.at > content.size()) return;
    step("write back " + std::to_string(c.tail.size()) + " octets at " + std::to_string(c.at));
    if (content.size() > c.at) truncateTo(c.at);
    writeOctets(c.at, c.tail);
    onlyGrew = false;
  }

  // Written over: a new message, a run of one octet, "GRIB", or the length of a message laid out.
  void overwrite(uint8_t kind, uint8_t where, uint8_t octet) {
    size_t at = content.size() * where / 256;
    std::string bytes, said;
    switch (kind % 4) {
      case 0: {
        std::string m = newMessage((kind / 4) % 3, false, 1, said);
        if (!m.empty()) bytes = GribBuild::framed(framing, serial++ % 100, m);
        break;
      }
      case 1:
        bytes.assign(1 + (kind / 4) % 64, char(octet));
        said = "a run of " + std::to_string(bytes.size()) + " octets " + std::to_string(octet);
        break;
      case 2:
        bytes = "GRIB";
        said = "\"GRIB\"";
        break;
      default:
        if (laidOut.empty()) return;
        at = laidOut.front().at;
        bytes = laidOut.front().head;
        laidOut.erase(laidOut.begin());
        // Only where the message still begins.
        if (at + bytes.size() > content.size() || content.compare(at, 4, "GRIB") != 0) return;
        said = "the length of the message";
        break;
    }
    if (bytes.empty() || (content.empty() && kind % 4 != 3)) return;
    step("write " + said + " over the file at " + std::to_string(at));
    writeOctets(at, bytes);
    onlyGrew = false;
  }

  void peek() {
    if (readerOpen() && !peekOnce()) nothingMore();
  }

  void read() {
    if (readerOpen() && !readOnce()) nothingMore();
  }

  void readOn(bool peekFirst) {
    if (!readerOpen()) return;
    step(peekFirst ? "read on, each field peeked first" : "read on");
    for (int k = 0; k < kMostFields; k++) {
      if ((peekFirst && !peekOnce()) || !readOnce()) break;
    }
    nothingMore();
  }

  void rewind() {
    if (!readerOpen()) return;
    step("rewind, " + std::to_string(content.size()) + " octets");
    reader.rewind();
    startOver();
  }

private:
  struct Cut {
    size_t at;
    std::string tail;
  };
  struct LaidOut {
    size_t at;         // where its message begins in the file
    std::string head;  // its first octets up to and with its length
  };

  // A message not written before: its values are ones no other message of the episode has (none
  // when they are all taken), so that its fields are known by their values.
  std::string newMessage(int edition, bool big, int fields, std::string& said) {
    int base;
    if (edition == 0) {
      int& next = big ? next0big : next0small;
      if (next > (big ? 255 : 15)) return "";
      base = next++;
    } else if (edition == 1 && big) {
      if (next1big > 255) return "";
      base = next1big++;
    } else {
      if (next12 > 249) return "";
      base = next12++;
    }
    const std::string m = GribBuild::messageOf(edition, base, big, fields);
    said = "a message of edition " + std::to_string(edition) + (big ? ", large" : "") +
           (fields == 2 ? ", of two fields" : "") + ", values from " + std::to_string(base);
    return m;
  }

  // Every change gives the file a time of modification of its own: a writer's clock finer than any
  // two changes, as the reader needs to tell a file written over at its length from one unchanged
  // (the system stamps times in ticks of milliseconds).
  void stamp() {
    static int64_t tick = 0;
    tick++;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 1000000000 + tick / 1000000000;
    times[1].tv_nsec = long(tick % 1000000000);
    ::futimens(fd, times);
    freshKnown = false;
  }

  void writeOctets(size_t at, const std::string& bytes) {
    if (::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) != ssize_t(bytes.size())) fail("the file cannot be written");
    if (at + bytes.size() > content.size()) content.resize(at + bytes.size());
    content.replace(at, bytes.size(), bytes);
    stamp();
  }

  void truncateTo(size_t n) {
    if (::ftruncate(fd, off_t(n)) != 0) fail("the file cannot be cut");
    content.resize(n);
    stamp();
  }

  bool readerOpen() {
    if (open) return true;
    step("open the reader on " + std::to_string(content.size()) + " octets");
    if (reader.open(path.c_str()) != 1) fail("the reader does not open the file");
    open = true;
    startOver();
    return true;
  }

  void startOver() {
    framingOctets = content.substr(0, 20);
    framingOpen = markBegun(framingOctets);
    handed.clear();
    handedAt.clear();
    passedPeeks.clear();
    handedValues.clear();
    onlyGrew = true;
    passed = passedSinceHanded = 0;
    peeked = false;
  }

  // A peek describes the next field: a field peeked before and not read is passed over (two peeks
  // describe two fields one after the other).
  bool peekOnce() {
    Grid g;
    framingLooked();
    const int got = reader.peek(g);
    if (peeked) {
      passedPeeks.push_back(PassedPeek{passed, peekedAt});
      passed++;
      passedSinceHanded++;
    }
    peeked = got == 1;
    if (peeked) peekedAt = reader.getMessageOffset();
    step(got == 1 ? "peek: a field" : "peek: nothing");
    return got == 1;
  }

  // A read hands out the field peeked, or the next one.
  bool readOnce() {
    Grid g;
    framingLooked();
    const bool got = reader.read(g) == 1;
    peeked = false;
    if (got) {
      handOut(handedOf(reader, g), reader.getMessageOffset());
    } else {
      step("read: nothing");
    }
    return got;
  }

  // Octets a file begins with that are too few to tell its framing: none, or the start of a
  // bulletin's first mark (the file may be growing into it).
  static bool markBegun(const std::string& head) {
    const size_t n = head.size();
    return (n < 3 && std::string("** ").compare(0, n, head) == 0) ||
           (n < 4 && std::string("\x01\r\r\n", 4).compare(0, n, head) == 0);
  }

  // The reader tells the file's framing from its first octets when it is opened or rewound and,
  // while these are too few to tell it, again at each peek and read until they do: the framing is
  // then that of the file's first octets at that look, which the octets written over them since do
  // not change.
  void framingLooked() {
    if (!framingOpen) return;
    framingOctets = content.substr(0, 20);
    framingOpen = markBegun(framingOctets);
  }

  // What a reader opened now hands out of the file (its warnings unsaid).
  const std::vector<Handed>& freshRead() {
    if (!freshKnown) {
      fresh.clear();
      freshAt.clear();
      Zol::setMessageLevel(0);
      GribFile gf(path.c_str());
      Grid g;
      for (int k = 0; k < kMostFields && gf.read(g) == 1; k++) {
        fresh.push_back(handedOf(gf, g));
        freshAt.push_back(gf.getMessageOffset());
      }
      Zol::setMessageLevel(6);
      freshKnown = true;
    }
    return fresh;
  }

  void handOut(const Handed& h, int64_t at) {
    any = true;
    const size_t n = passed;
    step("read: field " + std::to_string(n + 1) + ", " + describe(h));
    if (!untold(h) && !handedValues.insert(h.values).second)
      fail("field " + std::to_string(n + 1) + " was handed out before");
    if (onlyGrew && readAsBefore()) {
      const std::vector<Handed>& f = freshRead();
      if (n >= f.size())
        fail("the file only grew, the reader hands out field " + std::to_string(n + 1) + ", a fresh reader has " +
             std::to_string(f.size()));
      if (f[n] != h)
        fail("the file only grew, field " + std::to_string(n + 1) + " is not a fresh reader's " +
             (f[n].values == h.values ? "(its heading \"" + h.heading + "\", not \"" + f[n].heading + "\")"
                                      : "(" + describe(f[n]) + ")"));
    }
    if (!wholeMessageAt(at))
      fail("field " + std::to_string(n + 1) + " is of the message at " + std::to_string(at) +
           ", which the file does not hold whole now");
    handed.push_back(h);
    handedAt.push_back(passed);
    passed++;
    passedSinceHanded = 0;
  }

  // Whether a fresh reader still gives the fields handed out where the reader gave them, and those
  // passed over by a peek (known by their message's offset) of the messages the reader peeked.
  // Octets appended can give those before them another reading (a message whose end was missing and
  // whose local part held what read as a message of its own): the file has then grown into another
  // one, and what the reader handed out or went past before cannot be held to a fresh reader's
  // reading of it.
  bool readAsBefore() {
    const std::vector<Handed>& f = freshRead();
    bool same = true;
    for (size_t i = 0; i < handed.size() && same; i++)
      same = handedAt[i] < f.size() && f[handedAt[i]].values == handed[i].values;
    for (size_t i = 0; i < passedPeeks.size() && same; i++)
      same = passedPeeks[i].place < freshAt.size() && freshAt[passedPeeks[i].place] == passedPeeks[i].at;
    if (!same) {
      step("the octets appended give those before them another reading");
      onlyGrew = false;
    }
    return same;
  }

  // Whether the file holds a whole message at the offset: "GRIB", its length (edition 0: its
  // sections' lengths) within the file, and "7777" where that says it ends.
  bool wholeMessageAt(int64_t at) const {
    if (at < 0 || size_t(at) + 8 > content.size() || content.compare(size_t(at), 4, "GRIB") != 0) return false;
    auto number = [&](size_t off, int octets) {
      uint64_t v = 0;
      for (int i = 0; i < octets && off + size_t(i) < content.size(); i++) v = v << 8 | uint8_t(content[off + size_t(i)]);
      return v;
    };
    const size_t start = size_t(at);
    const int edition = uint8_t(content[start + 7]);
    uint64_t end;
    if (edition == 2) {
      end = start + number(start + 8, 8);
    } else if (edition == 1) {
      end = start + number(start + 4, 3);
    } else {
      // Edition 0: the product section, a grid and a bit map section when its flags say so, then
      // the data section.
      size_t pos = start + 4;
      if (pos + 8 > content.size()) return false;
      const int flags = uint8_t(content[pos + 7]);
      const bool present[] = {true, (flags & 128) != 0, (flags & 64) != 0, true};
      for (bool there : present) {
        if (!there) continue;
        const uint64_t len = number(pos, 3);
        if (len < 3 || pos + len > content.size()) return false;
        pos += len;
      }
      end = pos + 4;
    }
    return end >= start + 12 && end <= content.size() && content.compare(end - 4, 4, "7777") == 0;
  }

  // The reader found no field now. From a file that only grew, a fresh reader has no more fields than
  // the reader went past (handed out, or peeked and passed over). From any file, a fresh reader has
  // none after the last field handed out (the reader goes on from there once the file changed: a
  // message not yet whole is read once it is), nor any at all when none was handed out or passed
  // over since the reader was opened or rewound.
  void nothingMore() {
    const std::vector<Handed>& f = freshRead();
    if (onlyGrew && readAsBefore() && f.size() != passed)
      fail("the file only grew, the reader went past " + std::to_string(passed) + " fields, a fresh reader has " +
           std::to_string(f.size()));
    // A field passed over by a peek is not known by its values: where the reader goes on after it
    // cannot be told. A reader told the framing by the file's first octets when it was opened or
    // rewound (or at its first look that could tell it); once these are written over, a fresh reader
    // may read the file in another.
    if (passedSinceHanded > 0 || (handed.empty() && passed > 0)) return;
    if (content.compare(0, framingOctets.size(), framingOctets) != 0) return;
    size_t after = f.size();
    if (!handed.empty()) {
      auto last = std::find_if(f.begin(), f.end(), [&](const Handed& h) { return h.values == handed.back().values; });
      if (untold(handed.back()) || last == f.end()) return;
      after = size_t(f.end() - last) - 1;
    }
    if (after > 0)
      fail("the reader finds no more fields, a fresh reader has " + std::to_string(after) + " after the last one " +
           "handed out (" + (handed.empty() ? "none" : describe(handed.back())) + "), the next " +
           describe(f[f.size() - after]));
  }

  // A field in a step: its first value, how many, its bulletin's heading.
  static std::string describe(const Handed& h) {
    if (untold(h)) return "a field known by its place: " + h.values.substr(sizeof kUntold - 1);
    float first = 0;
    if (h.values.size() >= sizeof first) std::memcpy(&first, h.values.data(), sizeof first);
    char text[160];
    std::snprintf(text, sizeof text, "%zu values from %g%s%s", h.values.size() / sizeof first, double(first),
                  h.heading.empty() ? "" : ", heading ", h.heading.c_str());
    return text;
  }

  void step(const std::string& what) {
    if (steps.size() < 65536) steps += "  " + what + "\n";
  }

  [[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "gribchange (%s): %s\nsteps:\n%s", GribBuild::framingName(framing), why.c_str(), steps.c_str());
    std::abort();
  }

  const std::string path;
  const int framing;
  int fd = -1;
  std::string content;  // the file's octets
  std::string pending;  // what the writer holds to append
  std::vector<Cut> cuts;
  std::vector<LaidOut> laidOut;
  int serial = 0;
  int next12 = 0, next1big = 0, next0small = 0, next0big = 16;

  GribFile reader;
  bool open = false;
  bool any = false;
  std::vector<Handed> handed;  // since the reader was opened or rewound
  std::vector<size_t> handedAt;  // the place of each among the fields a fresh reader gives
  // A field peeked and then passed over by the next peek: its place among the fields, its message.
  struct PassedPeek {
    size_t place;
    int64_t at;
  };
  std::vector<PassedPeek> passedPeeks;  // since the reader was opened or rewound
  int64_t peekedAt = -1;                // the message of the field peeked last
  std::set<std::string> handedValues;
  bool onlyGrew = true;  // since the reader was opened or rewound
  size_t passed = 0;     // fields handed out or passed over since then
  size_t passedSinceHanded = 0;
  bool peeked = false;   // a field was peeked and not yet read
  std::string framingOctets;  // the file's first octets when the reader told its framing
  bool framingOpen = false;   // the reader has not told the framing yet: too few octets to tell it
  std::vector<Handed> fresh;
  std::vector<int64_t> freshAt;  // the message of each field a fresh reader gives
  bool freshKnown = false;
  std::string steps;
};

}  // namespace

int gribChange(const uint8_t* data, size_t size) {
  resetProgram();
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  int status = 0;
  {
    Episode e(scratchFile("changing.grb"), next() % 3);
    if (!e.ready()) return 0;
    int taken = 0;
    for (; taken < kMostSteps && at < size; taken++) {
      const uint8_t op = next() % 16;
      if (op < 4) {
        uint8_t kind = next();
        e.append(kind, next());
      } else if (op == 4) {
        e.flush();
      } else if (op == 5) {
        e.cut(next());
      } else if (op == 6) {
        e.writeBack();
      } else if (op < 9) {
        uint8_t kind = next(), where = next();
        e.overwrite(kind, where, next());
      } else if (op < 11) {
        e.peek();
      } else if (op < 13) {
        e.read();
      } else if (op < 15) {
        e.readOn(op == 14);
      } else {
        e.rewind();
      }
    }
    // The reader reads on to the end, so that a file that only grew is checked whole.
    e.readOn(false);
    // The steps taken, for one who replays an input to see what it does.
    if (std::getenv("ZOL_FUZZ_STEPS") != nullptr) e.tell(taken);
    status = e.handedAny() ? 1 : 0;
  }
  resetProgram();
  return status;
}

int gridFile(const uint8_t* data, size_t size) {
  return withInput("fuzz.grd", data, size, [](const std::string& path) {
    // By recognition as a program opens it, then as each own type whatever the first bytes say.
    int status = 0;
    const int types[] = {GridFile::RECOGNISE, GridFile::ZOL_TEXT, GridFile::ZOL_BINARY};
    for (int type : types) {
      GridFile gf;
      if (!gf.open(path.c_str(), 0, type)) continue;
      Grid g;
      for (int k = 0; k < 4 && gf.read(g) == 1; k++) {
        touchGrid(g);
        if (type == GridFile::RECOGNISE) status = 1;
      }
      gf.rewind();
      if (gf.peek(g) == 1) touchGrid(g);
      gf.close();
    }
    GridFile hdr;
    Grid g;
    if (hdr.open(path.c_str(), 0, GridFile::RECOGNISE) && hdr.readHdr(g) == 1 && hdr.readData(g) == 1) touchGrid(g);
    return status;
  });
}

int gridSpec(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = asText(data, size);
  Zol::setDatabasePath(tableDir().c_str());
  GridSpec spec;
  int status = spec.decode(text.c_str());
  GridSpec any;
  GridSpec::equal(spec, any);
  GridSpec::equal(any, spec);
  GridSpec::equal(spec, spec);
  spec.isSet();
  spec.isVarSet();
  spec.isRecord();

  VarSpec vs;
  if (vs.decode(text.c_str()) == 1) status = 1;
  String out;
  vs.toString(out);
  vs.toInfoLabel(out);
  vs.toDateLabel(fixedNow(), "Valid ", out);
  VarSpec again;
  again.decode(out.get());
  resetProgram();
  return status;
}

int level(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = asText(data, size);
  Level lev;
  int status = lev.decode(text.c_str());
  String out;
  lev.toLabel(out);
  lev.toString(out);
  // The code pair a selector or a file keeps, and back.
  Level back;
  back.decode(lev.toTypeCode(), lev.toLevelCode());
  back.toString(out);
  Level again;
  again.decode(out.get());
  resetProgram();
  return status;
}

int variable(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = asText(data, size);
  Zol::setDatabasePath(tableDir().c_str());
  Variable var;
  int status = var.decode(text.c_str());
  String out;
  var.toString(out);
  var.toLabel(out);
  var.toIndCode();
  var.toAbbrCode(out);
  Variable again;
  again.decode(out.get());
  resetProgram();
  return status;
}

int lookupTables(const uint8_t* data, size_t size) {
  resetProgram();
  // "from to\n" then "n1 n2 n3 n4\n": the names and numbers looked up; the rest is the table, the
  // same bytes under each table's name on the database path.
  std::string names = takeLine(data, size);
  std::string numbers = takeLine(data, size);
  const char* const tables[] = {"variable.lup", "units.lup", "grib_var.lup", "grib2_var.lup", "model.lup", "mod_name.lup"};
  for (const char* t : tables) {
    if (!writeInput(scratchFile(t), data, size)) return 0;
  }
  Zol::setDatabasePath(scratchDir().c_str());
  char from[64] = "", to[64] = "";
  std::sscanf(names.c_str(), "%63s %63s", from, to);
  int n[4] = {-9999, -9999, -9999, -9999};
  std::sscanf(numbers.c_str(), "%d %d %d %d", &n[0], &n[1], &n[2], &n[3]);

  int status = 0;
  VarNameItem item = VarName::searchFile(from);
  VarName vn;
  if (vn.get(from) >= 0) status = 1;
  vn.get(n[0], item);
  String out;
  vn.get(n[1], out);
  VarName::makeLabel(from, to, out);

  Unit unit;
  if (unit.valid(from, to)) status = 1;
  unit.convert(1.5f, from, to);
  unit.convert(-40.0f, to, from);
  UnitData ud;
  if (Unit::readFile(from, to, ud) == 1) status = 1;

  bool matched = false;
  GribParam::getVer1Param(n[0], n[1], n[2], n[3], &matched);
  if (matched) status = 1;
  GribParam::getVer2Param(n[0], n[1], n[2], n[3], &matched);
  if (matched) status = 1;

  ModelName mn;
  if (mn.get(n[0], n[1])[0] != '\0') status = 1;
  mn.get(7, n[2], out);
  ModelSpec ms;
  if (ms.set(from) == 1) status = 1;
  resetProgram();
  return status;
}

int lritJoin(const uint8_t* data, size_t size) {
  static const char kEnd[] = "--SEGMENT--\n";
  const size_t endSize = sizeof kEnd - 1;
  resetProgram();
  std::string input(reinterpret_cast<const char*>(data), size);
  int parts = 0;
  bool written = true;
  for (size_t at = 0; parts < kJoinParts && written;) {
    size_t end = parts + 1 < kJoinParts ? input.find(kEnd, at) : std::string::npos;
    size_t stop = end != std::string::npos ? end : input.size();
    char name[16];
    std::snprintf(name, sizeof name, "join%03d", ++parts);
    written = writeInput(scratchFile(name), data + at, stop - at);
    if (end == std::string::npos) break;
    at = end + endSize;
  }
  int status = 0;
  if (written) {
    SegmentJoin join;
    Image mosaic;
    status = join.join(scratchFile("join").c_str(), parts, mosaic) == Zol::NOERR ? 1 : 0;
    touchImage(mosaic);
  }
  resetProgram();
  return status;
}

const Target* targets() {
  static const Target list[] = {
      {"resrcfile", resrcFile, "resource files through the program start-up and ResrcFile"},
      {"nameconv", nameConv, "name convention files and convention specs"},
      {"timespec", timeSpec, "time specifications, date labels, forecast times, zones"},
      {"cityfile", cityFile, "station database files and station look-ups"},
      {"domaintext", domainText, "domain texts, region files and map transforms"},
      {"imgzol", imgZol, "own image format, plain and compressed"},
      {"png", png, "PNG files through the image front end"},
      {"gif", gif, "GIF files through the image and satellite front ends"},
      {"tiff", tiff, "TIFF and GeoTIFF files through the satellite front end"},
      {"gini", gini, "GINI satellite files, plain rows"},
      {"giniz", giniz, "GINI satellite files, compressed rows"},
      {"lrit", lrit, "LRIT image segments, raw and JPEG"},
      {"skyfold", skyfold, "Skyfold satellite files"},
      {"area", area, "McIDAS AREA files and their navigations"},
      {"clip", clip, "boxes of any four floats clipped out of small images of every map"},
      {"grib", grib, "GRIB files of editions 1 and 2, raw or in bulletins"},
      {"gribhdr", gribHdr, "GRIB files read through a header file: its text, a NUL, the GRIB bytes"},
      {"gribchange", gribChange, "a GRIB file appended, cut, written back and over while one reader reads it"},
      {"gridfile", gridFile, "own grid files through the grid file front end"},
      {"gridspec", gridSpec, "grid selector and variable specification texts"},
      {"level", level, "level texts and level code pairs"},
      {"variable", variable, "variable texts"},
      {"lookup", lookupTables, "look-up tables: names, numbers, then the table under every table's name"},
      {"lritjoin", lritJoin, "LRIT segments joined as segjoin joins them, each ended by --SEGMENT--"},
      {nullptr, nullptr, nullptr},
  };
  return list;
}

const Target* findTarget(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Target* t = targets(); t->name != nullptr; t++) {
    if (std::strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

}  // namespace ZOLFuzz
