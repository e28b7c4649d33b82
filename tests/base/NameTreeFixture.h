// The ground shared by the name convention and data file tests: the convention file of the test
// data, a temporary tree of dated files behind the resource data_path, and a fixed "now".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Date.h"
#include "base/FileTool.h"
#include "base/Zol.h"
#include "support/TestSupport.h"

namespace ZOLTest {

// Writes a file of the given size, creating its directories.
inline void put(const std::string& path, int bytes) {
  ZOL::FileTool::makeDir(path.c_str());
  ASSERT_TRUE(writeFile(path, std::string(bytes, 'x'))) << path;
}

class NameTreeFixture : public ::testing::Test {
protected:
  void SetUp() override {
    reset();
    setPaths();
  }
  void TearDown() override { reset(); }

  // Resources, the program's current time, messages and the environment's "now" as a test finds them.
  static void reset() {
    ZOL::Zol::resrc.clear();
    ZOL::Zol::setInitTime(ZOL::Zol::MISS);
    ZOL::Zol::setMessageLevel(6);
    unsetenv("zolcurtime");
  }

  // Only the two path resources: the convention file of the test data and ruc/ in the temporary tree.
  void setPaths() const {
    ZOL::Zol::resrc.clear();
    ZOL::Zol::setResrc("file_path", testData("base/names").c_str());
    ZOL::Zol::setResrc("data_path", dir("ruc").c_str());
  }

  // "Now" as the resource cur_time fixes it.
  static void setNow(int year, int month, int day, int hour, int min) {
    ZOL::Zol::setInitTime(ZOL::Date(year, month, day, hour, min, 0).getSeconds());
  }

  std::string dir(const std::string& rel) const { return tmp.file(rel); }

  TempDir tmp;
};

}  // namespace ZOLTest
