// Skyfold satellite files: a token header ended by "end", then 8-bit rows.
#pragma once


namespace ZOL {

class Image;

// Holds the place of the Skyfold reader in the satellite file front end with the reader's interface.
// This build does not read Skyfold files: every operation prints the warning
// "Skyfold files are not supported" and answers 0; construction, destruction and the isOpen() query
// stay silent so that holding the reader costs nothing.
class SatSkyFile {
public:
  SatSkyFile();
  SatSkyFile(const char* name, int mode);
  ~SatSkyFile();
  SatSkyFile(const SatSkyFile&) = delete;
  SatSkyFile& operator=(const SatSkyFile&) = delete;

  int init();
  int open(const char* name, int mode);
  int close();
  int rewind();
  int setCalibration(const char* text);
  int setDomain(const char* text);
  int setMapRemove(int flag);
  int readHeader(Image& image);
  int readData(Image& image);
  int read(Image& image);
  bool isOpen() const { return opened; }

private:
  static int refuse();

  bool opened;
};

}  // namespace ZOL
