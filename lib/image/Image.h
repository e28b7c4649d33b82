// The in-memory raster picture: pixels with their layout, colour model, tables, labels and map domain.
#pragma once

#include <cstdint>

#include "base/Const.h"
#include "base/Date.h"
#include "base/FloatArray.h"
#include "base/String.h"
#include "geo/Domain.h"
#include "image/PaletteEntry.h"
#include "image/RGB.h"

namespace ZOL {

// A rectangle of pixels (row 0 at the top, the northern row of the domain) with its storage layout,
// its colour model (0 true colour by bit masks, 1 indexed through the colour table, 2 8-bit data
// values with a table of calibrated values), a transparent colour, cutoff categories that keep
// resampling from blending unlike pixels, a date and its label, a description and a map domain.
// The image owns its pixels, its colour table and its value table; every copy is deep.
//
// The header and the pixel array are independent: changing the size does not reallocate. Every
// pixel access is bounded by the bytes actually allocated (`data_size`), never by the header fields
// alone, so a header changed after allocation cannot send an accessor outside the array.
class Image {
public:
  static constexpr int kNumValues = 256;

  Image();
  Image(const Image& other);
  Image& operator=(const Image& other);
  ~Image();

  int init();
  int initClass();

  // Size and storage.
  int set(int w, int h, int bits);
  int set(Domain& d, int bits);
  int set(DomainVal& dv, int bits);
  int setWidth(int w) { width = w; return 1; }
  int setHeight(int h) { height = h; return 1; }
  int setDepth(int d) { depth = d; return 1; }
  int setBitsPixel(int b) { bits_pixel = b; return 1; }
  int setBytesLine(int n) { bytes_line = n; return 1; }
  int setBytesLine();
  int setColorType(int t) { color_type = t; return 1; }
  int setByteOrder(int o) { byte_order = o; return 1; }
  int setRedMask(uint32_t m) { red_mask = m; return 1; }
  int setGrnMask(uint32_t m) { grn_mask = m; return 1; }
  int setBluMask(uint32_t m) { blu_mask = m; return 1; }
  int setSource(int s) { source = s; return 1; }
  int setType(int t) { type = t; return 1; }
  int setTransColor(int t) { trans_color = t; return 1; }
  int setPixAve(bool b) { pix_ave = b; return 1; }

  // Frees the pixels and allocates bytes_line * height zero bytes. Answers 1 when the pixels exist
  // afterwards or the header names no pixels; 0 with an error when the size is beyond
  // Limits::kMaxBytes or the memory cannot be had.
  int allocData();
  int clearData();
  bool validData() const { return data != nullptr; }
  int getRow(int y, unsigned char* dst) const;
  // Copies one row (bytes_line bytes) in; 0 when the row lies outside the pixels.
  int setRow(int y, const unsigned char* src);
  // Row y inside the pixel array (bytes_line bytes that are all allocated), or null.
  unsigned char* getRowData(int y);
  const unsigned char* getRowData(int y) const;
  // Bytes allocated for the pixels (0 when there are none).
  int64_t getDataSize() const { return data_size; }

  // Accessors.
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  int getDepth() const { return depth; }
  int getBitsPixel() const { return bits_pixel; }
  int getBytesLine() const { return bytes_line; }
  int getByteOrder() const { return byte_order; }
  int getColorType() const { return color_type; }
  int getNumColors() const { return num_colors; }
  uint32_t getRedMask() const { return red_mask; }
  uint32_t getGrnMask() const { return grn_mask; }
  uint32_t getBluMask() const { return blu_mask; }
  int getTransColor() const { return trans_color; }
  int getSource() const { return source; }
  int getType() const { return type; }
  bool getPixAve() const { return pix_ave; }
  int getCutBase() const { return cutbase; }
  int getNumCut() const { return numcut; }
  int getCutoff(int i) const { return i >= 0 && i < kNumCutoff ? cutoff[i] : MISS_VALUE; }
  int setCutBase(int v) { cutbase = v; return 1; }
  const unsigned char* getData() const { return data; }
  const char* getDatim() const { return datim; }
  const char* getInfo() const { return info; }
  int getDomainProj() const { return domain.getProj(); }
  float getDx() const { return domain.getDx(); }
  float getPLat() const { return domain.getPLat(); }
  float getPLon() const { return domain.getPLon(); }
  bool hasColors() const { return colors != nullptr; }
  bool hasValues() const { return values != nullptr; }
  bool hasTransColor() const { return trans_color != -1; }
  bool hasCutoff() const { return cutoff[0] != MISS_VALUE; }

  // Labels, date and domain.
  int setDatim(const char* text);
  int setDatim(String& text) { return setDatim(text.get()); }
  int setInfo(const char* text);
  int setInfo(String& text) { return setInfo(text.get()); }
  int setDate(Date& d);
  int setDate(DateVal& d);
  int setDate(int64_t secs);
  int getDate(Date& d) const;
  Date getDate() const { return date; }
  int setDomain(DomainVal& dv);
  int setDomain(Domain& d);
  int getDomain(Domain& d) const;
  Domain getDomain() const { return domain; }
  DomainVal getDomainVal() const { return domain.get(); }
  Rect getLimits() const { return domain.getLimits(); }
  int tran(EarthPoint& e, Point& p);
  int tran(Point& p, EarthPoint& e);
  int tran(GridPoint& g, Point& p);
  int tran(Point& p, GridPoint& g);
  int tran(EarthPoint& e, GridPoint& g);
  int tran(GridPoint& g, EarthPoint& e);

  // Colour table.
  int allocColors(int n);
  int setColor(int i, float r, float g, float b);
  int setColor(int i, RGB& c) { return setColor(i, c.red, c.grn, c.blu); }
  int setRGB(int i, RGB& c) { return setColor(i, c.red, c.grn, c.blu); }
  int setRed(int i, float v);
  int setGrn(int i, float v);
  int setBlu(int i, float v);
  int setColorVal(int i, int v);
  float getRed(int i) const;
  float getGrn(int i) const;
  float getBlu(int i) const;
  int getColorVal(int i) const;
  int getRGB(int i, RGB& c) const;

  // Pixels.
  int getPixel(int x, int y);
  int getVal(int x, int y);
  // Resampled at a fractional position: blended from the four pixels about it (grey levels) or the
  // nearest pixel (colour indexes, true colours). Every point from the first to the last row and
  // column reads (the last ones blended along the edge alone), and nearest-pixel reads reach half a
  // pixel past the edge pixels; a point beyond, or not finite, reads 0. On an image whose columns go
  // once round the earth (Domain::turnColumns) the last column's neighbour is the first, across the
  // seam.
  int getPixel(float x, float y);
  int getPixel(GridPoint p);
  int getPixel(Point p);
  int getPixel(EarthPoint p);
  int setPixel(int x, int y, int v);
  int setPixel(GridPoint p, int v);
  int setPixel(int v);
  bool isPixelTrans(int x, int y);
  int getRGB(int x, int y, RGB& c);

  // Value table.
  int allocValues();
  int setValue(int i, float v);
  int setValues(FloatArray& a);
  float getValue(int i) const;
  int getIndex(float v) const;
  float getValue(int x, int y);
  float getValue(float x, float y);
  float getValue(GridPoint& p);
  float getValue(Point& p);
  float getValue(EarthPoint& p);
  int getVal(EarthPoint& p);
  int setValue(int x, int y, float v);

  // Cutoff categories.
  int setCutoff(int i, int v);
  int setCutoff(const char* text);

  // Deep copies; copying an image onto itself changes nothing.
  static int copyInfo(Image& dst, const Image& src);
  int copyInfo(const Image& src);
  static int copyData(Image& dst, const Image& src);
  int copyData(const Image& src);
  static int copy(Image& dst, const Image& src);
  int copy(const Image& src);

  // Printing to standard output.
  int print();
  int printHist();
  int printColors() const;
  int printValues() const;
  int printInt() const;
  int printData(EarthPoint& p);

private:
  static constexpr int MISS_VALUE = Const::MISS;
  static constexpr int kNumCutoff = 7;
  static constexpr int kMaxCut = 5;

  // Reads the stored value of the n-byte pixel at byte offset off by byte order; -1 when outside.
  int64_t readStored(int64_t off, int n, bool msbFirst) const;
  bool inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  bool holds(int64_t off, int64_t n) const { return data && off >= 0 && n >= 0 && off + n <= data_size; }
  // Entry i of the colour table; null when there is no table or i lies outside it.
  PaletteEntry* entry(int i) const { return colors && i >= 0 && i < num_colors ? colors + i : nullptr; }
  int rawValue(int x, int y);  // the stored value by bits_pixel and byte_order, sets index
  void freeArrays();

  int source;
  int type;
  int version;
  char datim[50];
  Date date;
  char info[80];
  int width;
  int height;
  int depth;
  float xres, yres;
  float xoff, yoff;
  int bits_pixel;
  int bytes_line;
  int byte_order;
  int color_type;
  uint32_t red_mask, grn_mask, blu_mask;
  int num_colors;
  PaletteEntry* colors;
  int trans_color;
  Domain domain;
  int index;
  bool pix_ave;
  int cutoff[kNumCutoff];
  int cutbase;
  int numcut;
  float* values;
  unsigned char* data;
  int64_t data_size;
};

}  // namespace ZOL
