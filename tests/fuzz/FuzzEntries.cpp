#include "fuzz/FuzzEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
                                     "fuzz.hdr", "fuzz.grd", "fuzz.tif", "variable.lup", "units.lup",
                                     "grib_var.lup", "grib2_var.lup", "model.lup", "mod_name.lup",
                                     "tables/variable.lup", "tables/units.lup", "join001", "join002", "join003",
                                     "join004", "join005", "join006", nullptr};

void removeScratch() {
  const std::string& dir = scratchDir();
  for (int i = 0; kScratchFiles[i] != nullptr; i++) ::unlink((dir + "/" + kScratchFiles[i]).c_str());
  ::rmdir((dir + "/tables").c_str());
  ::rmdir(dir.c_str());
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
    std::atexit(removeScratch);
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

// A clip with a map puts its first, middle and last pixel where the source has the pixels it took,
// within 0.3 pixel, wherever the source's own map holds their places (puts each back where it found
// it); where the source's map itself misses by more near the pixel, within 0.3 pixel and that miss.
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
    const char* const which[] = {"first", "middle", "last"};
    std::fprintf(stderr,
                 "clip at %g, %g of %g x %g: its %s pixel (%g, %g) lies at source pixel %g, %g, not %g, %g "
                 "(the source's own map misses by %g there)\n",
                 double(box.left), double(box.top), double(box.width), double(box.height), which[k], px, py,
                 placed ? gx : -1.0, placed ? gy : -1.0, double(here.gx), double(here.gy), slack);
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

int gribHdr(const uint8_t* data, size_t size) {
  resetProgram();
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
  gf.read("0hr:500mb:hght", g);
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
