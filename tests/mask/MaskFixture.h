// Shared set-up of the winter mask tests: the project's support files, the model-run generator and
// the independent mask computation.
#pragma once

#include <string>

#include "support/TestSupport.h"

namespace ZOLTest {

inline std::string projectRoot() { return testData("../.."); }
// The support files frostzone ships ("name.cnv", "variable.lup", "rad.cty", ...).
inline std::string shareDir() { return projectRoot() + "/share"; }
inline std::string oracle() { return projectRoot() + "/tests/mask/mask_oracle.py"; }

// Writes a model run with tools/make_model_run.py; the options are the generator's. True when done.
inline bool makeModelRun(const std::string& out, const std::string& options) {
  int status = -1;
  runCapture(std::string(kPython) + " " + projectRoot() + "/tools/make_model_run.py " + options + " " + out +
                 " 2>&1",
             &status);
  return status == 0;
}

// Whether the generator and the oracle can run here: Debian's python with ecCodes and numpy, and PROJ.
inline bool haveMaskOracle() {
  int status = -1;
  runCapture(std::string(kPython) + " -c 'import eccodes, numpy' 2>/dev/null", &status);
  return status == 0 && haveTool("cs2cs");
}

}  // namespace ZOLTest

#define ZOL_REQUIRE_MASK_ORACLE() \
  if (!ZOLTest::haveMaskOracle()) GTEST_SKIP() << "python3-eccodes, python3-numpy or proj-bin not installed"
