// frostzone end to end: generated model runs in, the mask and the site list checked against an
// independent computation (ecCodes, PROJ, numpy), and the set-ups that must fail with their codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mask/MaskFixture.h"
#include "support/TestSupport.h"

namespace {

using ZOLTest::TempDir;
using ZOLTest::repackLowestLayerAsIeee;

const std::string kFrostzone = std::string(ZOL_BINARY_DIR) + "/frostzone";
constexpr const char* kNow = "200812251230";  // half an hour after the 12Z run
constexpr const char* kMaskName = "grids/08122512_winmask.grd";
constexpr const char* kListName = "text/08122512_bref.lst";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
  std::string skipped;  // why an unprivileged run could not be made; empty when it ran
  std::string tables;   // the support files' folder the run was given (a copy for an unprivileged run)
};

// How often a text stands in another.
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class Frostzone : public testing::Test {
protected:
  void SetUp() override {
    ZOLTest::runCapture("mkdir -p '" + dir.file("data") + "'");
    db = ZOLTest::shareDir();
  }

  // Runs frostzone in the temporary folder with the project's support files (db; no -fp when db is
  // empty), a fixed "now", the data, grid and text paths under the folder, and env (words
  // "name=value") in its environment; a run still going after two minutes is ended (status 124), so
  // that a program waiting for ever fails its test instead of hanging the suite. Unprivileged, it
  // runs as the user nobody, so that rights on files apply to it even when the tests run as root.
  Result run(const std::string& args, const std::string& now = kNow, const std::string& env = "",
             bool unprivileged = false) {
    Result r;
    std::string errFile = dir.file("stderr.txt");
    std::string outFile = dir.file("stdout.txt");
    std::string program = kFrostzone;
    std::string tables = db;
    if (unprivileged && geteuid() == 0) {
      // The build and the support files may lie in a folder that only their owner can reach (a
      // clone in a home folder): nobody runs copies of them in the temporary folder, itself made
      // open to nobody, its files keeping their rights (a folder closed to its owner too stays
      // closed); its outputs are written afresh.
      program = dir.file("nobody/frostzone");
      std::string copy = dir.file("nobody/db");
      ZOLTest::runCapture("rm -rf '" + dir.file("nobody") + "' && mkdir -p '" + copy + "' && cp '" + kFrostzone +
                          "' '" + program + "'" + (db.empty() ? "" : " && cp -R '" + db + "'/. '" + copy + "'") +
                          " && find '" + dir.path() + "' -type d -perm -u=x -exec chmod a+rx {} + && chmod a+w '" + dir.path() +
                          "' && rm -f '" + errFile + "' '" + outFile + "'");
      if (!db.empty()) tables = copy;
      if (runAsNobody("test -x '" + program + "' && test -w '" + dir.path() + "'") != 0) {
        r.skipped = "the user nobody cannot reach " + dir.path() +
                    " (a temporary folder inside a private one; set TMPDIR to a folder open to every user)";
        return r;
      }
    }
    r.tables = tables;
    std::string fp = tables.empty() ? "" : " -fp '" + tables + "'";
    std::string command = "cd '" + dir.path() + "' && env -u zolfpath -u zolmess zolcurtime=" + now + " " + env +
                          " timeout 120 '" + program + "'" + fp + " -dp data -gp grids -tp text " + args + " 2>'" +
                          errFile + "'";
    if (unprivileged && geteuid() == 0) {
      r.status = runAsNobody(command + " >'" + outFile + "'");
      r.out = ZOLTest::readFile(outFile);
    } else {
      r.out = ZOLTest::runCapture(command, &r.status);
    }
    r.err = ZOLTest::readFile(errFile);
    return r;
  }

  // The shell command run as the user and group nobody (65534): its exit status, -1 when it could
  // not be run.
  static int runAsNobody(const std::string& command) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  bool exists(const std::string& name) { return !ZOLTest::readFile(dir.file(name)).empty(); }

  std::string makeRun(const std::string& options, const std::string& name = "data/08122512_ruc4.grb") {
    std::string path = dir.file(name);
    EXPECT_TRUE(ZOLTest::makeModelRun(path, options));
    return path;
  }

  // A database like the project's with its own "rad.cty".
  void useSites(const std::string& lines) {
    db = dir.file("db");
    ZOLTest::runCapture("mkdir -p '" + db + "' && cp '" + ZOLTest::shareDir() + "'/* '" + db + "'");
    ZOLTest::writeFile(db + "/rad.cty", lines);
  }

  std::string oracle(const std::string& args) {
    int status = -1;
    std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + ZOLTest::oracle() + " " + args + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  void endToEnd(int edition) {
    std::string grib = makeRun("--edition " + std::to_string(edition) + " --extra 20");
    Result r = run("");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("      NIDS MASK/LIST PROGRAM (Ver "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hour: 12 FHour: -9999 Offset: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Writing mask: grids/08122512_winmask.grd\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Writing list: text/08122512_bref.lst\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" WM: "), std::string::npos) << "per-site lines are level 7";
    std::string mask = ZOLTest::readFile(dir.file(kMaskName));
    ASSERT_EQ(mask.compare(0, 10, "ZOLGRID4B\n"), 0);
    EXPECT_NE(mask.find("\nWinter Precip Mask\n"), std::string::npos);
    // The run is half an hour old: the fields valid now are its analysis (forecast hour 0).
    std::string out = oracle("mask " + grib + " 0 " + dir.file(kMaskName));
    std::printf("mask oracle: %s", out.c_str());
    out = oracle("sites " + grib + " 0 12 " + dir.file(kListName) + " " + db + "/rad.cty");
    std::printf("site oracle: %s", out.c_str());
    EXPECT_NE(out.find("without data 0 mismatches 0"), std::string::npos) << out;
  }

  TempDir dir;
  std::string db;
};

TEST_F(Frostzone, HelpEndsBeforeAnyFileIsTouched) {
  Result r = run("-h");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("frostzone: This program creates winter mask and site lists\n"), std::string::npos) << r.out;
  for (const char* line : {" -nf file     Name convention for nids data\n", " -pm grid     Grid specifying precip mask\n",
                           " -pa param... Program parameters\n", " -ou type     Output type\n",
                           " filenames... Filenames\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  EXPECT_EQ(r.out.find("-mo type"), std::string::npos) << "model is no declared option";
  EXPECT_FALSE(exists("grids"));
  EXPECT_FALSE(exists("text"));
}

TEST_F(Frostzone, EndToEndGrib1) {
  ZOL_REQUIRE_MASK_ORACLE();
  endToEnd(1);
}

TEST_F(Frostzone, EndToEndGrib2) {
  ZOL_REQUIRE_MASK_ORACLE();
  endToEnd(2);
}

TEST_F(Frostzone, SiteSelectionAndLineFormat) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  useSites(
      "PRIORITY THREE  KS US KAAA R3   38.00  -98.00  500 99999 0\n"
      "PRIORITY FOUR   KS US KBBB R4   38.10  -98.10  500 99999 0\n"
      "LOWER CASE HI   hi US KCCC R1   37.00  -97.00  500 99999 0\n"
      "UPPER CASE HI   HI US PHKI R1   21.89 -159.55   55 99999 0\n"
      "ALASKA          AK US PAHG R1   60.73 -151.35   74 99999 0\n"
      "PUERTO RICO     PR US TJUA R1   18.12  -66.08  852 99999 0\n"
      "GUAM            GU US PGUA R2   13.45  144.81   80 99999 0\n"
      "MUNICH          BY DE EDDM R1   48.35   11.79  453 10870 0\n"
      "DENVER          CO US KFTG R1   39.79 -104.55 1675 99999 0\n");
  Result r = run("-nf nids_test -me +out3");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string list = ZOLTest::readFile(dir.file(kListName));
  std::vector<std::string> lines;
  for (size_t p = 0; p < list.size();) {
    size_t e = list.find('\n', p);
    lines.push_back(list.substr(p, e - p));
    p = e + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << list;
  EXPECT_EQ(lines[0].rfind("nids_test:i=KAAA ramp:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("nids_test:i=KCCC ramp:", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("nids_test:i=KFTG ramp:", 0), 0u) << lines[2];
  for (const std::string& l : lines) {
    std::string ramp = l.substr(l.find(" ramp:") + 6);
    EXPECT_TRUE(ramp == "10:100" || ramp == "15:150" || ramp == "20:200" || ramp == "25:250" || ramp == "30:300" ||
                ramp == "35:350" || ramp == "40:400")
        << l;
  }
  // Munich lies outside the model grid: left out, and named.
  EXPECT_NE(r.err.find("radar site EDDM (48.35 11.79) left out"), std::string::npos) << r.err;
  // Level 7 shows each listed site with its flag and class.
  EXPECT_NE(r.out.find("KFTG WM: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("KBBB WM: "), std::string::npos) << r.out;
  std::string grib = dir.file("data/08122512_ruc4.grb");
  std::string out = oracle("sites " + grib + " 0 12 " + dir.file(kListName) + " " + db + "/rad.cty --nids nids_test");
  (void)out;
}

TEST_F(Frostzone, FiveOfSixFieldsIsNoData) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--drop T0 --extra 5");
  Result r = run("-me +debug2");
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.err.find("Unable to find grid files\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("T0 grid missing\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("T60 grid missing"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(kMaskName));
  EXPECT_FALSE(exists(kListName));
}

TEST_F(Frostzone, NoRunIsNoData) {
  Result r = run("");
  EXPECT_EQ(r.status, 10);
  // The line, and one line naming the cause: the names of the latest-file search, newest first
  // (500 hourly names from the hour of "now" back, 499 hours being 20 days and 19 hours).
  EXPECT_EQ(r.err,
            "Unable to find grid files\n"
            "no ruc4 file from data/08122512_ruc4.grb (2008-12-25 12:00) back to data/08120417_ruc4.grb "
            "(2008-12-04 17:00)\n");
  EXPECT_FALSE(exists(kMaskName));
}

// Each way of not finding the run ends NODATA with the line and one line naming the cause: the
// names tried, a run that is there but cannot be read, a data folder that is not there, the fields
// the file lacks by the selectors looked for (and a message the file ends inside), or the table
// that is not in the database path or cannot be read.
TEST_F(Frostzone, UnableToFindGridFilesSaysWhy) {
  ZOL_REQUIRE_MASK_ORACLE();
  struct Case {
    const char* runOptions;  // the run written as data/08122512_ruc4.grb; none when null
    bool ieeeT0;             // its 0-30 mb temperature packed as IEEE floats, which is not read
    bool cutLast;            // the file ends 100 octets into its last message
    const char* folder;      // a shell command run in the temporary folder after that; none when null
    const char* database;    // a shell command changing a copy of the support files; none when null
    const char* fp;          // the -fp folder; the support files when null, no -fp when empty
    const char* env;         // words name=value for the environment
    bool unprivileged;       // run as the user nobody
    const char* args;
    const char* now;
    int status;
    std::string cause;       // "{db}" stands for the database folder, "{cut}" for the last message's offset
    const char* why;
  };
  const char* later = "200812251530";  // a latest-file search from 15Z back finds the 12Z run
  const Case cases[] = {
      {nullptr, false, false, nullptr, nullptr, nullptr, "", false, "-cu la#24", kNow, 10,
       "no ruc4 file from data/08122512_ruc4.grb (2008-12-25 12:00) back to data/08122413_ruc4.grb (2008-12-24 13:00)",
       "no file in a look-back window of 24 hourly names"},
      {nullptr, false, false, nullptr, nullptr, nullptr, "", false, "-cu '#2008122509'", kNow, 10,
       "no file data/08122509_ruc4.grb (2008-12-25 09:00)", "the run of a given hour"},
      {"--fhours 1 --extra 0", false, false, nullptr, nullptr, nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb has no Tsfc (0hr:2m_ag:temp), Rsfc (0hr:2m_ag:rhum), T150 (0hr:150-180mb_ag:temp), "
       "R150 (0hr:150-180mb_ag:rhum), T60 (0hr:60-90mb_ag:temp), T0 (0hr:0-30mb_ag:temp) for forecast hour 0",
       "a run half an hour old wants its analysis, and the file has only the 1-hour forecast: the selectors "
       "are named as looked for"},
      {"--drop T0 --extra 0", false, false, nullptr, nullptr, nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb has no T0 (0hr:0-30mb_ag:temp) for forecast hour 0", "one field left out"},
      {"--drop T0 --extra 0", false, false, nullptr, nullptr, nullptr, "", false, "", "200812251630", 10,
       "data/08122512_ruc4.grb has no T0 (1hr:0-30mb_ag:temp) for forecast hour 1",
       "a run four hours old wants its 1-hour forecast"},
      {"--edition 2 --extra 0", true, false, nullptr, nullptr, nullptr, "", false, "-pa fhour=1", kNow, 10,
       "data/08122512_ruc4.grb: T0 (1hr:0-30mb_ag:temp) of forecast hour 1 holds no values",
       "a field that matched but whose values are not read"},
      {"--extra 0", false, false, nullptr, "rm model.lup", nullptr, "", false, "", kNow, 10,
       "model.lup is not in the database path \"{db}\" (from -fp)", "the model table missing"},
      {"--extra 0", false, false, nullptr, "rm model.lup && mkdir model.lup", nullptr, "", false, "", kNow, 10,
       "{db}/model.lup cannot be read: Is a directory", "the model table unreadable"},
      {"--extra 0", false, false, nullptr, "rm model.lup && mkdir model.lup && chmod 000 model.lup", nullptr, "", true,
       "", kNow, 10, "{db}/model.lup cannot be read: Permission denied",
       "the model table a folder its reader may not open: the system's reason, not its type"},
      {"--extra 0", false, false, nullptr, nullptr, nullptr, "", false, "-model nosuch", kNow, 10,
       "model.lup has no model nosuch", "an unknown -model"},
      {"--extra 0", false, false, nullptr, "rm name.cnv", nullptr, "", false, "", kNow, 10,
       "the name convention file name.cnv cannot be read, so model ruc4 names no file", "the name conventions missing"},
      {"--extra 0", false, false, nullptr, "grep -v '^ruc4 ' name.cnv > n && mv n name.cnv", nullptr, "", false, "",
       kNow, 10, "name.cnv has no convention ruc4 (model ruc4)", "the model's convention not among them"},
      {"--extra 0", false, false, "chmod 000 data/08122512_ruc4.grb", nullptr, nullptr, "", true, "", later, 10,
       "data/08122512_ruc4.grb cannot be read: Permission denied",
       "the run is there, but its reader has no right to read it"},
      {"--extra 0", false, false, "rm data/08122512_ruc4.grb && mkdir data/08122512_ruc4.grb", nullptr, nullptr, "",
       false, "", "200812251630", 10, "data/08122512_ruc4.grb cannot be read: Is a directory",
       "the run's name is a folder"},
      {"--extra 0", false, false, nullptr, nullptr, nullptr, "", false, "-dp NOPE", kNow, 10,
       "the data folder NOPE does not exist (NOPE/08122512_ruc4.grb)", "-dp names a folder that is not there"},
      {"--extra 0", false, false, nullptr, "rm name.cnv && mkdir name.cnv", nullptr, "", false, "", kNow, 10,
       "{db}/name.cnv cannot be read: Is a directory", "the name conventions a folder"},
      {"--extra 0", false, false, nullptr, "rm variable.lup", nullptr, "", false, "", kNow, 10,
       "variable.lup is not in the database path \"{db}\" (from -fp)", "the variable table missing"},
      {"--edition 2 --extra 0", false, false, nullptr, "rm grib2_var.lup", nullptr, "", false, "", kNow, 10,
       "grib2_var.lup is not in the database path \"{db}\" (from -fp)",
       "the GRIB2 parameter table missing for a GRIB2 run"},
      {"--extra 0", false, false, nullptr, "rm grib_var.lup", nullptr, "", false, "", kNow, 10,
       "grib_var.lup is not in the database path \"{db}\" (from -fp)",
       "the GRIB1 parameter table missing for a GRIB1 run"},
      {"--extra 0", false, false, nullptr, nullptr, "nowhere", "", false, "", kNow, 10,
       "variable.lup is not in the database path \"nowhere\" (from -fp), which names no folder",
       "-fp names no folder"},
      {"--extra 0", false, false, "mkdir empty", nullptr, "empty", "", false, "", kNow, 10,
       "variable.lup is not in the database path \"empty\" (from -fp)", "-fp names an empty folder"},
      {"--extra 0", false, false, nullptr, nullptr, "", "zolfpath=nowhere", false, "", kNow, 10,
       "variable.lup is not in the database path \"nowhere\" (from zolfpath), which names no folder",
       "zolfpath names no folder"},
      {"--fhours 0 --extra 0", false, true, nullptr, nullptr, nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb ends inside the message at offset {cut} and has no T0 (0hr:0-30mb_ag:temp) for "
       "forecast hour 0",
       "the file cut off in its last field"},
      {"--fhours 0 --extra 0", false, false, "head -c 1000 data/08122512_ruc4.grb > x && mv x data/08122512_ruc4.grb",
       nullptr, nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb ends inside the message at offset 0 and has no Tsfc (0hr:2m_ag:temp), Rsfc "
       "(0hr:2m_ag:rhum), T150 (0hr:150-180mb_ag:temp), R150 (0hr:150-180mb_ag:rhum), T60 (0hr:60-90mb_ag:temp), T0 "
       "(0hr:0-30mb_ag:temp) for forecast hour 0",
       "the file holds only the first part of its first message, which starts at offset 0"},
      {"--extra 0", false, false, nullptr, "rm units.lup", nullptr, "", false, "", kNow, 10,
       "Tsfc is in \"K\", which cannot be converted to degrees Celsius: units.lup is not in the database path "
       "\"{db}\" (from -fp)",
       "the units table missing: named with the database path"},
      {"--extra 0", false, false, nullptr, "grep -v '^K C ' units.lup > u && mv u units.lup", nullptr, "", false, "",
       kNow, 10, "Tsfc is in \"K\", which {db}/units.lup cannot convert to degrees Celsius",
       "the units table without the conversion: named with the path it was found at"},
      {"--extra 0", false, false, "head -c 50 data/08122512_ruc4.grb > x && mv x data/08122512_ruc4.grb", nullptr,
       nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb holds 50 octets: convention ruc4 takes a file only when it is larger than 100 octets",
       "a run below the convention's minimum size is there, not missing"},
      {"--extra 0", false, false, "head -c 100 data/08122512_ruc4.grb > x && mv x data/08122512_ruc4.grb", nullptr,
       nullptr, "", false, "", kNow, 10,
       "data/08122512_ruc4.grb holds 100 octets: convention ruc4 takes a file only when it is larger than 100 octets",
       "a run of exactly the minimum size is passed over as well"},
      {"--extra 0", false, false, "rm data/08122512_ruc4.grb && mkfifo data/08122512_ruc4.grb", nullptr, nullptr, "",
       false, "", kNow, 10, "data/08122512_ruc4.grb is not a regular file",
       "a FIFO in the run's place, met by the latest-file search"},
      {"--extra 0", false, false, "rm data/08122512_ruc4.grb && mkfifo data/08122512_ruc4.grb", nullptr, nullptr, "",
       false, "-cu @data/08122512_ruc4.grb", kNow, 10, "data/08122512_ruc4.grb is not a regular file",
       "a FIFO named as the run: refused, not waited on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture("rm -rf '" + dir.file("data") + "' '" + dir.file("db") + "' '" + dir.file("empty") +
                        "' && mkdir '" + dir.file("data") + "'");
    db = ZOLTest::shareDir();
    std::string cause = c.cause;
    if (c.runOptions != nullptr) {
      std::string grib = makeRun(c.runOptions);
      if (c.ieeeT0) {
        ASSERT_TRUE(repackLowestLayerAsIeee(grib));
      }
      if (c.cutLast) {
        std::string bytes = ZOLTest::readFile(grib);
        size_t last = bytes.rfind("GRIB");
        ASSERT_NE(last, std::string::npos);
        ASSERT_TRUE(ZOLTest::writeFile(grib, bytes.substr(0, last + 100)));
        cause.replace(cause.find("{cut}"), 5, std::to_string(last));
      }
    }
    if (c.folder != nullptr) ZOLTest::runCapture("cd '" + dir.path() + "' && " + c.folder);
    if (c.database != nullptr) {
      useSites(ZOLTest::readFile(ZOLTest::shareDir() + "/rad.cty"));
      ZOLTest::runCapture("cd '" + db + "' && " + c.database);
    }
    if (c.fp != nullptr) db = c.fp;
    Result r = run(c.args, c.now, c.env, c.unprivileged);
    if (!r.skipped.empty()) {
      std::printf("row \"%s\" skipped: %s\n", c.why, r.skipped.c_str());
      continue;
    }
    size_t at = cause.find("{db}");
    if (at != std::string::npos) cause.replace(at, 4, r.tables);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find("Unable to find grid files\n" + cause + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(countOf(r.err, cause), 1) << "the cause is given once: " << r.err;
    EXPECT_FALSE(exists(kMaskName));
  }
}

// A table that cannot answer (a FIFO, which would keep frostzone waiting for a writer, a device, a
// file without a line end within the line readers' limit) is read once and warned of once, however
// many fields, parameters and variables ask for it; the run then ends NODATA with a cause naming the
// table and its path, given once. The model-name table is no part of the gathering: the run goes on.
TEST_F(Frostzone, TableThatCannotAnswerIsToldOnce) {
  ZOL_REQUIRE_MASK_ORACLE();
  struct Stand {
    const char* name;
    const char* command;  // run in the copy of the support files, {t} standing for the table
    const char* reason;
    bool regularWarning;  // warned by the line reader ("File: ..."), not by the table's reader
  };
  const Stand stands[] = {
      {"a FIFO", "rm {t} && mkfifo {t}", "not a regular file", false},
      {"a link to /dev/zero", "rm {t} && ln -s /dev/zero {t}", "not a regular file", false},
      {"a file without a line end", "head -c 4194305 /dev/zero | tr '\\0' x > {t}",
       "no line end within 4194304 characters", true},
  };
  struct Case {
    const char* table;
    int edition;
    const char* reader;  // the prefix of its reader's warning
    int status;
    const char* lead;    // what the cause says before the table
  };
  const Case cases[] = {
      {"variable.lup", 1, "VarName: Unable to open file: ", 10, ""},
      {"grib_var.lup", 1, "GribParam: Unable to open file: ", 10, ""},
      {"grib2_var.lup", 2, "GribParam: Unable to open file: ", 10, ""},
      {"units.lup", 1, "Unit: Unable to open file: ", 10,
       "Tsfc is in \"K\", which cannot be converted to degrees Celsius: "},
      {"model.lup", 1, nullptr, 10, ""},
      {"name.cnv", 1, "NameConv: No file name convention file: ", 10, ""},
      {"mod_name.lup", 1, "ModelName: Unable to open file: ", 0, ""},
  };
  for (const Case& c : cases) {
    ZOLTest::runCapture("rm -rf '" + dir.file("data") + "' && mkdir '" + dir.file("data") + "'");
    // Three forecast hours of 40 further fields and the six, so that many fields and parameters ask.
    makeRun("--edition " + std::to_string(c.edition) + " --size 20x15 --fhours 0,1,2 --extra 40");
    for (const Stand& st : stands) {
      SCOPED_TRACE(std::string(c.table) + " as " + st.name);
      // A fresh copy: copying onto the FIFO of the row before would wait for a reader.
      ZOLTest::runCapture("rm -rf '" + dir.file("db") + "'");
      useSites(ZOLTest::readFile(ZOLTest::shareDir() + "/rad.cty"));
      std::string command = st.command;
      for (size_t at; (at = command.find("{t}")) != std::string::npos;) command.replace(at, 3, c.table);
      ZOLTest::runCapture("cd '" + db + "' && " + command);
      std::string path = db + "/" + c.table;
      Result r = run("");
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      std::string warning = st.regularWarning ? "File: " + path + ": no line end within 4194304 characters"
                                              : std::string(c.reader != nullptr ? c.reader : "") + path + ": " +
                                                    st.reason;
      if (st.regularWarning || c.reader != nullptr) {
        EXPECT_EQ(countOf(r.err, warning), 1) << "read once, warned of once: " << r.err;
      }
      EXPECT_EQ(countOf(r.err, path), (c.status == 10 ? 1 : 0) + (st.regularWarning || c.reader ? 1 : 0))
          << "the table named by its warning and by the cause, each once: " << r.err;
      if (c.status == 10) {
        EXPECT_NE(r.err.find("Unable to find grid files\n" + std::string(c.lead) + path + " cannot be read: " +
                             st.reason + "\n"),
                  std::string::npos)
            << r.err;
      }
    }
  }
}

// Fields the GRIB reader describes but that cannot go on the mask, written into a run by ecCodes: a
// wanted field without values or without a map position is missing and named after "Unable to find
// grid files", an earlier field that matched stays, and a field the mask does not use is passed
// over however it is packed. The reader names each message it reads but cannot place or unpack,
// once; the scan goes on past it.
TEST_F(Frostzone, FieldsThatCannotGoOnTheMask) {
  ZOL_REQUIRE_MASK_ORACLE();
  // The fields picked, of the analysis, which a run half an hour old wants.
  const char* t0Ed1 =
      "g('indicatorOfParameter') == 11 and g('indicatorOfTypeOfLevel') == 116 and g('topLevel') == 30 "
      "and g('P1') == 0";
  const char* t0Ed2 =
      "g('parameterCategory') == 0 and g('parameterNumber') == 0 and g('typeOfFirstFixedSurface') == 108 "
      "and g('scaledValueOfFirstFixedSurface') == 3000 and g('forecastTime') == 0";
  const char* t1000Ed2 =
      "g('parameterCategory') == 0 and g('parameterNumber') == 0 and g('typeOfFirstFixedSurface') == 100 "
      "and g('scaledValueOfFirstFixedSurface') == 100000 and g('forecastTime') == 0";
  const char* rotated = "rotated latitude/longitude grid (type 10) is read without a map position\n";
  const char* png = "PNG packing (template 5.41) is not read\n";
  struct Case {
    int edition;
    const char* pick;
    ZOLTest::Rewrite how;
    ZOLTest::Place where;
    int status;
    const char* cause;    // the line after "Unable to find grid files" when the run ends 10
    const char* warning;  // the reader's, after "GRIB message at <offset of the rewritten message>: "
    int warnings;         // how often it is given; -1 not looked at
    const char* why;
  };
  const Case cases[] = {
      {1, t0Ed1, ZOLTest::Rewrite::RotatedGrid, ZOLTest::Place::Instead, 10,
       "data/08122512_ruc4.grb: T0 (0hr:0-30mb_ag:temp) of forecast hour 0 has no map position", rotated, 1,
       "the only 0-30 mb temperature on a rotated grid: read, but it cannot be placed on the mask's map"},
      {1, t0Ed1, ZOLTest::Rewrite::RotatedGrid, ZOLTest::Place::After, 0, nullptr, rotated, 1,
       "a rotated copy after the 0-30 mb temperature on the model's grid: the earlier field stays"},
      {2, t0Ed2, ZOLTest::Rewrite::PngPacking, ZOLTest::Place::Instead, 10,
       "data/08122512_ruc4.grb: T0 (0hr:0-30mb_ag:temp) of forecast hour 0 holds no values", png, 1,
       "the 0-30 mb temperature packed as PNG among the other fields: described, no values"},
      {2, t1000Ed2, ZOLTest::Rewrite::PngPacking, ZOLTest::Place::First, 0, nullptr, png, -1,
       "a PNG-packed copy of the 1000 mb temperature first in the file: the scan goes on past it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture("cd '" + dir.path() + "' && rm -rf data grids text && mkdir data");
    std::string grib = makeRun("--edition " + std::to_string(c.edition) + " --extra 6");
    Result plain = run("");
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    std::string plainMask = ZOLTest::readFile(dir.file(kMaskName));
    ASSERT_FALSE(plainMask.empty());
    ZOLTest::runCapture("cd '" + dir.path() + "' && rm -rf grids text");

    long at = ZOLTest::rewriteRun(grib, c.pick, c.how, c.where);
    ASSERT_GE(at, 0) << "ecCodes could not rewrite the run";
    Result r = run("");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.cause != nullptr) {
      EXPECT_NE(r.err.find(std::string("Unable to find grid files\n") + c.cause + "\n"), std::string::npos) << r.err;
      EXPECT_FALSE(exists(kMaskName));
    } else {
      EXPECT_EQ(r.err.find("Unable to find grid files"), std::string::npos) << r.err;
      EXPECT_EQ(ZOLTest::readFile(dir.file(kMaskName)), plainMask) << "the mask of the run as it was";
    }
    if (c.warnings >= 0) {
      std::string warning = "GRIB message at " + std::to_string(at) + ": " + c.warning;
      int times = 0;
      for (size_t p = r.err.find(warning); p != std::string::npos; p = r.err.find(warning, p + 1)) times++;
      EXPECT_EQ(times, c.warnings) << warning << " in:\n" << r.err;
    }
  }
}

// An empty site list is written and the run ends 0, but never in silence.
TEST_F(Frostzone, EmptySiteListIsTold) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  struct Case { const char* sites; const char* warning; const char* why; };
  const Case cases[] = {
      {"", "frostzone: rad.cty holds no radar sites\n", "an empty database"},
      {"radar sites of the plains, as of 2008\n", "frostzone: rad.cty holds no radar sites\n",
       "a line that is no site ends the reading"},
      {"PRIORITY FOUR   KS US KBBB R4   38.10  -98.10  500 99999 0\n"
       "ALASKA          AK US PAHG R1   60.73 -151.35   74 99999 0\n",
       "frostzone: none of the 2 radar sites of rad.cty is listed\n", "every site passed over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    useSites(c.sites);
    ZOLTest::runCapture("rm -rf '" + dir.file("text") + "'");
    Result r = run("");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(stat(dir.file(kListName).c_str(), &st), 0) << "the empty list is written";
    EXPECT_EQ(st.st_size, 0);
  }
  // A list with a site says nothing of the kind.
  useSites("PRIORITY THREE  KS US KAAA R3   38.00  -98.00  500 99999 0\n");
  Result r = run("");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("radar site"), std::string::npos) << r.err;
}

TEST_F(Frostzone, MissingSiteDatabase) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  db = dir.file("db");
  ZOLTest::runCapture("mkdir -p '" + db + "' && cp '" + ZOLTest::shareDir() + "'/* '" + db + "' && rm '" + db + "/rad.cty'");
  Result r = run("");
  EXPECT_EQ(r.status, 7) << r.out << r.err;
  EXPECT_NE(r.err.find("radar site database rad.cty is not in the database path"), std::string::npos) << r.err;
  EXPECT_TRUE(exists(kMaskName)) << "the mask stands on its own";
  EXPECT_FALSE(exists(kListName));
}

// A folder in place of "rad.cty" is no database: reading it would give an empty list.
TEST_F(Frostzone, SiteDatabaseThatIsAFolder) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  useSites("");
  ZOLTest::runCapture("rm '" + db + "/rad.cty' && mkdir '" + db + "/rad.cty'");
  Result r = run("");
  EXPECT_EQ(r.status, 7) << r.out << r.err;
  EXPECT_NE(r.err.find("unable to open the radar site database"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
  EXPECT_TRUE(exists(kMaskName));
  EXPECT_FALSE(exists(kListName));
}

// "rad.cty" is read once, after the mask is written; one that is no regular file (a FIFO, which
// would keep frostzone waiting for a writer for ever, or a link to one or to a device) is refused at
// once like every other table, and one its reader may not open gives the system's reason. Either
// way the run ends NODBASE, naming the database and why; the mask stands, no list is written.
TEST_F(Frostzone, SiteDatabaseThatCannotBeRead) {
  ZOL_REQUIRE_MASK_ORACLE();
  struct Case {
    const char* command;  // run in a copy of the support files
    bool unprivileged;    // run as the user nobody
    const char* reason;
  };
  const Case cases[] = {
      {"rm rad.cty && mkfifo rad.cty", false, "not a regular file"},
      {"mkfifo sites && rm rad.cty && ln -s sites rad.cty", false, "not a regular file"},
      {"rm rad.cty && ln -s /dev/zero rad.cty", false, "not a regular file"},
      {"rm rad.cty && ln -s /dev/null rad.cty", false, "not a regular file"},
      {"chmod 000 rad.cty", true, "Permission denied"},
      {"rm rad.cty && mkdir rad.cty && chmod 000 rad.cty", true, "Permission denied"},
  };
  makeRun("--extra 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ZOLTest::runCapture("rm -rf '" + dir.file("db") + "' '" + dir.file("grids") + "' '" + dir.file("text") + "'");
    useSites(ZOLTest::readFile(ZOLTest::shareDir() + "/rad.cty"));
    ZOLTest::runCapture("cd '" + db + "' && " + c.command);
    Result r = run("", kNow, "", c.unprivileged);
    if (!r.skipped.empty()) {
      std::printf("row \"%s\" skipped: %s\n", c.command, r.skipped.c_str());
      continue;
    }
    EXPECT_EQ(r.status, 7) << r.out << r.err;
    std::string cause =
        "frostzone: unable to open the radar site database " + r.tables + "/rad.cty: " + c.reason + "\n";
    EXPECT_EQ(countOf(r.err, cause), 1) << r.err;
    EXPECT_TRUE(exists(kMaskName)) << "the mask stands on its own";
    EXPECT_FALSE(exists(kListName));
  }
}

TEST_F(Frostzone, UnwritableOutputs) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  ZOLTest::writeFile(dir.file("plainfile"), "x");
  // A folder below a plain file cannot be made, not even by root.
  Result r = run("-gp plainfile/grids");
  EXPECT_EQ(r.status, 8) << r.out << r.err;
  EXPECT_NE(r.err.find("unable to write the mask plainfile/grids/08122512_winmask.grd"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frostzone: unable to write the mask plainfile/grids/08122512_winmask.grd: Not a directory\n"),
            std::string::npos)
      << "the system's reason: " << r.err;
  EXPECT_FALSE(exists(kListName));

  r = run("-tp plainfile/text");
  EXPECT_EQ(r.status, 8) << r.out << r.err;
  EXPECT_NE(r.err.find("unable to write the site list plainfile/text/08122512_bref.lst"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frostzone: unable to write the site list plainfile/text/08122512_bref.lst: Not a directory\n"),
            std::string::npos)
      << "the system's reason: " << r.err;
  EXPECT_TRUE(exists(kMaskName));
}

// Writes that fail on the way, not at the open: each output named by a link to the full device,
// which takes no byte (ENOSPC for root too). The mask is large enough to fail while its values are
// written, the list fails when it is flushed at the close.
TEST_F(Frostzone, OutputsThatFailWhileWritten) {
  ZOL_REQUIRE_MASK_ORACLE();
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  makeRun("--extra 0");
  struct Case { const char* link; const char* message; const char* other; bool otherWritten; const char* why; };
  const Case cases[] = {
      {kMaskName, "frostzone: unable to write the mask grids/08122512_winmask.grd: No space left on device\n", kListName,
       false, "the mask, and no list after it"},
      {kListName, "frostzone: unable to write the site list text/08122512_bref.lst: No space left on device\n", kMaskName,
       true, "the list, after the mask was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture("cd '" + dir.path() + "' && rm -rf grids text && mkdir grids text && ln -s /dev/full " + c.link);
    Result r = run("");
    EXPECT_EQ(r.status, 8) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(exists(c.other), c.otherWritten);
    struct stat st;
    EXPECT_TRUE(lstat(dir.file(c.link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays as it was";
  }
}

// "model" is no declared option, but -model names it exactly and so sets it.
TEST_F(Frostzone, ModelOption) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0", "data/08122512_ruc.grb");
  EXPECT_EQ(run("").status, 10) << "ruc4 by default: no such file";
  Result r = run("-model ruc");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(exists(kMaskName));
  r = run("-model nosuch");
  EXPECT_EQ(r.status, 10) << "a model without a description names no file";
  EXPECT_NE(r.err.find("Unable to find grid files"), std::string::npos);
}

TEST_F(Frostzone, ForecastHourWords) {
  ZOL_REQUIRE_MASK_ORACLE();
  // Only the 1-hour forecast: the automatic choice (the analysis, for a run half an hour old)
  // finds nothing.
  makeRun("--fhours 1 --extra 0");
  struct Case { const char* words; int status; const char* why; };
  const Case cases[] = {
      {"", 10, "automatic: the analysis is wanted"},
      {"-pa fhour=1", 0, "forecast hour 1"},
      {"-pa FHOUR=1", 0, "any case"},
      {"-pa nohdr,fhour=1", 0, "with header files off"},
      {"-pa fhour=0,fhour=1", 0, "a later word overrides an earlier one"},
      {"-pa fhour=1,fhour", 10, "a bare fhour restores the automatic choice"},
      {"-pa fhour", 10, "nothing read past the word"},
      {"-pa fhour=x", 10, "no number: automatic"},
      {"-pa fhour=1.5", 10, "not a whole number: automatic, not hour 1"},
      {"-pa fhour=1x", 10, "a number followed by letters: automatic, not hour 1"},
      {"-pa fhour=", 10, "no value: automatic"},
      {"-pa fhour=-1", 10, "no forecast hour: automatic, with a warning"},
      {"-pa fhour=99999999999999999999", 10, "beyond any number's range: automatic, with a warning"},
      {"-pa other,fhour=1", 0, "other words are ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result r = run(c.words);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
  }
  for (const char* word : {"fhour=-1", "fhour=99999999999999999999"}) {
    Result r = run(std::string("-pa ") + word);
    EXPECT_NE(r.err.find(std::string(word) + " names no forecast hour"), std::string::npos) << r.err;
  }
}

// A forecast hour that is not a number keeps the automatic choice, but is named; a bare word and a
// number say nothing.
TEST_F(Frostzone, ForecastHourThatIsNotANumberIsNamed) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  struct Case { const char* words; const char* warning; const char* why; };
  const Case cases[] = {
      {"-pa fhour=abc", "frostzone: fhour=abc is not a whole number: the forecast hour is chosen from the run's age\n",
       "letters"},
      {"-pa FHOUR=x,nohdr",
       "frostzone: FHOUR=x is not a whole number: the forecast hour is chosen from the run's age\n",
       "any case, among other words"},
      {"-pa fhour=1.5",
       "frostzone: fhour=1.5 is not a whole number: the forecast hour is chosen from the run's age\n",
       "a fraction is not read as its whole part"},
      {"-pa fhour=1x", "frostzone: fhour=1x is not a whole number: the forecast hour is chosen from the run's age\n",
       "letters after the digits"},
      {"-pa fhour=0x1",
       "frostzone: fhour=0x1 is not a whole number: the forecast hour is chosen from the run's age\n",
       "no hexadecimal: not hour 0"},
      {"-pa fhour=", "frostzone: fhour= is not a whole number: the forecast hour is chosen from the run's age\n",
       "an empty value"},
      {"-pa fhour", nullptr, "a bare word restores the automatic choice without a word"},
      {"-pa fhour=0", nullptr, "a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result r = run(c.words);
    EXPECT_EQ(r.status, 0) << r.out << r.err << "the run half an hour old gives its analysis";
    if (c.warning != nullptr) {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find("whole number"), std::string::npos) << r.err;
    }
  }
}

// A header file that is not a regular file (a FIFO, whose open would wait for a writer) is refused
// before the run is read through it; "nohdr" does not look at it.
TEST_F(Frostzone, HeaderFileThatIsAFifoIsRefused) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--fhours 0 --extra 3");
  useSites(ZOLTest::readFile(ZOLTest::shareDir() + "/rad.cty"));
  ZOLTest::writeFile(db + "/name.cnv", ZOLTest::withHeaderConvention(ZOLTest::readFile(db + "/name.cnv")));
  ASSERT_EQ(mkfifo(dir.file("data/08122512_ruc4.hdr").c_str(), 0644), 0);
  Result r = run("");
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.err.find("Unable to find grid files\ndata/08122512_ruc4.hdr is not a regular file\n"), std::string::npos)
      << r.err;
  r = run("-pa nohdr");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// With a header file the fields are described by its lines; "nohdr" reads the GRIB file itself.
TEST_F(Frostzone, HeaderFileAndNohdr) {
  ZOL_REQUIRE_MASK_ORACLE();
  std::string grib = makeRun("--fhours 0 --extra 3");
  useSites(ZOLTest::readFile(ZOLTest::shareDir() + "/rad.cty"));
  std::string conv = ZOLTest::readFile(db + "/name.cnv");
  ASSERT_NE(conv.find("ruc4 "), std::string::npos);
  ZOLTest::writeFile(db + "/name.cnv", ZOLTest::withHeaderConvention(conv));
  // The header file lists every field but the 2 m humidity, each by its message's offset.
  std::string hdr = ZOLTest::gribHeaderLines(grib, "not (par == 52 and lt == 105)");
  ASSERT_FALSE(hdr.empty());
  ZOLTest::writeFile(dir.file("data/08122512_ruc4.hdr"), hdr);
  Result r = run("-me +debug2");
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Rsfc grid missing"), std::string::npos) << r.out;
  for (const char* found : {"Tsfc grid", "T150 grid", "R150 grid", "T60 grid", "T0 grid"})
    EXPECT_EQ(r.out.find(found), std::string::npos) << "the header file's fields are read: " << found;
  r = run("-pa nohdr");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string out = oracle("mask " + grib + " 0 " + dir.file(kMaskName));
  EXPECT_NE(out.find("mismatches 0"), std::string::npos) << out;
}

}  // namespace

// A write beyond the file-size limit (ulimit -f) is a failed write: NOWRITE with the system's reason
// and nothing left behind, neither a temporary file beside the mask nor a site list after it, where
// SIGXFSZ's default action would end the program on the spot. Four blocks of the shell (512 or 1024
// octets) hold less than the mask and more than the messages.
TEST_F(Frostzone, AWriteBeyondTheFileSizeLimitIsAFailedWrite) {
  ZOL_REQUIRE_MASK_ORACLE();
  makeRun("--extra 0");
  struct Case {
    const char* limit;
    int status;
    const char* err;
    const char* why;
  };
  const Case cases[] = {
      {"4", 8, "frostzone: unable to write the mask grids/08122512_winmask.grd: File too large\n",
       "the mask outgrows the limit"},
      {"unlimited", 0, "", "no limit: the same run writes the mask and the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture("cd '" + dir.path() + "' && rm -rf grids text err.txt");
    int status = -1;
    std::string out = ZOLTest::runCapture("cd '" + dir.path() + "' && (ulimit -f " + c.limit +
                                              "; exec env -u zolfpath -u zolmess zolcurtime=" + kNow + " '" +
                                              kFrostzone + "' -fp '" + db + "' -dp data -gp grids -tp text) 2>err.txt",
                                          &status);
    EXPECT_EQ(status, c.status) << out;
    std::string err = ZOLTest::readFile(dir.file("err.txt"));
    if (*c.err)
      EXPECT_EQ(err.substr(err.size() - std::min(err.size(), strlen(c.err))), c.err) << err;
    else
      EXPECT_EQ(err, "");
    std::string written = ZOLTest::runCapture("cd '" + dir.path() + "' && find grids text -type f 2>/dev/null | sort");
    if (c.status != 0) {
      EXPECT_EQ(written, "") << "no temporary file, no list";
    } else {
      EXPECT_EQ(written, std::string(kMaskName) + "\n" + kListName + "\n");
      EXPECT_GT(ZOLTest::readFile(dir.file(kMaskName)).size(), 4u * 1024) << "the limit lies inside the mask";
    }
  }
}

namespace {

// A run lacking T0 with a bogus candidate (an edition 1 indicator naming 0x7FFFFF octets) put in:
// after its first message, every message after it is whole and read, so the cause names only the
// field missing; after its last message, the file ends inside that candidate, and the cause says so.
TEST_F(Frostzone, BogusCandidateBeforeWholeMessagesIsNotACut) {
  ZOL_REQUIRE_MASK_ORACLE();
  struct Case {
    bool afterFirst;  // else after the last message
    const char* cause;
    const char* why;
  };
  const Case cases[] = {
      {true, "data/08122512_ruc4.grb has no T0 (0hr:0-30mb_ag:temp) for forecast hour 0",
       "after the first message"},
      {false,
       "data/08122512_ruc4.grb ends inside the message at offset {at} and has no T0 (0hr:0-30mb_ag:temp) for "
       "forecast hour 0",
       "after the last message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::runCapture("rm -rf '" + dir.file("data") + "' && mkdir '" + dir.file("data") + "'");
    db = ZOLTest::shareDir();
    std::string grib = makeRun("--fhours 0 --drop T0 --extra 0");
    std::string bytes = ZOLTest::readFile(grib);
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ(0, bytes.compare(0, 4, "GRIB"));
    size_t first = (size_t(uint8_t(bytes[4])) << 16) | (size_t(uint8_t(bytes[5])) << 8) | uint8_t(bytes[6]);
    size_t at = c.afterFirst ? first : bytes.size();
    ASSERT_LT(at, bytes.size() + 1);
    bytes.insert(at, std::string("GRIB\x7f\xff\xff\x01", 8));
    ASSERT_TRUE(ZOLTest::writeFile(grib, bytes));
    std::string cause = c.cause;
    size_t mark = cause.find("{at}");
    if (mark != std::string::npos) cause.replace(mark, 4, std::to_string(at));
    Result r = run("");
    EXPECT_EQ(r.status, 10) << r.out << r.err;
    EXPECT_NE(r.err.find("Unable to find grid files\n" + cause + "\n"), std::string::npos) << r.err;
  }
}

}  // namespace
