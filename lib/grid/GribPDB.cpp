// GribPDB: the product description of one GRIB field.
#include "grid/GribPDB.h"

#include <cstdio>
#include <cstring>

#include "base/Block.h"
#include "base/Const.h"

namespace ZOL {

GribPDB::GribPDB()
    : subcenter(Const::MISS), for_num(0), sect_flag(0), ens(0), ens_type(0), ens_id(0), ens_prod(0), ens_smooth(0) {
  init();
}

int GribPDB::init() {
  version = Const::MISS;
  param_ver = Const::MISS;
  source = Const::MISS;
  model = Const::MISS;
  grid_type = Const::MISS;
  dv.init();
  fore.init();
  level.init();
  var.init();
  return 1;
}

int GribPDB::print() const {
  std::printf("Version: %d\n", version);
  std::printf("Source: %d\n", source);
  std::printf("Model: %d\n", model);
  std::printf("Init time: %d/%d/%d %2.2d:%2.2d\n", dv.year, dv.month, dv.day, dv.hour, dv.min);
  std::printf("Grid type: %d\n", grid_type);
  std::printf("Forecast time: ");
  fore.print();
  std::printf("Level: ");
  level.print();
  std::printf("Variable: ");
  var.print();
  std::printf("Sect Flag: %X\n", sect_flag);
  return 1;
}

// The identification of the first message in memory: edition, centre, model, grid number and
// reference time. The variable, level and forecast time need the reader's parameter tables and
// are read by GribFile.
int GribPDB::decode(const unsigned char* buf, int n) {
  init();
  if (!buf || n < 8) {
    std::printf("No GRIB data\n");
    return 0;
  }
  int at = -1;
  for (int i = 0; i + 4 <= n; i++) {
    if (std::memcmp(buf + i, "GRIB", 4) == 0) {
      at = i;
      break;
    }
  }
  if (at < 0) {
    std::printf("No GRIB data\n");
    return 0;
  }
  if (at + 25 >= n) {
    std::printf("Buffer too small for PDB");
    return 0;
  }
  Block b;
  b.view(buf + at, n - at);
  int edition = int(b.u(7, 1));
  if (edition == 0 || edition == 1) {
    int p = edition == 0 ? 4 : 8;
    version = edition;
    param_ver = int(b.u(p + 3, 1));
    source = int(b.u(p + 4, 1));
    model = int(b.u(p + 5, 1));
    grid_type = int(b.u(p + 6, 1));
    int yoc = int(b.u(p + 12, 1));
    int year = yoc <= 49 ? 2000 + yoc : 1900 + yoc;
    dv.set(year, int(b.u(p + 13, 1)), int(b.u(p + 14, 1)), int(b.u(p + 15, 1)), int(b.u(p + 16, 1)), 0.0f);
    return b.bad() ? 0 : 1;
  }
  if (edition == 2) {
    version = 2;
    int64_t ids = 16;
    source = int(b.u(ids + 5, 2));
    dv.set(int(b.u(ids + 12, 2)), int(b.u(ids + 14, 1)), int(b.u(ids + 15, 1)), int(b.u(ids + 16, 1)),
           int(b.u(ids + 17, 1)), 0.0f);
    grid_type = 0;
    return b.bad() ? 0 : 1;
  }
  return 0;
}

}  // namespace ZOL
