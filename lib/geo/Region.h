// Named map domains kept in region files ("zol.reg" under the database path).
#pragma once

namespace ZOL {

class String;

// A region file holds one region per line: a name, a field and an integer that are not used, and a
// domain text, separated by blanks. Lines starting with '#' are comments. A line with fewer fields
// (one word, or a third field that is not an integer) stands for its first word, whatever name is
// asked for: such a line sends the look-up on to that word.
class Region {
public:
  static constexpr int kMaxLine = 159;  // longest line read; a longer one loses its tail
  static constexpr int kMaxName = 79;   // region names are compared on their first 79 characters
  static constexpr int kMaxText = 79;   // longest domain text a region line may hold

  // Looks name up in file (null: "zol.reg") found through the database path. 1 with the domain text
  // (or the word a short line stands for) in out; 0 when the name is not there or the file cannot
  // be opened. A null name takes the first region of the file.
  static int get(const char* file, const char* name, String& out);
};

}  // namespace ZOL
