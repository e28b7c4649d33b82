#include "image/LritFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Block.h"
#include "base/Const.h"
#include "base/DateTool.h"
#include "base/FileLook.h"
#include "base/FileTool.h"
#include "base/Limits.h"
#include "base/Octets.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "image/Image.h"
#include "image/JpegDecoder.h"
#include "image/PlainRaster.h"

namespace ZOL {

namespace {

// Header record types.
constexpr int kPrimary = 0;
constexpr int kStructure = 1;
constexpr int kNavigation = 2;
constexpr int kDataFunction = 3;
constexpr int kAnnotation = 4;
constexpr int kTimeStamp = 5;
constexpr int kSegment = 128;

constexpr int kRecordHead = 3;  // type octet and two length octets
// Day 4383 counted from 1958-01-01 (day 0) is 1970-01-01, day 1 of the date's day count.
constexpr int kDays1958To1970 = 4382;
constexpr int kNoCompression = 0;
constexpr int kJpeg = 2;

}  // namespace

LritFile::LritFile() : opened(false), changed(false), quiet(false), tell_placement(true), told{}, ntold(0) {
  clearSegment();
  init();
}

LritFile::LritFile(const char* name) : LritFile() { open(name); }

LritFile::~LritFile() { opened = false; }

int LritFile::init() {
  opened = false;
  bytes = 0;
  hdr_len = -1;
  xdir = ydir = 1;
  return 1;
}

int LritFile::clearSegment() {
  date.init();
  type = len = 0;
  data_type = bits_pixel = ncol = nrow = nseg = seg = compress = 0;
  pname[0] = info[0] = '\0';
  cfac = lfac = coff = loff = lseg = 0;
  got_primary = got_structure = got_segment = broken = stopped = false;
  function.clear();
  return 1;
}

int LritFile::open(const char* name) {
  init();
  clearSegment();
  path.clear();
  if (!name) return 0;
  // The file is read from its header to its image data and, by a program that joins segments, more
  // than once: a FIFO (whose open waits for a writer), a socket or a device is refused at once, also
  // when it took a regular file's place after the caller looked. The reader seeks from the header to
  // the pixels and looks ahead into a JPEG stream: standard input from a pipe is read from a copy,
  // which the open makes once the writer has closed its end; from a terminal or a device it is refused.
  int ok = FileTool::isStdio(name) ? file.openInputToReread() : file.openRegular(name);
  if (!ok) return 0;
  // How the file looks before anything of it is read: read() compares it with how it looks after.
  look = FileLook::of(file.getFP());
  path.copy(name);
  opened = true;
  return 1;
}

int LritFile::close() {
  file.close();
  opened = false;
  return 1;
}

// Reads the n data octets of the current record whole (refused when the file holds fewer); the
// first of them, up to the work area, are also kept as text with a terminating NUL. 1, or 0 when the
// file ends inside the record.
int LritFile::readRecordData(int n, bool text, Block& record) {
  bytes += n;
  if (!record.read(file, n)) return 0;
  int room = text ? kWorkSize - 1 : kWorkSize;
  int keep = n < room ? n : room;
  if (keep > 0) std::memcpy(work, record.data(), size_t(keep));
  std::memset(work + keep, 0, size_t(kWorkSize + 1 - keep));
  return 1;
}

int LritFile::getHeader() {
  if (!opened || bytes == hdr_len || broken || stopped) return 0;
  // A record that ran past the header's end would take the pixels for records.
  if (got_primary && bytes > hdr_len) return 0;
  Block head;
  if (!head.read(file, kRecordHead)) {
    if (!got_primary || bytes < hdr_len) broken = true;
    return 0;
  }
  bytes += kRecordHead;
  type = int(head.u(0, 1));
  len = int(head.u(1, 2));
  // A length that cannot even hold the record's own head ends the header: what was read stands, and
  // the pixels still begin where the primary header says.
  if (len < kRecordHead) {
    if (!got_primary) broken = true;
    else if (!quiet) Zol::outWarning("LritFile: header record %d of length %d ends the header\n", type, len);
    stopped = true;
    return 0;
  }
  // Only the primary header tells where the image begins: a file that opens otherwise is foreign.
  if (!got_primary && type != kPrimary) {
    broken = true;
    return 0;
  }
  int n = len - kRecordHead;
  bool text = type == kDataFunction || type == kAnnotation;
  bool known = false;
  switch (type) {
    case kPrimary:
    case kStructure:
    case kNavigation:
    case kDataFunction:
    case kAnnotation:
    case kTimeStamp:
    case kSegment: known = true; break;
    default: Zol::outDebug(1, "HDR: %d %d\n", type, len); break;
  }
  Block record;
  bool ok = readRecordData(n, text, record);
  if (ok && known) takeRecord(record);
  // The whole data function, beyond the work area: a join tells another channel by it.
  if (ok && type == kDataFunction) function = std::move(record);
  if (!ok) {
    broken = true;
    return 0;
  }
  return 1;
}

// Takes the fields of the record's data (its texts from work); a field that lies beyond the record's
// data is not given by the record.
int LritFile::takeRecord(const Block& r) {
  switch (type) {
    case kPrimary:
      if (r.has(0, 5)) {
        data_type = int(r.u(0, 1));
        uint32_t total = r.u(1, 4);
        // A length that cannot even hold this record is no header length.
        if (total < uint32_t(bytes) || total > 0x7fffffffu) {
          broken = true;
          return 0;
        }
        hdr_len = int(total);
        got_primary = true;
      } else {
        broken = true;
        return 0;
      }
      Zol::outDebug(1, "HDR0-Primary: %d len: %d\n", data_type, hdr_len);
      break;
    case kStructure:
      if (r.has(0, 6)) {
        bits_pixel = int(r.u(0, 1));
        ncol = int(r.u(1, 2));
        nrow = int(r.u(3, 2));
        compress = int(r.u(5, 1));
        got_structure = true;
      }
      Zol::outDebug(1, "HDR1-Image Struct: bits/pixel: %d ncol: %d nrow: %d compress: %d\n", bits_pixel,
                    ncol, nrow, compress);
      break;
    case kNavigation:
      StrLib::copy(pname, kProjNameSize, reinterpret_cast<const char*>(work));
      if (r.has(32, 16)) {
        cfac = r.s(32, 4);
        lfac = r.s(36, 4);
        coff = r.s(40, 4);
        loff = r.s(44, 4);
      }
      Zol::outDebug(1, "HDR2-Image Nav: %s cfac: %d lfac: %d coff: %d loff: %d\n", pname, cfac, lfac, coff,
                    loff);
      break;
    case kDataFunction:
      Zol::outDebug(1, "HDR3-Image Data: %s\n", reinterpret_cast<const char*>(work));
      break;
    case kAnnotation:
      Zol::outDebug(1, "HDR4-Annotation: %s\n", reinterpret_cast<const char*>(work));
      StrLib::copy(info, kInfoSize, reinterpret_cast<const char*>(work));
      StrLib::clean(info);
      break;
    case kTimeStamp:
      if (r.has(0, 7)) {
        int days = int(r.u(1, 2));
        uint32_t ms = r.u(3, 4);
        date.setDays(days - kDays1958To1970);
        date.setTime(float(ms / 1000.0));
        Zol::outDebug(1, "HDR5-Time Stamp: %d %d\n", days, int(ms));
      }
      break;
    case kSegment:
      if (r.has(0, 4)) {
        seg = int(r.u(0, 1));
        nseg = int(r.u(1, 1));
        lseg = int(r.u(2, 2));
        got_segment = true;
      }
      Zol::outDebug(1, "HDR128-Image Segment: seg: %d nseg: %d lseg: %d\n", seg, nseg, lseg);
      break;
    default:
      break;
  }
  return 1;
}

int LritFile::readHeader(Image& image) {
  while (getHeader()) {
  }
  image.set(ncol, nrow, 8);
  image.setBytesLine(ncol);
  image.setInfo(info);
  image.setDate(date);
  String label;
  DateTool::createLabel(date, label);
  image.setDatim(label);
  xdir = ydir = 1;
  if (isNavigated()) setNavigation(image);
  if (broken || !got_primary || !got_structure) {
    Zol::outWarning("LritFile: %s\n", !got_primary ? "not an LRIT file" : "incomplete LRIT header");
    return 0;
  }
  return 1;
}

double LritFile::earthSeen() {
  // Twice the angle between the direction of the earth's centre and a tangent to its equator.
  return 2 * std::asin(double(Domain::earth_maj) / double(kSatDistance)) / double(Const::DRC);
}

double LritFile::getFirstLine() const {
  // A file without the record holds the whole image: its first line is line 1.
  return got_segment ? double(lseg) : 1.0;
}

String LritFile::getChannel() const {
  // "CHANNEL:=name" on a line of its own, in the text form of the record; the name is cut at the
  // line's end (and at a blank or control character, so that a damaged record prints as one word).
  static const char kKey[] = "CHANNEL:=";
  const size_t keyLength = sizeof kKey - 1;
  char name[kInfoSize] = "";
  const char* text = reinterpret_cast<const char*>(function.data());
  int64_t n = function.size();
  for (int64_t at = 0; at + int64_t(keyLength) <= n;) {
    if (std::memcmp(text + at, kKey, keyLength) == 0) {
      int k = 0;
      for (int64_t i = at + int64_t(keyLength); i < n && k < kInfoSize - 1; i++, k++) {
        uint8_t c = uint8_t(text[i]);
        if (c <= ' ' || c >= 127) break;
        name[k] = char(c);
      }
      name[k] = '\0';
      break;
    }
    const void* next = std::memchr(text + at, '\n', size_t(n - at));
    if (!next) break;
    at = static_cast<const char*>(next) - text + 1;
  }
  return String(name);
}

bool LritFile::tellOnce(int64_t factors) {
  int n = ntold < kTold ? ntold : kTold;
  for (int i = 0; i < n; i++)
    if (told[i] == factors) return false;
  // The oldest goes when the memory is full.
  told[ntold % kTold] = factors;
  if (++ntold == 2 * kTold) ntold = kTold;
  return true;
}

bool LritFile::isNavigated() const { return StrLib::equal(pname, "GEOS", 4); }

int LritFile::factorTrouble(String& why) const {
  // The sign of LFAC does not say which way a file's lines run: the standard sign is positive, with
  // line numbers growing southwards; some ground segments write a negative LFAC over lines that still
  // run north to south (the Korean COMS files), others over lines that run south to north. Taken at
  // its word the sign puts such a segment at the mirror image of where it lies, so the segment gets
  // no map position. A factor of 0 gives cells of no size.
  //
  // A factor so small that one column or line spans more than the whole earth seen from the
  // satellite describes no image of it: the view's plane wraps round the disc, and the segment would
  // land anywhere. The factors are 32-bit fields: the spans are taken in double.
  const double earth = earthSeen();
  const double columnSpan = cfac != 0 ? std::fabs(65536.0 / cfac) : 0.0;
  const double lineSpan = lfac != 0 ? std::fabs(65536.0 / lfac) : 0.0;
  why.clear();
  if (cfac == 0)
    why.copy("column factor 0 gives columns of no width");
  else if (lfac == 0)
    why.copy("line factor 0 gives lines of no height");
  else if (columnSpan > earth)
    why.printf("column factor %d gives columns %.6g degrees wide, more than the earth's %.2f degrees seen from the "
               "satellite",
               cfac, columnSpan, earth);
  else if (lineSpan > earth)
    why.printf("line factor %d gives lines %.6g degrees high, more than the earth's %.2f degrees seen from the "
               "satellite",
               lfac, lineSpan, earth);
  else if (lfac < 0)
    why.printf("line factor %d departs from the standard sign", lfac);
  return why.valid() ? 1 : 0;
}

int LritFile::domainOf(int lines, DomainVal& dv, String& why, const char* whose) const {
  dv.init();
  if (factorTrouble(why)) return 0;
  float lon = 0;
  if (std::sscanf(pname, "GEOS(%f", &lon) != 1) lon = 0;
  dv.proj = DomainVal::SAT;
  dv.plat = 0;
  dv.plon = lon;
  dv.param[0] = kSatDistance;
  dv.param[1] = 1.0f;
  dv.ellipse = true;
  // One column (line) is 2^16 / CFAC (LFAC) degrees as seen from the satellite; times the distance,
  // in the plane of the view. The signed steps carry the direction in which the numbers grow.
  double step = double(Const::DRC) * double(kSatDistance);
  double dx = 65536.0 / cfac * step;
  double dy = 65536.0 / lfac * step;
  dv.dx = float(dx < 0 ? -dx : dx);
  dv.dy = float(dy < 0 ? -dy : dy);
  dv.nx = ncol;
  dv.ny = lines;
  // Columns and lines are numbered from 1. The segment identification record gives the number of the
  // segment's first line, whatever the heights of the segments above (the last segments of an image
  // may be shorter). A file without the record is not a segment of a larger image but the image
  // whole, from line 1. The middle of the lines is column (ncol + 1) / 2 and line
  // first + (lines - 1) / 2; x grows eastwards and y southwards with positive factors, the plane's y
  // northwards. COFF and LOFF are 32-bit fields of the file: the offsets are taken in double, where no
  // value of them overflows.
  double firstLine = getFirstLine();
  double middleColumn = (double(ncol) + 1) / 2;
  double middleLine = firstLine + (double(lines) - 1) / 2;
  Domain d;
  d.set(dv);
  Point p(float((middleColumn - coff) * dx), float((loff - middleLine) * dy));
  EarthPoint e;
  d.tran(p, e);
  // The domain hangs on the earth point of the middle: a middle out in space (beyond the earth's
  // limb, or reaching over it) leaves nothing to hang the image on.
  if (e.lat == Const::MISS || e.lon == Const::MISS) {
    why.printf("the %s middle, column %.1f line %.1f, lies off the earth", whose, middleColumn, middleLine);
    dv.init();
    return 0;
  }
  dv.clat = e.lat;
  dv.clon = e.lon;
  return 1;
}

int LritFile::setNavigation(Image& image) {
  if (cfac < 0) xdir = -1;
  if (lfac < 0) ydir = -1;
  DomainVal dv;
  String why(200);
  if (!domainOf(nrow, dv, why, "segment's")) {
    // The segments of one image share their factors: a reader that goes through them says why once,
    // naming the first of them.
    const int64_t factors = int64_t(uint64_t(uint32_t(cfac)) << 32 | uint32_t(lfac));
    if (tell_placement && tellOnce(factors))
      Zol::outWarning("LritFile: %s: the image is not placed: %s\n", why.get(), path.get());
    return 0;
  }
  if (Zol::checkMessage(8)) {
    Zol::outMessage(8, "Image domain: ");
    dv.print();
  }
  image.setDomain(dv);
  return 1;
}

int LritFile::joinDomain(int lines, DomainVal& dv) const {
  dv.init();
  if (!isNavigated()) return 0;
  String why(200);
  if (!domainOf(lines, dv, why, "join's")) {
    Zol::outWarning("LritFile: %s: the image is not placed: %s\n", why.get(), path.get());
    return 0;
  }
  if (Zol::checkMessage(8)) {
    Zol::outMessage(8, "Image domain: ");
    dv.print();
  }
  return 1;
}

int LritFile::readRecords(const char* name) {
  if (!open(name)) return 0;
  // The segment's reading proper says what its header lacks.
  quiet = true;
  while (getHeader()) {
  }
  quiet = false;
  close();
  return got_primary && got_structure && !broken ? 1 : 0;
}

namespace {

// The sign of a factor, with 0 as a sign of its own (cells of no size).
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A projection name without the blanks that pad it to its field.
void nameOf(const char* text, char* name, int size) {
  StrLib::copy(name, size, text);
  StrLib::trimWS(name);
}

}  // namespace

bool LritFile::differsInSign(const LritFile& first) const {
  return sign(cfac) != sign(first.cfac) || sign(lfac) != sign(first.lfac);
}

int64_t LritFile::lineAfter(const LritFile& first, int place, const LritFile* previous) {
  return previous ? int64_t(previous->lseg) + previous->nrow : int64_t(first.lseg) + int64_t(first.nrow) * place;
}

bool LritFile::followsOn(const LritFile& first, int place, const LritFile* previous) const {
  // Only the segment records say which lines a segment holds; a segment without one (or after one
  // without one) could lie anywhere.
  const LritFile& before = previous ? *previous : first;
  return got_segment && before.got_segment && int64_t(lseg) == lineAfter(first, place, previous);
}

int LritFile::compareJoin(const LritFile& first, int place, bool placed, const LritFile* previous) const {
  const LritFile& before = previous ? *previous : first;
  // Room for every field at its longest: ten of at most 100 characters and two channel names.
  String what(2000);
  auto next = [&]() { return what.valid() ? ", " : ""; };
  auto differs = [&](const char* field, int mine, int theirs) {
    if (mine != theirs) what.aprintf("%s%s %d against %d", next(), field, mine, theirs);
  };
  differs("width", ncol, first.ncol);
  differs("bits per pixel", bits_pixel, first.bits_pixel);
  char mine[kProjNameSize], theirs[kProjNameSize];
  nameOf(pname, mine, kProjNameSize);
  nameOf(first.pname, theirs, kProjNameSize);
  if (!StrLib::equal(mine, theirs)) what.aprintf("%sprojection name \"%s\" against \"%s\"", next(), mine, theirs);
  differs("column factor", cfac, first.cfac);
  differs("line factor", lfac, first.lfac);
  differs("column offset", coff, first.coff);
  differs("line offset", loff, first.loff);
  // The segments of a join follow on, one by one: this one's number is the one after the previous
  // segment's. A segment out of its place is named, and so is the first after a gap, but not every
  // segment after them.
  if (before.got_segment) {
    int64_t expected = previous ? int64_t(previous->seg) + 1 : int64_t(first.seg) + place;
    if (!got_segment)
      what.aprintf("%sno segment number where %lld comes next", next(), (long long)expected);
    else if (seg != expected)
      what.aprintf("%ssegment number %d where %lld comes next", next(), seg, (long long)expected);
  } else if (got_segment && &before == &first) {
    what.aprintf("%sa segment record where %s has none", next(), first.path.get());
  } else if (!got_segment && &before == &first) {
    // Segments without the record from the first on: the second says it for the join.
    what.aprintf("%sno segment record", next());
  }
  // The join's map is laid out from the first segment downwards: row r of the join is taken for line
  // first + r. That holds for this segment's rows only when its first line is the line after the
  // rows above it; a segment out of sequence, given twice or with one missing before it lies
  // elsewhere.
  bool follows = followsOn(first, place, previous);
  if (!follows && got_segment && before.got_segment)
    what.aprintf("%sfirst line %d where %lld comes next", next(), lseg, (long long)lineAfter(first, place, previous));
  // Another channel: the pixels measure another quantity. The record is compared whole (its
  // calibration tables too).
  if (function.size() != first.function.size() ||
      (function.size() > 0 && std::memcmp(function.data(), first.function.data(), size_t(function.size())) != 0)) {
    String channel = getChannel(), firstChannel = first.getChannel();
    if (function.empty())
      what.aprintf("%sno image data function where %s has one", next(), first.path.get());
    else if (first.function.empty())
      what.aprintf("%san image data function where %s has none", next(), first.path.get());
    else if (channel.valid() && firstChannel.valid() && !StrLib::equal(channel.get(), firstChannel.get()))
      what.aprintf("%simage data function of channel %s against channel %s", next(), channel.get(), firstChannel.get());
    else if (channel.valid() && firstChannel.valid())
      what.aprintf("%sanother image data function of channel %s", next(), channel.get());
    else if (channel.valid())
      what.aprintf("%simage data function of channel %s against one without a channel", next(), channel.get());
    else if (firstChannel.valid())
      what.aprintf("%simage data function without a channel against channel %s", next(), firstChannel.get());
    else
      what.aprintf("%sanother image data function", next());
  }
  bool apart = differsInSign(first);
  // The join's map is the first segment's view: a segment seen through another projection, other
  // factors or other offsets has its lines elsewhere on the earth, and the join's map would hold
  // for the first segment's rows only.
  bool elsewhere = !StrLib::equal(mine, theirs) || cfac != first.cfac || lfac != first.lfac || coff != first.coff ||
                   loff != first.loff;
  String why(100);
  if (placed && apart)
    why.copy(": the factors differ in sign: the image is not placed");
  else if (placed && !follows)
    why.copy(": the segments' lines do not follow on: the image is not placed");
  else if (placed && elsewhere)
    why.copy(": the segments are not seen alike: the image is not placed");
  if (what.valid()) Zol::outWarning("LritFile: %s differs from %s: %s%s\n", path.get(), first.path.get(), what.get(), why.get());
  return apart || !follows || elsewhere ? 0 : 1;
}

bool LritFile::nameLeadsElsewhere() const {
  // Standard input has no name to ask.
  if (FileTool::isStdio(path.get())) return false;
  String name;
  FileTool::addUserPath(path.get(), name);
  return !FileLook::ofName(name.get()).sameFile(look);
}

int LritFile::read(Image& image) {
  image.init();
  changed = false;
  if (!opened) return 0;
  // A segment is often read while it is still being delivered, and may be written over in place
  // while it is read: the header and the octets the stream read ahead are then the old file's, the
  // rest the new one's. The file's look before the reading (taken as it was opened) and after it
  // tell whether it stood still; if not, it is read again from its start, as it is now, and what the
  // thrown-away reading said is not said. A file that changes at every reading is refused, and the
  // image keeps no pixels: never a mix of two files.
  //
  // The look is of the file open, which is what was read. Its name is needed only to read it again:
  // a file removed, renamed away or replaced under its name while it is read keeps its length and
  // modification time, and only its change time moves; what was read of it stands. Where only the
  // change time moved and the name still leads to the file, it may have been written over with its
  // modification time put back, and it is read again.
  for (int reading = 1;; reading++) {
    int64_t toldBefore[kTold];
    std::memcpy(toldBefore, told, sizeof told);
    const int ntoldBefore = ntold;
    const size_t said = Zol::holdErrors();
    int ok = readOnce(image);
    const FileLook now = FileLook::of(file.getFP());
    if (now == look || (now.sameContent(look) && nameLeadsElsewhere())) {
      Zol::releaseErrors(said, true);
      return ok;
    }
    Zol::releaseErrors(said, false);
    std::memcpy(told, toldBefore, sizeof told);
    ntold = ntoldBefore;
    image.init();
    // Read again by its name: standard input cannot be.
    String name(path);
    if (reading >= kReadings || FileTool::isStdio(name.get())) {
      changed = true;
      Zol::outWarning("LritFile: %s changed while it was being read, %d time%s: not read\n", name.get(), reading,
                      reading == 1 ? "" : "s");
      return 0;
    }
    errno = 0;
    if (!open(name.get())) {
      // The file read is gone from its name, or the name leads to what the reader does not open.
      const char* why = openFailure(errno);
      changed = true;
      Zol::outWarning("LritFile: %s changed while it was being read and cannot be read again by its name (%s): "
                      "not read\n",
                      name.get(), why);
      return 0;
    }
  }
}

int LritFile::readOnce(Image& image) {
  image.init();
  if (!readHeader(image)) return 0;
  if (!Limits::isSizeAllowed(ncol, nrow)) {
    Zol::outWarning("LritFile: image size %d x %d cannot be read\n", ncol, nrow);
    return 0;
  }
  // What the pixels are is known from the header and the first octets of the data: a segment whose
  // pixels cannot be had is refused before its image is reserved (a header of a few octets may name
  // 2^28 pixels).
  if (compress != kNoCompression && compress != kJpeg) {
    Zol::outWarning("LritFile: compression %d is not supported\n", compress);
    return 0;
  }
  // Raw pixels are one or two octets each.
  const int octets = bits_pixel == 16 ? 2 : bits_pixel == 8 ? 1 : 0;
  if (compress == kNoCompression && octets == 0) {
    Zol::outWarning("LritFile: %d bits per pixel are not supported\n", bits_pixel);
    return 0;
  }
  // The data begin where the primary header says, whatever the records in between held.
  if (file.seek(hdr_len, SEEK_SET) != 0) {
    Zol::outWarning("LritFile: image data missing\n");
    return 0;
  }
  // The file bounds the raw image its header may name; a JPEG stream's frame header must be there
  // and name the header's size.
  if (compress == kNoCompression &&
      !PlainRaster::fits("LritFile", file.bytesLeft(), int64_t(ncol) * int64_t(nrow) * octets))
    return 0;
  if (compress == kJpeg && !JpegDecoder::accepts(file.getFP(), ncol, nrow, path.get())) return 0;
  if (afterHeader) afterHeader();
  if (!image.allocData()) return 0;
  return compress == kJpeg ? readJpeg(image) : readRaw(image);
}

int LritFile::readRaw(Image& image) {
  int width = image.getWidth();
  int height = image.getHeight();
  // 8 or 16 bits, as read() made sure.
  int step = bits_pixel == 16 ? 2 : 1;
  unsigned char* wide = nullptr;
  if (step == 2) {
    wide = new (std::nothrow) unsigned char[size_t(width) * 2];
    if (!wide) {
      Zol::outError("LritFile: out of memory\n");
      return 0;
    }
  }
  int last = 0;  // the last value read, which fills the pixels a short file lacks
  bool shortData = false;
  unsigned char* first = image.getRowData(0);
  int64_t cells = int64_t(width) * height;
  // Columns numbered westwards are turned round, so that every row runs west to east as the image's
  // map has it.
  bool turn = xdir < 0;
  if (step == 1 && first && image.getBytesLine() == width && image.getDataSize() >= cells) {
    // Rows that lie back to back in the file and in the image move in one read.
    int n = file.read(first, int(cells));
    int64_t got = n > 0 ? n : 0;
    if (got < cells) {
      if (got > 0) last = first[got - 1];
      std::memset(first + got, last, size_t(cells - got));
      shortData = true;
    }
    for (int y = 0; turn && y < height; y++) std::reverse(first + int64_t(y) * width, first + int64_t(y + 1) * width);
    if (shortData) {
      Zol::outWarning("LritFile: image data end early\n");
      return 0;
    }
    return 1;
  }
  for (int y = 0; y < height; y++) {
    unsigned char* row = image.getRowData(y);
    if (!row) break;
    int got = 0;
    if (!shortData) {
      if (step == 1) {
        int n = file.read(row, width);
        got = n > 0 ? n : 0;
        if (got > 0) last = row[got - 1];
      } else {
        int n = file.read(wide, width * 2);
        got = n > 0 ? n / 2 : 0;
        // 10-bit data in 16-bit words: the top 8 of the 10 bits.
        for (int x = 0; x < got; x++) {
          int v = int(Octets::getU(wide + 2 * x, 2)) >> 2;
          row[x] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
        if (got > 0) last = row[got - 1];
      }
      if (got < width) shortData = true;
    }
    if (got < width) std::memset(row + got, last, size_t(width - got));
    if (turn) std::reverse(row, row + width);
  }
  delete[] wide;
  if (shortData) {
    Zol::outWarning("LritFile: image data end early\n");
    return 0;
  }
  return 1;
}

int LritFile::readJpeg(Image& image) {
  Zol::outDebug(4, "JPEG compression\n");
  // Lines stay in the order of the stream, as raw lines do: the sign of LFAC does not say which way
  // a file's lines run (the segment is then not placed), and the same image must read the same
  // whether it was compressed or not. Columns numbered westwards are turned round, as raw ones are.
  return JpegDecoder::decode(file.getFP(), image, xdir, 1, path.get());
}

}  // namespace ZOL
