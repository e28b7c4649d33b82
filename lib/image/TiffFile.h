// TIFF and GeoTIFF images, read as satellite files.
#pragma once


namespace ZOL {

class Image;

// Holds the place of the TIFF reader in the satellite file front end with the reader's interface.
// This build does not read TIFF files: every operation prints the warning
// "TIFF files are not supported" and answers 0; construction, destruction and the isOpen() query
// stay silent so that holding the reader costs nothing.
class TiffFile {
public:
  TiffFile();
  TiffFile(const char* name, int mode);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  int init();
  int open(const char* name, int mode);
  int close();
  int read(Image& image);
  int write(Image& image);
  bool isOpen() const { return opened; }

private:
  static int refuse();

  bool opened;
};

}  // namespace ZOL
