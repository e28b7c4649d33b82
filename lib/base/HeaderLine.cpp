/*
 * Reads a header line whole or refuses it, emptying the buffer on refusal, and writes text so that
 * it stays one line when read back.
 */
#include "base/HeaderLine.h"

#include <cstring>

#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

int HeaderLine::read(File& file, char* buf, int size, const char* format, const char* name, const char* which) {
  bool cut = false;
  int got = file.readLine(buf, size, &cut);
  if (got <= 0) {
    if (size > 0) buf[0] = '\0';
    return END;
  }
  if (cut) {
    buf[0] = '\0';
    Zol::outWarning("%s %s: the %s line is longer than %d characters: refused\n", format, name, which, size - 1);
    return REFUSED;
  }
  // The characters read, newline included, against the text a reader sees up to the first NUL.
  if (memchr(buf, '\0', size_t(got)) != nullptr) {
    buf[0] = '\0';
    Zol::outWarning("%s %s: the %s line holds a NUL character: refused\n", format, name, which);
    return REFUSED;
  }
  StrLib::trimWS(buf);
  return int(strlen(buf));
}

void HeaderLine::append(String& out, const char* text) {
  // Scanning starts at the old length, so the newlines that end earlier lines in out survive. The
  // closing newline is added after the loop, which would otherwise blank it.
  int start = out.length();
  out.append(text ? text : "");
  for (int i = start; i < out.length(); i++) {
    char* c = out.get(i);
    if (*c == '\n' || *c == '\r') *c = ' ';
  }
  out.append('\n');
}

}  // namespace ZOL
