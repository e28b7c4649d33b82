// PNG image files through libpng: palette, transparency and the text chunks that carry an image's
// labels and map domain.
#pragma once

#include "base/File.h"
#include "base/OutputFile.h"
#include "base/String.h"
#include "image/Image.h"

namespace ZOL {

struct PngWriteJob;
struct PngReadJob;

// Writes an Image as an 8-bit palette PNG (indexed and data-value images) or an RGB PNG (true
// colour), with the text chunks "Title", "Software", "Creation Time", "Date/Time", "Information",
// "Plot Domain" (when the domain is set) and "Comment" (when given), in that order; reads PNG files
// back into an Image, restoring the labels and the domain from those chunks.
class PngFile {
public:
  PngFile();
  PngFile(const char* name, int access);
  ~PngFile();
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;

  int init();
  int open(const char* name, int access);
  bool isOpen() const { return opened; }
  // Closes the file; a file being written whose write did not complete is discarded.
  int close();
  int setTitle(const char* text);
  int setComment(const char* text);
  int setInterlace(int inter) {
    use_inter = inter;
    return 1;
  }
  // Writes the image to the open file and closes it; 1 only when every byte and the close succeeded.
  int write(Image& img);
  // Reads the open file into the image; the file stays open.
  int read(Image& img);
  int write(const char* name, Image& img);
  int read(const char* name, Image& img);

private:
  // The libpng calls, in frames that hold plain data only (libpng leaves them by longjmp).
  static int writeCore(PngWriteJob* job);
  static int readCore(PngReadJob* job);
  int prepareWrite(Image& img, PngWriteJob& job);
  static int setupImage(PngReadJob& job);
  static void applyTexts(PngReadJob& job, int count);
  static void applyDomain(Image& img, const char* text, int width, int height);

  File file;
  bool opened;
  int access;
  int use_inter;
  char title[40];
  char comment[1000];
  String name;
  OutputFile output;  // a file being written lives under a temporary name until it is complete
};

}  // namespace ZOL
