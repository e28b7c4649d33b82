// Walker over a program's argument list.
#pragma once

#include "base/Strings.h"

namespace ZOL {

class String;

// Walks the argument words (word 0, the program path, is never read), telling keyed words (-key value,
// -key=value, --key value) from positional ones. The word "--" ends the keyed words: every word after it
// is positional.
class ResrcCL {
public:
  // How the last keyed word was written.
  enum Kind { kNone = 0, kJoined = 2, kWithValue = 5, kAlone = 6, kEndOfKeys = 9 };

  explicit ResrcCL(const Strings& args);

  int rewind();  // back to word 1; 1
  // -1 when no word is left; 0 when the word at the cursor is positional (the walker does not move);
  // 1 for a keyed word with key and value filled.
  int getKeyed(String& key, String& value);
  // The word at the cursor as a positional word: its ordinal (0 for the first), -1 when none is left.
  int getPosition(String& value);
  int getKind() const { return kind; }

  // 0 for a null or empty word; 2 when the word equals the letters exactly; 1 when the word is a
  // case-sensitive abbreviation of the resource name (the resource name itself included); else 0.
  static int compare(const char* word, const char* resource, const char* letters);

private:
  static bool isKeyedWord(const char* w);
  static bool isOptionLike(const char* w);

  Strings args;
  int num_pos;
  int ind;
  int kind;
  bool keys_ended;  // "--" was read
};

}  // namespace ZOL
