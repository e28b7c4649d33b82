// GribPDB: the product description of one GRIB field.
#include "grid/GribPDB.h"

#include <cstdio>
#include <cstring>

#include "base/Const.h"
#include "grid/GribFile.h"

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

// The product of the first message in memory, decoded by the reader's own section decoders (with
// the reader's parameter look-ups): its first field for edition 2.
int GribPDB::decode(const unsigned char* buf, int n) {
  init();
  int at = -1;
  for (int i = 0; buf && i + 4 <= n; i++) {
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
    std::printf("Buffer too small for PDB\n");
    return 0;
  }
  GribFile reader;
  return reader.decodeProduct(buf + at, n - at, *this);
}

}  // namespace ZOL
