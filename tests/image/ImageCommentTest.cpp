// The comment lines that PNG and GIF files carry an image's labels and domain in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImageComment.h"

using ZOL::Image;
using ZOL::ImageComment;

// Lines of one text are applied to the same image in order, so a later label overwrites an earlier
// one, while domain texts reach the callback in the order of their lines.
TEST(ImageComment, LabelsAppliedDomainsHandedBack) {
  Image img;
  std::vector<std::string> domains;
  // The final ti= has no newline after it and still counts as a line; junk matches no key and is
  // passed over.
  ImageComment::apply(img, "junk\nti=IR, band 13!\npd=ps,40,-100,3,2,1,1\ndt=12Z 25 DEC 08\nproj=latlon\nti=",
                      [&](const char* d) { domains.push_back(d); });
  EXPECT_STREQ(img.getInfo(), "") << "the last description line wins, even an empty one";
  EXPECT_STREQ(img.getDatim(), "12Z 25 DEC 08");
  ZOL::Date d = img.getDate();
  EXPECT_EQ(d.year, 2008);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 25);
  EXPECT_EQ(d.hour, 12);
  ASSERT_EQ(domains.size(), 2u);
  EXPECT_EQ(domains[0], "ps,40,-100,3,2,1,1");
  EXPECT_EQ(domains[1], "latlon");

  struct Case {
    const char* line;
    const char* domain;  // null: none
    const char* info;
    const char* why;
  };
  const Case cases[] = {
      {"ti=abc", nullptr, "abc", "description"},
      {"TI=abc", nullptr, "", "keys are lower case"},
      {" ti=abc", nullptr, "", "a key starts the line"},
      {"pd=", "", "", "an empty domain text is still a domain line"},
      {"proj=x", "x", "", "proj="},
      {"projection=x", nullptr, "", "no key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh image for each case, so an expected "" cannot be hidden by the abc of an earlier
    // one.
    Image one;
    const char* got = ImageComment::applyLine(one, c.line);
    // Null means no domain line, but pd= gives a non-null empty string, so callers must test the
    // pointer.
    if (c.domain)
      EXPECT_STREQ(got, c.domain);
    else
      EXPECT_EQ(got, nullptr);
    EXPECT_STREQ(one.getInfo(), c.info);
  }
  EXPECT_EQ(ImageComment::applyLine(img, nullptr), nullptr);
  ImageComment::apply(img, nullptr, [](const char*) { FAIL() << "no lines in no text"; });
}
