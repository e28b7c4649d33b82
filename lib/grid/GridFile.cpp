#include "grid/GridFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "grid/Grid.h"

namespace ZOL {

namespace {

bool startsWith(const unsigned char* p, int n, const char* magic) {
  int m = int(strlen(magic));
  return n >= m && memcmp(p, magic, size_t(m)) == 0;
}

}  // namespace

GridFile::GridFile() : type(0), subtype(1), access(0), opened(false), use_header(1), max_bad(Const::MISS) {
  initClass();
  init();
}

GridFile::GridFile(const char* name, int acc, int typ) : GridFile() { open(name, acc, typ); }

GridFile::GridFile(Filename& fn, int acc, int typ) : GridFile() { open(fn, acc, typ); }

GridFile::GridFile(const char* name) : GridFile() { open(name, 0, 0); }

GridFile::GridFile(Filename& fn) : GridFile() { open(fn, 0, 0); }

GridFile::~GridFile() { close(); }

int GridFile::initClass() {
  use_header = 1;
  return 1;
}

int GridFile::init() {
  type = 0;
  subtype = 1;
  opened = false;
  return 1;
}

int GridFile::checkType(const char* name) {
  if (!name || !*name) return 0;
  if (FileTool::isStdio(name)) return ZOL_TEXT;
  // The first octets are looked at and the file is opened again by its reader: only a regular file
  // can be, and a FIFO (whose open waits for a writer) or a device is refused at once.
  File f;
  if (!f.openRegular(name)) return 0;
  unsigned char head[kCheckBytes];
  int n = 0;
  while (n < kCheckBytes) {
    int k = f.read(head + n, kCheckBytes - n);
    if (k <= 0) break;
    n += k;
  }
  f.close();
  if (startsWith(head, n, "ZOLGRID")) return ZOL_TEXT;
  if (startsWith(head, n, "CDF")) return NETCDF;
  for (int i = 0; i + 4 <= n; i++)
    if (memcmp(head + i, "GRIB", 4) == 0) return GRIB;
  return 0;
}

// Whether the readers refuse a plain name, looked at without waiting, and why: "not a regular file"
// for a FIFO or a device, else the system's reason (a folder, nothing there, no rights). Standard
// input is no plain name: its reader says its own reason.
bool GridFile::refused(const char* name, String& why) {
  if (!name || FileTool::isStdio(name)) return false;
  File probe;
  errno = 0;
  if (probe.openRegular(name)) return false;
  why.copy(probe.openFailure(errno));
  return true;
}

int GridFile::openType(const char* name, Filename* fn, int acc, int typ) {
  close();
  init();
  type = typ;
  access = acc;
  if (!name || !*name) return 0;
  if (type == RECOGNISE) {
    if (acc != FileAttr::READ) {
      Zol::outWarning("A grid file to write needs its type: %s\n", name);
      return 0;
    }
    type = checkType(name);
    if (type == 0) {
      String why;
      if (refused(name, why))
        Zol::outWarning("Grid file %s: %s\n", name, why.get());
      else
        Zol::outWarning("Unknown grid file type: %s\n", name);
      return 0;
    }
  }
  subtype = 1;
  int ok = 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) {
    // Reading: the header tells text from binary.
    ok = acc == FileAttr::READ ? zol.open(name, FileAttr::READ, 0) : zol.open(name, acc, type);
  } else if (type == GRIB) {
    if (acc == FileAttr::READ) {
      if (fn) {
        grib.useHdrFile(use_header != 0);
        grib.open(*fn);
      } else {
        grib.open(name);
      }
      ok = grib.isOpen();
      // The GRIB reader refuses a name it cannot open without a word; the front end says why.
      String why;
      if (!ok && refused(name, why)) Zol::outWarning("Grid file %s: %s\n", name, why.get());
    } else if (fn) {
      Zol::outWarning("GRIB files named through a convention are read only: %s\n", name);
    } else {
      // GribFile writes under a temporary name: a grid it refuses leaves the final name as it was.
      grib.open(name, acc);
      ok = grib.isOpen();
    }
  } else if (type == NETCDF) {
    Zol::outWarning("netCDF files are not supported: %s\n", name);
  } else {
    Zol::outWarning("Unknown grid file type %d: %s\n", type, name);
  }
  if (!ok) return 0;
  opened = true;
  return 1;
}

int GridFile::open(const char* name, int acc, int typ) { return openType(name, nullptr, acc, typ); }

int GridFile::open(Filename& fn, int acc, int typ) { return openType(fn.getName(), &fn, acc, typ); }

int GridFile::close() {
  // The GRIB writer commits its file at the close: a failed close or rename is a failed write.
  int ok = 1;
  if (opened && (type == ZOL_TEXT || type == ZOL_BINARY))
    ok = zol.close();
  else if (opened && type == GRIB)
    ok = grib.close();
  opened = false;
  return ok;
}

int GridFile::rewind() {
  if (type == GRIB) grib.rewind();
  return 1;
}

int GridFile::write(Grid& grid) {
  if (!opened || access != FileAttr::WRITE) return 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) return zol.write(grid);
  if (type == GRIB) return grib.write(grid);
  return 0;
}

int GridFile::write(const char* name, int typ, Grid& grid) {
  if (!open(name, FileAttr::WRITE, typ)) return 0;
  int ok = write(grid);
  // A grid not written whole is discarded by the close; the previous file stays.
  int closed = close();
  return ok && closed;
}

// A GRIB scan is given a field that holds what the reader does not read described without values,
// so that it goes on with the next field; a read of one grid that gets no values has failed.
int GridFile::gribValues(int answer, const Grid& grid) { return answer && grid.isData() ? 1 : 0; }

int GridFile::read(Grid& grid) {
  if (!opened || access != FileAttr::READ) return 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) return zol.read(grid);
  if (type == GRIB) return gribValues(grib.read(grid), grid);
  return 0;
}

int GridFile::read(const char* name, Grid& grid) {
  if (!open(name, FileAttr::READ, 0)) return 0;
  return read(grid);
}

int GridFile::read(const char* name, int typ, Grid& grid) {
  if (!open(name, FileAttr::READ, typ)) return 0;
  return read(grid);
}

int GridFile::peek(Grid& grid) {
  if (!opened || access != FileAttr::READ) return 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) return zol.read(grid);
  if (type == GRIB) return grib.peek(grid);
  return 0;
}

int GridFile::readHdr(Grid& grid) {
  if (!opened || access != FileAttr::READ) return 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) return zol.readHdr(grid);
  if (type == GRIB) return grib.peek(grid);
  return 0;
}

int GridFile::readData(Grid& grid) {
  if (!opened || access != FileAttr::READ) return 0;
  if (type == ZOL_TEXT || type == ZOL_BINARY) return zol.readData(grid);
  if (type == GRIB) return gribValues(grib.read(grid), grid);
  return 0;
}

int GridFile::read(Grids& grids) {
  if (!opened || access != FileAttr::READ || type != GRIB) return 0;
  return grib.read(grids);
}

int GridFile::read(GridSpec& spec, Grid& grid) {
  if (!opened || access != FileAttr::READ || type != GRIB) return 0;
  return gribValues(grib.read(spec, grid), grid);
}

int GridFile::read(Grid& grid, const char* spec) {
  if (!opened || access != FileAttr::READ || type != GRIB) return 0;
  return gribValues(grib.read(spec, grid), grid);
}

int GridFile::useHdrFile(bool flag) {
  use_header = flag ? 1 : 0;
  grib.useHdrFile(flag);
  return 1;
}

int GridFile::setParam(const char* words) {
  for (const char* w = words; w && *w;) {
    const char* comma = strchr(w, ',');
    int len = comma ? int(comma - w) : int(strlen(w));
    if (len == 5 && StrLib::iequal(w, "nohdr", 5)) {
      useHdrFile(false);
    } else if (len == 6 && StrLib::iequal(w, "usehdr", 6)) {
      useHdrFile(true);
    } else if (len >= 7 && StrLib::iequal(w, "max_bad", 7)) {
      // The number starts after "max_bad" and its separator; a bare word has none.
      int n = 0;
      if (len > 8) {
        char num[16];
        StrLib::copy(num, int(sizeof num) - 1, w + 8, len - 8);
        n = atoi(num);
      }
      setMaxBad(n > 0 ? n : 5);
    }
    w = comma ? comma + 1 : nullptr;
  }
  return 1;
}

int GridFile::print() const {
  printf("GridFile: type %d subtype %d access %d open %d header files %d\n", type, subtype, access, opened ? 1 : 0,
         use_header);
  return 1;
}

}  // namespace ZOL
