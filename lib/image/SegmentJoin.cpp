#include "image/SegmentJoin.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "base/Const.h"
#include "base/Limits.h"
#include "image/Image.h"
#include "image/ImagePiece.h"
#include "image/LritFile.h"

namespace ZOL {

namespace {

constexpr int kNameSize = SegmentJoin::kPrefixMax + 12;  // numbers above 999 take more digits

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

}  // namespace

// Every segment's header is read first, so that the mosaic is laid out once with the height of all
// segments together (the last segments of an image may be shorter than the first).
Zol::Error SegmentJoin::join(const char* prefix, int num, Image& oimage) {
  char filename[kNameSize];
  Image image;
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
    if (progress) progress(filename);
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
  return Zol::NOERR;
}

}  // namespace ZOL

