// LRIT image segment files: a chain of header records, then raw or JPEG-compressed pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "base/Block.h"
#include "base/Date.h"
#include "base/File.h"
#include "base/FileLook.h"
#include "base/String.h"
#include "geo/DomainVal.h"

namespace ZOL {

class Image;

// One LRIT image segment. A header record is one octet of type, two octets of total length
// (big-endian, including those three) and length - 3 data octets; the primary header (type 0) comes
// first and gives the total header length, after which the image data begin. The reader keeps:
//   0 primary header        file type code, total header length
//   1 image structure       bits per pixel, columns, lines, compression flag (0 none, 2 JPEG)
//   2 image navigation      projection name "GEOS(lon)", CFAC, LFAC, COFF, LOFF
//   3 image data function   kept whole, to tell the segments of another channel in a join
//   4 annotation            the image's description
//   5 time stamp            CCSDS day-segmented: days since 1958-01-01, milliseconds of the day
//   128 segment identification  segment number, segment count, first line (counted from 1)
// and skips every other type.
//
// Each open() starts a segment afresh: a segment never takes its size, navigation, annotation or
// time from the segment read before it. A file whose first record is not a primary header, whose
// header is cut off by the end of the file, or that holds no image structure is not an LRIT segment:
// readHeader() and read() answer 0 for it. A record whose length is below 3 ends the header; the
// pixels begin at the primary header's total header length whatever the records held.
//
// Navigation follows the standard's scaling functions c = COFF + x CFAC / 2^16 and
// l = LOFF + y LFAC / 2^16, with x the viewing angle east of the sub-satellite point and y the angle
// south of it, in degrees. Columns and lines are numbered from 1, as the segment identification
// record numbers a segment's first line: pixel i of a row is column i + 1, and row j of a segment is
// line first + j (a file without the record holds the whole image, from line 1).
// Every pixel of a segment whose factors are positive lies where these equations put it. A
// negative CFAC numbers the columns westwards: the reader stores each row right to left (raw and
// JPEG data alike), so that the image still runs west to east, and places it.
//
// A segment gets no map position when its line factor (LFAC) is negative (the sign does not tell
// which way its lines run), when either factor is 0 (cells of no size), when a column or line would
// span more than the whole earth seen from the satellite (a factor far too small: no such image
// exists, and its map would wrap the disc many times over) or when its middle lies off the earth (its
// domain hangs on that point). A warning names the cause and the file, once for the segments read
// through one reader that share their factors: a program that reads the segments of an image twice
// says it once.
//
// Raw and JPEG lines alike are stored in the order of the file, whatever the sign of LFAC: the same
// image reads the same, compressed or not. The file is opened as a regular file only (a FIFO, a
// socket or a device is refused without waiting), unless it is standard input. The reader seeks in
// the file: standard input from a pipe, a FIFO or a socket is copied to its end into an unnamed
// temporary file first (the open waits until the writer has closed its end) and read from there; from
// a terminal or a device it is refused ("not a regular file").
//
// A segment written over, cut or grown while it is read (its length, modification or change time
// differs after the reading from what it was at the open) is read again from its start, by its name,
// up to kReadings times in all; only the last reading's warnings are given. One that changes every
// time, one whose name no longer opens a file when it must be read again, or standard input that
// changes, is refused with a warning that says so, and the image then keeps no pixels: a segment is
// never read as a mix of the file before and after a write. The look after the reading is taken of
// the file open, which is what was read: a segment removed, renamed away or replaced under its name
// while it is read (only its change time moves) is read from the reading in hand.
class LritFile {
public:
  // Largest text part of one record that is kept (a projection name, an annotation); the rest is cut.
  static constexpr int kWorkSize = 2000;
  static constexpr int kProjNameSize = 33;  // 32 characters and a NUL
  static constexpr int kInfoSize = 100;     // 99 characters and a NUL
  // The satellite's distance from the earth's centre in units of 100 km, as LRIT navigation gives it.
  static constexpr float kSatDistance = 421.641f;
  // The angle in degrees that the whole earth spans seen from there (its equatorial diameter): no
  // column or line of an image of it spans more.
  static double earthSeen();

  // Readings of a segment that changes while it is read, the first included, before it is refused.
  static constexpr int kReadings = 3;

  LritFile();
  explicit LritFile(const char* name);
  ~LritFile();
  LritFile(const LritFile&) = delete;
  LritFile& operator=(const LritFile&) = delete;

  int init();                   // header counters and directions back to their start; 1
  int open(const char* name);   // init, forget the previous segment, open for reading; 1 or 0
  // Why the last open failed, for err the errno taken right after it: "not a regular file" for a
  // FIFO, socket or device (standard input on a terminal or a device), else the system's reason or
  // why the copy of piped standard input could not be made.
  const char* openFailure(int err) const { return file.openFailure(err); }
  int close();                  // 1
  bool isOpen() const { return opened; }

  // One header record. 1 when a record was read; 0 when the header is finished or cannot go on
  // (nothing open, end of file, a length below 3, a first record that is not a primary header).
  int getHeader();
  // All header records, then the image's size, description, date, label and (for "GEOS"
  // navigation) its geostationary-view domain. 0 when the file is not a complete LRIT header.
  int readHeader(Image& image);
  // Resets the image, reads the header and the pixels. 0 when the header is bad, the pixels cannot be
  // had (a compression other than none and JPEG, raw pixels of other than 8 or 16 bits, a JPEG stream
  // without its frame header or of another size: each refused before the image is reserved), the
  // file changed at every reading, or the data part is shorter than the image (the missing pixels
  // then repeat the last value read, with a warning). JPEG data that the library cannot decode, or
  // decodes only with warnings (cut off, corrupt), answer 0 with a warning that names the file; the
  // rows decoded stay.
  int read(Image& image);
  // The last read() was refused because the file changed at every reading, or changed and could not
  // be opened again by its name.
  bool changedWhileRead() const { return changed; }
  // Told at every reading, between the header and the pixels, once the first octets of the pixels
  // were looked at (a test writes the file over there, with the start of the old pixels read ahead).
  void setAfterHeader(std::function<void()> tell) { afterHeader = std::move(tell); }

  // What the header records gave (for printing and for tests).
  int getRecordType() const { return type; }
  int getRecordLength() const { return len; }
  int getHeaderLength() const { return hdr_len; }
  int getBytes() const { return bytes; }
  int getDataType() const { return data_type; }
  int getBitsPixel() const { return bits_pixel; }
  int getColumns() const { return ncol; }
  int getLines() const { return nrow; }
  int getSegmentCount() const { return nseg; }
  int getSegment() const { return seg; }
  int getSegmentLine() const { return lseg; }
  // The number of the segment's first line (counted from 1): the segment record's, or 1 without it
  // (the file holds the whole image).
  double getFirstLine() const;
  bool hasSegmentRecord() const { return got_segment; }
  int getCompression() const { return compress; }
  const char* getProjName() const { return pname; }
  const char* getInfo() const { return info; }
  int getCfac() const { return cfac; }
  int getLfac() const { return lfac; }
  int getCoff() const { return coff; }
  int getLoff() const { return loff; }
  int getXdir() const { return xdir; }
  int getYdir() const { return ydir; }
  const Date& getDate() const { return date; }
  // The image data function record's text as read (empty without the record), and the channel it
  // names ("CHANNEL:=VIS" gives "VIS"; empty when it names none).
  const Block& getDataFunction() const { return function; }
  String getChannel() const;

  // Whether the navigation record names the geostationary view ("GEOS(lon)").
  bool isNavigated() const;
  // 1 when the scaling factors place no image whatever its lines (a factor of 0, cells wider or
  // higher than the earth seen from the satellite, a negative LFAC), with why in `why`; else 0.
  int factorTrouble(String& why) const;
  // The domain of a join of `lines` lines that starts with this segment: its columns, its first line
  // on, by this segment's navigation. 1; 0 without "GEOS" navigation, and 0 with a warning naming
  // this segment when the factors or the join's middle (off the earth) leave it unplaced.
  int joinDomain(int lines, DomainVal& dv) const;

  // Whether the reader warns when a segment gets no map position (on at first). A program that reads
  // the segments of a join and judges their positions together holds these warnings back while it
  // does, and where its own warning says what they would.
  void setPlacementWarnings(bool on) { tell_placement = on; }

  // The header records of a segment alone, without the image, its navigation or their warnings (for
  // comparing the segments of a join). 1 when the file is a complete LRIT header.
  int readRecords(const char* name);
  // Compares this segment, the one at `place` (counted from 0) in a join, with the join's first
  // segment: width, bits per pixel, projection name, CFAC, LFAC, COFF, LOFF and the image data
  // function (another channel); and with the segment right above it, `previous` (when not given, the
  // segments from the first on are taken to follow on): its segment number must be the next and its
  // first line the line after that segment's last. A segment that differs is named in one warning
  // with everything that differs. Answers 0 when the segment does not lie on the join's map: a
  // factor differs from the first's in sign (or in being 0), its navigation differs (projection
  // name, CFAC, LFAC, COFF or LOFF), or its lines do not follow on (a
  // segment out of sequence, missing before it, given twice, or without a segment record); the
  // warning then adds why and that the image is not placed when `placed` says the join still had its
  // position. Otherwise 1.
  int compareJoin(const LritFile& first, int place, bool placed, const LritFile* previous = nullptr) const;
  // Whether a factor of this segment differs in sign from the first's (0 a sign of its own).
  bool differsInSign(const LritFile& first) const;
  // Whether this segment's first line is the line after the last of the segment above it, both known
  // from their segment records (compareJoin's `place` and `previous`).
  bool followsOn(const LritFile& first, int place, const LritFile* previous = nullptr) const;

private:
  // The first line of the segment at `place` when the segments above it follow on.
  static int64_t lineAfter(const LritFile& first, int place, const LritFile* previous);
  int clearSegment();                       // every header value of a segment back to "not given"
  int readRecordData(int n, bool text, Block& record);  // one record's data; its start into work
  int takeRecord(const Block& record);                  // the fields of the record
  int setNavigation(Image& image);          // the geostationary-view domain of the segment; 0 for none
  // The domain of `lines` lines from the segment's first line on; 0 with why (naming the middle as
  // `whose`) when the factors or the middle leave them unplaced.
  int domainOf(int lines, DomainVal& dv, String& why, const char* whose) const;
  bool tellOnce(int64_t factors);           // true the first time these factors are met (remembered)
  // The name the file was opened by leads to another file now, or to none: removed, renamed away,
  // replaced. False for standard input, which has no name to ask.
  bool nameLeadsElsewhere() const;
  int readOnce(Image& image);  // one reading of the header and the pixels, without the file's look
  int readRaw(Image& image);
  int readJpeg(Image& image);

  File file;
  String path;  // the name the file was opened by, for the warnings of its image data
  bool opened;
  FileLook look;  // the file as it looked when it was opened, before anything was read
  bool changed;   // the last read() was refused: the file changed and was not read whole
  std::function<void()> afterHeader;
  Date date;
  int type;
  int len;
  int hdr_len;
  int bytes;
  int data_type;
  int bits_pixel;
  int ncol, nrow;
  int nseg;
  int seg;
  int compress;
  char pname[kProjNameSize];
  char info[kInfoSize];
  int cfac, lfac, coff, loff;
  int lseg;
  int xdir, ydir;

  // Header state of the current segment.
  bool got_primary;    // the first record was a primary header
  bool got_structure;  // an image structure record was read
  bool got_segment;    // a segment identification record gave the segment's first line
  bool broken;         // a record was cut short or the first record was foreign
  bool stopped;        // a record too short for its own head ended the header
  bool quiet;          // the records are read for a comparison alone: no warnings
  bool tell_placement; // warn when a segment gets no map position
  Block function;      // the image data function record's data
  // The factors (CFAC, LFAC) of the last segments that could not be placed, kept from segment to
  // segment: each is told once for the segments that share it.
  static constexpr int kTold = 8;
  int64_t told[kTold];
  int ntold;
  unsigned char work[kWorkSize + 1];
};

}  // namespace ZOL
