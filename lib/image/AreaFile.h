// McIDAS AREA satellite files: directory, navigation block and pixel lines, in either byte order.
#pragma once

#include <cstdint>

#include "base/File.h"
#include "base/Swap.h"
#include "image/AreaDir.h"
#include "image/AreaNav.h"
#include "image/Gvar.h"

namespace ZOL {

class Date;
class DomainVal;
class Image;
class String;

// An AREA file is a 64-word directory, a navigation block (128 words, or 640 for GVAR) and a data
// block of lines, each an optional prefix and then the elements of one band, 1 or 2 bytes each.
// The directory's version word (word 2, always 4) tells the byte order of every number word; a file
// in which it is neither 4 nor 4 reversed is taken as the sync-framed variant, whose directory and
// navigation each follow the bytes 00 FF 00 FF 00 FF 00 FF and which carries no pixels this reader
// takes.
//
// Navigation types PS, LAMB, MERC, RECT, MSAT, MOLL and GVAR give the image a map domain whose
// grid points are the area's pixels. Longitudes in navigation blocks count positive west; the map
// navigations write their angles as DDDMMSS.
//
// Whatever the file says, nothing is read or allocated beyond what it holds: the data offset
// (word 34, from the start of the file) must lie past the directory, the image size is checked
// before allocation, only one band of 1- or 2-byte elements is read, and a file that ends before its
// last pixel keeps the pixels read, with a warning, and answers 0.
class AreaFile {
public:
  AreaFile();
  ~AreaFile();
  AreaFile(const AreaFile&) = delete;
  AreaFile& operator=(const AreaFile&) = delete;

  int init();  // returns 0
  int open(const char* name);  // 1, or 0 when the file cannot be opened
  int close();                 // 0 when nothing is open, else 1
  int rewind();                // 0 when nothing is open, else 1
  bool isOpen() const { return opened; }

  // Directory and navigation: 1 done, 0 the file ends early or is not an AREA file, -1 the second
  // sync pattern of a sync-framed file is missing.
  int readHeader();
  // readHeader(), then the image's size, date, label, description and domain; 1 or 0.
  int readHeader(Image& image);
  // The value table and the pixels: 1, or 0 when the pixels cannot all be had (a sync-framed file,
  // several bands, an element size other than 1 or 2 bytes, a data block outside the file, a file
  // that ends before the last pixel).
  int readData(Image& image);
  int read(Image& image);  // readHeader(image) and readData(image): 1 when both gave 1

  // The map domain of the navigation: 1, or 0 (with a warning for a navigation that cannot place
  // the image) when there is none.
  int calcDomain(DomainVal& v);
  int getImageDate(Date& d);  // the nominal date and time; 1
  int64_t getImageDate();     // the same in seconds since 1970
  int getComment(String& s);  // the 32 comment characters without surrounding blanks; 1

  int readByte();  // the next byte, 0 to 255; -1 at the end of the file
  int readWord();  // the next 4 bytes as a big-endian number; 0 when fewer are left
  int getSync();   // finds 00 FF 00 FF 00 FF 00 FF within 1024 attempts: 1, else 0

  int print();      // the directory and "NavType: %s\n"
  int printNav();   // the generic navigation block
  int printGvar();  // prints nothing

  // What the header gave.
  int getFileType() const { return file_type; }  // 1 host order, 2 reversed, 0 sync-framed
  const AreaDir& getDir() const { return dir; }
  const char* getNavType() const { return nav_type; }
  const AreaNav& getNav() const { return nav; }
  const Gvar& getGvar() const { return gvar; }

private:
  int readNavigation();
  int readPixels(Image& image);
  bool pngAt(int64_t offset);  // whether a PNG stream starts at the offset
  bool dataIsPng();  // whether a PNG stream starts at the data offset or after the comment cards there
  int mapDomain(DomainVal& v, double x, double y);

  File file;
  int file_type;
  Swap swap;
  bool opened;
  AreaDir dir;
  char nav_type[5];
  AreaNav nav;
  Gvar gvar;
  int bshift;
};

}  // namespace ZOL
