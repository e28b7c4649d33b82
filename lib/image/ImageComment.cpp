/*
 * Turns one prefixed comment line into an image label or date, or hands domain text back to the
 * caller.
 */
#include "image/ImageComment.h"

#include "base/Date.h"
#include "base/DateTool.h"
#include "base/StrLib.h"

namespace ZOL {

const char* ImageComment::applyLine(Image& img, const char* line) {
  if (!line) return nullptr;
  if (StrLib::equal(line, "ti=", 3)) {
    img.setInfo(line + 3);
  } else if (StrLib::equal(line, "dt=", 3)) {
    setDate(img, line + 3);
  } else if (StrLib::equal(line, "pd=", 3)) {
    // Points into the caller's line, so it is valid only as long as that buffer.
    return line + 3;
  } else if (StrLib::equal(line, "proj=", 5)) {
    return line + 5;
  }
  return nullptr;
}

int ImageComment::setDate(Image& img, const char* label) {
  Date d;
  img.setDatim(label);
  DateTool::decode(label, d);
  img.setDate(d);
  return 1;
}

}  // namespace ZOL
