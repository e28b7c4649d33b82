// The image file front end: choosing a handler by type, content or name, the GIF handler that
// refuses, and output files that take their name only when complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/File.h"
#include "image/Image.h"
#include "image/ImageCheck.h"
#include "image/ImageFile.h"
#include "support/TestSupport.h"

using ZOL::Image;
using ZOL::ImageFile;
using ZOLTest::samePixels;

namespace {

// Returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper, not the
// test that called it.
void makeImage(Image& img, int w, int h) {
  img.set(w, h, 8);
  ASSERT_EQ(img.allocData(), 1);
  std::vector<unsigned char> row(static_cast<size_t>(w));
  for (int y = 0; y < h; y++) {
    // A 3 x 2 image holds 0, 1, 2 and 3, 4, 5, so swapped rows or columns show; the largest one
    // here, 30 x 20, reaches 29 + 57 = 86 and fits a byte.
    for (int x = 0; x < w; x++) row[size_t(x)] = static_cast<unsigned char>(x + 3 * y);
    img.setRow(y, row.data());
  }
}

}  // namespace

TEST(ImageFile, TypesByNameAndContent) {
  struct Case {
    const char* name;
    int type;
  };
  // Endings match in either case and need no dot, so xpng counts as PNG, while mg is too short to
  // match.
  const Case names[] = {{"a.IMGZ", 2}, {"a.img", 1}, {"a.tif", 0}, {"sat.png", 4}, {"xpng", 4},
                        {"x.Gif", 3}, {"mg", 0}, {"", 0}};
  for (const auto& c : names) EXPECT_EQ(ImageFile::checkFilename(c.name), c.type) << c.name;
  ImageFile f;
  EXPECT_EQ(f.getType("imgz"), 2);
  EXPECT_EQ(f.getType("PNG"), 0) << "type names are exact";

  ZOLTest::TempDir dir;
  // Here name holds the file's bytes. The ZOLIMG4Z content gives 1, although the .IMGZ ending
  // above gives 2.
  const Case contents[] = {{"GIF89a....", 3}, {"\x89PNG\r\n\x1a\n", 4}, {"ZOLIMG4Z\n", 1}, {"II*\0", 0}};
  for (const auto& c : contents) {
    ZOLTest::writeFile(dir.file("f.dat"), c.name);
    EXPECT_EQ(ImageFile::checkType(dir.file("f.dat").c_str()), c.type) << c.name;
  }
  EXPECT_EQ(ImageFile::checkType(dir.file("none").c_str()), 0);
}

TEST(ImageFile, GifWrittenByItsEndingAndReadByItsFirstBytes) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 3, 2);
  // Type 0 names no handler, so the .gif ending picks it.
  EXPECT_EQ(ImageFile().write(dir.file("a.gif").c_str(), 0, img), 1);
  // The copy's .dat ending names no handler, which leaves only the content to choose by.
  ZOLTest::writeFile(dir.file("b.dat"), ZOLTest::readFile(dir.file("a.gif")));
  Image back;
  EXPECT_EQ(ImageFile().read(dir.file("b.dat").c_str(), back), 1);
  EXPECT_EQ(ZOLTest::rowsOf(back), ZOLTest::rowsOf(img));
}

TEST(ImageFile, OpenReadWriteClose) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 3, 2);
  ImageFile f;
  EXPECT_EQ(f.open(dir.file("x.tif").c_str(), 1), 0) << "no handler for the ending";
  EXPECT_FALSE(f.isOpen());
  ASSERT_EQ(f.open(dir.file("x.imgz").c_str(), 1, "imgz"), 1);
  EXPECT_EQ(f.read(img), 0) << "opened for writing";
  EXPECT_EQ(f.write(img), 1);
  // Closing comes before the reopening, since output takes its name only when complete; the same
  // object then serves for reading.
  EXPECT_EQ(f.close(), 1);
  Image back;
  ASSERT_EQ(f.open(dir.file("x.imgz").c_str()), 1);
  // The type is 1 although the file was opened for writing as imgz, because reading goes by
  // content.
  EXPECT_EQ(f.getCurrentType(), 1);
  EXPECT_EQ(f.write(back), 0) << "opened for reading";
  EXPECT_EQ(f.read(back), 1);
  f.close();
  EXPECT_TRUE(samePixels(img, back));
  EXPECT_EQ(f.open(dir.file("missing.img").c_str()), 0);
}

TEST(ImageFile, OutputFilesTakeTheirNameWhenComplete) {
  ZOLTest::TempDir dir;
  Image img;
  makeImage(img, 30, 20);
  // The mask belongs to the whole process. Fixing it at 022 makes a plain creation 0666 & ~022 =
  // 0644 whatever the caller's setting, and the old mask is put back at the end.
  mode_t mask = umask(022);

  // New directories are made; the file gets the permissions of a plain creation.
  std::string nested = dir.file("a/b/c.png");
  ASSERT_EQ(ImageFile().write(nested.c_str(), 0, img), 1);
  struct stat st;
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Writing through a link replaces the file it names and keeps the link.
  std::string target = dir.file("target.img");
  std::string link = dir.file("link.img");
  ZOLTest::writeFile(target, "old");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(ImageFile().write(link.c_str(), 0, img), 1);
  // lstat looks at the link itself; stat would follow it and report the target.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  Image back;
  // Reading by the target's own name shows that the new pixels replaced "old" there.
  ASSERT_EQ(ImageFile().read(target.c_str(), back), 1);
  EXPECT_TRUE(samePixels(img, back));

  // A handler opened for writing and closed without a write leaves nothing behind.
  ImageFile f;
  ASSERT_EQ(f.open(dir.file("never.png").c_str(), 1), 1);
  f.close();
  // The -A option lists dot files too, so a leftover temporary file would show under any name; a
  // is the directory made for the nested output.
  EXPECT_EQ(ZOLTest::runCapture("ls -A " + dir.path()), "a\nlink.img\ntarget.img\n");
  umask(mask);
}
