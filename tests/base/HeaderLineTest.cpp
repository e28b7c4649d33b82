// Header lines of the own formats: read whole with trailing white space off, or refused with one
// warning when longer than the field; the tail of a refused line never passes for the next line.
#include <gtest/gtest.h>

#include <string>

#include "base/File.h"
#include "base/HeaderLine.h"
#include "support/TestSupport.h"

using ZOL::File;
using ZOL::HeaderLine;

TEST(HeaderLine, WholeLinesOrRefused) {
  struct Case {
    std::string text;  // the line, then "next\n" follows unless the file ends
    int answer;
    const char* line;  // what the buffer holds
    const char* why;
  };
  const Case cases[] = {
      {"abcdefg\n", 7, "abcdefg", "the field's seven characters"},
      {"abcdefgh\n", HeaderLine::TOO_LONG, "", "eight: refused, not cut to seven"},
      {"abcdefg \n", HeaderLine::TOO_LONG, "", "a blank past the field counts"},
      {"abc \t \n", 3, "abc", "trailing white space within the field is removed"},
      {"\n", 0, "", "an empty line is a line"},
      {"abcdefg", 7, "abcdefg", "a last line of seven without its newline"},
      {"abcdefgh", HeaderLine::TOO_LONG, "", "a last line of eight without its newline"},
      {"", HeaderLine::END, "", "no line left"},
  };
  ZOLTest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = dir.file("h.txt");
    bool last = c.text.empty() || c.text.back() != '\n';
    ZOLTest::writeFile(path, c.text + (last ? "" : "next\n"));
    File f(path.c_str(), "r");
    char buf[8] = "xxxxxxx";
    std::string err = ZOLTest::captureStderr(
        [&] { EXPECT_EQ(HeaderLine::read(f, buf, sizeof buf, "Grid file", "g.grd", "domain"), c.answer); });
    EXPECT_STREQ(buf, c.line);
    EXPECT_EQ(err, c.answer == HeaderLine::TOO_LONG
                       ? "Grid file g.grd: the domain line is longer than 7 characters: refused\n"
                       : "");
    if (!last) {
      EXPECT_EQ(HeaderLine::read(f, buf, sizeof buf, "Grid file", "g.grd", "codes"), 4);
      EXPECT_STREQ(buf, "next");
    }
    EXPECT_EQ(HeaderLine::read(f, buf, sizeof buf, "Grid file", "g.grd", "codes"), HeaderLine::END);
  }
}
