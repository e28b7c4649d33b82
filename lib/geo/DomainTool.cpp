#include "geo/DomainTool.h"

#include <cmath>
#include <cstring>

#include "base/String.h"
#include "base/StrLib.h"
#include "base/Strings.h"
#include "base/Tools.h"
#include "base/Zol.h"
#include "geo/CityTool.h"
#include "geo/Domain.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/Region.h"

namespace ZOL {

namespace {

constexpr int kMiss = Const::MISS;

// A grid size given as a float ("size,600,400"): a value the int cannot hold (or NaN) is no size.
int sizeOf(float f) {
  if (!(f >= -2147483520.0f && f <= 2147483520.0f)) return kMiss;
  return int(f);
}
constexpr int kDefaultNx = 25;
constexpr int kDefaultNy = 17;
constexpr float kDefaultCell = 1.2f;
constexpr float kZoomCell = 1.0f;

// What a template leaves to defaults once its items are read.
enum Completion {
  kNone,         // everything given
  kSize,         // nx 25, ny 17
  kDyIsDx,       // dy = dx
  kPs,           // polar stereographic
  kPsDyIsDx,     // polar stereographic, dy = dx
  kSizeDyIsDx,   // nx 25, ny 17, dy = dx
  kPsCells,      // polar stereographic, cells of 1.2
  kPsSizeDyIsDx, // polar stereographic, nx 25, ny 17, dy = dx
  kProjOnly,     // a size ("size,600,400") or a centre with default cells
  kPsAll,        // polar stereographic, nx 25, ny 17, cells of 1.2
};

struct Template {
  const char* words;
  int count;
  Completion completion;
};

// Tried in this order; the first whose word count equals the item count and whose items are all
// good decides.
const Template kTemplates[] = {
    {"proj,clat,clon,nx,ny,dx,dy", 7, kNone},
    {"proj,id,nx,ny,dx,dy", 6, kNone},
    {"proj,clat,clon,dx,dy", 5, kSize},
    {"proj,clat,clon,nx,ny,dx", 6, kDyIsDx},
    {"clat,clon,nx,ny,dx,dy", 6, kPs},
    {"clat,clon,nx,ny,dx", 5, kPsDyIsDx},
    {"proj,id,dx,dy", 4, kSize},
    {"proj,clat,clon,dx", 4, kSizeDyIsDx},
    {"clat,clon,nx,ny", 4, kPsCells},
    {"clat,clon,dx", 3, kPsSizeDyIsDx},
    {"proj,clat,clon", 3, kProjOnly},
    {"clat,clon", 2, kPsAll},
    {"id,dx", 2, kPsSizeDyIsDx},
    {"id", 1, kPsAll},
};

void complete(DomainVal& v, Completion c) {
  switch (c) {
    case kNone:
      break;
    case kSize:
      v.nx = kDefaultNx;
      v.ny = kDefaultNy;
      break;
    case kDyIsDx:
      v.dy = v.dx;
      break;
    case kPs:
      v.proj = DomainVal::PSTEREO;
      break;
    case kPsDyIsDx:
      v.proj = DomainVal::PSTEREO;
      v.dy = v.dx;
      break;
    case kSizeDyIsDx:
      v.nx = kDefaultNx;
      v.ny = kDefaultNy;
      v.dy = v.dx;
      break;
    case kPsCells:
      v.proj = DomainVal::PSTEREO;
      v.dx = v.dy = kDefaultCell;
      break;
    case kPsSizeDyIsDx:
      v.proj = DomainVal::PSTEREO;
      v.nx = kDefaultNx;
      v.ny = kDefaultNy;
      v.dy = v.dx;
      break;
    case kProjOnly:
      if (v.proj == DomainVal::SIZE) {
        // "size,600,400": the two numbers are the grid size, and there is no centre.
        v.nx = sizeOf(v.clat);
        v.ny = sizeOf(v.clon);
        v.clat = kMiss;
        v.clon = kMiss;
      } else {
        v.dx = v.dy = (v.proj == DomainVal::ZOOM) ? kZoomCell : kDefaultCell;
        v.nx = kDefaultNx;
        v.ny = kDefaultNy;
      }
      break;
    case kPsAll:
      v.proj = DomainVal::PSTEREO;
      v.nx = kDefaultNx;
      v.ny = kDefaultNy;
      v.dx = v.dy = kDefaultCell;
      break;
  }
}

// A number item: MISS when the text does not start like a number or the number is not finite (a
// value such as 1e999 would pass for a coordinate and poison every transform after it).
float floatItem(const char* s) {
  if (!Tools::isFloat(s)) return kMiss;
  float f = strtof(s, nullptr);
  return std::isfinite(f) ? f : float(kMiss);
}

bool isNoDomain(const char* item) { return StrLib::iequal(item, "miss") || StrLib::iequal(item, "none"); }

}  // namespace

int DomainTool::proj(const char* name) { return Domain::getProj(name); }

// The projection item: the name, then optionally ":e" for the ellipsoid, then plat, plon and up to
// four parameters after colons. A name with exactly one colon field carries the reference longitude
// alone ("ps:-105").
int DomainTool::setProjItem(DomainVal& v, const char* item) {
  Strings fields(item, ':');
  int n = fields.getNum();
  // The name alone decides the code, so that names tested as whole words ("xp") still read back
  // when colon fields follow them, as they do in every text Domain::toString writes.
  int code = Domain::getProj(fields.getString(0));
  if (code == -1) return 0;
  v.proj = code;
  if (n == 2) {
    v.plon = floatItem(fields.getString(1));
    return 1;
  }
  int start = 1;
  if (fields.equal(1, "e")) {
    v.ellipse = true;
    start = 2;
  }
  float* targets[6] = {&v.plat, &v.plon, &v.param[0], &v.param[1], &v.param[2], &v.param[3]};
  for (int k = 0; k < 6 && start + k < n; k++) *targets[k] = floatItem(fields.getString(start + k));
  return 1;
}

// A station: "id:NAME" in the station database, "id:FILE:NAME" in a station file of its own, or a bare
// identifier that starts with four capitals ("KDEN").
int DomainTool::setStationItem(DomainVal& v, const char* item) {
  if (!item) return 0;
  const char* file = nullptr;
  const char* station = nullptr;
  char fileName[kMaxCityFile + 1];
  if (StrLib::iequal(item, "id:", 3)) {
    station = item + 3;
    const char* colon = strchr(station, ':');
    if (colon) {
      int len = int(colon - station);
      if (len > kMaxCityFile) len = kMaxCityFile;
      StrLib::copy(fileName, len + 1, station);
      file = fileName;
      station = colon + 1;
    }
  } else if (StrLib::check(item, "uuuu")) {
    station = item;
  } else {
    return 0;
  }
  EarthPoint p;
  if (!CityTool::locate(file, station, p)) return 0;
  v.clat = p.getLat();
  v.clon = p.getLon();
  return 1;
}

int DomainTool::setItem(DomainVal& v, const Strings& items, int i, const char* word) {
  const char* item = items.getString(i);
  if (StrLib::equal(word, "proj")) return setProjItem(v, item);
  if (StrLib::equal(word, "id")) return setStationItem(v, item);
  if (StrLib::equal(word, "nx") || StrLib::equal(word, "ny")) {
    int n = items.getInt(i);
    if (n == kMiss) return 0;
    (word[1] == 'x' ? v.nx : v.ny) = n;
    return 1;
  }
  float f = floatItem(item);
  if (f == kMiss) return 0;
  if (StrLib::equal(word, "clat")) {
    v.clat = f;
  } else if (StrLib::equal(word, "clon")) {
    v.clon = f;
  } else if (StrLib::equal(word, "plon")) {
    v.plon = f;
  } else if (StrLib::equal(word, "dx")) {
    v.dx = f;
  } else if (StrLib::equal(word, "dy")) {
    v.dy = f;
  } else {
    return 0;  // a word no template uses
  }
  return 1;
}

int DomainTool::setParams(DomainVal& v, const Strings& items, const char* templ) {
  if (isNoDomain(items.getString(0))) return 1;
  Strings words(templ, ',');
  if (words.getNum() == 0 || words.getNum() != items.getNum()) return 0;
  for (int i = 0; i < words.getNum(); i++) {
    if (!setItem(v, items, i, words.getString(i))) return 0;
  }
  return 1;
}

// The templates in order (the full form alone when fullOnly); answers 1 with the completion applied
// when one fits.
int DomainTool::tryTemplates(DomainVal& v, const Strings& items, bool fullOnly) {
  const int count = fullOnly ? 1 : int(sizeof kTemplates / sizeof kTemplates[0]);
  for (int t = 0; t < count; t++) {
    if (kTemplates[t].count != items.getNum()) continue;
    if (setParams(v, items, kTemplates[t].words)) {
      complete(v, kTemplates[t].completion);
      return 1;
    }
  }
  return 0;
}

int DomainTool::decode(DomainVal& v, const char* text) { return decode(v, text, 0); }

int DomainTool::decode(DomainVal& v, const char* text, int depth) {
  if (!StrLib::valid(text)) return 0;
  Strings items(text, ',');
  if (isNoDomain(items.getString(0))) return 1;
  if (tryTemplates(v, items, false)) return 1;

  // No template fits: the first item names a region, in "zol.reg", in a region file of its own
  // ("file:name"), or as the first region of a file ("fi:file").
  const char* first = items.getString(0);
  if (!first) {
    Zol::outWarning("DomainTool::decode: Invalid plot domain: %s\n", text);
    return 0;
  }
  if (depth >= kMaxDepth) {
    Zol::outWarning("DomainTool::decode: Regions nested more than %d deep: %s\n", kMaxDepth, text);
    return 0;
  }
  String region;
  int found = 0;
  if (StrLib::equal(first, "fi:", 3)) {
    found = Region::get(first + 3, nullptr, region);
  } else {
    Strings fields(first, ':');
    if (fields.getNum() == 1) {
      found = Region::get("zol.reg", first, region);
    } else if (fields.getNum() == 2) {
      found = fields.valid(0) && fields.valid(1) && Region::get(fields.getString(0), fields.getString(1), region);
    }
    // Three or more colon fields name no region file: the text is unknown, not a default domain.
  }
  if (!found) {
    Zol::outWarning("DomainTool::decode: Invalid plot domain: %s\n", text);
    return 0;
  }
  return decode(v, region.get(), depth + 1);
}

int DomainTool::decode(Domain& d, const char* text) {
  DomainVal v;
  if (!decode(v, text)) return 0;
  d.set(v);
  return 1;
}

int DomainTool::decodeText(DomainVal& v, const char* text) {
  if (!StrLib::valid(text)) return 0;
  Strings items(text, ',');
  if (isNoDomain(items.getString(0))) return 1;
  if (tryTemplates(v, items, true)) return 1;
  Zol::outWarning("DomainTool::decode: Invalid plot domain: %s\n", text);
  return 0;
}

int DomainTool::decodeText(Domain& d, const char* text) {
  DomainVal v;
  if (!decodeText(v, text)) return 0;
  d.set(v);
  return 1;
}

int DomainTool::set(Domain& d, const char* text) {
  const char* resource = Zol::getResrc("plot_domain");
  if (StrLib::valid(resource)) return decode(d, resource);
  if (!StrLib::valid(text)) return 0;
  return decode(d, text);
}

int DomainTool::set(Domain& d) {
  const char* resource = Zol::getResrc("plot_domain");
  if (!StrLib::valid(resource)) return 0;
  return decode(d, resource);
}

}  // namespace ZOL
