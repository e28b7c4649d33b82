#include "base/ResrcCL.h"

#include <cctype>
#include <cstring>

#include "base/String.h"

namespace ZOL {

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ResrcCL::ResrcCL(const Strings& list) : args(list), num_pos(0), ind(1), kind(kNone), keys_ended(false) {}

int ResrcCL::rewind() {
  num_pos = 0;
  ind = 1;
  kind = kNone;
  keys_ended = false;
  return 1;
}

// A keyed word is "-" and a letter, or "--" and a letter; a lone dash or a negative number such as -5
// is positional.
bool ResrcCL::isKeyedWord(const char* w) {
  if (w[0] != '-') return false;
  if (isLetter(w[1])) return true;
  return w[1] == '-' && isLetter(w[2]);
}

// A word that cannot be the value of the key before it: "-" and a letter starts the next option, and
// "--" ends the keyed words.
bool ResrcCL::isOptionLike(const char* w) {
  return (w[0] == '-' && isLetter(w[1])) || std::strcmp(w, "--") == 0;
}

int ResrcCL::getKeyed(String& key, String& value) {
  key.clear();
  value.clear();
  if (ind >= args.getNum() || ind < 1) return -1;
  // Strings hold an empty argument as an empty entry, which reads as null.
  const char* w = args.getString(ind);
  if (w == nullptr) w = "";
  if (keys_ended) return 0;
  if (std::strcmp(w, "--") == 0) {
    kind = kEndOfKeys;
    keys_ended = true;
    ind++;
    return 1;
  }
  if (!isKeyedWord(w)) return 0;

  const char* text = w + (w[1] == '-' ? 2 : 1);
  const char* equals = std::strchr(w + 1, '=');
  if (equals != nullptr) {
    key.copy(text, static_cast<int>(equals - text));
    value.copy(equals + 1);
    kind = kJoined;
    ind++;
    return 1;
  }
  key.copy(text);
  if (ind + 1 < args.getNum()) {
    const char* following = args.getString(ind + 1);
    if (following == nullptr) following = "";
    if (!isOptionLike(following)) {
      value.copy(following);
      kind = kWithValue;
      ind += 2;
      return 1;
    }
  }
  kind = kAlone;
  ind++;
  return 1;
}

int ResrcCL::getPosition(String& value) {
  value.clear();
  if (ind >= args.getNum() || ind < 1) return -1;
  const char* w = args.getString(ind);
  value.copy(w != nullptr ? w : "");
  ind++;
  return num_pos++;
}

int ResrcCL::compare(const char* word, const char* resource, const char* letters) {
  if (word == nullptr || word[0] == '\0') return 0;
  if (letters != nullptr && std::strcmp(word, letters) == 0) return 2;
  if (resource == nullptr) return 0;
  size_t n = std::strlen(word);
  if (n <= std::strlen(resource) && std::strncmp(word, resource, n) == 0) return 1;
  return 0;
}

}  // namespace ZOL
