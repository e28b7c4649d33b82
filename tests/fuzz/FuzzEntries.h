// Entry points that feed one hostile input to one reader, exactly as a program would reach it. The
// libFuzzer targets (tests/fuzz/FuzzMain.cpp) and the regression replay (FuzzReplayTest.cpp) both
// call these, so a reproducer replays through the very code the fuzzer ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZOLFuzz {

// One target: its name (also the folder of its regression corpus under tests/data/fuzz/) and its
// entry. An entry never fails on its input; it answers the reader's own status (1 good, 0 refused)
// so that the replay can tell the reader ran.
struct Target {
  const char* name;
  int (*entry)(const uint8_t* data, size_t size);
  const char* what;
};

// Resource file bytes, read through the program start-up (Prog::readResrcFile) and a ResrcFile of
// its own with a variant name.
int resrcFile(const uint8_t* data, size_t size);
// "spec\nname\n" then the bytes of a name convention file: NameConv::set on the spec, expansion,
// reading the name back, a latest-file search and a Filename on the same convention.
int nameConv(const uint8_t* data, size_t size);
// One text taken as a time specification (NameConv::setLatest, Filename::set), a date label
// (DateTool::decode), a cur_time text (DateTool::getSeconds), a forecast time (ForeTime::decode), a
// fixed date and a time zone.
int timeSpec(const uint8_t* data, size_t size);

// Station file bytes: CityFile over the whole file, and CityTool look-ups in it as the station
// database ("sao.cty").
int cityFile(const uint8_t* data, size_t size);
// "text\n" then the bytes of a region file ("zol.reg" on the database path): the text decoded as a
// data file's domain text (DomainTool::decodeText) and as a user's (DomainTool::decode, with region
// and station look-ups), the region looked up, and the decoded domain's transforms exercised.
int domainText(const uint8_t* data, size_t size);
// Image file bytes through ImageFile::read: the own format ("ZOLIMG", plain or compressed pixels) by
// its type code and by recognition, and PNG by its type code. Every row the image then claims is read.
int imgZol(const uint8_t* data, size_t size);
int png(const uint8_t* data, size_t size);
// GIF file bytes through SatFile::read with the type code of GIF (10) and ImageFile::read with 3.
int gif(const uint8_t* data, size_t size);
int tiff(const uint8_t* data, size_t size);
// Satellite file bytes through SatFile::read with the type code a program passes: GINI plain (4) and
// compressed (5), one LRIT segment (9), Skyfold (6). Rows the image then claims are read.
int gini(const uint8_t* data, size_t size);
int giniz(const uint8_t* data, size_t size);
int lrit(const uint8_t* data, size_t size);
int skyfold(const uint8_t* data, size_t size);
// McIDAS AREA (7), either byte order, every navigation type including GVAR.
int area(const uint8_t* data, size_t size);
// One octet choosing a small image (its map: every projection, round the earth or not, or none), one
// its pixels (grey values, a colour table, true colour), then boxes of four raw floats (left, top,
// width, height; any value, NaN and infinities too) each clipped out of it (ImageMath::clip). A clip
// given a map must place its first, middle and last pixel where the image has the pixels it took,
// within 0.3 pixel, what the image's own map misses by there and how far one float step of the clip's
// centre moves the pixel: else the entry aborts.
int clip(const uint8_t* data, size_t size);

// GRIB file bytes through GribFile: every field peeked and read, then read again from the start.
int grib(const uint8_t* data, size_t size);
// The same through a header file: the input up to its first NUL is the header file's text, the
// bytes after it the GRIB file; then a field chosen by a selector text ("0hr:500mb:hght", its variable
// found in a small table on the database path).
int gribHdr(const uint8_t* data, size_t size);
// How many times since the process began the gribhdr entry's selector found a field.
int gribHdrSelectorFinds();
// A GRIB file changed while one reader reads it. The first octet picks the framing (raw, "** "
// headings, SOH bulletins); then each step takes an octet and what that step needs: appends of
// messages of each edition (small, larger than a peek reads, of two fields, laid out with their
// length written later), of candidates that are no messages, gaps and stray octets, written in
// pieces; cuts and the octets cut written back; octets written over; peeks, reads, reads to the end
// and rewinds. The entry aborts when a field is handed out twice between rewinds, when what is
// handed out from a file that only grew since the reader was opened or rewound is not what a fresh
// reader gives, when a field handed out is of a message the file does not hold whole, or when the
// reader finds no more fields while a fresh reader has some after the last one handed out. 1 when
// the reader handed out a field; the steps are said on standard error when ZOL_FUZZ_STEPS is set. An
// episode takes at most 512 steps.
int gribChange(const uint8_t* data, size_t size);
// Own grid files through GridFile, by recognition and as text and binary types, whole and by
// header then values.
int gridFile(const uint8_t* data, size_t size);
// Texts through GridSpec::decode and VarSpec::decode, with a small variable table on the database
// path; the specification written back and read again.
int gridSpec(const uint8_t* data, size_t size);
// Level texts (Level::decode), their code pair and back.
int level(const uint8_t* data, size_t size);
// Variable texts (Variable::decode), written back and read again.
int variable(const uint8_t* data, size_t size);
// "from to\n", "n1 n2 n3 n4\n", then the bytes of a look-up table written as each of "variable.lup",
// "units.lup", "grib_var.lup", "grib2_var.lup", "model.lup" and "mod_name.lup" on the database path;
// every reader looks up the names and numbers.
int lookupTables(const uint8_t* data, size_t size);
// The bytes of several LRIT segments, each ended by "--SEGMENT--\n" (the last by the input's end; at
// most kJoinParts, the rest stays with the last), written as join001, join002, ... and joined as
// segjoin joins them (SegmentJoin): headers compared, sequence, channels, signs and the join's
// position. Every row the mosaic claims is read.
constexpr int kJoinParts = 6;
int lritJoin(const uint8_t* data, size_t size);

const Target* targets();  // ends with an entry whose name is null
const Target* findTarget(const char* name);

// A directory of this process for the files the entries write; removed when the process ends.
const std::string& scratchDir();

}  // namespace ZOLFuzz
