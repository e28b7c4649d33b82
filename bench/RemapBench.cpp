// GridMath::remap on frostzone's road: one 451 x 337 Lambert field (the 13 km RUC grid) onto the
// 700 x 500 polar stereographic mask domain "ps,38.5,-98,700,500,.08,.08".
//   BM_RemapNewPair     one field between a pair of domains not seen before: the source position of
//                       every target cell is computed, then the values read
//   BM_RemapKnownPair   one more field between the same domains: the kept positions serve
//   BM_RemapSixFields   frostzone's six fields of one run, the first for a new pair
//   BM_UnitsToCelsius   the conversion that precedes the remap of a temperature field (K to C)
//   BM_RemapGlobal*     a 2.5-degree global model field (144 x 73 from 0 to 357.5 E, columns that go
//                       once round the earth) onto the 0.25-degree global grid about Greenwich
//                       "ll,0,0,1440,721,.25,.25", whose cells west of Greenwich lie across the
//                       field's seam: a new pair of domains and a known one
//   BM_ImageRemap*      image re-projection (ImageMath::remap) of a 1440 x 720 world image of grey
//                       levels (8 bits, blended) and of colour indexes (nearest pixel) onto the
//                       mask domain, and of the grey image onto a 0.25-degree domain about 180 that
//                       takes every pixel across the image's seam
// Each reports cells per second; the time of six fields against one new pair is the ratio of
// BM_RemapSixFields to BM_RemapNewPair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "grid/Grid.h"
#include "grid/GridMath.h"
#include "image/Image.h"
#include "image/ImageMath.h"

namespace {

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::Grid;
using ZOL::GridMath;

constexpr const char* kRucText = "lamb:25:-95:25::,39.9589,-98.2203,451,337,.13545,.13545";
constexpr const char* kMaskText = "ps,38.5,-98,700,500,.08,.08";

// Two fields on the grid of a domain text (nx x ny cells of 250 + 0.05 x + 0.1 y) whose domains
// differ in the last bit of the centre latitude, so that remapping them in turn makes every remap
// meet a new pair of domains, and the domain they are remapped onto.
struct Fields {
  Grid field[2];
  Domain target;
  int cells;  // of the target
  Fields(const char* sourceText, int nx, int ny, const char* targetText) {
    DomainTool::decode(target, targetText);
    cells = target.getNx() * target.getNy();
    for (int k = 0; k < 2; k++) {
      Domain d;
      DomainTool::decode(d, sourceText);
      if (k == 1) {
        d.clat = std::nextafter(d.clat, 90.0f);
        d.setParam();
      }
      field[k].setDomain(d);
      field[k].allocData();
      for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) field[k].setValue(x, y, 250.0f + 0.05f * x + 0.1f * y);
    }
  }
};

Fields& fields() {
  static Fields f(kRucText, 451, 337, kMaskText);
  return f;
}

// The global field and the 0.25-degree global grid.
constexpr const char* kGlobalText = "ll,0,178.75,144,73,2.5,2.5";
constexpr const char* kQuarterText = "ll,0,0,1440,721,.25,.25";

Fields& globalFields() {
  static Fields f(kGlobalText, 144, 73, kQuarterText);
  return f;
}

void remapNewPair(benchmark::State& state, Fields& f) {
  Grid out;
  int k = 0;
  for (auto _ : state) {
    GridMath::remap(out, f.target, f.field[k]);
    k = 1 - k;
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] = benchmark::Counter(double(f.cells), benchmark::Counter::kIsIterationInvariantRate);
}

void remapKnownPair(benchmark::State& state, Fields& f) {
  Grid out;
  GridMath::remap(out, f.target, f.field[0]);
  for (auto _ : state) {
    GridMath::remap(out, f.target, f.field[0]);
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] = benchmark::Counter(double(f.cells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RemapNewPair(benchmark::State& state) { remapNewPair(state, fields()); }
void BM_RemapKnownPair(benchmark::State& state) { remapKnownPair(state, fields()); }
void BM_RemapGlobalNewPair(benchmark::State& state) { remapNewPair(state, globalFields()); }
void BM_RemapGlobalKnownPair(benchmark::State& state) { remapKnownPair(state, globalFields()); }

// A world image of 1440 x 720 pixels of 0.25 degree from 180W, in 8 bits, its pixels a smooth
// pattern so that most reads blend four unlike pixels; with table, a colour table of 256 entries
// (its reads take the nearest pixel).
struct WorldImage {
  ZOL::Image image;
  explicit WorldImage(bool table) {
    Domain d;
    DomainTool::decode(d, "latlon:0:0:::,0,0,1440,720,.25,.25");
    image.set(d, 8);
    image.allocData();
    for (int y = 0; y < 720; y++)
      for (int x = 0; x < 1440; x++) image.setPixel(x, y, (x * 7 + y * 3) % 251);
    if (table) image.allocColors(256);
  }
};

void imageRemap(benchmark::State& state, bool table, const char* targetText) {
  static WorldImage grey(false), indexed(true);
  ZOL::Image& src = table ? indexed.image : grey.image;
  Domain target;
  DomainTool::decode(target, targetText);
  ZOL::Image out;
  for (auto _ : state) {
    ZOL::ImageMath::remap(src, target, out);
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] = benchmark::Counter(double(target.getNx()) * target.getNy(),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImageRemapGrey(benchmark::State& state) { imageRemap(state, false, kMaskText); }
void BM_ImageRemapIndexed(benchmark::State& state) { imageRemap(state, true, kMaskText); }
void BM_ImageRemapAcrossSeam(benchmark::State& state) {
  imageRemap(state, false, "latlon:0:180:::,0,180,1440,720,.25,.25");
}

void BM_RemapSixFields(benchmark::State& state) {
  Fields& f = fields();
  Grid out[6];
  int k = 0;
  for (auto _ : state) {
    for (Grid& g : out) GridMath::remap(g, f.target, f.field[k]);
    k = 1 - k;
    benchmark::DoNotOptimize(out[5].getData());
  }
  state.counters["cells/s"] =
      benchmark::Counter(6.0 * f.cells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_UnitsToCelsius(benchmark::State& state) {
  char dir[] = "/tmp/remapbench.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string table = std::string(dir) + "/units.lup";
  FILE* f = std::fopen(table.c_str(), "w");
  if (f) {
    std::fputs("K C -273.15\nC K +273.15\n", f);
    std::fclose(f);
  }
  ZOL::Zol::setDatabasePath(dir);
  Grid g(fields().field[0]);
  g.setUnits("K");
  for (auto _ : state) {
    GridMath::units(g, "C");
    GridMath::units(g, "K");
  }
  state.counters["cells/s"] = benchmark::Counter(2.0 * 451 * 337, benchmark::Counter::kIsIterationInvariantRate);
  std::remove(table.c_str());
  std::remove(dir);
}

BENCHMARK(BM_RemapNewPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapKnownPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapSixFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitsToCelsius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapGlobalNewPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapGlobalKnownPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageRemapGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageRemapIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageRemapAcrossSeam)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
