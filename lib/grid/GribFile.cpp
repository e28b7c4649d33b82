// GribFile: life cycle, the reading protocol, header files, selector reads and the labels every grid
// receives. Framing and the search for messages are in GribSearch.cpp.
#include "grid/GribFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "base/FileTool.h"
#include "base/Filename.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Strings.h"
#include "base/Zol.h"
#include "grid/GribLookahead.h"
#include "grid/Grid.h"
#include "grid/GridMath.h"
#include "grid/GridSpec.h"
#include "grid/Grids.h"

namespace ZOL {

namespace {

// The indicator section of edition 2 is 16 octets, that of editions 0 and 1 8 (edition 0: 4).
constexpr int kIndicator2 = 16;
constexpr int kIndicator1 = 8;
constexpr int kHdrLineSize = 121;   // header file lines: 120 characters

}  // namespace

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
  idle_at = -1;
  said_cands.clear();
  bulletin_said = -1;
  bulletin_known = false;
  bulletins_said.clear();
  resume_at = -1;
  framing_open = false;
  wmo_hdr[0] = '\0';
  passed_from_msg = -1;
  passed_said.clear();
  search_from = -1;
  field_from = -1;
  field_resume = -1;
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
  hdr_wait = false;
  hdr_said = 0;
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
  sphere_said = false;
  return 1;
}

void GribFile::releaseField() {
  releaseGrid();
  delete[] bmb;
  bmb = nullptr;
  bmlen = 0;
  bm_unknown = -1;
  delete[] bm_kept;
  bm_kept = nullptr;
  bm_kept_len = 0;
  bm_defined = -1;
  bm_points = -1;
  bm_field = -1;
}

void GribFile::releaseGrid() {
  delete[] thin_val;
  thin_val = nullptr;
  thin_n = 0;
  thin = 0;
  thin_round = false;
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
  if (!name) return 0;
  unsigned char head[20];
  if (FileTool::isStdio(name)) {
    // Standard input is looked at only where its octets can be put back for the reader that
    // follows: input redirected from a regular file. Octets taken from a pipe would be lost to it.
    struct stat st;
    if (fstat(fileno(stdin), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    off_t at = ftello(stdin);
    if (at < 0) return 0;
    int n = int(std::fread(head, 1, sizeof head, stdin));
    std::clearerr(stdin);
    if (fseeko(stdin, at, SEEK_SET) != 0) return 0;
    return framing(head, n);
  }
  File f;
  if (!openToRead(f, name)) return 0;
  int n = f.read(head, 20);
  f.close();
  return framing(head, n);
}

int GribFile::framing(const unsigned char* head, int n) {
  if (n >= 3 && std::memcmp(head, "** ", 3) == 0) return 1;
  if (n >= 4 && std::memcmp(head, "\x01\x0d\x0d\x0a", 4) == 0) return 2;
  if (n >= 4 && std::memcmp(head, "GRIB", 4) == 0) return 4;
  return 0;
}

// A reader goes through its files more than once (a field peeked, then read again) and would wait
// for ever on a FIFO without a writer: a plain name opens only as a regular file, refused at once
// otherwise, whatever a caller looked at before (the name may have changed since). The standard
// streams open as they are.
int GribFile::openToRead(File& f, const char* name) {
  if (!name) return 0;
  return FileTool::isStdio(name) ? f.open(name, FileAttr::READ) : f.openRegular(name);
}

int GribFile::openData(const char* name) {
  if (!name) return 0;
  if (FileTool::isStdio(name)) {
    // Messages are looked for ahead and read again: standard input is read through a stream that
    // can go back, a copy of it when it comes through a pipe.
    if (!file.openInputToReread()) {
      if (file.notRegular())
        Zol::outWarning("GRIB: standard input is a terminal or a device: not read\n");
      else
        Zol::outWarning("GRIB: standard input cannot be read: %s\n", file.openFailure(errno));
      return 0;
    }
  } else if (!openToRead(file, name)) {
    return 0;
  }
  // The framing from the file opened, not from the name opened again; its first octets are put
  // back for the search, which begins at them.
  const int64_t start = file.tell();
  unsigned char head[20];
  tellFraming(head, file.read(head, sizeof head), start);
  if (start < 0 || file.seek(start, SEEK_SET) != 0) file.rewind();
  return 1;
}

int GribFile::open(Filename& f) {
  if (opened) close();
  init();
  const char* name = f.getName();
  if (!openData(name)) return 0;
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
  if (use_hfile && f.validHeader()) {
    if (openToRead(hfile, f.getHeader())) return 1;
    // A header file that is not there is none: the data file is read whole, without a word. One
    // that is there but cannot be read (a FIFO, a device, a folder, no rights) is said, since the
    // fields read are then others than it names.
    const int err = errno;
    if (hfile.notRegular() || err != ENOENT)
      Zol::outWarning("GRIB header file %s: %s: the data file is read without it\n", f.getHeader(),
                      hfile.openFailure(err));
  }
  use_hfile = false;
  return 1;
}

int GribFile::open(const char* name) {
  if (opened) close();
  init();
  use_hfile = false;
  if (!openData(name)) return 0;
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
  // Nothing of the file as it was is kept: it may have been written since (a model run read while
  // it is written), so its framing is looked at again and the search starts afresh.
  unsigned char head[20];
  file.rewind();
  const int64_t start = file.tell();
  tellFraming(head, file.read(head, sizeof head), start);
  file.rewind();
  // Nor the heading of the last bulletin read: a file whose framing is raw now names none, and one
  // of bulletins names each field's from its own bulletin.
  wmo_hdr[0] = '\0';
  passed_from_msg = -1;
  passed_said.clear();
  field_from = -1;
  field_resume = -1;
  if (ahead) ahead->forget();
  passed_from = passed_to = -1;
  idle_at = -1;
  said_cands.clear();
  bulletin_said = -1;
  bulletin_known = false;
  bulletins_said.clear();
  resume_at = -1;
  cut_loc = -1;
  ploc = gloc = dloc = 0;
  size = 0;
  if (hfile.isOpen()) hfile.rewind();
  num = 0;
  peeked = described = false;
  cont = pcont = false;
  dropMessage();
  hdr_off = -1;
  hdr_num = 0;
  hdr_field = 0;
  hdr_wait = false;
  hdr_said = 0;
  return 1;
}


// ---------------------------------------------------------------------------------------------
// The reading protocol

// 1 described, 0 the field cannot be described (passed over), -1 a message without a data section.
int GribFile::describe(Grid& g) {
  g.init();
  int r;
  // Whether the field continues a message (is not its first), and which field of it it is.
  pcont = cont;
  field_num = pcont ? field_num + 1 : 0;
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
  framingAgain(true);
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
  int64_t from = -1, fromSize = 0;
  int fromResume = -1;
  int r = 0;
  for (;;) {
    if (!readHeader(whole)) {
      r = 0;
      break;
    }
    if (searched && from < 0) {
      from = search_from;
      fromResume = search_resume;
      fromSize = resume_size;
    }
    // What a message passed over says is held: one met again as it was (a search after a change
    // goes over the messages passed since the last field again) says nothing new.
    const size_t mark = Zol::holdErrors();
    r = describe(g);
    if (r == 1) {
      Zol::releaseErrors(mark, true);
      break;
    }
    const bool again = passedAgain(Zol::heldSince(mark) + (r < 0 ? "no data section" : ""));
    Zol::releaseErrors(mark, !again);
    // A field after the first of its message is not a message passed over: a search after a change
    // must not go back before the fields of its message handed out.
    if (!pcont && passed_from_msg < 0) passed_from_msg = search_from;
    if (r < 0 && gloc != last && !again) {
      if (empty++ == 0) first = gloc;
      last = gloc;
    }
    g.init();
  }
  if (r == 1) {
    passed_from_msg = -1;
    field_from = from;
    field_resume = fromResume;
    field_resume_size = fromSize;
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
  framingAgain(true);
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
  } else if (fileChanged()) {
    // The file has changed since the field was peeked: what the peek holds of its message may no
    // longer be what the file holds (the message cut, or written over), and a message may have been
    // written where the peek passed over octets before it (filler, an empty bulletin). It is looked
    // for again where the peek's search began, in the file as it is now; a field after the first of
    // its message is read from the message taken again, the fields before it passed over.
    if (pcont)
      takeAgain(field_num);
    else if (field_from >= 0 && field_resume >= 0)
      takeAgain(field_from, field_resume_size, field_resume);
    else
      seekMessage(field_from >= 0 ? field_from : ploc);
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
    // The offset the line gives: the search moves dloc on to the data section it finds.
    const int64_t named = hdr_off;
    if (wasPeeked) {
      // The data file may have changed since the peek looked at the line's message.
      const LineLook look = lineMessage(named);
      if (look.why != kLineWhole) {
        lineWaits(hdr_num, named, look);
        return 0;
      }
    }
    if (seekMessage(named)) {
      // In a file of bulletins a line may name the message's "GRIB" itself instead of its
      // bulletin's first octet: the message is taken there, without a heading, since looking for
      // one would pass over the message to the next bulletin's.
      const int framing = type;
      unsigned char head[4];
      if ((type == 1 || type == 2) && file.read(head, 4) == 4 && std::memcmp(head, "GRIB", 4) == 0) {
        type = 4;
        wmo_hdr[0] = '\0';
      }
      bool found = file.seek(named, SEEK_SET) == 0;
      for (int k = 0; found && k <= hdr_field; k++) {
        found = (k == 0 || cont) && readHeader() && describe(g) == 1;
        if (found && k == hdr_field) break;
      }
      type = framing;
      if (found) return 1;
    }
    described = false;
    cont = false;
    g.init();
    // The data file no longer holds the line's message whole (cut while it was read): the line
    // waits for it again instead of being passed over.
    const LineLook look = lineMessage(named);
    if (look.why != kLineWhole) {
      lineWaits(hdr_num, named, look);
      return 0;
    }
    Zol::outWarning("GRIB header file line %d: no field %d in a message at offset %" PRId64 "%s\n", hdr_num,
                    hdr_field + 1, named, wasPeeked ? ": described by the line alone" : ": passed over");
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
  framingAgain(true);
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

// The next line whose message the data file holds whole. A line that gives no offset (a blank
// line) or a negative one is said and passed over, so the lines after it are read. A line whose
// message is not whole yet (its offset at or past the data file's end, or the message running past
// it: a writer that wrote the line before its data, or flushed its header file first) waits: the
// call answers 0 and says so once, and each call looks at the line again; it is passed over only
// once a later line names a whole message, and then said with every line read past meanwhile.
// The header file may be written while it is read (a model run): a line is taken only once its
// line end is there, since its start may name another offset, and the lines appended after the
// file's end was met are read on.
int GribFile::nextHeaderLine() {
  if (!hfile.isOpen()) return 0;
  LineLook look;
  if (hdr_wait) {
    look = lineMessage(hdr_off);
    if (look.why == kLineWhole) {
      hdr_wait = false;
      dloc = ploc = hdr_off;
      return 1;
    }
  }
  // While a line waits, the lines after it that name nothing now are held, in their order, and said
  // only when a later line names a whole message; otherwise the header file goes back to the line
  // that waits, and they are read again at the next call without a word.
  struct Held {
    int num;
    int64_t off;
    LineLook look;
  };
  std::vector<Held> held;
  struct {
    int64_t after;  // where the header file's next line begins
    int num, field;
    int64_t off;
    char line[kHdrLineSize];
  } first = {};
  bool waiting = hdr_wait;
  if (waiting) {
    held.push_back({hdr_num, hdr_off, look});
    first.after = hfile.tell();
    first.num = hdr_num;
    first.field = hdr_field;
    first.off = hdr_off;
    StrLib::copy(first.line, sizeof first.line, hdr_line);
  }
  char line[kHdrLineSize];
  for (;;) {
    bool cut = false;
    if (hfile.readEndedLine(line, kHdrLineSize, &cut) <= 0) break;
    hdr_num++;
    long long off = -1;
    char label[80];
    if (std::sscanf(line, "%lld %79[^/]", &off, label) < 1) {
      off = -1;
      look = LineLook();
      look.why = kLineNoOffset;
    } else {
      if (off >= 0) {
        hdr_field = off == hdr_off ? hdr_field + 1 : 0;
        hdr_off = off;
      }
      look = lineMessage(off);
    }
    if (look.why == kLineWhole) {
      for (const Held& h : held) sayHeaderLine(h.num, h.off, h.look, false);
      hdr_wait = false;
      dloc = ploc = off;
      StrLib::copy(hdr_line, sizeof hdr_line, line);
      return 1;
    }
    // A line without an offset, or with a negative one, names no message that may yet come.
    const bool waits = off >= 0;
    if (!waiting && !waits) {
      sayHeaderLine(hdr_num, off, look, false);
      continue;
    }
    if (!waiting) {
      waiting = true;
      first.after = hfile.tell();
      first.num = hdr_num;
      first.field = hdr_field;
      first.off = off;
      StrLib::copy(first.line, sizeof first.line, line);
    }
    held.push_back({hdr_num, off, look});
  }
  if (!waiting) return 0;
  // Back to the first line that waits, which is now the current line: a line peeked before it is
  // no longer the one a read would give.
  peeked = described = false;
  if (first.after >= 0) hfile.seek(first.after, SEEK_SET);
  hdr_num = first.num;
  hdr_field = first.field;
  hdr_off = first.off;
  dloc = ploc = first.off;
  StrLib::copy(hdr_line, sizeof hdr_line, first.line);
  lineWaits(hdr_num, hdr_off, held[0].look);
  if (ahead) ahead->trim();
  return 0;
}

void GribFile::sayHeaderLine(int num, int64_t off, const LineLook& look, bool waits) {
  const char* how = waits ? "the line waits" : "passed over";
  if (look.why == kLineNoOffset)
    Zol::outWarning("GRIB header file line %d gives no offset: passed over\n", num);
  else if (look.why == kLineBeyond)
    Zol::outWarning("GRIB header file line %d gives the offset %" PRId64 ", not in the file of %" PRId64
                    " octets: %s\n", num, off, look.end, how);
  else if (look.length >= 0)
    Zol::outWarning("GRIB header file line %d: the message at offset %" PRId64 " is not whole: %" PRId64
                    " octets named, only %" PRId64 " in the file: %s\n", num, off, look.length, look.end - look.at,
                    how);
  else
    Zol::outWarning("GRIB header file line %d: the message at offset %" PRId64 " is not whole: the file ends %" PRId64
                    " octets after it: %s\n", num, off, look.end - off, how);
}

void GribFile::lineWaits(int num, int64_t off, const LineLook& look) {
  hdr_wait = true;
  if (hdr_said == num) return;
  hdr_said = num;
  sayHeaderLine(num, off, look, true);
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
