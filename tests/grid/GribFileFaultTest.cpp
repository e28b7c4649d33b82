// The GRIB reader where a slip in its bookkeeping would hand out a wrong field, lose one or leave a
// warning unsaid: what a reader that opens another file keeps, a message of several fields written
// over by one of another length, more messages without a field than a few, a message passed over
// whose end mark is broken, a field after the first of its message that gives none, bulletin
// headings longer than a line and bulletins cut by the file's end, and a file opened empty whose
// framing is told by its first message. Each against a fresh reader of the file where that is the
// truth, else against what the reader hands out and says written out here.
#include "grid/GribFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Filename.h"
#include "grid/Grid.h"
#include "support/TestSupport.h"
#include "GribBuild.h"
#include "GribChange.h"
#include "GribReadBack.h"

using namespace GribBuild;
using ZOL::GribFile;
using ZOL::Grid;

namespace {

using GribReadBack::Fixture;
using GribReadBack::values;
using namespace GribChange;

std::string edition(int e) { return "edition " + std::to_string(e); }

// A message of the edition that gives no field: edition 2 without a data section, edition 1 on a
// predefined grid this reader does not know (255, no grid section).
std::string noField(int edition) {
  if (edition == 2) return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0)}));
  return text(grib1({pds1(255, 0), bds1({1, 2, 3, 4, 5, 6}, 8)}));
}

// The octet of messageOf(edition, ...) that, changed, leaves it without a field, and its value
// then: edition 2 the number of its grid section (after the indicator and the identification
// section), edition 1 the product section's flag for its grid section.
size_t damageAt(int edition) { return edition == 2 ? 16 + 21 + 4 : 8 + 7; }
char damage(int edition) { return edition == 2 ? '<' : '\0'; }

}  // namespace

// A reader that opens another file reads it from its start as a fresh reader does, whatever it met
// in the file before: the first file's last message gave no field and lay far in (past a message
// larger than the whole second file), and none of that is looked for in the second file.
TEST(GribFileFault, OpeningAnotherFileReadsItWhole) {
  Fixture fx;
  for (int ed : {1, 2}) {
    for (int framing : kFramings) {
      for (bool peekFirst : {false, true}) {
        SCOPED_TRACE(edition(ed) + ", " + framingName(framing) + (peekFirst ? ", each field peeked first" : ""));
        const std::string first = framed(framing, 1, messageOf(ed, 1, true)) + framed(framing, 2, noField(ed));
        const std::string second = framed(framing, 1, messageOf(ed, 7)) + framed(framing, 2, messageOf(ed, 8));
        ASSERT_GT(first.size(), second.size());
        const Read fresh = readFresh(fx, second);
        ASSERT_EQ(2u, fresh.fields.size());
        const std::string a = fx.write(first, "first.grb"), b = fx.write(second, "second.grb");
        GribFile gf(a.c_str());
        Read before, after;
        const std::string said = ZOLTest::captureStderr([&] {
          before = readOn(gf, peekFirst);
          ASSERT_EQ(1, gf.open(b.c_str()));
          after = readOn(gf, peekFirst);
        });
        EXPECT_EQ(1u, before.fields.size()) << said;
        EXPECT_EQ(fresh, after) << said;
      }
    }
  }
}

// An edition 2 message of two fields whose first field was handed out, written over by a message of
// two fields of another length (longer: a local section between its fields; shorter: the same
// without it): that is a new message, and all its fields are handed out, its first too, then the
// message after it, as a fresh reader of the file gives them. Read alone, each field peeked first,
// and with the second field peeked before the change.
TEST(GribFileFault, MessageOfAnotherLengthWrittenOverOneHandedOutInPartIsReadWhole) {
  Fixture fx;
  for (bool longer : {true, false}) {
    for (int framing : kFramings) {
      for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(std::string(longer ? "a longer message" : "a shorter message") + ", " + framingName(framing) +
                     (way == 0 ? ", read alone" : way == 1 ? ", each field peeked first" : ", the second field peeked"));
        const std::string tail = framed(framing, 2, messageOf(1, 40));
        const std::string before = framed(framing, 1, messageOf(2, 10, !longer, 2)) + tail;
        const std::string after = framed(framing, 1, messageOf(2, 50, longer, 2)) + tail;
        ASSERT_NE(before.size(), after.size());
        const Read old = readFresh(fx, before), fresh = readFresh(fx, after);
        ASSERT_EQ(3u, old.fields.size());
        ASSERT_EQ(3u, fresh.fields.size());
        const std::string path = fx.write(before);
        GribFile gf(path.c_str());
        Read got;
        const std::string said = ZOLTest::captureStderr([&] {
          ASSERT_EQ(1, readOne(gf, way != 0, got));
          Grid g;
          if (way == 2) {
            ASSERT_EQ(1, gf.peek(g));
          }
          ASSERT_TRUE(ZOLTest::writeFile(path, after));
          if (way == 2) readOne(gf, false, got);
          got += readOn(gf, way != 0);
        });
        Read want;
        want.fields = {old.fields[0]};
        want.headings = {old.headings[0]};
        want += fresh;
        EXPECT_EQ(want, got) << said;
      }
    }
  }
}

// More messages without a field than a reader might keep a note of cheaply (six after the message
// handed out), then one of them mended in place (the octet that left it without a field put back):
// the reader that read to the end hands out the mended message, as a fresh reader of the file does,
// whichever of them it is.
TEST(GribFileFault, MessageMendedAmongManyWithoutAFieldIsRead) {
  Fixture fx;
  constexpr int kWithout = 6;
  for (int ed : {1, 2}) {
    for (int framing : kFramings) {
      for (int mended : {1, kWithout / 2 + 1, kWithout}) {
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(edition(ed) + ", " + framingName(framing) + ", message " + std::to_string(mended) +
                       " of the " + std::to_string(kWithout) + " mended" + (peekFirst ? ", each field peeked first" : ""));
          std::string before = framed(framing, 1, messageOf(ed, 1)), after = before;
          size_t at = 0;
          for (int k = 1; k <= kWithout; k++) {
            const std::string good = messageOf(ed, 10 * k);
            std::string damaged = good;
            damaged[damageAt(ed)] = damage(ed);
            const std::string part = framed(framing, k + 1, damaged);
            if (k == mended) at = before.size() + part.find("GRIB") + damageAt(ed);
            before += part;
            after += framed(framing, k + 1, k == mended ? good : damaged);
          }
          ASSERT_EQ(before.size(), after.size());
          const Read fresh = readFresh(fx, after);
          ASSERT_EQ(2u, fresh.fields.size());
          const std::string path = fx.write(before);
          GribFile gf(path.c_str());
          Read got;
          const std::string said = ZOLTest::captureStderr([&] {
            got = readOn(gf, peekFirst);
            ASSERT_EQ(1u, got.fields.size());
            writeAt(path, at, after.substr(at, 1));
            got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(fresh, got) << said;
        }
      }
    }
  }
}

// A message without a field longer than the octets a reader looks at to know it again, passed over,
// whose end mark is then broken: it is no message any more, and the reader that reads on says so as
// a fresh reader of the file does ("1 candidate at offset N is not a message"); after such a
// candidate the search goes on however far the next message lies, so a message appended past a gap
// longer than the search's window is read too.
TEST(GribFileFault, MessagePassedOverWhoseEndMarkIsBrokenIsACandidate) {
  Fixture fx;
  for (int ed : {1, 2}) {
    // Edition 2 without a data section, edition 1 without its grid section's flag: more than 4096
    // octets either way.
    std::string none = ed == 2 ? text(grib2({ids(), section(2, Bytes(6000, 0x55)), gds0(3, 2, 50, 10, 49, 12, 0),
                                             pds(0, 0, 0)}))
                               : messageOf(1, 3, true);
    if (ed == 1) none[damageAt(1)] = damage(1);
    ASSERT_GT(none.size(), 5000u);
    for (int framing : kFramings) {
      for (bool appended : {false, true}) {
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(edition(ed) + ", " + framingName(framing) +
                       (appended ? ", a message appended past a gap" : ", the end mark alone") +
                       (peekFirst ? ", each field peeked first" : ""));
          const std::string before = framed(framing, 1, messageOf(ed, 1)) + framed(framing, 2, none);
          const size_t at = before.find(none);
          const size_t mark = at + none.size() - 4;
          std::string after = before;
          after.replace(mark, 4, "7770");
          const std::string more = filler(framing, 2000) + framed(framing, 3, messageOf(ed, 5));
          if (appended) after += more;
          const Read fresh = readFresh(fx, after);
          ASSERT_EQ(appended ? 2u : 1u, fresh.fields.size());
          const std::string path = fx.write(before);
          GribFile gf(path.c_str());
          Read got;
          const std::string candidate = "GRIB: 1 candidate at offset " + std::to_string(at) + " is not a message\n";
          std::string said = ZOLTest::captureStderr([&] { got = readOn(gf, peekFirst); });
          EXPECT_EQ(0, occurrences(said, candidate)) << said;
          said = ZOLTest::captureStderr([&] {
            writeAt(path, mark, "7770");
            if (appended) appendTo(path, more);
            got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(fresh, got) << said;
          EXPECT_EQ(1, occurrences(said, candidate)) << said;
        }
      }
    }
  }
}

// An edition 2 message whose second field gives none (a product template this reader does not
// read), read to its end; then that field is mended in place and a message appended. The first
// field is handed out once, never again, and the message appended is read; nothing is handed out
// that a fresh reader of the file does not give, nor twice.
TEST(GribFileFault, FirstFieldIsHandedOutOnceWhenALaterFieldOfItsMessageGaveNone) {
  Fixture fx;
  const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6}, back = {6, 5, 4, 3, 2, 1};
  auto message = [&](int second) {
    return text(grib2({ids(), gds0(3, 2, 50, 10, 49, 12, 0), pds(0, 0, 0), drs0(6, 0.0f, 0, 0, 8), bms(255),
                       ds(bits(six, 8)), pds(0, 1, 0, 1, 0, 255, 0, second), drs0(6, 0.0f, 0, 0, 8), bms(255),
                       ds(bits(back, 8))}));
  };
  const std::string broken = message(33), whole = message(0);
  // The second product section's template: after the first field's sections and its own 7 octets.
  const size_t templ = broken.find(text(pds(0, 1, 0, 1, 0, 255, 0, 33))) + 7;
  ASSERT_EQ(broken.substr(0, templ), whole.substr(0, templ));
  for (int framing : kFramings) {
    for (bool peekFirst : {false, true}) {
      SCOPED_TRACE(std::string(framingName(framing)) + (peekFirst ? ", each field peeked first" : ", read alone"));
      const std::string before = framed(framing, 1, broken);
      const std::string appended = framed(framing, 2, messageOf(1, 40));
      const std::string after = framed(framing, 1, whole) + appended;
      const Read fresh = readFresh(fx, after);
      ASSERT_EQ(3u, fresh.fields.size());
      const std::string path = fx.write(before);
      GribFile gf(path.c_str());
      Read got;
      const std::string said = ZOLTest::captureStderr([&] {
        got = readOn(gf, peekFirst);
        ASSERT_EQ(Fields{fresh.fields[0]}, got.fields);
        writeAt(path, before.find(broken) + templ, std::string(2, '\0'));
        appendTo(path, appended);
        got += readOn(gf, peekFirst);
      });
      EXPECT_EQ(1, std::count(got.fields.begin(), got.fields.end(), fresh.fields[0])) << got << "\n" << said;
      ASSERT_FALSE(got.fields.empty());
      EXPECT_EQ(fresh.fields.back(), got.fields.back()) << got << "\n" << said;
      for (const std::vector<float>& f : got.fields) {
        EXPECT_EQ(1, std::count(got.fields.begin(), got.fields.end(), f)) << got;
        EXPECT_EQ(1, std::count(fresh.fields.begin(), fresh.fields.end(), f)) << got;
      }
    }
  }
}

// A bulletin heading line longer than the 80 characters a heading line holds is still a heading:
// its bulletin's message is handed out under the heading's start, and the bulletin after it too,
// with nothing said. "** " headings and SOH CR CR LF bulletins, editions 1 and 2, the line from 79
// to 300 characters (its line end included).
TEST(GribFileFault, LongHeadingLineGivesItsBulletinsField) {
  Fixture fx;
  for (int framing : {1, 2}) {
    for (int ed : {1, 2}) {
      for (size_t length : {79, 80, 81, 82, 120, 300}) {
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(std::string(framingName(framing)) + ", " + edition(ed) + ", a heading line of " +
                       std::to_string(length) + " characters" + (peekFirst ? ", each field peeked first" : ""));
          // The heading line: its mark (for "** "), the heading, and what ends the line.
          const std::string mark = framing == 1 ? "** " : "";
          const std::string end = framing == 1 ? "\n" : "\r\r\n";
          const std::string heading = "YTTA91 KWBC 081200 ";
          const std::string line = mark + heading + std::string(length - mark.size() - heading.size() - end.size(), 'X') + end;
          ASSERT_EQ(length, line.size());
          const std::string first = framing == 1 ? line + messageOf(ed, 1) + "\n"
                                                 : std::string("\x01\r\r\n", 4) + "121\r\r\n" + line + messageOf(ed, 1) +
                                                       "\r\r\n\x03";
          const std::string bytes = first + framed(framing, 2, messageOf(ed, 2));
          const std::string path = fx.write(bytes);
          GribFile gf(path.c_str());
          Read got;
          std::string said = ZOLTest::captureStderr([&] { got = readOn(gf, peekFirst); });
          ASSERT_EQ(2u, got.fields.size()) << said;
          EXPECT_EQ((std::vector<float>{1 + 1, 1 + 2, 1 + 3, 1 + 4, 1 + 5, 1 + 6}), got.fields[0]);
          EXPECT_EQ((std::vector<float>{2 + 1, 2 + 2, 2 + 3, 2 + 4, 2 + 5, 2 + 6}), got.fields[1]);
          EXPECT_EQ(0u, got.headings[0].rfind("YTTA91 KWBC 081200", 0)) << got.headings[0];
          EXPECT_EQ("", readerSaid(said));
        }
      }
    }
  }
}

// A bulletin cut by the file's end within its heading (its mark, its sequence number line or its
// heading line not yet ended), or in the blanks before its message where a "GRIB" could still begin
// within the search's window, waits for its message: said once, in these words, however often the
// reader reads there; once the rest is written its message is handed out under its heading. One
// blank more and the "GRIB" could begin only past the window: the bulletin holds no message.
TEST(GribFileFault, BulletinCutByTheFileEndSaysItWaits) {
  Fixture fx;
  struct Case {
    int framing;
    std::string cut;   // what the file holds of the bulletin
    std::string said;  // what the reader says of it at offset N ("@" in it)
    size_t blanks;     // the blanks before its message, in the cut and once whole
    bool waits;
    const char* why;
  };
  const std::string soh = std::string("\x01\r\r\n", 4);
  const std::string withinHeading = "GRIB bulletin at offset @ runs to the file's end within its heading: it waits\n";
  auto beforeMessage = [](const std::string& heading) {
    return "GRIB bulletin " + heading + " at offset @ runs to the file's end before a GRIB message: it waits\n";
  };
  const Case cases[] = {
      {1, "** ", withinHeading, 0, true, "a \"** \" mark"},
      {1, "** YTTA92 KWB", withinHeading, 0, true, "a \"** \" heading line not yet ended"},
      {2, soh, withinHeading, 0, true, "a SOH CR CR LF mark alone"},
      {2, soh + "122\r\r\n", withinHeading, 0, true, "a sequence number line and no heading line yet"},
      {2, soh + "12", withinHeading, 0, true, "a sequence number line not yet ended"},
      {2, soh + "122\r\r\nHTRA92 KW", withinHeading, 0, true, "a heading line not yet ended"},
      {1, "** YTTA92 KWBC 081200 ***\n", beforeMessage("YTTA92 KWBC 081200"), 0, true, "a \"** \" heading"},
      {1, "** YTTA92 KWBC 081200 ***\n" + std::string(999, ' ') + "GR", beforeMessage("YTTA92 KWBC 081200"), 999,
       true, "999 blanks and \"GR\""},
      {1, "** YTTA92 KWBC 081200 ***\n" + std::string(999, ' ') + "GRI", beforeMessage("YTTA92 KWBC 081200"), 999,
       true, "999 blanks and \"GRI\""},
      {2, soh + "122\r\r\nHTRA92 KWBC 081200\r\r\n" + std::string(999, ' ') + "GR", beforeMessage("HTRA92 KWBC 081200"),
       999, true, "SOH CR CR LF: 999 blanks and \"GR\""},
      {1, "** YTTA92 KWBC 081200 ***\n" + std::string(1000, ' ') + "GRI",
       "GRIB bulletin YTTA92 KWBC 081200 at offset @ holds no GRIB message: passed over\n", 1000,
       false, "1000 blanks and \"GRI\""},
      {2, soh + "122\r\r\nHTRA92 KWBC 081200\r\r\n" + std::string(1000, ' ') + "GRI",
       "GRIB bulletin HTRA92 KWBC 081200 at offset @ holds no GRIB message: passed over\n", 1000,
       false, "SOH CR CR LF: 1000 blanks and \"GRI\""},
  };
  for (const Case& c : cases) {
    for (int ed : {1, 2}) {
      for (bool atStart : {false, true}) {
        for (bool peekFirst : {false, true}) {
          SCOPED_TRACE(std::string(c.why) + ", " + edition(ed) + (atStart ? ", the file's first bulletin" : "") +
                       (peekFirst ? ", each field peeked first" : ""));
          const std::string first = atStart ? "" : framed(c.framing, 1, messageOf(ed, 1));
          const std::string whole = framed(c.framing, 2, messageOf(ed, 2), c.blanks);
          ASSERT_EQ(c.cut, whole.substr(0, c.cut.size()));
          std::string said = c.said;
          said.replace(said.find('@'), 1, std::to_string(first.size()));
          const std::string path = fx.write(first + c.cut);
          GribFile gf(path.c_str());
          Read got;
          std::string heard = ZOLTest::captureStderr([&] {
            for (int i = 0; i < 3; i++) got += readOn(gf, peekFirst);
          });
          EXPECT_EQ(atStart ? 0u : 1u, got.fields.size()) << heard;
          EXPECT_EQ(said, readerSaid(heard));
          if (!c.waits) continue;
          heard = ZOLTest::captureStderr([&] {
            appendTo(path, whole.substr(c.cut.size()));
            got += readOn(gf, peekFirst);
          });
          const Read fresh = readFresh(fx, first + whole);
          ASSERT_EQ(atStart ? 1u : 2u, fresh.fields.size());
          EXPECT_EQ(fresh, got) << heard;
          EXPECT_EQ("", readerSaid(heard));
        }
      }
    }
  }
}

// A file opened empty whose first message is raw is read as raw messages for good: written over
// since as bulletins, the reader that reads on hands out their messages without the bulletins'
// headings, read alone, each field peeked first, or the first field peeked before the change and
// read after it. (rewind() tells the framing again.)
TEST(GribFileFault, FileOpenedEmptyThatGotARawMessageStaysRaw) {
  Fixture fx;
  for (int bulletins : {1, 2}) {
    for (int ed : {1, 2}) {
      for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(std::string("written over as ") + framingName(bulletins) + ", " + edition(ed) +
                     (way == 0 ? ", read alone" : way == 1 ? ", each field peeked first" : ", peeked before the change"));
        const std::string raw = messageOf(ed, 1);
        const std::string now = framed(bulletins, 1, raw) + framed(bulletins, 2, messageOf(ed, 2));
        const Read fresh = readFresh(fx, now);
        ASSERT_EQ(2u, fresh.fields.size());
        ASSERT_NE("", fresh.headings[1]);
        const std::string path = fx.write("");
        GribFile gf(path.c_str());
        Read got;
        const std::string said = ZOLTest::captureStderr([&] {
          got = readOn(gf, way == 1);
          ASSERT_TRUE(got.fields.empty());
          appendTo(path, raw);
          Grid g;
          if (way == 2) {
            ASSERT_EQ(1, gf.peek(g));
          } else {
            ASSERT_EQ(1, readOne(gf, way == 1, got));
          }
          ASSERT_TRUE(ZOLTest::writeFile(path, now));
          got += readOn(gf, way == 1);
        });
        EXPECT_EQ(fresh.fields, got.fields) << said;
        EXPECT_EQ((std::vector<std::string>{"", ""}), got.headings) << said;
        EXPECT_EQ(1, gf.rewind());
        Read again;
        ZOLTest::captureStderr([&] { again = readOn(gf, way == 1); });
        EXPECT_EQ(fresh, again);
      }
    }
  }
}
