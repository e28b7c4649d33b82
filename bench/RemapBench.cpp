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

namespace {

using ZOL::Domain;
using ZOL::DomainTool;
using ZOL::Grid;
using ZOL::GridMath;

constexpr const char* kRucText = "lamb:25:-95:25::,39.9589,-98.2203,451,337,.13545,.13545";
constexpr const char* kMaskText = "ps,38.5,-98,700,500,.08,.08";
constexpr int kMaskCells = 700 * 500;

// Two RUC fields whose domains differ in the last bit of the centre latitude: remapping them in
// turn makes every remap meet a new pair of domains.
struct Fields {
  Grid ruc[2];
  Domain mask;
  Fields() {
    DomainTool::decode(mask, kMaskText);
    for (int k = 0; k < 2; k++) {
      Domain d;
      DomainTool::decode(d, kRucText);
      if (k == 1) {
        d.clat = std::nextafter(d.clat, 90.0f);
        d.setParam();
      }
      ruc[k].setDomain(d);
      ruc[k].allocData();
      for (int y = 0; y < 337; y++)
        for (int x = 0; x < 451; x++) ruc[k].setValue(x, y, 250.0f + 0.05f * x + 0.1f * y);
    }
  }
};

Fields& fields() {
  static Fields f;
  return f;
}

void BM_RemapNewPair(benchmark::State& state) {
  Fields& f = fields();
  Grid out;
  int k = 0;
  for (auto _ : state) {
    GridMath::remap(out, f.mask, f.ruc[k]);
    k = 1 - k;
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] = benchmark::Counter(double(kMaskCells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RemapKnownPair(benchmark::State& state) {
  Fields& f = fields();
  Grid out;
  GridMath::remap(out, f.mask, f.ruc[0]);
  for (auto _ : state) {
    GridMath::remap(out, f.mask, f.ruc[0]);
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] = benchmark::Counter(double(kMaskCells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RemapSixFields(benchmark::State& state) {
  Fields& f = fields();
  Grid out[6];
  int k = 0;
  for (auto _ : state) {
    for (Grid& g : out) GridMath::remap(g, f.mask, f.ruc[k]);
    k = 1 - k;
    benchmark::DoNotOptimize(out[5].getData());
  }
  state.counters["cells/s"] =
      benchmark::Counter(6.0 * kMaskCells, benchmark::Counter::kIsIterationInvariantRate);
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
  Grid g(fields().ruc[0]);
  g.setUnits("K");
  for (auto _ : state) {
    GridMath::units(g, "C");
    GridMath::units(g, "K");
  }
  state.counters["cells/s"] = benchmark::Counter(2.0 * 451 * 337, benchmark::Counter::kIsIterationInvariantRate);
  std::remove(table.c_str());
  std::remove(dir);
}

// Two global fields whose domains differ in the last bit of the centre latitude, as above.
constexpr const char* kGlobalText = "ll,0,178.75,144,73,2.5,2.5";
constexpr const char* kQuarterText = "ll,0,0,1440,721,.25,.25";
constexpr int kQuarterCells = 1440 * 721;

struct GlobalFields {
  Grid field[2];
  Domain quarter;
  GlobalFields() {
    DomainTool::decode(quarter, kQuarterText);
    for (int k = 0; k < 2; k++) {
      Domain d;
      DomainTool::decode(d, kGlobalText);
      if (k == 1) {
        d.clat = std::nextafter(d.clat, 90.0f);
        d.setParam();
      }
      field[k].setDomain(d);
      field[k].allocData();
      for (int y = 0; y < 73; y++)
        for (int x = 0; x < 144; x++) field[k].setValue(x, y, 250.0f + 0.05f * x + 0.1f * y);
    }
  }
};

GlobalFields& globalFields() {
  static GlobalFields f;
  return f;
}

void BM_RemapGlobalNewPair(benchmark::State& state) {
  GlobalFields& f = globalFields();
  Grid out;
  int k = 0;
  for (auto _ : state) {
    GridMath::remap(out, f.quarter, f.field[k]);
    k = 1 - k;
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kQuarterCells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RemapGlobalKnownPair(benchmark::State& state) {
  GlobalFields& f = globalFields();
  Grid out;
  GridMath::remap(out, f.quarter, f.field[0]);
  for (auto _ : state) {
    GridMath::remap(out, f.quarter, f.field[0]);
    benchmark::DoNotOptimize(out.getData());
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kQuarterCells), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RemapNewPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapKnownPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapSixFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitsToCelsius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapGlobalNewPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapGlobalKnownPair)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
