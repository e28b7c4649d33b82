// Builds McIDAS AREA files for tests from the published layout: a 64-word directory, a navigation
// block (128 words, 640 for GVAR) and a data block of lines with optional prefixes, in either byte
// order; or, in place of the lines, any bytes at the data offset (a compressed stream, say). The
// navigation block may also follow the data block, as word 35 allows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ZOLTest {

class AreaBuilder {
public:
  static constexpr int kDirWords = 64;

  explicit AreaBuilder(bool bigEndian = true) : big(bigEndian) {
    dir.assign(kDirWords, 0);
    set(2, 4);   // version
    set(9, 4);   // lines
    set(10, 6);  // elements
    set(11, 1);  // bytes per element
    set(12, 1);
    set(13, 1);
    set(14, 1);  // bands
    comment = "TEST AREA";
    setNav("TEST", 128);
  }

  // Directory word n (from 1).
  AreaBuilder& set(int n, uint32_t v) {
    dir[n - 1] = v;
    return *this;
  }
  uint32_t get(int n) const { return dir[n - 1]; }

  // A navigation block of the type (4 characters) and size in words; its words start at zero.
  AreaBuilder& setNav(const char* type, int words) {
    navType.assign(type, 4);
    nav.assign(words, 0);
    return *this;
  }
  // Navigation word n (from 2; word 1 is the type).
  AreaBuilder& navWord(int n, int32_t v) {
    nav[n - 1] = v;
    return *this;
  }
  // Words 121 to 128 of a generic block, or any text word, as characters in the file.
  AreaBuilder& navText(int n, const char* text) {
    textWords.push_back({n, std::string(text, 4)});
    return *this;
  }

  // Pixel values line by line (bytes per element from word 11); prefix bytes are filled with 0xEE.
  AreaBuilder& pixels(const std::vector<uint32_t>& values) {
    values_ = values;
    return *this;
  }

  std::string build() const {
    std::vector<uint32_t> d = dir;
    std::string navBytes = navType;
    for (size_t i = 1; i < nav.size(); i++) {
      bool text = false;
      for (const auto& t : textWords)
        if (t.first == int(i) + 1) {
          navBytes += t.second;
          text = true;
        }
      if (!text) navBytes += number(uint32_t(nav[i]));
    }
    std::string data = dataBlock.empty() ? lines() : dataBlock;
    if (!keepOffsets) {
      d[34 - 1] = uint32_t(navAfterData ? 256 : 256 + navBytes.size());
      d[35 - 1] = uint32_t(navAfterData ? 256 + data.size() : 256);
    }
    std::string out;
    for (int n = 1; n <= kDirWords; n++) {
      if (n >= 25 && n <= 32) continue;
      if (n == 52 || n == 53) {
        out += std::string(n == 52 ? "SRC " : "CAL ", 4);
        continue;
      }
      out += number(d[n - 1]);
      if (n == 24) out += std::string((comment + std::string(32, ' ')).substr(0, 32));
    }
    if (!navAfterData) out += navBytes;
    out += std::string(std::max<int64_t>(0, int64_t(d[34 - 1]) - int64_t(out.size())), '\0');
    out += data;
    if (navAfterData) out += navBytes;
    return out;
  }

  bool big;
  bool keepOffsets = false;  // words 34 and 35 as set, not worked out from the block sizes
  bool navAfterData = false;  // the data block right after the directory, the navigation block after it
  int maxLines = -1;         // lines of the data block written (all when negative)
  std::string dataBlock;     // bytes written at the data offset in place of the pixel lines
  std::string comment;

private:
  // The pixel lines of the data block, with their prefixes.
  std::string lines() const {
    int width = int(dir[10 - 1]), height = int(dir[9 - 1]), bytes = int(dir[11 - 1]), prefix = int(dir[15 - 1]);
    std::string out;
    size_t k = 0;
    int count = maxLines >= 0 && maxLines < height ? maxLines : height;
    for (int y = 0; y < count; y++) {
      out += std::string(size_t(prefix), '\xEE');
      for (int x = 0; x < width; x++, k++) {
        uint32_t v = k < values_.size() ? values_[k] : 0;
        if (bytes == 1) out += char(v & 0xFF);
        if (bytes == 2) out += big ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
      }
    }
    return out;
  }

  std::string number(uint32_t v) const {
    unsigned char b[4];
    for (int i = 0; i < 4; i++) b[big ? i : 3 - i] = (unsigned char)(v >> (24 - 8 * i));
    return std::string(reinterpret_cast<char*>(b), 4);
  }

  std::vector<uint32_t> dir;
  std::string navType;
  std::vector<int32_t> nav;
  std::vector<std::pair<int, std::string>> textWords;
  std::vector<uint32_t> values_;
};

}  // namespace ZOLTest
