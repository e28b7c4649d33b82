#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <csignal>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/Buffer.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/String.h"
#include "support/TestSupport.h"

using ZOL::Buffer;
using ZOL::File;
using ZOL::FileTool;
using ZOLTest::readFile;
using ZOLTest::TempDir;
using ZOLTest::writeFile;

TEST(File, WriteThenReadAPlainFile) {
  TempDir tmp;
  std::string path = tmp.file("a.bin");
  File out(path.c_str(), "w");
  ASSERT_TRUE(out.isOpen());
  EXPECT_EQ(out.write("abc", 3), 3);
  EXPECT_EQ(out.write("defg", 2, 2), 2);
  EXPECT_EQ(out.printf("%d|%s\n", 42, "x"), 5);
  EXPECT_EQ(out.tell(), 12);
  EXPECT_EQ(out.close(), 1);
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(out.getFP(), nullptr);
  EXPECT_EQ(readFile(path), "abcdefg42|x\n");

  File in(path.c_str(), File::READ);
  ASSERT_TRUE(in.isOpen());
  EXPECT_EQ(in.bytesLeft(), 12);
  unsigned char buf[16];
  EXPECT_EQ(in.read(buf, 2, 3), 3);
  EXPECT_EQ(std::string((char*)buf, 6), "abcdef");
  EXPECT_EQ(in.seek(-2, SEEK_END), 0);
  EXPECT_EQ(in.tell(), 10);
  EXPECT_EQ(in.read(buf, 10), 2);
  EXPECT_TRUE(in.endFile());
  EXPECT_EQ(in.read(buf, 10), 0);
  in.rewind();
  EXPECT_FALSE(in.endFile());
  int n = 0;
  char word[8];
  EXPECT_EQ(in.scanf("abcdefg%d|%7s", &n, word), 2);
  EXPECT_EQ(n, 42);
  EXPECT_STREQ(word, "x");
  EXPECT_EQ(in.seek(-1, SEEK_SET), -1) << "before the start";
  EXPECT_EQ(in.close(), 1);
}

TEST(File, ModeCodesAndMissingFiles) {
  TempDir tmp;
  std::string path = tmp.file("m.txt");
  File f;
  EXPECT_EQ(f.open(path.c_str(), 3), 0);
  EXPECT_EQ(f.open(path.c_str(), -1), 0);
  EXPECT_FALSE(FileTool::exist(path.c_str()));
  EXPECT_EQ(f.open(path.c_str(), File::READ), 0) << "absent file";
  EXPECT_FALSE(f.isOpen());
  ASSERT_EQ(f.open(path.c_str(), File::WRITE), 1);
  f.printf("one\n");
  f.close();
  ASSERT_EQ(f.open(path.c_str(), File::APPEND), 1);
  f.printf("two\n");
  f.close();
  EXPECT_EQ(readFile(path), "one\ntwo\n");
  ZOL::String name(path.c_str());
  File g(name, "r");
  EXPECT_TRUE(g.isOpen());
  EXPECT_EQ(f.open((const char*)nullptr, "r"), 0);
  EXPECT_EQ(f.open(path.c_str(), (const char*)nullptr), 0);
}

TEST(File, ClosedObjectRefusesEverything) {
  File f;
  unsigned char b[4];
  char line[8] = "x";
  Buffer buf(10);
  EXPECT_EQ(f.read(b, 4), -1);
  EXPECT_EQ(f.read(b, 1, 4), -1);
  EXPECT_EQ(f.read(buf), -1);
  EXPECT_EQ(f.read(buf, 4), -1);
  EXPECT_EQ(f.write(b, 4), -1);
  EXPECT_EQ(f.write(b, 1, 4), -1);
  EXPECT_EQ(f.printf("x"), 0);
  int v;
  EXPECT_EQ(f.scanf("%d", &v), -1);
  EXPECT_EQ(f.getLine(line, 8), 0);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(f.readLine(line, 8), 0);
  EXPECT_EQ(f.skipLine(), 0);
  EXPECT_EQ(f.tell(), -1);
  EXPECT_EQ(f.seek(0, SEEK_SET), -1) << "a failure, not fseek's success";
  EXPECT_EQ(f.bytesLeft(), -1);
  EXPECT_FALSE(f.endFile());
  EXPECT_EQ(f.rewind(), 1);
  EXPECT_EQ(f.close(), 0);
}

TEST(File, GetLineReadsALongLineInPieces) {
  TempDir tmp;
  std::string path = tmp.file("l.txt");
  writeFile(path, "abcdefg\nhi");
  File f(path.c_str(), "r");
  char buf[5];
  EXPECT_EQ(f.getLine(buf, 5), 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(f.getLine(buf, 5), 4);
  EXPECT_STREQ(buf, "efg\n");
  EXPECT_EQ(f.getLine(buf, 5), 2);
  EXPECT_STREQ(buf, "hi");
  EXPECT_EQ(f.getLine(buf, 5), 0);
  EXPECT_STREQ(buf, "");
  f.rewind();
  EXPECT_EQ(f.getLine(buf, 1), 0) << "no room for a character";
  ZOL::String s(6);
  EXPECT_EQ(f.getLine(s), 5);
  EXPECT_STREQ(s.get(), "abcde");
  EXPECT_EQ(s.length(), 5);
}

TEST(File, ReadLineDropsTheTailOfALongLine) {
  struct Case {
    const char* text;
    int size;
    const char* lines;  // the lines read, each followed by '|'; '*' marks a cut line
    const char* why;
  };
  const Case cases[] = {
      {"abcdefg\nhi\n", 5, "abcd*|hi\n|", "the tail efg is dropped, not read as a line"},
      {"abcd\nhi\n", 5, "abcd|hi\n|", "exactly size-1 characters: only the newline is left over"},
      {"abc\nhi\n", 5, "abc\n|hi\n|", "a short line keeps its newline"},
      {"abcdefg", 5, "abcd*|", "a long last line without newline"},
      {"abcd", 5, "abcd|", "a full last line without newline"},
      {"\n\nx\n", 5, "\n|\n|x\n|", "empty lines are lines"},
      {"", 5, "", "empty file"},
      {"0123456789012345678901234567890123456789\nshort\n", 11, "0123456789*|short\n|", "a line of four pieces"},
      {"ab\r\ncd\n", 3, "ab*|cd|", "a carriage return is part of the tail"},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = tmp.file("r.txt");
    writeFile(path, c.text);
    File f(path.c_str(), "r");
    std::string got;
    char buf[64];
    bool cut = false;
    int n;
    while ((n = f.readLine(buf, c.size, &cut)) > 0) {
      EXPECT_EQ(n, (int)strlen(buf));
      got += std::string(buf) + (cut ? "*" : "") + "|";
    }
    EXPECT_EQ(got, c.lines);
  }
  std::string path = tmp.file("s.txt");
  writeFile(path, "0123456789abc\nnext\n");
  File f(path.c_str(), "r");
  ZOL::String s(8);
  EXPECT_EQ(f.readLine(s), 7);
  EXPECT_STREQ(s.get(), "0123456");
  EXPECT_EQ(f.readLine(s), 5);
  EXPECT_STREQ(s.get(), "next\n");
  EXPECT_EQ(f.readLine(s), 0);
}

// A file written while it is read: readEndedLine takes a line only once its newline is there
// (short, cut to the buffer, exactly the buffer's size), gives 0 at a line not yet ended and at the
// file's end, and reads the line whole, and the lines after it, once they are appended.
TEST(File, ReadEndedLineWaitsForTheLineEnd) {
  struct Step {
    const char* appended;
    const char* lines;  // the lines read after it, each followed by '|'; '*' marks a cut line
    const char* why;
  };
  const Step steps[] = {
      {"", "", "an empty file"},
      {"one\ntw", "one\n|", "a whole line, then the start of one"},
      {"o", "", "still no line end"},
      {"\n", "two\n|", "its line end"},
      {"abcdefg", "", "a line longer than the buffer, no line end"},
      {"h\nabcd", "abcd*|", "its line end: cut, its tail dropped"},
      {"\n48", "abcd|", "exactly the buffer's size, then the start of another"},
      {"0\n", "480\n|", "the rest of it"},
      {"", "", "the end"},
  };
  TempDir tmp;
  std::string path = tmp.file("growing.txt");
  writeFile(path, "");
  File f(path.c_str(), "r");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    FILE* out = std::fopen(path.c_str(), "a");
    ASSERT_NE(out, nullptr);
    std::fputs(s.appended, out);
    std::fclose(out);
    std::string got;
    char buf[5];
    bool cut = false;
    int n;
    while ((n = f.readEndedLine(buf, sizeof buf, &cut)) > 0) {
      EXPECT_EQ(n, (int)strlen(buf));
      got += std::string(buf) + (cut ? "*" : "") + "|";
    }
    EXPECT_EQ(got, s.lines);
    EXPECT_STREQ(buf, "");
  }
  File closed;
  char buf[5] = "x";
  EXPECT_EQ(closed.readEndedLine(buf, sizeof buf), 0);
}

// A header file read to its end by another reader (readLine, getLine, skipLine, a read of octets)
// carries the stream's end mark; a line appended afterwards is read by the very next
// readEndedLine, not taken for the end again.
TEST(File, ReadEndedLineReadsOnAfterAnotherReaderMetTheEnd) {
  struct Case {
    std::function<void(File&)> toTheEnd;
    const char* why;
  };
  const Case cases[] = {
      {[](File& f) { char b[16]; while (f.readLine(b, sizeof b) > 0) {} }, "readLine"},
      {[](File& f) { char b[4]; while (f.getLine(b, sizeof b) > 0) {} }, "getLine in pieces"},
      {[](File& f) { while (f.skipLine() && !f.endFile()) {} }, "skipLine"},
      {[](File& f) { char b[64]; while (f.read(b, sizeof b) > 0) {} }, "a read of octets"},
  };
  TempDir tmp;
  std::string path = tmp.file("growing.hdr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(writeFile(path, "one\ntwo\n"));
    File f(path.c_str(), "r");
    c.toTheEnd(f);
    ASSERT_TRUE(f.endFile());
    FILE* out = std::fopen(path.c_str(), "a");
    ASSERT_NE(out, nullptr);
    std::fputs("three\n", out);
    std::fclose(out);
    char buf[16];
    EXPECT_EQ(f.readEndedLine(buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "three\n");
    EXPECT_EQ(f.readEndedLine(buf, sizeof buf), 0);
  }
}

TEST(File, SkipLine) {
  TempDir tmp;
  std::string path = tmp.file("k.txt");
  writeFile(path, "first line\nsecond\n");
  File f(path.c_str(), "r");
  EXPECT_EQ(f.skipLine(), 1);
  char buf[20];
  EXPECT_EQ(f.getLine(buf, 20), 7);
  EXPECT_STREQ(buf, "second\n");
  EXPECT_EQ(f.skipLine(), 1) << "at the end of the file";
}

// Input that never brings a line end (a device such as /dev/zero, a binary file taken for text) ends
// every line reader after kMaxLineRun characters with one warning; they then answer as at the end
// of the file. Each reader runs in a child process that must come back.
TEST(File, LineReadersEndOnEndlessInput) {
  TempDir tmp;
  const std::string link = tmp.file("endless.txt");
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  struct Case {
    std::function<int(File&)> readAll;  // reads until the reader answers 0; the lines it took
    const char* why;
  };
  const Case cases[] = {
      {[](File& f) {
         char line[100];
         int n = 0;
         while (f.readLine(line, sizeof line) > 0) n++;
         return n;
       },
       "whole lines, the tail of each thrown away"},
      {[](File& f) {
         ZOL::String s(80);
         int n = 0;
         while (f.readLine(s) > 0) n++;
         return n;
       },
       "whole lines into a String"},
      {[](File& f) {
         char piece[5];
         int n = 0;
         while (f.getLine(piece, sizeof piece) > 0) n++;
         return n == File::kMaxLineRun / 4 ? 0 : 1;  // the pieces before the bound came back
       },
       "a line in pieces"},
      {[](File& f) {
         char piece[4];
         int n = 0;
         while (f.getLine(piece, sizeof piece) > 0) n++;
         return n == File::kMaxLineRun / 3 ? 0 : 1;
       },
       "pieces of 3, which do not divide the bound: the character after the last whole piece is no piece"},
      {[](File& f) { return f.skipLine() == 0 ? 0 : 1; }, "a line skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string err = tmp.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          File f(link.c_str(), "r");
          if (!f.isOpen()) return 9;
          int got = c.readAll(f);
          char line[8];
          // Read no further: every line reader now answers as at the end of the file.
          if (f.readLine(line, sizeof line) != 0 || f.getLine(line, sizeof line) != 0 || f.skipLine() != 0) return 8;
          return got;
        },
        err);
    EXPECT_EQ(answer, 0) << "-1: the reader did not come back";
    EXPECT_EQ(readFile(err), "File: " + link + ": no line end within 4194304 characters; read no further\n");
  }
}

// The bound counts characters without a line end: a line of exactly kMaxLineRun characters still
// reads (cut to the buffer), one more character ends the input.
TEST(File, ALineOfTheLimitStillReads) {
  struct Case {
    int length;
    const char* lines;  // the lines read, each followed by '|'; '*' marks a cut line
    bool warned;
    const char* why;
  };
  const Case cases[] = {
      {File::kMaxLineRun, "xxxxxxx*|next\n|", false, "a line of the limit, then another"},
      {File::kMaxLineRun + 1, "", true, "one character past the limit"},
      {File::kMaxLineRun - 1, "xxxxxxx*|next\n|", false, "one short of the limit"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = tmp.file("long.txt");
    ASSERT_TRUE(writeFile(path, std::string(size_t(c.length), 'x') + "\nnext\n"));
    File f(path.c_str(), "r");
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; pass++) {
      SCOPED_TRACE(pass == 0 ? "first reading" : "after a rewind");
      std::string got;
      char buf[8];
      bool cut = false;
      while (f.readLine(buf, sizeof buf, &cut) > 0) got += std::string(buf) + (cut ? "*" : "") + "|";
      EXPECT_EQ(got, c.lines);
      f.rewind();  // the file reads again from its start
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("no line end within") != std::string::npos, c.warned) << err;
  }
}

// After the stop, a seek starts reading again as a rewind does: the lines after the endless one read.
TEST(File, ASeekReadsAgainAfterTheStop) {
  TempDir tmp;
  std::string path = tmp.file("long.txt");
  ASSERT_TRUE(writeFile(path, std::string(size_t(File::kMaxLineRun) + 1, 'x') + "\nnext\nlast\n"));
  const int64_t next = int64_t(File::kMaxLineRun) + 2;
  struct Case {
    int64_t offset;
    int whence;
    const char* lines;  // the lines read after the seek, each followed by '|'
    const char* why;
  };
  const Case cases[] = {
      {next, SEEK_SET, "next\n|last\n|", "from the start of the file"},
      {-5, SEEK_END, "last\n|", "from its end"},
      {0, SEEK_SET, "", "to the start: the long line is read again, and stops the reading again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    File f(path.c_str(), "r");
    char buf[8];
    std::string err = ZOLTest::captureStderr([&] { EXPECT_EQ(f.readLine(buf, sizeof buf), 0); });
    EXPECT_NE(err.find("no line end within"), std::string::npos) << err;
    ASSERT_EQ(f.seek(c.offset, c.whence), 0);
    std::string got;
    err = ZOLTest::captureStderr([&] {
      while (f.readLine(buf, sizeof buf) > 0) got += std::string(buf) + "|";
    });
    EXPECT_TRUE(got == c.lines) << got.substr(0, 80);
    EXPECT_EQ(err.find("no line end within") != std::string::npos, !*c.lines) << err;
  }
}

// A file written over while it is open for reading: once the reader drops what its stream read
// ahead (forgetBuffered, keeping its position) or rewinds, it reads the octets the file holds now,
// wherever the stream's buffer lay; by bytes and by lines alike. A stream that has read, sought and
// read again knows where its buffer lies in the file, and would serve a seek into it from the
// buffer: the old octets.
TEST(File, ReadAfterTheFileWasWrittenOverGivesItsOctetsNow) {
  TempDir tmp;
  std::string path = tmp.file("over.txt");
  struct Case {
    bool rewinds;
    bool readFirst;  // a read before the seek
    int64_t at;      // where the reading goes on
    const char* why;
  };
  const Case cases[] = {
      {false, false, 17, "the read-ahead dropped, the position kept"},
      {true, false, 0, "rewound"},
      {false, true, 17, "the read-ahead dropped, the stream knowing where its buffer lies"},
      {true, true, 0, "rewound, the stream knowing where its buffer lies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(writeFile(path, std::string(100, 'a') + "\n"));
    File f(path.c_str(), "r");
    // A seek, then a read: the stream holds the file's start in its buffer.
    char buf[8] = {};
    if (c.readFirst) {
      ASSERT_EQ(3, f.read(buf, 3));
    }
    ASSERT_EQ(0, f.seek(12, SEEK_SET));
    ASSERT_EQ(5, f.read(buf, 5));
    EXPECT_STREQ("aaaaa", buf);
    FILE* over = std::fopen(path.c_str(), "r+");
    ASSERT_NE(nullptr, over);
    ASSERT_EQ(1u, std::fwrite(std::string(40, 'B').data(), 40, 1, over));
    ASSERT_EQ(0, std::fclose(over));
    EXPECT_EQ(1, c.rewinds ? f.rewind() : f.forgetBuffered());
    EXPECT_EQ(c.at, f.tell());
    ASSERT_EQ(5, f.read(buf, 5));
    EXPECT_STREQ("BBBBB", buf);
    char line[200];
    ASSERT_GT(f.readLine(line, sizeof line), 0);
    EXPECT_EQ(std::string(35 - size_t(c.at), 'B') + std::string(60, 'a') + "\n", line);
  }
  // Nothing to drop: nothing open, a file open for writing, a pipe, a standard stream.
  File closed;
  EXPECT_EQ(0, closed.forgetBuffered());
  File out(path.c_str(), "w");
  EXPECT_EQ(0, out.forgetBuffered());
  File pipe("|cat >/dev/null", "w");
  EXPECT_EQ(0, pipe.forgetBuffered());
  File in("-", "r");
  EXPECT_EQ(0, in.forgetBuffered());
}

TEST(File, PipesAreForWritingOnly) {
  TempDir tmp;
  std::string target = tmp.file("piped.txt");
  std::string name = "|cat > '" + target + "'";
  File p(name.c_str(), "w");
  ASSERT_TRUE(p.isOpen());
  EXPECT_TRUE(p.isPipe());
  EXPECT_EQ(p.printf("line %d\n", 1), 7);
  EXPECT_EQ(p.write("raw\n", 4), 4);
  unsigned char b[4];
  char line[8];
  EXPECT_EQ(p.read(b, 4), -1);
  EXPECT_EQ(p.getLine(line, 8), 0);
  EXPECT_EQ(p.skipLine(), 0);
  EXPECT_EQ(p.tell(), -1);
  EXPECT_EQ(p.seek(0, SEEK_SET), -1);
  EXPECT_FALSE(p.endFile());
  EXPECT_EQ(p.close(), 1) << "the command waited for, and it succeeded";
  EXPECT_EQ(readFile(target), "line 1\nraw\n");

  // The pipe mode: the whole name is the command.
  std::string target2 = tmp.file("piped2.txt");
  std::string cmd = "cat > '" + target2 + "'";
  ASSERT_EQ(p.open(cmd.c_str(), "pw"), 1);
  p.printf("via mode\n");
  EXPECT_EQ(p.close(), 1);
  EXPECT_EQ(readFile(target2), "via mode\n");
}

TEST(File, PipeForReadingStartsNoProcess) {
  TempDir tmp;
  struct Case {
    std::string name;
    const char* mode;
    const char* why;
  };
  std::string x = tmp.file("x");
  const Case cases[] = {
      {"|touch '" + x + "'", "r", "a '|' name read"},
      {"|touch '" + x + "'", "rb", "binary read"},
      {"touch '" + x + "'", "pr", "the pipe mode for reading"},
      {"|touch '" + x + "'", "pr", "both"},
      {"|", "w", "no command at all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    File f;
    EXPECT_EQ(f.open(c.name.c_str(), c.mode), 0);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.close(), 0);
  }
  usleep(100 * 1000);  // a wrongly started command would have had time to run
  EXPECT_FALSE(FileTool::exist(x.c_str()));
  File r(("|touch '" + x + "'").c_str(), File::READ);
  EXPECT_FALSE(r.isOpen());
  EXPECT_FALSE(FileTool::exist(x.c_str()));
}

TEST(File, FailedCommandOrWriteFailsTheClose) {
  File f("|exit 3", "w");
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.close(), 0) << "the command's failure is the file's failure";

  // The reader ends at once; writing on into the pipe must neither kill this program nor pass.
  File g("|true", "w");
  ASSERT_TRUE(g.isOpen());
  usleep(100 * 1000);
  std::string block(1 << 16, 'x');
  for (int i = 0; i < 16; i++) g.write(block.data(), (int)block.size());
  EXPECT_EQ(g.close(), 0);
}

TEST(File, FullDeviceFailsTheClose) {
  if (!FileTool::isDevice("/dev/full")) GTEST_SKIP() << "no /dev/full";
  File f("/dev/full", "w");
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.write("abc", 3), 3) << "buffered, the failure shows at the flush";
  EXPECT_EQ(f.close(), 0);

  File g("/dev/full", "w");
  std::string block(1 << 16, 'x');
  g.write(block.data(), (int)block.size());  // fails on the way
  EXPECT_EQ(g.close(), 0);
}

TEST(File, StandardStreams) {
  File in("-", "r");
  ASSERT_TRUE(in.isOpen());
  EXPECT_EQ(in.getFP(), stdin);
  EXPECT_TRUE(in.isStdio());
  EXPECT_FALSE(in.endFile());
  EXPECT_EQ(in.close(), 1);
  EXPECT_EQ(in.getFP(), stdin) << "a closed standard stream keeps its stream";

  File out("STD", "w");
  ASSERT_TRUE(out.isOpen());
  EXPECT_EQ(out.getFP(), stdout);
  testing::internal::CaptureStdout();
  out.printf("to stdout %d\n", 1);
  EXPECT_EQ(out.close(), 1);
  printf("still usable\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 1\nstill usable\n");

  File pipeMode("stdn", "pw");
  EXPECT_TRUE(pipeMode.isOpen()) << "a standard-stream name wins over the pipe mode";
  EXPECT_FALSE(pipeMode.isPipe());
  EXPECT_EQ(pipeMode.getFP(), stdout);
}

TEST(File, ReopeningClosesWhatItHeld) {
  TempDir tmp;
  std::string a = tmp.file("a.txt"), b = tmp.file("b.txt");
  File f(a.c_str(), "w");
  f.printf("kept");
  ASSERT_EQ(f.open(b.c_str(), "w"), 1);
  EXPECT_EQ(readFile(a), "kept") << "the first file was flushed and closed";
  f.printf("second");
  f.close();
  EXPECT_EQ(readFile(b), "second");
}

TEST(File, WritingCreatesParentDirectories) {
  TempDir tmp;
  std::string path = tmp.file("one/two/three.txt");
  File f(path.c_str(), "w");
  ASSERT_TRUE(f.isOpen());
  f.printf("x");
  EXPECT_EQ(f.close(), 1);
  EXPECT_TRUE(FileTool::isDir(tmp.file("one/two").c_str()));
  EXPECT_EQ(readFile(path), "x");
  File r(tmp.file("new/dir/file.txt").c_str(), "r");
  EXPECT_FALSE(r.isOpen());
  EXPECT_FALSE(FileTool::exist(tmp.file("new").c_str())) << "reading creates nothing";
}

TEST(File, TildeExpandsToTheHomeDirectory) {
  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string home = pw->pw_dir;
  std::string top = "zoltest_frame_" + std::to_string(getpid());
  std::string name = "~/" + top + "/a/b.txt";
  File f(name.c_str(), "w");
  ASSERT_TRUE(f.isOpen());
  f.printf("home");
  EXPECT_EQ(f.close(), 1);
  EXPECT_EQ(readFile(home + "/" + top + "/a/b.txt"), "home");
  File r(name.c_str(), "r");
  char buf[8];
  EXPECT_EQ(r.getLine(buf, 8), 4);
  r.close();
  EXPECT_EQ(FileTool::remove(name.c_str()), 0);
  rmdir((home + "/" + top + "/a").c_str());
  rmdir((home + "/" + top).c_str());
  EXPECT_FALSE(FileTool::exist(("~/" + top).c_str()));
}

TEST(File, ReadIntoABuffer) {
  TempDir tmp;
  std::string path = tmp.file("buf.bin");
  std::string bytes;
  for (int i = 0; i < 300; i++) bytes += (char)i;
  writeFile(path, bytes);
  File f(path.c_str(), "r");
  Buffer b(100);
  b.add("hd", 2);
  EXPECT_EQ(f.read(b), 100) << "fills the free space after the held bytes";
  EXPECT_EQ(b.get(2), 0);
  EXPECT_EQ(b.get(99), 97);
  EXPECT_EQ(f.read(b), 100) << "full: nothing more";
  EXPECT_EQ(f.read(b, 250), 250);
  EXPECT_EQ(b.get(100), 98);
  EXPECT_EQ(b.get(249), (unsigned char)247);
  EXPECT_GE(b.getMax(), 250);
  EXPECT_EQ(f.read(b, 1000), 302) << "the file ends first";
}

// Offsets and sizes past 2 GiB, on a sparse file.
TEST(File, LargeFileOffsets) {
  TempDir tmp;
  std::string path = tmp.file("big.bin");
  int status = -1;
  ZOLTest::runCapture("truncate -s 3G '" + path + "'", &status);
  if (status != 0) GTEST_SKIP() << "no sparse 3 GiB file here";
  const int64_t size = 3LL << 30;
  EXPECT_EQ(FileTool::getSize(path.c_str()), size);
  const int64_t at = (5LL << 29) + 7;  // 2.5 GiB and a bit
  {
    File f(path.c_str(), "r+");
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(f.seek(at, SEEK_SET), 0);
    EXPECT_EQ(f.tell(), at);
    EXPECT_EQ(f.bytesLeft(), size - at);
    EXPECT_EQ(f.write("ZOL", 3), 3);
    EXPECT_EQ(f.tell(), at + 3);
    EXPECT_EQ(f.seek(-4, SEEK_END), 0);
    EXPECT_EQ(f.tell(), size - 4);
    EXPECT_EQ(f.close(), 1);
  }
  std::string cmd = std::string(ZOLTest::kPython) + " -c \"f=open('" + path + "','rb'); f.seek(" +
                    std::to_string(at) + "); print(f.read(3).decode())\"";
  EXPECT_EQ(ZOLTest::runCapture(cmd, &status), "ZOL\n");
  File r(path.c_str(), "r");
  EXPECT_EQ(r.seek(at, SEEK_SET), 0);
  char buf[4] = {0};
  EXPECT_EQ(r.read(buf, 3), 3);
  EXPECT_STREQ(buf, "ZOL");
}

// A reader that goes through its file more than once takes a regular file only: a FIFO (whose open
// would wait for a writer), a socket and a device are refused at once and told apart from the other
// refusals, which keep the system's reason.
TEST(File, OpenRegularTakesRegularFilesOnly) {
  TempDir tmp;
  writeFile(tmp.file("plain"), "one\ntwo\n");
  ASSERT_EQ(mkfifo(tmp.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", tmp.file("device").c_str()), 0);
  ASSERT_EQ(symlink(tmp.file("plain").c_str(), tmp.file("link").c_str()), 0);
  ASSERT_EQ(mkdir(tmp.file("folder").c_str(), 0755), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string sockPath = tmp.file("socket");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    std::string name;
    bool opens;
    bool notRegular;
    const char* failure;  // openFailure after a refusal
    const char* why;
  };
  const Case cases[] = {
      {tmp.file("plain"), true, false, nullptr, "a regular file"},
      {tmp.file("link"), true, false, nullptr, "a link to one"},
      {tmp.file("fifo"), false, true, "not a regular file", "a FIFO without a writer, refused without waiting"},
      {tmp.file("device"), false, true, "not a regular file", "a device"},
      {sockPath, false, true, "not a regular file", "a socket, which does not open at all"},
      {tmp.file("folder"), false, false, "Is a directory", "a folder keeps the system's reason"},
      {tmp.file("none"), false, false, "No such file or directory", "nothing there"},
      {"-", false, false, "not readable", "standard input is read once"},
      {"|echo hi", false, false, "not readable", "no command starts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // In a child, bounded: an open that waited on the FIFO would otherwise hang the suite.
    int answer = ZOLTest::runToEnd(
        [&] {
          File f;
          errno = 0;
          int opened = f.openRegular(c.name.c_str());
          int err = errno;
          if (opened != (c.opens ? 1 : 0) || f.isOpen() != c.opens || f.notRegular() != c.notRegular) return 1;
          if (c.opens) {
            char line[8];
            return f.readLine(line, sizeof line) == 4 && std::strcmp(line, "one\n") == 0 && f.seek(0, SEEK_SET) == 0 &&
                           f.readLine(line, sizeof line) == 4
                       ? 0
                       : 2;
          }
          return std::strcmp(f.openFailure(err), c.failure) == 0 ? 0 : 3;
        },
        tmp.file("err.txt"));
    EXPECT_EQ(answer, 0) << "1: the open's answer, 2: the file's lines, 3: the reason";
  }
  close(sock);
  // A refusal is forgotten by the next open.
  File f;
  EXPECT_EQ(f.openRegular(tmp.file("device").c_str()), 0);
  EXPECT_TRUE(f.notRegular());
  EXPECT_EQ(f.openRegular(tmp.file("plain").c_str()), 1);
  EXPECT_FALSE(f.notRegular());
}

namespace {

// Descriptor 0 of a child made the input named: "pipe" a pipe that holds `text`, its writing end
// closed; else the path opened. False when it cannot be.
bool inputOnDescriptor0(const std::string& input, const std::string& text) {
  int fd = -1;
  if (input == "pipe") {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], text.data(), text.size()) != ssize_t(text.size())) return false;
    close(ends[1]);
    fd = ends[0];
  } else {
    fd = open(input.c_str(), O_RDONLY);
  }
  if (fd < 0 || dup2(fd, 0) != 0) return false;
  close(fd);
  return true;
}

}  // namespace

// Standard input for a reader that goes back in it: redirected from a regular file, read from where
// it stands (12 octets in) and repositioned like a file; through a pipe, copied whole so that a
// rewind reads it again; a device refused for its type. Each in a child whose descriptor 0 is the
// input, as a shell leaves it.
TEST(File, OpenInputToRereadGoesBackInAnyInput) {
  TempDir tmp;
  const std::string text = "skipped-12o\nfirst\nsecond\n";
  writeFile(tmp.file("in.txt"), text);
  struct Case {
    const char* input;  // "file", "pipe" or a device
    int opens;
    const char* lines;  // read, rewound, read again
    const char* why;
  };
  const Case cases[] = {
      {"file", 1, "first\n|second\n|skipped-12o\n|first\n|second\n|", "a file, 12 octets read before"},
      {"pipe", 1, "skipped-12o\n|first\n|second\n|skipped-12o\n|first\n|second\n|", "a pipe"},
      {"/dev/zero", 0, "", "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string result = tmp.file("result.txt");
    writeFile(result, "");
    int answer = ZOLTest::runToEnd(
        [&] {
          if (!inputOnDescriptor0(std::string(c.input) == "file" ? tmp.file("in.txt") : c.input, text)) return 20;
          if (std::string(c.input) == "file") {
            char skip[12];
            if (fread(skip, 1, sizeof skip, stdin) != sizeof skip) return 21;
          }
          File f;
          int opened = f.openInputToReread();
          if (opened != c.opens || f.isOpen() != (c.opens == 1)) return 22;
          if (!opened) return f.notRegular() ? 0 : 23;
          std::string got;
          char buf[32];
          while (f.readLine(buf, sizeof buf) > 0) got += std::string(buf) + "|";
          f.rewind();
          while (f.readLine(buf, sizeof buf) > 0) got += std::string(buf) + "|";
          return writeFile(result, got) ? 0 : 24;
        },
        tmp.file("err.txt"));
    EXPECT_EQ(answer, 0) << "20: the input, 21: the octets read before, 22: the answer, 23: the refusal";
    EXPECT_EQ(readFile(result), c.lines);
  }
}

// Standard input that cannot be read again is refused with what it is and why: a folder with the
// system's reason; piped input whose copy cannot be made in the temporary folder (TMPDIR naming
// nothing, or a file), or cannot be written there (a file size limit), with the folder and the
// reason. A TMPDIR set empty is no folder named, and the copy goes to /tmp.
TEST(File, OpenInputToRereadSaysWhatItRefusesAndWhy) {
  TempDir tmp;
  const std::string text = "first\nsecond\n";
  writeFile(tmp.file("in.txt"), text);
  struct Case {
    std::string input;   // "pipe" or a path opened as descriptor 0
    const char* tmpdir;  // TMPDIR in the child; unset when null
    long sizeLimit;      // the largest file the child may write; none when 0
    std::string said;    // the lines read, or openFailure after the refusal
    bool notRegular;
    const char* why;
  };
  const std::string none = tmp.file("none"), plain = tmp.file("in.txt");
  const Case cases[] = {
      {tmp.path(), nullptr, 0, "Is a directory", false, "a folder"},
      {"/dev/null", nullptr, 0, "not a regular file", true, "a device"},
      {"pipe", none.c_str(), 0,
       "no copy of it can be made in the temporary folder " + none + " (TMPDIR): No such file or directory", false,
       "TMPDIR names nothing"},
      {"pipe", plain.c_str(), 0,
       "no copy of it can be made in the temporary folder " + plain + " (TMPDIR): Not a directory", false,
       "TMPDIR names a file"},
      {"pipe", tmp.path().c_str(), 4,
       "its copy in the temporary folder " + tmp.path() + " (TMPDIR) cannot be written: File too large", false,
       "the copy stopped by a file size limit"},
      {"pipe", "", 0, "first\n|second\n|", false, "TMPDIR empty: /tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string result = tmp.file("result.txt");
    writeFile(result, "");
    int answer = ZOLTest::runToEnd(
        [&] {
          if (!inputOnDescriptor0(c.input, text)) return 20;
          if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
          else
            unsetenv("TMPDIR");
          if (c.sizeLimit > 0) {
            struct rlimit limit = {rlim_t(c.sizeLimit), RLIM_INFINITY};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 21;
          }
          File f;
          errno = 0;
          int opened = f.openInputToReread();
          int err = errno;
          struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
          if (c.sizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &unlimited) != 0) return 21;
          if (f.isOpen() != (opened == 1) || f.notRegular() != c.notRegular) return 22;
          std::string got;
          char buf[32];
          while (opened && f.readLine(buf, sizeof buf) > 0) got += std::string(buf) + "|";
          if (!opened) got = f.openFailure(err);
          return writeFile(result, got) ? 0 : 24;
        },
        tmp.file("err.txt"));
    EXPECT_EQ(answer, 0) << "20: the input, 21: the size limit, 22: the answer or the refusal's kind";
    EXPECT_EQ(readFile(result), c.said);
  }
}

// The copy of piped input is made in the folder TMPDIR names, and in /tmp when TMPDIR is unset or
// set empty: an empty value names no folder (taken as one, the copy would go to the root,
// "/zol-input-..."). The copy is unnamed at once; the system still tells where it lies through
// the descriptor's link in /proc ("/tmp/zol-input-Ab12Cd (deleted)").
TEST(File, OpenInputToRereadCopiesIntoTheFolderTmpdirNames) {
  if (access("/proc/self/fd", R_OK) != 0) GTEST_SKIP() << "no /proc/self/fd to tell where a file lies";
  TempDir tmp;
  struct Case {
    const char* tmpdir;  // TMPDIR in the child; unset when null
    std::string folder;  // where the copy lies
    const char* why;
  };
  const Case cases[] = {
      {tmp.path().c_str(), tmp.path(), "TMPDIR names a folder"},
      {nullptr, "/tmp", "TMPDIR unset"},
      {"", "/tmp", "TMPDIR set empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string result = tmp.file("result.txt");
    writeFile(result, "");
    int answer = ZOLTest::runToEnd(
        [&] {
          if (!inputOnDescriptor0("pipe", "first\n")) return 20;
          if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
          else
            unsetenv("TMPDIR");
          File f;
          if (f.openInputToReread() != 1) return 21;
          char link[4096];
          const std::string fd = "/proc/self/fd/" + std::to_string(fileno(f.getFP()));
          ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
          if (n <= 0) return 22;
          return writeFile(result, std::string(link, size_t(n))) ? 0 : 23;
        },
        tmp.file("err.txt"));
    ASSERT_EQ(answer, 0) << "20: the input, 21: the open, 22: the descriptor's link";
    const std::string where = readFile(result);
    EXPECT_EQ(where.rfind(c.folder + "/zol-input-", 0), 0u) << where;
    EXPECT_NE(where.find(" (deleted)"), std::string::npos) << where;
  }
}

// Why an open failed is said for that open alone: after piped input whose copy could not be made
// (TMPDIR naming a file, "Not a directory"), the next open of a name that is not there gives the
// system's reason for it, by File::open and by openRegular, not the temporary folder's of before;
// and a folder on standard input then gives its own.
TEST(File, TheReasonOfAFailedCopyIsNotKeptForTheNextOpen) {
  TempDir tmp;
  writeFile(tmp.file("plain"), "x\n");
  const std::string missing = tmp.file("missing");
  const std::string copyFailure =
      "no copy of it can be made in the temporary folder " + tmp.file("plain") + " (TMPDIR): Not a directory";
  struct Case {
    const char* next;  // the open after the failed copy
    const char* said;
  };
  const Case cases[] = {
      {"open", "No such file or directory"},
      {"openRegular", "No such file or directory"},
      {"folder on standard input", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    const std::string result = tmp.file("result.txt");
    writeFile(result, "");
    int answer = ZOLTest::runToEnd(
        [&] {
          if (!inputOnDescriptor0("pipe", "first\n")) return 20;
          setenv("TMPDIR", tmp.file("plain").c_str(), 1);
          File f;
          errno = 0;
          if (f.openInputToReread() != 0) return 21;
          std::string said = f.openFailure(errno);
          said += "|";
          errno = 0;
          int opened = 1;
          if (std::string(c.next) == "open") {
            opened = f.open(missing.c_str(), "r");
          } else if (std::string(c.next) == "openRegular") {
            opened = f.openRegular(missing.c_str());
          } else {
            if (!inputOnDescriptor0(tmp.path(), "")) return 20;
            opened = f.openInputToReread();
          }
          int err = errno;
          if (opened != 0) return 22;
          said += f.openFailure(err);
          return writeFile(result, said) ? 0 : 23;
        },
        tmp.file("err.txt"));
    ASSERT_EQ(answer, 0) << "20: the input, 21: the copy made, 22: the next open";
    EXPECT_EQ(readFile(result), copyFailure + "|" + c.said);
  }
}
