// GribFile: life cycle, framing, finding messages, the reading protocol, header files, selector
// reads and the labels every grid receives.
#include "grid/GribFile.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

#include "base/Filename.h"
#include "base/Limits.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "grid/Grid.h"
#include "grid/GridMath.h"
#include "grid/GridSpec.h"
#include "grid/Grids.h"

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
constexpr int kHdrLineSize = 121;   // header file lines: 120 characters
constexpr int kWmoHeader = 19;
// edition0Length: the file ends before an edition 0 message's sections are all seen.
constexpr int64_t kEndsInside = -2;

bool startsWith(const char* s, const char* prefix, int n) { return std::memcmp(s, prefix, n) == 0; }

}  // namespace

// The octets of the file read in chunks for the search of messages and kept from one search to the
// next: passing over candidates one after another reads each octet once, and so does looking at the
// end marks and the section lengths they name, wherever these lie within 16 MiB ahead (the longest
// edition 1 message): a chunk stays until one 16 MiB further on takes its place. Successive small
// messages are found in the chunk read for the first of them.
class GribFile::Lookahead {
public:
  explicit Lookahead(File& f) : file(f) {}
  ~Lookahead() { release(); }
  Lookahead(const Lookahead&) = delete;
  Lookahead& operator=(const Lookahead&) = delete;

  // The file's length for the looks that follow, -1 when not known.
  void setSize(int64_t n) { size = n; }
  // Nothing held is kept: the file was opened again or closed.
  void forget() {
    for (Slot& s : slots) s.index = s.base = -1;
    last = nullptr;
    markAt = -1;
  }
  // After a search that read many chunks (a block of candidates), their memory is given back.
  void trim() {
    if (loaded > kKept) release();
  }

  // Up to n octets (n at most kSpan) from offset off, at p: their number (fewer at the file's end
  // or when the file cannot be read).
  int at(int64_t off, int n, const unsigned char*& p) {
    // Most looks fall in the chunk of the one before.
    if (last && off >= last->base && off + n <= last->base + last->held && n <= kSpan) {
      p = last->data + (off - last->base);
      return n;
    }
    p = span;
    if (off < 0 || n <= 0 || (size >= 0 && off >= size)) return 0;
    n = std::min(n, kSpan);
    const Slot* s = chunk(off / kChunk);
    if (!s) return 0;
    int in = int(off - s->base);
    if (in >= s->held) return 0;
    if (in + n <= s->held || s->held < kChunk) {
      last = s;
      p = s->data + in;
      return std::min(n, s->held - in);
    }
    // The octets run into the next chunk: they are put together.
    int first = s->held - in;
    std::memcpy(span, s->data + in, size_t(first));
    const Slot* t = chunk(s->index + 1);
    int second = t ? std::min(n - first, t->held) : 0;
    if (second > 0) std::memcpy(span + first, t->data, size_t(second));
    return first + second;
  }
  // Where the n octets at off lie when one chunk holds them all, asked for from memory ahead of
  // their use; null when they run past a chunk or the file. The place stays good while holds(off)
  // says so: a later read may put another chunk in its place.
  const unsigned char* where(int64_t off, int n) {
    if (off < 0 || (size >= 0 && off + n > size)) return nullptr;
    const Slot* s = chunk(off / kChunk);
    if (!s) return nullptr;
    int in = int(off - s->base);
    if (in + n > s->held) return nullptr;
    __builtin_prefetch(s->data + in);
    return s->data + in;
  }
  int reads() const { return loaded; }  // chunks read since the last trim
  bool holds(int64_t off) const {
    return !slots.empty() && off >= 0 && slots[size_t((off / kChunk) % kSlots)].index == off / kChunk;
  }
  // Whether the four octets at off are "7777": the end marks of a chunk are noted when it is read, so
  // looking at the marks that candidates name all over a block costs a bit each.
  bool endMark(int64_t off) {
    // Blocks of candidates often name one end again and again.
    if (off == markAt) return markOk;
    markAt = off;
    markOk = isMark(off);
    return markOk;
  }
  bool isMark(int64_t off) {
    if (off < 0 || (size >= 0 && off + 4 > size)) return false;
    const Slot* s = chunk(off / kChunk);
    if (!s) return false;
    int in = int(off - s->base);
    if (in + 4 <= s->held) return s->anyMark && ((s->marks[in >> 6] >> (in & 63)) & 1);
    const unsigned char* p;
    return at(off, 4, p) == 4 && std::memcmp(p, "7777", 4) == 0;
  }
  // The offset of the first occurrence of the four octets `what` that begins in [from, before), -1
  // when none does.
  int64_t find(const char* what, int64_t from, int64_t before) {
    if (!arena && loaded > kArenaAfter) useArena();
    if (size >= 0) before = std::min(before, size);
    for (int64_t off = std::max<int64_t>(from, 0); off < before;) {
      const Slot* s = last && off >= last->base && off < last->base + last->held ? last : chunk(off / kChunk);
      if (!s) return -1;
      const int64_t base = s->base;
      const int stop = int(std::min<int64_t>(before, base + s->held) - base);
      int i = int(off - base);
      if (i >= stop) return -1;
      last = s;
      // Starts whose four octets lie in this chunk, then those that run into the next. Candidates
      // close together are looked for octet by octet, the rest by memchr.
      const int whole = std::min(stop, s->held - 3);
      const unsigned char* d = s->data;
      const unsigned char c0 = static_cast<unsigned char>(what[0]);
      for (int near = std::min(whole, i + 32); i < near; i++)
        if (d[i] == c0 && std::memcmp(d + i, what, 4) == 0) return base + i;
      while (i < whole) {
        const void* q = std::memchr(d + i, c0, size_t(whole - i));
        if (!q) {
          i = whole;
          break;
        }
        i = int(static_cast<const unsigned char*>(q) - d);
        if (std::memcmp(d + i, what, 4) == 0) return base + i;
        i++;
      }
      for (i = std::max(i, whole); i < stop; i++) {
        const unsigned char* p;
        if (at(base + i, 4, p) == 4 && std::memcmp(p, what, 4) == 0) return base + i;
      }
      off = base + stop;
    }
    return -1;
  }

private:
  static constexpr int kChunk = 16384;
  static constexpr int kSpan = 32;
  // Enough chunks for 16 MiB and the two partly covered at its ends.
  static constexpr int kSlots = (1 << 24) / kChunk + 2;
  struct Slot {
    int64_t index = -1;
    int64_t base = -1;  // the offset of its first octet
    int held = 0;
    unsigned char* data = nullptr;
    uint64_t* marks = nullptr;  // bit i: "7777" begins at octet i and lies in the chunk
    bool anyMark = false;       // some bit is set
  };
  // The chunks' memory given back.
  void release() {
    for (Slot& s : slots) {
      if (!arena) {
        delete[] s.data;
        delete[] s.marks;
      }
      s = Slot();
    }
    std::free(arena);
    arena = nullptr;
    last = nullptr;
    loaded = 0;
  }
  // A search that reads many chunks (a block of candidates naming octets all over it) puts them in
  // one piece of memory in pages of 2 MiB where the system gives them: looks all over 16 MiB then
  // cost no walk through the page tables each. Where it cannot be had, the chunks stay apart.
  void useArena() {
    constexpr size_t kData = size_t(kSlots) * kChunk, kMarks = size_t(kSlots) * (kChunk / 8);
    void* p = nullptr;
    if (posix_memalign(&p, size_t(2) << 20, kData + kMarks) != 0 || !p) return;
#ifdef MADV_HUGEPAGE
    madvise(p, kData + kMarks, MADV_HUGEPAGE);
#endif
    release();
    if (slots.empty()) slots.resize(kSlots);
    arena = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < slots.size(); i++) {
      slots[i].data = arena + i * kChunk;
      slots[i].marks = reinterpret_cast<uint64_t*>(arena + kData + i * (kChunk / 8));
    }
  }
  // The chunk of the given number, read when it is not held; null when it cannot be.
  const Slot* chunk(int64_t index) {
    if (slots.empty()) slots.resize(kSlots);
    Slot& s = slots[size_t(index % kSlots)];
    if (s.index == index) return &s;
    if (!s.data) s.data = new (std::nothrow) unsigned char[kChunk];
    if (!s.marks) s.marks = new (std::nothrow) uint64_t[kChunk / 64];
    if (!s.data || !s.marks) return nullptr;
    loaded++;
    if (last == &s) last = nullptr;
    s.index = index;
    s.base = index * kChunk;
    int got = file.seek(index * kChunk, SEEK_SET) == 0 ? file.read(s.data, kChunk) : 0;
    s.held = got > 0 ? got : 0;
    std::memset(s.marks, 0, kChunk / 8);
    s.anyMark = false;
    for (int i = 0; i + 4 <= s.held;) {
      const void* q = std::memchr(s.data + i, '7', size_t(s.held - 3 - i));
      if (!q) break;
      i = int(static_cast<const unsigned char*>(q) - s.data);
      if (std::memcmp(s.data + i, "7777", 4) == 0) {
        s.marks[i >> 6] |= uint64_t(1) << (i & 63);
        s.anyMark = true;
      }
      i++;
    }
    return &s;
  }

  static constexpr int kKept = 16;  // chunks read since the last trim that it lets stay
  static constexpr int kArenaAfter = 64;  // chunks read before they are put in one piece
  unsigned char* arena = nullptr;
  File& file;
  int64_t size = -1;
  int loaded = 0;
  int64_t markAt = -1;  // the end mark looked at last, and whether it is one
  bool markOk = false;
  std::vector<Slot> slots;
  const Slot* last = nullptr;  // the chunk of the last look
  unsigned char span[kSpan];
};

// The length of the edition 0 message whose "GRIB" is at `at`: there is none in its indicator, it
// is the sum of its sections' lengths (the product section saying which of the grid and bit map
// sections follow) and the "7777" after them. -1 when a section's length is not one, kEndsInside
// when the file ends before the sections are all seen.
void GribFile::edition0Lengths(Lookahead& ahead, const int64_t* at, int n, int64_t* out) {
  int64_t pos[kLengthBatch];
  int flags[kLengthBatch];
  int walking[kLengthBatch];  // the messages whose sections are still followed
  const unsigned char* seen[kLengthBatch];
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
    const int reads = ahead.reads();
    for (int j = 0; j < live; j++) {
      const int i = walking[j];
      seen[i] = present(i) ? ahead.where(pos[i], need) : nullptr;
    }
    // A chunk read meanwhile may have taken the place of one asked for before.
    const bool moved = ahead.reads() != reads;
    int still = 0;
    for (int j = 0; j < live; j++) {
      const int i = walking[j];
      if (present(i)) {
        const unsigned char* head = seen[i];
        if ((!head || (moved && !ahead.holds(pos[i]))) && ahead.at(pos[i], need, head) < need) {
          out[i] = kEndsInside;
          continue;
        }
        int64_t len = Octets::getU(head, 3);
        if (len < 3) {
          out[i] = -1;
          continue;
        }
        if (k == 0) flags[i] = head[7];
        pos[i] += len;
      }
      walking[still++] = i;
    }
    live = still;
  }
  for (int j = 0; j < live; j++) {
    const int i = walking[j];
    out[i] = pos[i] + 4 - at[i];
  }
}

GribFile::GribFile()
    : access(0), opened(false), nparam(0), use_hfile(true), mfile(false), thin_val(nullptr), thin_round(false),
      bmb(nullptr), map(nullptr) {
  init();
}

GribFile::GribFile(Filename& f) : GribFile() {
  use_hfile = true;
  open(f);
}

GribFile::GribFile(const char* name) : GribFile() {
  use_hfile = false;
  open(name);
}

GribFile::~GribFile() {
  close();
  releaseField();
  delete[] map;
  delete ahead;
}

int GribFile::init() {
  nparam = 0;
  gparam.init();
  type = 0;
  version = Const::MISS;
  discipline = -1;
  sect_flag = 0;
  ploc = gloc = dloc = 0;
  cut_loc = -1;
  passed_from = passed_to = -1;
  wmo_hdr[0] = '\0';
  size = 0;
  num = 0;
  peeked = false;
  described = false;
  dropMessage();
  moff = doff = dlen = 0;
  bmoff_msg = 0;
  hdr_field = 0;
  hdr_off = -1;
  hdr_num = 0;
  if (ahead) ahead->forget();
  miss = float(Const::MISS);
  sect = 0;
  slen = 0;
  cont = pcont = false;
  data_pnts = 0;
  drs_temp = -1;
  drs_fault = nullptr;
  lat = 0;
  ydir = 1;
  xalt = 0;
  xwest = xcols = false;
  pole = 0;
  thin = 0;
  releaseField();
  delete[] map;
  map = nullptr;
  num_map = 0;
  ref = 0;
  sfac = dscale = 1;
  max_val = 0;
  data_type = 0;
  bpval = 0;
  num_bits = 0;
  split_method = miss_type = 0;
  miss1 = miss2 = 0;
  num_group = 0;
  num_bits_gref = ref_gwidth = num_bits_gwidth = 0;
  ref_glen = 0;
  inc_glen = 0;
  last_glen = 0;
  num_bits_glen = order = spat_bytes = 0;
  for (int& v : valid_data) v = 0;
  bad = -9;
  bad_limit = 0;
  bad_max = -1;
  lev_type = Const::MISS;
  grid_type = Const::MISS;
  grid_ok = false;
  grid_rep = -1;
  gds_temp = -1;
  return 1;
}

void GribFile::releaseField() {
  delete[] thin_val;
  thin_val = nullptr;
  thin_n = 0;
  thin = 0;
  thin_round = false;
  delete[] bmb;
  bmb = nullptr;
  bmlen = 0;
  bm_unknown = -1;
}

int GribFile::setParam(const char* text) {
  if (!text) return 1;
  Strings items(text, ',', 100);
  for (int i = 0; i < items.getNum(); i++) {
    const char* item = items.getString(i);
    if (!item) continue;
    if (StrLib::iequal(item, "nohdr")) {
      useHdrFile(false);
    } else if (StrLib::iequal(item, "usehdr")) {
      useHdrFile(true);
    } else if (StrLib::iequal(item, "max_bad", 7)) {
      int n = 0;
      if (std::strlen(item) > 8) n = std::atoi(item + 8);
      setMaxBad(n > 0 ? n : 5);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

int GribFile::checkType(const char* name) {
  File f;
  if (!name || !f.open(name, FileAttr::READ)) return 0;
  unsigned char head[20];
  int n = f.read(head, 20);
  f.close();
  if (n >= 3 && std::memcmp(head, "** ", 3) == 0) return 1;
  if (n >= 4 && std::memcmp(head, "\x01\x0d\x0d\x0a", 4) == 0) return 2;
  if (n >= 4 && std::memcmp(head, "GRIB", 4) == 0) return 4;
  return 0;
}

int GribFile::open(Filename& f) {
  if (opened) close();
  init();
  const char* name = f.getName();
  type = checkType(name);
  if (!name || !file.open(name, FileAttr::READ)) return 0;
  opened = true;
  access = 0;
  Date d;
  f.getDate(d);
  if (d.isSet()) {
    d.setMinute(0);
    d.setSecond(0);
  }
  date = d;
  hfile.close();
  if (use_hfile && f.validHeader() && hfile.open(f.getHeader(), FileAttr::READ)) return 1;
  use_hfile = false;
  return 1;
}

int GribFile::open(const char* name) {
  if (opened) close();
  init();
  use_hfile = false;
  type = checkType(name);
  if (!name || !file.open(name, FileAttr::READ)) return 0;
  opened = true;
  access = 0;
  return 1;
}

int GribFile::open(const char* name, int mode) {
  if (mode == 0) return open(name);
  return openOutput(name, mode);
}

int GribFile::close() {
  if (!opened) return 0;
  if (access != 0) return closeOutput();
  file.close();
  if (ahead) ahead->forget();
  opened = false;
  dropMessage();
  cont = pcont = false;
  peeked = described = false;
  return 1;
}

int GribFile::rewind() {
  if (!opened) return 0;
  file.rewind();
  if (hfile.isOpen()) hfile.rewind();
  num = 0;
  peeked = described = false;
  cont = pcont = false;
  dropMessage();
  hdr_off = -1;
  hdr_num = 0;
  hdr_field = 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Finding messages

int GribFile::readHeadingLine(char* line, int n) {
  bool cut = false;
  return file.readLine(line, n, &cut);
}

int GribFile::readHeader(bool whole) {
  if (cont) return 1;
  // A new message: nothing of the previous one carries over.
  dropMessage();
  described = false;
  ploc = dloc = file.tell();
  char line[kLineSize];
  while (type == 1 || type == 2) {
    bool found = false;
    int got = 0;
    for (int i = 0; i < 4 && !found; i++) {
      ploc = dloc = file.tell();
      if ((got = readHeadingLine(line, kLineSize)) <= 0) return 0;
      found = type == 1 ? startsWith(line, "** ", 3)
                        : (got >= 4 && startsWith(line, "\x01\x0d\x0d\x0a", 4)) ||
                              (got >= 5 && startsWith(line, "\x03\x01\x0d\x0d\x0a", 5));
    }
    if (!found) {
      Zol::outDebug(3, "bad product, searching forward...\n");
      while (!found) {
        if ((got = readHeadingLine(line, kLineSize)) <= 0) return 0;
        found = type == 1 ? startsWith(line, "** ", 3) : got >= 4 && startsWith(line, "\x01\x0d\x0d\x0a", 4);
      }
    }
    char heading[1] = {line[0]};
    int start = 3, strip = 5;
    if (type == 2) {
      // The bulletin's sequence number, then the heading line.
      if (readHeadingLine(line, kLineSize) <= 0) return 0;
      if ((got = readHeadingLine(line, kLineSize)) <= 0) return 0;
      start = 0;
      strip = 3;
    }
    // A heading shorter than what is stripped is an empty heading.
    int len = int(std::strlen(line)) - start - strip;
    if (len < 0) len = 0;
    if (len > kWmoHeader) len = kWmoHeader;
    std::memcpy(wmo_hdr, line + start, len);
    wmo_hdr[len] = '\0';
    int64_t next = bulletinWithoutMessage();
    if (next == -1) break;
    // A bulletin begins at its SOH, not at the ETX that ends the one before on the same line.
    int64_t begins = type == 2 && heading[0] == '\x03' ? ploc + 1 : ploc;
    Zol::outWarning("GRIB bulletin %s at offset %" PRId64 " holds no GRIB message: passed over\n", wmo_hdr, begins);
    if (next < 0 || file.seek(next, SEEK_SET) != 0) return 0;
  }
  return searchGRIB(whole);
}

// A bulletin holds a message when a "GRIB" begins within the search window after its heading and
// before the next bulletin's start; a text bulletin among GRIB ones is passed over whole, so that it
// neither ends the scan nor lends its heading to the next bulletin's message. -1 when the bulletin
// holds a message, else the offset of the next bulletin (-2: none follows).
int64_t GribFile::bulletinWithoutMessage() {
  int64_t body = file.tell();
  int64_t left = file.bytesLeft();
  if (body < 0 || left < 0) return -1;
  if (!lookahead()) return -1;
  Lookahead& ahead = *this->ahead;
  ahead.setSize(body + left);
  // "** " headings begin a line.
  const char* mark = type == 1 ? "\n** " : "\x01\x0d\x0d\x0a";
  const int skip = type == 1 ? 1 : 0;
  int64_t at = ahead.find("GRIB", body, body + kSearchWindow);
  int64_t next = ahead.find(mark, body, at >= 0 ? at : body + left);
  if (file.seek(body, SEEK_SET) != 0) return -2;
  if (at >= 0 && next < 0) return -1;
  return next >= 0 ? next + skip : -2;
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
  int64_t left = file.bytesLeft();
  const int64_t fileSize = left >= 0 ? start + left : -1;
  const int64_t farthest = fileSize >= 0 ? fileSize : std::numeric_limits<int64_t>::max() / 2;
  if (!lookahead()) return 0;
  Lookahead& ahead = *this->ahead;
  ahead.setSize(fileSize);
  // Candidates that are not messages are said once for the search, with their number and span.
  int64_t passed = 0, firstPassed = -1, lastPassed = -1;
  auto passOver = [&](int64_t at) {
    firstPassed = passed == 0 ? at : std::min(firstPassed, at);
    lastPassed = passed == 0 ? at : std::max(lastPassed, at);
    passed++;
  };
  // The first candidate that runs past the file's end; its stated length (-1: the file ends before
  // the length is known).
  int64_t cutAt = -1, cutLength = -1;
  int64_t lost = -1;  // where a search that found nothing began its last window
  int found = 0;
  const int64_t from = start;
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
    const unsigned char* p;
    bool met = passed > 0 || cutAt >= 0;
    if (pendNext < pendN && pending[pendNext] >= start) {
      gloc = pending[pendNext++];
    } else {
      pendN = pendNext = 0;
      // The end of the file ends the search without a word.
      if (ahead.at(start, 1, p) <= 0) break;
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
    int n = ahead.at(gloc, kIndicator2, p);
    std::memcpy(ind, p, size_t(n));
    int edition = n >= 8 ? ind[7] : -1;
    int64_t length = 0;
    bool endsInside = n < kIndicator1 || (edition == 2 && n < kIndicator2);
    if (edition > 2) {
      // A stray "GRIB" (text that happens to spell it): passed over.
      Zol::outDebug(3, "GRIB at %" PRId64 " with edition %d passed over\n", gloc, edition);
      continue;
    }
    if (edition == 1) {
      length = Octets::getU(ind + 4, 3);
    } else if (edition == 2 && !endsInside) {
      uint64_t hi = Octets::getU(ind + 8, 4), lo = Octets::getU(ind + 12, 4);
      length = hi >> 31 ? -1 : int64_t((hi << 32) | lo);
    } else if (edition == 0) {
      if (batchNext < batchN && batchAt[batchNext] == gloc) {
        length = batchLen[batchNext++];
      } else {
        // In a block of edition 0 candidates, the next ones' lengths are had together.
        batchN = batchNext = 0;
        pendN = pendNext = 0;
        const int want = ++seen0 > 64 ? kLengthBatch : 1;
        batchAt[batchN++] = gloc;
        for (int64_t c = want > 1 ? ahead.find("GRIB", gloc + 4, farthest) : -1;
             c >= 0 && batchN < want && pendN < kPendingCandidates; c = ahead.find("GRIB", c + 4, farthest)) {
          pending[pendN++] = c;
          const unsigned char* q;
          if (ahead.at(c, 8, q) == 8 && q[7] == 0) batchAt[batchN++] = c;
        }
        edition0Lengths(ahead, batchAt, batchN, batchLen);
        length = batchLen[batchNext++];
      }
      endsInside = length == kEndsInside;
    }
    if (!endsInside) {
      int minimum = edition == 0 ? 4 + 24 + 11 + 4 : edition == 1 ? kIndicator1 + 28 + 11 + 4 : kIndicator2 + 4;
      if (length < minimum || length > Limits::kMaxBytes) {
        passOver(gloc);
        continue;
      }
      endsInside = fileSize >= 0 && length > fileSize - gloc;
    }
    if (endsInside) {
      // Taken for a message cut off by the file's end while no message follows it.
      if (cutAt >= 0) {
        passOver(gloc);
      } else {
        cutAt = gloc;
        cutLength = n < kIndicator1 || (edition == 2 && n < kIndicator2) || edition == 0 ? -1 : length;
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
    // The file now stands at the message's end; the bit map of a previous message is gone.
    releaseField();
    found = 1;
    break;
  }
  if (found && cutAt >= 0) passOver(cutAt);
  if (found && (passed > 0 || joined)) {
    passed_from = joined ? std::min(passed_from, from) : from;
    passed_to = gloc;
  }
  if (passed == 1) Zol::outWarning("GRIB: 1 candidate at offset %" PRId64 " is not a message\n", firstPassed);
  if (passed > 1)
    Zol::outWarning("GRIB: %" PRId64 " candidates at offsets %" PRId64 " to %" PRId64 " are not messages\n", passed,
                    firstPassed, lastPassed);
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

GribFile::Lookahead* GribFile::lookahead() {
  if (!ahead) ahead = new (std::nothrow) Lookahead(file);
  if (!ahead) Zol::outError("GribFile: no memory to search for messages\n");
  return ahead;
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

int GribFile::seekMessage(int64_t off) {
  cont = pcont = false;
  dropMessage();
  described = false;
  return off >= 0 && file.seek(off, SEEK_SET) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The reading protocol

// 1 described, 0 the field cannot be described (passed over), -1 a message without a data section.
int GribFile::describe(Grid& g) {
  g.init();
  int r;
  if (version == 0 || version == 1) {
    r = readPDB(pdb);
    if (r == 1) {
      // A message without a grid section names a predefined grid; one this reader does not know,
      // or a grid section it refuses (which says why), leaves the field without a place for its
      // values. The grid number of a message with a grid section says only that it has one.
      bool known = readGDB(dv) == 1;
      if (!(sect_flag & 128)) {
        known = setDomain(grid_type, dv) == 1;
        if (!known) Zol::outWarning("GRIB grid %d is not known\n", grid_type);
      }
      if (!known) r = 0;
      grid_ok = known;
    }
  } else {
    pcont = cont;
    r = walkSections();
  }
  if (r != 1) return r;
  setPDB(pdb, g);
  g.setDomain(dv);
  g.setGridType(grid_type);
  described = true;
  if (Zol::isDebug(3)) {
    Zol::outDebug(3, "WMO: %" PRId64 " - %s - ", dloc, wmo_hdr);
    pdb.print();
    dv.print();
  }
  return 1;
}

int GribFile::peek(Grid& g) {
  g.init();
  if (!opened) return 0;
  if (use_hfile) {
    if (!nextHeaderLine()) return 0;
    return peekHeaderLine(g, nullptr);
  }
  Zol::outDebug(5, "Loc dloc: %" PRId64 " ploc: %" PRId64 " gloc: %" PRId64 "\n", dloc, ploc, gloc);
  if (!describeNext(g, false, true)) return 0;
  peeked = true;
  return 1;
}

int GribFile::describeNext(Grid& g, bool whole, bool warn) {
  // Messages without a data section are said once for the call, as candidates are for a search: a
  // file of many empty messages gives one line, not one per message.
  int64_t empty = 0, first = -1, last = -1;
  int r = 0;
  for (;;) {
    if (!readHeader(whole)) {
      r = 0;
      break;
    }
    r = describe(g);
    if (r == 1) break;
    if (r < 0 && gloc != last) {
      if (empty++ == 0) first = gloc;
      last = gloc;
    }
    g.init();
  }
  if (warn && empty == 1) Zol::outWarning("GRIB: the message at offset %" PRId64 " holds no data section\n", first);
  if (warn && empty > 1)
    Zol::outWarning("GRIB: %" PRId64 " messages at offsets %" PRId64 " to %" PRId64 " hold no data section\n", empty,
                    first, last);
  return r;
}

int GribFile::read(Grid& g) {
  g.init();
  if (!opened) return 0;
  if (use_hfile && !described) {
    int h = headerField(g);
    if (h == 0) return 0;
    if (h == kNotRead) {
      num++;
      return 1;
    }
  } else if (!described || !peeked) {
    if (!describeNext(g, true, true)) {
      peeked = false;
      return 0;
    }
  } else {
    // The field just peeked: its sections are decoded and its message is held.
    setPDB(pdb, g);
    g.setDomain(dv);
    g.setGridType(grid_type);
  }
  peeked = false;
  described = false;
  int r = readValues(g);
  if (version != 2) num++;
  // A field whose values the message does not give (a packing this reader does not read, a damaged
  // data section) is given described, without values: a scan goes on with the next field.
  return r == kNotRead ? 1 : r;
}

// Header-file mode: the field of the current header line (the next line when none was peeked),
// described from its message. The line gives the message's offset; its field number counts the
// lines before it that gave the same offset.
// A line whose field cannot be had is said and passed over for the next line; one just peeked is
// given as the line describes it, without values (kNotRead), so that a read follows its peek.
int GribFile::headerField(Grid& g) {
  for (;;) {
    bool wasPeeked = peeked;
    if (!peeked && !nextHeaderLine()) return 0;
    peeked = false;
    if (seekMessage(dloc)) {
      for (int k = 0; k <= hdr_field; k++) {
        if (k > 0 && !cont) break;
        if (!readHeader() || describe(g) != 1) break;
        if (k == hdr_field) return 1;
      }
    }
    described = false;
    cont = false;
    g.init();
    Zol::outWarning("GRIB header file line %d: no field %d in a message at offset %" PRId64 "%s\n", hdr_num,
                    hdr_field + 1, dloc, wasPeeked ? ": described by the line alone" : ": passed over");
    if (wasPeeked) {
      peekHeaderLine(g, nullptr);
      peeked = described = false;
      return kNotRead;
    }
  }
}

int GribFile::getHeader(Grid& g) {
  g.init();
  if (!opened) return 0;
  if (use_hfile) {
    if (!headerField(g)) return 0;
  } else {
    peeked = false;
    if (!describeNext(g, false, false)) return 0;
  }
  described = false;
  cont = false;
  num++;
  return 1;
}

int GribFile::readValues(Grid& g) {
  char kind[120];
  if (version == 2 && drs_temp >= 0 && !isUnpacked(drs_temp)) {
    packingName(2, drs_temp, kind, sizeof kind);
    return notRead("%s is not read", kind);
  }
  if (version != 2 && grid_rep >= 0 && !isPlaced1(grid_rep)) {
    gridName(1, grid_rep, kind, sizeof kind);
    if (isHarmonic1(grid_rep)) return notRead("%s is not read", kind);
    notRead("%s is read without a map position", kind);
  }
  if (!grid_ok) return 0;
  // The data section is read now: edition 1 ends with it, edition 2 named where it lies.
  int r = 0;
  if (hold(version == 2 ? doff + dlen : size)) r = version != 2 ? readBDB(g) : readDS(g);
  if (r != 1) {
    // A field whose values cannot be had keeps none.
    Grid empty;
    g.copyData(empty);
  }
  return r;
}

int GribFile::placeValues(Grid& g, int64_t values, const GribUnpack::Row* rows) {
  int nx = g.getNx(), ny = g.getNy();
  float* v = g.getData();
  if (!v || g.getDataSize() != int64_t(nx) * ny) return 0;
  int64_t points = int64_t(nx) * ny;
  if (rows) {
    points = 0;
    for (int i = 0; i < ny; i++) points += rows[i].count;
  }
  if (bmb && bmlen > 0) {
    if (!GribUnpack::spreadBitmap(v, values, points, bmb, bmlen, miss))
      return notRead("GRIB bit map shorter than the field's %" PRId64 " points", points);
  } else {
    for (int64_t i = values; i < points; i++) v[i] = float(Const::MISS);
  }
  if (rows && !GribUnpack::expandRows(v, nx, ny, rows)) return 0;
  return GribUnpack::order(v, nx, ny, xwest, ydir > 0, xcols, xalt == 1);
}

int GribFile::decodeProduct(const unsigned char* p, int64_t n, GribPDB& out) {
  if (!p || n < kIndicator1) return 0;
  dropMessage();
  msg.view(p, n);
  size = n;
  version = p[7];
  int ok = 0;
  if (version == 0 || version == 1) {
    ok = readPDB(pdb);
  } else if (version == 2 && n >= kIndicator2) {
    discipline = p[6];
    // Sections 1 to 4 of the first field; each must fit in what was given.
    for (moff = kIndicator2; msg.has(moff, 5);) {
      int64_t len = msg.u(moff, 4);
      int num = int(msg.u(moff + 4, 1));
      if (len < 5 || !msg.has(moff, len)) break;
      Block s = msg.part(moff, len);
      moff += len;
      if (num == 1) readIDS(pdb, s);
      if (num == 3) {
        readGDS(dv, s);
        pdb.grid_type = grid_type;
      }
      if (num == 4) {
        ok = readPDS(pdb, s);
        break;
      }
    }
  }
  dropMessage();
  out = pdb;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Header files

// The next line that gives an offset in the data file; a line that gives none (a blank line, a
// negative offset, one past the file's end) is said and passed over, so the lines after it are read.
int GribFile::nextHeaderLine() {
  char line[kHdrLineSize];
  long long off = -1;
  for (;;) {
    bool cut = false;
    if (!hfile.isOpen() || hfile.readLine(line, kHdrLineSize, &cut) <= 0) return 0;
    hdr_num++;
    char label[80];
    if (std::sscanf(line, "%lld %79[^/]", &off, label) < 1) {
      Zol::outWarning("GRIB header file line %d gives no offset: passed over\n", hdr_num);
      continue;
    }
    int64_t pos = file.tell(), left = file.bytesLeft();
    int64_t end = pos >= 0 && left >= 0 ? pos + left : -1;
    if (off >= 0 && (end < 0 || off < end)) break;
    Zol::outWarning("GRIB header file line %d gives the offset %lld, not in the file of %" PRId64
                    " octets: passed over\n", hdr_num, off, end);
  }
  dloc = ploc = off;
  hdr_field = off >= 0 && off == hdr_off ? hdr_field + 1 : 0;
  hdr_off = off;
  StrLib::copy(hdr_line, sizeof hdr_line, line);
  return 1;
}

int GribFile::peekHeaderLine(Grid& g, const char*) {
  const char* line = hdr_line;
  Zol::outDebug(5, "GRIB-hdr: %s", line);
  peeked = true;
  described = false;
  const char* slash = std::strchr(line, '/');
  if (!slash) return 1;
  const int unset = Const::MISS;
  int ed = 1, src = unset, mod = unset, grid = unset, time = unset, ltype = unset, lcode = unset, ind = unset;
  int used = 0;
  if (std::strlen(slash) > 2 && std::strncmp(slash + 2, "GRIB", 4) == 0) {
    if (std::sscanf(slash, "/ GRIB%d %n", &ed, &used) >= 1) {
      const char* p = slash + used;
      char key;
      int val, n;
      while (std::sscanf(p, "%c%d %n", &key, &val, &n) == 2) {
        switch (key) {
          case 'S': src = val; break;
          case 'M': mod = val; break;
          case 'G': grid = val; break;
          case 'T': time = val; break;
          case 'L': ltype = val; break;
          case 'H': lcode = val; break;
          case 'V': ind = val; break;
          default: break;
        }
        p += n;
      }
    }
  } else {
    int got = std::sscanf(slash + 1, "%d:%d %d %d %d %d %d", &src, &mod, &grid, &time, &ltype, &lcode, &ind);
    if (got <= 4) {
      std::sscanf(slash + 1, "%d %d %d %d %d %d", &mod, &grid, &time, &ltype, &lcode, &ind);
      src = 7;
    }
    ed = 1;
  }
  pdb.version = ed;
  pdb.source = src;
  pdb.model = mod;
  g.setVersion(ed);
  g.setSource(src);
  g.setModel(mod);
  g.setGenName(mname.get(src, mod));
  ForeTime ft;
  ft.set(time);
  g.setForeTime(ft);
  Level lev;
  lev.decode(ltype, lcode);
  g.setLevel(lev);
  Variable var;
  var.setType(0);
  var.setInd(ind);
  String abbr = vname.get(ind);
  var.setAbbr(abbr.get());
  VarNameItem item;
  if (vname.get(ind, item)) var.setName(item.name);
  var.setUnits("");
  g.setVar(var);
  g.setDate(date);
  makeInfo(pdb, g);
  makeDatim(g);
  g.setGridType(grid);
  DomainVal d;
  setDomain(grid, d);
  g.setDomain(d);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Fields chosen by selectors

int GribFile::read(GridSpec& s, Grid& g) {
  g.init();
  if (Zol::isDebug(4)) s.print();
  Grid scratch;
  int rec = 0;
  while (peek(scratch)) {
    GridSpec cand = scratch.getSpec();
    cand.num = rec;
    if (Zol::isDebug(4)) cand.print();
    if (!s.isSet() || GridSpec::equal(s, cand)) {
      if (!read(g)) return 0;
      GridMath::units(g, s.getUnits());
      return 1;
    }
    rec++;
  }
  return 0;
}

int GribFile::read(const char* text, Grid& g) {
  if (!text || !*text) return 0;
  GridSpec s;
  s.decode(text);
  Zol::outMessage(6, "Searching for: ");
  if (Zol::checkMessage(6)) s.print();
  return read(s, g);
}

int GribFile::read(Grids& gs) {
  Grid scratch;
  Grid field;
  while (peek(scratch)) {
    GridSpec cand = scratch.getSpec();
    bool haveField = false, anyOpen = false;
    Grid got;
    for (int i = 0; i < gs.getNum(); i++) {
      if (gs.isSet(i)) continue;
      anyOpen = true;
      if (!gs.equal(i, cand)) continue;
      if (!haveField) {
        if (!read(field)) break;
        haveField = true;
      }
      // A field described without values (a packing not read) fills no slot: a later field of the
      // same selector may have them.
      if (!field.isData()) break;
      got = field;
      GridMath::units(got, gs.getSpecUnits(i));
      gs.setGrid(i, got);
    }
    if (!anyOpen) break;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Descriptions and labels

int GribFile::setPDB(GribPDB& p, Grid& g) {
  g.setVersion(version);
  g.setSource(p.source);
  g.setModel(p.model);
  g.setGenName(mname.get(p.source, p.model));
  g.setGridType(p.grid_type);
  g.setForeTime(p.fore);
  Date d;
  d.set(p.dv);
  g.setDate(d);
  g.setLevel(p.level);
  g.setVar(p.var);
  makeDatim(g);
  makeInfo(p, g);
  return 1;
}

int GribFile::makeInfo(GribPDB&, Grid& g) {
  String out(200), part(120);
  ForeTime ft = g.getForeTime();
  ft.toVarLabel(part);
  if (part.length() > 0) {
    out.append(part.get());
    out.append(" ");
  }
  Level lev = g.getLevel();
  lev.toLabel(part);
  if (part.length() > 0) {
    out.append(part.get());
    out.append(" ");
  }
  Variable var = g.getVar();
  var.toLabel(part);
  out.append(part.get());
  g.setInfo(out.get());
  return 1;
}

int GribFile::makeDatim(Grid& g) {
  ForeTime ft = g.getForeTime();
  if (ft.type == ForeTime::NONE) ft.set(ForeTime::ANAL, 0.0f, 0.0f);
  Date valid = g.getDate();
  if (valid.isSet()) valid.addSeconds(float(ft.getSeconds()));
  const char* gen = g.getGenName();
  String prefix(120), when(60);
  bool analysis = ft.type == ForeTime::ANAL || (ft.type == ForeTime::FORE && ft.tim1 == 0);
  const char* fmt;
  if (analysis) {
    if (gen && *gen) {
      prefix.append(gen);
      prefix.append(" analysis for ");
    } else {
      prefix.append("Analysis for ");
    }
    fmt = valid.get().min > 0 ? "%H%M%Z %e %b %y" : "%H%Z %e %b %y";
  } else {
    if (gen && *gen) {
      prefix.append(gen);
      prefix.append(" ");
    }
    String label(60);
    ft.toTimeLabel(label);
    prefix.append(label.get());
    prefix.append(ft.type == ForeTime::AVG || ft.type == ForeTime::ACC ? " ending " : " valid ");
    if (ft.end.year != Const::MISS) valid.set(ft.end);
    fmt = valid.get().min > 0 ? "%H%M%Z %a %e %b %y" : "%H%Z %a %e %b %y";
  }
  valid.toText(fmt, when);
  // A caption cut to its field keeps its date: the prefix gives way.
  constexpr int kDatim = 49;
  int room = kDatim - when.length();
  if (room < 0) room = 0;
  char text[kDatim + 1];
  int plen = prefix.length() < room ? prefix.length() : room;
  std::memcpy(text, prefix.get(), plen);
  StrLib::copy(text + plen, sizeof text - plen, when.get());
  g.setDatim(text);
  return 1;
}

}  // namespace ZOL

namespace ZOL {

// ---------------------------------------------------------------------------------------------
// Number conversions

float GribFile::convIBMFloat(const unsigned char* p) {
  if (!p || p[0] == 0) return 0.0f;
  int exponent = (p[0] & 127) - 64;
  double mantissa = double(Octets::getU(p + 1, 3)) / 16777216.0;
  double v = mantissa * std::pow(16.0, exponent);
  // Beyond the range of float the conversion is undefined: infinity says "no number" instead.
  if (v > double(std::numeric_limits<float>::max())) v = double(std::numeric_limits<float>::infinity());
  return float((p[0] & 128) ? -v : v);
}

float GribFile::convIEEEFloat(const unsigned char* p) {
  if (!p) return 0.0f;
  uint32_t bits = Octets::getU(p, 4);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

float GribFile::convScale(const unsigned char* p) {
  if (!p) return 1.0f;
  return float(std::ldexp(1.0, Octets::getSM(p, 2)));
}

// ---------------------------------------------------------------------------------------------
// Parameter rows through the reader's cache

GribParam GribFile::getVer1Param(int ver, int src, int table, int param) {
  return gparam.getVer1Param(ver, src, table, param);
}

GribParam GribFile::getVer2Param(int src, int disc, int cat, int param) {
  return gparam.getVer2Param(src, disc, cat, param);
}

void GribFile::setVariable(Variable& var, const GribParam& gp) {
  var.init();
  var.setType(0);
  var.setInd(gp.ind);
  var.setAbbr(gp.name);
  var.setName(gp.lname);
  var.setUnits(gp.units);
}

}  // namespace ZOL
