// segjoin: stacks the numbered segment files of one satellite image (LRIT segments, raw or
// JPEG-compressed), prefix001 to prefixNNN, top to bottom into one image and writes it in the own
// image format with compressed pixels.
//
//   segjoin prefix num out
//
// Exit status: 0 done; NORUN (1) with the usage text when an argument is missing or unusable;
// NOFILE when a segment cannot be opened; NODATA when a segment is not a whole LRIT segment, changed
// at every reading or does not fit the mosaic, JPEG data the decoder fails on or decodes only with
// warnings (cut off or corrupt) included; NOWRITE when the output cannot be written (no file is then
// left under its name).
//
// Each segment is read once, header and image together, so that a segment replaced while the run
// goes on (segments are often joined while they are still being delivered) is joined as it was
// compared. A segment written over in place, cut or grown while it is read is read again whole, as
// it is then, up to three readings; one that changes at every reading, or whose name no longer opens
// a file when it must be read again, ends the run with NODATA. A segment removed or replaced under its
// name while it is read is joined from what was read: the open file stood still.
//
// A segment whose header disagrees with the first segment's (width, bits per pixel, projection name,
// scaling factors and offsets, its number in the sequence, its first line, the image data function:
// another channel) is joined all the same and named in a warning with what differs.
// The join has no map position when its factors differ in sign, when its segments are not seen alike,
// when a segment's lines do not follow on from the lines of the segment before it (segments out of
// sequence, given twice, or with one missing between), or when the join's own middle lies off the
// earth. Why is said once. SegmentJoin does the joining.
//
// The output name "-" writes the image to standard output. Standard output then carries the image
// alone: the progress lines, the prints and every diagnostic go to standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/File.h"
#include "base/FileTool.h"
#include "base/Prog.h"
#include "base/StrLib.h"
#include "base/Zol.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/SegmentJoin.h"

using namespace ZOL;

namespace {

constexpr int kPrefixSize = 200;   // a segment name: the prefix, three digits and the NUL
constexpr int kPrefixMax = SegmentJoin::kPrefixMax;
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

// The whole job: the segments joined, then the mosaic written.
Zol::Error join(const char* prefix, int num, const char* out) {
  Image oimage;
  SegmentJoin segments;
  segments.setProgress([](const char* name) {
    std::printf("Processing: %s\n", name);
    std::fflush(stdout);
  });
  Zol::Error code = segments.join(prefix, num, oimage);
  if (code != Zol::NOERR) return code;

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
