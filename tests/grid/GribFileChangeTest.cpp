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

#include "base/Filename.h"
#include "base/String.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribChange.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

using namespace GribChange;
using GribReadBack::Fixture;
using GribReadBack::HeaderReader;

using GribReadBack::values;

// An edition 2 message of two 3 x 2 fields on one grid section, the values base+1 .. base+6 and
// base+11 .. base+16; far: a local section of 5000 octets between them, so that the second field's
// sections lie past what a peek reads of the message; bitmap: the first field's bit map leaves out
// its third point and the second field's names it again (indicator 254).
std::string twoFields(int base, bool far, bool bitmap = false) {
  std::vector<Bytes> s = {ids(), gds0(3, 2, 50, 10, 49, 12, 0)};
  for (int k = 0; k < 2; k++) {
    std::vector<uint32_t> v;
    for (int i = 1; i <= 6; i++)
      if (!bitmap || i != 3) v.push_back(uint32_t(base + 10 * k + i));
    if (k == 1 && far) s.push_back(section(2, Bytes(5000, 0x55)));
    const Bytes map = !bitmap ? bms(255) : k == 0 ? bms(0, bits({1, 1, 0, 1, 1, 1}, 1)) : bms(254);
    for (const Bytes& b : {pds(0, k, 0), drs0(uint32_t(v.size()), 0.0f, 0, 0, 8), map, ds(bits(v, 8))}) s.push_back(b);
  }
  return text(grib2(s));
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
// are not messages, padding, a message longer than a peek reads of it, messages of two fields) while
// a reader polls it, reading on whenever a read answered 0: the reader hands out what a reader of the finished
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
      k++;
      whole += framed(framing, k, twoFields(k, round != 0, round == 2));
    }
    const Read fresh = readFresh(fx, whole);
    ASSERT_EQ(18u, fresh.fields.size());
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

// An edition 2 message of two fields read to its last field, then a message of each edition larger
// than a peek reads of it appended and peeked, the file cut inside that message before the read and
// the rest written back: the read finds the message cut (and says so once), and once it is whole
// again it is handed out, once.
TEST(GribFileChange, MessagePeekedAfterAMessageOfSeveralFieldsIsReadOnceWhole) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE("edition " + std::to_string(edition) + " appended, " + framingName(framing) +
                     (peekFirst ? ", each field peeked first" : ", the two fields read alone"));
        const std::string a = framed(framing, 1, twoFields(10, false));
        const std::string m = framed(framing, 2, messageOf(edition, 2, true));
        ASSERT_GT(m.size(), 5000u);
        const Read fresh = readFresh(fx, a + m);
        ASSERT_EQ(3u, fresh.fields.size());
        const std::string path = fx.write(a);
        GribFile gf(path.c_str());
        Grid g;
        Read got;
        const size_t cut = a.size() + 825;
        std::string said = ZOLTest::captureStderr([&] {
          got = readOn(gf, peekFirst);
          ASSERT_EQ(2u, got.fields.size());
          appendTo(path, m);
          ASSERT_EQ(1, gf.peek(g));
          ASSERT_EQ(0, ::truncate(path.c_str(), off_t(cut)));
          EXPECT_EQ(0, gf.read(g));
          EXPECT_EQ(0, gf.read(g));
          appendTo(path, (a + m).substr(cut));
          got += readOn(gf, peekFirst);
        });
        EXPECT_EQ(fresh, got) << said;
        EXPECT_EQ(1, occurrences(said, "GRIB message at")) << said;
        EXPECT_EQ("", repeatedLines(said)) << said;
      }
    }
  }
}

// An edition 2 message of two fields far apart, then a message: after the first field was handed
// out the file is cut 20 octets short of the message's end and written back, read in between or not.
// The second field is handed out once the message is whole again, from the file as it is now, then
// the message after it; no field twice, and no word of a message without a data section. Also with
// the fields side by side, with the second field using the first one's bit map, and with the second
// field peeked before the cut (its read finds the message changed).
TEST(GribFileChange, FieldNotYetHandedOutIsReadOnceItsMessageIsWholeAgain) {
  Fixture fx;
  for (int framing : kFramings) {
    for (int way = 0; way < 3; way++) {
      const bool peekFirst = way > 0, peekedBeforeTheCut = way == 2;
      for (bool readWhileCut : {false, true}) {
        for (int layout = 0; layout < 3; layout++) {
          const bool far = layout != 1, bitmap = layout == 2;
          SCOPED_TRACE(std::string(framingName(framing)) +
                       (!peekFirst           ? ", read alone"
                        : peekedBeforeTheCut ? ", each field peeked first, the second before the cut"
                                             : ", each field peeked first") +
                       (readWhileCut ? ", read while cut" : ", not read while cut") +
                       (far ? ", fields 5000 octets apart" : ", fields side by side") +
                       (bitmap ? ", one bit map" : ""));
          const std::string two = twoFields(10, far, bitmap);
          const std::string a = framed(framing, 1, two);
          const std::string b = framed(framing, 2, messageOf(1, 40));
          const std::string whole = a + b;
          const Read fresh = readFresh(fx, whole);
          ASSERT_EQ(3u, fresh.fields.size());
          // The message's end, 20 octets of it gone.
          const size_t cut = whole.find(two) + two.size() - 20;
          const std::string path = fx.write(whole);
          GribFile gf(path.c_str());
          Grid g;
          Read got;
          std::string said = ZOLTest::captureStderr([&] {
            ASSERT_EQ(1, readOne(gf, peekFirst, got));
            if (peekedBeforeTheCut) {
              ASSERT_EQ(1, gf.peek(g));
            }
            ASSERT_EQ(0, ::truncate(path.c_str(), off_t(cut)));
            if (readWhileCut) {
              EXPECT_EQ(0, readOne(gf, peekFirst && !peekedBeforeTheCut, got));
              EXPECT_EQ(0, readOne(gf, peekFirst, got));
            }
            appendTo(path, whole.substr(cut));
            if (peekedBeforeTheCut && !readWhileCut) {
              EXPECT_EQ(1, readOne(gf, false, got));
            }
            got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(fresh, got) << said;
          EXPECT_EQ(0, occurrences(said, "data section")) << said;
          EXPECT_EQ(readWhileCut ? 1 : 0, occurrences(said, "GRIB message at")) << said;
          EXPECT_EQ("", repeatedLines(said)) << said;
        }
      }
    }
  }
}

namespace {

// A file that changes while candidates that are not messages lie in it, each case in each edition
// and framing: `before` is read by `steps` (r a read, p a peek), the file changes (the change may
// read too, into the Read it is given), and the reader reads on. It hands out what a fresh reader
// gives of the file at the end, each field once, and says each candidate at `candidates` once, in
// the singular, and no line twice.
struct CandidateCase {
  const char* why;
  std::string before;
  const char* steps;
  std::function<void(const std::string& path, GribFile& gf, Read& got)> change;
  std::string after;
  std::vector<size_t> candidates;
};

void sayEachCandidateOnce(Fixture& fx, const CandidateCase& c) {
  SCOPED_TRACE(c.why);
  const Read fresh = readFresh(fx, c.after);
  const std::string path = fx.write(c.before);
  GribFile gf(path.c_str());
  Read got;
  std::string said = ZOLTest::captureStderr([&] {
    Grid g;
    for (const char* s = c.steps; *s; s++) {
      if (*s == 'p') {
        gf.peek(g);
      } else if (gf.read(g)) {
        got.fields.push_back(values(g));
        got.headings.push_back(gf.getWmoHeader());
      }
    }
    c.change(path, gf, got);
    got += readOn(gf, false);
  });
  EXPECT_EQ(fresh, got) << said;
  for (size_t at : c.candidates)
    EXPECT_EQ(1, occurrences(said, "GRIB: 1 candidate at offset " + std::to_string(at) + " is not a message\n"))
        << said;
  EXPECT_EQ(int(c.candidates.size()), occurrences(said, "is not a message")) << said;
  EXPECT_EQ(0, occurrences(said, "are not messages")) << said;
  EXPECT_EQ("", repeatedLines(said)) << said;
}

}  // namespace

// Each candidate that is not a message is said once, however often searches meet it as the file
// changes: in front of a message peeked, the file changed before the read (whose search begins
// again where the peek's began); one said by a search that found nothing, then a candidate and a
// message appended (the new candidate is said, the old one not again); a message cut by the file's
// end (said as such), then grown to its length without its end mark (now a candidate); a candidate
// in front of a message cut and written back.
TEST(GribFileChange, EveryCandidateIsSaidOnce) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const std::string a = framed(framing, 1, messageOf(edition, 1));
      const std::string bad = notAMessage(edition) + std::string(20, framing == 0 ? '\0' : ' ');
      const std::string m2 = messageOf(edition, 2), m3 = messageOf(edition, 3);
      const std::string b = framed(framing, 3, m3);
      auto append = [](const std::string& tail) {
        return [tail](const std::string& path, GribFile&, Read&) { appendTo(path, tail); };
      };
      {
        CandidateCase c;
        c.why = "a candidate in front of a message peeked, the file changed before the read";
        c.before = a + framed(framing, 2, bad + m2);
        c.steps = "rp";
        c.change = append(b);
        c.after = c.before + b;
        c.candidates = {c.before.find(bad, a.size())};
        sayEachCandidateOnce(fx, c);
      }
      {
        CandidateCase c;
        c.why = "a candidate said by a search that found nothing, then a candidate and a message appended";
        c.before = a + framed(framing, 2, bad);
        c.steps = "rr";
        const std::string more = framed(framing, 3, bad + m3);
        c.change = append(more);
        c.after = c.before + more;
        c.candidates = {c.before.find(bad, a.size()), c.before.size() + more.find(bad)};
        sayEachCandidateOnce(fx, c);
      }
      {
        CandidateCase c;
        c.why = "a message cut by the file's end, then grown to its length without its end mark";
        std::string broken = m2;
        broken.replace(broken.size() - 4, 4, "0000");
        const std::string whole = a + framed(framing, 2, broken) + b;
        const size_t at = whole.find(broken, a.size());
        c.before = whole.substr(0, at + broken.size() / 2);
        c.steps = "rr";
        c.change = append(whole.substr(c.before.size()));
        c.after = whole;
        c.candidates = {at};
        sayEachCandidateOnce(fx, c);
      }
      for (const char* steps : {"r", "rp"}) {
        CandidateCase c;
        c.why = steps[1] ? "a candidate in front of a message peeked, cut and written back"
                         : "a candidate in front of a message cut and written back";
        c.before = a + framed(framing, 2, bad + m2) + b;
        c.steps = steps;
        const size_t cut = c.before.find(m2, a.size()) + m2.size() / 2;
        c.change = [&c, cut](const std::string& path, GribFile& gf, Read&) {
          ASSERT_EQ(0, ::truncate(path.c_str(), off_t(cut)));
          Grid g;
          EXPECT_EQ(0, gf.read(g));
          EXPECT_EQ(0, gf.read(g));
          appendTo(path, c.before.substr(cut));
        };
        c.after = c.before;
        c.candidates = {c.before.find(bad, a.size())};
        sayEachCandidateOnce(fx, c);
      }
    }
  }
}

// A file of bulletins opened while it holds too few octets to tell its framing (empty, or the start
// of its first mark), then written whole: its bulletins are read with their headings, as a fresh
// reader of the whole file reads them, by a reader that reads alone or peeks first, and through a
// header file written after the data. Also read again at each octet of the first mark as it is
// written. Raw files opened empty, or with part of a "GRIB", stay raw.
TEST(GribFileChange, BulletinsOpenedBeforeTheirFramingShowsAreReadWithTheirHeadings) {
  Fixture fx;
  for (int framing : kFramings) {
    for (int edition : {1, 2}) {
      std::string whole, lines;
      for (int k = 1; k <= 3; k++) {
        lines += std::to_string(whole.size()) + " a / GRIB" + std::to_string(edition) + " S7\n";
        whole += framed(framing, k, messageOf(edition, k));
      }
      const Read fresh = readFresh(fx, whole);
      ASSERT_EQ(3u, fresh.fields.size());
      if (framing != 0) {
        ASSERT_STRNE("", fresh.headings[0].c_str());
      }
      // The octets of the first mark, or of the first "GRIB".
      const size_t mark = framing == 1 ? 3 : 4;
      for (size_t opened = 0; opened < mark; opened++) {
        for (bool eachOctet : {false, true}) {
          for (int way = 0; way < 3; way++) {
            SCOPED_TRACE(std::string(framingName(framing)) + ", edition " + std::to_string(edition) + ", opened with " +
                         std::to_string(opened) + " octets" + (eachOctet ? ", read at each octet of the mark" : "") +
                         (way == 0 ? ", read alone" : way == 1 ? ", each field peeked first" : ", through a header file"));
            const std::string path = fx.write(whole.substr(0, opened));
            const std::string hdr = fx.write("", "test.hdr");
            HeaderReader h(path, hdr);
            GribFile plain(path.c_str());
            GribFile& gf = way == 2 ? h.gf : plain;
            Read got;
            std::string said = ZOLTest::captureStderr([&] {
              got += readOn(gf, way == 1);
              // Read again at each length short of the whole mark.
              size_t at = opened;
              for (; eachOctet && at + 1 < mark; at++) {
                appendTo(path, whole.substr(at, 1));
                got += readOn(gf, way == 1);
              }
              appendTo(path, whole.substr(at));
              if (way == 2) appendTo(hdr, lines);
              got += readOn(gf, way == 1);
            });
            EXPECT_EQ(fresh, got) << said;
            EXPECT_EQ("", readerSaid(said));
          }
        }
      }
    }
  }
}

// Where "nothing passed over is lost" stops: a search after a change begins where the last message
// handed out ended. Message A written with a length of 0, message B whole after it: A is passed over
// as no message (said once) and B handed out. A's length written in afterwards is not read by the
// reader that reads on, since A lies before B; rewound, the reader reads the file as it is now, A and
// B, as a fresh reader does.
TEST(GribFileChange, MessageWhoseLengthIsWrittenAfterTheNextWasHandedOutIsReadOnlyAfterRewind) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    for (int framing : kFramings) {
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing) +
                     (peekFirst ? ", each field peeked first" : ", read alone"));
        const std::string m = messageOf(edition, 1);
        const auto len = lengthOctets(edition);
        std::string noLength = m;
        noLength.replace(len.first, len.second, std::string(len.second, '\0'));
        const std::string b = framed(framing, 2, messageOf(edition, 2));
        const std::string after = framed(framing, 1, m) + b;
        const size_t at = after.find(m);
        const Read fresh = readFresh(fx, after);
        ASSERT_EQ(2u, fresh.fields.size());
        const std::string path = fx.write(framed(framing, 1, noLength) + b);
        GribFile gf(path.c_str());
        Read first, then, again;
        std::string said = ZOLTest::captureStderr([&] {
          first = readOn(gf, peekFirst);
          writeAt(path, at + len.first, m.substr(len.first, len.second));
          then = readOn(gf, peekFirst);
        });
        EXPECT_EQ(Fields{fresh.fields[1]}, first.fields) << said;
        EXPECT_EQ(Fields{}, then.fields) << said;
        EXPECT_EQ("GRIB: 1 candidate at offset " + std::to_string(at) + " is not a message\n", readerSaid(said));
        EXPECT_EQ(1, gf.rewind());
        said = ZOLTest::captureStderr([&] { again = readOn(gf, peekFirst); });
        EXPECT_EQ(fresh, again) << said;
      }
    }
  }
}

namespace {

// The lines said that name a bulletin.
std::vector<std::string> bulletinLines(const std::string& said) {
  std::istringstream in(said);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 13, "GRIB bulletin") == 0) out.push_back(line);
  return out;
}

}  // namespace

// A bulletin written in pieces (its heading, the blanks before its message, the first octets of its
// "GRIB") while a reader reads at each piece: until the file holds its message or what follows it, it
// runs to the file's end and may yet hold a message, so it waits, said once, and is never said to
// hold none; its message is read whole once it is there, with its heading. A text bulletin written
// so, then followed by another, is said to hold no message once that is known, and once only; so is
// one at the end of a file that stands still, or one longer than the search's window, read again and
// again.
TEST(GribFileChange, BulletinWrittenInPiecesWaitsForItsMessage) {
  Fixture fx;
  const std::string text = "SOME TEXT OF A FORECAST";
  for (int framing : {1, 2}) {
    for (int edition : {1, 2}) {
      for (bool peekFirst : {false, true}) {
        const std::string trace = std::string(framingName(framing)) + ", edition " + std::to_string(edition) +
                                  (peekFirst ? ", each field peeked first" : ", read alone");
        const std::string a = framed(framing, 1, messageOf(edition, 1));
        const std::string c = framed(framing, 3, messageOf(edition, 3));
        {
          SCOPED_TRACE(trace + ": a bulletin of a message");
          const std::string b = framed(framing, 2, messageOf(edition, 2), 10);
          const Read fresh = readFresh(fx, a + b + c);
          ASSERT_EQ(3u, fresh.fields.size());
          const std::string path = fx.write(a);
          GribFile gf(path.c_str());
          Read got;
          const size_t grib = b.find("GRIB");
          std::string said = ZOLTest::captureStderr([&] {
            got += readOn(gf, peekFirst);
            for (size_t k = 0; k < grib + 3; k++) {
              appendTo(path, b.substr(k, 1));
              got += readOn(gf, peekFirst);
            }
            appendTo(path, b.substr(grib + 3));
            got += readOn(gf, peekFirst);
            appendTo(path, c);
            got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(fresh, got) << said;
          EXPECT_EQ(0, occurrences(said, "holds no GRIB message")) << said;
          const std::vector<std::string> lines = bulletinLines(said);
          ASSERT_EQ(1u, lines.size()) << said;
          EXPECT_NE(std::string::npos, lines[0].find(" at offset " + std::to_string(a.size()) + " ")) << lines[0];
          EXPECT_NE(std::string::npos, lines[0].find("it waits")) << lines[0];
          EXPECT_EQ("", repeatedLines(said)) << said;
        }
        for (size_t length : {text.size(), size_t(3000)}) {
          SCOPED_TRACE(trace + (length > 1000 ? ": a text longer than the window" : ": a short text"));
          std::string body;
          while (body.size() < length) body += text + (framing == 1 ? "\n" : "\r\r\n");
          const std::string b = framed(framing, 2, body);
          const Read fresh = readFresh(fx, a + b + c);
          ASSERT_EQ(2u, fresh.fields.size());
          const std::string passed =
              "holds no GRIB message: passed over";
          {
            SCOPED_TRACE("written in pieces, then followed by another bulletin");
            const std::string path = fx.write(a);
            GribFile gf(path.c_str());
            Read got;
            std::string said = ZOLTest::captureStderr([&] {
              got += readOn(gf, peekFirst);
              for (size_t k = 0; k < b.size(); k += 7) {
                appendTo(path, b.substr(k, 7));
                got += readOn(gf, peekFirst);
              }
              appendTo(path, c);
              got += readOn(gf, peekFirst);
            });
            EXPECT_EQ(fresh, got) << said;
            EXPECT_EQ(1, occurrences(said, "at offset " + std::to_string(a.size()) + " " + passed)) << said;
            EXPECT_EQ(1, occurrences(said, passed)) << said;
            EXPECT_EQ("", repeatedLines(said)) << said;
          }
          {
            SCOPED_TRACE("at the end of a file that stands still");
            const std::string path = fx.write(a + b);
            GribFile gf(path.c_str());
            Read got;
            std::string said = ZOLTest::captureStderr([&] {
              for (int i = 0; i < 3; i++) got += readOn(gf, peekFirst);
            });
            EXPECT_EQ(Fields{fresh.fields[0]}, got.fields) << said;
            const std::vector<std::string> lines = bulletinLines(said);
            ASSERT_EQ(1u, lines.size()) << said;
            EXPECT_NE(std::string::npos, lines[0].find(" at offset " + std::to_string(a.size()) + " ")) << lines[0];
            // Past the search's window no message can begin any more: it is known to hold none.
            EXPECT_NE(std::string::npos, lines[0].find(length > 1000 ? passed : "it waits")) << lines[0];
          }
        }
      }
    }
  }
}

// A file of bulletins read to its end, then written over at its start so that its first octets no
// longer make a bulletin's mark (the first one zeroed, or the first four), and rewound: the rewound
// reader reads the file as raw messages, as a fresh reader of it does, with no heading; not with
// that of the last bulletin read before the rewind, nor with one cut short by the file's end (the
// file ending in the start of a next bulletin). Editions 0, 1 and 2, both bulletin framings, each
// field read alone or peeked first, and through a header file naming each bulletin.
TEST(GribFileChange, RewoundFileWhoseBulletinMarkIsGoneKeepsNoHeading) {
  Fixture fx;
  for (int framing : {1, 2}) {
    for (int edition : {0, 1, 2}) {
      for (bool cutHeading : {false, true}) {
        std::string before, lines;
        for (int k = 1; k <= 3; k++) {
          lines += std::to_string(before.size()) + " a / GRIB" + std::to_string(edition) + " S7\n";
          before += framed(framing, k, messageOf(edition, k));
        }
        if (cutHeading) before += framed(framing, 4, "").substr(0, framing == 1 ? 11 : 17);
        for (size_t zeroed : {size_t(1), size_t(4)}) {
          std::string after = before;
          after.replace(0, zeroed, std::string(zeroed, '\0'));
          for (int way = 0; way < 3; way++) {
            SCOPED_TRACE(std::string(framingName(framing)) + ", edition " + std::to_string(edition) +
                         (cutHeading ? ", ending in a cut heading" : "") + ", " + std::to_string(zeroed) +
                         " octets zeroed" +
                         (way == 0 ? ", read alone" : way == 1 ? ", each field peeked first" : ", through a header file"));
            Read fresh, first, again;
            const std::string path = fx.write(before);
            const std::string hdr = fx.write(way == 2 ? lines : "", "test.hdr");
            ZOLTest::captureStderr([&] {
              {
                const std::string freshPath = fx.write(after, "fresh.grb");
                HeaderReader freshHeader(freshPath, hdr);
                GribFile freshPlain(freshPath.c_str());
                fresh = readOn(way == 2 ? freshHeader.gf : freshPlain, false);
              }
              HeaderReader h(path, hdr);
              GribFile plain(path.c_str());
              GribFile& gf = way == 2 ? h.gf : plain;
              first = readOn(gf, way == 1);
              ASSERT_STRNE("", gf.getWmoHeader());
              writeAt(path, 0, after.substr(0, zeroed));
              EXPECT_EQ(1, gf.rewind());
              again = readOn(gf, way == 1);
            });
            ASSERT_EQ(3u, first.fields.size());
            ASSERT_EQ(3u, fresh.fields.size());
            EXPECT_EQ("", fresh.headings[0]);
            EXPECT_EQ(fresh, again);
          }
        }
      }
    }
  }
}

// A message that gives no field (an edition 2 message without a data section or whose grid
// section's number is written over, an edition 1 message on a grid this reader does not know or
// whose flag for its grid section is cleared) is passed over with its warning, and the reader finds
// nothing after it. The file then changes: written over from that message's place with a longer
// message, or mended in place (the octet put back), the reader's search begins again before it and
// hands out the message now there, as a fresh reader does (it lies before the end of the message
// passed over); grown by a message after it, the message passed over is not met again and its
// warning not said again. Raw and in both bulletin framings, each field read alone or peeked first.
TEST(GribFileChange, MessageWrittenOverOrMendedWhereOneGaveNoFieldIsRead) {
  Fixture fx;
  const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
  enum Change { kWrittenOver, kMended, kGrown };
  for (int edition : {1, 2}) {
    const std::string longer = messageOf(edition, 5);
    // The octet that, changed, leaves the message without a field: edition 2 the number of its
    // grid section (after the indicator and the identification section), edition 1 the product
    // section's flags.
    const size_t octet = edition == 2 ? 16 + 21 + 4 : 8 + 7;
    std::string damaged = longer;
    damaged[octet] = edition == 2 ? '<' : '\0';
    for (Change change : {kWrittenOver, kMended, kGrown}) {
      const std::string none = change == kMended ? damaged
                               : edition == 2     ? text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0)}))
                                                  : text(grib1({pds1(255, 0), bds1(six, 8)}));
      ASSERT_GT(longer.size() + (change == kMended ? 1 : 0), none.size());
      for (int framing : kFramings) {
        const std::string before = framed(framing, 1, messageOf(edition, 1)) + framed(framing, 2, none);
        const std::string after = change == kGrown ? before + framed(framing, 3, longer)
                                                   : framed(framing, 1, messageOf(edition, 1)) + framed(framing, 2, longer);
        const Read fresh = readFresh(fx, after);
        ASSERT_EQ(2u, fresh.fields.size());
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing) +
                       (change == kWrittenOver ? ", written over" : change == kMended ? ", mended" : ", grown") +
                       (peekFirst ? ", each field peeked first" : ", read alone"));
          const std::string path = fx.write(before);
          GribFile gf(path.c_str());
          Read got;
          const std::string said = ZOLTest::captureStderr([&] {
            got = readOn(gf, peekFirst);
            EXPECT_EQ(1u, got.fields.size());
            if (change == kWrittenOver) writeAt(path, 0, after);
            if (change == kMended) {
              const size_t at = before.rfind(none) + octet;
              writeAt(path, at, after.substr(at, 1));
            }
            if (change == kGrown) appendTo(path, after.substr(before.size()));
            got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(fresh, got) << said;
          EXPECT_EQ("", repeatedLines(readerSaid(said))) << said;
        }
      }
    }
  }
}

namespace {

// The sections of one 3 x 2 field: values base+1 .. base+6 where `map` (six 0/1 flags, empty: no
// bit map) sets a point, or the bit map defined before (indicator 254) when `reuse`.
std::vector<Bytes> fieldOf(int base, int num, const std::vector<uint32_t>& map, bool reuse = false) {
  std::vector<uint32_t> v;
  for (int i = 0; i < 6; i++)
    if (map.empty() || map[size_t(i)]) v.push_back(uint32_t(base + 1 + int(v.size())));
  const Bytes bm = reuse ? bms(254) : map.empty() ? bms(255) : bms(0, bits(map, 1));
  return {pds(0, num, 0), drs0(uint32_t(v.size()), 0.0f, 0, 0, 8), bm, ds(bits(v, 8))};
}

std::string messageOfSections(std::vector<std::vector<Bytes>> parts) {
  std::vector<Bytes> s;
  for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
  return text(grib2(s));
}

// A field as a line: its values, its domain and its bulletin's heading.
std::string fieldLine(GribFile& gf, const Grid& g) {
  std::ostringstream out;
  for (float v : values(g)) out << v << " ";
  ZOL::String domain(200);
  g.getDomainVal().toString(domain);
  out << "| " << domain.get() << " | " << gf.getWmoHeader();
  return out.str();
}

// The fields handed out from the reader's position until a read answers 0, as lines.
std::vector<std::string> fieldLines(GribFile& gf, bool peekFirst) {
  std::vector<std::string> out;
  Grid g;
  while ((!peekFirst || gf.peek(g)) && gf.read(g)) out.push_back(fieldLine(gf, g));
  return out;
}

// What a message of several fields is written over with, at its own length, between its fields.
struct OverCase {
  const char* why;
  std::string before, after;
};

}  // namespace

// An edition 2 message of several fields whose first field was handed out is cut and written back
// at its own length with other contents: its fields not yet handed out are those of the message as
// the file holds it now, walked from its first section (its grid, bit map and product as they are
// now) after as many fields as were handed out, as a fresh reader gives them; a message that now
// holds fewer fields gives no more. In every framing, read alone or each field peeked first, the
// second field peeked before the change or not.
TEST(GribFileChange, MessageWrittenOverBetweenItsFieldsGivesItsFieldsAsTheFileHoldsThemNow) {
  Fixture fx;
  const Bytes grid = gds0(3, 2, 50, 10, 49, 12, 0), moved = gds0(3, 2, 50.5, 10, 49, 12, 0);
  const std::vector<uint32_t> sixthMissing = {1, 1, 1, 1, 1, 0}, thirdMissing = {1, 1, 0, 1, 1, 1};
  // A local section as long as a field's sections keeps a message of another layout at its length.
  const size_t fieldLength = [&] {
    size_t n = 0;
    for (const Bytes& b : fieldOf(0, 0, {})) n += b.size();
    return n;
  }();
  const std::vector<Bytes> local = {section(2, Bytes(fieldLength - 5, 0x55))};
  const std::vector<OverCase> cases = {
      {"the first field's bit map changed under the second field's 254",
       messageOfSections({{ids(), grid}, fieldOf(10, 0, sixthMissing), fieldOf(124, 1, {}, true)}),
       messageOfSections({{ids(), grid}, fieldOf(10, 0, thirdMissing), fieldOf(124, 1, {}, true)})},
      {"the grid's first latitude changed",
       messageOfSections({{ids(), grid}, fieldOf(10, 0, {}), fieldOf(124, 1, {})}),
       messageOfSections({{ids(), moved}, fieldOf(10, 0, {}), fieldOf(124, 1, {})})},
      {"three fields where a local section and two fields were",
       messageOfSections({{ids(), grid}, local, fieldOf(10, 0, {}), fieldOf(124, 1, {})}),
       messageOfSections({{ids(), grid}, fieldOf(20, 0, {}), fieldOf(30, 1, {}), fieldOf(40, 2, {})})},
      {"one field where two were",
       messageOfSections({{ids(), grid}, fieldOf(10, 0, {}), fieldOf(124, 1, {})}),
       messageOfSections({{ids(), grid}, local, fieldOf(20, 0, {})})},
  };
  for (const OverCase& c : cases) {
    ASSERT_EQ(c.before.size(), c.after.size()) << c.why;
    for (int framing : kFramings) {
      for (int way = 0; way < 3; way++) {
        const bool peekFirst = way > 0, peekedBeforeTheChange = way == 2;
        SCOPED_TRACE(std::string(c.why) + ", " + framingName(framing) +
                     (!peekFirst              ? ", read alone"
                      : peekedBeforeTheChange ? ", each field peeked first, the second before the change"
                                              : ", each field peeked first"));
        const std::string tail = framed(framing, 2, messageOf(1, 40));
        const std::string before = framed(framing, 1, c.before) + tail;
        const std::string after = framed(framing, 1, c.after) + tail;
        std::vector<std::string> want;
        {
          GribFile fresh(fx.write(after, "fresh.grb").c_str());
          ZOLTest::captureStderr([&] { want = fieldLines(fresh, false); });
        }
        // What the reader hands out after the first field: the fresh reader's fields after its first.
        ASSERT_GE(want.size(), 2u);
        want.erase(want.begin());
        const std::string path = fx.write(before);
        GribFile gf(path.c_str());
        Grid g;
        std::vector<std::string> got;
        std::string said = ZOLTest::captureStderr([&] {
          if (peekFirst) {
            ASSERT_EQ(1, gf.peek(g));
          }
          ASSERT_EQ(1, gf.read(g));
          if (peekedBeforeTheChange) {
            ASSERT_EQ(1, gf.peek(g));
          }
          ASSERT_EQ(0, ::truncate(path.c_str(), off_t(before.find(c.before) + 100)));
          writeAt(path, 0, after);
          if (peekedBeforeTheChange && gf.read(g)) got.push_back(fieldLine(gf, g));
          for (const std::string& line : fieldLines(gf, peekFirst)) got.push_back(line);
        });
        EXPECT_EQ(want, got) << said;
        EXPECT_EQ("", readerSaid(said)) << said;
      }
    }
  }
}

namespace {

// A message, an empty bulletin (in a raw file nothing), 2,000 octets of filler (raw: 900) and a
// message; and a message to be written into the filler, 400 octets in.
struct FillerFile {
  std::string first, empty, grown, written;
  size_t gap, into;
  FillerFile(int edition, int framing) {
    first = framed(framing, 1, messageOf(edition, 10));
    empty = framing == 0 ? "" : framing == 1 ? "** YTTA92 KWBC 081200 ***\n" : "\x01\r\r\n";
    // Raw messages are looked for within 1,000 octets of where the last one ended.
    gap = framing == 0 ? 900 : 2000;
    grown = first + empty + filler(framing, gap) + framed(framing, 3, messageOf(edition, 30));
    written = framed(framing, 4, messageOf(edition, 40));
    into = first.size() + empty.size() + 400;
  }
};

}  // namespace

// A message read, then an empty bulletin, filler and a message appended; a peek passes over the
// empty bulletin and gives the last message. Then a message is written into the filler and the last
// message's bulletin mark (raw: its "GRIB") is written over. The read after the peek looks again
// from where the peek's search began, so it gives the message written into the filler, as a fresh
// reader of the file does.
TEST(GribFileChange, ReadAfterAPeekLooksAgainFromWhereThePeeksSearchBegan) {
  Fixture fx;
  for (int edition : {1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const FillerFile f(edition, framing);
      std::string after = f.grown;
      after.replace(f.into, f.written.size(), f.written);
      const size_t mark = f.first.size() + f.empty.size() + f.gap + (framing == 2 ? 1 : 0);
      after.replace(mark, 8, std::string(8, 'x'));
      const Read fresh = readFresh(fx, after);
      ASSERT_EQ(2u, fresh.fields.size());
      const std::string path = fx.write(f.first);
      GribFile gf(path.c_str());
      Grid g;
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, readOne(gf, false, got));
        appendTo(path, f.grown.substr(f.first.size()));
        ASSERT_EQ(1, gf.peek(g));
        writeAt(path, f.into, f.written);
        writeAt(path, mark, std::string(8, 'x'));
        got += readOn(gf, false);
      });
      EXPECT_EQ(fresh, got) << said;
      EXPECT_EQ("", repeatedLines(said)) << said;
    }
  }
}

// A candidate that the file's end may still make a message is not said to be none: a "GRIB" naming
// 4,807 octets, then a message of each edition of which the file holds 3,000 octets, is said as a
// message cut off at the candidate; once the rest is written, the message is read and the candidate
// before it (now known to be none) said once. Three candidates that are not messages said by a read
// are not said again by a peek, a read after four octets are appended, or the read of the message
// appended after them.
TEST(GribFileChange, CandidatesAreSaidTrulyAndOnce) {
  Fixture fx;
  for (int edition : {0, 1, 2}) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    const std::string named = std::string("GRIB\x00\x12\xc7\x01", 8);  // 4,807 octets, edition 1
    const std::string m = messageOf(edition, 5, true);
    ASSERT_GT(m.size(), 3000u);
    const std::string whole = named + m;
    const Read fresh = readFresh(fx, whole);
    ASSERT_EQ(1u, fresh.fields.size());
    const std::string path = fx.write(whole.substr(0, 8 + 3000));
    GribFile gf(path.c_str());
    Read got;
    std::string cut, rest;
    cut = ZOLTest::captureStderr([&] { got += readOn(gf, false); });
    rest = ZOLTest::captureStderr([&] {
      appendTo(path, whole.substr(8 + 3000));
      got += readOn(gf, false);
    });
    EXPECT_EQ(fresh, got) << cut << rest;
    EXPECT_EQ("GRIB message at 0: 4807 octets named, only 3008 in the file\n", readerSaid(cut));
    EXPECT_EQ("GRIB: 1 candidate at offset 0 is not a message\n", readerSaid(rest));

    CandidateCase c;
    c.why = "three candidates said by a read, then a peek, four octets appended, a read, a message appended";
    const std::string first = messageOf(edition, 1);
    const std::string bad = notAMessage(edition);
    c.before = first + bad + bad + bad;
    c.steps = "rrp";
    const std::string last = messageOf(edition, 2);
    c.change = [&c, last](const std::string& path, GribFile& gf, Read&) {
      appendTo(path, std::string(4, '\0'));
      Grid g;
      EXPECT_EQ(0, gf.read(g));
      appendTo(path, last);
    };
    c.after = c.before + std::string(4, '\0') + last;
    c.candidates = {};
    for (int k = 0; k < 3; k++) c.candidates.push_back(first.size() + k * bad.size());
    Fixture other;
    const Read freshAfter = readFresh(other, c.after);
    ASSERT_EQ(2u, freshAfter.fields.size());
    const std::string p2 = other.write(c.before, "b.grb");
    GribFile g2(p2.c_str());
    Read got2;
    std::string said = ZOLTest::captureStderr([&] {
      Grid g;
      EXPECT_EQ(1, g2.read(g));
      got2.fields.push_back(values(g));
      got2.headings.push_back(g2.getWmoHeader());
      EXPECT_EQ(0, g2.read(g));
      EXPECT_EQ(0, g2.peek(g));
      c.change(p2, g2, got2);
      got2 += readOn(g2, false);
    });
    EXPECT_EQ(freshAfter, got2) << said;
    // Each of the three said once: in one line or in two (the last one may be said first as a
    // message the file ends inside of, and known to be none once the file has grown).
    int told = occurrences(said, "1 candidate at offset");
    for (size_t at = said.find("GRIB: "); at != std::string::npos; at = said.find("GRIB: ", at + 1)) {
      long n = 0;
      int end = 0;
      if (std::sscanf(said.c_str() + at, "GRIB: %ld candidates at offsets%n", &n, &end) == 1 && end > 0) told += int(n);
    }
    EXPECT_EQ(3, told) << said;
    EXPECT_EQ("", repeatedLines(said)) << said;
  }
}

namespace {

// A message of one 3 x 2 field whose grid template is `gridTemplate` and whose data section is
// numbered `dataNumber` (7 when it is one), with a local section of `local` octets before its grid.
std::string fieldMessage(int base, int gridTemplate, int dataNumber, size_t local = 0) {
  Bytes grid = gds0(3, 2, 50, 10, 49, 12, 0);
  grid[12] = uint8_t(gridTemplate >> 8);
  grid[13] = uint8_t(gridTemplate & 0xff);
  std::vector<Bytes> s = {ids()};
  if (local) s.push_back(section(2, Bytes(local, 0x55)));
  s.push_back(grid);
  for (const Bytes& b : fieldOf(base, 0, {})) s.push_back(b);
  s.back()[4] = uint8_t(dataNumber);
  return text(grib2(s));
}

}  // namespace

// What a search looks at again once the file has changed: everything after the last field handed
// out. A message written into the octets passed over before a message that gave no field, a message
// that gave none mended in place past its first 4,096 octets (its grid template, its data section's
// number), or the 300th of such messages mended, is read as a fresh reader reads it; the messages
// met again as they were are not said again.
TEST(GribFileChange, SearchAfterAChangeLooksAgainAtAllPassedSinceTheLastField) {
  Fixture fx;
  for (int framing : kFramings) {
    const std::string first = framed(framing, 1, messageOf(2, 10));
    const std::string noData = framed(framing, 2, fieldMessage(20, 0, 8));
    struct Mend {
      const char* why;
      std::string before;
      size_t at;
      std::string octets;
    };
    std::vector<Mend> mends;
    // The data section of fieldMessage is its last: 5 octets of header and 6 values.
    auto dataNumberAt = [](const std::string& file, const std::string& message, size_t from) {
      return file.find(message, from) + message.size() - 4 - 11 + 4;
    };
    {
      const std::string m = framed(framing, 3, messageOf(1, 30));
      ASSERT_LT(m.size(), 225u);
      mends.push_back({"a message written into the octets before a message without a data section",
                       first + filler(framing, 235) + noData, first.size() + 5, m});
    }
    {
      const std::string unknownGrid = fieldMessage(40, 999, 7, 5000);
      const std::string before = first + framed(framing, 2, unknownGrid);
      const size_t at = before.find(unknownGrid) + 16 + ids().size() + 5005 + 12;
      ASSERT_EQ(999, (uint8_t(before[at]) << 8) + uint8_t(before[at + 1])) << "the grid template";
      mends.push_back({"a grid template past the first 4,096 octets mended", before, at, std::string(2, '\0')});
    }
    {
      const std::string unnumbered = fieldMessage(50, 0, 8, 5100);
      const std::string before = first + framed(framing, 2, unnumbered);
      mends.push_back({"a data section's number past the first 4,096 octets mended", before,
                       dataNumberAt(before, unnumbered, first.size()), "\x07"});
    }
    {
      std::string before = first;
      const std::string m = fieldMessage(60, 0, 8);
      size_t at = 0;
      for (int k = 0; k < 300; k++) {
        if (k == 299) at = dataNumberAt(before + framed(framing, 2, m), m, before.size());
        before += framed(framing, 2, m);
      }
      mends.push_back({"the 300th message without a data section mended", before, at, "\x07"});
    }
    for (const Mend& m : mends) {
      if (m.octets == "\x07") {
        ASSERT_EQ('\x08', m.before[m.at]) << "the data section's number";
      }
      SCOPED_TRACE(std::string(framingName(framing)) + ", " + m.why);
      std::string after = m.before;
      after.replace(m.at, m.octets.size(), m.octets);
      const Read fresh = readFresh(fx, after);
      ASSERT_EQ(2u, fresh.fields.size());
      const std::string path = fx.write(m.before);
      GribFile gf(path.c_str());
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        got = readOn(gf, false);
        ASSERT_EQ(1u, got.fields.size());
        writeAt(path, m.at, m.octets);
        got += readOn(gf, false);
      });
      EXPECT_EQ(fresh, got) << said;
      EXPECT_EQ("", repeatedLines(said)) << said;
    }
  }
}

// An edition 2 message of two fields read to its first field, then cut inside it and a message
// appended; a peek takes the message appended (the cut one now lies before it), then the cut octets
// are written back over it. The read after the peek takes the message of two fields again as its
// peek's search did, at its "GRIB" past the field handed out, and gives its second field, then the
// rest of the file as a fresh reader does.
TEST(GribFileChange, ReadAfterAPeekTakesAgainTheMessageThePeekTookAgain) {
  Fixture fx;
  for (int framing : kFramings) {
    for (int edition : {0, 1, 2}) {
      SCOPED_TRACE(std::string(framingName(framing)) + ", edition " + std::to_string(edition) + " appended");
      const std::string two = twoFields(10, true);
      const std::string whole = framed(framing, 1, two) + framed(framing, 2, messageOf(1, 40));
      const Read fresh = readFresh(fx, whole);
      ASSERT_EQ(3u, fresh.fields.size());
      const size_t cut = whole.find(two) + two.size() - 1200;
      const std::string appended = framed(framing, 3, messageOf(edition, 70));
      const std::string path = fx.write(whole);
      GribFile gf(path.c_str());
      Grid g;
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, readOne(gf, false, got));
        ASSERT_EQ(0, ::truncate(path.c_str(), off_t(cut)));
        appendTo(path, appended);
        ASSERT_EQ(1, gf.peek(g));
        writeAt(path, cut, whole.substr(cut));
        ASSERT_EQ(0, ::truncate(path.c_str(), off_t(whole.size())));
        got += readOn(gf, false);
      });
      EXPECT_EQ(fresh, got) << said;
    }
  }
}

// The same through a header file whose second line names the empty bulletin (raw: the filler): the
// read after the line's peek looks again from the line's offset and gives the message written into
// the filler since, as a fresh reader through the same header file does.
TEST(GribFileChange, ReadAfterAHeaderLinesPeekLooksAgainFromTheLinesOffset) {
  Fixture fx;
  for (int edition : {1, 2}) {
    for (int framing : kFramings) {
      SCOPED_TRACE("edition " + std::to_string(edition) + ", " + framingName(framing));
      const FillerFile f(edition, framing);
      std::string after = f.grown;
      after.replace(f.into, f.written.size(), f.written);
      const std::string lines = "0 a / GRIB" + std::to_string(edition) + " S7\n" + std::to_string(f.first.size()) +
                                " b / GRIB" + std::to_string(edition) + " S7\n";
      Read fresh;
      {
        HeaderReader h(fx.write(after, "fresh.grb"), fx.write(lines, "fresh.hdr"));
        ZOLTest::captureStderr([&] { fresh = readOn(h.gf, false); });
      }
      ASSERT_EQ(2u, fresh.fields.size());
      ASSERT_EQ(41.0f, fresh.fields[1][0]);
      const std::string path = fx.write(f.grown);
      HeaderReader h(path, fx.write(lines, "test.hdr"));
      Grid g;
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        ASSERT_EQ(1, readOne(h.gf, false, got));
        ASSERT_EQ(1, h.gf.peek(g));
        writeAt(path, f.into, f.written);
        got += readOn(h.gf, false);
      });
      EXPECT_EQ(fresh, got) << said;
      EXPECT_EQ("", repeatedLines(said)) << said;
    }
  }
}

// Bulletins that hold no message, before a message passed over without a field: the search after
// the file has grown goes over them again, and says none of them again.
TEST(GribFileChange, BulletinsWithoutAMessageMetAgainAfterAChangeAreNotSaidAgain) {
  Fixture fx;
  for (int framing : {1, 2}) {
    for (int edition : {1, 2}) {
      SCOPED_TRACE(std::string(framingName(framing)) + ", edition " + std::to_string(edition));
      const std::string before = framed(framing, 1, messageOf(edition, 10)) + framed(framing, 2, "TEXT ONE") +
                                 framed(framing, 3, "TEXT TWO") + framed(framing, 4, fieldMessage(20, 0, 8));
      const std::string more = framed(framing, 5, messageOf(edition, 50));
      const Read fresh = readFresh(fx, before + more);
      ASSERT_EQ(2u, fresh.fields.size());
      const std::string path = fx.write(before);
      GribFile gf(path.c_str());
      Read got;
      std::string said = ZOLTest::captureStderr([&] {
        got = readOn(gf, false);
        appendTo(path, more);
        got += readOn(gf, false);
      });
      EXPECT_EQ(fresh, got) << said;
      EXPECT_EQ(2, occurrences(said, "holds no GRIB message")) << said;
      EXPECT_EQ(1, occurrences(said, "holds no data section")) << said;
      EXPECT_EQ("", repeatedLines(said)) << said;
    }
  }
}
