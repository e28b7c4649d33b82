// Growable NUL-terminated text buffer with a scan cursor.
#pragma once

#include <cstdarg>

namespace ZOL {

// The library's growable text: the type in which operations hand texts back to their callers and in which
// lines are read from files. Copying and appending grow the buffer (to the exact size needed); formatted
// output writes into the current capacity and never grows it, so callers size a String before printing.
// Every operation keeps the text NUL-terminated and stays inside the buffer whatever its arguments.
class String {
public:
  static constexpr int kDefaultSize = 80;

  String();
  explicit String(int n);
  String(const char* text);
  String(const String& other);
  String& operator=(const String& other);
  ~String();

  // Size.
  int init(int n);  // new buffer of capacity n (at least 1), empty text
  int init();       // empty text, buffer kept
  int clear();      // same as init()
  int resize(int n);  // new buffer of capacity n holding the text (cut when it does not fit)
  int resize();       // doubles the capacity

  // Access. get() is the buffer itself, valid until the next change; callers may write into it
  // (within maxLength() bytes) and then call reset().
  char* get() { return data; }
  const char* get() const { return data; }
  // Pointer at position i; a negative i counts from the end (clamped to the start), an i beyond the
  // length gives the last character, i equal to the length gives the empty end.
  char* get(int i);
  const char* get(int i) const;
  char getChar(int i) const;
  int length() const { return len; }
  int maxLength() const { return maxlen; }
  bool valid() const { return len > 0; }
  int print() const;

  // Setting and appending; the source may be this String's own text (or a pointer into it).
  int copy(const char* text);
  int copy(const char* text, int n);
  int copy(const String& other);
  int set(const char* text) { return copy(text); }
  int set(const String& other) { return copy(other); }
  int append(const char* text);
  int append(const char* text, int n);
  int append(const String& other);
  int append(char c);

  // Formatted output cut to the capacity; both answer the length the formatter wanted.
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int aprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  int vaprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  int reset();  // length from the first NUL, after the buffer was written through get()

  // Editing.
  int replace(char a, char b);
  int upCase();
  int lowCase();
  int chop();
  int trunc(int n);
  int stripWS();
  int trimWS();

  // Searching and comparing.
  int index(char c) const;
  int occurs(char c) const;
  bool contains(const char* s) const;
  bool equal(const char* s) const;
  bool iequal(const char* s) const;
  // Compare positions 0 to n (n+1 characters), stopping early at a difference or at the end of either.
  bool equal(const char* s, int n) const;
  bool iequal(const char* s, int n) const;
  bool isAlphaNum() const;

  // Scanning.
  int scanf(const char* format, ...) const __attribute__((format(scanf, 2, 3)));
  int rewind();
  // Scans from the cursor with "%s", "%Ns", "%f", "%Nf" items and literal characters (see String.cpp).
  int scanp(const char* format, ...) __attribute__((format(scanf, 2, 3)));

private:
  int alloc(int n);          // fresh empty buffer of capacity n
  int grow(int need);        // capacity at least need, text kept (exact size)
  int assign(const char* text, int n);  // replace text by n characters of text (may alias data)
  int add(const char* text, int n);     // append n characters of text (may alias data)

  int len;
  int maxlen;
  char* data;
  int ptr;  // scan cursor as an offset into data, so it survives growth and edits
};

}  // namespace ZOL
