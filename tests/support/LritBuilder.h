// Builds LRIT segment files for tests from the published layout: header records of one type octet,
// a big-endian total length that counts these three octets, and the data; a segment is the primary
// header (whose total header length says where the image data begin), the records and the data.
#pragma once

#include <cstdint>
#include <string>

namespace ZOLTest {
namespace Lrit {

inline std::string be16(unsigned v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

inline std::string record(int type, const std::string& data) {
  return std::string(1, char(type)) + be16(unsigned(data.size() + 3)) + data;
}
inline std::string structure(int bits, int cols, int rows, int compress) {
  return record(1, std::string(1, char(bits)) + be16(cols) + be16(rows) + std::string(1, char(compress)));
}
inline std::string navigation(const std::string& name, int32_t cfac, int32_t lfac, int32_t coff, int32_t loff) {
  std::string pname = name;
  pname.resize(32, ' ');
  return record(2, pname + be32(uint32_t(cfac)) + be32(uint32_t(lfac)) + be32(uint32_t(coff)) + be32(uint32_t(loff)));
}
inline std::string annotation(const std::string& text) { return record(4, text); }
inline std::string timeStamp(unsigned days, uint32_t ms) { return record(5, std::string(1, '\x40') + be16(days) + be32(ms)); }
inline std::string segmentId(int seg, int nseg, int line) {
  return record(128, std::string(1, char(seg)) + std::string(1, char(nseg)) + be16(line));
}

// A segment: primary header (its total header length counts `pad` octets after the records), the
// records, the padding, then the data.
inline std::string segment(const std::string& records, const std::string& data, int pad = 0) {
  uint32_t total = uint32_t(16 + records.size() + size_t(pad));
  return record(0, std::string(1, '\0') + be32(total) + std::string(8, '\0')) + records + std::string(size_t(pad), '\0') +
         data;
}

inline std::string ramp(int cols, int rows) {
  std::string s;
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < cols; x++) s.push_back(char(1 + (x * 7 + y * 31) % 250));
  return s;
}

}  // namespace Lrit
}  // namespace ZOLTest
