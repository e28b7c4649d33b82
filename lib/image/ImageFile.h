// Image file front end: reads and writes one Image as the own format (plain or compressed), GIF or PNG.
#pragma once

#include "base/Date.h"
#include "base/File.h"
#include "base/String.h"
#include "image/GifFile.h"
#include "image/Image.h"
#include "image/ImgZolFile.h"
#include "image/PngFile.h"

namespace ZOL {

// Picks one handler by a type code (1 "img", 2 "imgz", 3 "gif", 4 "png"), or, for code 0, by the
// first bytes of the file when reading and by the ending of the file name.
class ImageFile {
public:
  static constexpr int NONE = 0;
  static constexpr int IMG = 1;
  static constexpr int IMGZ = 2;
  static constexpr int GIF = 3;
  static constexpr int PNG = 4;

  ImageFile();
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  int open(const char* name, int access, int type);
  int open(const char* name, int access, const char* typeName) { return open(name, access, getType(typeName)); }
  int open(const char* name, int access) { return open(name, access, 0); }
  int open(const char* name) { return open(name, FileAttr::READ, NONE); }
  bool isOpen() const { return opened; }
  int read(Image& img);
  int write(Image& img);
  int close();
  int read(const char* path, Image& img);
  int write(const char* path, int type, Image& img);
  int write(const char* path, Image& img) { return write(path, 0, img); }
  int getType(const char* name) const;
  int getCurrentType() const { return type; }
  int setVer(int v) { return img.setVer(v); }

  static int checkType(const char* path);
  static int checkFilename(const char* name);

private:
  int type;
  int access;
  File file;
  GifFile gif;
  PngFile png;
  ImgZolFile img;
  Date date;
  bool opened;
};

}  // namespace ZOL
