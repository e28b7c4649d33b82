// frostzone on a RUC-size run: one GRIB1 file of the 13 km RUC grid (451 x 337 Lambert) holding the
// six mask fields among a hundred, made by tools/make_model_run.py.
//   BM_WholeRun       the program itself, one process per run (search, a peek of every field, six
//                     reads, six remaps onto 700 x 500 with the positions computed once, the mask,
//                     both writes); counters: the child's peak resident memory and the ratio to the
//                     floor
//   BM_Floor          the floor: the ecCodes C program decoding the same six fields alone (a file
//                     of the six), its own timing of the decoding loop
//   BM_Decode         GribFile: a peek of every field and the read of the six
//   BM_Positions      the source position of every mask cell for a new pair of domains (one remap
//                     of a new pair less one of a known pair)
//   BM_Interpolation  six remaps between a known pair of domains
//   BM_MaskAndWrite   the flags of every cell and the binary own grid file
//   BM_ModelTableThatNeverAnswers  the program on a run of 573 small fields with "mod_name.lup" a
//                     link to /dev/zero, which the line reader reads for 4 MiB before it gives up:
//                     the table is read once for the run, not once per field
//   BM_GribTableThatNeverAnswers  200 distinct GRIB1 parameters looked up as a run meets them, with
//                     "grib_var.lup" a link to /dev/zero (arg 0; refused at open as no regular file)
//                     or a regular file of 4 MiB without a line end (arg 1; read to the line
//                     readers' limit): the table is read, and warned of, once for the run
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Filename.h"
#include "base/File.h"
#include "base/LookupTable.h"
#include "base/Zol.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainTool.h"
#include "grid/GribFile.h"
#include "grid/GribParam.h"
#include "grid/Grid.h"
#include "grid/GridFile.h"
#include "grid/GridMath.h"
#include "grid/GridSpec.h"
#include "mask/RadMask.h"

extern char** environ;

namespace {

using namespace ZOL;

const std::string kBin = ZOL_BINARY_DIR;
const std::string kDir = ZOL_BENCH_DIR;
const std::string kSource = ZOL_SOURCE_DIR;
constexpr const char* kMaskText = "ps,38.5,-98,700,500,.08,.08";
double floorSeconds = 0;

struct Files {
  std::string run = kDir + "/frostzone/data/08122512_ruc4.grb";
  std::string six = kDir + "/frostzone/six.grb";
  bool ok = false;
  Files() {
    std::string gen = "/usr/bin/python3 " + kSource + "/tools/make_model_run.py --size 451x337 --fhours 0 ";
    std::string cmd = "mkdir -p " + kDir + "/frostzone/data && " + gen + "--extra 94 " + run + " && " + gen +
                      "--extra 0 " + six;
    ok = std::system(cmd.c_str()) == 0;
    Zol::setDatabasePath((kSource + "/share").c_str());
  }
};

Files& files() {
  static Files f;
  return f;
}

// Runs a program and answers its wall time; *peakKb gets the child's peak resident memory.
double runChild(const char* const argv[], long* peakKb, int* status) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  struct rusage ru;
  int st = 0;
  wait4(pid, &st, 0, &ru);
  auto t1 = std::chrono::steady_clock::now();
  *peakKb = ru.ru_maxrss;
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Floor(benchmark::State& state) {
  Files& f = files();
  if (!f.ok) {
    state.SkipWithError("the generator did not run");
    return;
  }
  for (auto _ : state) {
    std::string cmd = kDir + "/grib_eccodes_ref " + f.six + " 5";
    FILE* p = popen(cmd.c_str(), "r");
    long values = 0, before = 0, peak = 0;
    double best = 0;
    if (!p || std::fscanf(p, "%ld %lf %ld %ld", &values, &best, &before, &peak) != 4) {
      if (p) pclose(p);
      state.SkipWithError("grib_eccodes_ref did not run");
      return;
    }
    pclose(p);
    floorSeconds = best;
    state.SetIterationTime(best);
    state.counters["peak_kB"] = double(peak);
  }
}
BENCHMARK(BM_Floor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs the program once per iteration on the run under dir/data with the tables of db, each run
// timed whole; *best gets the shortest, *peakKb the last run's peak resident memory. false (the
// benchmark told) when a run fails.
bool timeRuns(benchmark::State& state, const std::string& db, const std::string& dir, long* peakKb, double* best) {
  std::string prog = kBin + "/frostzone";
  std::string data = dir + "/data";
  std::string grids = dir + "/grids";
  std::string text = dir + "/text";
  setenv("zolcurtime", "200812251230", 1);
  const char* argv[] = {prog.c_str(), "-fp", db.c_str(), "-dp", data.c_str(), "-gp", grids.c_str(),
                        "-tp", text.c_str(), "-me", "none", nullptr};
  *best = 1e30;
  for (auto _ : state) {
    int status = -1;
    double t = runChild(argv, peakKb, &status);
    if (status != 0) {
      state.SkipWithError("frostzone failed");
      return false;
    }
    *best = std::min(*best, t);
    state.SetIterationTime(t);
  }
  return true;
}

void BM_WholeRun(benchmark::State& state) {
  Files& f = files();
  if (!f.ok) {
    state.SkipWithError("the generator did not run");
    return;
  }
  long peak = 0;
  double best = 0;
  if (!timeRuns(state, kSource + "/share", kDir + "/frostzone", &peak, &best)) return;
  state.counters["peak_kB"] = double(peak);
  if (floorSeconds > 0) state.counters["best_over_floor"] = best / floorSeconds;
}
BENCHMARK(BM_WholeRun)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The six fields as frostzone's gathering finds them, read whole.
struct Six {
  Grid field[6];
  Six() {
    Files& f = files();
    GribFile g;
    g.useHdrFile(false);
    Filename fn;
    fn.set(f.run.c_str());
    g.open(fn);
    GridSpec want[6] = {GridSpec("0hr:2m_ag:temp"), GridSpec("0hr:2m_ag:rhum"), GridSpec("0hr:150-180mb_ag:temp"),
                        GridSpec("0hr:150-180mb_ag:rhum"), GridSpec("0hr:60-90mb_ag:temp"), GridSpec("0hr:0-30mb_ag:temp")};
    Grid scratch;
    GridSpec got;
    while (g.peek(scratch)) {
      scratch.getSpec(got);
      for (int k = 0; k < 6; k++) {
        if (GridSpec::equal(want[k], got)) {
          g.read(field[k]);
          break;
        }
      }
    }
  }
};

Six& six() {
  static Six s;
  return s;
}

void BM_Decode(benchmark::State& state) {
  Files& f = files();
  GridSpec want[6] = {GridSpec("0hr:2m_ag:temp"), GridSpec("0hr:2m_ag:rhum"), GridSpec("0hr:150-180mb_ag:temp"),
                      GridSpec("0hr:150-180mb_ag:rhum"), GridSpec("0hr:60-90mb_ag:temp"), GridSpec("0hr:0-30mb_ag:temp")};
  int reads = 0;
  for (auto _ : state) {
    GribFile g;
    g.useHdrFile(false);
    Filename fn;
    fn.set(f.run.c_str());
    g.open(fn);
    Grid scratch;
    GridSpec got;
    reads = 0;
    while (g.peek(scratch)) {
      scratch.getSpec(got);
      for (int k = 0; k < 6; k++) {
        if (GridSpec::equal(want[k], got)) {
          g.read(scratch);
          reads++;
          break;
        }
      }
    }
  }
  state.counters["fields_read"] = reads;
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_Positions(benchmark::State& state) {
  Six& s = six();
  Domain mask[2];
  for (int k = 0; k < 2; k++) {
    DomainTool::decode(mask[k], kMaskText);
    if (k == 1) {
      mask[k].clat = std::nextafter(mask[k].clat, 90.0f);
      mask[k].setParam();
    }
  }
  Grid out;
  int k = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    GridMath::remap(out, mask[k], s.field[0]);  // a new pair: positions and values
    auto t1 = std::chrono::steady_clock::now();
    GridMath::remap(out, mask[k], s.field[0]);  // the same pair: values alone
    auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count());
    k ^= 1;
  }
}
BENCHMARK(BM_Positions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Interpolation(benchmark::State& state) {
  Six& s = six();
  Domain mask;
  DomainTool::decode(mask, kMaskText);
  Grid out;
  GridMath::remap(out, mask, s.field[0]);
  for (auto _ : state) {
    for (int k = 0; k < 6; k++) GridMath::remap(out, mask, s.field[k]);
  }
}
BENCHMARK(BM_Interpolation)->Unit(benchmark::kMillisecond);

void BM_MaskAndWrite(benchmark::State& state) {
  Files& f = files();
  RadMask rmask;
  Domain mask;
  DomainTool::decode(mask, kMaskText);
  rmask.setDomain(mask);
  Filename fn;
  fn.set(f.run.c_str());
  rmask.setForeHour(0);
  if (!rmask.getGrids(fn)) {
    state.SkipWithError("gathering failed");
    return;
  }
  std::string out = kDir + "/frostzone/bench_mask.grd";
  for (auto _ : state) {
    Grid g;
    rmask.getWinter(g);
    GridFile gf;
    gf.write(out.c_str(), 2, g);
  }
}
BENCHMARK(BM_MaskAndWrite)->Unit(benchmark::kMillisecond);

void BM_ModelTableThatNeverAnswers(benchmark::State& state) {
  std::string dir = kDir + "/frostzone_devzero";
  std::string db = dir + "/db";
  // Three forecast hours of 185 further fields and the six: 573 fields, each of which asks for the
  // model's name.
  std::string cmd = "rm -rf " + dir + " && mkdir -p " + dir + "/data " + db + " && cp " + kSource + "/share/* " +
                    db + " && ln -sf /dev/zero " + db + "/mod_name.lup && /usr/bin/python3 " + kSource +
                    "/tools/make_model_run.py --size 20x15 --fhours 0,1,2 --extra 185 " + dir +
                    "/data/08122512_ruc4.grb";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("the generator did not run");
    return;
  }
  long peak = 0;
  double best = 0;
  if (!timeRuns(state, db, dir, &peak, &best)) return;
  state.counters["fields"] = 573;
}
BENCHMARK(BM_ModelTableThatNeverAnswers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GribTableThatNeverAnswers(benchmark::State& state) {
  std::string db = kDir + "/grib_table_devzero";
  std::string table = db + "/grib_var.lup";
  std::string make = state.range(0) == 0 ? "ln -s /dev/zero " + table
                                         : "head -c " + std::to_string(File::kMaxLineRun + 1) + " /dev/zero | tr '\\0' x > " + table;
  std::string cmd = "rm -rf " + db + " && mkdir -p " + db + " && cp " + kSource + "/share/* " + db + " && rm " + table +
                    " && " + make;
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("the table could not be made");
    return;
  }
  std::string saved = Zol::getDatabasePath();
  Zol::setDatabasePath(db.c_str());
  // The warning, once per run, goes nowhere while the runs are timed.
  std::fflush(stderr);
  int errFd = dup(2);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  for (auto _ : state) {
    LookupTable::forget();  // a new run
    for (int k = 0; k < 200; k++) benchmark::DoNotOptimize(GribParam::getVer1Param(1, 7, 2, 1000 + k).ind);
  }
  std::fflush(stderr);
  dup2(errFd, 2);
  close(errFd);
  close(null);
  Zol::setDatabasePath(saved.c_str());
  state.counters["parameters"] = 200;
}
BENCHMARK(BM_GribTableThatNeverAnswers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
