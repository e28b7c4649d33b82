#include "base/Strings.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Const.h"
#include "base/StrLib.h"
#include "base/Tools.h"

namespace ZOL {

namespace {
constexpr int kMissing = Const::MISS;

int intOf(const char* s) {
  if (!Tools::isInt(s)) return kMissing;
  long v = strtol(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

float floatOf(const char* s) { return Tools::isFloat(s) ? strtof(s, nullptr) : (float)kMissing; }

}  // namespace

Strings::Strings() : num(0), vals(nullptr) {}

Strings::Strings(int n) : num(0), vals(nullptr) { set(n); }

Strings::Strings(int argc, const char* const* argv) : num(0), vals(nullptr) { set(argc, argv); }

Strings::Strings(const char* text) : num(0), vals(nullptr) { set(text); }

Strings::Strings(const char* text, char sep) : num(0), vals(nullptr) { set(text, sep, -1); }

Strings::Strings(const char* text, char sep, int max) : num(0), vals(nullptr) { set(text, sep, max); }

Strings::Strings(const Strings& other) : num(0), vals(nullptr) { set(other); }

Strings& Strings::operator=(const Strings& other) {
  if (this != &other) set(other);
  return *this;
}

Strings::~Strings() { freeAll(); }

void Strings::freeAll() {
  for (int i = 0; i < num; i++) delete[] vals[i];
  delete[] vals;
  vals = nullptr;
  num = 0;
}

int Strings::alloc(int n) {
  freeAll();
  if (n <= 0) return 1;
  vals = new (std::nothrow) char*[n];
  if (!vals) return 0;
  for (int i = 0; i < n; i++) vals[i] = nullptr;
  num = n;
  return 1;
}

// Entry i takes a copy of n characters of text; an empty field leaves the entry empty.
int Strings::addField(int i, const char* text, int n) {
  if (i < 0 || i >= num) return 0;
  delete[] vals[i];
  vals[i] = nullptr;
  if (!text || n <= 0) return 0;
  vals[i] = StrLib::acopy(text, n);
  return vals[i] ? 1 : 0;
}

int Strings::set(int n) {
  alloc(n);
  return 1;
}

int Strings::set(int argc, const char* const* argv) {
  if (!argv || argc <= 0) {
    freeAll();
    return 1;
  }
  // Built aside first: argv may hold this list's own entries.
  char** copies = new (std::nothrow) char*[argc];
  if (!copies) {
    freeAll();
    return 1;
  }
  for (int i = 0; i < argc; i++) copies[i] = StrLib::acopy(argv[i]);
  freeAll();
  vals = copies;
  num = argc;
  return 1;
}

namespace {
// End of the word that starts at or after i (white space skipped); *start gets its first character.
// Answers -1 when no word is left.
int nextWord(const char* text, int i, int* start) {
  while (text[i] && isspace((unsigned char)text[i])) i++;
  if (!text[i]) return -1;
  *start = i;
  while (text[i] && !isspace((unsigned char)text[i])) i++;
  return i;
}

// End of the field that starts at i (the position of the separator after it, or the text's end).
// A field that starts with a double quote runs to the next double quote that ends the text or stands
// before a separator, and the separators inside it belong to it; a quote that never closes in that way
// opens no quoted field.
int fieldEnd(const char* text, int tl, int i, char sep) {
  if (text[i] == '"')
    for (int q = i + 1; q < tl; q++)
      if (text[q] == '"' && (q == tl - 1 || text[q + 1] == sep)) return q + 1;
  int end = i;
  while (end < tl && text[end] != sep) end++;
  return end;
}
}  // namespace

// The text handed to a set may be one of this list's own entries, which the set frees: such a text is
// copied first and the copy freed when the set is done.
class Strings::SourceText {
public:
  SourceText(const Strings& list, const char* text) : text(text), owned(nullptr) {
    if (!text) return;
    for (int i = 0; i < list.num; i++) {
      const char* e = list.vals[i];
      if (e && text >= e && text <= e + strlen(e)) {
        owned = StrLib::acopy(text);
        this->text = owned;
        break;
      }
    }
  }
  ~SourceText() { delete[] owned; }
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;
  const char* text;

private:
  char* owned;
};

int Strings::set(const char* words) {
  SourceText src(*this, words);
  const char* text = src.text;
  freeAll();
  if (!StrLib::valid(text)) return 0;
  int count = 0;
  int start = 0;
  for (int i = 0; (i = nextWord(text, i, &start)) >= 0;) count++;
  if (!alloc(count)) return 0;
  int k = 0;
  for (int i = 0; (i = nextWord(text, i, &start)) >= 0;) addField(k++, text + start, i - start);
  return num;
}

int Strings::set(const char* text, char sep) { return set(text, sep, -1); }

int Strings::set(const char* fields, char sep, int max) {
  SourceText src(*this, fields);
  const char* text = src.text;
  freeAll();
  if (!StrLib::valid(text) || max == 0) return 0;
  int tl = (int)strlen(text);
  int count = 1;
  for (int i = 0, end; (end = fieldEnd(text, tl, i, sep)) < tl && sep != 0; i = end + 1) count++;
  if (max > 0 && max < count) count = max;
  if (!alloc(count)) return 0;
  int i = 0;
  for (int k = 0; k < count; k++) {
    // The last field is the rest of the text, separators and all.
    int stop = k + 1 < count ? fieldEnd(text, tl, i, sep) : tl;
    int n = stop - i;
    const char* field = text + i;
    // Only a field of two or more characters can both begin and end with a quote.
    if (n >= 2 && field[0] == '"' && field[n - 1] == '"') {
      field++;
      n -= 2;
    }
    addField(k, field, n);
    i = stop + 1;
  }
  return num;
}

// Fields picked by a pattern of %c, %d, %D and %f items; item k fills entry k.
int Strings::set(const char* fields, const char* pattern) {
  SourceText src(*this, fields);
  const char* text = src.text;
  freeAll();
  if (!pattern) return 0;
  int items = 0;
  for (const char* p = pattern; *p; p++)
    if (*p == '%') items++;
  if (!alloc(items + 1)) return 0;
  if (!text) return num;
  const char* t = text;
  int k = 0;
  for (const char* p = pattern; *p;) {
    if (*p != '%') {
      if (*t != *p) break;
      t++;
      p++;
      continue;
    }
    p++;
    while (*p >= '0' && *p <= '9') p++;
    char kind = *p;
    if (kind) p++;
    const char* start = t;
    if (kind == 'c') {
      if (!*t) break;
      t++;
    } else if (kind == 'd' || kind == 'D') {
      while (*t && isspace((unsigned char)*t)) t++;
      if (kind == 'd') start = t;
      if (*t == '+' || *t == '-') t++;
      if (!isdigit((unsigned char)*t)) break;
      while (isdigit((unsigned char)*t)) t++;
    } else if (kind == 'f') {
      while (*t && isspace((unsigned char)*t)) t++;
      start = t;
      if (*t == '+' || *t == '-') t++;
      while (isdigit((unsigned char)*t)) t++;
      if (*t == '.') {
        t++;
        while (isdigit((unsigned char)*t)) t++;
      }
    }
    addField(k, start, (int)(t - start));
    k++;
    if (!kind) break;
  }
  return num;
}

int Strings::set(const Strings& other) {
  if (this == &other) return num;
  if (!alloc(other.num)) return 0;
  for (int i = 0; i < num; i++) vals[i] = StrLib::acopy(other.vals[i]);
  return num;
}

int Strings::set(int i, const char* text) {
  if (i < 0 || i >= num) return 0;
  if (!StrLib::valid(text)) {
    delete[] vals[i];
    vals[i] = nullptr;
    return 0;
  }
  char* copy = StrLib::acopy(text);  // before freeing: text may be this very entry
  if (!copy) return 0;
  delete[] vals[i];
  vals[i] = copy;
  return 1;
}

const char* Strings::entry(int i) const {
  if (i < 0 || i >= num) return nullptr;
  return vals[i] ? vals[i] : "";
}

const char* Strings::getString(int i) const {
  const char* e = entry(i);
  return (e && *e) ? e : nullptr;
}

const char* Strings::getString(int i, int pos) const {
  const char* e = entry(i);
  if (!e || pos < 0 || pos > (int)strlen(e)) return nullptr;
  return e + pos;
}

const char* Strings::getString(int i, char c) const {
  const char* e = entry(i);
  if (!e || c == 0) return nullptr;
  return strchr(e, c);
}

const char* Strings::getStringAfter(int i, char c) const {
  const char* p = getString(i, c);
  return p ? p + 1 : nullptr;
}

bool Strings::valid(int i) const { return getString(i) != nullptr; }

int Strings::getLength(int i) const {
  const char* e = entry(i);
  return e ? (int)strlen(e) : 0;
}

char Strings::getChar(int i, int pos) const {
  const char* e = entry(i);
  if (!e || pos < 0 || pos >= (int)strlen(e)) return 0;
  return e[pos];
}

int Strings::getInt(int i) const { return intOf(entry(i)); }

int Strings::getInt(int i, int pos) const { return intOf(getString(i, pos)); }

int Strings::getIntAfter(int i, char c) const { return intOf(getStringAfter(i, c)); }

float Strings::getFloat(int i) const { return floatOf(entry(i)); }

float Strings::getFloat(int i, int pos) const { return floatOf(getString(i, pos)); }

float Strings::getFloatAfter(int i, char c) const { return floatOf(getStringAfter(i, c)); }

int Strings::scanf(int i, const char* format, ...) const {
  const char* e = entry(i);
  if (!e || !format) return 0;
  va_list args;
  va_start(args, format);
  int n = vsscanf(e, format, args);
  va_end(args);
  return n;
}

int Strings::scanf(int i, int pos, const char* format, ...) const {
  const char* e = getString(i, pos);
  if (!e || !format) return 0;
  va_list args;
  va_start(args, format);
  int n = vsscanf(e, format, args);
  va_end(args);
  return n;
}

int Strings::index(int i, char c) const { return StrLib::index(entry(i), c); }

bool Strings::contains(int i, const char* s) const { return StrLib::contains(getString(i), s); }

bool Strings::equal(int i, const char* s) const { return StrLib::equal(getString(i), s); }

bool Strings::equal(int i, int pos, const char* s) const {
  if (!valid(i)) return false;
  return StrLib::equal(getString(i, pos), s);
}

bool Strings::equal(int i, const char* s, int n) const { return StrLib::equal(getString(i), s, n); }

bool Strings::iequal(int i, const char* s) const { return StrLib::iequal(getString(i), s); }

bool Strings::iequal(int i, int pos, const char* s) const {
  if (!valid(i)) return false;
  return StrLib::iequal(getString(i, pos), s);
}

bool Strings::iequal(int i, const char* s, int n) const { return StrLib::iequal(getString(i), s, n); }

bool Strings::check(int i, const char* pattern) const { return StrLib::check(getString(i), pattern); }

int Strings::find(const char* s) const {
  if (!s) return -1;
  for (int i = 0; i < num; i++)
    if (equal(i, s)) return i;
  return -1;
}

int Strings::print() const {
  for (int i = 0; i < num; i++) ::printf("%d=%s\n", i, entry(i));
  return 1;
}

}  // namespace ZOL
