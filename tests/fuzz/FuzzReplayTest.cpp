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

// The campaigns count an input that runs longer than 5 s as a hang; the replay allows for a slow
// sanitizer build on a busy machine.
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
