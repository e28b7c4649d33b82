// Prints every field of a GRIB file, with its values, in a fixed text form that the tests compare
// with what ecCodes reads from the same file (tests/grid/grib_oracle.py).
//   GribFields file [max_bad]
#include <cstdio>
#include <cstdlib>

#include "base/Const.h"
#include "base/Zol.h"
#include "geo/EarthPoint.h"
#include "geo/GridPoint.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"

using namespace ZOL;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "GribFields file [max_bad]\n");
    return 1;
  }
  GribFile gf(argv[1]);
  if (!gf.isOpen()) return 6;
  if (argc > 2) gf.setMaxBad(std::atoi(argv[2]));
  Grid g;
  int k = 0;
  while (gf.read(g)) {
    std::printf("field %d\n", k++);
    std::printf("edition %d\n", g.getVersion());
    DateVal d = g.getDateVal();
    std::printf("date %04d %02d %02d %02d %02d\n", d.year, d.month, d.day, d.hour, d.min);
    ForeTime f = g.getForeTime();
    std::printf("fore %d %d %g %g\n", f.type, f.unit, f.tim1, f.tim2);
    Level l = g.getLevel();
    std::printf("level %d %g %d %g\n", l.l1.type, l.l1.lev, l.l2.type, l.l2.lev);
    Variable v = g.getVar();
    std::printf("var %d %d %g %g\n", v.ind, v.type, v.val1, v.val2);
    std::printf("grid %d\n", g.getGridType());
    int nx = g.getNx(), ny = g.getNy();
    std::printf("size %d %d\n", nx, ny);
    // A grid without a map position has no corners; a field whose values are not read none.
    const int cx[4] = {0, nx - 1, 0, nx - 1}, cy[4] = {0, 0, ny - 1, ny - 1};
    for (int c = 0; c < 4 && g.getProj() != Const::MISS; c++) {
      EarthPoint e;
      GridPoint gp(float(cx[c]), float(cy[c]));
      g.tran(gp, e);
      std::printf("corner %d %.5f %.5f\n", c, e.lat, e.lon);
    }
    // The middle column of the first and the last row: which way round a grid runs between its
    // corners.
    for (int r = 0; r < 2 && g.getProj() != Const::MISS; r++) {
      EarthPoint e;
      GridPoint gp(float(nx / 2), float(r ? ny - 1 : 0));
      g.tran(gp, e);
      std::printf("middle %d %.5f %.5f\n", r, e.lat, e.lon);
    }
    if (!g.isData()) {
      std::printf("novalues\n");
      continue;
    }
    std::printf("values\n");
    for (int y = 0; y < ny; y++) {
      for (int x = 0; x < nx; x++) std::printf(x ? " %.9g" : "%.9g", g.getValue(x, y));
      std::printf("\n");
    }
  }
  return 0;
}
