// The one door through which programs read satellite and image files into an Image: one reader of
// every format, chosen by a type code alone, and the raw output of pixel rows.
#pragma once

#include "base/Date.h"
#include "base/OutputFile.h"
#include "base/String.h"
#include "image/AreaFile.h"
#include "image/GiniFile.h"
#include "image/GifFile.h"
#include "image/Image.h"
#include "image/ImgZolFile.h"
#include "image/LritFile.h"
#include "image/PngFile.h"
#include "image/SatSkyFile.h"
#include "image/TiffFile.h"

namespace ZOL {

class Filename;

// Type codes and their names: 1 "raw" (pixel rows as they are, written only), 2 "img" and 3 "imgz"
// (own image format, plain and compressed), 4 "gini" and 5 "giniz" (GINI, plain and compressed),
// 6 "skyfold" or "skysat", 7 "area", 8 "tiff", 9 "lrit", 10 "gif", 11 "png"; 0 is unknown.
// The code chosen at open decides every later operation: the file's content is never examined to
// choose a reader. Opening closes whatever reader the previous open left open.
class SatFile {
public:
  static constexpr int RAW = 1;
  static constexpr int IMG = 2;
  static constexpr int IMGZ = 3;
  static constexpr int GINI = 4;
  static constexpr int GINIZ = 5;
  static constexpr int SKYFOLD = 6;
  static constexpr int AREA = 7;
  static constexpr int TIFF = 8;
  static constexpr int LRIT = 9;
  static constexpr int GIF = 10;
  static constexpr int PNG = 11;

  SatFile();
  SatFile(const char* name, int mode, const char* type);
  SatFile(const char* name, int mode, int type);
  SatFile(Filename& f, int mode);
  ~SatFile();
  SatFile(const SatFile&) = delete;
  SatFile& operator=(const SatFile&) = delete;

  int init();

  // The code of a type name (exact, case-sensitive); 0 with a warning for any other text.
  static int getType(const char* name);
  // By the first word of a file: 2 "ZOLSAT...", 3 "ZOLIMGZ...", 2 "ZOLIMG...", else 0; -1 when the
  // file cannot be opened.
  static int checkType(const char* name);

  // Mode READ (0) takes types 2 to 11, mode WRITE (1) types 1 to 3. 1 when the reader or writer of
  // the type opened the file; 0 otherwise (type 0 changes nothing).
  int open(const char* name, int mode, int type);
  int open(const char* name, int mode, const char* type) { return open(name, mode, getType(type)); }
  int open(Filename& f, int mode);

  int read(Image& image);       // resets the image, then the reader of the type reads it
  int getHeader(Image& image);  // resets the image, then the header alone (types 2 to 7 and 9)
  // Type 1 only: height * bytes_line bytes of the pixel array; 0 when they do not all get written.
  int write(Image& image);
  // Closes the reader or writer of the type. The raw output takes its name only here, after every
  // byte reached the file: 0 when the file could not be completed (it is then removed).
  int close();
  int rewind();
  bool isOpen() const { return opened; }

  // open, read or write, close: 1 when all went well. A failed read leaves the file open until
  // close() or destruction.
  int read(const char* name, int type, Image& image);
  int read(const char* name, const char* type, Image& image);
  int read(Filename& f, Image& image);
  int write(const char* name, int type, Image& image);

  // Settings of the Skyfold reader, to be given between open and read; they act only for type 6.
  int setDomain(const char* text);
  int setCalibration(const char* text);
  int setMapRemove(int flag);

  int getCurrentType() const { return type; }

private:
  int closeReader();

  int type;
  int subtype;
  int ver;
  int access;
  long pos;
  int cnt;
  ImgZolFile img;
  GiniFile gini;
  AreaFile area;
  SatSkyFile skyfold;
  LritFile lrit;
  TiffFile tiff;
  GifFile gif;
  PngFile png;
  bool opened;
  Date date;
  OutputFile output;  // the raw output file, under a temporary name until it is complete
  bool raw_failed;   // a raw write failed: the output is discarded at close
};

}  // namespace ZOL
