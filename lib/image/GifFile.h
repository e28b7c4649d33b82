// GIF image files. This build does not read or write GIF: every operation refuses.
#pragma once

#include "base/File.h"
#include "image/Image.h"

namespace ZOL {

// Holds the place of the GIF handler in the image file front end with the handler's interface.
// Every operation prints the warning "GIF files are not supported" and answers 0; construction,
// destruction and the isOpen() query stay silent so that holding the handler costs nothing.
class GifFile {
public:
  GifFile();
  GifFile(const char* name, int access);
  ~GifFile();
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  int init();
  int open(const char* name, int access);
  bool isOpen() const { return opened; }
  int close();
  int setInterlace(int inter);
  int write(Image& img);
  int read(Image& img);
  int write(const char* path);
  int outCode(unsigned code);
  int clearTable();
  int readData();
  int pushPix(int v);
  int popPix();

private:
  static int refuse();

  File file;
  int access;
  bool opened;
};

}  // namespace ZOL
