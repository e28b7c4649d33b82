#include "base/HeaderLine.h"

#include <cstring>

#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

int HeaderLine::read(File& file, char* buf, int size, const char* format, const char* name, const char* which) {
  bool cut = false;
  if (file.readLine(buf, size, &cut) <= 0) {
    if (size > 0) buf[0] = '\0';
    return END;
  }
  if (cut) {
    buf[0] = '\0';
    Zol::outWarning("%s %s: the %s line is longer than %d characters: refused\n", format, name, which, size - 1);
    return TOO_LONG;
  }
  StrLib::trimWS(buf);
  return int(strlen(buf));
}

}  // namespace ZOL
