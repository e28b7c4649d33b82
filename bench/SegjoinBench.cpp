// segjoin on ten uncompressed 2200 x 220 segments (a 2200 x 2200 mosaic), against bench/segjoin_ref.c,
// a plain C program that reads the same rows and deflates them with zlib at the same level in the
// same blocks. Both run as programs, as a user runs them:
//   bench_SegjoinBench                        wall time of each
//   /usr/bin/time -v build/release/segjoin seg 10 out.imgz      (in the segment folder: peak memory)
// The segments are made once by MakeLrit in $ZOL_BENCH_DIR (default /tmp)/segjoin_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kBin = ZOL_BINARY_DIR;
const std::string kBenchBin = ZOL_BENCH_BINARY_DIR;

std::string benchDir() {
  const char* dir = getenv("ZOL_BENCH_DIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/segjoin_bench";
}

// Runs a program in the segment folder with its output thrown away; its exit status.
int run(const std::string& program, const char* a1, const char* a2, const char* a3) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(benchDir().c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(program.c_str(), program.c_str(), a1, a2, a3, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeSegments() {
  static int made = -1;
  if (made < 0) {
    mkdir(benchDir().c_str(), 0755);
    std::string prefix = benchDir() + "/seg";
    std::string cmd = "'" + kBin + "/MakeLrit' -n 10 -c 2200 -l 220 '" + prefix + "'";
    made = std::system(cmd.c_str()) == 0;
  }
  return made == 1;
}

void program(benchmark::State& state, const std::string& path, const char* out) {
  if (!makeSegments()) {
    state.SkipWithError("MakeLrit could not write the segments");
    return;
  }
  for (auto _ : state) {
    if (run(path, "seg", "10", out) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2200 * 2200);
}

void BM_Segjoin(benchmark::State& state) { program(state, kBin + "/segjoin", "out.imgz"); }
void BM_Reference(benchmark::State& state) { program(state, kBenchBin + "/segjoin_ref", "ref.imgz"); }

BENCHMARK(BM_Segjoin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
