// Shared set-up of the winter mask tests: the project's support files, the model-run generator and
// the independent mask computation.
#pragma once

#include <cstdlib>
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

// What rewriteRun makes of a message: an edition 1 field put on a rotated latitude/longitude grid
// (type 10) of the same size, or an edition 2 field packed as PNG (template 5.41) with 8 bits per
// value (ecCodes' PNG writer aborts at 12 and 16 bits).
enum class Rewrite { RotatedGrid, PngPacking };
// Where the rewritten message goes: in place of the one picked, just after it (which stays), or at
// the start of the file (the one picked staying where it was).
enum class Place { Instead, After, First };

// Rewrites with ecCodes the messages of a model run that `pick` (a Python condition on g, which
// gives a key of the message as an integer) selects, the values kept. The offset of the first
// rewritten message in the new file, or -1 when ecCodes fails or nothing was picked.
inline long rewriteRun(const std::string& grib, const std::string& pick, Rewrite how, Place where) {
  const char* change =
      how == Rewrite::RotatedGrid
          // A quarter-degree grid about a pole south of the continent, scanned as the original.
          ? "        nx, ny = g('Nx'), g('Ny')\n"
            "        ec.codes_set(c, 'dataRepresentationType', 10)\n"
            "        for k, x in [('Ni', nx), ('Nj', ny), ('latitudeOfFirstGridPointInDegrees', -10.0),\n"
            "                     ('longitudeOfFirstGridPointInDegrees', -20.0),\n"
            "                     ('latitudeOfLastGridPointInDegrees', -10.0 + 0.25 * (ny - 1)),\n"
            "                     ('longitudeOfLastGridPointInDegrees', -20.0 + 0.25 * (nx - 1)),\n"
            "                     ('ijDirectionIncrementGiven', 1), ('iDirectionIncrementInDegrees', 0.25),\n"
            "                     ('jDirectionIncrementInDegrees', 0.25), ('latitudeOfSouthernPoleInDegrees', -30.0),\n"
            "                     ('longitudeOfSouthernPoleInDegrees', -95.0), ('iScansNegatively', 0),\n"
            "                     ('jScansPositively', 1)]:\n"
            "            ec.codes_set(c, k, x)\n"
            "        ec.codes_set_values(c, v)\n"
            "        assert ec.codes_get_string(c, 'gridType') == 'rotated_ll'\n"
          : "        ec.codes_set(c, 'packingType', 'grid_png')\n"
            "        ec.codes_set(c, 'bitsPerValue', 8)\n"
            "        ec.codes_set_values(c, v)\n"
            "        assert ec.codes_get_long(c, 'dataRepresentationTemplateNumber') == 41\n";
  const char* place = where == Place::Instead ? "instead" : where == Place::After ? "after" : "first";
  std::string script = grib + ".rewrite.py";
  writeFile(script,
            "import eccodes as ec, os\n"
            "src = open('" + grib + "', 'rb')\n"
            "first, rest, new = [], [], []\n"
            "while True:\n"
            "    h = ec.codes_grib_new_from_file(src)\n"
            "    if h is None: break\n"
            "    g = lambda k: ec.codes_get_long(h, k)\n"
            "    msg = ec.codes_get_message(h)\n"
            "    if " + pick + ":\n"
            "        c = ec.codes_clone(h)\n"
            "        v = ec.codes_get_values(c)\n" +
                change +
                "        out = ec.codes_get_message(c)\n"
                "        ec.codes_release(c)\n"
                "        new.append(out)\n"
                "        where = '" + place + "'\n"
                "        if where == 'first': first.append(out)\n"
                "        if where != 'instead': rest.append(msg)\n"
                "        if where != 'first': rest.append(out)\n"
                "    else:\n"
                "        rest.append(msg)\n"
                "    ec.codes_release(h)\n"
                "src.close()\n"
                "assert new\n"
                "whole = b''.join(first + rest)\n"
                "open('" + grib + ".new', 'wb').write(whole)\n"
                "os.replace('" + grib + ".new', '" + grib + "')\n"
                "print(whole.find(new[0]))\n");
  int status = -1;
  std::string out = runCapture(std::string(kPython) + " " + script + " 2>&1", &status);
  return status == 0 ? std::strtol(out.c_str(), nullptr, 10) : -1;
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
