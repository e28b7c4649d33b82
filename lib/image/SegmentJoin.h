// The numbered LRIT segment files of one satellite image joined top to bottom into one image.
#pragma once

#include <functional>

#include "base/Zol.h"

namespace ZOL {

class Image;

// Joins prefix001, prefix002, ... ("%s%3.3d": numbers above 999 take the digits they need) into a
// mosaic whose rows are the segments' rows in their order, each segment right below the one before.
// Each segment is read once, its header and its image together, and kept until the last is read (so
// the join holds up to twice the image's pixels for a while): a segment replaced while the join runs
// is joined as it was compared. A segment written over in place (or cut, or grown) while it is read is
// read again whole, as it is then; one that changes at every reading, or whose name no longer opens
// a file when it must be read again, ends the join (NODATA). Its rows never mix two versions of the
// file. A segment removed, renamed away or replaced under its name while it is read is joined as it
// was read: the file open is what was read, and it stood still. A segment narrower than the first lies under the columns its own
// numbers name: at the left edge, or at the right edge when its columns are numbered westwards.
//
// A segment whose header disagrees with the first segment's (width, bits per pixel, projection name,
// scaling factors and offsets, its number in the sequence, its first line, the image data function:
// another channel) is joined all the same and named in a warning with what differs. The join has no
// map position when its factors differ in sign, when its segments are not seen alike (projection,
// factors, offsets), or when a segment's lines do not follow on from the lines of the segment before
// it (segments out of sequence, given twice, or with one missing between): the map laid out from
// the first segment would hold for some rows only. Otherwise its position is its own, by the first
// segment's navigation over all its lines: it has one when its middle lies on the earth, whether or
// not its first segment's middle does. Why it has none is said once; the reader's warnings for single
// segments are not given.
class SegmentJoin {
public:
  // The longest prefix: a segment name is the prefix, at least three digits and a NUL in 200 bytes.
  static constexpr int kPrefixMax = 196;

  SegmentJoin() = default;
  SegmentJoin(const SegmentJoin&) = delete;
  SegmentJoin& operator=(const SegmentJoin&) = delete;

  // Told each segment's name right before its image is read (a program prints its progress there).
  void setProgress(std::function<void(const char* name)> tell) { progress = std::move(tell); }
  // Told a segment's name at every reading of it, between its header and its pixels (a test writes
  // the segment over there).
  void setAfterHeader(std::function<void(const char* name)> tell) { afterHeader = std::move(tell); }

  // Joins num segments into out. NOERR; NOFILE when a segment cannot be opened (named, with the
  // reason); NODATA when a segment is not a whole LRIT segment, changed at every reading (or changed
  // and could not be opened again by its name) or does not fit the mosaic, or the
  // segments make an image too large to hold; NOMEMORY when the mosaic cannot be had. The prefix is
  // at most kPrefixMax characters.
  Zol::Error join(const char* prefix, int num, Image& out);

private:
  std::function<void(const char*)> progress;
  std::function<void(const char*)> afterHeader;
};

}  // namespace ZOL
