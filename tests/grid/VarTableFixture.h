// A small "variable.lup" on a temporary database path, for the tests of selectors and grids.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/Zol.h"
#include "support/TestSupport.h"

namespace ZOLTest {

// The rows the selector tests name: temperature under three abbreviations (tmpc with an
// alternative code), humidity, precipitation, and the words the specifications treat specially.
constexpr const char* kVarTable =
    "# codes   abbr   long name\n"
    "11,12     tmpc   Temperature\n"
    "11        temp   Temperature\n"
    "16        tmpk   Temperature\n"
    "52        relh   Relative humidity\n"
    "61        apcp   Total precipitation\n"
    "7         hght   Geopotential height\n";

// Writes the table into a fresh directory and makes that directory the database path; the
// previous path comes back afterwards. removeTable() leaves the directory empty: no table.
class VarTableFixture : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(writeFile(dir.file("variable.lup"), kVarTable)); }

  void removeTable() { std::remove(dir.file("variable.lup").c_str()); }

  TableDir dir;
};

}  // namespace ZOLTest
