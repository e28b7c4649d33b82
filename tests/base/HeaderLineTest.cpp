// Header lines of the own formats: read whole with trailing white space off, or refused with one
// warning when longer than the field or holding a NUL; the tail of a refused line never passes for
// the next line.
#include <gtest/gtest.h>

#include <string>

#include "base/File.h"
#include "base/HeaderLine.h"
#include "support/TestSupport.h"

using ZOL::File;
using ZOL::HeaderLine;

TEST(HeaderLine, WholeLinesOrRefused) {
  using namespace std::string_literals;
  const std::string tooLong = "Grid file g.grd: the domain line is longer than 7 characters: refused\n";
  const std::string nul = "Grid file g.grd: the domain line holds a NUL character: refused\n";
  struct Case {
    std::string text;  // the line, then "next\n" follows unless the file ends
    int answer;
    const char* line;  // what the buffer holds
    std::string warning;
    const char* why;
  };
  const Case cases[] = {
      {"abcdefg\n", 7, "abcdefg", "", "the field's seven characters"},
      {"abcdefgh\n", HeaderLine::REFUSED, "", tooLong, "eight: refused, not cut to seven"},
      {"abcdefg \n", HeaderLine::REFUSED, "", tooLong, "a blank past the field counts"},
      {"abc \t \n", 3, "abc", "", "trailing white space within the field is removed"},
      {"\n", 0, "", "", "an empty line is a line"},
      {"abcdefg", 7, "abcdefg", "", "a last line of seven without its newline"},
      {"abcdefgh", HeaderLine::REFUSED, "", tooLong, "a last line of eight without its newline"},
      {"", HeaderLine::END, "", "", "no line left"},
      {"0.2\0" "50\n"s, HeaderLine::REFUSED, "", nul, "a NUL would cut 0.250 to 0.2"},
      {"\0\n"s, HeaderLine::REFUSED, "", nul, "a NUL alone is no empty line"},
      {"abc\0   \n"s, HeaderLine::REFUSED, "", nul, "a NUL before trailing blanks"},
      {"abcdef\0\n"s, HeaderLine::REFUSED, "", nul, "a NUL as the field's last character"},
      {"ab\0d"s, HeaderLine::REFUSED, "", nul, "a last line holding a NUL, without its newline"},
      {"abcdefg\0\n"s, HeaderLine::REFUSED, "", tooLong, "a NUL past the field: the line is too long"},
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
    EXPECT_EQ(err, c.warning);
    if (!last) {
      EXPECT_EQ(HeaderLine::read(f, buf, sizeof buf, "Grid file", "g.grd", "codes"), 4);
      EXPECT_STREQ(buf, "next");
    }
    EXPECT_EQ(HeaderLine::read(f, buf, sizeof buf, "Grid file", "g.grd", "codes"), HeaderLine::END);
  }
}
