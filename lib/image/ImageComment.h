// The comment lines that carry an image's labels and map domain in PNG and GIF files.
#pragma once

#include <cstring>

#include "base/String.h"
#include "image/Image.h"

namespace ZOL {

// Lines "ti=" description, "dt=" date label, "pd=" or "proj=" map domain text. The readers of both
// formats go through here; what size a domain must have is the format's own rule, so the domain
// text goes back to the caller.
class ImageComment {
public:
  // Applies every line of a comment; each domain line's text is handed to onDomain(const char*).
  template <typename OnDomain>
  static void apply(Image& img, const char* text, OnDomain onDomain) {
    const char* p = text;
    while (p && *p) {
      const char* nl = strchr(p, '\n');
      int n = nl ? int(nl - p) : int(strlen(p));
      String line(n + 1);
      line.copy(p, n);
      const char* domain = applyLine(img, line.get());
      if (domain) onDomain(domain);
      p += n;
      if (*p == '\n') p++;
    }
  }
  // One line: sets the label it carries; answers the domain text of a domain line, else null.
  static const char* applyLine(Image& img, const char* line);
  // The date label and the date read from it.
  static int setDate(Image& img, const char* label);
};

}  // namespace ZOL
