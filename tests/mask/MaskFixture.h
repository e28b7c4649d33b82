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

// The lines of a companion header file for a GRIB1 model run, written from ecCodes' reading of the
// file: one line per message that `keep` (a Python condition on par, the parameter, and lt, the
// level type) admits, naming the field by its message's offset in the reader's header-line form
// "offset field / GRIB1 S7 M105 G255 T<fhour> L<type> H<level> V<par>". Empty when ecCodes fails.
inline std::string gribHeaderLines(const std::string& grib, const std::string& keep = "True") {
  std::string script = grib + ".hdr.py";
  writeFile(script,
            "import eccodes as ec\n"
            "f = open('" + grib + "', 'rb')\n"
            "while True:\n"
            "    h = ec.codes_grib_new_from_file(f)\n"
            "    if h is None: break\n"
            "    g = lambda k: ec.codes_get_long(h, k)\n"
            "    lt = g('indicatorOfTypeOfLevel'); par = g('indicatorOfParameter')\n"
            "    code = g('topLevel') * 1000 + g('bottomLevel') if lt == 116 else g('level')\n"
            "    if " + keep + ":\n"
            "        print('%d field / GRIB1 S7 M105 G255 T%d L%d H%d V%d' % (g('offset'), g('P1'), lt, code, par))\n"
            "    ec.codes_release(h)\n");
  int status = -1;
  std::string lines = runCapture(std::string(kPython) + " " + script, &status);
  return status == 0 ? lines : std::string();
}

// Packs the run's 0-30 mb temperature (an edition 2 file's) as IEEE floats, template 5.4, which the
// GRIB reader does not unpack. True when done.
inline bool repackLowestLayerAsIeee(const std::string& grib) {
  std::string script = grib + ".ieee.py";
  writeFile(script,
            "import eccodes as ec, os\n"
            "src = open('" + grib + "', 'rb'); out = open('" + grib + ".new', 'wb')\n"
            "while True:\n"
            "    h = ec.codes_grib_new_from_file(src)\n"
            "    if h is None: break\n"
            "    g = lambda k: ec.codes_get_long(h, k)\n"
            "    if g('typeOfFirstFixedSurface') == 108 and g('scaledValueOfFirstFixedSurface') == 3000 "
            "and g('parameterNumber') == 0:\n"
            "        ec.codes_set(h, 'packingType', 'grid_ieee')\n"
            "        assert g('dataRepresentationTemplateNumber') == 4\n"
            "    ec.codes_write(h, out); ec.codes_release(h)\n"
            "out.close(); os.replace('" + grib + ".new', '" + grib + "')\n");
  int status = -1;
  runCapture(std::string(kPython) + " " + script + " 2>&1", &status);
  return status == 0;
}

// A name convention file with a "ruc4" line ahead of the others that names a companion header file
// beside each GRIB file ("08122512_ruc4.hdr" for "08122512_ruc4.grb").
inline std::string withHeaderConvention(std::string nameCnv) {
  size_t at = nameCnv.find("ruc4 ");
  if (at == std::string::npos) at = 0;
  nameCnv.insert(at, "ruc4                %D/%y%m%d%h_ruc4.grb                      %D/%y%m%d%h_ruc4.hdr 100,grib min=180\n");
  return nameCnv;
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
