// Writes one synthetic McIDAS AREA file: the directory, a navigation block of a chosen type and a
// single band of 1- or 2-byte elements with optional line prefixes, in either byte order.
//
//   MakeArea [options] file
//     -n TYPE  navigation: PS, LAMB, MERC, RECT, MOLL, MSAT, GVAR or TEST (no navigation) (PS)
//     -l       little-endian numbers (big-endian otherwise)
//     -c N     elements per line (64)        -r N    lines (48)
//     -z 1|2   bytes per element (1)         -p N    line prefix bytes (0)
//     -s N     sensor source number (76)     -b N    band map (8)
//
// The picture is a smooth gradient; 2-byte elements hold it as a 10-bit count times 32, the form
// GVAR data take, so that either element size reads back as the same 8 bits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/AreaBuilder.h"

using ZOLTest::AreaBuilder;

namespace {

struct Options {
  std::string nav = "PS";
  bool little = false;
  int columns = 64;
  int lines = 48;
  int bytes = 1;
  int prefix = 0;
  int satid = 76;
  int band = 8;
};

int usage() {
  std::fprintf(stderr,
               "usage: MakeArea [-n PS|LAMB|MERC|RECT|MOLL|MSAT|GVAR|TEST] [-l] [-c cols] [-r lines] [-z 1|2]\n"
               "                [-p prefix] [-s satid] [-b band] file\n");
  return 1;
}

// Navigation words of each type, placing a small area over North America (GVAR: over the sub-point
// of a satellite at 75 W; MSAT: over the sub-point at 0).
void navigate(AreaBuilder& b, const std::string& type) {
  using W = std::vector<std::pair<int, int>>;
  W words;
  int blockWords = 128;
  if (type == "PS") words = {{2, 2000}, {3, 400}, {4, 603000}, {5, 4000}, {6, 1053015}, {7, 6371200}};
  if (type == "LAMB") words = {{2, -1300}, {3, 540}, {4, 250000}, {5, 451530}, {6, 3000}, {7, 950000}, {8, 6371200}};
  if (type == "MERC") words = {{2, 2500}, {3, 540}, {4, 223000}, {5, 5000}, {6, 1551530}, {7, 6371200}};
  if (type == "RECT") words = {{2, 1001}, {3, 450000}, {4, 501}, {5, 1000000}, {6, 2500}, {7, 5000}};
  if (type == "MOLL") words = {{2, 1000}, {3, 500}, {4, 10}, {5, 800000}};
  if (type == "MSAT") {
    words = {{6, 1250}};
    b.set(6, 2471).set(7, 2461);
  }
  if (type == "GVAR") {
    blockWords = 640;
    words = {{3, 0x80}, {6, int(std::lround(-75 * M_PI / 180 * 1e7))}, {13, int(0x20080321u)}, {14, 0x15300000},
             {368, 108032}, {369, 153000000}, {370, 1}};
    b.set(6, 7000).set(7, 15000).set(12, 4).set(13, 4);
  }
  std::string name = (type + "    ").substr(0, 4);
  b.setNav(name.c_str(), blockWords);
  for (const auto& w : words) b.navWord(w.first, w.second);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    std::string opt = argv[i];
    if (opt == "-l") {
      o.little = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (opt == "-n") o.nav = v;
    else if (opt == "-c") o.columns = std::atoi(v);
    else if (opt == "-r") o.lines = std::atoi(v);
    else if (opt == "-z") o.bytes = std::atoi(v);
    else if (opt == "-p") o.prefix = std::atoi(v);
    else if (opt == "-s") o.satid = std::atoi(v);
    else if (opt == "-b") o.band = std::atoi(v);
    else return usage();
  }
  if (i + 1 != argc || o.columns < 1 || o.lines < 1 || (o.bytes != 1 && o.bytes != 2) || o.prefix < 0) return usage();

  AreaBuilder b(!o.little);
  b.set(3, uint32_t(o.satid)).set(4, 108032).set(5, 153045).set(19, uint32_t(o.band));
  b.set(6, 1001).set(7, 501).set(12, 2).set(13, 2);
  b.set(9, uint32_t(o.lines)).set(10, uint32_t(o.columns)).set(11, uint32_t(o.bytes)).set(15, uint32_t(o.prefix));
  b.comment = "MAKEAREA " + o.nav;
  navigate(b, o.nav);
  std::vector<uint32_t> values;
  for (int y = 0; y < o.lines; y++)
    for (int x = 0; x < o.columns; x++) {
      uint32_t v = uint32_t((x * 255 / o.columns + y * 128 / o.lines) % 256);
      values.push_back(o.bytes == 2 ? (v * 4 + 2) * 32 : v);
    }
  b.pixels(values);
  std::string bytes = b.build();
  FILE* f = std::fopen(argv[i], "wb");
  if (!f) {
    std::perror(argv[i]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "MakeArea: unable to write %s\n", argv[i]);
    return 1;
  }
  return 0;
}
