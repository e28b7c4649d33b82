// GribFile: framing and the search for messages: bulletin headings, the indicator of each message,
// candidates that are not messages, and the message found held for its sections.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "base/Limits.h"
#include "base/Zol.h"
#include "grid/GribFile.h"
#include "grid/GribLookahead.h"

namespace ZOL {

namespace {

// The indicator section of edition 2 is 16 octets, that of editions 0 and 1 8 (edition 0: 4).
constexpr int kIndicator2 = 16;
constexpr int kIndicator1 = 8;
// The octets of a message read when it is found: its sections before the data section, as a rule.
constexpr int64_t kHeadOctets = 4096;
// How far after its search start a message's "GRIB" may lie.
constexpr int kSearchWindow = 1000;
constexpr int kLineSize = 81;       // heading lines: 80 characters
constexpr int kWmoHeader = 19;
// The search takes a message whose "GRIB" begins within 1000 octets of where it starts, after a
// bulletin's heading lines: a header line's message begins within this many octets of its offset.
constexpr int64_t kLineReach = 2048;

bool startsWith(const char* s, const char* prefix, int n) { return std::memcmp(s, prefix, n) == 0; }

// Octets a file begins with that are a bulletin's first mark begun: the file may be growing into it.
bool markBegun(const unsigned char* head, int n) {
  return n >= 0 && ((n < 3 && std::memcmp(head, "** ", size_t(n)) == 0) ||
                    (n < 4 && std::memcmp(head, "\x01\x0d\x0d\x0a", size_t(n)) == 0));
}

}  // namespace

// The length of the edition 0 message whose "GRIB" is at `at`: there is none in its indicator, it
// is the sum of its sections' lengths (the product section saying which of the grid and bit map
// sections follow) and the "7777" after them. -1 when a section's length is not one, kEndsInside
// when the file ends before the sections are all seen.
void GribFile::edition0Lengths(GribLookahead& ahead, const int64_t* at, int n, int64_t* out) {
  int64_t pos[kLengthBatch];
  int flags[kLengthBatch];
  int walking[kLengthBatch];  // the messages whose sections are still followed
  GribLookahead::Place seen[kLengthBatch];
  n = std::min(n, kLengthBatch);
  int live = 0;
  for (int i = 0; i < n; i++) {
    pos[i] = at[i] + 4;
    flags[i] = 0;
    out[i] = 0;
    walking[live++] = i;
  }
  for (int k = 0; k < 4 && live > 0; k++) {
    const int need = k == 0 ? 8 : 3;
    // Where each header lies, all asked for before any is read; a section the product section
    // says is absent is stepped over.
    auto present = [&](int i) { return k == 0 || k == 3 || (k == 1 && (flags[i] & 128)) || (k == 2 && (flags[i] & 64)); };
    for (int j = 0; j < live; j++) {
      const int i = walking[j];
      seen[i] = present(i) ? ahead.where(pos[i], need) : GribLookahead::Place();
    }
    // A header's chunk may have given its slot to one read since its place was asked for (another
    // place asked for after it, or a header that runs across two chunks): it is read again then.
    int kept = 0;
    for (int j = 0; j < live; j++) {
      const int i = walking[j];
      if (present(i)) {
        unsigned char copy[8];
        const unsigned char* head = ahead.still(seen[i]);
        if (!head) {
          if (ahead.copy(pos[i], need, copy) < need) {
            out[i] = kEndsInside;
            continue;
          }
          head = copy;
        }
        int64_t len = Octets::getU(head, 3);
        if (len < 3) {
          out[i] = -1;
          continue;
        }
        if (k == 0) flags[i] = head[7];
        pos[i] += len;
      }
      walking[kept++] = i;
    }
    live = kept;
  }
  for (int j = 0; j < live; j++) {
    const int i = walking[j];
    out[i] = pos[i] + 4 - at[i];
  }
}

// Inline: the search asks it of every candidate.
inline int64_t GribFile::namedLength(const unsigned char* ind, int n, int64_t sections) {
  if (n < kIndicator1) return kEndsInside;
  // The least message: the indicator, the sections a message cannot be without and its "7777".
  int64_t length, least;
  if (ind[7] == 2) {
    if (n < kIndicator2) return kEndsInside;
    const uint64_t hi = Octets::getU(ind + 8, 4), lo = Octets::getU(ind + 12, 4);
    if (hi >> 31) return kNoLength;
    length = int64_t((hi << 32) | lo);
    least = kIndicator2 + 4;
  } else if (ind[7] == 1) {
    length = Octets::getU(ind + 4, 3);
    least = kIndicator1 + 28 + 11 + 4;
  } else if (ind[7] == 0) {
    if (sections == kEndsInside) return kEndsInside;
    length = sections;
    least = 4 + 24 + 11 + 4;
  } else {
    return kStrayGrib;
  }
  return length < least || length > Limits::kMaxBytes ? kNoLength : length;
}

// A header line's message, looked for as the search would take it: within reach of the line's
// offset (a bulletin's heading lines before it), its length by the search's rule.
GribFile::LineLook GribFile::lineMessage(int64_t off) {
  LineLook look;
  if (!lookahead()) {
    look.why = off < 0 ? kLineBeyond : kLineWhole;
    return look;
  }
  fileChanged();
  GribLookahead& data = *ahead;
  look.end = data.length();
  // A file whose length is not known is left to the read to find out.
  if (off < 0 || (look.end >= 0 && off >= look.end)) look.why = kLineBeyond;
  if (off < 0 || look.end < 0 || off >= look.end) return look;
  const int64_t reach = off + kLineReach;
  for (int64_t at = data.find("GRIB", off, reach);; at = data.find("GRIB", at + 4, reach)) {
    // No "GRIB" yet: it may still come, unless the file already holds all of the reach.
    if (at < 0) {
      if (look.end < reach + 4) look.why = kLineCut;
      return look;
    }
    unsigned char ind[kIndicator2];
    const int n = data.copy(at, kIndicator2, ind);
    // Edition 0 gives its length as the sum of its sections' lengths.
    int64_t sections = 0;
    if (n >= kIndicator1 && ind[7] == 0) edition0Lengths(data, &at, 1, &sections);
    const int64_t length = namedLength(ind, n, sections);
    if (length == kStrayGrib) continue;
    look.at = at;
    look.why = kLineCut;
    if (length == kEndsInside) return look;
    // A length that names no message is the read's to say.
    if (length == kNoLength || length <= look.end - at) {
      look.why = kLineWhole;
      return look;
    }
    look.length = length;
    return look;
  }
}

int GribFile::readHeadingLine(char* line, int n) {
  bool cut = false;
  return file.readLine(line, n, &cut);
}

int GribFile::readHeader(bool whole) {
  searched = false;
  if (cont) {
    // The next field of the message held, while the file is as it was when the message was taken.
    if (!fileChanged()) return 1;
    // The file has changed since: the message is taken again as the file holds it now, and its
    // walk goes on after the fields handed out; until it is whole again, nothing more of it is.
    takeAgain(field_num + 1);
  }
  // A new message: nothing of the previous one carries over.
  dropMessage();
  described = false;
  int64_t begin = file.tell();
  // The file is looked at before anything of it is read. A search from where the last one found
  // nothing, in a file that has not changed since, would find nothing again.
  const bool changed = fileChanged();
  if (changed) {
    framingAgain(false);
    if (passed_from_msg >= 0 && file.seek(passed_from_msg, SEEK_SET) == 0) begin = passed_from_msg;
    passed_from_msg = -1;
  }
  search_from = begin;
  searched = true;
  if (!changed && begin >= 0 && begin == idle_at) return 0;
  ploc = dloc = begin;
  // A message whose fields were handed out in part is looked for at its "GRIB", not at a heading.
  const bool again = resume_at >= 0 && begin == resume_at;
  search_resume = again ? resume_fields : -1;
  // Nothing found (the file's end, a bulletin or a message not yet whole): the next search begins
  // here again, where the last message handed out ended, so that nothing passed over now is lost
  // once the file has changed (a message completed or grown whole, one appended past a gap after a
  // candidate); until then it is not made again.
  auto notYet = [&]() {
    if (begin >= 0 && file.seek(begin, SEEK_SET) == 0 && ahead && ahead->length() >= 0) idle_at = begin;
    return 0;
  };
  char line[kLineSize];
  // A heading line the file ends in before its line end is still being written.
  auto unended = [&](int got) { return got > 0 && got < kLineSize - 1 && line[got - 1] != '\n'; };
  while (!again && (type == 1 || type == 2)) {
    bool found = false;
    int got = 0;
    for (int i = 0; i < 4 && !found; i++) {
      ploc = dloc = file.tell();
      if ((got = readHeadingLine(line, kLineSize)) <= 0) return notYet();
      found = type == 1 ? startsWith(line, "** ", 3)
                        : (got >= 4 && startsWith(line, "\x01\x0d\x0d\x0a", 4)) ||
                              (got >= 5 && startsWith(line, "\x03\x01\x0d\x0d\x0a", 5));
    }
    if (!found) {
      Zol::outDebug(3, "bad product, searching forward...\n");
      while (!found) {
        if ((got = readHeadingLine(line, kLineSize)) <= 0) return notYet();
        found = type == 1 ? startsWith(line, "** ", 3) : got >= 4 && startsWith(line, "\x01\x0d\x0d\x0a", 4);
      }
    }
    char heading[1] = {line[0]};
    // A bulletin begins at its SOH, not at the ETX that ends the one before on the same line.
    const int64_t begins = type == 2 && heading[0] == '\x03' ? ploc + 1 : ploc;
    int start = 3, strip = 5;
    if (type == 2) {
      // The bulletin's sequence number, then the heading line; a file that ends before either is
      // begun holds a bulletin whose heading is still being written.
      auto headingCut = [&]() {
        sayBulletin(begins, nullptr, false);
        return notYet();
      };
      if ((got = readHeadingLine(line, kLineSize)) <= 0) return headingCut();
      if (!unended(got) && (got = readHeadingLine(line, kLineSize)) <= 0) return headingCut();
      start = 0;
      strip = 3;
    }
    if (unended(got)) {
      sayBulletin(begins, nullptr, false);
      return notYet();
    }
    // A heading shorter than what is stripped is an empty heading.
    int len = int(std::strlen(line)) - start - strip;
    if (len < 0) len = 0;
    if (len > kWmoHeader) len = kWmoHeader;
    std::memcpy(wmo_hdr, line + start, len);
    wmo_hdr[len] = '\0';
    int64_t next = bulletinWithoutMessage();
    if (next == -1) break;
    sayBulletin(begins, wmo_hdr, next != kRunsOn);
    if (next < 0 || file.seek(next, SEEK_SET) != 0) return notYet();
  }
  if (!searchGRIB(whole)) return notYet();
  idle_at = -1;
  if (again) {
    // The message found where it was, of the length it had, is the one whose fields were handed
    // out in part: they are walked past as the file holds them now, and the walk goes on after
    // them. Any other message is new, all its fields to be read. One that now holds no field after
    // them gives no more: the search goes on after it.
    const bool same = gloc == resume_at && size == resume_size && version == 2;
    resume_at = -1;
    if (same && !walkPast(resume_fields)) {
      dropMessage();
      cont = pcont = false;
      if (file.seek(gloc + size, SEEK_SET) != 0) return 0;
      return readHeader(whole);
    }
  }
  return 1;
}

bool GribFile::walkPast(int fields) {
  const size_t mark = Zol::holdErrors();
  bool more = true;
  for (int k = 0; k < fields && more; k++) {
    pcont = k > 0;
    field_num = k;
    more = walkSections() >= 0 && cont;
  }
  Zol::releaseErrors(mark, false);
  return more;
}

void GribFile::takeAgain(int fields) { takeAgain(gloc, size, fields); }

void GribFile::takeAgain(int64_t off, int64_t length, int fields) {
  seekMessage(off);
  resume_at = off;
  resume_size = length;
  resume_fields = fields;
}

void GribFile::tellFraming(const unsigned char* head, int n, int64_t at) {
  type = framing(head, n);
  framing_open = markBegun(head, n);
  framing_at = at;
}

void GribFile::framingAgain(bool settle) {
  if (!framing_open) return;
  const int64_t at = file.tell();
  if (at < 0) return;
  // The octets the stream read ahead of a file that has grown since are not its octets now.
  file.forgetBuffered();
  unsigned char head[20];
  const int n = file.seek(framing_at, SEEK_SET) == 0 ? file.read(head, sizeof head) : 0;
  if (file.seek(at, SEEK_SET) != 0) return;
  type = framing(head, n);
  if (settle) framing_open = markBegun(head, n);
}

// A bulletin holds a message when a "GRIB" begins within the search window after its heading and
// before the next bulletin's start; a text bulletin among GRIB ones is passed over whole, so that it
// neither ends the scan nor lends its heading to the next bulletin's message. A bulletin that runs to
// the file's end while its window does not (the file still being written) may yet get its message.
int64_t GribFile::bulletinWithoutMessage() {
  int64_t body = file.tell();
  int64_t left = file.bytesLeft();
  if (body < 0 || left < 0) return -1;
  if (!lookahead()) return -1;
  GribLookahead& ahead = *this->ahead;
  // "** " headings begin a line.
  const char* mark = type == 1 ? "\n** " : "\x01\x0d\x0d\x0a";
  const int skip = type == 1 ? 1 : 0;
  int64_t at = ahead.find("GRIB", body, body + kSearchWindow);
  int64_t next = ahead.find(mark, body, at >= 0 ? at : body + left);
  if (file.seek(body, SEEK_SET) != 0) return kNoneFollows;
  if (at >= 0 && next < 0) return -1;
  if (next >= 0) return next + skip;
  // The last "GRIB" the window could hold ends 3 octets past it.
  return left < kSearchWindow + 3 ? kRunsOn : kNoneFollows;
}

void GribFile::sayBulletin(int64_t at, const char* heading, bool known) {
  if (at == bulletin_said && (bulletin_known || !known)) return;
  if (known) {
    if (bulletins_said.has(at)) return;
    bulletins_said.add(at);
  }
  bulletin_said = at;
  bulletin_known = known;
  if (known)
    Zol::outWarning("GRIB bulletin %s at offset %" PRId64 " holds no GRIB message: passed over\n", heading, at);
  else if (heading)
    Zol::outWarning("GRIB bulletin %s at offset %" PRId64 " runs to the file's end before a GRIB message: it waits\n",
                    heading, at);
  else
    Zol::outWarning("GRIB bulletin at offset %" PRId64 " runs to the file's end within its heading: it waits\n", at);
}

// Passes over the candidates that are not messages (a "GRIB" whose length does not end at a "7777")
// up to the next message. After one, the next "GRIB" is looked for however far it lies: a damaged
// message must not hide those after it. A search that has met none looks for it within
// kSearchWindow octets and says so when it gives up with more of the file than that unread; fewer
// are padding after the last message. A candidate that runs past the file's end is a message cut
// off only when no message follows it.
int GribFile::searchGRIB(bool whole) {
  int64_t start = file.tell();
  if (start < 0) return 0;
  if (!lookahead()) return 0;
  GribLookahead& ahead = *this->ahead;
  const int64_t fileSize = ahead.length();
  const int64_t farthest = fileSize >= 0 ? fileSize : std::numeric_limits<int64_t>::max() / 2;
  // Candidates that are not messages are said once for the search, with their number and span;
  // those said before (by a search that met them before the file changed, or by the peek whose
  // message is read) are not said again.
  const int64_t from = start;
  int64_t passed = 0, lastPassed = -1, told = 0, firstTold = -1, lastTold = -1;
  // The candidates this search says before some said already (those that ran past the file's end,
  // said after the message they precede), put in their place among them once it ends.
  std::vector<int64_t> toldNow;
  auto passOver = [&](int64_t at) {
    lastPassed = passed == 0 ? at : std::max(lastPassed, at);
    passed++;
    if (said_cands.has(at)) return;
    if (said_cands.room(toldNow.size())) {
      if (said_cands.at.empty() || at > said_cands.at.back())
        said_cands.add(at);
      else
        toldNow.push_back(at);
    }
    firstTold = told == 0 ? at : std::min(firstTold, at);
    lastTold = told == 0 ? at : std::max(lastTold, at);
    told++;
  };
  // Candidates that run past the file's end after the first: none of them is said while no message
  // follows them, since the file may yet make each a message; they are not messages once one does.
  // (Past kMostSaid of them, the rest are said at once.)
  std::vector<int64_t> runOn;
  // The first candidate that runs past the file's end; its stated length (-1: the file ends before
  // the length is known).
  int64_t cutAt = -1, cutLength = -1;
  int64_t lost = -1;  // where a search that found nothing began its last window
  int found = 0;
  bool joined = false;  // the search met the span an earlier one passed over
  // Edition 0 lengths had ahead of the candidates, from batchNext on; the times they were looked for.
  int64_t batchAt[kLengthBatch], batchLen[kLengthBatch];
  int batchN = 0, batchNext = 0;
  int64_t seen0 = 0;
  // Every "GRIB" found while a batch was gathered, in order from the candidate that began it: the
  // candidates that follow are taken from here instead of being looked for again.
  int64_t pending[kPendingCandidates];
  int pendN = 0, pendNext = 0;
  for (;;) {
    bool met = passed > 0 || cutAt >= 0;
    if (pendNext < pendN && pending[pendNext] >= start) {
      gloc = pending[pendNext++];
    } else {
      pendN = pendNext = 0;
      // The end of the file ends the search without a word.
      unsigned char first;
      if (ahead.copy(start, 1, &first) <= 0) break;
      gloc = ahead.find("GRIB", start, met ? farthest : start + kSearchWindow);
    }
    if (gloc < 0) {
      if (!met) lost = start;
      break;
    }
    if (gloc >= passed_from && gloc < passed_to) {
      // A candidate an earlier search passed over (and said): from it the road is the one that
      // search took, to the message at the span's end, so the block is not walked again.
      Zol::outDebug(3, "GRIB at %" PRId64 " passed over before: on at %" PRId64 "\n", gloc, passed_to);
      joined = true;
      start = passed_to;
      pendN = pendNext = 0;
      continue;
    }
    // The search goes on after a candidate's "GRIB".
    start = gloc + 4;
    // The indicator: edition in octet 8; the length in octets 5-7 (edition 1) or 9-16 (edition 2).
    unsigned char ind[kIndicator2];
    int n = ahead.copy(gloc, kIndicator2, ind);
    int edition = n >= kIndicator1 ? ind[7] : -1;
    int64_t sections = 0;
    if (edition == 0) {
      if (batchNext < batchN && batchAt[batchNext] == gloc) {
        sections = batchLen[batchNext++];
      } else {
        // In a block of edition 0 candidates, the next ones' lengths are had together.
        batchN = batchNext = 0;
        pendN = pendNext = 0;
        const int want = ++seen0 > 64 ? kLengthBatch : 1;
        batchAt[batchN++] = gloc;
        for (int64_t c = want > 1 ? ahead.find("GRIB", gloc + 4, farthest) : -1;
             c >= 0 && batchN < want && pendN < kPendingCandidates; c = ahead.find("GRIB", c + 4, farthest)) {
          pending[pendN++] = c;
          unsigned char head[8];
          if (ahead.copy(c, 8, head) == 8 && head[7] == 0) batchAt[batchN++] = c;
        }
        edition0Lengths(ahead, batchAt, batchN, batchLen);
        sections = batchLen[batchNext++];
      }
    }
    const int64_t length = namedLength(ind, n, sections);
    bool endsInside = true;
    if (length >= 0) {
      endsInside = fileSize >= 0 && length > fileSize - gloc;
    } else if (length == kStrayGrib) {
      // Text that happens to spell "GRIB": passed over.
      Zol::outDebug(3, "GRIB at %" PRId64 " with edition %d passed over\n", gloc, edition);
      continue;
    } else if (length == kNoLength) {
      passOver(gloc);
      continue;
    }
    if (endsInside) {
      // Taken for a message cut off by the file's end while no message follows it.
      if (cutAt >= 0) {
        if (runOn.size() < kMostSaid)
          runOn.push_back(gloc);
        else
          passOver(gloc);
      } else {
        cutAt = gloc;
        cutLength = length == kEndsInside || edition == 0 ? -1 : length;
      }
      continue;
    }
    // The end mark is looked at before the message is read: a candidate costs a few octets.
    if (!ahead.endMark(gloc + length - 4) || !takeMessage(length, whole)) {
      dropMessage();
      passOver(gloc);
      continue;
    }
    version = edition;
    size = length;
    discipline = edition == 2 ? ind[6] : -1;
    moff = edition == 2 ? kIndicator2 : edition == 1 ? kIndicator1 : 4;
    Zol::outDebug(3, "GRIB %d\n", edition);
    // The file now stands at the message's end; the bit map of a previous message is gone (that of
    // a message taken again is read again from it, as the file holds it now).
    releaseField();
    found = 1;
    break;
  }
  if (found && cutAt >= 0) {
    passOver(cutAt);
    for (int64_t at : runOn) passOver(at);
  }
  if (found && (passed > 0 || joined)) {
    passed_from = joined ? std::min(passed_from, from) : from;
    passed_to = gloc;
  }
  said_cands.merge(toldNow);
  if (told == 1) Zol::outWarning("GRIB: 1 candidate at offset %" PRId64 " is not a message\n", firstTold);
  if (told > 1)
    Zol::outWarning("GRIB: %" PRId64 " candidates at offsets %" PRId64 " to %" PRId64 " are not messages\n", told,
                    firstTold, lastTold);
  if (!found && cutAt >= 0) {
    if (cutLength >= 0)
      Zol::outWarning("GRIB message at %" PRId64 ": %" PRId64 " octets named, only %" PRId64 " in the file\n", cutAt,
                      cutLength, fileSize - cutAt);
    else
      Zol::outWarning("GRIB message at %" PRId64 ": the file ends %" PRId64 " octets into it\n", cutAt,
                      fileSize - cutAt);
    cut_loc = cutAt;
  }
  if (lost >= 0) {
    // No "GRIB" could begin past the window in what the file holds after it: padding.
    int64_t rest = fileSize >= 0 ? fileSize - lost : -1;
    if (rest >= 0 && rest < kSearchWindow + 4)
      Zol::outDebug(3, "GRIB: %" PRId64 " octets after offset %" PRId64 " hold no message\n", rest, lost);
    else if (rest >= 0)
      Zol::outWarning("searchGRIB failed to find GRIB within %d octets of offset %" PRId64 ": %" PRId64
                      " octets left in the file are not read\n", kSearchWindow, lost, rest);
    else
      Zol::outWarning("searchGRIB failed to find GRIB within %d octets of offset %" PRId64 "\n", kSearchWindow, lost);
  }
  ahead.trim();
  return found;
}

bool GribFile::SaidOffsets::has(int64_t off) const {
  if (at.empty() || off > at.back()) return false;
  return std::binary_search(at.begin(), at.end(), off);
}

void GribFile::SaidOffsets::add(int64_t off) {
  if (!room()) return;
  if (at.empty() || off > at.back())
    at.push_back(off);
  else
    at.insert(std::lower_bound(at.begin(), at.end(), off), off);
}

void GribFile::SaidOffsets::merge(std::vector<int64_t>& more) {
  if (more.empty()) return;
  std::sort(more.begin(), more.end());
  const size_t before = at.size();
  at.insert(at.end(), more.begin(), more.end());
  if (before > 0 && more.front() < at[before - 1])
    std::inplace_merge(at.begin(), at.begin() + long(before), at.end());
  more.clear();
}

GribLookahead* GribFile::lookahead() {
  if (!ahead) ahead = new (std::nothrow) GribLookahead(file);
  if (!ahead) Zol::outError("GribFile: no memory to search for messages\n");
  return ahead;
}

// The kept chunks, looked at against the file as each search begins: when the file has changed
// since (grown while it is written, shrunk, written over), nothing learnt from it before is kept,
// neither the chunks and the stream's octets nor the span of candidates passed over, a message
// found cut off or a search that found nothing. (The candidates said are kept: a search that meets
// them again does not say them again.)
bool GribFile::fileChanged() {
  if (!lookahead() || !ahead->sync()) return false;
  passed_from = passed_to = -1;
  cut_loc = -1;
  idle_at = -1;
  return true;
}

// The message of `length` octets at gloc, which the file holds whole and which ends in "7777":
// its first octets into msg (the sections that describe a field mostly lie there; all of them when
// `whole`); the file is left at the message's end. 0 when it cannot be read.
int GribFile::takeMessage(int64_t length, bool whole) {
  dropMessage();
  if (file.seek(gloc, SEEK_SET) != 0) return 0;
  int64_t head = whole ? length : std::min(length, kHeadOctets);
  if (!msg.read(file, head, "GRIB message") || file.seek(gloc + length, SEEK_SET) != 0) return 0;
  mfile = true;
  return 1;
}

void GribFile::dropMessage() {
  msg.clear();
  mfile = false;
}

// Octets 0 .. n-1 of the current message in msg: 1 when they are there. Octets still in the file
// are read (the message again from its start, at least twice what was held, so a walk through
// large sections reads few times); the file position is kept. Parts taken from msg before do not
// survive a call that reads.
int GribFile::hold(int64_t n) {
  if (n <= msg.size()) return 1;
  if (!mfile || n > size) return 0;
  int64_t want = std::min(size, std::max(n, 2 * msg.size()));
  int64_t back = file.tell();
  if (back < 0 || file.seek(gloc, SEEK_SET) != 0) return 0;
  int ok = msg.read(file, want, "GRIB message");
  if (file.seek(back, SEEK_SET) != 0) ok = 0;
  if (!ok) dropMessage();
  return ok;
}

namespace {

// FNV-1a: tells octets read again from those read before.
uint64_t digestOf(const unsigned char* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

bool GribFile::passedAgain(const std::string& said) {
  const uint64_t digest = digestOf(reinterpret_cast<const unsigned char*>(said.data()), said.size());
  const PassedMessage now = {gloc, size, field_num, digest};
  // Met in the order of the file, as a rule: looked for from the end.
  auto it = passed_said.empty() || passed_said.back() < now ? passed_said.end()
                                                            : std::lower_bound(passed_said.begin(), passed_said.end(), now);
  if (it != passed_said.end() && it->at == gloc && it->field == field_num) {
    const bool same = it->length == size && it->said == digest;
    *it = now;
    return same;
  }
  if (passed_said.size() < kMostPassedSaid) passed_said.insert(it, now);
  return false;
}

int GribFile::seekMessage(int64_t off) {
  passed_from_msg = -1;
  cont = pcont = false;
  resume_at = -1;
  dropMessage();
  described = false;
  return off >= 0 && file.seek(off, SEEK_SET) == 0 ? 1 : 0;
}

}  // namespace ZOL
