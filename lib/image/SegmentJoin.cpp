#include "image/SegmentJoin.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "base/Const.h"
#include "base/Limits.h"
#include "base/String.h"
#include "geo/DomainVal.h"
#include "image/Image.h"
#include "image/ImagePiece.h"
#include "image/LritFile.h"

namespace ZOL {

namespace {

constexpr int kNameSize = SegmentJoin::kPrefixMax + 12;  // numbers above 999 take more digits

void segmentName(char* name, const char* prefix, int number) {
  std::snprintf(name, kNameSize, "%s%3.3d", prefix, number);
}

// Opens one segment and reads it whole, header and image in one reading: the header compared with
// the other segments' and the rows joined are one segment's, also when a file is replaced while the
// join runs, and when it is written over in place (the reader then reads it again, or refuses it).
// The reader takes regular files only, so that a FIFO, a socket or a device is refused at once
// instead of waiting for a writer.
Zol::Error readSegment(LritFile& lrit, const char* name, Image& image) {
  errno = 0;
  if (!lrit.open(name)) {
    Zol::outError("segjoin: unable to open %s: %s\n", name, lrit.openFailure(errno));
    return Zol::NOFILE;
  }
  image.init();
  int ok = lrit.read(image);
  lrit.close();
  if (!ok && lrit.changedWhileRead()) {
    Zol::outError("segjoin: %s is not joined: it changed while it was being read\n", name);
    return Zol::NODATA;
  }
  if (!ok || image.getWidth() <= 0 || image.getHeight() <= 0) {
    Zol::outError("segjoin: %s is not a whole LRIT segment\n", name);
    return Zol::NODATA;
  }
  return Zol::NOERR;
}

}  // namespace

// Every segment is read once, whole, and kept until the last is read: the mosaic is laid out with
// the height of all segments together (the last segments of an image may be shorter than the
// first), and whether it has a map position is known only then.
Zol::Error SegmentJoin::join(const char* prefix, int num, Image& oimage) {
  char filename[kNameSize];
  ImagePiece piece;
  std::vector<std::unique_ptr<Image>> images;
  // Segments whose columns are numbered westwards: the reader turns their rows round, so that their
  // columns count from the right edge.
  std::vector<bool> westwards;

  int width = 0;
  int64_t height = 0;
  // Each segment's header records against the first's and the previous one's: a segment that
  // differs is named, and the join gets no map position when its segments do not lie on one map
  // (factors that differ in sign, other navigation) or their lines do not follow on. The join's own
  // warning says so once. The reader's warnings for segments without a position of their own are
  // held back: a segment's position is not the join's (thin segments beyond the earth's limb belong
  // to a join whose middle is on the earth), and where the join has none its own warning says why.
  LritFile records[3];  // the first segment's, the previous one's and this one's
  LritFile& first = records[0];
  LritFile* previous = &first;
  LritFile* current = &records[2];
  bool firstPlaceable = false;  // the first segment's navigation could place the join
  bool apart = false;           // factors differ in sign
  bool unplaced = false;        // the join gets no map position
  bool told = false;            // a warning of the join said so
  for (LritFile& r : records) {
    r.setPlacementWarnings(false);
    if (afterHeader) r.setAfterHeader([this, &filename]() { afterHeader(filename); });
  }
  for (int i = 0; i < num; i++) {
    segmentName(filename, prefix, i + 1);
    if (progress) progress(filename);
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image) {
      Zol::outError("segjoin: out of memory\n");
      return Zol::NOMEMORY;
    }
    LritFile& lrit = i == 0 ? first : *current;
    Zol::Error code = readSegment(lrit, filename, *image);
    if (code != Zol::NOERR) return code;
    if (i == 0) {
      width = image->getWidth();
      String why(200);
      firstPlaceable = first.isNavigated() && !first.factorTrouble(why);
    } else {
      bool signs = current->differsInSign(first);
      // A difference in sign is the join's to tell, also where the first segment's factors give no
      // position (their own warning then is not given); a break in the sequence only where the join
      // still had its position.
      bool placed = !told && (firstPlaceable || signs);
      if (!current->compareJoin(first, i, placed, previous)) {
        unplaced = true;
        if (placed) told = true;
      }
      apart = apart || signs;
      // The segment just compared is the next one's previous; the other holder takes the next.
      LritFile* done = current;
      current = previous == &first ? &records[1] : previous;
      previous = done;
    }
    height += image->getHeight();
    if (!Limits::isSizeAllowed(width, height)) {
      Zol::outError("segjoin: the segments make an image too large to hold\n");
      return Zol::NODATA;
    }
    images.push_back(std::move(image));
    westwards.push_back(lrit.getXdir() < 0);
  }

  // The mosaic's map position is the join's own, from the first segment's navigation over all the
  // lines: the first segment's position, which may be none, is not extended.
  {
    Image& top = *images[0];
    DomainVal none;
    none.nx = top.getWidth();
    none.ny = top.getHeight();
    top.setDomain(none);
  }
  if (!piece.set(oimage, 1, num, *images[0], width, int(height))) {
    Zol::outError("segjoin: unable to lay out the mosaic\n");
    return Zol::NOMEMORY;
  }
  for (int i = 0; i < num; i++) {
    Image& image = *images[size_t(i)];
    // A narrower segment lies under the columns its numbers name, counted as the first segment's: from
    // the left edge, or from the right edge where the columns are numbered westwards.
    if (!piece.add(oimage, 0, i, image, westwards[size_t(i)])) {
      segmentName(filename, prefix, i + 1);
      Zol::outError("segjoin: %s (%d x %d) does not fit below the segments before it\n", filename,
                    image.getWidth(), image.getHeight());
      return Zol::NODATA;
    }
    images[size_t(i)].reset();  // its rows are in the mosaic
  }
  DomainVal dv;
  // Where the join has no position already its warning said why, unless the first segment's own
  // factors are the reason: that is said here, once.
  bool placed = !apart && !told && first.joinDomain(int(height), dv) && !unplaced;
  if (placed && piece.place(oimage, dv)) return Zol::NOERR;
  piece.unplace(oimage);
  return Zol::NOERR;
}

}  // namespace ZOL
