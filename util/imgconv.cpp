// imgconv: converts one compressed GINI satellite image file into the PNG image "sat.png" in the
// current directory, printing the image header on the way.
//
// Exit status: 0 done; NORUN without an input name; NOFILE when the input cannot be opened;
// NODATA when it is not a whole GINI image; NOWRITE when "sat.png" cannot be written (the previous
// "sat.png", if any, is then left as it was).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/File.h"
#include "base/FileAttr.h"
#include "base/Prog.h"
#include "base/Zol.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/SatFile.h"

using namespace ZOL;

namespace {

constexpr const char* kOutput = "sat.png";

// The whole job; every object is gone when it answers, so files are closed and arrays freed
// before the process ends.
Zol::Error convert(const char* input) {
  Image image;
  SatFile sfile;
  Zol::Error result = Zol::NOERR;
  if (!sfile.open(input, FileAttr::READ, SatFile::GINIZ)) {
    int err = errno;
    Zol::outError("imgconv: unable to open %s: %s\n", input, err ? strerror(err) : "not readable");
    result = Zol::NOFILE;
  } else if (!sfile.read(image)) {
    Zol::outError("imgconv: %s does not hold a whole compressed GINI image\n", input);
    result = Zol::NODATA;
  }
  sfile.close();
  image.print();
  if (result != Zol::NOERR) return result;

  ImageFile ifile;
  errno = 0;
  if (!ifile.write(kOutput, ImageFile::PNG, image)) {
    Zol::outError("imgconv: unable to write %s: %s\n", kOutput, File::writeFailure(errno));
    return Zol::NOWRITE;
  }
  return Zol::NOERR;
}

}  // namespace

int main(int argc, char** argv) {
  Prog::readResrcFile("huemap");
  if (argc < 2 || !argv[1] || !*argv[1]) {
    printf("Usage: imgconv file\n");
    Zol::exit(Zol::NORUN);
  }
  Zol::Error code = convert(argv[1]);
  if (code != Zol::NOERR) Zol::exit(code);
  return 0;
}
