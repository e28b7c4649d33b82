#include "image/TiffFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "base/Const.h"
#include "base/FileAttr.h"
#include "base/Limits.h"
#include "base/Octets.h"
#include "base/Zol.h"
#include "geo/Domain.h"
#include "geo/DomainVal.h"
#include "geo/EarthPoint.h"
#include "geo/Point.h"
#include "image/Image.h"

namespace ZOL {

namespace {

constexpr int kMiss = Const::MISS;

// Field types of directory entries.
constexpr int kAscii = 2;
constexpr int kShort = 3;
constexpr int kLong = 4;
constexpr int kRational = 5;
constexpr int kDouble = 12;

// Tags of the baseline image.
constexpr int kImageWidth = 256;
constexpr int kImageLength = 257;
constexpr int kBitsPerSample = 258;
constexpr int kCompression = 259;
constexpr int kPhotometric = 262;
constexpr int kFillOrder = 266;
constexpr int kStripOffsets = 273;
constexpr int kSamplesPerPixel = 277;
constexpr int kRowsPerStrip = 278;
constexpr int kStripByteCounts = 279;
constexpr int kColorMap = 320;
constexpr int kSampleFormat = 339;
constexpr int kTileWidth = 322;
constexpr int kTileLength = 323;
constexpr int kTileOffsets = 324;
constexpr int kTileByteCounts = 325;

// GeoTIFF tags and keys.
constexpr int kModelPixelScale = 33550;
constexpr int kModelTiepoint = 33922;
constexpr int kModelTransformation = 34264;
constexpr int kGeoKeyDirectory = 34735;
constexpr int kGeoDoubleParams = 34736;
constexpr int kModelTypeKey = 1024;
constexpr int kRasterTypeKey = 1025;
constexpr int kGeographicTypeKey = 2048;
constexpr int kGeodeticDatumKey = 2050;
constexpr int kPrimeMeridianKey = 2051;
constexpr int kAngularUnitsKey = 2054;
constexpr int kAngularUnitSizeKey = 2055;
constexpr int kEllipsoidKey = 2056;
constexpr int kSemiMajorKey = 2057;
constexpr int kSemiMinorKey = 2058;
constexpr int kInvFlatteningKey = 2059;
constexpr int kPrimeMeridianLongKey = 2061;
constexpr int kProjectedCSKey = 3072;
constexpr int kCoordTransKey = 3075;
constexpr int kLinearUnitsKey = 3076;
constexpr int kStdParallel1Key = 3078;
constexpr int kStdParallel2Key = 3079;
constexpr int kNatOriginLongKey = 3080;
constexpr int kNatOriginLatKey = 3081;
constexpr int kFalseEastingKey = 3082;
constexpr int kFalseNorthingKey = 3083;
constexpr int kFalseOriginLongKey = 3084;
constexpr int kFalseOriginLatKey = 3085;
constexpr int kFalseOriginEastingKey = 3086;
constexpr int kFalseOriginNorthingKey = 3087;
constexpr int kCenterLongKey = 3088;
constexpr int kScaleAtNatOriginKey = 3092;
constexpr int kStraightVertPoleLongKey = 3095;
constexpr int kUndefined = 0;  // a key's value that says nothing: the other keys define the system
constexpr int kUserDefined = 32767;
// The ellipsoid of the domain's Mercator, and how near another must be to be placed on it: a metre
// of the semi-major axis and a hundredth of the inverse flattening move a position by less than
// 3e-5 degrees of longitude (half a turn from the central meridian) and 1.3e-5 degrees of latitude,
// as PROJ gives them on each. GRS 1980 is among them.
constexpr double kWgs84Major = 6378137;
constexpr double kWgs84InvFlattening = 298.257223563;
constexpr double kMajorTolerance = 1;  // metres
constexpr double kInvFlatteningTolerance = 0.01;
constexpr double kSphereTolerance = 1e-3;  // metres between the axes of a sphere

bool onDomainEllipsoid(double major, double inv_flattening) {
  return inv_flattening != 0 && std::fabs(major - kWgs84Major) <= kMajorTolerance &&
         std::fabs(inv_flattening - kWgs84InvFlattening) <= kInvFlatteningTolerance;
}

constexpr int kModelGeographic = 2;
constexpr int kRasterPixelIsPoint = 2;
constexpr int kTransMercator = 7;
constexpr int kTransLambert2SP = 8;
constexpr int kTransLambert1SP = 9;
constexpr int kTransPolarStereo = 15;
constexpr int kUnitMetre = 9001;
constexpr int kUnitDegree = 9102;
constexpr int kUnitGrad = 9105;
constexpr int kGreenwich = 8901;

// The registry's angular units that are a plain multiple of the radian, in degrees. The
// sexagesimal forms (a number whose fraction holds minutes and seconds) are not among them.
struct AngularUnit {
  int code;
  double degrees;
};
constexpr AngularUnit kAngularUnits[] = {
    {9101, 180 / M_PI},          // radian
    {9102, 1},                   // degree
    {9103, 1.0 / 60},            // arc-minute
    {9104, 1.0 / 3600},          // arc-second
    {9105, 0.9},                 // grad
    {9106, 0.9},                 // gon
    {9109, 1e-6 * 180 / M_PI},   // microradian
    {9112, 0.9 / 100},           // centesimal minute
    {9113, 0.9 / 10000},         // centesimal second
    {9114, 360.0 / 6400},        // mil
    {9122, 1},                   // degree (supplier to define representation)
    {1031, 1.0 / 3600000},       // milliarc-second
};

// The registry's prime meridians, east of Greenwich, from their sexagesimal (Paris: grad) values.
struct PrimeMeridian {
  int code;
  double degrees;
};
constexpr PrimeMeridian kPrimeMeridians[] = {
    {8901, 0},                                   // Greenwich
    {8902, -(9 + 7 / 60.0 + 54.862 / 3600)},     // Lisbon
    {8903, 2.5969213 * 0.9},                     // Paris
    {8904, -(74 + 4 / 60.0 + 51.3 / 3600)},      // Bogota
    {8905, -(3 + 41 / 60.0 + 14.55 / 3600)},     // Madrid
    {8906, 12 + 27 / 60.0 + 8.4 / 3600},         // Rome
    {8907, 7 + 26 / 60.0 + 22.5 / 3600},         // Bern
    {8908, 106 + 48 / 60.0 + 27.79 / 3600},      // Jakarta
    {8909, -(17 + 40 / 60.0)},                   // Ferro
    {8910, 4 + 22 / 60.0 + 4.71 / 3600},         // Brussels
    {8911, 18 + 3 / 60.0 + 29.8 / 3600},         // Stockholm
    {8912, 23 + 42 / 60.0 + 58.815 / 3600},      // Athens
    {8913, 10 + 43 / 60.0 + 22.5 / 3600},        // Oslo
    {8914, 2 + 20 / 60.0 + 13.95 / 3600},        // Paris RGS
};

// The registry's geographic systems counted from another meridian than Greenwich, with the unit
// their coordinates are in: a file that names one of them by its code alone is on that meridian.
struct MeridianSystem {
  int code;
  int meridian;
  int unit;
};
constexpr MeridianSystem kMeridianSystems[] = {
    {4801, 8907, kUnitDegree}, {4802, 8904, kUnitDegree}, {4803, 8902, kUnitDegree}, {4804, 8908, kUnitDegree},
    {4805, 8909, kUnitDegree}, {4806, 8906, kUnitDegree}, {4807, 8903, kUnitGrad},   {4808, 8908, kUnitDegree},
    {4809, 8910, kUnitDegree}, {4810, 8903, kUnitGrad},   {4811, 8903, kUnitGrad},   {4813, 8908, kUnitDegree},
    {4814, 8911, kUnitDegree}, {4815, 8912, kUnitDegree}, {4816, 8903, kUnitGrad},   {4817, 8913, kUnitDegree},
    {4818, 8909, kUnitDegree}, {4819, 8903, kUnitGrad},   {4820, 8908, kUnitDegree}, {4821, 8903, kUnitGrad},
    {4901, 8914, kUnitGrad},   {4902, 8903, kUnitGrad},   {4903, 8905, kUnitDegree}, {4904, 8902, kUnitDegree},
    {5229, 8909, kUnitDegree}, {8042, 8909, kUnitDegree}, {8043, 8909, kUnitDegree},
};

const MeridianSystem* meridianSystem(int code) {
  for (const MeridianSystem& m : kMeridianSystems)
    if (m.code == code) return &m;
  return nullptr;
}

constexpr int kNoCompression = 1;
constexpr int kPalette = 3;           // PhotometricInterpretation: indexes into the colour map
constexpr int kUnsignedSamples = 1;  // SampleFormat
constexpr int kMsbFirst = 1;  // FillOrder: the first pixel bit in the octet's high bit
constexpr int kLsbFirst = 2;  // and in its low bit
constexpr int kPackBits = 32773;
constexpr int kPackBitsLongestRun = 128;
constexpr int kEntrySize = 12;
constexpr int kAsciiShown = 112;  // the longest ASCII value listed, with its NUL
constexpr double kMetresPerUnit = 100000.0;  // projected GeoTIFFs are in metres, domains in 100 km

int typeSize(int type) {
  switch (type) {
    case kAscii: return 1;
    case kShort: return 2;
    case kLong: return 4;
    case kRational: return 8;
    case kDouble: return 8;
    default: return 0;  // types the reader neither needs nor lists
  }
}

// The sample formats a TIFF can name.
const char* sampleFormat(uint32_t code) {
  switch (code) {
    case 1: return "unsigned integers";
    case 2: return "signed integers";
    case 3: return "floating point";
    case 4: return "undefined";
    case 5: return "complex integers";
    case 6: return "complex floating point";
    default: return "unknown";
  }
}

// A value the domain's single precision holds (with room for its sums): hostile scales and
// origins must not overflow it.
bool single(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

bool given(double v) { return v != kMiss && std::isfinite(v); }

}  // namespace

// The figure of the earth as the file gives it.
struct TiffFile::Figure {
  bool whole = false;  // both parameters known, and agreeing where the file gives them twice
  bool known = true;   // false: a code with no figure known here, the keys giving nothing beside it
  double major = 0;    // metres
  double inv_flattening = 0;  // 0 for a sphere
  std::string name;     // a whole figure (or a code not known here) as a warning names it
  std::string problem;  // why the figure is not whole
};

TiffFile::TiffFile() : access(kMiss), opened(false), file_size(-1) { init(); }

TiffFile::TiffFile(const char* name, int mode) : TiffFile() { open(name, mode); }

TiffFile::~TiffFile() { close(); }

int TiffFile::init() {
  width = height = depth = 0;
  little = false;
  compression = samples = fill_order = kMiss;
  model_type = raster_type = coord_trans = linear_units = kMiss;
  projected_cs = geographic_type = datum = ellipsoid = kMiss;
  centre_lon = origin_lon = std_parallel = false_east = false_north = scale_factor = kMiss;
  std_parallel2 = origin_lat = pole_lon = kMiss;
  false_origin_lon = false_origin_lat = false_origin_east = false_origin_north = kMiss;
  semi_major = semi_minor = inv_flattening = kMiss;
  prime_meridian = angular_units = kMiss;
  prime_meridian_lon = angular_unit_size = kMiss;
  return 1;
}

int TiffFile::open(const char* name, int mode) {
  close();
  access = mode;
  // There is no TIFF writer: a file named for writing is left as it is.
  if (mode != FileAttr::READ) return 0;
  file_name.copy(name ? name : "");
  if (!name || !file.open(name, "r")) return 0;
  opened = true;
  return 1;
}

int TiffFile::close() {
  if (file.isOpen()) file.close();
  opened = false;
  return 1;
}

int TiffFile::write(Image&) { return 0; }

void TiffFile::warnList(const char* format, va_list args) const {
  char text[512];
  vsnprintf(text, sizeof text, format, args);
  Zol::outWarning("%s: %s\n", text, file_name.get());
}

void TiffFile::warn(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  warnList(format, args);
  va_end(args);
}

int TiffFile::refuse(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  warnList(format, args);
  va_end(args);
  return 0;
}

std::string TiffFile::what(const char* part) const { return std::string(part) + " of " + file_name.get(); }

uint32_t TiffFile::number(const unsigned char* p, int n) const {
  return little ? Octets::getUL(p, n) : Octets::getU(p, n);
}

int TiffFile::readEntry(const unsigned char* raw, Entry& e) {
  e.tag = int(number(raw, 2));
  e.type = int(number(raw + 2, 2));
  e.count = number(raw + 4, 4);
  e.field = number(raw + 8, 4);
  e.values.clear();
  int size = typeSize(e.type);
  if (size == 0) return 1;
  int64_t bytes = e.count * size;
  // A value of at most four octets stands in the entry itself, left-justified.
  if (bytes <= 4) {
    e.values.view(raw + 8, bytes);
    return 1;
  }
  if (file.seek(e.field, SEEK_SET) != 0) return 0;
  char part[40];
  snprintf(part, sizeof part, "TIFF tag %d", e.tag);
  return e.values.read(file, bytes, what(part).c_str());
}

bool TiffFile::integer(const Entry& e, int64_t i, uint32_t& v) const {
  int size = e.type == kShort ? 2 : e.type == kLong ? 4 : 0;
  if (size == 0 || i < 0 || i >= e.count || !e.values.has(i * size, size)) return false;
  v = number(e.values.data() + i * size, size);
  return true;
}

bool TiffFile::real(const Entry& e, int64_t i, double& v) const {
  if (e.type == kShort || e.type == kLong) {
    uint32_t u;
    if (!integer(e, i, u)) return false;
    v = u;
    return true;
  }
  if ((e.type != kDouble && e.type != kRational) || i < 0 || i >= e.count || !e.values.has(i * 8, 8)) return false;
  const unsigned char* p = e.values.data() + i * 8;
  if (e.type == kRational) {
    uint32_t num = number(p, 4), den = number(p + 4, 4);
    if (den == 0) return false;
    v = double(num) / double(den);
    return true;
  }
  uint64_t bits = little ? (uint64_t(number(p + 4, 4)) << 32) | number(p, 4)
                         : (uint64_t(number(p, 4)) << 32) | number(p + 4, 4);
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

void TiffFile::printEntry(const Entry& e) const {
  if (!Zol::isDebug(0)) return;
  const unsigned char* p = e.values.data();
  switch (e.type) {
    case kAscii: {
      char text[kAsciiShown];
      int64_t n = e.values.size() < kAsciiShown - 1 ? e.values.size() : kAsciiShown - 1;
      if (n > 0) std::memcpy(text, p, size_t(n));
      text[n > 0 ? n : 0] = '\0';
      if (e.count <= 4) {
        Zol::outDebug("Tag: %d ASCII %lld %s\n", e.tag, (long long)e.count, text);
      } else {
        Zol::outDebug("Tag: %d ASCII %lld %u\n", e.tag, (long long)e.count, e.field);
        Zol::outDebug("  Data: %s\n", text);
      }
      return;
    }
    case kShort:
    case kLong: {
      const char* name = e.type == kShort ? "SHORT" : "LONG";
      uint32_t v = 0;
      if (e.count == 1) {
        integer(e, 0, v);
        Zol::outDebug("Tag: %d %s %d %u\n", e.tag, name, 1, v);
        return;
      }
      if (e.tag == kGeoKeyDirectory) {
        Zol::outDebug("Tag: GeoKeyDir SHORT %d:\n", e.tag);
        for (int64_t i = 0; integer(e, i, v); i++) Zol::outDebug(i % 4 == 3 ? "%u\n" : (i % 4 ? "%u," : "   %u,"), v);
        Zol::outDebug("\n");
        return;
      }
      Zol::outDebug("Tag: %d %s %lld:  ", e.tag, name, (long long)e.count);
      if (e.tag != kStripOffsets && e.tag != kStripByteCounts)
        for (int64_t i = 0; integer(e, i, v); i++) Zol::outDebug("%u,", v);
      Zol::outDebug("\n");
      return;
    }
    case kRational:
    case kDouble: {
      Zol::outDebug("Tag: %d %s %lld:  ", e.tag, e.type == kRational ? "RATIONAL" : "DOUBLE", (long long)e.count);
      double v;
      for (int64_t i = 0; i < e.count && e.values.has(i * 8, 8); i++)
        if (real(e, i, v))
          Zol::outDebug("%f,", v);
        else
          Zol::outDebug("-,");
      Zol::outDebug("\n");
      return;
    }
    default: Zol::outDebug("Tag: %d %d %lld %d\n", e.tag, e.type, (long long)e.count, int32_t(e.field));
  }
}

// The key directory: a header of four numbers (versions and the key count), then four numbers per
// key: id, the tag that holds its value (0 for a value in the key itself), count and value or index.
// Only the keys whose numbers stand in the key itself or in GeoDoubleParams are used; an index
// beyond the doubles leaves the key unset.
int TiffFile::readGeoKeys(const Entry& dir, const Entry* doubles) {
  uint32_t keys = 0;
  if (dir.type != kShort || !integer(dir, 3, keys)) return 0;
  for (uint32_t k = 0; k < keys; k++) {
    uint32_t id, where, count, value;
    int64_t at = 4 + 4 * int64_t(k);
    if (!integer(dir, at, id) || !integer(dir, at + 1, where) || !integer(dir, at + 2, count) ||
        !integer(dir, at + 3, value))
      break;
    if (where == 0) {
      int v = int(value);
      if (id == kModelTypeKey) model_type = v;
      if (id == kRasterTypeKey) raster_type = v;
      if (id == kCoordTransKey) coord_trans = v;
      if (id == kLinearUnitsKey) linear_units = v;
      if (id == kProjectedCSKey) projected_cs = v;
      if (id == kGeographicTypeKey) geographic_type = v;
      if (id == kGeodeticDatumKey) datum = v;
      if (id == kEllipsoidKey) ellipsoid = v;
      if (id == kPrimeMeridianKey) prime_meridian = v;
      if (id == kAngularUnitsKey) angular_units = v;
      continue;
    }
    double d;
    if (where != kGeoDoubleParams || count < 1 || !doubles || !real(*doubles, value, d)) continue;
    switch (id) {
      case kCenterLongKey: centre_lon = d; break;
      case kNatOriginLongKey: origin_lon = d; break;
      case kStdParallel1Key: std_parallel = d; break;
      case kFalseEastingKey: false_east = d; break;
      case kFalseNorthingKey: false_north = d; break;
      case kScaleAtNatOriginKey: scale_factor = d; break;
      case kStdParallel2Key: std_parallel2 = d; break;
      case kNatOriginLatKey: origin_lat = d; break;
      case kStraightVertPoleLongKey: pole_lon = d; break;
      case kFalseOriginLongKey: false_origin_lon = d; break;
      case kFalseOriginLatKey: false_origin_lat = d; break;
      case kFalseOriginEastingKey: false_origin_east = d; break;
      case kFalseOriginNorthingKey: false_origin_north = d; break;
      case kSemiMajorKey: semi_major = d; break;
      case kSemiMinorKey: semi_minor = d; break;
      case kInvFlatteningKey: inv_flattening = d; break;
      case kPrimeMeridianLongKey: prime_meridian_lon = d; break;
      case kAngularUnitSizeKey: angular_unit_size = d; break;
      default: break;
    }
  }
  return 1;
}

int TiffFile::read(Image& image) {
  image.init();
  if (!opened || access != FileAttr::READ) return 0;
  init();
  Block magic, head;
  file.seek(0, SEEK_SET);
  if (!magic.read(file, 4)) return refuse("Not a TIFF file");
  const unsigned char* m = magic.data();
  if (std::memcmp(m, "MM\0\x2a", 4) == 0) {
    little = false;
  } else if (std::memcmp(m, "II\x2a\0", 4) == 0) {
    little = true;
  } else if (std::memcmp(m, "MM\0\x2b", 4) == 0 || std::memcmp(m, "II\x2b\0", 4) == 0) {
    // The 64-bit form: its offsets, counts and entries are laid out otherwise.
    return refuse("BigTIFF is not read");
  } else {
    return refuse("Not a TIFF file");
  }
  Zol::outDebug(little ? "TIFF little endian\n" : "TIFF big endian\n");
  if (!head.read(file, 4, what("TIFF header").c_str())) return 0;

  file_size = file.seek(0, SEEK_SET) == 0 ? file.bytesLeft() : -1;
  Block count, dir;
  int64_t dir_start = number(head.data(), 4);
  if (file.seek(dir_start, SEEK_SET) != 0)
    return refuse("TIFF: the directory at offset %lld cannot be reached", (long long)dir_start);
  if (!count.read(file, 2, what("TIFF directory").c_str())) return 0;
  int entries = int(number(count.data(), 2));
  Zol::outDebug("Num tags: %d\n", entries);
  if (!dir.read(file, int64_t(entries) * kEntrySize, what("TIFF directory").c_str())) return 0;
  // The entry count, the entries and the offset of the next directory.
  int64_t dir_end = dir_start + 2 + int64_t(entries) * kEntrySize + 4;

  Entry e, w, l, bits, comp, photometric, fill, spp, format, colors, offsets, rows, counts;
  Entry scale, tie, matrix, keys, doubles;
  bool tiled = false;
  for (int i = 0; i < entries; i++) {
    if (!readEntry(dir.data() + int64_t(i) * kEntrySize, e)) continue;
    printEntry(e);
    switch (e.tag) {
      case kImageWidth: w = std::move(e); break;
      case kImageLength: l = std::move(e); break;
      case kBitsPerSample: bits = std::move(e); break;
      case kCompression: comp = std::move(e); break;
      case kPhotometric: photometric = std::move(e); break;
      case kFillOrder: fill = std::move(e); break;
      case kSamplesPerPixel: spp = std::move(e); break;
      case kSampleFormat: format = std::move(e); break;
      case kColorMap: colors = std::move(e); break;
      case kStripOffsets: offsets = std::move(e); break;
      case kRowsPerStrip: rows = std::move(e); break;
      case kStripByteCounts: counts = std::move(e); break;
      case kTileWidth:
      case kTileLength:
      case kTileOffsets:
      case kTileByteCounts: tiled = true; break;
      case kModelPixelScale: scale = std::move(e); break;
      // Of a tie point and a transformation, the one given last places the image.
      case kModelTiepoint:
        tie = std::move(e);
        matrix.tag = 0;
        break;
      case kModelTransformation:
        matrix = std::move(e);
        tie.tag = 0;
        break;
      case kGeoKeyDirectory: keys = std::move(e); break;
      case kGeoDoubleParams: doubles = std::move(e); break;
      default: break;
    }
  }
  if (keys.tag) readGeoKeys(keys, doubles.tag ? &doubles : nullptr);

  // Baseline defaults: one sample of one bit, no compression.
  uint32_t v = 0;
  width = w.tag && integer(w, 0, v) ? int(v > 0x7fffffff ? 0 : v) : 0;
  height = l.tag && integer(l, 0, v) ? int(v > 0x7fffffff ? 0 : v) : 0;
  depth = bits.tag ? (integer(bits, 0, v) ? int(v > 0xffff ? 0 : v) : 0) : 1;
  samples = spp.tag ? (integer(spp, 0, v) ? int(v > 0xffff ? 0 : v) : 0) : 1;
  compression = comp.tag ? (integer(comp, 0, v) ? int(v > 0xffff ? 0 : v) : 0) : kNoCompression;
  fill_order = fill.tag ? (integer(fill, 0, v) ? int(v > 0xffff ? 0 : v) : 0) : kMsbFirst;
  Zol::outDebug("Height: %d\n", height);
  Zol::outDebug("Width: %d\n", width);
  Zol::outDebug("Depth: %d\n", depth);
  Zol::outDebug("Proj: %d\n", model_type == kModelGeographic ? kModelGeographic : coord_trans);

  if (!Limits::isSizeAllowed(width, height))
    return refuse("TIFF: an image of %d x %d pixels is refused", width, height);
  if (samples != 1) return refuse("TIFF: images of %d samples per pixel are not read", samples);
  // The format of each sample, unsigned integers where the tag is absent.
  for (int64_t i = 0; format.tag && i < format.count; i++) {
    if (!integer(format, i, v)) return refuse("TIFF: the sample format cannot be read");
    if (v != kUnsignedSamples) return refuse("TIFF: samples of format %u (%s) are not read", v, sampleFormat(v));
  }
  if (depth != 8) return refuse("TIFF: images of %d bits per sample are not read", depth);
  if (compression != kNoCompression && compression != kPackBits)
    return refuse("TIFF: compression %d is not read", compression);
  if (fill_order != kMsbFirst && fill_order != kLsbFirst) return refuse("TIFF: fill order %d is not read", fill_order);
  if (tiled) return refuse("TIFF: tiled images are not read");
  if (!offsets.tag) return refuse("TIFF: no strip offsets");
  std::unique_ptr<Strip[]> strips;
  int64_t n = 0;
  if (!readStrips(offsets, rows.tag ? &rows : nullptr, counts.tag ? &counts : nullptr, strips, n)) return 0;
  // The image is allocated only when the octets that are there could fill the strips that have any:
  // as many as their pixels, or for PackBits two for every run of at most 128. A strip without octets
  // costs the file nothing but its entry and reads as zeros.
  int64_t have = 0, wanted = 0, least = 0;
  for (int64_t i = 0; i < n; i++) {
    const Strip& s = strips[i];
    if (s.count == 0 || s.pixels == 0) continue;
    have += file_size < 0 ? s.count : std::min(s.count, std::max<int64_t>(file_size - s.offset, 0));
    wanted += s.pixels;
    least += compression == kPackBits ? (s.pixels + kPackBitsLongestRun - 1) / kPackBitsLongestRun * 2 : s.pixels;
  }
  if (have < least)
    return refuse("TIFF: %lld octets of pixel data cannot hold %lld pixels", (long long)have, (long long)wanted);
  if (!checkStrips(strips.get(), n, dir_start, dir_end)) return 0;

  setDomain(image, scale.tag ? &scale : nullptr, tie.tag ? &tie : nullptr, matrix.tag ? &matrix : nullptr);
  image.setDepth(8);
  image.setBitsPixel(8);
  image.setBytesLine(width);
  if (!image.allocData()) return refuse("TIFF: no room for an image of %d x %d pixels", width, height);
  if (photometric.tag && integer(photometric, 0, v) && v == kPalette) setColors(image, colors.tag ? &colors : nullptr);
  return readPixels(image, strips.get(), n);
}

// The GeoTIFF model places the upper-left corner of the image and the steps from one pixel to the
// next along a row and down a column (in the model's units: degrees, or metres for a projection).
// A geographic model gives a latitude-longitude domain, a Mercator projection a Mercator domain on
// the sphere, WGS 84 or GRS 1980 the file gives whole (on another ellipsoid, or a figure not given
// whole, only the size), a Lambert conformal or polar stereographic projection on a sphere a domain
// of that projection; any other model only the size. A model whose corner or steps are missing,
// rotated or sheared, or whose keys hold no number, leaves the image with its size alone.
int TiffFile::setDomain(Image& image, const Entry* scale, const Entry* tie, const Entry* matrix) {
  DomainVal dv;
  dv.nx = width;
  dv.ny = height;
  double stepx = 0, stepy = 0, x0 = 0, y0 = 0;
  bool placed = false;
  if (matrix) {
    double t[8];
    bool ok = true;
    for (int i = 0; i < 8; i++) ok = ok && real(*matrix, i, t[i]);
    if (ok && (t[1] != 0 || t[4] != 0)) {
      warn("TIFF: a rotated or sheared model transformation is not used");
    } else if (ok) {
      stepx = t[0];
      stepy = t[5];
      x0 = t[3];
      y0 = t[7];
      placed = true;
    }
  } else if (tie && scale) {
    double t[6], sx, sy;
    bool ok = real(*scale, 0, sx) && real(*scale, 1, sy);
    for (int i = 0; i < 6; i++) ok = ok && real(*tie, i, t[i]);
    if (ok) {
      // The tie point joins raster point (I, J) to model point (X, Y); rows run against the model's y.
      stepx = sx;
      stepy = -sy;
      x0 = t[3] - t[0] * sx;
      y0 = t[4] + t[1] * sy;
      placed = true;
    }
  }
  if (placed && (!std::isfinite(stepx) || !std::isfinite(stepy) || !std::isfinite(x0) || !std::isfinite(y0) ||
                 stepx == 0 || stepy == 0))
    placed = false;
  // The domain's cells run east along a row and south down a column: placed, a raster running the
  // other way would keep its centre and have every pixel mirrored about it.
  if (placed && (stepx < 0 || stepy > 0)) {
    warn("TIFF: a raster whose %s is not placed",
         stepx < 0 && stepy > 0 ? "columns run west and rows run north" : stepx < 0 ? "columns run west" : "rows run north");
    placed = false;
  }
  bool geographic = model_type == kModelGeographic;
  // A projected system given by its registry code alone is placed where it is a Mercator projection
  // the domain holds exactly; any other is named once and leaves the image with its size alone, as
  // does a projection or a model this reader does not place.
  bool coded = projected_cs != kMiss && projected_cs != kUndefined && projected_cs != kUserDefined;
  bool conic = false, known = geographic;
  if (!geographic && coded && !codedMercator()) {
    warn("TIFF: the projected system %d is not placed", projected_cs);
    placed = false;
  } else if (!geographic) {
    conic = coord_trans == kTransLambert2SP || coord_trans == kTransLambert1SP || coord_trans == kTransPolarStereo;
    known = conic || coord_trans == kTransMercator;
    if (!known && coord_trans != kMiss) warn("TIFF: coordinate transformation %d is not placed", coord_trans);
    if (!known && coord_trans == kMiss && model_type != kMiss)
      warn("TIFF: model type %d without a projection this reader knows is not placed", model_type);
  }
  // Longitudes are counted from the file's prime meridian; a geographic model's coordinates are in
  // its angular units (a projection's parameters are in degrees whatever they are).
  double meridian = 0;
  if (placed && known) placed = finiteKeys(geographic) && primeMeridian(meridian);
  if (placed && geographic) {
    double unit = angularUnit();
    if (unit > 0) {
      stepx *= unit;
      stepy *= unit;
      x0 = x0 * unit + meridian;
      y0 *= unit;
    } else {
      warn("TIFF: angular units %d are not read; the image is not placed", angular_units);
      placed = false;
    }
  }
  if (!placed && scale) {
    double sx, sy;
    if (real(*scale, 0, sx) && real(*scale, 1, sy) && single(sx) && single(sy)) {
      dv.dx = float(sx);
      dv.dy = float(sy);
    }
  }
  // A point raster ties pixel centres, an area raster (the default) pixel corners.
  if (raster_type == kRasterPixelIsPoint) {
    x0 -= stepx / 2;
    y0 -= stepy / 2;
  }
  double firstx = x0 + stepx / 2, firsty = y0 + stepy / 2;
  Zol::outDebug("UL: %.0f %.0f\n", x0, y0);
  Zol::outDebug("LR: %.0f %.0f\n", x0 + width * stepx, y0 + height * stepy);

  Domain d;
  EarthPoint first;
  bool mercator = !geographic && coord_trans == kTransMercator;
  if (placed && geographic) {
    dv.proj = DomainVal::LATLON;
    dv.plat = 0;
    dv.plon = 0;
    d.set(dv);
    if (single(firsty) && single(firstx))
      first = EarthPoint(float(firsty), float(firstx));
    else
      placed = false;
  } else if (placed && mercator) {
    // On a sphere the domain's Mercator is the equator's: a latitude of true scale or a scale factor
    // scales the whole plane, as does the sphere's radius. On the ellipsoid a scale factor is not
    // used, and the ellipsoid is WGS 84's: another one's Mercator is not the domain's (on the Bessel
    // ellipsoid it is hundreds of metres away), and is named once as the reason. A figure the file
    // does not give whole is no place at all: which sphere or ellipsoid it means is a guess, kilometres
    // apart.
    Figure fig;
    figure(fig);
    bool round = fig.whole && fig.inv_flattening == 0;
    double radius = round ? fig.major : 0;
    double unit = kMetresPerUnit;
    bool named = true;
    if (!fig.whole && !fig.known) {
      warn("TIFF: a Mercator projection on %s is not placed (only on WGS 84, GRS 1980 or a sphere)", fig.name.c_str());
      placed = false;
    } else if (!fig.whole) {
      warn("TIFF: a Mercator projection is not placed: %s", fig.problem.c_str());
      placed = false;
    } else if (!round && !onDomainEllipsoid(fig.major, fig.inv_flattening)) {
      warn("TIFF: a Mercator projection on %s is not placed (only on WGS 84, GRS 1980 or a sphere)", fig.name.c_str());
      placed = false;
    } else if (std_parallel != kMiss && !(std::fabs(std_parallel) < 90)) {
      // True scale at a pole has no plane; beyond it the cosine turns the plane over.
      warn("TIFF: a Mercator projection true to scale at latitude %g is not placed", std_parallel);
      placed = false;
    } else if (round) {
      named = false;
      double k = std_parallel != kMiss ? std::cos(std_parallel * M_PI / 180) : scale_factor != kMiss ? scale_factor : 1;
      unit = radius / Domain::earth_rad * k;
      if (!(unit > 0) || !std::isfinite(unit)) {
        warn("TIFF: the Mercator projection's parameters cannot be used");
        placed = false;
      }
    } else {
      named = false;
      if (scale_factor != kMiss && scale_factor != 1) {
        warn("TIFF: a Mercator scale factor of %f is not used", scale_factor);
        placed = false;
      }
    }
    if (!named && linear_units != kMiss && linear_units != kUnitMetre) {
      warn("TIFF: linear units %d are not metres; the image is not placed", linear_units);
      placed = false;
    }
    dv.proj = DomainVal::MERC;
    dv.plat = std_parallel == kMiss || round ? 0.0f : float(std_parallel);
    dv.plon = float((centre_lon != kMiss ? centre_lon : origin_lon != kMiss ? origin_lon : 0.0) + meridian);
    dv.ellipse = !round;
    Zol::outDebug("plon: %f\n", dv.plon);
    d.set(dv);
    double fe = false_east == kMiss ? 0 : false_east, fn = false_north == kMiss ? 0 : false_north;
    stepx /= unit;
    stepy /= unit;
    double px = (firstx - fe) / unit, py = (firsty - fn) / unit;
    if (!single(px) || !single(py)) placed = false;
    Point p(placed ? float(px) : 0.0f, placed ? float(py) : 0.0f);
    if (placed && (!d.tran(p, first) || first.lat == kMiss)) placed = false;
  } else if (placed && !geographic && conic) {
    // The file's plane has its origin at the projection's natural origin moved by the false easting
    // and northing; the domain's plane has its own (the pole, or the cone's apex), where the natural
    // origin lies at the point it projects to.
    EarthPoint origin;
    double unit = 0, fe = 0, fn = 0;
    Point o;
    placed = conicPlane(dv, origin, unit, fe, fn, meridian);
    if (placed) {
      d.set(dv);
      placed = d.tran(origin, o) && o.x != kMiss;
    }
    if (placed) {
      stepx /= unit;
      stepy /= unit;
      double px = (firstx - fe) / unit + o.x, py = (firsty - fn) / unit + o.y;
      placed = single(px) && single(py);
      Point p(placed ? float(px) : 0.0f, placed ? float(py) : 0.0f);
      placed = placed && d.tran(p, first) && first.lat != kMiss;
    }
  } else {
    placed = false;
  }
  if (placed && single(stepx) && single(stepy) && d.setFromFirst(first, float(stepx), float(stepy), width, height)) {
    Zol::outDebug("Center: %.2f %.2f\n", d.getCLat(), d.getCLon());
    return image.setDomain(d);
  }
  if (dv.proj != kMiss) {
    DomainVal plain;
    plain.nx = width;
    plain.ny = height;
    plain.dx = dv.dx;
    plain.dy = dv.dy;
    dv = plain;
  }
  image.setDomain(dv);
  return 0;
}

// A Lambert conformal (two standard parallels, or one with a scale factor) or polar stereographic
// (true scale at a latitude, or at the pole scaled by a factor) projection as the domain's
// projection on its sphere, with the plane's units in the file's metres (the domain's plane is that
// of a sphere of radius Domain::earth_rad in units of 100 km; each of these projections scales with
// the radius), the natural origin and the false easting and northing. False, after a warning, for
// what the domain's projections cannot be exactly: an ellipsoid or an unknown figure of the earth,
// units other than metres, missing parameters.
bool TiffFile::conicPlane(DomainVal& dv, EarthPoint& origin, double& unit, double& east, double& north,
                          double meridian) const {
  auto either = [&](double a, double b, double dflt) { return given(a) ? a : given(b) ? b : dflt; };
  const char* name = coord_trans == kTransPolarStereo ? "polar stereographic" : "Lambert conformal";
  if (linear_units != kMiss && linear_units != kUnitMetre) {
    warn("TIFF: linear units %d are not metres; the image is not placed", linear_units);
    return false;
  }
  Figure fig;
  figure(fig);
  if (!fig.whole && !fig.problem.empty()) {
    warn("TIFF: a %s projection is placed only on a sphere of a given radius (%s)", name, fig.problem.c_str());
    return false;
  }
  if (!fig.whole || fig.inv_flattening != 0) {
    warn("TIFF: a %s projection is placed only on a sphere of a given radius", name);
    return false;
  }
  double radius = fig.major;
  double k0 = given(scale_factor) ? scale_factor : 1;
  double lat0, lon0, t1, t2;
  if (coord_trans == kTransPolarStereo) {
    // The latitude is the pole's (the scale factor then giving the scale there) or that of true
    // scale, whose sign says the hemisphere.
    lat0 = origin_lat;
    lon0 = either(pole_lon, origin_lon, 0);
    east = either(false_east, false_origin_east, 0);
    north = either(false_north, false_origin_north, 0);
    if (given(lat0) && std::fabs(lat0) == 90 && k0 > 0.5 && k0 <= 1) {
      t1 = std::copysign(std::asin(2 * k0 - 1) * 180 / M_PI, lat0);
      k0 = 1;
    } else {
      t1 = lat0;
    }
    if (!given(t1) || std::fabs(t1) > 90 || t1 == 0 || k0 != 1) {
      warn("TIFF: a polar stereographic projection without a latitude of true scale is not placed");
      return false;
    }
    lat0 = t1 < 0 ? -90 : 90;
    t2 = kMiss;
    dv.proj = DomainVal::PSTEREO;
  } else if (coord_trans == kTransLambert2SP) {
    lat0 = either(false_origin_lat, origin_lat, 0);
    lon0 = either(false_origin_lon, origin_lon, either(centre_lon, kMiss, 0));
    east = either(false_origin_east, false_east, 0);
    north = either(false_origin_north, false_north, 0);
    t1 = std_parallel;
    t2 = given(std_parallel2) ? std_parallel2 : std_parallel;
    k0 = 1;
    dv.proj = DomainVal::LAMB;
  } else {
    lat0 = origin_lat;
    lon0 = either(origin_lon, centre_lon, 0);
    east = either(false_east, false_origin_east, 0);
    north = either(false_north, false_origin_north, 0);
    t1 = t2 = origin_lat;
    dv.proj = DomainVal::LAMB;
  }
  if (dv.proj == DomainVal::LAMB && (!given(t1) || !given(lat0) || std::fabs(t1) >= 90 || std::fabs(t2) >= 90)) {
    warn("TIFF: a Lambert conformal projection without its standard parallels is not placed");
    return false;
  }
  if (!(k0 > 0) || !given(k0) || !given(lon0) || std::fabs(lon0) > 360 || !given(east) || !given(north)) {
    warn("TIFF: the %s projection's parameters cannot be used", name);
    return false;
  }
  lon0 += meridian;
  dv.plat = float(lat0);
  dv.plon = float(lon0);
  dv.param[0] = float(t1);
  dv.param[1] = float(t2);
  // A Lambert cone's scale factor scales its whole plane.
  unit = radius / Domain::earth_rad * k0;
  origin = EarthPoint(float(lat0), float(lon0));
  Zol::outDebug("plon: %f\n", dv.plon);
  return true;
}

// The registry's Mercator systems, by the code a file names them with, as the keys a user-defined
// system would give: the domain's Mercator holds each exactly, on the ellipsoid (WGS 84; GRS 1980
// differs from it by a tenth of a millimetre in the polar radius) or, for the web map's spherical
// formulas, on a sphere of the ellipsoid's equatorial radius (the domain's own sphere scaled to it).
// Codes the registry has withdrawn stand for those that replace them, as GDAL reads them. Mercator
// systems on other ellipsoids (Bessel 1841, Krassowsky 1940) are not among them.
namespace {

struct CodedMercator {
  int code;
  double origin_lon;
  double std_parallel;  // the latitude of true scale, MISS for the equator
  double false_east, false_north;
  double inv_flattening;  // 0 for the sphere
};
constexpr double kGrs80InvFlattening = 298.257222101;
constexpr CodedMercator kCodedMercators[] = {
    {3395, 0, kMiss, 0, 0, kWgs84InvFlattening},             // WGS 84 / World Mercator
    {3832, 150, kMiss, 0, 0, kWgs84InvFlattening},           // WGS 84 / PDC Mercator
    {3349, 150, kMiss, 0, 0, kWgs84InvFlattening},           // withdrawn for 3832
    {3994, 100, -41, 0, 0, kWgs84InvFlattening},             // WGS 84 / Mercator 41
    {3752, 100, -41, 0, 0, kWgs84InvFlattening},             // withdrawn for 3994
    {5641, -43, -2, 5000000, 10000000, kGrs80InvFlattening},  // SIRGAS 2000 / Brazil Mercator
    {3857, 0, kMiss, 0, 0, 0},                               // WGS 84 / Pseudo-Mercator
    {3785, 0, kMiss, 0, 0, 0},                               // withdrawn for 3857
};

}  // namespace

bool TiffFile::codedMercator() {
  for (const CodedMercator& m : kCodedMercators) {
    if (m.code != projected_cs) continue;
    coord_trans = kTransMercator;
    linear_units = kUnitMetre;
    origin_lon = m.origin_lon;
    centre_lon = kMiss;
    std_parallel = m.std_parallel;
    scale_factor = kMiss;
    false_east = m.false_east;
    false_north = m.false_north;
    // The code fixes the whole system: figure and projection keys beside it do not count.
    geographic_type = datum = ellipsoid = kMiss;
    semi_major = kWgs84Major;
    semi_minor = kMiss;
    inv_flattening = m.inv_flattening;
    prime_meridian = kGreenwich;
    prime_meridian_lon = angular_unit_size = kMiss;
    std_parallel2 = origin_lat = pole_lon = kMiss;
    false_origin_lon = false_origin_lat = false_origin_east = false_origin_north = kMiss;
    return true;
  }
  return false;
}

// The figures of the earth of the registry that a file may name by code, and the geographic systems
// and datums that stand for them, so that a Mercator on another ellipsoid than the domain's is
// named, never placed hundreds of metres off, and a sphere named by its code alone is placed on it.
// GRS 1980 (and CGCS2000, its equal) is placed on the domain's WGS 84.
namespace {

struct Ellipsoid {
  int code;
  const char* name;
  double major;            // semi-major axis, metres
  double inv_flattening;   // 0 for a sphere
};
constexpr Ellipsoid kEllipsoids[] = {
    {7030, "WGS 84", 6378137, 298.257223563},
    {7019, "GRS 1980", 6378137, 298.257222101},
    {1024, "CGCS2000", 6378137, 298.257222101},
    {7001, "Airy 1830", 6377563.396, 299.3249646},
    {7002, "Airy Modified 1849", 6377340.189, 299.3249646},
    {7003, "Australian National Spheroid", 6378160, 298.25},
    {7004, "Bessel 1841", 6377397.155, 299.1528128},
    {7005, "Bessel Modified", 6377492.018, 299.1528128},
    {7046, "Bessel Namibia (GLM)", 6377483.86528042, 299.1528128},
    {7007, "Clarke 1858", 6378293.64520876, 294.260676369261},
    {7008, "Clarke 1866", 6378206.4, 294.978698213898},
    {7009, "Clarke 1866 Michigan", 6378450.0475489, 294.978697164677},
    {7010, "Clarke 1880 (Benoit)", 6378300.789, 293.466315538981},
    {7011, "Clarke 1880 (IGN)", 6378249.2, 293.466021293627},
    {7012, "Clarke 1880 (RGS)", 6378249.145, 293.465},
    {7013, "Clarke 1880 (Arc)", 6378249.145, 293.4663077},
    {7014, "Clarke 1880 (SGA 1922)", 6378249.2, 293.46598},
    {7034, "Clarke 1880", 6378249.14480801, 293.466307655636},
    {7015, "Everest 1830 (1937 Adjustment)", 6377276.345, 300.8017},
    {7016, "Everest 1830 (1967 Definition)", 6377298.556, 300.8017},
    {7018, "Everest 1830 Modified", 6377304.063, 300.8017},
    {7042, "Everest (1830 Definition)", 6377299.36559538, 300.801725543355},
    {7044, "Everest 1830 (1962 Definition)", 6377301.243, 300.8017255},
    {7045, "Everest 1830 (1975 Definition)", 6377299.151, 300.8017255},
    {7020, "Helmert 1906", 6378200, 298.3},
    {7021, "Indonesian National Spheroid", 6378160, 298.247},
    {7022, "International 1924", 6378388, 297},
    {7024, "Krassowsky 1940", 6378245, 298.3},
    {7025, "NWL 9D", 6378145, 298.25},
    {7027, "Plessis 1817", 6376523, 308.64},
    {7028, "Struve 1860", 6378298.3, 294.73},
    {7029, "War Office", 6378300, 296},
    {7031, "GEM 10C", 6378137, 298.257223563},
    {7032, "OSU86F", 6378136.2, 298.257223563},
    {7033, "OSU91A", 6378136.3, 298.257223563},
    {7036, "GRS 1967", 6378160, 298.247167427},
    {7041, "Average Terrestrial System 1977", 6378135, 298.257},
    {7043, "WGS 72", 6378135, 298.26},
    {1026, "Zach 1812", 6376045, 310},
    // The registry's spheres.
    {7035, "Sphere", 6371000, 0},
    {7047, "GRS 1980 Authalic Sphere", 6370997, 0},
    {7048, "GRS 1980 Authalic Sphere", 6371007, 0},
    {7059, "Popular Visualisation Sphere", 6378137, 0},
};

// A geographic system by its code, its datum's code and its ellipsoid's.
struct GeodeticSystem {
  int code;
  int datum;
  int ellipsoid;
};
constexpr GeodeticSystem kGeodeticSystems[] = {
    // The registry's systems of an unknown datum on each ellipsoid.
    {4001, 6001, 7001}, {4002, 6002, 7002}, {4003, 6003, 7003}, {4004, 6004, 7004}, {4005, 6005, 7005},
    {4006, 6006, 7046}, {4007, 6007, 7007}, {4008, 6008, 7008}, {4009, 6009, 7009}, {4010, 6010, 7010},
    {4011, 6011, 7011}, {4012, 6012, 7012}, {4013, 6013, 7013}, {4014, 6014, 7014}, {4015, 6015, 7015},
    {4016, 6016, 7016}, {4018, 6018, 7018}, {4019, 6019, 7019}, {4020, 6020, 7020}, {4021, 6021, 7021},
    {4022, 6022, 7022}, {4024, 6024, 7024}, {4025, 6025, 7025}, {4027, 6027, 7027}, {4028, 6028, 7028},
    {4029, 6029, 7029}, {4030, 6030, 7030}, {4031, 6031, 7031}, {4032, 6032, 7032}, {4033, 6033, 7033},
    {4034, 6034, 7034}, {4036, 6036, 7036}, {4041, 6041, 7041}, {4042, 6042, 7042}, {4043, 6043, 7043},
    {4044, 6044, 7044}, {4045, 6045, 7045},
    // Systems of an unknown datum on the registry's spheres.
    {4035, 6035, 7035}, {4047, 6047, 7048}, {4055, 6055, 7059},
    // WGS 84 and the GRS 1980 systems of the continents.
    {4326, 6326, 7030}, {4148, 6148, 7030}, {4269, 6269, 7019}, {4152, 6152, 7019}, {4617, 6140, 7019},
    {4759, 6759, 7019}, {6318, 1116, 7019}, {4258, 6258, 7019}, {4619, 6619, 7019}, {4283, 6283, 7019},
    {7844, 1168, 7019}, {4167, 6167, 7019}, {4170, 6170, 7019}, {4674, 6674, 7019}, {4612, 6612, 7019},
    {6668, 1128, 7019}, {4490, 1043, 1024},
    // Older systems on other ellipsoids.
    {4322, 6322, 7043}, {4267, 6267, 7008}, {4230, 6230, 7022}, {4284, 6284, 7024}, {4314, 6314, 7004},
    {4301, 6301, 7004}, {4211, 6211, 7004}, {4277, 6277, 7001}, {4312, 6312, 7004},
    // The systems counted from another prime meridian than Greenwich.
    {4801, 6801, 7004}, {4802, 6802, 7022}, {4803, 6803, 7022}, {4804, 6804, 7004}, {4805, 6805, 7004},
    {4806, 6806, 7022}, {4807, 6807, 7011}, {4808, 6808, 7004}, {4809, 6809, 7022}, {4810, 6810, 7022},
    {4811, 6811, 7011}, {4813, 6813, 7004}, {4814, 6814, 7004}, {4815, 6815, 7004}, {4816, 6816, 7011},
    {4817, 6817, 7005}, {4818, 6818, 7004}, {4819, 6819, 7012}, {4820, 6820, 7004}, {4821, 6821, 7011},
    {4901, 6901, 7027}, {4902, 6902, 7027}, {4903, 6903, 7028}, {4904, 6904, 7004}, {5229, 1055, 7004},
    {8042, 1188, 1026}, {8043, 1189, 1026},
};

const Ellipsoid* ellipsoidByCode(int code) {
  for (const Ellipsoid& e : kEllipsoids)
    if (e.code == code) return &e;
  return nullptr;
}

// The registry's ellipsoid whose axes these are, to the precision its definition is given in.
const Ellipsoid* ellipsoidByAxes(double major, double inv_flattening) {
  for (const Ellipsoid& e : kEllipsoids)
    if (std::fabs(e.major - major) < 1e-3 && std::fabs(e.inv_flattening - inv_flattening) < 1e-6) return &e;
  return nullptr;
}

// The ellipsoid of a geographic system (by_datum false) or a datum (true) by its code; 0 when it is
// not known here.
int systemEllipsoid(int code, bool by_datum) {
  for (const GeodeticSystem& s : kGeodeticSystems)
    if ((by_datum ? s.datum : s.code) == code) return s.ellipsoid;
  return 0;
}

// The registry's ellipsoid or sphere by its code, as a warning names it.
std::string registryFigure(const Ellipsoid& e) {
  char text[120];
  if (e.inv_flattening == 0)
    snprintf(text, sizeof text, "the %s (%d), of radius %.15g m", e.name, e.code, e.major);
  else
    snprintf(text, sizeof text, "the %s ellipsoid (%d)", e.name, e.code);
  return text;
}

// The inverse flattening of the axes a and b, 0 for a sphere.
double flatteningOf(double a, double b) { return std::fabs(a - b) < kSphereTolerance ? 0 : a / (a - b); }

// Two inverse flattenings that describe one figure: both spheres, or ellipsoids that the domain's
// Mercator could not tell apart.
bool sameFlattening(double rf1, double rf2) {
  return (rf1 == 0) == (rf2 == 0) && std::fabs(rf1 - rf2) <= kInvFlatteningTolerance;
}

}  // namespace

// The figure of the earth takes two parameters: the semi-major axis, and the inverse flattening or
// the semi-minor axis. The keys give them, or the registry's code of the ellipsoid, else of the
// datum, else of the geographic system (the order in which each defines the figure more closely);
// a code that says user-defined leaves them to the keys. Both parameters in the keys make the
// figure, whatever a code beside them says (as GDAL reads them). One of them in the keys takes the
// other from the code, and must agree with the code's own: a sphere's code with a flattening, or
// an ellipsoid's with another semi-major axis, is a figure that contradicts itself. Anything less
// than both is not a figure at all, whatever a reader might assume: a file that gives none, a
// semi-major axis alone, a flattening beside a code not known here.
void TiffFile::figure(Figure& f) const {
  f = Figure();
  bool has_a = semi_major != kMiss, has_b = semi_minor != kMiss, has_rf = inv_flattening != kMiss;
  char text[300];
  if (has_a && !(std::isfinite(semi_major) && semi_major > 0)) {
    snprintf(text, sizeof text, "the figure of the earth's semi-major axis of %.15g m is no length", semi_major);
    f.problem = text;
    return;
  }
  if (has_b && !(std::isfinite(semi_minor) && semi_minor > 0)) {
    snprintf(text, sizeof text, "the figure of the earth's semi-minor axis of %.15g m is no length", semi_minor);
    f.problem = text;
    return;
  }
  // An inverse flattening between 0 and 1 leaves no polar axis.
  if (has_rf && !(std::isfinite(inv_flattening) && (inv_flattening <= 0 || inv_flattening > 1))) {
    snprintf(text, sizeof text, "the figure of the earth's inverse flattening of %.15g is none an ellipsoid has",
             inv_flattening);
    f.problem = text;
    return;
  }

  // The code that names the figure, and how a warning calls one that names none known here.
  const char* level = nullptr;
  int level_code = 0, code = 0;
  auto present = [](int c) { return c != kMiss && c != kUndefined; };
  if (present(ellipsoid)) {
    level = "ellipsoid";
    code = level_code = ellipsoid;
  } else if (present(datum)) {
    level = "datum";
    level_code = datum;
    code = systemEllipsoid(datum, true);
  } else if (present(geographic_type)) {
    level = "geographic system";
    level_code = geographic_type;
    code = systemEllipsoid(geographic_type, false);
  }
  bool user = level && level_code == kUserDefined;
  const Ellipsoid* named = !user && code ? ellipsoidByCode(code) : nullptr;
  std::string source;
  if (user) {
    source = std::string("a user-defined ") + level;
  } else if (level && !named) {
    if (level_code == ellipsoid)
      snprintf(text, sizeof text, "ellipsoid %d, not known here", level_code);
    else
      snprintf(text, sizeof text, "%s %d, whose ellipsoid is not known here", level, level_code);
    source = text;
  }

  // What the keys give, as a warning lists it.
  std::string keys;
  auto list = [&](const char* format, double v) {
    snprintf(text, sizeof text, format, v);
    keys += (keys.empty() ? "" : " and ") + std::string(text);
  };
  if (has_a) list("a semi-major axis of %.15g m", semi_major);
  if (has_rf) list("an inverse flattening of %.15g", inv_flattening);
  if (has_b) list("a semi-minor axis of %.15g m", semi_minor);

  if (has_a && (has_b || has_rf)) {
    if (has_b && has_rf && !sameFlattening(flatteningOf(semi_major, semi_minor), inv_flattening)) {
      snprintf(text, sizeof text,
               "the figure of the earth contradicts itself: an inverse flattening of %.15g and a semi-minor axis of "
               "%.15g m",
               inv_flattening, semi_minor);
      f.problem = text;
      return;
    }
    f.whole = true;
    f.major = semi_major;
    f.inv_flattening = has_rf ? inv_flattening : flatteningOf(semi_major, semi_minor);
    // The axes as the file gives them, and the registry's name where they are its ellipsoid's.
    char axes[120];
    if (has_rf)
      snprintf(axes, sizeof axes, "semi-major axis %.15g m, inverse flattening %.15g", semi_major, inv_flattening);
    else
      snprintf(axes, sizeof axes, "semi-major axis %.15g m, semi-minor axis %.15g m", semi_major, semi_minor);
    const Ellipsoid* registry = ellipsoidByAxes(f.major, f.inv_flattening);
    if (named && registry == named)
      f.name = registryFigure(*named);
    else if (registry)
      f.name = "the " + std::string(registry->name) + " ellipsoid (" + axes + ")";
    else
      f.name = std::string("an ellipsoid of ") + axes;
    return;
  }
  if (named) {
    double a = has_a ? semi_major : named->major;
    double rf = has_rf ? inv_flattening : has_b ? flatteningOf(a, semi_minor) : named->inv_flattening;
    bool a_agrees = !has_a || std::fabs(semi_major - named->major) <= kMajorTolerance;
    bool rf_agrees = !(has_rf || has_b) || sameFlattening(rf, named->inv_flattening);
    if (!a_agrees || !rf_agrees) {
      std::string code_figure = registryFigure(*named);
      if (named->inv_flattening == 0) code_figure += ",";
      f.problem = "the figure of the earth contradicts itself: " + code_figure + " and " + keys;
      return;
    }
    f.whole = true;
    f.major = a;
    f.inv_flattening = rf;
    f.name = registryFigure(*named);
    return;
  }
  if (keys.empty()) {
    if (user) {
      f.problem = "the figure of the earth is " + source + " without its axes";
    } else if (level) {
      f.known = false;
      f.name = source;
    } else {
      f.problem = "the file gives no figure of the earth";
    }
    return;
  }
  f.problem = "the figure of the earth has " + keys + " but no " +
              (has_a ? "inverse flattening or semi-minor axis" : "semi-major axis") +
              (source.empty() ? "" : " (" + source + ")");
}

// A key the model reads that holds no number makes no place: a NaN false easting taken as absent
// would put the image a false easting away, a NaN unit size taken as absent would read the file in
// degrees.
bool TiffFile::finiteKeys(bool geographic) const {
  struct Key {
    const char* name;
    double value;
    bool geographic;  // read for a geographic model too
  };
  const Key keys[] = {
      {"GeogPrimeMeridianLongGeoKey", prime_meridian_lon, true},
      {"GeogAngularUnitSizeGeoKey", angular_unit_size, true},
      {"GeogSemiMajorAxisGeoKey", semi_major, false},
      {"GeogSemiMinorAxisGeoKey", semi_minor, false},
      {"GeogInvFlatteningGeoKey", inv_flattening, false},
      {"ProjCenterLongGeoKey", centre_lon, false},
      {"ProjNatOriginLongGeoKey", origin_lon, false},
      {"ProjNatOriginLatGeoKey", origin_lat, false},
      {"ProjStdParallel1GeoKey", std_parallel, false},
      {"ProjStdParallel2GeoKey", std_parallel2, false},
      {"ProjFalseEastingGeoKey", false_east, false},
      {"ProjFalseNorthingGeoKey", false_north, false},
      {"ProjScaleAtNatOriginGeoKey", scale_factor, false},
      {"ProjStraightVertPoleLongGeoKey", pole_lon, false},
      {"ProjFalseOriginLongGeoKey", false_origin_lon, false},
      {"ProjFalseOriginLatGeoKey", false_origin_lat, false},
      {"ProjFalseOriginEastingGeoKey", false_origin_east, false},
      {"ProjFalseOriginNorthingGeoKey", false_origin_north, false},
  };
  for (const Key& k : keys) {
    if ((geographic && !k.geographic) || k.value == kMiss || std::isfinite(k.value)) continue;
    warn("TIFF: %s holds %g, no number; the image is not placed", k.name, k.value);
    return false;
  }
  return true;
}

// A unit of the registry by its code, or one of a given size in radians; where the file names none,
// the unit of the geographic system it names, else the degree.
double TiffFile::angularUnit() const {
  if ((angular_units == kMiss || angular_units == kUserDefined) && given(angular_unit_size) && angular_unit_size > 0)
    return angular_unit_size * 180 / M_PI;
  int code = angular_units;
  if (code == kMiss) {
    const MeridianSystem* system = meridianSystem(geographic_type);
    code = system ? system->unit : kUnitDegree;
  }
  for (const AngularUnit& u : kAngularUnits)
    if (u.code == code) return u.degrees;
  return 0;
}

// A meridian of the registry by its code, or a user-defined one by its longitude in the file's
// angular units; where the file names none, the meridian of the geographic system it names, else
// Greenwich.
bool TiffFile::primeMeridian(double& longitude) const {
  longitude = 0;
  int code = prime_meridian;
  if ((code == kMiss || code == kUserDefined) && given(prime_meridian_lon)) {
    double unit = angularUnit();
    if (!(unit > 0)) {
      warn("TIFF: angular units %d are not read; the image is not placed", angular_units);
      return false;
    }
    longitude = std::remainder(prime_meridian_lon * unit, 360.0);
    return std::isfinite(longitude);
  }
  if (code == kMiss) {
    const MeridianSystem* system = meridianSystem(geographic_type);
    code = system ? system->meridian : kGreenwich;
  }
  for (const PrimeMeridian& m : kPrimeMeridians) {
    if (m.code != code) continue;
    longitude = m.degrees;
    return true;
  }
  warn("TIFF: prime meridian %d is not known; the image is not placed", code);
  return false;
}

// A palette image's colour map: all its red entries, then all the green, then all the blue, one for
// each value a pixel can have, each a 16-bit intensity whose high octet is the 8-bit one (as
// libtiff's tools and PIL take it). A map whose every entry is below 256 was written with 8-bit
// intensities, and libtiff's tools take it so. A map that is missing or of another length leaves the
// pixels as grey levels, after a warning.
void TiffFile::setColors(Image& image, const Entry* map) {
  constexpr int kEntries = 256;  // the values of an 8-bit pixel
  if (!map) {
    warn("TIFF: a palette image without its colour map reads as grey levels");
    return;
  }
  if (map->type != kShort && map->type != kLong) {
    warn("TIFF: a colour map of field type %d is not used", map->type);
    return;
  }
  if (map->count != 3 * kEntries) {
    warn("TIFF: a colour map of %lld values, not %d, is not used", (long long)map->count, 3 * kEntries);
    return;
  }
  uint32_t v = 0, most = 0;
  for (int i = 0; i < 3 * kEntries; i++)
    if (integer(*map, i, v)) most = std::max(most, v);
  int shift = 8;
  if (most < 256) {
    warn("TIFF: a colour map of 8-bit entries is taken as such");
    shift = 0;
  }
  if (!image.allocColors(kEntries)) return;
  image.setColorType(1);
  auto intensity = [&](int i) {
    uint32_t u = 0;
    integer(*map, i, u);
    return float(u >> shift) / 255.0f;
  };
  for (int i = 0; i < kEntries; i++)
    image.setColor(i, intensity(i), intensity(kEntries + i), intensity(2 * kEntries + i));
}

// Fill order 2 stores every octet of a strip with its bits the other way round, compressed data
// included: the writer reverses the octets it stores, so the reader reverses them before it decodes
// (as libtiff's tools write and read them).
void TiffFile::reverseBits(Block& data) {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; i++) {
      int r = 0;
      for (int b = 0; b < 8; b++)
        if (i & (1 << b)) r |= 0x80 >> b;
      t[size_t(i)] = (unsigned char)r;
    }
    return t;
  }();
  int64_t n = data.size();
  unsigned char* octets = data.release();
  if (!octets) return;
  for (int64_t i = 0; i < n; i++) octets[i] = table[octets[i]];
  data.adopt(octets, n);
}

int64_t TiffFile::unpackBits(const unsigned char* in, int64_t in_size, unsigned char* out, int64_t out_size) {
  int64_t i = 0, o = 0;
  while (i < in_size && o < out_size) {
    int n = in[i++];
    if (n < 128) {
      // n + 1 octets as they are.
      int64_t run = n + 1;
      if (run > in_size - i) run = in_size - i;
      if (run > out_size - o) run = out_size - o;
      std::memcpy(out + o, in + i, size_t(run));
      i += n + 1;
      o += run;
    } else if (n > 128) {
      // The next octet 257 - n times.
      if (i >= in_size) break;
      int64_t run = 257 - n;
      if (run > out_size - o) run = out_size - o;
      std::memset(out + o, in[i++], size_t(run));
      o += run;
    }
    // 128 is no operation.
  }
  return o;
}

// Each strip at its own offset with its own byte count, in the order of the image's rows; where they
// lie in the file is the writer's choice. Each holds RowsPerStrip rows, the last strip what is left;
// a writer that gives several strips but no RowsPerStrip shares the rows out evenly among them. A
// single strip without byte counts runs to the end of the file.
int TiffFile::readStrips(const Entry& offsets, const Entry* rows, const Entry* counts, std::unique_ptr<Strip[]>& strips,
                         int64_t& n) const {
  n = offsets.count;
  uint32_t first = 0;
  if (n < 1 || !integer(offsets, 0, first)) return refuse("TIFF: no strip offsets");
  if (!counts && n != 1) return refuse("TIFF: %lld strips without byte counts", (long long)n);
  if (counts && counts->count != n)
    return refuse("TIFF: %lld strip offsets but %lld byte counts", (long long)n, (long long)counts->count);
  uint32_t given = 0;
  int64_t strip_rows = rows && integer(*rows, 0, given) && given > 0 ? std::min<int64_t>(given, height)
                                                                    : (height + n - 1) / n;
  if (n * strip_rows < height)
    return refuse("TIFF: %d rows in strips of %lld rows need %lld strips, the file gives %lld", height,
                  (long long)strip_rows, (long long)((height + strip_rows - 1) / strip_rows), (long long)n);
  // As many strips as the file holds offsets for: the entry's values were read whole.
  strips.reset(new (std::nothrow) Strip[size_t(n)]);
  if (!strips) return refuse("TIFF: no room for %lld strips", (long long)n);
  for (int64_t i = 0; i < n; i++) {
    uint32_t at = 0, size = 0;
    if (!integer(offsets, i, at) || (counts && !integer(*counts, i, size)))
      return refuse("TIFF: strip offsets cannot be read");
    Strip& s = strips[i];
    s.offset = at;
    s.count = counts ? int64_t(size) : std::max<int64_t>(file_size - at, 0);
    s.index = i;
    // Strips past the image's last row (a writer's spare ones) hold no pixels of it.
    int64_t row = std::min<int64_t>(i * strip_rows, height);
    s.first = row * width;
    s.pixels = (std::min<int64_t>(row + strip_rows, height) - row) * width;
  }
  return 1;
}

// Strips may lie in any order and with gaps between them, and may share octets (a writer that stores
// identical strips once points them all at one copy), but a strip over the header or over the
// directory is no image a writer made.
int TiffFile::checkStrips(const Strip* strips, int64_t n, int64_t dir_start, int64_t dir_end) const {
  constexpr int64_t kHeaderSize = 8;
  std::unique_ptr<Strip[]> sorted(new (std::nothrow) Strip[size_t(n)]);
  if (!sorted) return refuse("TIFF: no room for %lld strips", (long long)n);
  int64_t m = 0;
  for (int64_t i = 0; i < n; i++) {
    const Strip& s = strips[i];
    if (s.count == 0) continue;
    int64_t end = s.offset + s.count;
    if (s.offset < kHeaderSize || (s.offset < dir_end && end > dir_start))
      return refuse("TIFF: strip %lld lies over the header or the directory", (long long)i);
    sorted[m++] = s;
  }
  // Strips at one offset in their order in the file, so that the pair named does not depend on the sort.
  std::sort(sorted.get(), sorted.get() + m, [](const Strip& a, const Strip& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.index < b.index;
  });
  for (int64_t k = 1; k < m; k++)
    if (sorted[k - 1].offset + sorted[k - 1].count > sorted[k].offset) {
      warn("TIFF: strips %lld and %lld share octets", (long long)sorted[k - 1].index, (long long)sorted[k].index);
      break;
    }
  return 1;
}

// Each strip's pixels go to its own rows. A strip without octets leaves its rows zero; a strip whose
// byte count runs past the end of the file gives the octets that are there, and only the pixels
// they cannot give are missing. Each of these is named once for the file.
int TiffFile::readPixels(Image& image, const Strip* strips, int64_t n) {
  int64_t pixels = int64_t(width) * height;
  unsigned char* out = image.getRowData(0);
  if (!out || image.getDataSize() < pixels) return refuse("TIFF: no room for the image's pixels");
  int64_t empty = 0, first_empty = -1;
  for (int64_t i = 0; i < n; i++)
    if (strips[i].count == 0 && strips[i].pixels > 0 && empty++ == 0) first_empty = i;
  if (empty > 0)
    warn("TIFF: %lld of %lld strips hold no octets: their rows read as zeros (the first: strip %lld)",
         (long long)empty, (long long)n, (long long)first_empty);
  bool past_end = false;
  for (int64_t i = 0; i < n; i++) {
    const Strip& s = strips[i];
    if (s.pixels == 0) continue;
    unsigned char* at = out + s.first;
    if (s.count == 0) {
      std::memset(at, 0, size_t(s.pixels));
      continue;
    }
    if (file.seek(s.offset, SEEK_SET) != 0) return refuse("TIFF: strip %lld cannot be reached", (long long)i);
    int64_t left = file.bytesLeft();
    int64_t want = s.count;
    if (left >= 0 && want > left) {
      if (!past_end) warn("TIFF: strip %lld runs past the end of the file", (long long)i);
      past_end = true;
      want = left;
    }
    // Octets after a strip's pixels (padding to a writer's block) are not image.
    if (compression == kNoCompression && want > s.pixels) want = s.pixels;
    Block data;
    char part[40];
    snprintf(part, sizeof part, "TIFF strip %lld", (long long)i);
    if (!data.read(file, want, what(part).c_str())) return 0;
    if (fill_order == kLsbFirst) reverseBits(data);
    int64_t got = 0;
    if (compression == kPackBits) {
      got = unpackBits(data.data(), data.size(), at, s.pixels);
    } else {
      if (data.size() > 0) std::memcpy(at, data.data(), size_t(data.size()));
      got = data.size();
    }
    if (got < s.pixels)
      return refuse("TIFF: the pixel data ends after %lld of %lld pixels", (long long)(s.first + got),
                    (long long)pixels);
  }
  return 1;
}

}  // namespace ZOL
