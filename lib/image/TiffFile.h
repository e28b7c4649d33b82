// TIFF and GeoTIFF images, read as satellite files.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Block.h"
#include "base/File.h"
#include "base/String.h"

namespace ZOL {

class DomainVal;
class EarthPoint;
class Image;

// Reads the first image of a TIFF file (either byte order) into an Image: one 8-bit sample per
// pixel, in strips stored as they are or PackBits-compressed, the strips lying anywhere in the file
// in any order, their octets in either fill order. A palette image keeps its colour map as the
// image's colour table (each 16-bit intensity brought to 8 bits by its high octet). GeoTIFF
// georeferencing (tie point and pixel scale, or a transformation matrix) of a geographic or
// Mercator model gives the image a latitude-longitude or Mercator domain (on a sphere, WGS 84 or
// GRS 1980, and only where the file gives its figure of the earth whole: both its parameters, from
// the keys or from the registry's code, agreeing; a Mercator on another ellipsoid, or on a figure
// the file does not give whole, is named in a warning and left with its size alone), and that of a
// Lambert conformal (one or two standard parallels) or polar stereographic projection on a sphere a
// Lambert or polar stereographic domain; any other model or projection, and a key that holds no
// number, leaves the domain at the image's size after a warning that names it. A
// projected system named by its registry code alone is placed where it is a Mercator on WGS 84 or
// GRS 1980 (World Mercator 3395 among them) or the web map's spherical Mercator (3857); any other
// code is named in a warning and leaves the image with its size alone. Longitudes are counted from
// the file's prime meridian, and a geographic model's coordinates are in its angular units; a prime
// meridian or an angular unit this reader does not know leaves the image with its size alone, after
// a warning. Everything else in the directory is listed at debug1.
//
// Each strip holds its RowsPerStrip rows. As other readers take them, a strip without octets reads as
// rows of zeros (sparse files), strips may share octets, and a strip whose byte count runs past the
// end of the file gives the octets that are there: the image is whole when every pixel is in the
// file, with a warning that names each such oddity once.
//
// read() answers 1 for a whole image. It answers 0 after a warning that names the file for a file
// that is not a TIFF or is a BigTIFF, for an image this reader does not decode (more than one
// sample per pixel, samples other than unsigned integers of 8 bits, compressions other than none and
// PackBits, fill orders other than 1 and 2, tiles, no strips, fewer strips than the rows need,
// strips over the header or the directory) and for pixel data cut short (pixels a strip cannot
// give, the file's end among the causes); in that last case the pixels decoded so far stay in the
// image.
// TIFF output does not exist: opening for writing is refused and write() answers 0.
class TiffFile {
public:
  TiffFile();
  TiffFile(const char* name, int mode);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  int init();
  // mode 0 opens the file for reading; any other mode is refused without touching the file.
  int open(const char* name, int mode);
  int close();
  int read(Image& image);
  int write(Image& image);
  bool isOpen() const { return opened; }

  // PackBits: decodes `in` into `out` until `out` is full or `in` ends; the count of octets written.
  // A run cut by the end of `in` writes what it has; nothing is written past `out_size`.
  static int64_t unpackBits(const unsigned char* in, int64_t in_size, unsigned char* out, int64_t out_size);

private:
  // One directory entry: tag, field type, count and its values (the entry's own four octets or the
  // octets it points at).
  struct Entry {
    int tag = 0;
    int type = 0;
    int64_t count = 0;
    uint32_t field = 0;  // the four octets of the value field as a number (an offset when the values lie elsewhere)
    Block values;
  };

  // Where one strip's octets lie, its place among the strips of the image, and the pixels it holds.
  struct Strip {
    int64_t offset = 0;
    int64_t count = 0;
    int64_t index = 0;
    int64_t first = 0;   // the strip's first pixel in the image
    int64_t pixels = 0;  // its rows times the width; 0 for a strip past the last row
  };

  // A warning that ends with the file's name; refuse() answers 0 after it.
  void warn(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  int refuse(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void warnList(const char* format, va_list args) const;
  // What a Block read names in its own warnings: the part of the file and the file.
  std::string what(const char* part) const;
  int readEntry(const unsigned char* raw, Entry& e);
  void printEntry(const Entry& e) const;
  uint32_t number(const unsigned char* p, int n) const;
  // Value i of an entry of any numeric type as an integer or a double; false when i is out of range,
  // the type is not numeric, or a rational has a zero denominator.
  bool integer(const Entry& e, int64_t i, uint32_t& v) const;
  bool real(const Entry& e, int64_t i, double& v) const;
  int readGeoKeys(const Entry& dir, const Entry* doubles);
  int setDomain(Image& image, const Entry* scale, const Entry* tie, const Entry* matrix);
  // Fills the keys a registry Mercator system stands for; false for a code that is not one the
  // domain holds.
  bool codedMercator();
  // The figure of the earth the file gives: both its parameters, or why it is not whole.
  struct Figure;
  void figure(Figure& f) const;
  // False, after a warning naming the key, where a key the model reads holds no number (NaN or an
  // infinity): taken as absent, it would place the image where a default puts it.
  bool finiteKeys(bool geographic) const;
  // Degrees in one of the file's angular units, 0 for a unit not known here.
  double angularUnit() const;
  // The prime meridian's longitude east of Greenwich in degrees; false after a warning when it is not
  // known here.
  bool primeMeridian(double& longitude) const;
  bool conicPlane(DomainVal& dv, EarthPoint& origin, double& unit, double& east, double& north,
                  double meridian) const;
  int readStrips(const Entry& offsets, const Entry* rows, const Entry* counts, std::unique_ptr<Strip[]>& strips,
                 int64_t& n) const;
  int checkStrips(const Strip* strips, int64_t n, int64_t dir_start, int64_t dir_end) const;
  int readPixels(Image& image, const Strip* strips, int64_t n);
  static void reverseBits(Block& data);
  void setColors(Image& image, const Entry* map);

  File file;
  int access;
  bool opened;
  int width, height, depth;
  bool little;  // "II" file: numbers stored least significant octet first
  String file_name;
  int64_t file_size;  // -1 where the file's length is not known

  // What the directory and the GeoTIFF keys said (-9999 where absent).
  int compression;
  int fill_order;  // 1: a pixel's bits from the octet's high bit down, 2: from its low bit up
  int samples;
  int model_type;   // GTModelTypeGeoKey: 1 projected, 2 geographic
  int raster_type;  // GTRasterTypeGeoKey: 1 pixel is area, 2 pixel is point
  int coord_trans;  // ProjCoordTransGeoKey: 7 Mercator, 8 and 9 Lambert conformal, 15 polar stereographic
  int linear_units;  // ProjLinearUnitsGeoKey: 9001 metre
  int projected_cs;  // ProjectedCSTypeGeoKey: 32767 user-defined
  int geographic_type, datum, ellipsoid;  // GeographicTypeGeoKey, GeogGeodeticDatumGeoKey, GeogEllipsoidGeoKey
  double centre_lon, origin_lon, std_parallel, false_east, false_north, scale_factor;
  double std_parallel2, origin_lat, pole_lon;  // ProjStdParallel2, ProjNatOriginLat, ProjStraightVertPoleLong
  double false_origin_lon, false_origin_lat, false_origin_east, false_origin_north;  // ProjFalseOrigin*
  double semi_major, semi_minor, inv_flattening;  // GeogSemiMajorAxis, GeogSemiMinorAxis, GeogInvFlattening
  int prime_meridian, angular_units;  // GeogPrimeMeridianGeoKey, GeogAngularUnitsGeoKey
  double prime_meridian_lon, angular_unit_size;  // GeogPrimeMeridianLong (angular units), GeogAngularUnitSize (radians)
};

}  // namespace ZOL
