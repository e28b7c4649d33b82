#include "fuzz/FuzzEntries.h"

#include <sys/stat.h>
#include <unistd.h>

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
#include "grid/Grid.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/SatFile.h"

using namespace ZOL;

namespace ZOLFuzz {

namespace {

// Files the entries write into the scratch directory; removed with it at exit.
const char* const kScratchFiles[] = {"zol.cfg", "name.cnv", "sao.cty", "zol.reg", "fuzz.img", "fuzz.png",
                                     "fuzz.gini", "fuzz.lrit", "fuzz.sky", "fuzz.area", "fuzz.gif", "fuzz.grb",
                                     nullptr};

void removeScratch() {
  const std::string& dir = scratchDir();
  for (int i = 0; kScratchFiles[i] != nullptr; i++) ::unlink((dir + "/" + kScratchFiles[i]).c_str());
  ::rmdir(dir.c_str());
}

std::string scratchFile(const char* name) { return scratchDir() + "/" + name; }

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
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
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/zolfuzz.XXXXXX";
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

int timeSpec(const uint8_t* data, size_t size) {
  resetProgram();
  std::string text = asText(data, size);
  Zol::setInitTime(fixedNow().getSeconds());
  // A convention stepping by the hour whose directory exists, so that searches really step.
  std::string conv = "@" + scratchDir() + "/%y%m%d%h_%2n.t";

  NameConv nc;
  nc.set(conv.c_str());
  NameConvFile result;
  int status = nc.setLatest(text.c_str(), result);
  nc.setFixDate(text.c_str());
  nc.setLatest("la#2", result);

  if (text != "exit") {  // "exit" at a file prompt ends the program by design
    Filename file;
    file.set(conv.c_str(), text.c_str());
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

int grib(const uint8_t* data, size_t size) {
  return withInput("fuzz.grb", data, size, [](const std::string& path) {
    // Fields described and read in turn, then every field read without a peek, as the programs do.
    GribFile gf(path.c_str());
    Grid g;
    int fields = 0;
    for (int k = 0; k < 64 && gf.peek(g); k++)
      if (gf.read(g)) fields++;
    gf.rewind();
    for (int k = 0; k < 64 && gf.read(g); k++) fields++;
    return fields > 0 ? 1 : 0;
  });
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
      {"gini", gini, "GINI satellite files, plain rows"},
      {"giniz", giniz, "GINI satellite files, compressed rows"},
      {"lrit", lrit, "LRIT image segments, raw and JPEG"},
      {"skyfold", skyfold, "Skyfold satellite files"},
      {"area", area, "McIDAS AREA files and their navigations"},
      {"grib", grib, "GRIB files of editions 1 and 2, raw or in bulletins"},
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
