// zlib stream wrapper: concatenated streams, the buffer form, deflate output checked by Python's zlib,
// and streams that can never progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Buffer.h"
#include "image/Zlib.h"
#include "support/TestSupport.h"

using ZOL::Zlib;

namespace {

// Runs a Python oracle script and answers its standard output.
std::string python(const ZOLTest::TempDir& dir, const std::string& code) {
  std::string script = dir.file("oracle.py");
  ZOLTest::writeFile(script, code);
  int status = -1;
  std::string out = ZOLTest::runCapture(std::string(ZOLTest::kPython) + " " + script, &status);
  EXPECT_EQ(status, 0) << code;
  return out;
}

std::vector<unsigned char> bytesOf(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// Two complete zlib streams back to back, made by Python's zlib.
std::vector<unsigned char> twoStreams(const ZOLTest::TempDir& dir) {
  python(dir, "import zlib\nopen('" + dir.file("two.z") +
                  "','wb').write(zlib.compress(b'first payload;')+zlib.compress(b'second payload'))\n");
  return bytesOf(ZOLTest::readFile(dir.file("two.z")));
}

}  // namespace

TEST(Zlib, RepeatedDecompReadsConcatenatedStreams) {
  ZOLTest::TempDir dir;
  std::vector<unsigned char> in = twoStreams(dir);
  ASSERT_FALSE(in.empty());
  Zlib z;
  std::string got;
  unsigned char out[64];
  int offset = 0, ends = 0;
  for (int call = 0; call < 10 && offset < int(in.size()); call++) {
    z.set(in.data() + offset, int(in.size()) - offset, out, sizeof out);
    int st = z.decomp();
    ASSERT_FALSE(z.isError()) << "status " << st;
    if (st == Zlib::STREAM_END) ends++;
    got.append(reinterpret_cast<char*>(out), sizeof out - z.getAvailOut());
    offset = int(in.size()) - z.getAvailIn();
  }
  EXPECT_EQ(got, "first payload;second payload");
  EXPECT_EQ(ends, 2);
  z.finish();
}

TEST(Zlib, BufferFormMovesBothIndexes) {
  ZOLTest::TempDir dir;
  std::vector<unsigned char> bytes = twoStreams(dir);
  ZOL::Buffer in, out(100);
  in.add(bytes.data(), int(bytes.size()));
  Zlib z;
  // Output goes to the space from the output's read index on: the consumer moves the index on.
  for (int call = 0; call < 10 && in.getLeft() > 0; call++) {
    ASSERT_GE(z.decomp(in, out), 0);
    out.setIndex(out.getSize());
  }
  EXPECT_EQ(in.getIndex(), int(bytes.size()));
  ASSERT_EQ(out.getSize(), 28);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), 28), "first payload;second payload");
}

TEST(Zlib, DeflateStreamIsReadByPythonZlib) {
  ZOLTest::TempDir dir;
  std::string text;
  for (int i = 0; i < 500; i++) text += "row " + std::to_string(i % 37) + ";";
  std::vector<unsigned char> in = bytesOf(text), out(text.size() + 100);
  Zlib z(0);
  z.set(in.data(), int(in.size()), out.data(), int(out.size()));
  ASSERT_EQ(z.comp(Zlib::FINISH), Zlib::STREAM_END);
  std::string stream(reinterpret_cast<char*>(out.data()), size_t(z.getTotalOut()));
  z.finish();
  ASSERT_TRUE(ZOLTest::writeFile(dir.file("s.z"), stream));
  std::string back = python(dir, "import zlib,sys\nsys.stdout.write(zlib.decompress(open('" + dir.file("s.z") +
                                      "','rb').read()).decode())\n");
  EXPECT_EQ(back, text);
}

TEST(Zlib, WrongDirectionAnswersMinusOne) {
  Zlib inflater(1), deflater(0);
  EXPECT_EQ(inflater.comp(Zlib::FINISH), -1);
  EXPECT_EQ(deflater.decomp(), -1);
  ZOL::Buffer a, b;
  EXPECT_EQ(deflater.decomp(a, b), -1);
}

// A stream that needs a preset dictionary, or corrupt bytes, can never progress: the status must
// be an error so that a caller's loop ends.
TEST(Zlib, StreamsThatCannotProgressAreErrors) {
  ZOLTest::TempDir dir;
  python(dir, "import zlib\nc=zlib.compressobj(zdict=b'dictionary words')\nopen('" + dir.file("dict.z") +
                  "','wb').write(c.compress(b'dictionary words again')+c.flush())\n");
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {ZOLTest::readFile(dir.file("dict.z")), "preset dictionary requested"},
      {std::string("\x78\x9c\xff\xff\xff\xff\xff\xff", 8), "corrupt deflate data"},
      {std::string("garbage!", 8), "not a zlib header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<unsigned char> in = bytesOf(c.bytes);
    unsigned char out[64];
    Zlib z;
    int calls = 0;
    while (calls < 100) {
      calls++;
      z.set(in.data(), int(in.size()), out, sizeof out);
      z.decomp();
      if (z.isError()) break;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(z.getStatus(), Z_DATA_ERROR);
    testing::internal::CaptureStdout();
    z.print();
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line.rfind("Decomp DATA ERR = ", 0), 0u) << line;
  }
}

// A stream is over only at its end mark, past the Adler-32 check value: a stream whose deflate data
// gave every byte but whose check value is wrong or missing is still a stream in progress or a
// failure, never a finished one. Python's zlib makes the streams and says what each one is.
TEST(Zlib, AStreamEndsOnlyAfterItsCheckValue) {
  ZOLTest::TempDir dir;
  python(dir, "import zlib\nopen('" + dir.file("one.z") + "','wb').write(zlib.compress(b'payload of one stream'))\n");
  const std::string whole = ZOLTest::readFile(dir.file("one.z"));
  ASSERT_GT(whole.size(), 8u);
  std::string badCheck = whole;
  badCheck.back() = char(badCheck.back() ^ 0x40);
  struct Case {
    std::string bytes;
    int status;
    bool inStream;
    const char* message;
    const char* python;  // Python's zlib on the same bytes
    const char* why;
  };
  const Case cases[] = {
      {whole, Zlib::STREAM_END, false, "", "end", "a whole stream"},
      {badCheck, Z_DATA_ERROR, true, "incorrect data check", "Error -3 while decompressing data: incorrect data check",
       "the check value does not match"},
      {whole.substr(0, whole.size() - 4), Zlib::OK, true, "", "cut", "the check value missing"},
      {whole.substr(0, whole.size() - 1), Zlib::OK, true, "", "cut", "the last octet of the check value missing"},
      {"", Z_BUF_ERROR, false, "", "cut", "nothing yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ZOLTest::writeFile(dir.file("case.z"), c.bytes);
    EXPECT_EQ(python(dir, "import zlib\nz = zlib.decompressobj()\n"
                          "try:\n  out = z.decompress(open('" + dir.file("case.z") + "','rb').read())\n"
                          "  print('end' if z.eof else 'cut')\n"
                          "except zlib.error as e: print(e)\n"),
              std::string(c.python) + "\n");
    std::vector<unsigned char> in = bytesOf(c.bytes);
    unsigned char out[64];
    Zlib z;
    EXPECT_FALSE(z.inStream());
    z.set(in.data(), int(in.size()), out, sizeof out);
    EXPECT_EQ(z.decomp(), c.status);
    EXPECT_EQ(z.inStream(), c.inStream);
    EXPECT_STREQ(z.getMessage(), c.message);
    if (c.status == Zlib::OK) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out - z.getAvailOut()), "payload of one stream")
          << "every byte came before the check value";
      z.set(nullptr, 0, out, sizeof out);
      EXPECT_EQ(z.decomp(), Z_BUF_ERROR) << "no input: the stream cannot go on";
      EXPECT_TRUE(z.inStream());
    }
    z.init();
    EXPECT_FALSE(z.inStream()) << "a stream started afresh";
  }
}

TEST(Zlib, PrintNamesTheStatus) {
  std::vector<unsigned char> data(100, 'a'), out(200);
  struct Case {
    int type;
    int flush;  // -1: no call
    const char* expected;
  };
  const Case cases[] = {
      {1, -1, "Decomp OK = 0 0 = 0 0\n"},
      {1, 0, "Decomp BUF ERR = 0 0 = 200 0\n"},  // inflate without input cannot progress
  };
  for (const auto& c : cases) {
    Zlib z(c.type);
    if (c.flush >= 0) {
      z.set(nullptr, 0, out.data(), int(out.size()));
      z.decomp();
    }
    testing::internal::CaptureStdout();
    z.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
  Zlib d(0);
  d.set(data.data(), int(data.size()), out.data(), int(out.size()));
  d.comp(Zlib::FINISH);
  testing::internal::CaptureStdout();
  d.print();
  std::string line = testing::internal::GetCapturedStdout();
  char expected[80];
  snprintf(expected, sizeof expected, "Comp END = 0 100 = %d %ld\n", 200 - int(d.getTotalOut()), d.getTotalOut());
  EXPECT_EQ(line, expected);
}

// Every init ends the previous stream first; the sanitizer build's leak check holds this.
TEST(Zlib, ReinitialisingDoesNotLeak) {
  for (int type : {0, 1}) {
    Zlib z(type);
    for (int i = 0; i < 50; i++) EXPECT_EQ(z.init(), 1);
  }
}
