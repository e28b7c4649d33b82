// Writes the numbered LRIT image segments of one synthetic geostationary picture: raw 8- or 16-bit
// pixels or JPEG-compressed 8- or 12-bit samples, with the header records a ground station writes
// (primary, image structure, navigation, data function, annotation, time stamp, segment).
//
//   MakeLrit [options] prefix      writes prefix001, prefix002, ...
//     -n N     segments (4)                 -c N    columns (800)
//     -l N     lines of each segment (200)  -L N    lines of the last segment (as -l)
//     -b 8|16  raw bits per pixel (8)       -j 8|12 JPEG samples of that precision instead of raw
//     -q N     JPEG quality (90)            -g LON  sub-satellite longitude (140.7)
//     -C N     CFAC  -F N LFAC  -o N COFF  -O N LOFF   (a full disc across the image, centred)
//     -N       no navigation record         -D N    a data function record of N octets
//     -k NAME  a data function record of the channel NAME (CHANNEL:=NAME, as ground stations write it)
//     -t DAYS:MS  time stamp (days since 1958-01-01, milliseconds of the day; 19723:3600000)
//
// The picture: a bright disc with a smooth gradient on a dark, faintly textured ground. Its 8-bit
// value at column x of full-image line Y is pictureValue(x, Y); raw 16-bit pixels hold 4 times it
// plus (x & 3), 12-bit JPEG samples 16 times it plus 8, so that either reads back as the same 8 bits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/JpegEncoder.h"

using ZOL::JpegEncoder;

namespace {

struct Options {
  int segments = 4;
  int columns = 800;
  int lines = 200;
  int lastLines = -1;
  int bits = 8;
  int jpegBits = 0;
  int quality = 90;
  double lon = 140.7;
  long cfac = 0, lfac = 0, coff = -1, loff = -1;
  bool navigation = true;
  int dataFunction = 0;
  std::string channel;
  int days = 19723;
  long ms = 3600000;
  std::string prefix;
};

int pictureValue(int x, int y, int width, int height) {
  double cx = (width - 1) * 0.5, cy = (height - 1) * 0.5;
  double radius = 0.46 * (width < height ? width : height);
  double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / radius;
  if (r < 1.0) return 40 + int(200.0 * (1.0 - r * r)) % 211 + ((x / 16 + y / 16) & 1) * 4;
  return 6 + ((x * 7 + y * 13) & 15);
}

void put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back((v >> 8) & 0xFF);
  b.push_back(v & 0xFF);
}

void put32(std::vector<unsigned char>& b, unsigned long v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xFF);
}

void record(std::vector<unsigned char>& b, int type, const std::vector<unsigned char>& data) {
  b.push_back((unsigned char)type);
  put16(b, unsigned(data.size() + 3));
  b.insert(b.end(), data.begin(), data.end());
}

std::vector<unsigned char> header(const Options& o, int seg, int lines, int firstLine, const std::string& name) {
  std::vector<unsigned char> rest, d;
  d = {(unsigned char)(o.jpegBits ? o.jpegBits : o.bits)};
  put16(d, o.columns);
  put16(d, lines);
  d.push_back(o.jpegBits ? 2 : 0);
  record(rest, 1, d);
  if (o.navigation) {
    char pname[33];
    std::snprintf(pname, sizeof pname, "GEOS(%.1f)", o.lon);
    d.assign(32, ' ');
    std::memcpy(d.data(), pname, std::strlen(pname));
    int full = o.lines * (o.segments - 1) + o.lastLines;
    // Square cells: the disc's 17.8 degrees across the columns.
    long cfac = o.cfac ? o.cfac : long(65536.0 * o.columns / 17.8);
    long lfac = o.lfac ? o.lfac : cfac;
    put32(d, (unsigned long)cfac);
    put32(d, (unsigned long)lfac);
    put32(d, (unsigned long)(o.coff >= 0 ? o.coff : o.columns / 2));
    put32(d, (unsigned long)(o.loff >= 0 ? o.loff : full / 2));
    record(rest, 2, d);
  }
  if (o.dataFunction > 0 || !o.channel.empty()) {
    std::string text = o.channel.empty() ? "$HALFTONE:=8\n_NAME:=VIS\n"
                                         : "CHANNEL:=" + o.channel + "\n$HALFTONE:=8\n_NAME:=" + o.channel + "\n";
    d.assign(text.begin(), text.end());
    if (o.dataFunction > 0) d.resize(size_t(o.dataFunction), '#');
    record(rest, 3, d);
  }
  d.assign(name.begin(), name.end());
  record(rest, 4, d);
  d = {0x40};
  put16(d, unsigned(o.days));
  put32(d, (unsigned long)o.ms);
  record(rest, 5, d);
  d = {(unsigned char)seg, (unsigned char)o.segments};
  put16(d, unsigned(firstLine));
  record(rest, 128, d);

  std::vector<unsigned char> all;
  d = {0};
  put32(d, (unsigned long)(16 + rest.size()));
  put32(d, 0);
  put32(d, 0);
  record(all, 0, d);
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

int usage() {
  std::fprintf(stderr,
               "usage: MakeLrit [-n segs] [-c cols] [-l lines] [-L last] [-b 8|16] [-j 8|12] [-q quality]\n"
               "                [-g lon] [-C cfac] [-F lfac] [-o coff] [-O loff] [-N] [-D octets] [-k channel]\n"
               "                [-t days:ms] prefix\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "-N") o.navigation = false;
    else if (a == "-n" && more) o.segments = std::atoi(argv[++i]);
    else if (a == "-c" && more) o.columns = std::atoi(argv[++i]);
    else if (a == "-l" && more) o.lines = std::atoi(argv[++i]);
    else if (a == "-L" && more) o.lastLines = std::atoi(argv[++i]);
    else if (a == "-b" && more) o.bits = std::atoi(argv[++i]);
    else if (a == "-j" && more) o.jpegBits = std::atoi(argv[++i]);
    else if (a == "-q" && more) o.quality = std::atoi(argv[++i]);
    else if (a == "-g" && more) o.lon = std::atof(argv[++i]);
    else if (a == "-C" && more) o.cfac = std::atol(argv[++i]);
    else if (a == "-F" && more) o.lfac = std::atol(argv[++i]);
    else if (a == "-o" && more) o.coff = std::atol(argv[++i]);
    else if (a == "-O" && more) o.loff = std::atol(argv[++i]);
    else if (a == "-D" && more) o.dataFunction = std::atoi(argv[++i]);
    else if (a == "-k" && more) o.channel = argv[++i];
    else if (a == "-t" && more) std::sscanf(argv[++i], "%d:%ld", &o.days, &o.ms);
    else if (a[0] != '-' && o.prefix.empty()) o.prefix = a;
    else return usage();
  }
  if (o.lastLines < 0) o.lastLines = o.lines;
  bool bitsOk = o.jpegBits ? (o.jpegBits == 8 || o.jpegBits == 12) : (o.bits == 8 || o.bits == 16);
  if (o.prefix.empty() || o.segments < 1 || o.segments > 255 || o.columns < 1 || o.columns > 65535 ||
      o.lines < 1 || o.lines > 65535 || o.lastLines < 1 || o.lastLines > 65535 || !bitsOk || o.dataFunction > 65532 ||
      o.channel.size() > 1000)
    return usage();

  int fullHeight = o.lines * (o.segments - 1) + o.lastLines;
  for (int seg = 1; seg <= o.segments; seg++) {
    int lines = seg == o.segments ? o.lastLines : o.lines;
    int first = (seg - 1) * o.lines;
    char name[1024];
    std::snprintf(name, sizeof name, "%s%03d", o.prefix.c_str(), seg);
    const char* base = std::strrchr(name, '/');
    // The segment record numbers its first line from 1, as the column and line offsets count.
    std::vector<unsigned char> head = header(o, seg, lines, first + 1, base ? base + 1 : name);
    FILE* fp = std::fopen(name, "wb");
    if (!fp || std::fwrite(head.data(), 1, head.size(), fp) != head.size()) {
      std::fprintf(stderr, "MakeLrit: cannot write %s\n", name);
      return 8;
    }
    size_t cells = size_t(o.columns) * size_t(lines);
    bool ok = true;
    if (o.jpegBits == 12) {
      std::vector<uint16_t> s(cells);
      for (int y = 0; y < lines; y++)
        for (int x = 0; x < o.columns; x++)
          s[size_t(y) * o.columns + x] = uint16_t(pictureValue(x, first + y, o.columns, fullHeight) * 16 + 8);
      ok = JpegEncoder::encode12(fp, s.data(), o.columns, lines, o.quality) == 1;
    } else if (o.jpegBits == 8) {
      std::vector<unsigned char> s(cells);
      for (int y = 0; y < lines; y++)
        for (int x = 0; x < o.columns; x++)
          s[size_t(y) * o.columns + x] = (unsigned char)pictureValue(x, first + y, o.columns, fullHeight);
      ok = JpegEncoder::encode8(fp, s.data(), o.columns, lines, o.quality) == 1;
    } else {
      std::vector<unsigned char> row(size_t(o.columns) * (o.bits / 8));
      for (int y = 0; y < lines && ok; y++) {
        for (int x = 0; x < o.columns; x++) {
          int v = pictureValue(x, first + y, o.columns, fullHeight);
          if (o.bits == 8) {
            row[size_t(x)] = (unsigned char)v;
          } else {
            int w = v * 4 + (x & 3);
            row[size_t(2 * x)] = (unsigned char)(w >> 8);
            row[size_t(2 * x + 1)] = (unsigned char)(w & 0xFF);
          }
        }
        ok = std::fwrite(row.data(), 1, row.size(), fp) == row.size();
      }
    }
    if (std::fclose(fp) != 0 || !ok) {
      std::fprintf(stderr, "MakeLrit: cannot write %s\n", name);
      return 8;
    }
  }
  return 0;
}
