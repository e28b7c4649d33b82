// The look-up tables as their readers open them: a table that cannot be read is tried once for the
// run, and tried again when something else stands at its path.
#include "base/LookupTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/File.h"
#include "base/String.h"
#include "base/Zol.h"
#include "support/TestSupport.h"

using ZOL::File;
using ZOL::LookupTable;

namespace {

// Opens and reads the table through to its end, as a reader that finds nothing does.
LookupTable::Open readThrough(const char* table, std::string* pathOut = nullptr) {
  File f;
  ZOL::String path;
  LookupTable::Open opened = LookupTable::open(table, f, path);
  if (pathOut) *pathOut = path.get();
  if (opened != LookupTable::OPENED) return opened;
  char line[100];
  while (f.readLine(line, sizeof line) > 0) {
  }
  LookupTable::close(path.get(), f);
  return opened;
}

TEST(LookupTable, UnreadableTablesAreTriedOnce) {
  ZOLTest::TableDir dir;
  std::string plain = dir.file("plain.lup");
  std::string endless = dir.file("endless.lup");
  std::string fifo = dir.file("fifo.lup");
  ZOLTest::writeFile(plain, "a b\n");
  ZOLTest::writeFile(endless, std::string(File::kMaxLineRun + 1, 'x'));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.file("folder.lup").c_str(), 0755), 0);
  struct Case {
    const char* table;
    LookupTable::Open first;
    const char* reason;  // after the first read
    const char* why;
  };
  const Case cases[] = {
      {"plain.lup", LookupTable::OPENED, "", "a table that reads"},
      {"endless.lup", LookupTable::OPENED, "no line end within 4194304 characters",
       "opens, but its reading gives up on a line without end"},
      {"fifo.lup", LookupTable::REFUSED, "not a regular file", "a FIFO, refused without waiting"},
      {"folder.lup", LookupTable::REFUSED, "Is a directory", "a folder"},
      {"none.lup", LookupTable::REFUSED, "No such file or directory", "not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path;
    std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(readThrough(c.table, &path), c.first); });
    EXPECT_EQ(LookupTable::reason(path.c_str()), c.reason);
    bool unreadable = *c.reason != '\0';
    err = ZOLTest::captureStderr([&] {
      EXPECT_EQ(readThrough(c.table), unreadable ? LookupTable::KNOWN : LookupTable::OPENED);
    });
    EXPECT_EQ(err, "") << "no second read, no second warning";
  }
  // Put right, or put where nothing was, a table is tried again.
  std::remove(endless.c_str());
  ZOLTest::writeFile(endless, "a b\n");
  ZOLTest::writeFile(dir.file("none.lup"), "a b\n");
  std::remove(fifo.c_str());
  ZOLTest::writeFile(fifo, "a b\n");
  for (const char* table : {"endless.lup", "none.lup", "fifo.lup"}) {
    SCOPED_TRACE(table);
    std::string path;
    EXPECT_EQ(readThrough(table, &path), LookupTable::OPENED);
    EXPECT_EQ(LookupTable::reason(path.c_str()), "");
  }
  // A table not there at another database path is another table.
  ZOLTest::TableDir other;
  std::remove(dir.file("none.lup").c_str());
  EXPECT_EQ(readThrough("none.lup"), LookupTable::REFUSED);
  LookupTable::forget();
}

}  // namespace
