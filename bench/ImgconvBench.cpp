// imgconv on a compressed GINI file of 5120 x 5120 pixels, against gini_reference, a plain C
// program that only inflates the same streams with zlib and writes the same pixels with libpng at
// the same settings. Both run as programs (standard output to /dev/null) in a scratch directory;
// the counters give the peak resident memory of each run and its ratio to the pixel array, and
// BM_Compare runs the two in turn to give the ratio of their wall times.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 5120;
constexpr double kPixelBytes = double(kSide) * kSide;

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;
};

// Runs a program in dir with its standard output thrown away; its status, wall time and peak
// resident set size.
Run runProgram(const std::string& dir, const std::vector<std::string>& args) {
  Run r;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.peakKb = ru.ru_maxrss;
  return r;
}

// The sample file, made once by the project's generator in a scratch directory removed at exit.
struct Sample {
  std::string dir;
  std::string gini;
  bool ok = false;
  Sample() {
    char tmpl[] = "/tmp/zolbench.XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    gini = dir + "/sample.giniz";
    ok = runProgram(dir, {std::string(ZOL_BINARY_DIR) + "/MakeGini", "-p", "ps", "-z", "-s", "5120x5120", gini}).ok;
  }
  ~Sample() {
    if (dir.empty()) return;
    for (const char* f : {"/sample.giniz", "/sat.png", "/reference.png"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

Run imgconv() { return runProgram(sample().dir, {std::string(ZOL_BINARY_DIR) + "/imgconv", sample().gini}); }

Run reference() {
  return runProgram(sample().dir, {std::string(ZOL_BENCH_DIR) + "/gini_reference", sample().gini, "reference.png"});
}

void report(benchmark::State& state, long peakKb) {
  state.counters["peak_MiB"] = double(peakKb) / 1024.0;
  state.counters["peak_per_pixels"] = double(peakKb) * 1024.0 / kPixelBytes;
}

void timed(benchmark::State& state, Run (*program)()) {
  if (!sample().ok) {
    state.SkipWithError("the sample GINI file could not be made");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    Run r = program();
    if (!r.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    if (r.peakKb > peak) peak = r.peakKb;
  }
  report(state, peak);
}

void BM_Imgconv(benchmark::State& state) { timed(state, imgconv); }
void BM_Reference(benchmark::State& state) { timed(state, reference); }

// The two in turn, so that both see the same machine load: the ratio of their total wall times.
void BM_Compare(benchmark::State& state) {
  if (!sample().ok) {
    state.SkipWithError("the sample GINI file could not be made");
    return;
  }
  double mine = 0, theirs = 0;
  long peakMine = 0, peakTheirs = 0;
  for (auto _ : state) {
    Run a = imgconv();
    Run b = reference();
    if (!a.ok || !b.ok) {
      state.SkipWithError("a program failed");
      return;
    }
    mine += a.seconds;
    theirs += b.seconds;
    if (a.peakKb > peakMine) peakMine = a.peakKb;
    if (b.peakKb > peakTheirs) peakTheirs = b.peakKb;
    state.SetIterationTime(a.seconds + b.seconds);
  }
  state.counters["time_ratio"] = theirs > 0 ? mine / theirs : 0;
  state.counters["imgconv_peak_per_pixels"] = double(peakMine) * 1024.0 / kPixelBytes;
  state.counters["reference_peak_per_pixels"] = double(peakTheirs) * 1024.0 / kPixelBytes;
}

}  // namespace

BENCHMARK(BM_Imgconv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
