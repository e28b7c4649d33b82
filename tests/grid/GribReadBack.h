// What the GRIB reader tests share to read fields back: a file written into a folder of its own, and
// a grid's values in row order.
#pragma once

#include <string>
#include <vector>

#include "base/Filename.h"
#include "grid/GribFile.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"

namespace GribReadBack {

struct Fixture {
  ZOLTest::TempDir dir;
  std::string write(const std::string& bytes, const char* name = "test.grb") {
    std::string path = dir.file(name);
    EXPECT_TRUE(ZOLTest::writeFile(path, bytes));
    return path;
  }
};

// A reader of the data file at `data` through the header file at `header`.
struct HeaderReader {
  ZOL::Filename name;
  ZOL::GribFile gf;
  HeaderReader(const std::string& data, const std::string& header) {
    name.setName(data.c_str());
    name.setHeader(header.c_str());
    gf.open(name);
  }
};

inline std::vector<float> values(const ZOL::Grid& g) {
  std::vector<float> out;
  for (int y = 0; y < g.getNy(); y++)
    for (int x = 0; x < g.getNx(); x++) out.push_back(g.getValue(x, y));
  return out;
}

}  // namespace GribReadBack
