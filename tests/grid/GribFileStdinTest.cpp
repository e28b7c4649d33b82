// The GRIB reader on standard input ("-"), redirected from a file or fed through a pipe: every
// message is read, from the first octet on, in every framing and edition; a device in its place is
// refused with a warning. Each case runs in a child process whose file descriptor 0 is the file or
// the pipe's read end, as a shell leaves it for "prog - < file" and "cat file | prog -".
#include "grid/GribFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

std::vector<uint32_t> counts(int base) {
  std::vector<uint32_t> v;
  for (int i = 1; i <= 6; i++) v.push_back(uint32_t(base + i));
  return v;
}

// An edition 2 message of the values base+1 .. base+6, made `octets` long by a local section (0:
// as short as it comes).
std::string edition2(int base, size_t octets = 0) {
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255),
                          ds(bits(counts(base), 8))};
  const size_t plain = grib2(s).size();
  if (octets > plain + 5) s.insert(s.begin() + 1, section(2, Bytes(octets - plain - 5, 0x55)));
  return text(grib2(s));
}

std::string edition1(int base) { return text(grib1({pds1(0, 128), gds1(0, 3, 2), bds1(counts(base), 8)})); }

// Every field, one line each: its edition, size, first values and the sum of its values; the line
// "end" after the last.
std::string fieldsOf(GribFile& gf, bool peekFirst) {
  std::ostringstream out;
  Grid g;
  while ((!peekFirst || gf.peek(g)) && gf.read(g)) {
    double sum = 0;
    for (int y = 0; y < g.getNy(); y++)
      for (int x = 0; x < g.getNx(); x++) sum += g.getValue(x, y);
    out << "edition " << g.getVersion() << ", " << g.getNx() << " x " << g.getNy() << ": " << g.getValue(0, 0)
        << ' ' << g.getValue(1, 0) << " ... sum " << sum << '\n';
  }
  out << "end\n";
  return out.str();
}

enum class Input { FILE, PIPE };

// Runs reader(gf) in a child whose standard input is the file at path, or a pipe that a grandchild
// fills with the file's bytes; what it answers is written to the file `result`, after what
// before() answers, run on standard input before the reader opens it. The child's answer: 0 when
// the reader opened, 1 when not, -1 when the child did not end (an alarm after a minute).
int runOnStdin(const std::string& path, Input input, const std::string& result, const std::string& err,
               const std::function<std::string(GribFile&)>& reader,
               const std::function<std::string()>& before = [] { return std::string(); }) {
  return ZOLTest::runToEnd(
      [&] {
        int fd = -1;
        if (input == Input::FILE) {
          fd = ::open(path.c_str(), O_RDONLY);
        } else {
          int ends[2];
          if (::pipe(ends) != 0) return 2;
          pid_t writer = ::fork();
          if (writer == 0) {
            ::close(ends[0]);
            const std::string bytes = ZOLTest::readFile(path);
            size_t done = 0;
            while (done < bytes.size()) {
              ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
              if (n <= 0) _exit(1);
              done += size_t(n);
            }
            _exit(0);
          }
          ::close(ends[1]);
          fd = ends[0];
        }
        if (fd < 0 || ::dup2(fd, 0) != 0) return 2;
        ::close(fd);
        std::clearerr(stdin);
        const std::string first = before();
        GribFile gf;
        if (!gf.open("-")) return 1;
        ZOLTest::writeFile(result, first + reader(gf));
        return 0;
      },
      err);
}

}  // namespace

// Standard input redirected from a file and fed through a pipe gives every message, the first
// included, as the file read by name gives them: raw messages of editions 0, 1 and 2 (one longer
// than a pipe holds at once), "** " bulletins and SOH CR CR LF bulletins; each field read alone or
// peeked first, and all of them again after rewind().
TEST(GribFileStdin, EveryMessageIsReadFromAFileOrAPipe) {
  ZOLTest::TempDir dir;
  const std::string big = edition2(40, 200000);
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {edition2(10) + edition1(20) + text(grib0(7)) + big, "raw messages of editions 2, 1, 0 and 2"},
      {text(grib0(7)) + edition1(20), "edition 0 first"},
      {edition1(20) + edition2(10), "edition 1 first"},
      {"** YTTA98 KWBC 081200 ***\n" + edition2(10) + "\n** YTTA99 KWBC 081200 ***\n" + edition1(20) + "\n",
       "\"** \" bulletins"},
      {std::string("\x01\r\r\n", 4) + "123\r\r\nHTRA98 KWBC 081200\r\r\n" + edition2(10) + "\r\r\n\x03" +
           std::string("\x01\r\r\n", 4) + "124\r\r\nHTRB98 KWBC 081200\r\r\n" + edition1(20) + "\r\r\n\x03",
       "SOH CR CR LF bulletins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir.file("in.grb");
    ASSERT_TRUE(ZOLTest::writeFile(path, c.bytes));
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
      GribFile byName(path.c_str());
      const std::string want = fieldsOf(byName, peekFirst);
      ASSERT_GE(std::count(want.begin(), want.end(), '\n'), 3) << "two fields or more";
      for (Input input : {Input::FILE, Input::PIPE}) {
        SCOPED_TRACE(input == Input::FILE ? "redirected from the file" : "through a pipe");
        const std::string result = dir.file("result.txt"), err = dir.file("err.txt");
        ZOLTest::writeFile(result, "");
        int answer = runOnStdin(path, input, result, err, [&](GribFile& gf) {
          std::string first = fieldsOf(gf, peekFirst);
          gf.rewind();
          return first + fieldsOf(gf, peekFirst);
        });
        EXPECT_EQ(0, answer) << ZOLTest::readFile(err);
        EXPECT_EQ(want + want, ZOLTest::readFile(result)) << ZOLTest::readFile(err);
      }
    }
  }
}

// The framing check by name on standard input redirected from a file answers the file's framing
// and leaves its octets to the reader; on a pipe, whose octets cannot be put back, it answers no
// framing without reading any. Either way the reader opened afterwards reads every message.
TEST(GribFileStdin, FramingCheckLeavesTheOctetsToTheReader) {
  ZOLTest::TempDir dir;
  const std::string path = dir.file("in.grb");
  ASSERT_TRUE(ZOLTest::writeFile(path, "** YTTA98 KWBC 081200 ***\n" + edition2(10) + "\n** YTTA99 KWBC 081200 ***\n" +
                                           edition2(20) + "\n"));
  GribFile byName(path.c_str());
  const std::string want = fieldsOf(byName, false);
  struct Case {
    Input input;
    int framing;
    const char* why;
  };
  const Case cases[] = {{Input::FILE, 1, "redirected from the file"}, {Input::PIPE, 0, "through a pipe"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string result = dir.file("result.txt"), err = dir.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          int fd = ::open(path.c_str(), O_RDONLY);
          if (c.input == Input::PIPE) {
            int ends[2];
            if (::pipe(ends) != 0) return 2;
            const std::string bytes = ZOLTest::readFile(path);
            // Small enough for the pipe to hold it whole.
            if (::write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return 2;
            ::close(ends[1]);
            ::close(fd);
            fd = ends[0];
          }
          if (fd < 0 || ::dup2(fd, 0) != 0) return 2;
          ::close(fd);
          std::clearerr(stdin);
          int framing = GribFile::checkType("-");
          GribFile gf;
          if (!gf.open("-")) return 1;
          ZOLTest::writeFile(result, std::to_string(framing) + "\n" + fieldsOf(gf, false));
          return 0;
        },
        err);
    EXPECT_EQ(0, answer) << ZOLTest::readFile(err);
    EXPECT_EQ(std::to_string(c.framing) + "\n" + want, ZOLTest::readFile(result)) << ZOLTest::readFile(err);
  }
}

// Standard input is read from where it stands, not from its start: octets a program took before
// (through the stream of standard input or its descriptor) are not read again, and the framing
// check by name takes none of them away. Two raw edition 2 messages, the first 775 octets long;
// redirected from the file and through a pipe, on whose input the check reads nothing.
TEST(GribFileStdin, ReaderBeginsWhereStandardInputStands) {
  ZOLTest::TempDir dir;
  const std::string first = edition2(10, 775), second = edition2(20);
  ASSERT_EQ(775u, first.size());
  const std::string path = dir.file("in.grb"), rest = dir.file("rest.grb");
  ASSERT_TRUE(ZOLTest::writeFile(path, first + second));
  ASSERT_TRUE(ZOLTest::writeFile(rest, second));
  GribFile whole(path.c_str()), secondOnly(rest.c_str());
  const std::string both = fieldsOf(whole, false), last = fieldsOf(secondOnly, false);
  enum class Taken { NONE, STREAM, DESCRIPTOR };
  struct Case {
    Input input;
    Taken taken;    // how the first message was taken before the reader opened
    bool checked;   // the framing check by name first
    int framing;    // what it answers
    const std::string& fields;
    const char* why;
  };
  const Case cases[] = {
      {Input::FILE, Taken::NONE, true, 4, both, "the check puts its octets back"},
      {Input::FILE, Taken::STREAM, false, 0, last, "775 octets taken through the stream"},
      {Input::FILE, Taken::STREAM, true, 4, last, "775 octets taken, then the check"},
      {Input::FILE, Taken::DESCRIPTOR, true, 4, last, "775 octets taken through the descriptor, then the check"},
      {Input::PIPE, Taken::NONE, true, 0, both, "a pipe: the check reads nothing"},
      {Input::PIPE, Taken::STREAM, true, 0, last, "a pipe, 775 octets taken through the stream"},
      {Input::PIPE, Taken::DESCRIPTOR, false, 0, last, "a pipe, 775 octets taken through the descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string result = dir.file("result.txt"), err = dir.file("err.txt");
    ZOLTest::writeFile(result, "");
    int answer = runOnStdin(
        path, c.input, result, err, [](GribFile& gf) { return fieldsOf(gf, false); },
        [&] {
          char taken[775];
          size_t got = 0;
          if (c.taken == Taken::STREAM) {
            got = std::fread(taken, 1, sizeof taken, stdin);
          } else if (c.taken == Taken::DESCRIPTOR) {
            ssize_t n = 0;
            while (got < sizeof taken && (n = ::read(0, taken + got, sizeof taken - got)) > 0) got += size_t(n);
          }
          std::string said = "taken " + std::to_string(got) + "\n";
          if (c.checked) said += "framing " + std::to_string(GribFile::checkType("-")) + "\n";
          return said;
        });
    EXPECT_EQ(0, answer) << ZOLTest::readFile(err);
    EXPECT_EQ("taken " + std::to_string(c.taken == Taken::NONE ? 0 : 775) + "\n" +
                  (c.checked ? "framing " + std::to_string(c.framing) + "\n" : "") + c.fields,
              ZOLTest::readFile(result))
        << ZOLTest::readFile(err);
  }
}

// A device as standard input (a terminal, /dev/zero, /dev/null) holds no GRIB file to read and,
// copied like a pipe, might never end: it is refused, and the warning names standard input.
TEST(GribFileStdin, DeviceIsRefusedWithAWarning) {
  ZOLTest::TempDir dir;
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const std::string err = dir.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          int fd = ::open(device, O_RDONLY);
          if (fd < 0 || ::dup2(fd, 0) != 0) return 2;
          ::close(fd);
          GribFile gf;
          return gf.open("-") == 0 && !gf.isOpen() ? 0 : 1;
        },
        err);
    EXPECT_EQ(0, answer);
    EXPECT_EQ("GRIB: standard input is a terminal or a device: not read\n", ZOLTest::readFile(err));
  }
}

// Standard input that is a folder, or piped input whose copy the temporary folder does not take,
// is refused with one warning that says what and why: the system's reason for the folder; the
// temporary folder and the reason for the copy. A TMPDIR that takes no copy is not passed over for
// /tmp: the user chose it.
TEST(GribFileStdin, InputThatCannotBeReadIsRefusedWithItsReason) {
  ZOLTest::TempDir dir;
  const std::string path = dir.file("in.grb");
  ASSERT_TRUE(ZOLTest::writeFile(path, edition2(10) + edition2(20)));
  const std::string none = dir.file("none");
  struct Case {
    std::string input;   // "pipe" or a path opened as descriptor 0
    const char* tmpdir;  // TMPDIR in the child
    std::string said;
    const char* why;
  };
  const Case cases[] = {
      {dir.path(), "", "GRIB: standard input cannot be read: Is a directory\n", "a folder"},
      {"pipe", none.c_str(),
       "GRIB: standard input cannot be read: no copy of it can be made in the temporary folder " + none +
           " (TMPDIR): No such file or directory\n",
       "TMPDIR names nothing"},
      {"pipe", path.c_str(),
       "GRIB: standard input cannot be read: no copy of it can be made in the temporary folder " + path +
           " (TMPDIR): Not a directory\n",
       "TMPDIR names a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string err = dir.file("err.txt");
    int answer = ZOLTest::runToEnd(
        [&] {
          int fd = -1;
          if (c.input == "pipe") {
            int ends[2];
            if (::pipe(ends) != 0) return 2;
            const std::string bytes = ZOLTest::readFile(path);
            // Small enough for the pipe to hold it whole.
            if (::write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return 2;
            ::close(ends[1]);
            fd = ends[0];
          } else {
            fd = ::open(c.input.c_str(), O_RDONLY);
          }
          if (fd < 0 || ::dup2(fd, 0) != 0) return 2;
          ::close(fd);
          ::setenv("TMPDIR", c.tmpdir, 1);
          GribFile gf;
          return gf.open("-") == 0 && !gf.isOpen() ? 0 : 1;
        },
        err);
    EXPECT_EQ(0, answer);
    EXPECT_EQ(c.said, ZOLTest::readFile(err));
  }
}
