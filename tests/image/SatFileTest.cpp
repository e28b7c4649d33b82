// Satellite file front end: type names and codes, the mode rules of open, dispatch to the readers
// (GINI, own image format, PNG) and to the placeholders of readers this build lacks, raw output,
// and files that stay open only as long as they should.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "base/FileAttr.h"
#include "base/Filename.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "image/SatFile.h"
#include "support/TestSupport.h"

using ZOL::FileAttr;
using ZOL::Image;
using ZOL::ImageFile;
using ZOL::SatFile;

namespace {

const std::string kMerc = ZOLTest::testData("image/gini/merc.giniz");
const std::string kMercPlain = ZOLTest::testData("image/gini/merc.gini");

// Open file descriptors of this process: a closed reader gives its descriptor back.
int openDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (readdir(d)) n++;
  closedir(d);
  return n;
}

int entriesIn(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return -1;
  while (struct dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") n++;
  closedir(d);
  return n;
}

Image sixPixels() {
  Image img;
  img.set(3, 2, 8);
  img.allocData();
  for (int i = 0; i < 6; i++) img.setPixel(i % 3, i / 3, i + 1);
  return img;
}

// Quietly: the compressed GINI reader prints its buffers on standard output.
int quietRead(SatFile& s, Image& img) {
  testing::internal::CaptureStdout();
  int ok = s.read(img);
  testing::internal::GetCapturedStdout();
  return ok;
}

}  // namespace

TEST(SatFile, TypeNames) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"raw", 1},  {"img", 2},  {"imgz", 3}, {"gini", 4}, {"giniz", 5},  {"skyfold", 6},
                        {"skysat", 6}, {"area", 7}, {"tiff", 8}, {"lrit", 9}, {"gif", 10}, {"png", 11}};
  for (const Case& c : cases) EXPECT_EQ(SatFile::getType(c.name), c.code) << c.name;
  for (const char* unknown : {"GINI", "Png", "", "gini "}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(SatFile::getType(unknown), 0) << unknown;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("SatFile: unknown type: ") + unknown + "\n");
  }
}

TEST(SatFile, CheckTypeByFirstWord) {
  ZOLTest::TempDir dir;
  struct Case {
    const char* content;
    int code;
  };
  // Only the first letters count: a version 4 compressed own image ("ZOLIMG4Z") answers 2.
  const Case cases[] = {{"ZOLSAT 1\n", 2}, {"ZOLIMGZ\n", 3}, {"ZOLIMG4Z\n", 2}, {"ZOLIMG4\n", 2}, {"GIF89a", 0}, {"", 0}};
  for (const Case& c : cases) {
    ZOLTest::writeFile(dir.file("f"), c.content);
    EXPECT_EQ(SatFile::checkType(dir.file("f").c_str()), c.code) << c.content;
  }
  EXPECT_EQ(SatFile::checkType(dir.file("missing").c_str()), -1);
}

TEST(SatFile, OpenFollowsTheModeRules) {
  ZOLTest::TempDir dir;
  SatFile s;
  EXPECT_EQ(s.open(kMerc.c_str(), FileAttr::READ, SatFile::RAW), 0) << "raw files are written only";
  EXPECT_EQ(s.open(dir.file("w").c_str(), FileAttr::WRITE, SatFile::GINI), 0) << "GINI is read only";
  EXPECT_EQ(s.open(kMerc.c_str(), 2, SatFile::GINIZ), 0) << "no append mode";
  EXPECT_EQ(s.open(kMerc.c_str(), FileAttr::READ, 0), 0);
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.open(kMerc.c_str(), FileAttr::READ, SatFile::GINIZ), 1) << "the object stays usable";
  EXPECT_TRUE(s.isOpen());
  Image img;
  EXPECT_EQ(quietRead(s, img), 1);
  EXPECT_EQ(img.getWidth(), 64);
}

TEST(SatFile, ReadsByTypeCode) {
  ZOLTest::TempDir dir;
  Image gini;
  SatFile s;
  testing::internal::CaptureStdout();
  ASSERT_EQ(s.read(kMerc.c_str(), SatFile::GINIZ, gini), 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(gini.getWidth(), 64);

  Image plain;
  ASSERT_EQ(s.read(kMercPlain.c_str(), "gini", plain), 1);
  EXPECT_EQ(std::string((const char*)plain.getData(), 64 * 48), std::string((const char*)gini.getData(), 64 * 48));

  // The own image format and PNG, written by the image front end, come back through their readers.
  ImageFile out;
  ASSERT_EQ(out.write(dir.file("a.imgz").c_str(), ImageFile::IMGZ, gini), 1);
  ASSERT_EQ(out.write(dir.file("a.png").c_str(), ImageFile::PNG, gini), 1);
  struct Case {
    std::string path;
    int type;
  };
  const Case cases[] = {{dir.file("a.imgz"), SatFile::IMGZ}, {dir.file("a.png"), SatFile::PNG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Image back;
    ASSERT_EQ(s.read(c.path.c_str(), c.type, back), 1);
    EXPECT_EQ(back.getWidth(), 64);
    EXPECT_EQ(std::string((const char*)back.getData(), 64 * 48), std::string((const char*)gini.getData(), 64 * 48));
    EXPECT_STREQ(back.getInfo(), gini.getInfo());
  }
}

TEST(SatFile, NameAndTypeFromAFilename) {
  // A literal file name with the format word of a name convention.
  ZOL::Filename f(kMerc.c_str());
  f.setType("giniz");
  SatFile s;
  Image img;
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.read(f, img), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(img.getWidth(), 64);
  f.setType("GINIZ");
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.read(f, img), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SatFile: unknown type: GINIZ\n");
}

TEST(SatFile, HeaderAloneAndTypesWithoutOne) {
  SatFile s;
  Image img = sixPixels();
  ASSERT_EQ(s.open(kMercPlain.c_str(), FileAttr::READ, SatFile::GINI), 1);
  EXPECT_EQ(s.getHeader(img), 1);
  EXPECT_EQ(img.getWidth(), 64);
  EXPECT_FALSE(img.validData()) << "no pixels were read";
  s.close();

  ZOLTest::TempDir dir;
  ImageFile out;
  ASSERT_EQ(out.write(dir.file("a.png").c_str(), ImageFile::PNG, img = sixPixels()), 1);
  for (int type : {SatFile::TIFF, SatFile::GIF, SatFile::PNG}) {
    SCOPED_TRACE(type);
    Image before = sixPixels();
    s.open(dir.file("a.png").c_str(), FileAttr::READ, type);
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.getHeader(before), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.getWidth(), 0) << "the image was reset";
    s.close();
  }
}

TEST(SatFile, TiffReaderRefusesOtherFormats) {
  // The type code alone chooses the reader: a GINI file read as TIFF is refused by the TIFF reader.
  SatFile s;
  Image img;
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.read(kMerc.c_str(), SatFile::TIFF, img), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Not a TIFF file: " + kMerc + "\n"), std::string::npos);
  EXPECT_FALSE(img.validData());
  s.close();
}

TEST(SatFile, RawOutputIsThePixelRowsAlone) {
  ZOLTest::TempDir dir;
  Image img = sixPixels();
  SatFile s;
  ASSERT_EQ(s.write(dir.file("out.raw").c_str(), SatFile::RAW, img), 1);
  EXPECT_EQ(ZOLTest::readFile(dir.file("out.raw")), std::string("\1\2\3\4\5\6", 6));
  EXPECT_EQ(entriesIn(dir.path()), 1) << "no temporary file is left";
  EXPECT_EQ(s.write(dir.file("out.img").c_str(), SatFile::IMG, img), 0) << "only raw output is written this way";

  // A failed write leaves nothing under the final name (the parent is a plain file, root or not).
  ZOLTest::writeFile(dir.file("plainfile"), "x");
  EXPECT_EQ(s.write(dir.file("plainfile/out.raw").c_str(), SatFile::RAW, img), 0);
  ASSERT_EQ(s.open(dir.file("short.raw").c_str(), FileAttr::WRITE, SatFile::RAW), 1);
  Image header = sixPixels();
  header.setHeight(10);  // more rows than the pixels hold
  EXPECT_EQ(s.write(header), 0);
  EXPECT_EQ(s.close(), 0);
  EXPECT_EQ(entriesIn(dir.path()), 2) << "the failed output is removed";
}

TEST(SatFile, OpeningAgainClosesThePreviousReader) {
  int base = openDescriptors();
  ASSERT_GT(base, 0);
  SatFile s;
  ASSERT_EQ(s.open(kMerc.c_str(), FileAttr::READ, SatFile::GINIZ), 1);
  EXPECT_EQ(openDescriptors(), base + 1);
  EXPECT_EQ(s.open("/nonexistent/x.gini", FileAttr::READ, SatFile::GINIZ), 0);
  EXPECT_EQ(openDescriptors(), base) << "a failed open does not keep the earlier file";
  ASSERT_EQ(s.open(kMerc.c_str(), FileAttr::READ, SatFile::GINIZ), 1);
  ZOLTest::TempDir dir;
  Image img = sixPixels();
  ImageFile out;
  ASSERT_EQ(out.write(dir.file("a.png").c_str(), ImageFile::PNG, img), 1);
  ASSERT_EQ(s.open(dir.file("a.png").c_str(), FileAttr::READ, SatFile::PNG), 1);
  EXPECT_EQ(openDescriptors(), base + 1) << "only the PNG file is open";

  // A failed convenience read keeps its file until close.
  ZOLTest::writeFile(dir.file("bad.giniz"), "TIGH05 KNES 161745\r\r\n" + std::string(600, 'x'));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.read(dir.file("bad.giniz").c_str(), SatFile::GINIZ, img), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(openDescriptors(), base + 1);
  EXPECT_EQ(s.close(), 1);
  EXPECT_EQ(openDescriptors(), base);
}
