// The GRIB reader through a companion header file that is still written while it is read: a line
// is taken only once its line end is there, lines appended after the reader met the file's end are
// read on, a line whose message the data file does not hold whole yet waits for it, and what the
// reader learnt of a data file it read through the lines is forgotten when that file is written
// over. A header file that cannot be read is said, and the data file read without it. The reader's
// warnings all name GRIB; those of the look-up tables (once for the program, about tables the tests
// do not provide) do not, and are let pass.
#include "grid/GribFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/Filename.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;
using GribReadBack::HeaderReader;

namespace {

// Every unit of a data file takes this many octets, so that the header lines name round offsets:
// the start "48" of the line of the unit at 480 names an offset inside the unit at 0.
constexpr size_t kUnit = 240;

using GribReadBack::values;

std::vector<uint32_t> counts(int base) {
  std::vector<uint32_t> v;
  for (int i = 1; i <= 6; i++) v.push_back(uint32_t(base + i));
  return v;
}

// An edition 2 message of the values base+1 .. base+6 (3 x 2).
std::string edition2(int base) {
  return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255),
                     ds(bits(counts(base), 8))}));
}

// The same values in an edition 1 message with a grid section.
std::string edition1(int base) {
  return text(grib1({pds1(0, 128), gds1(0, 3, 2), bds1(counts(base), 8)}));
}

// Padded with zero octets to a unit.
std::string unit(const std::string& bytes) {
  EXPECT_LE(bytes.size(), kUnit);
  return bytes + std::string(kUnit - bytes.size(), '\0');
}

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// One field through the reader: read alone, or peeked first. 0 when the peek or the read gives none.
int nextField(GribFile& gf, bool peekFirst, Grid& g) {
  if (peekFirst && !gf.peek(g)) return 0;
  return gf.read(g);
}

// The lines of a capture that name GRIB: the reader's own warnings.
std::string gribLines(const std::string& said) {
  std::string out;
  size_t from = 0;
  while (from < said.size()) {
    size_t end = said.find('\n', from);
    end = end == std::string::npos ? said.size() : end + 1;
    const std::string line = said.substr(from, end - from);
    if (line.find("GRIB") != std::string::npos) out += line;
    from = end;
  }
  return out;
}

// The data file and its header file, as a name convention gives them.
void name(ZOL::Filename& f, const std::string& data, const std::string& header) {
  f.setName(data.c_str());
  f.setHeader(header.c_str());
}

// Message k (from 1) of a data file in the edition: editions 1 and 2 the values 10k+1 .. 10k+6 on
// 3 x 2 points, edition 0 the predefined grid 211 (93 x 65) with the value k at every point.
std::string partMessage(int edition, int k) {
  if (edition == 2) return edition2(10 * k);
  if (edition == 1) return edition1(10 * k);
  return text(grib0(uint32_t(k)));
}
float firstValue(int edition, int k) { return edition == 0 ? float(k) : float(10 * k + 1); }

std::string headingOf(int framing, int k) {
  const std::string n = std::to_string(k);
  return framing == 0 ? "" : framing == 1 ? "YTTA9" + n + " KWBC 081200" : "HTRA9" + n + " KWBC 081200";
}

// A data file of parts of one edition and framing, with what a header line names of each: its
// first octet, or its message's "GRIB" (in a bulletin, the two differ).
struct Parts {
  std::vector<std::string> part;
  std::vector<size_t> begins, message;
  Parts(int edition, int framing, int n = 3) {
    size_t at = 0;
    for (int k = 0; k < n; k++) {
      part.push_back(framed(framing, k + 1, partMessage(edition, k + 1)));
      begins.push_back(at);
      message.push_back(at + part[k].find("GRIB"));
      at += part[k].size();
    }
  }
  size_t named(int k, bool atMessage) const { return atMessage ? message[k] : begins[k]; }
  std::string line(int k, bool atMessage) const { return std::to_string(named(k, atMessage)) + " f / GRIB2 S7 V11\n"; }
  // The data file's octets up to `octets` into part k's message.
  std::string upTo(int k, size_t octets) const {
    std::string out;
    for (int i = 0; i < k; i++) out += part[i];
    return out + part[k].substr(0, message[k] - begins[k] + octets);
  }
  std::string whole(int parts) const {
    std::string out;
    for (int i = 0; i < parts; i++) out += part[i];
    return out;
  }
};

// Every edition, framing and line form (a bulletin named by its first octet or its message's "GRIB";
// raw messages by their "GRIB"), and each field read alone or peeked first.
template <typename F>
void forEachForm(F f) {
  for (int edition : {0, 1, 2}) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    for (int framing : kFramings) {
      SCOPED_TRACE(framingName(framing));
      for (bool atMessage : {false, true}) {
        if (framing == 0 && !atMessage) continue;
        SCOPED_TRACE(atMessage ? "lines naming the messages" : "lines naming the bulletins");
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
          f(edition, framing, atMessage, peekFirst);
        }
      }
    }
  }
}

std::string number(size_t n) { return std::to_string(n); }

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The reader's warnings for a header line whose message is not whole in the data file: its offset
// lies at or past the file's end, or the message runs past it (the octets its indicator names, and
// those from its "GRIB" on that the file holds). `how` says what became of the line.
std::string notInTheFile(int line, size_t offset, size_t size, const char* how) {
  return "GRIB header file line " + number(line) + " gives the offset " + number(offset) + ", not in the file of " +
         number(size) + " octets: " + how + "\n";
}
std::string notWhole(int line, size_t offset, size_t named, size_t held, const char* how) {
  return "GRIB header file line " + number(line) + ": the message at offset " + number(offset) + " is not whole: " +
         number(named) + " octets named, only " + number(held) + " in the file: " + how + "\n";
}

// A field handed out: message k of the edition, under the heading of its bulletin when the line
// named the bulletin (none when it named the message's "GRIB").
void expectField(const GribFile& gf, const Grid& g, int edition, int framing, bool atMessage, int k) {
  ASSERT_TRUE(g.isData()) << "field " << k;
  EXPECT_FLOAT_EQ(firstValue(edition, k), g.getValue(0, 0)) << "field " << k;
  EXPECT_EQ(atMessage ? std::string() : headingOf(framing, k), std::string(gf.getWmoHeader())) << "field " << k;
}

}  // namespace

// A header file written line by line while it is read, and lines written in pieces: a line whose
// line end is not there yet gives no field, neither the field of its start ("48" of "480", which
// names an offset inside the message at 0 and would hand out the message after it, at 240, a second
// time) nor the end of the reading: once its line end is there it is read, as are the lines
// appended after the reader met the header file's end. Editions 1 and 2, "** " bulletins and SOH CR
// CR LF bulletins (the lines naming a bulletin's first octet); the data file whole from the start,
// or grown with the header file, a message before its line; each field read alone or peeked first;
// after rewind() every field again.
TEST(GribFileHeader, LinesAreReadOnlyWholeAndReadOnAsTheFileGrows) {
  ZOLTest::TempDir dir;
  auto starred = [](int k, int base) {
    return "** YTTA9" + std::to_string(k) + " KWBC 081200 ***\n" + edition2(base) + "\n";
  };
  auto soh = [](int k, int base) {
    return std::string("\x01\r\r\n", 4) + "12" + std::to_string(k) + "\r\r\nHTRA9" + std::to_string(k) +
           " KWBC 081200\r\r\n" + edition2(base) + "\r\r\n\x03";
  };
  struct Form {
    std::string units[3];
    const char* description;  // the line's text after the offset
    const char* why;
  };
  const Form forms[] = {
      {{edition2(10), edition2(20), edition2(30)}, "f / GRIB2 S7 M84 G211 T0 L1 H0 V11", "edition 2"},
      {{edition1(10), edition1(20), edition1(30)}, "f / 7:84 211 0 1 0 11", "edition 1"},
      {{starred(1, 10), starred(2, 20), starred(3, 30)}, "f / GRIB2 S7 V11", "\"** \" bulletins"},
      {{soh(1, 10), soh(2, 20), soh(3, 30)}, "f / GRIB2 S7 V11", "SOH CR CR LF bulletins"},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.why);
    const std::string line0 = std::string("0 ") + form.description + "\n";
    const std::string line1 = std::to_string(kUnit) + " " + form.description;
    const std::string line2 = std::to_string(2 * kUnit) + " " + form.description + "\n";
    // What is appended to the header file, the units the data file then holds when it grows with
    // it, and the field the next call gives (-1: none).
    struct Step {
      std::string header;
      int units;
      int field;
      const char* why;
    };
    const Step steps[] = {
        {"", 0, -1, "nothing written yet"},
        {line0, 1, 0, "the first line"},
        {"", 1, -1, "the header file's end"},
        {line1, 2, -1, "a line without its line end"},
        {"\n", 2, 1, "its line end"},
        {line2.substr(0, 2), 2, -1, "the start \"48\" of \"480\""},
        {line2.substr(2), 3, 2, "the rest of that line"},
        {"", 3, -1, "the end again"},
    };
    for (bool grows : {false, true}) {
      SCOPED_TRACE(grows ? "the data file grows with the header file" : "the data file whole");
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
        const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
        ASSERT_TRUE(ZOLTest::writeFile(data, grows ? "" : unit(form.units[0]) + unit(form.units[1]) +
                                                              unit(form.units[2])));
        ASSERT_TRUE(ZOLTest::writeFile(header, ""));
        HeaderReader reader(data, header);
        GribFile& gf = reader.gf;
        ASSERT_TRUE(gf.isOpen());
        int held = 0;
        std::string said = ZOLTest::captureStderr([&] {
          for (const Step& s : steps) {
            SCOPED_TRACE(s.why);
            for (; grows && held < s.units; held++) appendTo(data, unit(form.units[held]));
            appendTo(header, s.header);
            Grid g;
            int got = nextField(gf, peekFirst, g);
            EXPECT_EQ(s.field >= 0 ? 1 : 0, got);
            if (got == 1 && s.field >= 0) {
              const float first = float(10 * (s.field + 1) + 1);
              EXPECT_EQ((std::vector<float>{first, first + 1, first + 2, first + 3, first + 4, first + 5}),
                        values(g));
            }
          }
          ASSERT_EQ(1, gf.rewind());
          Grid g;
          for (int k = 0; k < 3; k++) {
            ASSERT_EQ(1, nextField(gf, peekFirst, g)) << "after rewind(), field " << k;
            EXPECT_FLOAT_EQ(float(10 * (k + 1) + 1), g.getValue(0, 0));
          }
          EXPECT_EQ(0, nextField(gf, peekFirst, g));
        });
        EXPECT_EQ(std::string::npos, said.find("GRIB")) << said;
      }
    }
  }
}

// A line longer than the lines' limit whose end is not there yet is not taken either: its offset is
// read once the whole line is there, its tail thrown away. Nor is the start of a line that is all
// blanks so far taken for a blank line and passed over: the offset written after them is read.
TEST(GribFileHeader, LongOrBlankLineInPiecesIsReadWhole) {
  ZOLTest::TempDir dir;
  const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
  ASSERT_TRUE(ZOLTest::writeFile(data, unit(edition2(10)) + unit(edition2(20)) + unit(edition2(30))));
  const std::string longLine = std::to_string(kUnit) + " f / GRIB2 S7 V11 " + std::string(200, 'x');
  ASSERT_TRUE(ZOLTest::writeFile(header, "0 f / GRIB2 S7 V11\n"));
  struct Step {
    std::string header;
    float first;  // the first value of the field the read gives, 0: none
    const char* why;
  };
  const Step steps[] = {
      {"", 11, "the first line"},
      {longLine.substr(0, 150), 0, "the first 150 characters of a long line"},
      {longLine.substr(150), 0, "all of it but its line end"},
      {"\n", 21, "its line end"},
      {"   ", 0, "blanks"},
      {std::to_string(2 * kUnit), 0, "an offset after them"},
      {" f / GRIB2 S7 V11\n", 31, "the rest of that line"},
      {"", 0, "the end"},
  };
  HeaderReader reader(data, header);
  GribFile& gf = reader.gf;
  std::string said = ZOLTest::captureStderr([&] {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.why);
      appendTo(header, s.header);
      Grid g;
      ASSERT_EQ(s.first > 0 ? 1 : 0, gf.read(g));
      if (s.first > 0) {
        EXPECT_FLOAT_EQ(s.first, g.getValue(0, 0));
      }
    }
  });
  EXPECT_EQ(std::string::npos, said.find("GRIB")) << said;
}

// A data file read through its header file and then written over (a new run under the same name)
// with a message at offset 8: the line at 0 made the search pass over 5,000 octets of candidates
// to the message after them, and that span belongs to the file as it was. The line at 8 reads the
// new message, whether the new file is shorter than the span or as long as the old file (its time
// of change set apart, as a writer a moment later leaves it), each field read alone or peeked first.
TEST(GribFileHeader, SpanPassedOverIsForgottenWhenTheDataFileIsWrittenOver) {
  ZOLTest::TempDir dir;
  const std::string fakes = text(fakeIndicators1(5000)), first = edition2(10), second = edition2(20);
  const std::string old = fakes + first;
  struct Case {
    std::string now;
    const char* why;
  };
  const Case cases[] = {
      {std::string(8, ' ') + second, "shorter than the span"},
      {std::string(8, ' ') + second + std::string(old.size() - 8 - second.size(), ' '), "as long as before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
      const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
      ASSERT_TRUE(ZOLTest::writeFile(data, old));
      ASSERT_TRUE(ZOLTest::writeFile(header, "0 f / GRIB2 S7 V11\n8 f / GRIB2 S7 V11\n"));
      HeaderReader reader(data, header);
      GribFile& gf = reader.gf;
      Grid g;
      std::string said = ZOLTest::captureStderr([&] { ASSERT_EQ(1, nextField(gf, peekFirst, g)); });
      EXPECT_FLOAT_EQ(11.0f, g.getValue(0, 0)) << said;
      EXPECT_NE(std::string::npos, said.find("are not messages")) << said;
      ASSERT_TRUE(ZOLTest::writeFile(data, c.now));
      struct stat st;
      ASSERT_EQ(0, ::stat(data.c_str(), &st));
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      times[1].tv_sec += 10;
      ASSERT_EQ(0, ::utimensat(AT_FDCWD, data.c_str(), times, 0));
      said = ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, nextField(gf, peekFirst, g));
        EXPECT_EQ((std::vector<float>{21, 22, 23, 24, 25, 26}), values(g));
        EXPECT_EQ(0, nextField(gf, peekFirst, g));
      });
      EXPECT_EQ(std::string::npos, said.find("GRIB")) << said;
    }
  }
}

// In a file of bulletins a header line may name a bulletin's first octet or its message's "GRIB":
// either way the line reads its own bulletin's message, never the next bulletin's, under its own
// heading or, named by its "GRIB", under none; a line of one form leaves the next line of the other
// form to be read as it names its bulletin. "** " headings and SOH CR CR LF bulletins; each field
// read alone or peeked first.
TEST(GribFileHeader, LineNamingTheMessageOfABulletinReadsThatMessage) {
  ZOLTest::TempDir dir;
  auto starred = [](int k) {
    return "** YTTA9" + std::to_string(k) + " KWBC 081200 ***\n" + edition2(10 * k) + "\n";
  };
  auto soh = [](int k) {
    return std::string("\x01\r\r\n", 4) + "12" + std::to_string(k) + "\r\r\nHTRA9" + std::to_string(k) +
           " KWBC 081200\r\r\n" + edition2(10 * k) + "\r\r\n\x03";
  };
  for (bool star : {true, false}) {
    SCOPED_TRACE(star ? "\"** \" headings" : "SOH CR CR LF bulletins");
    std::string bytes;
    std::vector<size_t> bulletins, messages;
    for (int k = 1; k <= 3; k++) {
      bulletins.push_back(bytes.size());
      bytes += star ? starred(k) : soh(k);
      messages.push_back(bytes.find("GRIB", bulletins.back()));
    }
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    ASSERT_TRUE(ZOLTest::writeFile(data, bytes));
    // Which lines name their message's "GRIB" rather than their bulletin's first octet: none, all, or
    // every other one.
    const std::vector<std::vector<bool>> forms = {{false, false, false}, {true, true, true}, {true, false, true}};
    for (const std::vector<bool>& atMessage : forms) {
      SCOPED_TRACE(atMessage[1]   ? "lines naming the messages"
                   : atMessage[0] ? "lines naming a message and a bulletin in turn"
                                  : "lines naming the bulletins");
      std::string lines;
      const int order[] = {2, 0, 1};
      for (int i = 0; i < 3; i++)
        lines += std::to_string(atMessage[i] ? messages[order[i]] : bulletins[order[i]]) + " f / GRIB2 S7 V11\n";
      ASSERT_TRUE(ZOLTest::writeFile(header, lines));
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
        HeaderReader reader(data, header);
        GribFile& gf = reader.gf;
        std::vector<float> firsts;
        std::vector<std::string> headings;
        std::string said = ZOLTest::captureStderr([&] {
          Grid g;
          while (nextField(gf, peekFirst, g)) {
            firsts.push_back(g.getValue(0, 0));
            headings.push_back(gf.getWmoHeader());
          }
        });
        EXPECT_EQ((std::vector<float>{31, 11, 21}), firsts);
        // A message named by its "GRIB" is read without its heading, which is not taken from another.
        const std::string prefix = star ? "YTTA9" : "HTRA9";
        std::vector<std::string> named = {prefix + "3 KWBC 081200", prefix + "1 KWBC 081200",
                                                prefix + "2 KWBC 081200"};
        for (int i = 0; i < 3; i++) {
          if (atMessage[i]) named[i] = "";
        }
        EXPECT_EQ(named, headings);
        EXPECT_EQ(std::string::npos, said.find("GRIB")) << said;
      }
    }
  }
}

// A header file named beside the data file that is there but cannot be read (a FIFO, whose open
// would wait for a writer, a link to one, a device, a folder, a socket, a file without read rights)
// is said once, with its name and why, and the data file is read whole: every field, not only those
// the header file would name. A header file that is not there is no header file, and says nothing.
TEST(GribFileHeader, HeaderFileThatCannotBeReadIsSaidAndTheDataFileReadWhole) {
  ZOLTest::TempDir dir;
  const std::string data = dir.file("run.grb");
  ASSERT_TRUE(ZOLTest::writeFile(data, edition2(10) + edition2(20)));
  const std::string fifo = dir.file("fifo.hdr"), link = dir.file("link.hdr"), folder = dir.file("folder.hdr"),
                    socketName = dir.file("socket.hdr"), locked = dir.file("locked.hdr");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  ASSERT_EQ(0, ::symlink(fifo.c_str(), link.c_str()));
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketName.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketName.c_str());
  ASSERT_EQ(0, ::bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr));
  // A header file that names only the second message.
  ASSERT_TRUE(ZOLTest::writeFile(locked, std::to_string(edition2(10).size()) + " f / GRIB2 S7 V11\n"));
  ASSERT_EQ(0, ::chmod(locked.c_str(), 0));
  const bool rightsHold = ::access(locked.c_str(), R_OK) != 0;  // not for the superuser
  struct Case {
    std::string header;
    const char* why;  // empty: nothing said
    const char* what;
  };
  const Case cases[] = {
      {dir.file("missing.hdr"), "", "a header file that is not there"},
      {fifo, "not a regular file", "a FIFO"},
      {link, "not a regular file", "a link to a FIFO"},
      {"/dev/null", "not a regular file", "a device"},
      {folder, "Is a directory", "a folder"},
      {socketName, "not a regular file", "a socket"},
      {locked, "Permission denied", "a file without read rights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.header == locked && !rightsHold) continue;
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
      GribFile gf;
      ZOL::Filename f;
      name(f, data, c.header);
      int opened = -1;
      std::vector<float> firsts;
      const std::string said = gribLines(ZOLTest::captureStderr([&] {
        opened = ZOLTest::boundedByFifo([&] { return gf.open(f); }, fifo);
        Grid g;
        while (opened == 1 && nextField(gf, peekFirst, g)) firsts.push_back(g.getValue(0, 0));
      }));
      EXPECT_EQ(1, opened);
      EXPECT_EQ((std::vector<float>{11, 21}), firsts);
      EXPECT_EQ(*c.why ? "GRIB header file " + c.header + ": " + c.why + ": the data file is read without it\n" : "",
                said);
    }
  }
  ::close(sock);
}

// Lines naming one offset name the fields of the message there in turn. A line for a field the
// message does not hold is said with the offset the line gives and passed over (after a peek it
// gives the field the line describes, without values); it never hands out the next message's
// field. Every edition (one field to a message), framing and line form.
TEST(GribFileHeader, LineForAFieldItsMessageLacksIsPassedOver) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    const Parts parts(edition, framing);
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    ASSERT_TRUE(ZOLTest::writeFile(data, parts.whole(3)));
    ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + parts.line(0, atMessage) +
                                               parts.line(1, atMessage)));
    HeaderReader reader(data, header);
    GribFile& gf = reader.gf;
    std::vector<float> firsts;
    const std::string said = gribLines(ZOLTest::captureStderr([&] {
      Grid g;
      while (nextField(gf, peekFirst, g)) firsts.push_back(g.isData() ? g.getValue(0, 0) : -1.0f);
    }));
    const float first = firstValue(edition, 1), second = firstValue(edition, 2);
    EXPECT_EQ(peekFirst ? (std::vector<float>{first, -1, second}) : (std::vector<float>{first, second}), firsts);
    EXPECT_EQ("GRIB header file line 2: no field 2 in a message at offset " + number(parts.named(0, atMessage)) +
                  (peekFirst ? ": described by the line alone\n" : ": passed over\n"),
              said);
  });
}

// A header line whose message the data file does not hold whole yet waits for it: a writer may
// flush its header file before the tail of its data file, or write a line before its data. Until
// the message is whole the line gives no field (peek and read answer 0), says so once, and is not
// passed over; then its message is read whole, as the line names it. Every edition, framing and
// line form, each field read alone or peeked first; after rewind() every field again.
TEST(GribFileHeader, LineWhoseMessageIsNotWholeYetWaitsForIt) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    const Parts parts(edition, framing);
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    const std::string cut = parts.upTo(1, partMessage(edition, 2).size() / 2);
    const std::string rest1 = parts.whole(2).substr(cut.size());
    const size_t start2 = parts.message[2] - parts.begins[2] + 3;  // its heading and "GRI"
    ASSERT_TRUE(ZOLTest::writeFile(data, cut));
    ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + parts.line(1, atMessage)));
    struct Step {
      std::string data, header;  // appended before the call
      int field;                 // the message whose field the call gives, 0 none
      std::string said;
      const char* why;
    };
    const Step steps[] = {
        {"", "", 1, "", "the first line"},
        {"", "", 0,
         notWhole(2, parts.named(1, atMessage), partMessage(edition, 2).size(), cut.size() - parts.message[1],
                  "the line waits"),
         "the second line's message half written"},
        {"", "", 0, "", "the same again: said once"},
        {rest1, "", 2, "", "its message whole"},
        {"", parts.line(2, atMessage), 0,
         notInTheFile(3, parts.named(2, atMessage), parts.whole(2).size(), "the line waits"),
         "a line written before its data"},
        {parts.part[2].substr(0, start2), "", 0, "", "the start of its part"},
        {parts.part[2].substr(start2), "", 3, "", "its part whole"},
        {"", "", 0, "", "the end"},
    };
    HeaderReader reader(data, header);
    GribFile& gf = reader.gf;
    ASSERT_TRUE(gf.isOpen());
    for (const Step& s : steps) {
      SCOPED_TRACE(s.why);
      appendTo(data, s.data);
      appendTo(header, s.header);
      Grid g;
      int got = -1;
      const std::string said = gribLines(ZOLTest::captureStderr([&] { got = nextField(gf, peekFirst, g); }));
      EXPECT_EQ(s.field > 0 ? 1 : 0, got);
      EXPECT_EQ(s.said, said);
      if (got == 1 && s.field > 0) expectField(gf, g, edition, framing, atMessage, s.field);
    }
    const std::string said = gribLines(ZOLTest::captureStderr([&] {
      ASSERT_EQ(1, gf.rewind());
      Grid g;
      for (int k = 1; k <= 3; k++) {
        ASSERT_EQ(1, nextField(gf, peekFirst, g)) << "after rewind(), field " << k;
        expectField(gf, g, edition, framing, atMessage, k);
      }
      EXPECT_EQ(0, nextField(gf, peekFirst, g));
    }));
    EXPECT_EQ("", said);
  });
}

// A line peeked while its message was whole, whose message is cut before the read, hands out
// nothing (neither the line's description without values nor another message): the read answers
// 0, says so, and the line waits; once the message is written back it is read, by a read alone or
// by a peek and a read.
TEST(GribFileHeader, PeekedLineWhoseMessageIsCutBeforeItsReadWaits) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekAgain) {
    const Parts parts(edition, framing);
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    const std::string cut = parts.upTo(1, partMessage(edition, 2).size() / 2);
    ASSERT_TRUE(ZOLTest::writeFile(data, parts.whole(2)));
    ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + parts.line(1, atMessage)));
    HeaderReader reader(data, header);
    GribFile& gf = reader.gf;
    Grid g;
    std::string said = gribLines(ZOLTest::captureStderr([&] {
      ASSERT_EQ(1, nextField(gf, true, g));
      expectField(gf, g, edition, framing, atMessage, 1);
      ASSERT_EQ(1, gf.peek(g));
    }));
    EXPECT_EQ("", said);
    ASSERT_EQ(0, ::truncate(data.c_str(), off_t(cut.size())));
    said = gribLines(ZOLTest::captureStderr([&] { EXPECT_EQ(0, gf.read(g)); }));
    EXPECT_EQ(notWhole(2, parts.named(1, atMessage), partMessage(edition, 2).size(), cut.size() - parts.message[1],
                       "the line waits"),
              said);
    appendTo(data, parts.whole(2).substr(cut.size()));
    said = gribLines(ZOLTest::captureStderr([&] {
      ASSERT_EQ(1, nextField(gf, peekAgain, g));
      expectField(gf, g, edition, framing, atMessage, 2);
      EXPECT_EQ(0, nextField(gf, peekAgain, g));
    }));
    EXPECT_EQ("", said);
  });
}

// A line that waits is passed over, with its warning, only when a later line names a whole message:
// in a data file that stands still a line whose message will never come whole (cut for good, or
// past the file's end) holds up none of the lines after it, and when the writer gave a message up,
// the lines written after it are read. Lines that name nothing between them are said once, in
// their order, however often the reader looked past them while the line waited.
TEST(GribFileHeader, LineThatWaitsIsPassedOverOnlyForALaterWholeMessage) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    const Parts parts(edition, framing);
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    const std::string bytes = parts.upTo(2, partMessage(edition, 3).size() / 2);
    const size_t size = bytes.size(), cutAt = parts.named(2, atMessage), named = partMessage(edition, 3).size(),
                 held = size - parts.message[2];
    ASSERT_TRUE(ZOLTest::writeFile(data, bytes));
    const std::string atEnd = number(size) + " f / GRIB2 S7 V11\n";
    // Header files that stand still.
    struct Still {
      std::string lines;
      int field;
      std::string said;
      const char* why;
    };
    const Still stills[] = {
        {parts.line(2, atMessage) + parts.line(0, atMessage), 1, notWhole(1, cutAt, named, held, "passed over"),
         "a message cut for good, then a whole one"},
        {atEnd + parts.line(1, atMessage), 2, notInTheFile(1, size, size, "passed over"),
         "the file's end, then a whole message"},
    };
    for (const Still& c : stills) {
      SCOPED_TRACE(c.why);
      ASSERT_TRUE(ZOLTest::writeFile(header, c.lines));
      HeaderReader reader(data, header);
      GribFile& gf = reader.gf;
      Grid g;
      const std::string said = gribLines(ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, nextField(gf, peekFirst, g));
        expectField(gf, g, edition, framing, atMessage, c.field);
        EXPECT_EQ(0, nextField(gf, peekFirst, g));
        EXPECT_EQ(0, nextField(gf, peekFirst, g));
      }));
      EXPECT_EQ(c.said, said);
    }
    // A header file written on after a line whose message its writer gave up.
    ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + parts.line(2, atMessage) + atEnd +
                                               "no offset / GRIB2 S7 V11\n"));
    struct Step {
      std::string header;
      int field;
      std::string said;
      const char* why;
    };
    const Step steps[] = {
        {"", 1, "", "the first line"},
        {"", 0, notWhole(2, cutAt, named, held, "the line waits"), "a line whose message is cut"},
        {"", 0, "", "again: nothing said twice"},
        {parts.line(1, atMessage), 2,
         notWhole(2, cutAt, named, held, "passed over") + notInTheFile(3, size, size, "passed over") +
             "GRIB header file line 4 gives no offset: passed over\n",
         "a line of a whole message"},
        {"", 0, "", "the end"},
    };
    HeaderReader reader(data, header);
    GribFile& gf = reader.gf;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.why);
      appendTo(header, s.header);
      Grid g;
      int got = -1;
      const std::string said = gribLines(ZOLTest::captureStderr([&] { got = nextField(gf, peekFirst, g); }));
      EXPECT_EQ(s.field > 0 ? 1 : 0, got);
      EXPECT_EQ(s.said, said);
      if (got == 1 && s.field > 0) expectField(gf, g, edition, framing, atMessage, s.field);
    }
  });
}

// A writer that appends its data file and its header file in pieces, in any order between them (a
// line flushed before its message's tail, or before any of its data), while the reader polls: every
// field is handed out once, in order, under its heading; a line that waits says so once at most,
// and none is passed over. Every edition, framing and line form, each field read alone or peeked
// first; the data file empty when the reader opens it (its framing told once its first octets are
// there), in the last round its first 4 octets there (told at the open); the pieces and the polls
// from a fixed seed.
TEST(GribFileHeader, WriterThatFlushesItsHeaderFileFirstIsReadWhole) {
  ZOLTest::TempDir dir;
  int form = 0;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    constexpr int kMessages = 5;
    const Parts parts(edition, framing, kMessages);
    const std::string bytes = parts.whole(kMessages);
    std::string lines;
    for (int k = 0; k < kMessages; k++) lines += parts.line(k, atMessage);
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    for (int round = 0; round < 4; round++) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::mt19937 pick(uint32_t(1000 * form + round));
      size_t written = round < 3 ? 0 : 4;
      ASSERT_TRUE(ZOLTest::writeFile(data, bytes.substr(0, written)));
      ASSERT_TRUE(ZOLTest::writeFile(header, ""));
      HeaderReader reader(data, header);
      GribFile& gf = reader.gf;
      size_t linesWritten = 0;
      std::vector<int> fields;
      std::vector<std::string> headings;
      std::string said;
      // Until both files are whole and a poll after that has answered 0.
      for (int step = 0; step < 20000; step++) {
        const int what = int(pick() % 3);
        if (what == 0 && written < bytes.size()) {
          const size_t n = std::min<size_t>(1 + pick() % 700, bytes.size() - written);
          appendTo(data, bytes.substr(written, n));
          written += n;
        } else if (what == 1 && linesWritten < lines.size()) {
          const size_t n = std::min<size_t>(1 + pick() % 40, lines.size() - linesWritten);
          appendTo(header, lines.substr(linesWritten, n));
          linesWritten += n;
        } else {
          Grid g;
          int got = 0;
          said += gribLines(ZOLTest::captureStderr([&] { got = nextField(gf, peekFirst, g); }));
          if (got == 1) {
            int k = 0;
            while (k < kMessages && firstValue(edition, k + 1) != g.getValue(0, 0)) k++;
            fields.push_back(k + 1);
            headings.push_back(gf.getWmoHeader());
          } else if (written == bytes.size() && linesWritten == lines.size()) {
            break;
          }
        }
      }
      std::vector<int> all;
      std::vector<std::string> named;
      for (int k = 1; k <= kMessages; k++) {
        all.push_back(k);
        named.push_back(atMessage ? "" : headingOf(framing, k));
      }
      EXPECT_EQ(all, fields) << said;
      EXPECT_EQ(named, headings);
      EXPECT_EQ(std::string::npos, said.find("passed over")) << said;
      for (int k = 1; k <= kMessages; k++)
        EXPECT_GE(1, occurrences(said, "GRIB header file line " + std::to_string(k) + " ")) << said;
      EXPECT_EQ(occurrences(said, "GRIB"), occurrences(said, ": the line waits\n")) << said;
    }
    form++;
  });
}

// A line naming a candidate whose length is shorter than any message of its edition (the search
// passes it over as no message), at the end of the data file, does not wait for the octets its
// length names: they would never make a message. It is passed over at once, as the read finds it,
// the candidate said as the search says it (a peek describes the line by the line alone). Editions 1 and 2, every framing and line form, each field
// read alone or peeked first.
TEST(GribFileHeader, LineNamingACandidateTooShortForAMessageDoesNotWait) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    if (edition == 0) return;
    // Editions 1 and 2 name 20 and 19 octets, one fewer than the least message of each, more than
    // the file holds of the candidate.
    const std::string shortOne = edition == 1 ? std::string("GRIB\0\0\x14\x01", 8)
                                              : std::string("GRIB\0\0\0\x02\0\0\0\0\0\0\0\x13", 16);
    const Parts parts(edition, framing);
    const std::string candidate = framed(framing, 2, shortOne);
    const size_t begins = parts.part[0].size(), message = begins + candidate.find("GRIB");
    const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
    ASSERT_TRUE(ZOLTest::writeFile(data, parts.part[0] + candidate.substr(0, message - begins + shortOne.size())));
    ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + std::to_string(atMessage ? message : begins) +
                                               " f / GRIB2 S7 V11\n"));
    HeaderReader reader(data, header);
    GribFile& gf = reader.gf;
    std::vector<float> firsts;
    const std::string said = gribLines(ZOLTest::captureStderr([&] {
      Grid g;
      while (nextField(gf, peekFirst, g)) firsts.push_back(g.isData() ? g.getValue(0, 0) : -1.0f);
    }));
    const float first = firstValue(edition, 1);
    EXPECT_EQ(peekFirst ? (std::vector<float>{first, -1}) : (std::vector<float>{first}), firsts);
    EXPECT_EQ("GRIB: 1 candidate at offset " + number(message) + " is not a message\n" +
                  "GRIB header file line 2: no field 1 in a message at offset " + number(atMessage ? message : begins) +
                  (peekFirst ? ": described by the line alone\n" : ": passed over\n"),
              said);
  });
}

// rewind() while a line waits for its message starts the header file afresh: no line is held from
// before it, so none is said to be passed over. With the data file still cut, the reader hands out
// the first field again and the line waits again, said anew; with the data file whole by then, it
// hands out both fields and says nothing. Every edition, framing and line form.
TEST(GribFileHeader, RewoundWhileALineWaitsHoldsNoLine) {
  ZOLTest::TempDir dir;
  forEachForm([&](int edition, int framing, bool atMessage, bool peekFirst) {
    const Parts parts(edition, framing);
    const std::string cut = parts.upTo(1, partMessage(edition, 2).size() / 2);
    const std::string waits = notWhole(2, parts.named(1, atMessage), partMessage(edition, 2).size(),
                                       cut.size() - parts.message[1], "the line waits");
    for (bool written : {false, true}) {
      SCOPED_TRACE(written ? "the data file whole before the rewind" : "the data file still cut");
      const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
      ASSERT_TRUE(ZOLTest::writeFile(data, cut));
      ASSERT_TRUE(ZOLTest::writeFile(header, parts.line(0, atMessage) + parts.line(1, atMessage)));
      HeaderReader reader(data, header);
      GribFile& gf = reader.gf;
      Grid g;
      std::string said = gribLines(ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, nextField(gf, peekFirst, g));
        EXPECT_EQ(0, nextField(gf, peekFirst, g));
      }));
      EXPECT_EQ(waits, said);
      if (written) appendTo(data, parts.whole(2).substr(cut.size()));
      std::vector<float> firsts;
      said = gribLines(ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, gf.rewind());
        for (int i = 0; i < 3; i++) {
          if (nextField(gf, peekFirst, g)) {
            expectField(gf, g, edition, framing, atMessage, int(firsts.size()) + 1);
            firsts.push_back(g.getValue(0, 0));
          }
        }
      }));
      EXPECT_EQ(written ? 2u : 1u, firsts.size());
      EXPECT_EQ(written ? "" : waits, said);
    }
  });
}

// A line whose message lies far from the offset it gives (in a bulletin, 1,025 octets after its
// first octet, or the farthest the search takes it: 999 blanks after its heading), or behind a text
// "GRIB" of no edition (9), and the data file holds the message only in part: the line waits for it
// as for any message not whole yet, said once, and its field is handed out once it is whole, never
// passed over. Every edition; the far message in both bulletin framings, the text in all three (a
// raw line names the text's offset); each field read alone or peeked first.
TEST(GribFileHeader, LineWhoseMessageLiesFarOrBehindTextWaitsForIt) {
  ZOLTest::TempDir dir;
  enum Where { k1025, kFarthest, kText };
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      for (Where where : {k1025, kFarthest, kText}) {
        if (framing == 0 && where != kText) continue;
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing) +
                       (where == k1025      ? ", 1025 octets after the line's offset"
                        : where == kFarthest ? ", 999 blanks after the heading"
                                             : ", behind a text GRIB of edition 9") +
                       (peekFirst ? ", each field peeked first" : ", read alone"));
          const std::string first = framed(framing, 1, partMessage(edition, 1));
          const std::string message = partMessage(edition, 2);
          const std::string text = where == kText ? std::string("GRIBxyz\x09 ") : "";
          const size_t heading = framing == 0 ? 0 : framed(framing, 2, "X").find('X');
          const size_t pad = where == k1025 ? 1025 - heading : where == kFarthest ? 999 : 10;
          const std::string second = framed(framing, 2, text + message, pad);
          const size_t named = first.size() + (framing == 0 ? pad : 0);
          const size_t at = first.size() + second.find(message);
          if (where == k1025) {
            ASSERT_EQ(named + 1025, at);
          }
          const std::string whole = first + second;
          const std::string cut = whole.substr(0, at + message.size() / 2);
          const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
          ASSERT_TRUE(ZOLTest::writeFile(data, cut));
          ASSERT_TRUE(ZOLTest::writeFile(header, "0 f / GRIB2 S7 V11\n" + number(named) + " f / GRIB2 S7 V11\n"));
          HeaderReader reader(data, header);
          GribFile& gf = reader.gf;
          Grid g;
          std::string said = gribLines(ZOLTest::captureStderr([&] {
            ASSERT_EQ(1, nextField(gf, peekFirst, g));
            EXPECT_FLOAT_EQ(firstValue(edition, 1), g.getValue(0, 0));
            EXPECT_EQ(0, nextField(gf, peekFirst, g));
            EXPECT_EQ(0, nextField(gf, peekFirst, g));
          }));
          EXPECT_EQ(notWhole(2, named, message.size(), cut.size() - at, "the line waits"), said);
          appendTo(data, whole.substr(cut.size()));
          said = gribLines(ZOLTest::captureStderr([&] {
            ASSERT_EQ(1, nextField(gf, peekFirst, g));
            ASSERT_TRUE(g.isData());
            EXPECT_FLOAT_EQ(firstValue(edition, 2), g.getValue(0, 0));
            EXPECT_EQ(framing == 0 ? "" : headingOf(framing, 2), std::string(gf.getWmoHeader()));
            EXPECT_EQ(0, nextField(gf, peekFirst, g));
          }));
          EXPECT_EQ("", said);
        }
      }
    }
  }
}

// A data file opened empty whose first message is raw is read as raw messages for good, through its
// header file too: written over since as bulletins, the line naming the second bulletin hands out
// its message without the bulletin's heading (the framing is told again only by rewind()).
TEST(GribFileHeader, DataFileOpenedEmptyThatGotARawMessageStaysRaw) {
  ZOLTest::TempDir dir;
  for (int bulletins : {1, 2}) {
    for (int edition : {0, 1, 2}) {
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE(std::string("written over as ") + framingName(bulletins) + ", edition " + std::to_string(edition) +
                     (peekFirst ? ", each field peeked first" : ", read alone"));
        const std::string raw = partMessage(edition, 1);
        const std::string b1 = framed(bulletins, 1, raw);
        const std::string now = b1 + framed(bulletins, 2, partMessage(edition, 2));
        const std::string data = dir.file("run.grb"), header = dir.file("run.hdr");
        ASSERT_TRUE(ZOLTest::writeFile(data, ""));
        ASSERT_TRUE(ZOLTest::writeFile(header, ""));
        HeaderReader reader(data, header);
        GribFile& gf = reader.gf;
        std::vector<float> firsts;
        std::vector<std::string> headings;
        const std::string said = gribLines(ZOLTest::captureStderr([&] {
          Grid g;
          EXPECT_EQ(0, nextField(gf, peekFirst, g));
          appendTo(data, raw);
          appendTo(header, "0 f / GRIB2 S7 V11\n");
          for (int k = 1; k <= 2; k++) {
            if (k == 2) {
              ASSERT_TRUE(ZOLTest::writeFile(data, now));
              appendTo(header, number(b1.size()) + " f / GRIB2 S7 V11\n");
            }
            ASSERT_EQ(1, nextField(gf, peekFirst, g)) << "field " << k;
            firsts.push_back(g.getValue(0, 0));
            headings.push_back(gf.getWmoHeader());
          }
          EXPECT_EQ(0, nextField(gf, peekFirst, g));
        }));
        EXPECT_EQ((std::vector<float>{firstValue(edition, 1), firstValue(edition, 2)}), firsts);
        EXPECT_EQ((std::vector<std::string>{"", ""}), headings);
        EXPECT_EQ("", said);
      }
    }
  }
}
