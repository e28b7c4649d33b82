// Big-endian fields in the three sign forms, at the limits of each width (values worked by hand).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/Octets.h"

using ZOL::Octets;

namespace {

// Takes two hex digits per octet, so "81e9bc" gives three octets. The loop also tests p[1], so an
// odd last digit is dropped instead of being read past the terminator, and std::stoi throws on a
// pair that does not start with a hex digit.
std::string unhex(const char* text) {
  std::string out;
  for (const char* p = text; p[0] && p[1]; p += 2) out += char(std::stoi(std::string(p, 2), nullptr, 16));
  return out;
}

// The pointer borrows the string's storage, so the string must outlive it; the tests keep theirs
// in a local variable.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

TEST(Octets, ReadsTheThreeSignForms) {
  struct Case {
    const char* hex;
    // Expected readings of the same octets. For 81e9bc, u is 8513980, s is u - 2^24 = -8263236,
    // and sm drops the sign bit and negates the rest: -(8513980 - 8388608) = -125372.
    uint32_t u;
    int32_t s;
    int32_t sm;
    const char* why;
  };
  const Case cases[] = {
      {"00", 0, 0, 0, "zero"},
      {"7f", 127, 127, 127, "largest positive octet"},
      {"80", 128, -128, 0, "sign bit alone: -128, and a negative zero in sign-and-magnitude"},
      {"81", 129, -127, -1, "the forms part ways"},
      {"ff", 255, -1, -127, "all ones"},
      {"0100", 256, 256, 256, "the high octet comes first"},
      {"7fff", 32767, 32767, 32767, "largest positive two octets"},
      {"8000", 32768, -32768, 0, "two-octet sign bit"},
      {"8001", 32769, -32767, -1, ""},
      {"ffff", 65535, -1, -32767, ""},
      {"0186a0", 100000, 100000, 100000, "three octets"},
      {"800000", 8388608, -8388608, 0, "three-octet sign bit"},
      {"81e9bc", 8513980, -8263236, -125372, "a southern latitude in ten-thousandths of a degree"},
      {"ffffff", 16777215, -1, -8388607, ""},
      {"7fffffff", 2147483647u, INT32_MAX, INT32_MAX, "largest positive four octets"},
      {"80000000", 2147483648u, INT32_MIN, 0, "four-octet sign bit"},
      {"80000001", 2147483649u, -2147483647, -1, ""},
      {"ffffffff", 4294967295u, -1, -2147483647, "all ones, four octets"},
      {"12345678", 0x12345678u, 0x12345678, 0x12345678, "order of four octets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hex) + " " + c.why);
    std::string b = unhex(c.hex);
    // The field width is the length of the hex text, so leading zeros count: "0100" is a two-octet
    // field.
    int n = int(b.size());
    EXPECT_EQ(Octets::getU(bytes(b), n), c.u);
    EXPECT_EQ(Octets::getS(bytes(b), n), c.s);
    EXPECT_EQ(Octets::getSM(bytes(b), n), c.sm);

    // Writing the value back gives the same octets (a negative zero comes back as a plain zero).
    unsigned char out[4] = {0xee, 0xee, 0xee, 0xee};
    ASSERT_EQ(Octets::putU(out, n, c.u), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), b);
    ASSERT_EQ(Octets::putS(out, n, c.s), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), b);
    ASSERT_EQ(Octets::putSM(out, n, c.sm), 1);
    EXPECT_EQ(Octets::getSM(out, n), c.sm);
    // Skips only the negative zeros such as 80 and 8000, where sm is 0 but the first octet is not;
    // "00" is still compared.
    if (c.sm != 0 || b[0] == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), b);
    }
    // With n = 4 the field fills the whole array and there is no out[n] to look at.
    if (n < 4) {
      EXPECT_EQ(out[n], 0xee) << "nothing written beyond the field";
    }
  }
}

TEST(Octets, RefusesWhatTheFieldCannotHold) {
  struct Case {
    char form;  // 'u', 's' or 'm'
    int n;
    // Wide enough for both the unsigned and the signed cases; each value fits the 32-bit type it
    // is cast to below, so the cast does not alter what is to be refused.
    int64_t v;
    const char* why;
  };
  const Case cases[] = {
      {'u', 1, 256, "one past one octet"},
      {'u', 3, 1 << 24, "one past three octets"},
      {'s', 1, 128, "above the positive range"},
      {'s', 1, -129, "below the negative range"},
      {'s', 2, -32769, ""},
      {'m', 1, 128, "magnitude needs the sign bit"},
      {'m', 1, -128, ""},
      {'m', 4, INT32_MIN, "no sign-and-magnitude form in four octets"},
      {'u', 0, 0, "width 0"},
      {'s', 5, 0, "width 5"},
      {'m', -1, 0, "negative width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Longer than the widest width tried, 5, so a stray write up to there would show up in the
    // 0xee filling.
    unsigned char out[8] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
    int done = c.form == 'u'   ? Octets::putU(out, c.n, uint32_t(c.v))
               : c.form == 's' ? Octets::putS(out, c.n, int32_t(c.v))
                               : Octets::putSM(out, c.n, int32_t(c.v));
    EXPECT_EQ(done, 0);
    for (unsigned char b : out) EXPECT_EQ(b, 0xee) << "nothing written";
  }
  // All bits are set, so a result of 0 must come from the refused width and not from the data.
  const unsigned char any[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  for (int n : {0, 5, -1}) {
    EXPECT_EQ(Octets::getU(any, n), 0u);
    EXPECT_EQ(Octets::getS(any, n), 0);
    EXPECT_EQ(Octets::getSM(any, n), 0);
  }
}

TEST(Octets, LittleEndianUnsigned) {
  struct Case {
    // Octets in memory order: "3412" reads as 0x34 + 0x12 * 256 = 0x1234.
    const char* hex;
    // Must equal the number of octets in hex, since getUL reads this many from the decoded string.
    int n;
    uint32_t v;
    const char* why;
  };
  const Case cases[] = {
      {"ff", 1, 0xff, "one octet"},
      {"3412", 2, 0x1234, "a GIF screen width: low octet first"},
      {"ffff", 2, 0xffff, "the largest GIF side"},
      {"563412", 3, 0x123456, "three octets"},
      {"78563412", 4, 0x12345678, "four octets"},
      {"ffffffff", 4, 0xffffffffu, "all bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string in = unhex(c.hex);
    EXPECT_EQ(Octets::getUL(bytes(in), c.n), c.v);
    unsigned char out[4] = {0};
    ASSERT_EQ(Octets::putUL(out, c.n, c.v), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(c.n)), in);
  }
  unsigned char out[4] = {0xee, 0xee, 0xee, 0xee};
  EXPECT_EQ(Octets::putUL(out, 2, 0x10000), 0) << "one past two octets";
  EXPECT_EQ(Octets::putUL(out, 5, 1), 0) << "width 5";
  // Checked after both refused calls: out[0] is where the low octet would go, 0 for 0x10000 and 1
  // for the value 1, so either write would replace 0xee.
  EXPECT_EQ(out[0], 0xee) << "nothing written";
  EXPECT_EQ(Octets::getUL(out, 0), 0u);
}
