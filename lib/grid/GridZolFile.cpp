#include "grid/GridZolFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "base/Block.h"
#include "base/Const.h"
#include "base/DateTool.h"
#include "base/FileTool.h"
#include "base/ForeTime.h"
#include "base/HeaderLine.h"
#include "base/Limits.h"
#include "base/Octets.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "grid/Grid.h"
#include "grid/Level.h"
#include "grid/VarSpec.h"

namespace ZOL {

namespace {

constexpr const char* kMagic = "ZOLGRID";
constexpr int kMagicLen = 7;
constexpr int MISS = Const::MISS;
constexpr const char* kDefaultFormat = "%14.8e";
// The date label and description lines are taken up to the grid's own fields, the prefix of a
// version 3 description ("3-") on top; a longer line is refused, as every header line is.
constexpr int kDateLine = Grid::datim_len;
constexpr int kInfoLine = Grid::info_len + 8;
constexpr int kExternalLine = 256;
// Text values are written a row at a time in pieces of about this size.
constexpr int kTextChunk = 1 << 16;

// A whole word of the caption, any case: "valid" in "eta 12 hour valid 00Z 26 DEC 08".
bool hasWord(const char* text, const char* word) {
  int n = int(strlen(word));
  for (const char* p = text; *p; p++) {
    if (p != text && !isspace((unsigned char)p[-1])) continue;
    if (StrLib::iequal(p, word, n) && (p[n] == '\0' || isspace((unsigned char)p[n]))) return true;
  }
  return false;
}

// The format of text values must take exactly one float and print nothing else from the argument
// list: it comes from the caller, and any other conversion would read what was never passed.
bool isValueFormat(const char* f) {
  int conversions = 0;
  for (const char* p = f; *p; p++) {
    if (*p != '%') continue;
    p++;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) p++;
    int digits = 0;
    while (isdigit((unsigned char)*p)) p++, digits++;
    if (digits > 2) return false;
    if (*p == '.') {
      p++;
      digits = 0;
      while (isdigit((unsigned char)*p)) p++, digits++;
      if (digits > 2) return false;
    }
    if (!*p || !strchr("eEfFgGaA", *p)) return false;
    conversions++;
  }
  return conversions == 1;
}

float floatFromBits(uint32_t bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

uint32_t bitsFromFloat(float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  return bits;
}

// Whether descriptor 0 is a folder (looked at on what is open, not on a name).
bool inputIsFolder() {
  struct stat st;
  return fstat(fileno(stdin), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

GridZolFile::GridZolFile() : access(0), ver(4), type(TEXT), opened(false), header(false) { init(); }

GridZolFile::GridZolFile(const char* fname) : GridZolFile() { open(fname); }

GridZolFile::GridZolFile(const char* fname, int acc, int typ) : GridZolFile() { open(fname, acc, typ); }

GridZolFile::~GridZolFile() { close(); }

int GridZolFile::init() {
  ver = 4;
  format[0] = '\0';
  return 1;
}

int GridZolFile::open(const char* fname, int acc, int typ) {
  close();
  type = typ == 0 ? TEXT : typ;
  access = acc;
  name.copy(fname ? fname : "");
  if (!fname || !*fname) return 0;
  if (acc == FileAttr::WRITE && type != TEXT && type != BINARY) {
    Zol::outWarning("Grid value type %d cannot be written\n", type);
    return 0;
  }
  if (acc == FileAttr::READ && !FileTool::isStdio(fname)) {
    // A plain name is read only as a regular file: opening a FIFO waits for a writer, for ever when
    // none comes, and a device such as /dev/zero holds no grid. The type is looked at on what was
    // opened, not on a name that may have changed since a caller looked at it. Standard input is
    // read as it is, in one pass. A refusal says why: not a regular file, or the system's reason
    // (a folder, nothing there, no rights).
    errno = 0;
    if (!file.openRegular(fname)) {
      Zol::outWarning("Grid file %s: %s\n", fname, file.openFailure(errno));
      return 0;
    }
  } else if (acc == FileAttr::READ && inputIsFolder()) {
    // Standard input that is a folder ("prog - < /tmp") opens as a stream and then reads nothing:
    // refused with the system's reason, as a folder named is.
    Zol::outWarning("Grid file %s: %s\n", fname, strerror(EISDIR));
    return 0;
  } else if (!OutputFile::openByAccess(acc, fname, file, output)) {
    return 0;
  }
  opened = true;
  return 1;
}

int GridZolFile::close() {
  header = false;
  if (!opened) return 1;
  // A file still open for writing did not receive a whole grid: it never takes the final name.
  OutputFile::closeByAccess(access, file, output);
  opened = false;
  return 1;
}

int GridZolFile::setVer(int v) {
  if (v != 3 && v != 4) {
    Zol::outWarning("Grid file version %d cannot be written; versions 3 and 4 can\n", v);
    return 0;
  }
  ver = v;
  return 1;
}

int GridZolFile::setFormat(const char* f) {
  if (!f || !*f) {
    format[0] = '\0';
    return 1;
  }
  char cut[kFormatLen];
  StrLib::copy(cut, sizeof cut, f);
  if (!isValueFormat(cut)) {
    Zol::outWarning("Grid value format \"%s\" refused: it must hold one float conversion\n", cut);
    return 0;
  }
  StrLib::copy(format, sizeof format, cut);
  return 1;
}

int GridZolFile::print() const {
  printf("GridZolFile: %s open %d access %d version %d type %d format %s\n", name.get(), opened ? 1 : 0, access,
         ver, type, format[0] ? format : kDefaultFormat);
  return 1;
}

int GridZolFile::readLine(char* buf, int size, const char* which) {
  return HeaderLine::read(file, buf, size, "Grid file", name.get(), which);
}

// ---------------------------------------------------------------------------------------------
// Reading the header

int GridZolFile::outOfRange(const char* what, const char* line) {
  Zol::outWarning("Grid file %s: number out of range on the %s line: %s\n", name.get(), what, line);
  return 0;
}

namespace {

// nx and ny at the end of an old domain line, checked: a size too large for an int must not wrap
// into a small one that the values would then fill. 1, 0 when they are not there, -1 out of range.
int scanSize(const char* p, DomainVal& dv) {
  int nx = 0, ny = 0;
  int r = StrLib::scanInt(p, nx, &p);
  if (r > 0) r = StrLib::scanInt(p, ny, &p);
  if (r > 0) {
    dv.nx = nx;
    dv.ny = ny;
  }
  return r;
}

}  // namespace

// The old domain line of versions 1 to 3: a projection word ("LL", "PS[:plon]",
// "LC[:plat:plon:p1:p2:p3]" or "LC:plon", "ME"), then the centre latitude and longitude, dx, dy,
// nx and ny; without a word, polar stereographic with square cells.
int GridZolFile::readOldDomain(const char* line, DomainVal& dv) {
  dv.init();
  int proj = MISS;
  if (!strncmp(line, "LL", 2))
    proj = DomainVal::LATLON;
  else if (!strncmp(line, "PS", 2))
    proj = DomainVal::PSTEREO;
  else if (!strncmp(line, "LC", 2))
    proj = DomainVal::LAMB;
  else if (!strncmp(line, "ME", 2))
    proj = DomainVal::MERC;
  int end = -1;
  if (proj == MISS) {
    if (sscanf(line, "%f %f %f %f%n", &dv.clat, &dv.clon, &dv.dx, &dv.dy, &end) != 4 || end < 0) return 0;
    int r = scanSize(line + end, dv);
    if (r <= 0) return r;
    dv.proj = DomainVal::PSTEREO;
    dv.dy = dv.dx;
    return 1;
  }
  dv.proj = proj;
  if (line[2] == ':') {
    if (proj == DomainVal::LAMB) {
      float v[5];
      int n = sscanf(line + 3, "%f:%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
      if (n == 1) {
        dv.plon = v[0];
      } else if (n > 1) {
        dv.plat = v[0];
        dv.plon = v[1];
        for (int k = 2; k < n; k++) dv.param[k - 2] = v[k];
      }
    } else if (proj == DomainVal::LATLON || proj == DomainVal::PSTEREO) {
      sscanf(line + 3, "%f", &dv.plon);
    }
  }
  if (sscanf(line, "%*s %f %f %f %f%n", &dv.clat, &dv.clon, &dv.dx, &dv.dy, &end) != 4 || end < 0) return 0;
  return scanSize(line + end, dv);
}

int GridZolFile::readHdr(Grid& grid) {
  header = false;
  if (!opened || access != FileAttr::READ) return 0;
  char magic[kMagicLine];
  if (readLine(magic, sizeof magic, "first") < 0 || strncmp(magic, kMagic, kMagicLen) != 0) return 0;

  int version;
  int vtype = type == BINARY ? BINARY : TEXT;
  char datim[kDateLine];
  char line[kInfoLine];
  const char* info = line;
  bool bare = magic[kMagicLen] == '\0';
  if (!bare && !isdigit((unsigned char)magic[kMagicLen])) {
    Zol::outWarning("Grid file %s: unknown version \"%s\"\n", name.get(), magic);
    return 0;
  }
  int got = readLine(datim, sizeof datim, "date");
  if (got >= 0) got = readLine(line, sizeof line, "description");
  if (got < 0) {
    if (got == HeaderLine::END) Zol::outWarning("Grid file %s: header cut short\n", name.get());
    return 0;
  }
  if (bare) {
    // "3-Temperature": version 3 with the value encoding in front of the description.
    const char* end = line;
    int code = 0;
    int r = isdigit((unsigned char)line[0]) ? StrLib::scanInt(line, code, &end) : 0;
    if (r != 0 && *end == '-') {
      if (r < 0) return outOfRange("description", line);
      version = 3;
      info = end + 1;
      vtype = code == 4 ? EXTERNAL : code == 3 ? BINARY : TEXT;
    } else {
      version = 2;
    }
  } else {
    version = magic[kMagicLen] - '0';
    if (strchr(magic + kMagicLen + 1, 'B')) vtype = BINARY;
  }

  VarSpec spec;
  if (version >= 2) {
    // Seven integers (source, version, model and type, which the reader passes over, then the
    // level type, level and forecast codes) and the word "index[:units]". Every number is checked:
    // one that would wrap reads as another, believable field.
    char codes[kMagicLine];
    int number[7];
    char last[kMagicLine] = "";
    int r = readLine(codes, sizeof codes, "codes");
    if (r == HeaderLine::REFUSED) return 0;
    r = r < 0 ? 0 : 1;
    const char* p = codes;
    for (int k = 0; k < 7 && r > 0; k++) r = StrLib::scanInt(p, number[k], &p);
    if (r < 0) return outOfRange("codes", codes);
    if (r == 0 || sscanf(p, "%149s", last) != 1) {
      Zol::outWarning("Grid file %s: codes line unreadable\n", name.get());
      return 0;
    }
    const int ltype = number[4], lcode = number[5], fcode = number[6];
    int index = MISS;
    const char* after = last;
    r = StrLib::scanInt(last, index, &after);
    if (r < 0) return outOfRange("codes", codes);
    if (r == 0) {
      Zol::outWarning("Grid file %s: codes line without a variable\n", name.get());
      return 0;
    }
    char units[kMagicLine] = "";
    if (*after == ':') StrLib::copy(units, sizeof units, after + 1);
    spec.setForeTime(ForeTime(fcode));
    Level level;
    level.decode(ltype, lcode);
    spec.setLevel(level);
    // An index the variable table lacks is kept, so the grid still says which field it is.
    if (!spec.setVar(index, units)) spec.var.setUnits(units);
  }

  char dline[kDomainLine];
  got = readLine(dline, sizeof dline, "domain");
  if (got < 0) {
    if (got == HeaderLine::END) Zol::outWarning("Grid file %s: no domain line\n", name.get());
    return 0;
  }
  DomainVal dv;
  int ok = version >= 4 ? DomainTool::decodeText(dv, dline) : readOldDomain(dline, dv);
  if (ok < 0) return outOfRange("domain", dline);
  if (!ok) {
    Zol::outWarning("Grid file %s: domain line unreadable: %s\n", name.get(), dline);
    return 0;
  }
  if (version < 4 && (dv.proj == DomainVal::LATLON || dv.proj == DomainVal::PSTEREO) && dv.plon == float(MISS))
    dv.plon = dv.clon;
  if (version == 1) {
    // Version 1 counted longitudes west; a reference taken from the centre turns with it.
    bool follows = dv.plon == dv.clon;
    if (dv.clon != float(MISS)) dv.clon = -dv.clon;
    if (follows) dv.plon = dv.clon;
  }
  if (!Limits::isSizeAllowed(dv.nx, dv.ny)) {
    Zol::outWarning("Grid file %s: grid size %d x %d refused\n", name.get(), dv.nx, dv.ny);
    return 0;
  }

  // The label of a forecast shows its valid time; the grid keeps the run's date.
  Date when;
  DateTool::decode(datim, when);
  float hours = spec.fore.getFore() == float(MISS) ? float(MISS) : spec.fore.getHours();
  if (when.isSet() && hours != float(MISS) && (hasWord(datim, "valid") || hasWord(datim, "ending")))
    when.set(when.getSeconds() - int64_t(llroundf(hours * 3600)));

  date = when;
  ver = version;
  type = vtype;
  grid.setDatim(datim);
  grid.setInfo(info);
  grid.setDate(when);
  grid.setSource(1);
  grid.setVersion(version);
  grid.setModel(1);
  grid.setType(0);
  grid.setVar(spec);
  grid.setDomain(dv);
  header = true;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reading the values

int GridZolFile::readBinary(Grid& grid) {
  int nx = grid.getNx(), ny = grid.getNy();
  float* data = grid.getData();
  int64_t rowBytes = int64_t(nx) * 4;
  for (int y = 0; y < ny; y++) {
    Block row;
    if (!row.read(file, rowBytes)) {
      Zol::outWarning("Grid file %s: values cut short at row %d of %d\n", name.get(), y, ny);
      return 0;
    }
    const unsigned char* p = row.data();
    float* out = data + int64_t(y) * nx;
    for (int x = 0; x < nx; x++) out[x] = floatFromBits(Octets::getU(p + 4 * x, 4));
  }
  file.skipLine();  // the newline after the values
  return 1;
}

int GridZolFile::readText(Grid& grid) {
  int nx = grid.getNx(), ny = grid.getNy();
  float* data = grid.getData();
  for (int y = 0; y < ny; y++) {
    for (int x = 0; x < nx; x++) {
      float v;
      if (file.scanf("%f", &v) != 1) {
        Zol::outWarning("Grid file %s: value %d of row %d unreadable or missing\n", name.get(), x, y);
        return 0;
      }
      data[x + int64_t(y) * nx] = v;
    }
  }
  return 1;
}

// "kind name offset xdir ydir": values as text numbers (a kind beginning with 'A') or as floats in
// the machine's own byte order, in a file beside this one, from a byte offset on; a direction of 1
// runs from column (row) 0 up, any other from the last down.
int GridZolFile::readExternal(Grid& grid) {
  char line[kExternalLine];
  // The words take what the line can hold: a name cut short would name another file.
  char kind[kExternalLine] = "", word[kExternalLine] = "";
  long long offset = 0;
  int xdir = 1, ydir = 1;
  int end = -1;
  int r = 0;
  int got = readLine(line, sizeof line, "external value");
  if (got == HeaderLine::REFUSED) return 0;
  if (got >= 0 && sscanf(line, "%255s %255s%n", kind, word, &end) == 2 && end >= 0) {
    // The offset must be there; the directions may be left out, the row direction only after the
    // column direction.
    const char* p = line + end;
    r = StrLib::scanInt(p, offset, &p);
    int more = r;
    if (more > 0) more = StrLib::scanInt(p, xdir, &p);
    if (more > 0) more = StrLib::scanInt(p, ydir, &p);
    if (more < 0) r = -1;
  }
  if (r < 0) return outOfRange("external value", line);
  if (r == 0) {
    Zol::outWarning("Grid file %s names no external value file\n", name.get());
    return 0;
  }
  String path;
  if (!FileTool::resolveDataName(name.get(), word, path)) return 0;
  File ext;
  // A FIFO in the value file's place would hold the read up for ever: a regular file only.
  errno = 0;
  if (!ext.openRegular(path.get())) {
    Zol::outWarning("Unable to open external value file: %s: %s\n", path.get(), ext.openFailure(errno));
    return 0;
  }
  bool text = kind[0] == 'A';
  int nx = grid.getNx(), ny = grid.getNy();
  int64_t count = int64_t(nx) * ny;
  int64_t size = ext.bytesLeft();
  int64_t need = text ? 2 * count - 1 : 4 * count;
  if (offset < 0 || (size >= 0 && (offset > size || size - offset < need))) {
    Zol::outWarning("External value file %s: offset %lld and %lld values do not fit its %lld bytes\n", path.get(),
                    offset, (long long)count, (long long)size);
    return 0;
  }
  if (ext.seek(offset, SEEK_SET) != 0) {
    Zol::outWarning("External value file %s: cannot reach offset %lld\n", path.get(), offset);
    return 0;
  }
  if (!grid.allocData() || grid.getDataNx() != nx || grid.getDataNy() != ny) return 0;
  float* data = grid.getData();
  Block row;
  for (int k = 0; k < ny; k++) {
    int y = ydir == 1 ? k : ny - 1 - k;
    if (!text && !row.read(ext, int64_t(nx) * 4)) {
      Zol::outWarning("External value file %s cut short at row %d\n", path.get(), k);
      return 0;
    }
    for (int j = 0; j < nx; j++) {
      int x = xdir == 1 ? j : nx - 1 - j;
      float v;
      if (text) {
        if (ext.scanf("%f", &v) != 1) {
          Zol::outWarning("External value file %s: value %d of row %d unreadable\n", path.get(), j, k);
          return 0;
        }
      } else {
        memcpy(&v, row.data() + 4 * j, 4);
      }
      data[x + int64_t(y) * nx] = v;
    }
  }
  return 1;
}

int GridZolFile::readData(Grid& grid) {
  if (!opened || access != FileAttr::READ || !header) return 0;
  header = false;
  int nx = grid.getNx(), ny = grid.getNy();
  if (!Limits::isSizeAllowed(nx, ny)) return 0;
  // The body must be able to hold the values before memory is taken for them: four bytes each, or
  // a digit and a separator each.
  int64_t count = int64_t(nx) * ny;
  int64_t left = file.bytesLeft();
  if (left >= 0 && type != EXTERNAL && left < (type == BINARY ? 4 * count : 2 * count - 1)) {
    Zol::outWarning("Grid file %s: %lld bytes cannot hold %d x %d values\n", name.get(), (long long)left, nx, ny);
    return 0;
  }
  // The values of an external file are checked against that file before memory is taken for them.
  if (type == EXTERNAL) return readExternal(grid);
  if (!grid.allocData() || grid.getDataNx() != nx || grid.getDataNy() != ny) return 0;
  if (type == BINARY) return readBinary(grid);
  return readText(grid);
}

int GridZolFile::read(Grid& grid) {
  if (!opened || access != FileAttr::READ) return 0;
  if (!readHdr(grid)) return 0;
  return readData(grid);
}

int GridZolFile::read(const char* fname, int typ, Grid& grid) {
  if (!open(fname, FileAttr::READ, typ)) return 0;
  return read(grid);
}

// ---------------------------------------------------------------------------------------------
// Writing

int GridZolFile::writeHeader(Grid& grid, String& head) {
  bool binary = type == BINARY;
  head.init(512);
  if (ver == 3)
    head.copy("ZOLGRID\n");
  else
    head.printf("ZOLGRID%d%s\n", ver, binary ? "B" : "");
  HeaderLine::append(head, grid.getDatim());
  if (ver == 3) head.append(binary ? "3-" : "2-");
  HeaderLine::append(head, grid.getInfo());

  const VarSpec& spec = grid.getVarSpecRef();
  head.aprintf("%d %d %d %d %d %d %d %d", grid.getSource(), grid.getVersion(), grid.getModel(), grid.getType(),
               spec.level.toTypeCode(), spec.level.toLevelCode(), spec.fore.toCode(), spec.var.ind);
  if (spec.var.units[0]) {
    char units[kUnitsLen + 1];
    StrLib::copy(units, sizeof units, spec.var.units);
    for (char* c = units; *c; c++)
      if (isspace((unsigned char)*c)) *c = '_';
    head.aprintf(":%s", units);
  }
  head.append('\n');

  if (ver == 3) {
    grid.getDomainVal().appendOldLine(head);
  } else {
    String text;
    grid.getDomainRef().toString(text);
    HeaderLine::append(head, text.get());
  }
  return 1;
}

int GridZolFile::writeValues(Grid& grid) {
  int nx = grid.getNx(), ny = grid.getNy();
  const float* data = grid.getData();
  File& out = output.file();
  if (type == BINARY) {
    unsigned char* row = new (std::nothrow) unsigned char[size_t(nx) * 4];
    if (!row) {
      Zol::outError("Unable to allocate a row of %d values\n", nx);
      return 0;
    }
    int ok = 1;
    for (int y = 0; y < ny && ok; y++) {
      const float* in = data + int64_t(y) * nx;
      for (int x = 0; x < nx; x++) Octets::putU(row + 4 * x, 4, bitsFromFloat(in[x]));
      if (out.write(row, nx * 4) != nx * 4) ok = 0;
    }
    delete[] row;
    return ok && out.write("\n", 1) == 1;
  }
  const char* f = format[0] ? format : kDefaultFormat;
  String chunk(kTextChunk + 512);
  char one[256];
  int64_t count = int64_t(nx) * ny;
  for (int64_t k = 0; k < count; k++) {
    int n = snprintf(one, sizeof one - 1, f, double(data[k]));
    if (n < 0 || n >= int(sizeof one) - 1) return 0;
    one[n] = '\n';
    chunk.append(one, n + 1);
    if (chunk.length() >= kTextChunk || k == count - 1) {
      if (out.write(chunk.get(), chunk.length()) != chunk.length()) return 0;
      chunk.clear();
    }
  }
  return 1;
}

int GridZolFile::write(Grid& grid) {
  if (!opened || access != FileAttr::WRITE) return 0;
  int nx = grid.getNx(), ny = grid.getNy();
  if (!Limits::isSizeAllowed(nx, ny) || !grid.isData() || grid.getDataNx() != nx || grid.getDataNy() != ny) {
    Zol::outError("Grid values do not cover %d x %d: %s not written\n", nx, ny, name.get());
    return 0;
  }
  String head;
  writeHeader(grid, head);
  int ok = output.file().write(head.get(), head.length()) == head.length();
  if (ok) ok = writeValues(grid);
  // The file takes its name only once every byte and the close succeeded.
  opened = false;
  if (!output.finish(ok)) {
    Zol::outError("Unable to write grid file: %s\n", name.get());
    return 0;
  }
  return 1;
}

int GridZolFile::write(const char* fname, int typ, Grid& grid) {
  if (!open(fname, FileAttr::WRITE, typ)) return 0;
  return write(grid);
}

}  // namespace ZOL
