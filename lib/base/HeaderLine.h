// The text header lines of the system's own grid and image formats, read whole and never cut.
#pragma once

#include "base/File.h"
#include "base/String.h"

namespace ZOL {

// A header line is read into a fixed field, and a field cut short reads as another value: a cell size
// "0.25" written with many leading zeros reads 0.2 or 0 once its tail is gone, a 'B' late on the magic
// line decides how the values are stored. So a header line longer than its field is refused, with a
// warning that names the file and the line, instead of being cut as other text lines are. A NUL
// inside a line cuts it the same way, for every reader of the text after it ("0.2\0" "50000" reads
// 0.2, "ZOLGRID4\0B" hides the B): a line holding one is refused too.
class HeaderLine {
public:
  // The domain line of both formats. The longest domain text the writers make has every float at its
  // largest magnitude (47 characters each) and the widest sizes: 465 characters (the old domain line
  // 458, the old line of a satellite view 459); a file written always reads back.
  static constexpr int kDomainLine = 512;

  static constexpr int END = -1;      // no line left
  static constexpr int REFUSED = -2;  // too long or holding a NUL, after the warning

  // The next line into buf (at most size-1 characters, the newline and trailing white space
  // removed): its length, END, or REFUSED; buf is then empty and one warning was given: for a line
  // with more than size-1 characters before its newline "<format> <name>: the <which> line is longer
  // than <size-1> characters: refused", for a line holding a NUL "<format> <name>: the <which> line
  // holds a NUL character: refused".
  static int read(File& file, char* buf, int size, const char* format, const char* name, const char* which);

  // Appends text (null: nothing) and a newline to out: one header line, whatever the text holds. A
  // line break inside (a newline or a carriage return, as a PNG text chunk may carry) becomes a
  // blank, so no line after it is shifted and the file reads back.
  static void append(String& out, const char* text);
};

}  // namespace ZOL
