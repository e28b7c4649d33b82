/*
 * Checks the reader of resource files: which files it opens, how it splits lines into keys and
 * values, and which pairs it keeps. The IF, ELIF, ELSE and END lines switch pairs on and off by
 * tags, which come from setTag or from DEF and UNDEF lines. get answers every pair that is
 * switched on, while getValid keeps only those meant for the program given to set and strips the
 * key to the resource name. Tags and open IF levels live in the reader and outlast a single file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/Resrc.h"
#include "base/ResrcFile.h"
#include "base/String.h"
#include "support/TestSupport.h"

using namespace ZOL;

namespace {

// The identity and starting tags of a reader. A name equal to prog means no renaming, and one that
// starts with '+' asks for a variant of the program.
struct Names {
  const char* prog;
  const char* name;
  std::vector<const char*> tags;
};

// Reads the files in turn with one reader (as the start-up does) and lists every pair that get() or
// getValid() answers as "key=value".
std::vector<std::string> readPairs(const std::vector<std::string>& files, const Names& setup, bool validOnly) {
  ZOLTest::TempDir dir;
  // One reader serves all files, since some cases depend on a tag or an open IF from the file
  // before.
  ResrcFile reader;
  reader.set(setup.prog, setup.name);
  for (const char* tag : setup.tags) reader.setTag(tag);
  std::vector<std::string> pairs;
  String key, value;
  for (size_t i = 0; i < files.size(); i++) {
    std::string path = dir.file("f" + std::to_string(i) + ".cfg");
    ZOLTest::writeFile(path, files[i]);
    EXPECT_EQ(1, reader.open(path.c_str()));
    // Stops a reader that would go on answering the same pair.
    for (int guard = 0; guard < 100; guard++) {
      int got = validOnly ? reader.getValid(key, value) : reader.get(key, value);
      if (got != 1) break;
      pairs.push_back(std::string(key.get()) + "=" + value.get());
    }
    reader.close();
  }
  return pairs;
}

// IF V6 is always taken, so only the limit on the depth can switch off what follows.
std::string nestedIfs(int depth) {
  std::string text;
  for (int i = 0; i < depth; i++) text += "IF V6\n";
  return text;
}

}  // namespace

TEST(ResrcFile, PairsThatAreSwitchedOn) {
  using V = std::vector<std::string>;
  const Names plain{"frostzone", "frostzone", {}};
  const Names night{"frostzone", "frostzone", {"night"}};
  const Names both{"frostzone", "frostzone", {"x", "y"}};
  // Puts "p.late 1" at character 250 of a single comment line. A reader that takes long lines in
  // pieces could mistake that tail for a pair of its own; only p.next may be answered.
  const std::string longComment = "#" + std::string(248, 'x') + "p.late 1\np.next 2\n";
  // The key has 62 characters and is expected back with 49: "p." and 47 times k.
  const std::string longKey = "p." + std::string(60, 'k') + " v\n";
  // In the deep case thirteen levels are opened. The first END closes the thirteenth, which was
  // off, so p.deep is missing and p.twelve is answered. Twelve more END lines lead back to the top
  // for p.top.
  struct Case { std::vector<std::string> files; Names setup; V pairs; const char* why; };
  const Case cases[] = {
      {{"IF night\na.b 1\nELSE\na.b 2\nEND\n"}, night, {"a.b=1"}, "IF branch with the tag"},
      {{"IF night\na.b 1\nELSE\na.b 2\nEND\n"}, plain, {"a.b=2"}, "ELSE branch without it"},
      {{"if V6\np.a 1\nend\nIF nope\np.b 1\nELIF V6\np.b 2\nEND\n"}, plain, {"p.a=1"},
       "IF V6 is always taken, ELIF V6 only when defined"},
      {{"IF x\nIF y\np.a 1\nEND\np.b 1\nEND\n"}, both, {"p.a=1", "p.b=1"}, "nested levels, both tags"},
      {{"IF x\nIF y\np.a 1\nEND\np.b 1\nEND\n"}, Names{"frostzone", "frostzone", {"x"}}, {"p.b=1"},
       "nested levels, only the outer tag"},
      {{"IF a\np.v 1\nELIF b\np.v 2\nELIF c\np.v 3\nELSE\np.v 4\nEND\n"},
       Names{"frostzone", "frostzone", {"b", "c"}}, {"p.v=2"}, "the first branch taken wins"},
      {{"IF a\np.v 1\nELIF b\np.v 2\nELSE\np.v 4\nEND\n"}, plain, {"p.v=4"}, "ELSE after waiting branches"},
      {{"UNDEF never\nIF night\np.a 1\nEND\n"}, night, {"undef=never", "p.a=1"},
       "UNDEF of an unknown tag keeps the others; DEF/UNDEF lines are answered"},
      {{"DEF t\nUNDEF t\nIF t\np.a 1\nEND\n"}, plain, {"def=t", "undef=t"}, "UNDEF removes a tag"},
      {{"IF nope\nDEF t\nEND\nIF T\np.a 1\nEND\n"}, plain, {"p.a=1"},
       "DEF acts in a branch that is off (not answered there); tags ignore case"},
      {{"DEF\nUNDEF\nIF\np.a 1\nEND\np.b 2\n"}, plain, {"p.b=2"},
       "DEF, UNDEF and IF without a tag define nothing; END stays balanced"},
      {{"frostzone.message \"debug1, out2\"\n"}, plain, {"frostzone.message=debug1, out2"}, "quoted value"},
      {{"p.a \"abc  def\np.b \"\"\n"}, plain, {"p.a=abc  def", "p.b="},
       "an unterminated quote ends at the end of the line"},
      {{"FROSTZONE.MESSAGE: mess\n"}, plain, {"frostzone.message=mess"}, "keys lowered, one ':' dropped"},
      {{"# comment\n\n   \n #p.a 1\np.b\np.c 1 2\n"}, plain, {"#p.a=1", "p.c=1"},
       "comments, blank lines, a key alone; a blank before '#'"},
      {{"p.a 1\r\np.b \"x y\r\np.c \"q\"\r\n"}, plain, {"p.a=1", "p.b=x y", "p.c=q"}, "CRLF line ends"},
      {{longComment}, plain, {"p.next=2"}, "the tail of a long comment line is thrown away"},
      {{longKey}, plain, {"p." + std::string(47, 'k') + "=v"}, "an overlong key is cut, not spilled"},
      {{nestedIfs(13) + "p.deep 1\nEND\np.twelve 1\n"
        "END\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\np.top 1\n"},
       plain, {"p.twelve=1", "p.top=1"}, "levels beyond twelve stay off and END stays balanced"},
      {{"ELSE\nEND\nELIF x\np.a 1\n"}, plain, {"p.a=1"}, "stray ELSE, END and ELIF are skipped"},
      {{"IF nope\n", "p.a 1\nEND\np.b 2\n"}, plain, {"p.b=2"}, "an open IF carries into the next file"},
      {{"DEF night\n", "IF night\np.a 1\nEND\n"}, plain, {"def=night", "p.a=1"},
       "a tag carries into the next file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Stray keywords print warnings, which are kept out of the test output here and compared in
    // the next test.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.pairs, readPairs(c.files, c.setup, false));
    testing::internal::GetCapturedStderr();
  }
}

TEST(ResrcFile, StrayKeywordsWarn) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  readPairs({"ELIF x\nELSE\nEND\n"}, Names{"p", "p", {}}, false);
  // Both streams are joined, so the test doesn't depend on which one carries the warnings.
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      "ResrcFile::get: elif without an if\n"
      "ResrcFile::get: else without an if\n"
      "ResrcFile::get: end without an if\n",
      out);
}

TEST(ResrcFile, MoreThanTenTags) {
  std::string text;
  for (int i = 1; i <= 11; i++) text += "DEF t" + std::to_string(i) + "\n";
  // The tag t10 still fits and switches p.a on. The eleventh is refused, so IF t11 is not taken
  // and p.b is missing, although its DEF line is answered like the others.
  text += "IF t10\np.a 1\nEND\nIF t11\np.b 1\nEND\n";
  ResrcFile reader;
  reader.set("p", "p");
  std::vector<std::string> pairs = readPairs({text}, Names{"p", "p", {}}, false);
  EXPECT_EQ("p.a=1", pairs.back());
  EXPECT_EQ(12u, pairs.size());  // eleven def lines and p.a

  // The pairs above were read by another reader inside readPairs, so this one starts without tags
  // and has room for all ten.
  for (int i = 0; i < 10; i++) EXPECT_EQ(1, reader.setTag(("s" + std::to_string(i)).c_str()));
  // Tags ignore case, so this is s3 again; it succeeds even with a full table because no place is
  // needed.
  EXPECT_EQ(1, reader.setTag("S3"));  // already defined: nothing to add
  EXPECT_EQ(0, reader.setTag("s10"));
  EXPECT_EQ(10, reader.getNumTags());
  EXPECT_FALSE(reader.isTag("s10"));
}

TEST(ResrcFile, KeysMeantForThisProgram) {
  struct Case { const char* name; const char* key; bool valid; const char* why; };
  // A key needs a program part and a resource part. For the name +test the program part is
  // frostzone.test, so a plain frostzone key no longer fits, while '*' still does.
  const Case cases[] = {
      {"frostzone", "*.model", true, "wildcard program"},
      {"frostzone", "frostzone.model", true, "program name"},
      {"frostzone", "frost*.model", true, "wildcard inside the program"},
      {"frostzone", "*zone*del", true, "two wildcards"},
      {"frostzone", "model", false, "a bare key names no program"},
      {"frostzone", "frostzone.*", false, "a key ending in '*' never matches"},
      {"frostzone", "*", false, "a lone '*'"},
      {"frostzone", "frostzone.", false, "no resource"},
      {"frostzone", "segjoin.model", false, "another program"},
      {"frostzone", "Frostzone.model", false, "matching is case-sensitive"},
      {"frostzone", "def", false, "the DEF answer"},
      {"alt", "alt.model", true, "a renamed program answers to its name"},
      {"alt", "frostzone.model", false, "and no longer to its file name"},
      {"+test", "frostzone.test.model", true, "a variant"},
      {"+test", "frostzone.model", false, "a variant wants its own part"},
      {"+test", "*.model", true, "wildcards cover variants"},
      {"", "frostzone.model", true, "no name: the program name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ResrcFile reader;
    reader.set("frostzone", c.name);
    EXPECT_EQ(c.valid, reader.valid(c.key));
  }

  ResrcFile reader;
  reader.set("frostzone", "frostzone");
  // Here the program is set aside and the resource part is matched against a whole name: *.model
  // covers model but neither model_path nor, as *.mod, a longer name. A wildcard directly before
  // the text, as in *path, also covers file_path.
  EXPECT_TRUE(reader.compare("model", "*.model"));
  EXPECT_FALSE(reader.compare("model_path", "*.model"));
  EXPECT_FALSE(reader.compare("model", "*.mod"));
  EXPECT_TRUE(reader.compare("file_path", "*path"));
  EXPECT_FALSE(reader.compare("model", "undef"));
  EXPECT_FALSE(reader.compare("model", "model"));

  String out;
  // The resource name starts after the last '.' or '*', so both signs end the program part.
  reader.parseName("frost*model", out);
  EXPECT_STREQ("model", out.get());
  reader.parseName("a.b.c", out);
  EXPECT_STREQ("c", out.get());
}

TEST(ResrcFile, GetValidAnswersResourceNames) {
  std::vector<std::string> pairs = readPairs(
      {"frostzone.model ruc\nsegjoin.model eta\n*.file_path /db\nmodel x\nDEF a\nfrostzone. y\n"},
      Names{"frostzone", "frostzone", {}}, true);
  // Four of the six lines drop out: another program, a bare key, the DEF line and a key with no
  // resource after the dot.
  EXPECT_EQ((std::vector<std::string>{"model=ruc", "file_path=/db"}), pairs);
}

TEST(ResrcFile, ReadFileStoresValidPairs) {
  ZOLTest::TempDir dir;
  ZOLTest::writeFile(dir.file("a.cfg"), "p.one 1\nq.two 2\n*.three \"3 3\"\n");
  Resrc table;
  // The reader takes its program and name from the table, so both must be stored before it is
  // built.
  table.set("prog", "p");
  table.set("name", "p");
  ResrcFile reader(table);
  EXPECT_EQ(1, reader.readFile(table, dir.file("a.cfg").c_str()));
  EXPECT_STREQ("1", table.get("one"));
  EXPECT_EQ(nullptr, table.get("two"));
  EXPECT_STREQ("3 3", table.get("three"));
  EXPECT_EQ(5, table.getType("three"));
  // The file is closed again by readFile itself, unlike after open, where the caller has to do it.
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(0, reader.readFile(table, dir.file("missing.cfg").c_str()));
}

TEST(ResrcFile, OpenPicksTheDirectoryFile) {
  struct Case { std::vector<const char*> present; const char* chosen; const char* why; };
  const Case cases[] = {
      {{"zol.cfg", ".zoldef", "Zol.res"}, "zol.cfg", "zol.cfg first"},
      {{".zoldef", "Zol.res"}, ".zoldef", ".zoldef before Zol.res"},
      {{"Zol.res"}, "Zol.res", "Zol.res last"},
      {{}, nullptr, "none of them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::TempDir dir;
    // Each file holds its own name as the value, so the pair read back tells which one was opened.
    for (const char* f : c.present) ZOLTest::writeFile(dir.file(f), std::string("p.file ") + f + "\n");
    ResrcFile reader;
    reader.set("p", "p");
    // Once as the directory, once with a trailing '/'.
    for (const std::string& path : {dir.path(), dir.path() + "/"}) {
      if (c.chosen == nullptr) {
        EXPECT_EQ(0, reader.open(path.c_str()));
        continue;
      }
      // No close comes between the two passes, so the second open also shows that a reader with an
      // open file can take another and starts at its first line.
      ASSERT_EQ(1, reader.open(path.c_str()));
      String key, value;
      ASSERT_EQ(1, reader.get(key, value));
      EXPECT_STREQ(c.chosen, value.get());
    }
  }
}

TEST(ResrcFile, OpensOnlyPlainFilesAndDirectories) {
  ZOLTest::TempDir dir;
  std::string fifo = dir.file("fifo");
  // A FIFO without a writer would block a plain open for reading, so the reader has to find out
  // the file type before it opens.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  std::string marker = dir.file("x");
  std::string pipe = "|touch " + marker;
  ResrcFile reader;
  reader.set("p", "p");
  // None of these may open: a command, names for standard input, a FIFO and a missing file.
  const char* refused[] = {pipe.c_str(), "-", "std", "STDN", fifo.c_str(), "/nonexistent/zol.cfg"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(0, reader.open(path));
    EXPECT_FALSE(reader.isOpen());
  }
  struct stat st;
  EXPECT_NE(0, stat(marker.c_str(), &st)) << "a '|' element ran its command";
  String key, value;
  // Reading without an open file is answered with -1, so a caller that ignores a failed open gets
  // no pairs.
  EXPECT_EQ(-1, reader.get(key, value));
}
