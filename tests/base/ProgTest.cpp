// Start-up tests: the probe program runs the start-up in a process of its own, under a clean
// environment (env -i) and in a temporary directory, and prints its resource table and state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

const std::string kProbe = std::string(ZOL_BINARY_DIR) + "/tests/StartupProbe";

// Links are followed, so a link whose target is missing counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each test gets a new fixture object and with it an empty directory of its own, so files written
// by one test can't be found by the search lists of another.
class Startup : public ::testing::Test {
protected:
  // A failed assertion here skips the test body, so no test runs without the probe and its link.
  void SetUp() override {
    ASSERT_TRUE(exists(kProbe)) << "probe program not built: " << kProbe;
    // The program's file name is what resource keys and environment variables name.
    ASSERT_EQ(0, symlink(kProbe.c_str(), dir.file("frostzone").c_str()));
  }

  // The assertion returns only from this helper: a failed write marks the test as failed, but its
  // remaining lines still run.
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(ZOLTest::writeFile(dir.file(name), text));
  }

  // Runs "frostzone ARGS" (both already shell-quoted) with only the given variables set.
  std::string run(const std::string& env, const std::string& args, int* status = nullptr,
                  const std::string& input = "/dev/null") {
    // With "zoldefault=" and "-h" this gives cd '<dir>' && env -i zoldefault= ./frostzone -h
    // </dev/null 2>&1. The cd comes first, so the input file and every relative name in ARGS are
    // looked up in the temporary directory. The default input ends at once, so a program that
    // reads it can't hang.
    std::string command = "cd '" + dir.path() + "' && env -i " + env + " ./frostzone " + args + " <" + input +
                          " 2>&1";
    // Starts at a value that no caller accepts as success.
    int rc = -1;
    std::string out = ZOLTest::runCapture(command, &rc);
    if (status != nullptr) *status = rc;
    return out;
  }

  ZOLTest::TempDir dir;
};

// Finds a complete line, not a piece of one. The newline put in front lets the first line match
// too; a last line without a newline doesn't count.
bool hasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Help lines of the standard options by number, from the transcribed option table.
std::vector<std::string> standardHelp() {
  std::istringstream in(ZOLTest::readFile(ZOLTest::testData("base/startup/option_table.txt")));
  std::vector<std::string> help;
  std::string line;
  // The size is tested first, so reading stops after 73 entries without taking another line. A
  // short or missing table gives a shorter list, which the caller has to check before it indexes.
  while (help.size() < 73 && std::getline(in, line)) {
    size_t at = 0;
    // Skips three fields that end in a blank. For "a b c -x" the position goes 2, 4, 6 and the
    // rest is "-x", with any blanks inside the help text kept.
    for (int field = 0; field < 3; field++) at = line.find(' ', at) + 1;
    help.push_back(line.substr(at));
  }
  return help;
}

}  // namespace

TEST_F(Startup, CommandLineOverEnvironmentOverFiles) {
  // Both resources get a value from the file, so a different answer below must come from a
  // stronger source.
  write("a.cfg", "frostzone.message mess\nfrostzone.nids_file from_file\n");
  // Each message used here has a mask of its own (mess 0xf, out1 0x1f, out2 0x3f, out3 0x7f, print
  // 0x1), so the mask line proves that the winning message was also applied and not just stored.
  struct Case { std::string env; std::string args; std::string line; std::string mask; const char* why; };
  const Case cases[] = {
      {"", "-df a.cfg", "message (file): mess", "mask=0xf", "the file alone"},
      {"zolmessage=out1", "-df a.cfg", "message (env): out1", "mask=0x1f", "zol + resource name"},
      {"zolmessage=out1 zolmess=out2", "-df a.cfg", "message (env): out2", "mask=0x3f", "the option's own variable"},
      {"zolmessage=out1 zolmess=out2 zol_frostzone_message=out3", "-df a.cfg", "message (env): out3",
       "mask=0x7f", "the program's own variable first"},
      {"zol_frostzone_message=out3", "-df a.cfg -me print", "message (cmd): print", "mask=0x1",
       "the command line last"},
      {"zoldefault=a.cfg", "", "message (file): mess", "mask=0xf", "search list from zoldefault"},
      {"zol_frostzone_default=a.cfg zoldefault=none.cfg", "", "message (file): mess", "mask=0xf",
       "search list from the program's variable"},
      {"zoldefault=none.cfg", "-df=a.cfg", "message (file): mess", "mask=0xf", "-df over the environment"},
      {"zol_alt_message=out1 zol_frostzone_message=out3", "-n alt -df a.cfg", "message (env): out1", "mask=0x1f",
       "a new name selects its own variable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    std::string out = run(c.env, c.args, &status);
    EXPECT_EQ(0, status);
    EXPECT_TRUE(hasLine(out, c.line)) << out;
    EXPECT_TRUE(hasLine(out, c.mask)) << out;
  }
  // Only declared options are looked up in the environment.
  std::string out = run("zolnids=env_nids zolmodel=eta", "-df a.cfg");
  // The variable beats the from_file value that a.cfg holds for the same resource.
  EXPECT_TRUE(hasLine(out, "nids_file (env): env_nids")) << out;
  EXPECT_EQ(std::string::npos, out.find("model")) << out;
}

TEST_F(Startup, ResourceFilesInSearchOrder) {
  // With a.cfg:b.cfg the model goes from ruc to eta and file_path from /db/a to /db/b. The hour
  // stays 1, because the 9 in b.cfg is meant for segjoin.
  write("a.cfg", "frostzone.model ruc\nfrostzone.hour 1\n*.file_path /db/a\n");
  write("b.cfg", "*.model eta\nsegjoin.hour 9\nfrostzone.file_path /db/b\n");
  // The UNDEF at the end removes the tag while t1.cfg is read, yet t2.cfg must still see it: a tag
  // from the search path is set again for each file.
  write("t1.cfg", "IF test\nfrostzone.hour 3\nEND\nUNDEF test\n");
  write("t2.cfg", "IF test\nfrostzone.num_hour 4\nEND\n");
  // Under the name alt only the alt keys count, so model is eta; under the program's own name only
  // the frostzone keys do, so it is ruc.
  write("alt.cfg", "alt.model eta\nfrostzone.model ruc\nalt.name other\nfrostzone.default x\n");
  struct Case { std::string args; std::vector<std::string> lines; const char* why; };
  const Case cases[] = {
      {"-df a.cfg:b.cfg", {"model (file): eta", "hour (file): 1", "file_path (file): /db/b", "path=/db/b"},
       "a later file overrides an earlier one"},
      {"-df b.cfg:a.cfg", {"model (file): ruc", "hour (file): 1", "path=/db/a"}, "in either order"},
      {"-df +test:t1.cfg:t2.cfg", {"hour (file): 3", "num_hour (file): 4"}, "a search-path tag serves every file"},
      {"-na alt -df alt.cfg", {"model (file): eta", "name (file): other"},
       "a new name selects other keys; a file may rename again"},
      {"-df alt.cfg", {"model (file): ruc", "default (file): x"}, "a file may set the search list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string out = run("", c.args);
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(out, line)) << line << "\n" << out;
  }
}

TEST_F(Startup, EmptySearchListReadsNothing) {
  write("zol.cfg", "frostzone.model ruc\n");
  // This control run shows that zol.cfg is found when no list is given. The missing model in the
  // cases below is therefore due to the empty list and not to an unreadable file.
  std::string withDefault = run("", "");
  EXPECT_TRUE(hasLine(withDefault, "model (file): ruc")) << withDefault;

  // An empty list is different from no list: it must not fall back to the standard one.
  struct Case { std::string env; std::string args; const char* why; };
  const Case cases[] = {
      {"", "-df", "-df as the last word"},
      {"", "-df=", "-df= with nothing after it"},
      {"zoldefault=", "", "zoldefault set but empty"},
      {"", "-df :", "only empty elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    std::string out = run(c.env, c.args, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(std::string::npos, out.find("model")) << out;
  }
}

TEST_F(Startup, PipeElementsRunNothing) {
  // The run changes to the temporary directory first, so this is where "touch x" would leave its
  // file.
  std::string marker = dir.file("x");
  // The single quotes keep the shell from acting on the '|' itself, so the element reaches the
  // program whole. The three runs cover the option, the variable, and the start-up without
  // options.
  run("", "-df '|touch x'");
  run("'zoldefault=|touch x'", "");
  run("'zoldefault=|touch x'", "@files frostzone");
  EXPECT_FALSE(exists(marker)) << "a '|' search-path element ran its command";
}

TEST_F(Startup, KeyedAndPositionalWords) {
  // The absent texts are searched for anywhere in the output, not by line. That is why one case
  // uses "model (cmd)": a plain "model" would also be found in model_path.
  struct Case { std::string args; std::vector<std::string> lines; std::vector<std::string> absent; const char* why; };
  const Case cases[] = {
      {"-me debug1 x", {"message (cmd): debug1", "filename (cmd): x"}, {}, "a value, then a positional word"},
      {"-it x", {"inter (cmd): x"}, {"filename"}, "a flag swallows the next word"},
      {"-fp=/data", {"file_path (cmd): /data", "path=/data"}, {}, "key=value"},
      {"--fp /data", {"file_path (cmd): /data", "path=/data"}, {}, "two dashes"},
      {"a b c", {"filename (cmd): a", "b", "c"}, {}, "surplus words collect one per line"},
      {"-mod ruc", {"model_path (cmd): ruc"}, {"model (cmd)"}, "an abbreviation of a declared name"},
      {"-model eta", {"model (cmd): eta"}, {"model_path"}, "an exact resource name beats an abbreviation"},
      {"-model_path /m", {"model_path (cmd): /m"}, {}, "a whole declared name"},
      {"-nids n0r -pm mask", {"nids_file (cmd): n0r", "prec_mask (cmd): mask"}, {}, "the program's own options"},
      {"-xyz 1", {"xyz (cmd): 1"}, {}, "an unknown key is a resource of its own"},
      {"-cu -5", {"current (cmd): -5"}, {}, "a negative value"},
      {"-- -h", {"filename (cmd): -h"}, {"Keyed options"}, "\"--\" ends the keyed words"},
      {"-n alt", {"name (cmd): alt", "prog: frostzone"}, {}, "an abbreviation of name"},
      {"-NA alt", {"name: frostzone"}, {"alt"}, "NA in capitals is neither applied nor stored"},
      {"-dfx a", {}, {"dfx", "default (cmd)"}, "keys starting with df are left to the first pass"},
      {"'' -me ''", {"message (cmd): ", "filename (cmd): "}, {}, "empty arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    // The empty zoldefault keeps resource files out, so stored values can be traced to the command
    // line.
    std::string out = run("zoldefault=", c.args, &status);
    EXPECT_EQ(0, status) << out;
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(out, line)) << line << "\n" << out;
    for (const std::string& text : c.absent) EXPECT_EQ(std::string::npos, out.find(text)) << text << "\n" << out;
  }
}

TEST_F(Startup, DebugSixListsTheTable) {
  std::string out = run("zoldefault=", "-me debug6");
  // Once by the start-up itself, once by the probe.
  size_t first = out.find("message (cmd): debug6\n");
  // Has to stop the test on failure: npos + 1 wraps to 0, and the next search would start from the
  // beginning again.
  ASSERT_NE(std::string::npos, first) << out;
  EXPECT_NE(std::string::npos, out.find("message (cmd): debug6\n", first + 1)) << out;
  out = run("zoldefault=", "-me debug5");
  first = out.find("message (cmd): debug5\n");
  // At debug5 no second listing follows, so the start-up itself stays silent one level below
  // debug6.
  EXPECT_EQ(std::string::npos, out.find("message (cmd): debug5\n", first + 1)) << out;
}

TEST_F(Startup, NoArgumentsAtAll) {
  int status = -1;
  std::string out = run("zoldefault=", "@noargs", &status);
  EXPECT_EQ(0, status) << out;
  // With no argument list there is no file name to take the program name from, and ZOL is expected
  // instead of frostzone.
  EXPECT_TRUE(hasLine(out, "program=ZOL")) << out;
}

TEST_F(Startup, HelpListsTheDeclaredOptions) {
  const std::vector<std::string> help = standardHelp();
  // Guards the indexing below, where 72 is the largest index used.
  ASSERT_EQ(73u, help.size());
  // Zero-based indexes into the help lines, in the order in which the program prints them. A
  // change in the order or number of table lines shifts these numbers, as well as the 55 and 26
  // used further down.
  const int before[] = {34, 41, 47, 25, 22, 19, 31, 62, 38, 72, 65, 49, 63, 50, 39, 53, 67, 54, 21, 35, 51, 56, 30, 64};
  std::string expected =
      "frostzone: Start-up probe\n"
      "frostzone syntax (version:6.65-LINUX-X11)\n"
      "   frostzone [options...]\n"
      "Keyed options...\n"
      " -df file...  Resource/defaults file name\n"
      " -na name     Program name\n";
  for (int n : before) expected += " " + help[n] + "\n";
  expected += " -nf file     Name convention for nids data\n";
  expected += " -pm grid     Grid specifying precip mask\n";
  expected += " " + help[55] + "\n";
  expected += "Positional options...\n";
  expected += " " + help[26] + "\n";

  int status = -1;
  // The whole output is compared, so neither the banner nor a resource listing may appear along
  // with the help.
  EXPECT_EQ(expected, run("zoldefault=", "-h", &status));
  EXPECT_EQ(0, status);
  // The help resource may come from a file too; it is enough that it is present.
  write("h.cfg", "frostzone.help no\n");
  EXPECT_EQ(expected, run("", "-df h.cfg", &status));
  // Without help: the banner, and no help text.
  std::string out = run("zoldefault=", "", &status);
  EXPECT_EQ(0u, out.find("      STARTUP PROBE (Ver 6.65-LINUX-X11)\n\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("Keyed options")) << out;
}

TEST_F(Startup, ResourceFilesAloneForProgramsWithoutOptions) {
  // Only the segjoin and '*' keys apply to the program named in the runs. The other.model line
  // must be ignored, and the hour needs the tag night.
  write("s.cfg",
        "segjoin.message mess\n*.file_path /db\nsegjoin.cur_time #200812251200\nother.model x\n"
        "segjoin.model \"a b\"\nIF night\nsegjoin.hour 5\nEND\n");
  write("zol.cfg", "segjoin.level 500mb\n");
  // In the first case #200812251200 is read as 12:00 UTC on 25 December 2008, which is 1230206400
  // in seconds since 1970. Without a cur_time the state shows -9999. The level comes from zol.cfg
  // alone, so its presence tells whether the standard list was used.
  struct Case { std::string env; std::string args; std::vector<std::string> lines; std::vector<std::string> absent; const char* why; };
  const Case cases[] = {
      {"", "@files segjoin s.cfg",
       {"message: mess", "file_path: /db", "cur_time: #200812251200", "model: a b", "mask=0xf", "path=/db",
        "init=1230206400"},
       {"other", "hour", "level"}, "a given list; message, file_path and cur_time applied"},
      {"", "@files segjoin s.cfg night", {"hour: 5"}, {}, "a tag for every file"},
      {"zoldefault=s.cfg", "@files segjoin", {"model: a b"}, {"level"}, "the list from zoldefault"},
      {"", "@files segjoin", {"level: 500mb", "init=-9999"}, {"model"}, "the standard list starts with ."},
      {"zoldefault=", "@files segjoin", {"--- table", "--- state"}, {"level", "model"}, "an empty zoldefault"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    std::string out = run(c.env, c.args, &status);
    EXPECT_EQ(0, status) << out;
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(out, line)) << line << "\n" << out;
    for (const std::string& text : c.absent) EXPECT_EQ(std::string::npos, out.find(text)) << text << "\n" << out;
  }
}

TEST_F(Startup, Prompt) {
  // Makes a line too long to be taken in one piece. What is left of it has to be dropped, or it
  // would come back as the answer in place of "second".
  const std::string longValue(200, 'v');
  // The three lines store a value, list the table and give the answer. Each costs one prompt, so
  // the prompt text appears three times in the expected output.
  write("answers", "set model eta\nset\n  answer here  \n");
  write("long", "set x " + longValue + "\nsecond\n");
  write("exit", "exit\nmore\n");
  write("empty", "");
  struct Case { std::string input; std::vector<std::string> contains; const char* why; };
  // The answer keeps its leading blanks and loses the trailing ones. At the end of input got is 0
  // and the answer is empty.
  const Case cases[] = {
      {"answers", {"%s%n> %s%n> Set resources\nmodel: eta\n\n%s%n> \ngot=1", "got=1 answer=[  answer here] model=[eta]"},
       "commands first, then the answer"},
      {"long", {"got=1 answer=[second]"}, "the tail of a long line is not the next answer"},
      {"empty", {"got=0 answer=[] model=[-]"}, "standard input ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int status = -1;
    // The prompt holds conversion signs on purpose: it must come out character for character,
    // which it wouldn't if it were used as a printf format.
    std::string out = run("", "@prompt '%s%n> '", &status, c.input);
    EXPECT_EQ(0, status);
    for (const std::string& text : c.contains) EXPECT_NE(std::string::npos, out.find(text)) << text << "\n" << out;
  }
  int status = -1;
  std::string out = run("", "@prompt '> '", &status, "exit");
  EXPECT_EQ(0, status);
  // Nothing follows the prompt, not even the got= line, so exit ended the process inside the
  // prompt call and "more" was never answered.
  EXPECT_EQ("> ", out);
}
