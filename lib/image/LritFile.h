// LRIT image segment files: header records, navigation, raw or JPEG-compressed pixels.
#pragma once


namespace ZOL {

class Image;

// Holds the place of the LRIT reader in the satellite file front end with the reader's interface.
// This build does not read LRIT files: every operation prints the warning
// "LRIT files are not supported" and answers 0; construction, destruction and the isOpen() query
// stay silent so that holding the reader costs nothing.
class LritFile {
public:
  LritFile();
  explicit LritFile(const char* name);
  ~LritFile();
  LritFile(const LritFile&) = delete;
  LritFile& operator=(const LritFile&) = delete;

  int init();
  int open(const char* name);
  int close();
  int getHeader();
  int readHeader(Image& image);
  int read(Image& image);
  bool isOpen() const { return opened; }

private:
  static int refuse();

  bool opened;
};

}  // namespace ZOL
