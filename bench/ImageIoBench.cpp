// Writes a 5120 x 5120 8-bit indexed image as PNG and as the compressed own format and reads both
// back. bench/ref_png_zlib.c does the same with libpng and zlib directly; compare the two with
//   bench_ImageIoBench --benchmark_filter=PngWrite     (and PngRead, ImgzWrite, ImgzRead)
//   ref_png_zlib png-write /tmp/ref.png               (and png-read, imgz-write, imgz-read)
// each under /usr/bin/time -v for the peak memory. Files go to $ZOL_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/ImageFile.h"

namespace {

constexpr int kSize = 5120;

// The same picture as the reference program: smooth bands with a little noise.
unsigned char pixelAt(unsigned x, unsigned y) {
  unsigned h = (x * 73856093u) ^ (y * 19349663u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<unsigned char>(((x / 16 + y / 24) & 127) + (((x * x + y * y) >> 14) & 63) + (h & 3));
}

// An indexed 8-bit image without colour table (grey levels), filled row by row.
bool makeImage(ZOL::Image& img) {
  img.set(kSize, kSize, 8);
  img.setColorType(1);
  img.setInfo("benchmark");
  if (!img.allocData() || !img.validData()) return false;
  std::vector<unsigned char> row(kSize);
  for (int y = 0; y < kSize; y++) {
    for (int x = 0; x < kSize; x++) row[size_t(x)] = pixelAt(unsigned(x), unsigned(y));
    img.setRow(y, row.data());
  }
  return true;
}

std::string benchPath(const char* name) {
  const char* dir = getenv("ZOL_BENCH_DIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

void writeBench(benchmark::State& state, const char* name, int type) {
  ZOL::Image img;
  if (!makeImage(img)) {
    state.SkipWithError("no memory for the image");
    return;
  }
  std::string path = benchPath(name);
  for (auto _ : state) {
    ZOL::ImageFile out;
    if (!out.write(path.c_str(), type, img)) {
      state.SkipWithError("write failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void readBench(benchmark::State& state, const char* name, int type) {
  std::string path = benchPath(name);
  {
    // The file to read, written once; the source image is gone before the timing starts.
    ZOL::Image img;
    ZOL::ImageFile out;
    if (!makeImage(img) || !out.write(path.c_str(), type, img)) {
      state.SkipWithError("cannot prepare the file");
      return;
    }
  }
  for (auto _ : state) {
    ZOL::Image img;
    ZOL::ImageFile in;
    if (!in.read(path.c_str(), img) || img.getWidth() != kSize) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(img.getData());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_PngWrite(benchmark::State& state) { writeBench(state, "zolbench.png", ZOL::ImageFile::PNG); }
void BM_PngRead(benchmark::State& state) { readBench(state, "zolbench.png", ZOL::ImageFile::PNG); }
void BM_ImgzWrite(benchmark::State& state) { writeBench(state, "zolbench.imgz", ZOL::ImageFile::IMGZ); }
void BM_ImgzRead(benchmark::State& state) { readBench(state, "zolbench.imgz", ZOL::ImageFile::IMGZ); }

BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImgzWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImgzRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
