// segjoin: stacks the numbered segment files of one satellite image (LRIT segments, raw or
// JPEG-compressed), prefix001 to prefixNNN, top to bottom into one image and writes it in the own
// image format with compressed pixels.
//
//   segjoin prefix num out
//
// Exit status: 0 done; NORUN (1) with the usage text when an argument is missing or unusable;
// NOFILE when a segment cannot be opened; NODATA when a segment is not a whole LRIT segment or does
// not fit the mosaic, JPEG data the decoder fails on or decodes only with warnings (cut off or
// corrupt) included; NOWRITE when the output cannot be written (no file is then left under its name).
//
// A segment whose header disagrees with the first segment's (width, bits per pixel, projection name,
// scaling factors and offsets, its number in the sequence, its first line, the image data function:
// another channel) is joined all the same and named in a warning with what differs. The join has no
// map position when its factors differ in sign, or when a segment's lines do not follow on from the
// lines of the segment before it (segments out of sequence, given twice, or with one missing between):
// the map laid out from the first segment would hold for some rows only. Why is said once.
//
// The output name "-" writes the image to standard output. Standard output then carries the image
// alone: the progress lines, the prints and every diagnostic go to standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Const.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/Limits.h"
#include "base/Prog.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/ImagePiece.h"
#include "image/LritFile.h"

using namespace ZOL;

namespace {

constexpr int kPrefixSize = 200;   // a segment name: the prefix, three digits and the NUL
constexpr int kPrefixMax = kPrefixSize - 4;
constexpr int kNameSize = kPrefixSize + 8;  // numbers above 999 take more digits
constexpr int kOutSize = 100;
constexpr int kMaxSegments = 99999;

[[noreturn]] void usage() {
  std::printf("segjoin syntax:\n");
  std::printf("   segjoin prefix num out\n");
  std::fflush(stdout);
  Zol::exit(Zol::NORUN);
}

// The segment count: digits only, 1 or more.
int readCount(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  if (errno || *end || n < 1 || n > kMaxSegments) return 0;
  return int(n);
}

// Where the image goes when it is written to standard output: the descriptor standard output had at
// the start, while descriptor 1 itself is standard error, so that whatever the program and its
// libraries print there (progress lines, header prints, diagnostics) stays out of the image.
int imageFd = -1;

bool keepStdoutForImage() {
  std::fflush(stdout);
  imageFd = dup(STDOUT_FILENO);
  if (imageFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    Zol::outError("segjoin: unable to set standard output aside for the image: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// Descriptor 1 is the image's only while the writer runs.
void imageOnStdout(bool on) {
  if (imageFd < 0) return;
  std::fflush(stdout);
  dup2(on ? imageFd : STDERR_FILENO, STDOUT_FILENO);
}

void segmentName(char* name, const char* prefix, int number) {
  std::snprintf(name, kNameSize, "%s%3.3d", prefix, number);
}

// Opens one segment and reads its header or its whole image. Each segment is opened twice (its
// header, then its image): the reader takes regular files only, so that a FIFO, a socket or a device
// is refused at once instead of waiting for a writer.
Zol::Error readSegment(LritFile& lrit, const char* name, Image& image, bool whole) {
  errno = 0;
  if (!lrit.open(name)) {
    Zol::outError("segjoin: unable to open %s: %s\n", name, lrit.openFailure(errno));
    return Zol::NOFILE;
  }
  image.init();
  int ok = whole ? lrit.read(image) : lrit.readHeader(image);
  lrit.close();
  if (!ok || image.getWidth() <= 0 || image.getHeight() <= 0) {
    Zol::outError("segjoin: %s is not a whole LRIT segment\n", name);
    return Zol::NODATA;
  }
  return Zol::NOERR;
}

// The whole job. Every segment's header is read first, so that the mosaic is laid out once with the
// height of all segments together (the last segments of an image may be shorter than the first).
Zol::Error join(const char* prefix, int num, const char* out) {
  char filename[kNameSize];
  Image image;
  Image oimage;
  ImagePiece piece;
  LritFile lrit;

  int width = 0;
  int64_t height = 0;
  // Each segment's header records against the first's and the previous one's: a segment that
  // differs is named, and the join gets no map position when its segments do not lie on one map
  // (factors that differ in sign) or their lines do not follow on. The join's own warning says so
  // once. The reader's warnings for segments without a position wait for the second pass, where it
  // is known whether the join has said it already: its factors differ in sign, and the reader
  // would name the same factors again.
  LritFile records[3];  // the first segment's, the previous one's and this one's
  LritFile* previous = &records[1];
  LritFile* current = &records[2];
  LritFile& first = records[0];
  bool firstPlaced = false;  // the first segment has a map position
  bool apart = false;        // factors differ in sign
  bool unplaced = false;     // the join gets no map position
  bool told = false;         // a warning of the join said so
  bool compared = false;     // the records of the segments so far were read
  lrit.setPlacementWarnings(false);
  for (int i = 0; i < num; i++) {
    segmentName(filename, prefix, i + 1);
    Zol::Error code = readSegment(lrit, filename, image, false);
    if (code != Zol::NOERR) return code;
    if (i == 0) {
      width = image.getWidth();
      firstPlaced = image.getDomainVal().proj != Const::MISS;
      compared = first.readRecords(filename) == 1;
      previous = &first;
    } else if (compared && current->readRecords(filename)) {
      bool signs = current->differsInSign(first);
      // A difference in sign is the join's to tell, also where the first segment had no position
      // (the reader's warning then waits and is not given); a break in the sequence only where the
      // join still had its position.
      bool placed = !told && (firstPlaced || signs);
      if (!current->compareJoin(first, i, placed, previous)) {
        unplaced = true;
        if (placed) told = true;
      }
      apart = apart || signs;
      // The segment just compared is the next one's previous; the other holder takes the next.
      LritFile* done = current;
      current = previous == &first ? &records[1] : previous;
      previous = done;
    } else {
      // A segment whose records cannot be compared leaves the sequence unknown from here on.
      if (compared && firstPlaced && !told) {
        Zol::outWarning("segjoin: the records of %s cannot be compared: the image is not placed\n", filename);
        told = true;
      }
      unplaced = true;
      compared = false;
    }
    height += image.getHeight();
    if (!Limits::isSizeAllowed(width, height)) {
      Zol::outError("segjoin: the segments make an image too large to hold\n");
      return Zol::NODATA;
    }
  }

  lrit.setPlacementWarnings(!apart);
  for (int i = 0; i < num; i++) {
    segmentName(filename, prefix, i + 1);
    std::printf("Processing: %s\n", filename);
    std::fflush(stdout);
    Zol::Error code = readSegment(lrit, filename, image, true);
    if (code != Zol::NOERR) return code;
    if (i == 0 && !piece.set(oimage, 1, num, image, width, int(height))) {
      Zol::outError("segjoin: unable to lay out the mosaic\n");
      return Zol::NOMEMORY;
    }
    int ret = piece.add(oimage, 0, i, image);
    if (!ret) {
      Zol::outError("segjoin: %s (%d x %d) does not fit below the segments before it\n", filename,
                    image.getWidth(), image.getHeight());
      return Zol::NODATA;
    }
  }
  if (unplaced) piece.unplace(oimage);
  image.init();  // the last segment's pixels are no longer needed

  ImageFile ifile;
  std::printf("Saving: %s\n", out);
  std::fflush(stdout);
  imageOnStdout(true);
  errno = 0;
  int written = ifile.write(out, ImageFile::IMGZ, oimage);
  int reason = errno;
  imageOnStdout(false);
  if (!written) {
    Zol::outError("segjoin: unable to write %s: %s\n", out, File::writeFailure(reason));
    return Zol::NOWRITE;
  }
  return Zol::NOERR;
}

}  // namespace

int main(int argc, char** argv) {
  Prog::readResrcFile("segjoin");
  if (argc < 4) usage();
  if (!*argv[3]) {
    Zol::outError("segjoin: the output name is empty\n");
    usage();
  }
  // Names longer than the program's buffers would be cut into other names: refused instead.
  if (!*argv[1] || std::strlen(argv[1]) > size_t(kPrefixMax) || std::strlen(argv[3]) >= size_t(kOutSize)) {
    Zol::outError("segjoin: the prefix may hold %d characters and the output name %d\n", kPrefixMax,
                  kOutSize - 1);
    usage();
  }
  int num = readCount(argv[2]);
  if (num == 0) {
    Zol::outError("segjoin: the segment count must be a number from 1 to %d: %s\n", kMaxSegments, argv[2]);
    usage();
  }
  char prefix[kPrefixSize];
  char out[kOutSize];
  StrLib::copy(prefix, kPrefixSize, argv[1]);
  StrLib::copy(out, kOutSize, argv[3]);
  if (FileTool::isStdio(out) && !keepStdoutForImage()) Zol::exit(Zol::NOWRITE);
  Zol::Error code = join(prefix, num, out);
  if (code != Zol::NOERR) Zol::exit(code);
  return 0;
}
