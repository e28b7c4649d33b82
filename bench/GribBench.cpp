// The GRIB reader against ecCodes, field kind by field kind: every field of eta.grb (simple
// packing, 181 small Lambert fields), and one 1799 x 1059 Lambert field of real values packed
// three ways (simple, complex with spatial differencing of order 2, JPEG 2000). The big files are
// made once by make_grib_bench.py with ecCodes. Both sides are timed decoding only: the reader in
// this process (file bytes in the page cache), ecCodes by grib_eccodes_ref, which reads the file
// into memory and times its own decoding loop. Counters: values per second, and the peak memory
// that decoding one file adds, as a ratio to the decoded values (4-byte floats).
//
// The search on hostile input: a block of fake edition 1 indicators, one every 8 octets, each
// naming a length that runs to the block's end, in front of one good message, scanned with
// read alone and with peek then read. The time must grow with the block, not with its square.
// Blocks of 16 MiB of every edition's fake indicators (editions 0 and 1 one every 8 octets, edition 2
// one every 16), each naming the length to the block's end (one end mark for all), the same length
// (a mark of its own for each) or a length of its own: every kind is passed within a tenth of a
// second.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Zol.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"

namespace {

struct Files {
  std::string dir, eta, simple, complex, jpeg;
  bool ok = false;
  Files() {
    eta = std::string(ZOL_SHARED_DATA) + "/grib/eta.grb";
    char tmpl[] = "/tmp/zolgrib.XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    std::string cmd = "/usr/bin/python3 " + std::string(ZOL_BENCH_SOURCE) + "/make_grib_bench.py " + eta + " " + dir;
    ok = std::system(cmd.c_str()) == 0;
    simple = dir + "/bench_simple.grib2";
    complex = dir + "/bench_complex.grib2";
    jpeg = dir + "/bench_jpeg.grib2";
  }
  ~Files() {
    for (const std::string& f : {simple, complex, jpeg}) std::remove(f.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
};

Files& files() {
  static Files f;
  return f;
}

// Every field of the file with its values; the number of values.
long readAll(const std::string& path) {
  ZOL::GribFile gf(path.c_str());
  ZOL::Grid g;
  long n = 0;
  while (gf.read(g)) n += long(g.getNx()) * g.getNy();
  return n;
}

// A line "key: N kB" of /proc/self/status.
long statusKb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

// The memory that reading the file adds, measured in a fresh process (this program started with
// "--peak file"), so that no memory freed by earlier rounds is reused: its peak resident size less
// what it held before reading.
long peakAddedKb(const std::string& path) {
  std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --peak " + path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  long kb = -1;
  if (p && std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  if (p) pclose(p);
  return kb;
}

int peakMode(const char* path) {
  // The code that decoding runs is loaded by a first read of small fields (whose small blocks
  // leave the allocator's thresholds alone); the peak is then reset, so that it counts the memory
  // of the file's fields alone.
  readAll(std::string(ZOL_SHARED_DATA) + "/grib/eta.grb");
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f) {
    std::fputs("5", f);
    std::fclose(f);
  }
  long before = statusKb("VmRSS:");
  readAll(path);
  std::printf("%ld\n", statusKb("VmHWM:") - before);
  return 0;
}

void zol(benchmark::State& state, const std::string& (*pick)(Files&)) {
  if (!files().ok) {
    state.SkipWithError("the benchmark files could not be made");
    return;
  }
  const std::string& path = pick(files());
  long values = 0;
  for (auto _ : state) {
    values = readAll(path);
    benchmark::DoNotOptimize(values);
  }
  state.counters["values_per_s"] = benchmark::Counter(double(values), benchmark::Counter::kIsIterationInvariantRate);
  long added = peakAddedKb(path);
  state.counters["peak_added_MiB"] = added / 1024.0;
  state.counters["peak_per_values"] = added * 1024.0 / (4.0 * double(values));
}

void eccodes(benchmark::State& state, const std::string& (*pick)(Files&)) {
  if (!files().ok) {
    state.SkipWithError("the benchmark files could not be made");
    return;
  }
  std::string cmd = std::string(ZOL_BENCH_DIR) + "/grib_eccodes_ref " + pick(files()) + " 1";
  long values = 0, before = 0, peak = 0;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    double seconds = 0;
    int got = p ? std::fscanf(p, "%ld %lf %ld %ld", &values, &seconds, &before, &peak) : 0;
    if (!p || pclose(p) != 0 || got != 4) {
      state.SkipWithError("grib_eccodes_ref failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["values_per_s"] = benchmark::Counter(double(values), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_added_MiB"] = (peak - before) / 1024.0;
  state.counters["peak_per_values"] = (peak - before) * 1024.0 / (4.0 * double(values));
}

// A 3 x 2 latitude/longitude field of edition 1, simple packing of 8 bits.
std::string goodMessage() {
  std::string m = "GRIB";
  auto put = [&m](unsigned long v, int n) {
    for (int k = n - 1; k >= 0; k--) m.push_back(char((v >> (8 * k)) & 0xff));
  };
  const int pds = 28, gds = 32, bds = 18;
  put(8 + pds + gds + bds + 4, 3);
  put(1, 1);
  // Product: centre 7, model 84, grid 255 with a grid section, parameter 11 at the surface.
  const unsigned char product[pds] = {0, 0, pds, 2, 7, 84, 255, 128, 11, 1, 0, 0, 4, 12, 8, 12,
                                      0, 1, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0};
  m.append(reinterpret_cast<const char*>(product), pds);
  // Grid: 3 x 2 points from 60N 10E to 50N 20E, increments given.
  const unsigned char grid[gds] = {0, 0, gds, 0, 255, 0, 0, 3, 0, 2, 0, 0xea, 0x60, 0, 0x27, 0x10,
                                   128, 0, 0xc3, 0x50, 0, 0x4e, 0x20, 0x03, 0xe8, 0x03, 0xe8, 0, 0, 0, 0, 0};
  m.append(reinterpret_cast<const char*>(grid), gds);
  const unsigned char data[bds] = {0, 0, bds, 0, 0, 0, 0, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 0};
  m.append(reinterpret_cast<const char*>(data), bds);
  return m + "7777";
}

// The block of fake indicators of `bytes` octets.
std::string fakeHeaders(long bytes) {
  std::string b;
  b.reserve(size_t(bytes));
  for (long at = 0; at < bytes; at += 8) {
    long length = bytes - at;
    const char head[8] = {'G', 'R', 'I', 'B', char((length >> 16) & 0xff), char((length >> 8) & 0xff),
                          char(length & 0xff), 1};
    b.append(head, 8);
  }
  return b;
}

// The reader's warnings go to /dev/null while the block is scanned (one line per candidate before
// the search counted them), so that the figures are those of the search, not of a terminal.
struct QuietStderr {
  int saved = dup(2);
  QuietStderr() {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      ::close(null);
    }
  }
  ~QuietStderr() {
    if (saved >= 0) {
      dup2(saved, 2);
      ::close(saved);
    }
  }
};

// Reads the file of `bytes` through to its end in each iteration, each field peeked first when
// `peekFirst`, and counts the fields read (1: the good message after a fake block).
void scanBytes(benchmark::State& state, const std::string& bytes, bool peekFirst) {
  char tmpl[] = "/tmp/zolfake.XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ::close(fd);
  if (!written) {
    std::remove(tmpl);
    state.SkipWithError("the fake block could not be written");
    return;
  }
  long fields = 0;
  for (auto _ : state) {
    QuietStderr quiet;
    ZOL::GribFile gf(tmpl);
    ZOL::Grid g;
    fields = 0;
    while (peekFirst ? gf.peek(g) && gf.read(g) : gf.read(g) != 0) fields++;
    benchmark::DoNotOptimize(fields);
  }
  std::remove(tmpl);
  state.counters["fields"] = double(fields);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// state.range(0): MiB of fake indicators; state.range(1): 1 when each field is peeked before it is
// read.
void BM_FakeHeaderScan(benchmark::State& state) {
  scanBytes(state, fakeHeaders(state.range(0) << 20) + goodMessage(), state.range(1) != 0);
}

// A block of fake indicators of `bytes` octets of the given edition and kind of length: 0 each to
// the block's end, 1 each the same (64 KiB, edition 0 three more, so that no chain of sections
// lands on the good message's end mark: marks all over the block), 2 each its own (a sequence
// that jumps about up to 16 MiB, some running past the file's end). Edition 0 gives the product
// section's length, its flags octet being the next indicator's "B" (a bit map section follows),
// whose length is read where the product section ends.
std::string fakeBlock(long bytes, int edition, int kind) {
  std::string b;
  b.reserve(size_t(bytes));
  const long step = edition == 2 ? 16 : 8;
  uint32_t seed = 12345;
  for (long at = 0; at + step <= bytes; at += step) {
    seed = seed * 1103515245u + 12345u;
    long length = kind == 0 ? bytes - at : kind == 1 ? 65536 + (edition == 0 ? 3 : 0) : long((seed >> 8) & 0xffffff);
    if (edition == 0 && kind == 0) length = bytes - at - 4;
    std::string head = "GRIB";
    if (edition == 2) {
      head += std::string("\0\0\0\x02\0\0\0\0", 8);
      for (int k = 3; k >= 0; k--) head.push_back(char((length >> (8 * k)) & 0xff));
    } else {
      for (int k = 2; k >= 0; k--) head.push_back(char((length >> (8 * k)) & 0xff));
      head.push_back(char(edition));
    }
    b += head;
  }
  return b;
}

// state.range(0): the edition; state.range(1): the kind of length (see fakeBlock). 16 MiB, read
// alone.
void BM_FakeBlockKinds(benchmark::State& state) {
  scanBytes(state, fakeBlock(16L << 20, int(state.range(0)), int(state.range(1))) + goodMessage(), false);
}

const std::string& eta(Files& f) { return f.eta; }
const std::string& simple(Files& f) { return f.simple; }
const std::string& complexPacking(Files& f) { return f.complex; }
const std::string& jpeg(Files& f) { return f.jpeg; }

void BM_ZolEta(benchmark::State& s) { zol(s, eta); }
void BM_EccodesEta(benchmark::State& s) { eccodes(s, eta); }
void BM_ZolSimple(benchmark::State& s) { zol(s, simple); }
void BM_EccodesSimple(benchmark::State& s) { eccodes(s, simple); }
void BM_ZolComplex(benchmark::State& s) { zol(s, complexPacking); }
void BM_EccodesComplex(benchmark::State& s) { eccodes(s, complexPacking); }
void BM_ZolJpeg(benchmark::State& s) { zol(s, jpeg); }
void BM_EccodesJpeg(benchmark::State& s) { eccodes(s, jpeg); }

}  // namespace

BENCHMARK(BM_FakeHeaderScan)
    ->ArgNames({"MiB", "peek"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FakeBlockKinds)
    ->ArgNames({"edition", "lengths"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZolEta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccodesEta)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZolSimple)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccodesSimple)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZolComplex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccodesComplex)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZolJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EccodesJpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return peakMode(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
