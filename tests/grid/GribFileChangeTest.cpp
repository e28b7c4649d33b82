// The GRIB reader over a file that changes while it is read: grown past a gap, completed in place,
// cut and written back, written over (in place or emptied and written again), replaced by a rename,
// and appended to by a writer while a reader polls. Each in editions 0, 1 and 2, raw and in both
// bulletin framings, read field by field or each field peeked first.
#include "grid/GribFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

using Fields = std::vector<std::vector<float>>;

using GribReadBack::Fixture;

using GribReadBack::values;

struct Read {
  Fields fields;
  std::vector<std::string> headings;
  bool operator==(const Read& o) const { return fields == o.fields && headings == o.headings; }
};

Read& operator+=(Read& a, const Read& b) {
  a.fields.insert(a.fields.end(), b.fields.begin(), b.fields.end());
  a.headings.insert(a.headings.end(), b.headings.begin(), b.headings.end());
  return a;
}

std::ostream& operator<<(std::ostream& os, const Read& r) {
  os << r.fields.size() << " fields:";
  for (size_t i = 0; i < r.fields.size(); i++)
    os << " [" << (r.fields[i].empty() ? -1.0f : r.fields[i][0]) << " " << r.headings[i] << "]";
  return os;
}

// What the reader hands out from its position until a read answers 0, each field peeked first or
// not: the fields' values and their bulletins' headings.
Read readOn(GribFile& gf, bool peekFirst) {
  Read out;
  Grid g;
  while ((!peekFirst || gf.peek(g)) && gf.read(g)) {
    out.fields.push_back(values(g));
    out.headings.push_back(gf.getWmoHeader());
  }
  return out;
}

// What a fresh reader hands out from a file of these octets.
Read readFresh(Fixture& fx, const std::string& bytes) {
  GribFile gf(fx.write(bytes, "fresh.grb").c_str());
  Read out;
  ZOLTest::captureStderr([&] { out = readOn(gf, false); });
  return out;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The lines said more than once.
std::string repeatedLines(const std::string& said) {
  std::istringstream in(said);
  std::set<std::string> seen;
  std::string line, twice;
  while (std::getline(in, line))
    if (!seen.insert(line).second) twice += line + "\n";
  return twice;
}

// What the reader said of the file's messages and candidates (not of its lookup tables, which a
// test that runs alone may be the first to load).
std::string readerSaid(const std::string& said) {
  std::istringstream in(said);
  std::string line, out;
  while (std::getline(in, line))
    if (line.compare(0, 4, "GRIB") == 0 || line.compare(0, 10, "searchGRIB") == 0) out += line + "\n";
  return out;
}

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.good());
}

struct timespec changeTime(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_ctim;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The octets written over those at `off`, the file's length kept. The system stamps a file's times
// from a clock that moves in ticks of some milliseconds: the write is made again after a pause
// until its time of change differs from the one the file had before, as it does for a writer that
// comes later than the reader's last look.
void writeAt(const std::string& path, size_t off, const std::string& bytes) {
  const struct timespec before = changeTime(path);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 200; i++) {
    ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), off_t(off)));
    if (!sameTime(before, changeTime(path))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  EXPECT_FALSE(sameTime(before, changeTime(path)));
}

}  // namespace

// A file read to its end, then written over with other messages of the same total length (in place,
// or emptied and written again) and rewound: the rewound reader reads the file as it is now, as a
// fresh reader of it does, whatever the reader held of the file before.
TEST(GribFileChange, WrittenOverThenRewoundIsReadAsItIsNow) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      std::string before, after;
      for (int k = 1; k <= 3; k++) {
        before += framed(framing, k, messageOf(edition, k));
        after += framed(framing, k, messageOf(edition, 6 + k), 10);
      }
      before += filler(framing, 30);
      ASSERT_EQ(before.size(), after.size());
      const Read fresh = readFresh(fx, after);
      ASSERT_EQ(3u, fresh.fields.size());
      for (bool inPlace : {false, true}) {
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(std::string(inPlace ? "written over in place" : "emptied and written again") +
                       (peekFirst ? ", each field peeked first" : ", read alone"));
          const std::string path = fx.write(before);
          GribFile gf(path.c_str());
          Read first, again;
          ZOLTest::captureStderr([&] {
            first = readOn(gf, peekFirst);
            if (inPlace) {
              writeAt(path, 0, after);
            } else {
              ASSERT_TRUE(ZOLTest::writeFile(path, ""));
              ASSERT_TRUE(ZOLTest::writeFile(path, after));
            }
            EXPECT_EQ(1, gf.rewind());
            again = readOn(gf, peekFirst);
          });
          EXPECT_EQ(3u, first.fields.size());
          EXPECT_EQ(fresh, again);
        }
      }
    }
  }
}

// A file replaced under its name by a rename (the way downloaders and writers put a finished file
// in place) is read as it was opened: read on and rewound, the reader gives the messages of the
// file it opened; opened again, those of the new file.
TEST(GribFileChange, ReplacedByARenameIsReadAsOpenedUntilOpenedAgain) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      std::string before, after;
      for (int k = 1; k <= 3; k++) before += framed(framing, k, messageOf(edition, k));
      for (int k = 1; k <= 2; k++) after += framed(framing, k, messageOf(edition, 6 + k), 5);
      const Read old = readFresh(fx, before), now = readFresh(fx, after);
      ASSERT_EQ(3u, old.fields.size());
      ASSERT_EQ(2u, now.fields.size());
      const std::string path = fx.write(before);
      GribFile gf(path.c_str());
      Grid g;
      ASSERT_EQ(1, gf.read(g));
      const std::string other = fx.write(after, "test.grb.part");
      ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
      Read on = readOn(gf, false);
      EXPECT_EQ(Fields(old.fields.begin() + 1, old.fields.end()), on.fields);
      EXPECT_EQ(1, gf.rewind());
      EXPECT_EQ(old, readOn(gf, true));
      ASSERT_EQ(1, gf.open(path.c_str()));
      EXPECT_EQ(now, readOn(gf, false));
    }
  }
}

namespace {

// A file that changes between reads, each case in each edition and framing: the reader reads to
// the file's end, reads there three times more (nothing changed), the file changes, and the reader
// reads on; then it is rewound and reads the file again. What it hands out before the change is
// what a fresh reader gives of the file then; before and after together, and after rewind(), what
// a fresh reader gives of the file as it is at the end. No warning is said twice for the same look
// at the file, neither before rewind() nor after it.
struct Change {
  const char* why;
  std::string before;
  std::function<void(const std::string& path)> change;
  std::string after;  // the file's octets once changed
};

void readAcrossTheChange(Fixture& fx, const Change& c) {
  SCOPED_TRACE(c.why);
  const Read freshBefore = readFresh(fx, c.before), freshAfter = readFresh(fx, c.after);
  for (bool peekFirst : {false, true}) {
    SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
    const std::string path = fx.write(c.before);
    GribFile gf(path.c_str());
    Read first, then, again;
    std::string saidBefore = ZOLTest::captureStderr([&] {
      first = readOn(gf, peekFirst);
      Grid g;
      for (int i = 0; i < 3; i++) EXPECT_EQ(0, peekFirst ? gf.peek(g) : gf.read(g));
    });
    std::string saidAfter = ZOLTest::captureStderr([&] {
      c.change(path);
      then = readOn(gf, peekFirst);
      Grid g;
      for (int i = 0; i < 3; i++) EXPECT_EQ(0, gf.read(g));
    });
    std::string saidAgain = ZOLTest::captureStderr([&] {
      EXPECT_EQ(1, gf.rewind());
      again = readOn(gf, peekFirst);
    });
    EXPECT_EQ(freshBefore, first);
    Read both = first;
    both += then;
    EXPECT_EQ(freshAfter, both) << saidBefore << saidAfter;
    EXPECT_EQ(freshAfter, again) << saidAgain;
    EXPECT_EQ("", repeatedLines(saidBefore + saidAfter)) << saidBefore << saidAfter;
    EXPECT_EQ("", repeatedLines(saidAgain)) << saidAgain;
  }
}

}  // namespace

// Messages appended after the reader met the file's end behind a candidate that is not a message
// and a gap longer than the search's window of 1000 octets: the search after such a candidate goes
// on to the next "GRIB" however far it lies, in the file read on as in the file read whole. Also
// after a candidate running past the file's end and a block of candidates that are not messages.
TEST(GribFileChange, MessagesAppendedPastAGapAfterACandidateAreRead) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const std::string a = framed(framing, 1, messageOf(edition, 1));
      const std::string b = framed(framing, 3, messageOf(edition, 3));
      Change gap;
      gap.why = "a candidate, 2000 zero octets, then a message appended";
      gap.before = a + framed(framing, 2, notAMessage(edition) + std::string(2000, '\0'));
      gap.after = gap.before + b;
      gap.change = [&](const std::string& path) { appendTo(path, b); };
      readAcrossTheChange(fx, gap);
      Change block;
      block.why = "a candidate running past the end, a block of candidates, then a message appended";
      block.before = a + framed(framing, 2, runsPastTheEnd(edition) + text(fakeIndicators1(800, 4)));
      block.after = block.before + b;
      block.change = [&](const std::string& path) { appendTo(path, b); };
      readAcrossTheChange(fx, block);
    }
  }
}

// A message laid out first and its length written last (a file filled in from the front), after
// the reader passed it over as no message: once its length is there, it is read.
TEST(GribFileChange, MessageCompletedInPlaceIsRead) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const std::string a = framed(framing, 1, messageOf(edition, 1));
      const std::string m = messageOf(edition, 2);
      const std::string head = framed(framing, 2, "");
      // Where the message begins in its bulletin: after the heading.
      const size_t at = a.size() + (framing == 0 ? 0 : head.size() - (framing == 1 ? 1 : 4));
      const auto len = lengthOctets(edition);
      std::string laidOut = m;
      laidOut.replace(len.first, len.second, std::string(len.second, '\0'));
      Change c;
      c.why = "its length written last";
      c.before = a + framed(framing, 2, laidOut);
      c.after = a + framed(framing, 2, m);
      ASSERT_EQ(m.substr(0, 4), c.after.substr(at, 4));
      c.change = [&](const std::string& path) { writeAt(path, at + len.first, m.substr(len.first, len.second)); };
      readAcrossTheChange(fx, c);
    }
  }
}

// A message peeked, then cut by the file shrinking inside it before it is read, then written back
// whole: the read of the cut message finds it cut (and says so); once it is whole again it is read,
// once, and the message after it too.
TEST(GribFileChange, PeekedMessageCutAndWrittenBackIsReadWhole) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const std::string a = framed(framing, 1, messageOf(edition, 1));
      const std::string m = framed(framing, 2, messageOf(edition, 2, true));
      const std::string b = framed(framing, 3, messageOf(edition, 3));
      const std::string whole = a + m + b;
      ASSERT_GT(m.size(), 5000u);
      const Read fresh = readFresh(fx, whole);
      ASSERT_EQ(3u, fresh.fields.size());
      const std::string path = fx.write(whole);
      GribFile gf(path.c_str());
      Grid g;
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, gf.peek(g));
        ASSERT_EQ(1, gf.read(g));
        got.fields.push_back(values(g));
        got.headings.push_back(gf.getWmoHeader());
        ASSERT_EQ(1, gf.peek(g));
        ASSERT_EQ(0, ::truncate(path.c_str(), off_t(a.size() + 3000)));
        EXPECT_EQ(0, gf.read(g));
        EXPECT_EQ(0, gf.read(g));
        appendTo(path, whole.substr(a.size() + 3000));
        got += readOn(gf, true);
      });
      EXPECT_EQ(fresh, got) << said;
      EXPECT_EQ(1, occurrences(said, "GRIB message at")) << said;
    }
  }
}

// A file written over in place with other messages while it is read, its length and its time of
// modification kept (restored as a copy tool does): only its time of change tells, and it is read
// as it is now. Also when written over within the second of the reader's last look, where only the
// fractions of the times tell.
TEST(GribFileChange, WrittenOverWithItsLengthAndTimeKeptIsReadAsItIsNow) {
  Fixture fx;
  auto ed2 = [](int base, size_t octets) {
    std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
    std::vector<uint32_t> six;
    for (int i = 1; i <= 6; i++) six.push_back(uint32_t(base + i));
    const Bytes tail[] = {pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255), ds(bits(six, 8))};
    size_t plain = grib2(s).size();
    for (const Bytes& t : tail) plain += t.size();
    s.push_back(section(2, Bytes(octets - plain - 5, 0x55)));
    for (const Bytes& t : tail) s.push_back(t);
    return text(grib2(s));
  };
  const std::string before = ed2(10, 7000) + ed2(20, 9000) + ed2(30, 200);
  const std::string after = ed2(10, 7000) + ed2(70, 200) + ed2(80, 9000);
  ASSERT_EQ(before.size(), after.size());
  const Fields want = {{71, 72, 73, 74, 75, 76}, {81, 82, 83, 84, 85, 86}};
  for (bool peekFirst : {false, true}) {
    SCOPED_TRACE(peekFirst ? "each field peeked first" : "read alone");
    {
      SCOPED_TRACE("its time of modification restored");
      const std::string path = fx.write(before);
      GribFile gf(path.c_str());
      Grid g;
      ASSERT_EQ(1, gf.read(g));
      struct stat st;
      ASSERT_EQ(0, ::stat(path.c_str(), &st));
      writeAt(path, 0, after);
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
      struct stat now;
      ASSERT_EQ(0, ::stat(path.c_str(), &now));
      ASSERT_TRUE(sameTime(st.st_mtim, now.st_mtim));
      Read on;
      std::string said = ZOLTest::captureStderr([&] { on = readOn(gf, peekFirst); });
      EXPECT_EQ(want, on.fields) << said;
      EXPECT_EQ("", readerSaid(said));
    }
    SCOPED_TRACE("written over within one second");
    bool tried = false;
    for (int attempt = 0; attempt < 50 && !tried; attempt++) {
      const std::string path = fx.write(before);
      GribFile gf(path.c_str());
      Grid g;
      ASSERT_EQ(1, gf.read(g));
      struct stat st, now;
      ASSERT_EQ(0, ::stat(path.c_str(), &st));
      writeAt(path, 0, after);
      ASSERT_EQ(0, ::stat(path.c_str(), &now));
      // Both times moved, within the second they had.
      if (now.st_mtim.tv_sec != st.st_mtim.tv_sec || now.st_ctim.tv_sec != st.st_ctim.tv_sec) continue;
      tried = true;
      Read on;
      std::string said = ZOLTest::captureStderr([&] { on = readOn(gf, peekFirst); });
      EXPECT_EQ(want, on.fields) << said;
      EXPECT_EQ("", readerSaid(said));
    }
    EXPECT_TRUE(tried) << "no write over fell within one second";
  }
}

// A file whose only message ends in "0000" is refused; mended in place to "7777", it is read, by a
// reader that reads on and by one rewound, in each edition.
TEST(GribFileChange, EndMarkMendedInPlaceIsRead) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (bool rewound : {false, true}) {
      SCOPED_TRACE("edition " + std::to_string(edition) + (rewound ? ", rewound" : ", read on"));
      const std::string m = messageOf(edition, 4);
      std::string broken = m;
      broken.replace(m.size() - 4, 4, "0000");
      const std::string path = fx.write(broken);
      GribFile gf(path.c_str());
      Grid g;
      std::string said = ZOLTest::captureStderr([&] { EXPECT_EQ(0, gf.read(g)); });
      EXPECT_EQ(1, occurrences(said, "GRIB: 1 candidate at offset 0 is not a message\n")) << said;
      writeAt(path, m.size() - 4, "7777");
      if (rewound) {
        EXPECT_EQ(1, gf.rewind());
      }
      Read on;
      said = ZOLTest::captureStderr([&] { on = readOn(gf, false); });
      EXPECT_EQ(readFresh(fx, m), on) << said;
      EXPECT_EQ(1u, on.fields.size());
      EXPECT_EQ("", readerSaid(said));
    }
  }
}

// An edition 0 message cut by the file's end anywhere in its section headers (its product section's
// length, the product section, the data section's length) is a message cut off, said so, and read
// once the rest is appended; in front of it a message of each edition.
TEST(GribFileChange, Edition0CutInItsSectionHeadersIsReadWhenComplete) {
  const std::string ed0 = messageOf(0, 5);
  const size_t cuts[] = {5, 6, 7, 8, 12, 27, 28, 29, 30, 31};
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    const std::string head = messageOf(edition, 1);
    const Read fresh = readFresh(fx, head + ed0);
    ASSERT_EQ(2u, fresh.fields.size());
    for (size_t cut : cuts) {
      SCOPED_TRACE("edition " + std::to_string(edition) + " in front, cut " + std::to_string(cut) + " octets in");
      const std::string path = fx.write(head + ed0.substr(0, cut));
      GribFile gf(path.c_str());
      Read first, then;
      std::string said = ZOLTest::captureStderr([&] { first = readOn(gf, false); });
      EXPECT_EQ(1u, first.fields.size());
      EXPECT_EQ(int64_t(head.size()), gf.getCutOffset());
      EXPECT_EQ("GRIB message at " + std::to_string(head.size()) + ": the file ends " + std::to_string(cut) +
                    " octets into it\n",
                readerSaid(said));
      appendTo(path, ed0.substr(cut));
      said = ZOLTest::captureStderr([&] { then = readOn(gf, false); });
      first += then;
      EXPECT_EQ(fresh, first) << said;
      EXPECT_EQ(-1, gf.getCutOffset());
    }
  }
}

// rewind() starts afresh: a message found cut is no more (until it is found cut again), and
// candidates said before are said again when they are met again, whether a message followed them
// or not.
TEST(GribFileChange, RewindForgetsTheCutAndTheCandidatesSaid) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    const std::string m = messageOf(edition, 1);
    {
      const std::string path = fx.write(m + runsPastTheEnd(edition));
      GribFile gf(path.c_str());
      std::string said = ZOLTest::captureStderr([&] { EXPECT_EQ(1u, readOn(gf, false).fields.size()); });
      EXPECT_EQ(int64_t(m.size()), gf.getCutOffset());
      EXPECT_EQ(1, gf.rewind());
      EXPECT_EQ(-1, gf.getCutOffset());
      said += ZOLTest::captureStderr([&] { EXPECT_EQ(1u, readOn(gf, true).fields.size()); });
      EXPECT_EQ(int64_t(m.size()), gf.getCutOffset());
      EXPECT_EQ(2, occurrences(said, "GRIB message at " + std::to_string(m.size()) + ":")) << said;
    }
    const std::string bad = notAMessage(edition) + std::string(20, ' ');
    const std::string cases[] = {bad + m, m + bad, bad};
    for (const std::string& bytes : cases) {
      const size_t at = bytes.find(bad), fields = bytes.size() > bad.size() ? 1 : 0;
      SCOPED_TRACE("the candidate at " + std::to_string(at) + ", fields " + std::to_string(fields));
      const std::string path = fx.write(bytes);
      GribFile gf(path.c_str());
      std::string said = ZOLTest::captureStderr([&] {
        EXPECT_EQ(fields, readOn(gf, false).fields.size());
        EXPECT_EQ(1, gf.rewind());
        EXPECT_EQ(fields, readOn(gf, true).fields.size());
      });
      EXPECT_EQ(2, occurrences(said, "GRIB: 1 candidate at offset " + std::to_string(at) + " is not a message\n"))
          << said;
    }
  }
}

// A writer appends a file in pieces of random lengths (messages of each edition, candidates that
// are not messages, padding, a message longer than a peek reads of it) while a reader polls
// it, reading on whenever a read answered 0: the reader hands out what a reader of the finished
// file does, each field once, raw and in "** " bulletins. The pieces and pauses come from a fixed
// seed; the writer ends within about a second.
TEST(GribFileChange, FileAppendedWhileAReaderPollsIsReadWhole) {
  Fixture fx;
  for (int framing : {0, 1}) {
    SCOPED_TRACE(framingName(framing));
    std::string whole;
    int k = 0;
    for (int round = 0; round < 3; round++) {
      for (int edition : {2, 1, 0}) {
        k++;
        whole += framed(framing, k, messageOf(edition, k % 15), size_t(round) * 7);
      }
      k++;
      whole += framed(framing, k, notAMessage(1 + round % 2) + std::string(300, '\0'));
      k++;
      whole += framed(framing, k, messageOf(2, k, true));
    }
    const Read fresh = readFresh(fx, whole);
    ASSERT_EQ(12u, fresh.fields.size());
    // The reader opens a file that shows its framing already.
    const size_t opened = 40;
    const std::string path = fx.write(whole.substr(0, opened));
    std::atomic<bool> done(false);
    std::thread writer([&] {
      std::mt19937 rng(20261218u + unsigned(framing));
      for (size_t at = opened; at < whole.size();) {
        size_t n = std::min(whole.size() - at, size_t(1 + rng() % 3000));
        appendTo(path, whole.substr(at, n));
        at += n;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
      }
      done = true;
    });
    GribFile gf(path.c_str());
    Read got;
    bool peekFirst = false;
    ZOLTest::captureStderr([&] {
      for (bool last = false; !last;) {
        last = done;
        got += readOn(gf, peekFirst);
        peekFirst = !peekFirst;
        std::this_thread::yield();
      }
    });
    writer.join();
    EXPECT_EQ(fresh, got);
  }
}
