// Writes a GINI satellite image file, plain or compressed, laid out as NOAAPort broadcasts it: an
// optional WMO heading, the 512-byte product definition block, then 8-bit rows, top row first. The
// compressed form is the heading followed by complete zlib streams: the first holds the heading
// again and the block, each later one a run of whole rows.
//
// It makes the project's own sample and test files, so it stands apart from the library's reader:
// only zlib and the C++ standard library.
//
//   MakeGini [-p merc|lamb|ps] [-z] [-s WxH] [-H none|wmo|soh] [-e entity] [-S sector] [-c channel]
//            [-d YYYYMMDDhhmmss] [-g la1,lo1,a,b,c,latin] [-f centre_flag] [-r rows] [-t]
//            [-x field|ramp] [-l last|own] output
//
// -g gives the grid in degrees and metres: for Lambert and polar stereographic a is Lov, b and c
// are Dx and Dy in metres; for Mercator a and b are La2 and Lo2 (the last pixel) and c is unused.
// La1 and Lo1 name the first pixel, at the south-west corner of the picture.
//
// -l adds the closing row that broadcast files carry after the last row (alternating 255 and 0):
// at the end of the last stream ("last", as TIGH05 has it) or in a stream of its own ("own", as
// TIGN02 has it). Compressed form only.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPdbSize = 512;

struct Options {
  std::string projection = "ps";
  bool compressed = false;
  int nx = 1024, ny = 1024;
  std::string heading;  // "" = by form: wmo for compressed, none for plain
  int entity = 18, sector = 5, channel = 4;
  int year = 2015, month = 7, day = 16, hour = 17, minute = 45, second = 19;
  bool geometryGiven = false;
  double la1 = 0, lo1 = 0, a = 0, b = 0, c = 0, latin = 0;
  int centreFlag = 0;
  int rowsPerStream = 0;  // 0: about 5000 bytes per stream, as broadcast
  bool trailer = false;
  std::string pattern = "field";
  std::string closing;  // "", "last" or "own"
  std::string output;
};

int usage() {
  fprintf(stderr,
          "usage: MakeGini [-p merc|lamb|ps] [-z] [-s WxH] [-H none|wmo|soh] [-e entity] [-S sector]\n"
          "                [-c channel] [-d YYYYMMDDhhmmss] [-g la1,lo1,a,b,c,latin] [-f flag] [-r rows]\n"
          "                [-t] [-x field|ramp] [-l last|own] output\n");
  return 1;
}

void put16(unsigned char* p, int octet, int v) {
  p[octet - 1] = (unsigned char)(v >> 8);
  p[octet] = (unsigned char)v;
}

void put24(unsigned char* p, int octet, long v) {
  p[octet - 1] = (unsigned char)(v >> 16);
  p[octet] = (unsigned char)(v >> 8);
  p[octet + 1] = (unsigned char)v;
}

// Latitudes and longitudes: sign bit and 23 bits of 1/10000 degree.
void putDegrees(unsigned char* p, int octet, double deg) {
  long v = std::lround(std::fabs(deg) * 10000.0);
  if (v > 0x7fffff) v = 0x7fffff;
  if (deg < 0) v |= 0x800000;
  put24(p, octet, v);
}

void defaultGeometry(Options& o) {
  if (o.geometryGiven) return;
  if (o.projection == "merc") {  // a Hawaii-like sector
    o.la1 = 9.343; o.lo1 = -167.315; o.a = 28.0922; o.b = -145.878; o.latin = 20.0;
  } else if (o.projection == "lamb") {  // a CONUS-like sector
    o.la1 = 12.19; o.lo1 = -133.459; o.a = -95.0; o.b = o.c = 4063.5; o.latin = 25.0;
  } else {  // a northern polar stereographic sector
    o.la1 = 25.0; o.lo1 = -120.0; o.a = -105.0; o.b = o.c = 4762.5; o.latin = 60.0;
  }
}

std::vector<unsigned char> makePdb(const Options& o) {
  std::vector<unsigned char> pdb(kPdbSize, 0);
  unsigned char* p = pdb.data();
  p[0] = 1;  // source: NESDIS
  p[1] = (unsigned char)o.entity;
  p[2] = (unsigned char)o.sector;
  p[3] = (unsigned char)o.channel;
  put16(p, 5, o.ny);  // logical records: one per row
  put16(p, 7, o.nx);  // logical record size
  p[8] = (unsigned char)(o.year - 1900);
  p[9] = (unsigned char)o.month;
  p[10] = (unsigned char)o.day;
  p[11] = (unsigned char)o.hour;
  p[12] = (unsigned char)o.minute;
  p[13] = (unsigned char)o.second;
  p[14] = 0;
  int code = o.projection == "merc" ? 1 : o.projection == "lamb" ? 3 : 5;
  p[15] = (unsigned char)code;
  put16(p, 17, o.nx);
  put16(p, 19, o.ny);
  putDegrees(p, 21, o.la1);
  putDegrees(p, 24, o.lo1);
  if (code == 1) {
    putDegrees(p, 28, o.a);  // La2
    putDegrees(p, 31, o.b);  // Lo2
  } else {
    putDegrees(p, 28, o.a);                      // Lov
    put24(p, 31, std::lround(o.b * 10.0));       // Dx, 0.1 m
    put24(p, 34, std::lround(o.c * 10.0));       // Dy, 0.1 m
  }
  p[36] = (unsigned char)o.centreFlag;
  p[37] = 0;  // scanning mode
  putDegrees(p, 39, o.latin);
  p[41] = 4;  // image resolution, km
  p[42] = 0;  // data compression flag
  p[43] = 1;  // block version
  put16(p, 45, kPdbSize);
  return pdb;
}

// A cloud-like field: broad waves with fine texture, deterministic, about as compressible as a
// real infrared picture. The ramp is simple to check by hand.
void fillRow(const Options& o, int y, unsigned char* row, const std::vector<double>& waveX,
             const std::vector<double>& waveD) {
  if (o.pattern == "ramp") {
    for (int x = 0; x < o.nx; x++) row[x] = (unsigned char)((x * 7 + y * 13) & 255);
    return;
  }
  double wy = std::cos(y / 53.0);
  unsigned h = 2166136261u ^ unsigned(y) * 16777619u;
  for (int x = 0; x < o.nx; x++) {
    h = (h ^ unsigned(x)) * 16777619u;
    double v = 120.0 + 70.0 * waveX[x] * wy + 45.0 * waveD[x + y];
    // Clear sky is a flat warm background; clouds carry coarse steps and a little texture.
    if (v < 115.0)
      v = 96.0;
    else
      v = 4.0 * std::floor(v / 4.0) + double((h >> 13) & 1);
    row[x] = (unsigned char)(v > 255 ? 255 : v);
  }
}

bool writeAll(FILE* fp, const void* data, size_t n) { return n == 0 || fwrite(data, 1, n, fp) == n; }

// One complete zlib stream per call; the deflater is kept and reset between streams, since a
// broadcast-size picture holds thousands of them.
class StreamWriter {
public:
  StreamWriter() {
    memset(&zs, 0, sizeof zs);
    live = deflateInit(&zs, Z_DEFAULT_COMPRESSION) == Z_OK;
  }
  ~StreamWriter() {
    if (live) deflateEnd(&zs);
  }
  bool write(FILE* fp, const unsigned char* data, size_t n) {
    if (!live || deflateReset(&zs) != Z_OK) return false;
    out.resize(deflateBound(&zs, uLong(n)));
    zs.next_in = const_cast<unsigned char*>(data);
    zs.avail_in = uInt(n);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
    return writeAll(fp, out.data(), out.size() - zs.avail_out);
  }

private:
  z_stream zs;
  bool live;
  std::vector<unsigned char> out;
};

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "-z") { o.compressed = true; continue; }
    if (arg == "-t") { o.trailer = true; continue; }
    if (arg.size() == 2 && arg[0] == '-') {
      v = next();
      if (!v) return false;
    }
    if (arg == "-p") o.projection = v;
    else if (arg == "-s") { if (sscanf(v, "%dx%d", &o.nx, &o.ny) != 2) return false; }
    else if (arg == "-H") o.heading = v;
    else if (arg == "-e") o.entity = atoi(v);
    else if (arg == "-S") o.sector = atoi(v);
    else if (arg == "-c") o.channel = atoi(v);
    else if (arg == "-d") {
      if (sscanf(v, "%4d%2d%2d%2d%2d%2d", &o.year, &o.month, &o.day, &o.hour, &o.minute, &o.second) < 4) return false;
    } else if (arg == "-g") {
      if (sscanf(v, "%lf,%lf,%lf,%lf,%lf,%lf", &o.la1, &o.lo1, &o.a, &o.b, &o.c, &o.latin) != 6) return false;
      o.geometryGiven = true;
    } else if (arg == "-f") o.centreFlag = atoi(v);
    else if (arg == "-r") o.rowsPerStream = atoi(v);
    else if (arg == "-x") o.pattern = v;
    else if (arg == "-l") o.closing = v;
    else if (arg[0] == '-') return false;
    else o.output = arg;
  }
  if (o.projection != "merc" && o.projection != "lamb" && o.projection != "ps") return false;
  if (o.pattern != "field" && o.pattern != "ramp") return false;
  if (!o.closing.empty() && (!o.compressed || (o.closing != "last" && o.closing != "own"))) return false;
  if (o.nx < 1 || o.ny < 1 || o.nx > 65535 || o.ny > 65535) return false;
  if (o.heading.empty()) o.heading = o.compressed ? "wmo" : "none";
  if (o.heading != "none" && o.heading != "wmo" && o.heading != "soh") return false;
  return !o.output.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseArgs(argc, argv, o)) return usage();
  defaultGeometry(o);

  char wmo[64];
  snprintf(wmo, sizeof wmo, "TIGE%02d KNES %02d%02d%02d\r\r\n", o.sector % 100, o.day, o.hour, o.minute);
  std::string heading;
  if (o.heading == "wmo") heading = wmo;
  if (o.heading == "soh") heading = std::string("\x01\r\r\n") + "123 \r\r\n" + wmo;
  std::vector<unsigned char> pdb = makePdb(o);

  std::string temp = o.output + ".tmp";
  FILE* fp = fopen(temp.c_str(), "wb");
  if (!fp) {
    perror(o.output.c_str());
    return 1;
  }
  bool ok = writeAll(fp, heading.data(), heading.size());
  StreamWriter streams;
  if (o.compressed) {
    std::vector<unsigned char> first(heading.begin(), heading.end());
    first.insert(first.end(), pdb.begin(), pdb.end());
    ok = ok && streams.write(fp, first.data(), first.size());
  } else {
    ok = ok && writeAll(fp, pdb.data(), pdb.size());
  }

  std::vector<double> waveX(size_t(o.nx)), waveD(size_t(o.nx) + size_t(o.ny));
  for (int x = 0; x < o.nx; x++) waveX[x] = std::sin(x / 37.0);
  for (size_t d = 0; d < waveD.size(); d++) waveD[d] = std::sin(double(d) / 91.0);
  int rows = o.rowsPerStream > 0 ? o.rowsPerStream : (5040 / o.nx > 0 ? 5040 / o.nx : 1);
  std::vector<unsigned char> block(size_t(o.nx) * size_t(rows + 1));
  std::vector<unsigned char> closing(size_t(o.nx));
  for (int x = 0; x < o.nx; x++) closing[size_t(x)] = x % 2 ? 0 : 255;
  for (int y = 0; ok && y < o.ny; y += rows) {
    int n = o.ny - y < rows ? o.ny - y : rows;
    for (int k = 0; k < n; k++) fillRow(o, y + k, block.data() + size_t(k) * size_t(o.nx), waveX, waveD);
    size_t bytes = size_t(n) * size_t(o.nx);
    if (y + n == o.ny && o.closing == "last") {
      memcpy(block.data() + bytes, closing.data(), closing.size());
      bytes += closing.size();
    }
    ok = o.compressed ? streams.write(fp, block.data(), bytes) : writeAll(fp, block.data(), bytes);
  }
  if (ok && o.closing == "own") ok = streams.write(fp, closing.data(), closing.size());
  if (ok && o.trailer) ok = writeAll(fp, "\r\r\n\x03", 4);
  if (fclose(fp) != 0) ok = false;
  if (!ok || rename(temp.c_str(), o.output.c_str()) != 0) {
    perror(o.output.c_str());
    remove(temp.c_str());
    return 1;
  }
  return 0;
}
