// Open-mode codes of File::open(name, int).
#pragma once

namespace ZOL {

class FileAttr {
public:
  static constexpr int READ = 0;
  static constexpr int WRITE = 1;
  static constexpr int APPEND = 2;
};

}  // namespace ZOL
