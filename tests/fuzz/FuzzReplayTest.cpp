// Replays the fuzz seeds and the regression corpus through the same entries the libFuzzer targets
// call, in every normal test run (and so under AddressSanitizer/UndefinedBehaviorSanitizer in the
// sanitizer build, which also reports leaks at exit).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> listFiles(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
  }
  ::closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

// Runs one input through its entry; answers the entry's status and the seconds it took.
int replay(const ZOLFuzz::Target& t, const std::string& path, double* seconds) {
  std::string bytes = ZOLTest::readFile(path);
  auto start = std::chrono::steady_clock::now();
  int status = t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status;
}

// The campaigns count an input as a hang past its target's time limit (scripts/fuzz.sh: 5 s, 15 s for
// gribchange, 20 s for the GRIB readers, several times their slowest seed); the replay allows for a
// slow sanitizer build on a busy machine.
constexpr double kHangSeconds = 10.0;

}  // namespace

// Seeds are valid files and texts made from the project's own test cases: every reader accepts them.
TEST(FuzzReplay, SeedsAreAccepted) {
  for (const ZOLFuzz::Target* t = ZOLFuzz::targets(); t->name != nullptr; t++) {
    std::vector<std::string> seeds = listFiles(ZOLTest::testData(std::string("fuzz/seeds/") + t->name));
    EXPECT_FALSE(seeds.empty()) << "no seeds for " << t->name;
    for (const std::string& path : seeds) {
      SCOPED_TRACE(path);
      double seconds = 0;
      EXPECT_EQ(1, replay(*t, path, &seconds));
      EXPECT_LT(seconds, kHangSeconds);
    }
  }
}

// The GRIB campaigns start from inputs scripts/fuzz.sh makes at run time, as these do: the real
// sample files read in place (each behind a header file naming its first 16 "GRIB" for the header
// file target) and a block of 147,456 edition 1 candidates (1152 KiB, each naming the block's end
// as its own) before a message, a search that reads more than a mebibyte. Each is read, within time.
TEST(FuzzReplay, GribCampaignsMadeInputsAreRead) {
  const ZOLFuzz::Target* grib = ZOLFuzz::findTarget("grib");
  const ZOLFuzz::Target* gribHdr = ZOLFuzz::findTarget("gribhdr");
  ASSERT_NE(nullptr, grib);
  ASSERT_NE(nullptr, gribHdr);
  auto run = [](const ZOLFuzz::Target& t, const std::string& bytes) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kHangSeconds);
  };
  std::string block;
  const size_t octets = 1179648;
  for (size_t at = 0; at < octets; at += 8) {
    const size_t length = octets - at;
    block += "GRIB";
    block += char(length >> 16);
    block += char((length >> 8) & 0xff);
    block += char(length & 0xff);
    block += '\x01';
  }
  {
    SCOPED_TRACE("candidates past a mebibyte");
    run(*grib, block + ZOLTest::readFile(ZOLTest::testData("fuzz/seeds/grib/pack_simple.grib2")));
  }
  const std::string dir = ZOLTest::sharedData("grib");
  if (dir.empty()) GTEST_SKIP() << "sample data not found: ../shared/data/grib";
  const std::vector<std::string> files = listFiles(dir);
  EXPECT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ZOLTest::readFile(path);
    run(*grib, bytes);
    std::string header;
    int lines = 0;
    for (size_t at = bytes.find("GRIB"); at != std::string::npos && lines < 16; at = bytes.find("GRIB", at + 1), lines++)
      header += std::to_string(at) + "\n";
    run(*gribHdr, header + '\0' + bytes);
  }
}

// The gribhdr entry asks for "0hr:500mb:hght": the field a header line describes as the 500 mb
// geopotential height (GRIB parameter 7, level type 100) at hour 0 is found, and no other. The GRIB
// bytes are those of the entry's seed; only the header line changes.
TEST(FuzzReplay, GribHdrSelectorFindsTheFieldItsHeaderLineNames) {
  const ZOLFuzz::Target* gribHdr = ZOLFuzz::findTarget("gribhdr");
  ASSERT_NE(nullptr, gribHdr);
  const std::string seed = ZOLTest::readFile(ZOLTest::testData("fuzz/seeds/gribhdr/selector_500mb_hght"));
  const size_t nul = seed.find('\0');
  ASSERT_NE(std::string::npos, nul);
  const std::string grib = seed.substr(nul + 1);
  const struct {
    const char* line;
    bool found;
  } cases[] = {
      {"0 z / 7:84 211 0 100 500 7", true},     // 500 mb height at hour 0
      {"0 z / 84 211 0 100 500 7", true},       // the six-number form
      {"0 z / 7:84 211 0 100 500 11", false},   // temperature
      {"0 z / 7:84 211 3 100 500 7", false},    // hour 3
      {"0 z / 7:84 211 0 100 700 7", false},    // 700 mb
      {"0 z / 7:84 211 0 1 0 7", false},        // at the surface
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string input = std::string(c.line) + "\n" + '\0' + grib;
    const int before = ZOLFuzz::gribHdrSelectorFinds();
    EXPECT_EQ(1, gribHdr->entry(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
    EXPECT_EQ(c.found ? 1 : 0, ZOLFuzz::gribHdrSelectorFinds() - before);
  }
}

// A gribchange episode takes up to 512 steps: a message appended after hundreds of peeks at an empty
// file is read by the read to the end that closes every episode, one appended as the 513th step is
// never written. The input: the framing (raw), the peeks (op 9), then the append (op 0) of a small
// edition 0 message (kind 0) written whole (split 0).
TEST(FuzzReplay, GribChangeEpisodesRunToHundredsOfSteps) {
  const ZOLFuzz::Target* gribChange = ZOLFuzz::findTarget("gribchange");
  ASSERT_NE(nullptr, gribChange);
  const struct {
    size_t peeks;
    int handed;
  } cases[] = {{0, 1}, {159, 1}, {400, 1}, {511, 1}, {512, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.peeks) + " peeks");
    const std::string input = std::string(1, '\0') + std::string(c.peeks, '\x09') + std::string(3, '\0');
    EXPECT_EQ(c.handed, gribChange->entry(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  }
}

// Every input a campaign found a fault with runs to its end again, within time; a sanitizer report
// or a leak fails the test program.
TEST(FuzzReplay, RegressionCorpusRunsClean) {
  int total = 0;
  for (const ZOLFuzz::Target* t = ZOLFuzz::targets(); t->name != nullptr; t++) {
    for (const std::string& path : listFiles(ZOLTest::testData(std::string("fuzz/regress/") + t->name))) {
      SCOPED_TRACE(path);
      double seconds = 0;
      replay(*t, path, &seconds);
      EXPECT_LT(seconds, kHangSeconds);
      total++;
    }
  }
  RecordProperty("inputs", total);
}
