#include "base/String.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ZOL {

namespace {
// The empty end answered for positions when the buffer could not be allocated.
char emptyText[1] = {0};

// Puts storage of n characters (n > keep) in place of data, holding the first keep characters of
// from and a NUL after them; from may lie in the old storage. The shared empty text is never freed.
// When memory runs out nothing changes and the answer is false.
bool replaceText(char*& data, int n, const char* from, int keep) {
  char* p = new (std::nothrow) char[n];
  if (!p) return false;
  memcpy(p, from, keep);
  p[keep] = 0;
  if (data != emptyText) delete[] data;
  data = p;
  return true;
}
}  // namespace

String::String() : len(0), maxlen(0), data(emptyText), ptr(0) { alloc(kDefaultSize); }

String::String(int n) : len(0), maxlen(0), data(emptyText), ptr(0) { alloc(n); }

String::String(const char* text) : len(0), maxlen(0), data(emptyText), ptr(0) {
  int n = text ? (int)strlen(text) : 0;
  if (alloc(n + 1) && text) {
    memcpy(data, text, n + 1);
    len = n;
  }
}

String::String(const String& other) : len(0), maxlen(0), data(emptyText), ptr(0) {
  if (alloc(other.len + 1)) {
    memcpy(data, other.data, other.len + 1);
    len = other.len;
  }
}

String& String::operator=(const String& other) {
  if (this != &other) copy(other);
  return *this;
}

String::~String() {
  if (data != emptyText) delete[] data;
}

// A fresh empty buffer. On allocation failure the String keeps a valid empty text of capacity 1
// (the shared empty end), so every later operation still reads a NUL-terminated text.
int String::alloc(int n) {
  if (n < 1) n = 1;
  char* p = new (std::nothrow) char[n];
  if (data != emptyText) delete[] data;
  len = 0;
  ptr = 0;
  if (!p) {
    data = emptyText;
    maxlen = 1;
    return 0;
  }
  data = p;
  maxlen = n;
  data[0] = 0;
  return 1;
}

int String::grow(int need) {
  if (need <= maxlen) return 1;
  if (!replaceText(data, need, data, len)) return 0;
  maxlen = need;
  return 1;
}

int String::init(int n) { return alloc(n) ? 1 : 0; }

int String::init() {
  len = 0;
  ptr = 0;
  if (data != emptyText) data[0] = 0;
  return 1;
}

int String::clear() { return init(); }

int String::resize(int n) {
  if (n < 1) n = 1;
  int keep = len < n - 1 ? len : n - 1;
  if (!replaceText(data, n, data, keep)) return 0;
  maxlen = n;
  len = keep;
  if (ptr > len) ptr = len;
  return 1;
}

int String::resize() { return resize(maxlen * 2); }

char* String::get(int i) {
  if (i < 0) i += len;
  if (i < 0) i = 0;
  if (i > len) i = len > 0 ? len - 1 : 0;
  return data + i;
}

const char* String::get(int i) const { return const_cast<String*>(this)->get(i); }

char String::getChar(int i) const { return *get(i); }

int String::print() const {
  ::printf("%d %s\n", len, data);
  return 1;
}

// Replace the text by n characters of text. The source may lie inside our own buffer, so it is
// moved before the buffer is touched, and copied out first when the buffer has to grow.
int String::assign(const char* text, int n) {
  if (n < 0) n = 0;
  ptr = 0;
  if (n + 1 > maxlen) {
    if (!replaceText(data, n + 1, text, n)) {
      init();
      return 0;
    }
    maxlen = n + 1;
    len = n;
    return 1;
  }
  memmove(data, text, n);
  data[n] = 0;
  len = n;
  return 1;
}

int String::add(const char* text, int n) {
  if (n <= 0) return 1;
  if (len + n + 1 > maxlen) {
    char* p = new (std::nothrow) char[len + n + 1];
    if (!p) return 0;
    memcpy(p, data, len);
    memcpy(p + len, text, n);  // text may point into the old buffer, which is still alive here
    if (data != emptyText) delete[] data;
    data = p;
    maxlen = len + n + 1;
  } else {
    memmove(data + len, text, n);
  }
  len += n;
  data[len] = 0;
  return 1;
}

int String::copy(const char* text) {
  if (!text) {
    init();
    return 0;
  }
  return assign(text, (int)strlen(text));
}

int String::copy(const char* text, int n) {
  if (!text) {
    init();
    return 0;
  }
  int tl = (int)strlen(text);
  if (n < 0) n = tl + 1 + n;
  if (n < 0) n = 0;
  if (n > tl) n = tl;
  return assign(text, n);
}

int String::copy(const String& other) { return assign(other.data, other.len); }

int String::append(const char* text) {
  if (!text) return 0;
  return add(text, (int)strlen(text));
}

int String::append(const char* text, int n) {
  if (!text) return 0;
  int tl = (int)strnlen(text, n > 0 ? (size_t)n : 0);
  return add(text, tl);
}

int String::append(const String& other) { return add(other.data, other.len); }

int String::append(char c) {
  if (c == 0) return 1;
  return add(&c, 1);
}

int String::vprintf(const char* format, va_list args) {
  if (!format || data == emptyText) {
    init();
    return 0;
  }
  ptr = 0;
  int want = vsnprintf(data, maxlen, format, args);
  if (want < 0) data[0] = 0;
  len = (int)strlen(data);
  return want;
}

int String::vaprintf(const char* format, va_list args) {
  if (!format || data == emptyText) return 0;
  int want = vsnprintf(data + len, maxlen - len, format, args);
  if (want < 0) data[len] = 0;
  len += (int)strlen(data + len);
  return want;
}

int String::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int String::aprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vaprintf(format, args);
  va_end(args);
  return n;
}

int String::reset() {
  if (data == emptyText) return 1;
  // The caller wrote through get(); never read past the buffer even when it left no NUL.
  data[maxlen - 1] = 0;
  len = (int)strlen(data);
  if (ptr > len) ptr = len;
  return 1;
}

int String::replace(char a, char b) {
  if (a == 0) return 1;
  for (int i = 0; i < len; i++)
    if (data[i] == a) data[i] = b;
  if (b == 0) reset();
  return 1;
}

int String::upCase() {
  for (int i = 0; i < len; i++)
    if (data[i] >= 'a' && data[i] <= 'z') data[i] = (char)(data[i] - 'a' + 'A');
  return 1;
}

int String::lowCase() {
  for (int i = 0; i < len; i++)
    if (data[i] >= 'A' && data[i] <= 'Z') data[i] = (char)(data[i] - 'A' + 'a');
  return 1;
}

int String::chop() {
  if (len == 0) return 0;
  data[--len] = 0;
  if (ptr > len) ptr = len;
  return 1;
}

int String::trunc(int n) {
  if (n < 0) n = len + n;
  if (n < 0) n = 0;
  if (n >= len) return 1;
  len = n;
  data[len] = 0;
  if (ptr > len) ptr = len;
  return 1;
}

int String::stripWS() {
  int j = 0;
  for (int i = 0; i < len; i++)
    if (!isspace((unsigned char)data[i])) data[j++] = data[i];
  if (j == len) return 1;
  len = j;
  data[len] = 0;
  if (ptr > len) ptr = len;
  return 1;
}

int String::trimWS() {
  while (len > 0 && isspace((unsigned char)data[len - 1])) len--;
  if (data != emptyText) data[len] = 0;
  if (ptr > len) ptr = len;
  return 1;
}

int String::index(char c) const {
  const char* p = (const char*)memchr(data, c, len);
  return p ? (int)(p - data) : -1;
}

int String::occurs(char c) const {
  int n = 0;
  for (int i = 0; i < len; i++)
    if (data[i] == c) n++;
  return n;
}

bool String::contains(const char* s) const { return s && strstr(data, s) != nullptr; }

bool String::equal(const char* s) const { return s && strcmp(data, s) == 0; }

bool String::iequal(const char* s) const {
  if (!s) return false;
  const char* a = data;
  while (*a && tolower((unsigned char)*a) == tolower((unsigned char)*s)) a++, s++;
  return *a == 0 && *s == 0;
}

// The counted forms compare positions 0 to n: n+1 characters, fewer when a text ends first.
bool String::equal(const char* s, int n) const {
  if (!s) return false;
  for (int i = 0; i <= n; i++) {
    if (data[i] != s[i]) return false;
    if (data[i] == 0) break;
  }
  return true;
}

bool String::iequal(const char* s, int n) const {
  if (!s) return false;
  for (int i = 0; i <= n; i++) {
    if (tolower((unsigned char)data[i]) != tolower((unsigned char)s[i])) return false;
    if (data[i] == 0) break;
  }
  return true;
}

bool String::isAlphaNum() const {
  for (int i = 0; i < len; i++)
    if (isalnum((unsigned char)data[i])) return true;
  return false;
}

int String::scanf(const char* format, ...) const {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int n = vsscanf(data, format, args);
  va_end(args);
  return n;
}

int String::rewind() {
  ptr = 0;
  return 1;
}

// A small scanner over the cursor: literal characters must match; "%s" takes a word and "%f" an
// unsigned decimal number, each with an optional width; anything else ends the scan.
int String::scanp(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int stored = 0;
  if (ptr > len) ptr = len;
  const char* f = format;
  while (*f) {
    if (*f != '%') {
      if (data[ptr] != *f) break;
      ptr++;
      f++;
      continue;
    }
    f++;
    int width = 0;
    bool hasWidth = false;
    while (*f >= '0' && *f <= '9') {
      if (width < 100000000) width = width * 10 + (*f - '0');
      hasWidth = true;
      f++;
    }
    if (*f == 's') {
      while (ptr < len && isspace((unsigned char)data[ptr])) ptr++;
      if (ptr >= len) break;  // no word left: a loop over the words must end
      char* out = va_arg(args, char*);
      int n = 0;
      while (ptr < len && !isspace((unsigned char)data[ptr]) && (!hasWidth || n < width))
        out[n++] = data[ptr++];
      out[n] = 0;
      stored++;
      f++;
    } else if (*f == 'f') {
      while (ptr < len && isspace((unsigned char)data[ptr])) ptr++;
      char c = data[ptr];
      if (!((c >= '0' && c <= '9') || c == '.')) break;
      // Digits past the local buffer still belong to this number: they are consumed, not kept.
      char buf[64];
      int n = 0;
      int kept = 0;
      bool point = false;
      while (ptr < len && (!hasWidth || n < width)) {
        c = data[ptr];
        if (c == '.' && !point) {
          point = true;
        } else if (c < '0' || c > '9') {
          break;
        }
        if (kept < (int)sizeof(buf) - 1) buf[kept++] = c;
        n++;
        ptr++;
      }
      buf[kept] = 0;
      float* out = va_arg(args, float*);
      *out = strtof(buf, nullptr);
      stored++;
      f++;
    } else {
      break;
    }
  }
  va_end(args);
  return stored;
}

}  // namespace ZOL
