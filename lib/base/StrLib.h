// Static helpers on plain NUL-terminated texts and fixed-size character arrays.
#pragma once

#include <cstdarg>

namespace ZOL {

// Records of the library keep their text fields in fixed-size arrays; these helpers copy and append into
// them without overrunning, compare, search, trim, check texts against simple patterns and read
// fixed-column numbers. Almost every operation accepts a null text and then answers 0, -1 or -9999.
class StrLib {
public:
  // Copying into fixed buffers (dst of size bytes): 1, or 0 for a null pointer.
  static int copy(char* dst, int size, const char* src);  // at most size-1 characters and a NUL
  static int copy(char* dst, int size, char c);           // the one-character text c; 0 when size <= 1
  // At most min(n, m) characters and a NUL (dst holds min(n, m) + 1 bytes); a negative min(n, m)
  // counts from the end of src (-1 all of it, -3 all but its last two characters).
  static int copy(char* dst, int n, const char* src, int m);
  static int append(char* dst, int size, const char* src);
  static int append(char* dst, int size, const char* src, int m);
  static int bcopy(void* dst, int n, const void* src, int m);  // min(n, m) bytes, none when negative
  static int printf(char* dst, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
  static int aprintf(char* dst, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
  static int vprintf(char* dst, int size, const char* format, va_list args)
      __attribute__((format(printf, 3, 0)));
  static int vaprintf(char* dst, int size, const char* format, va_list args)
      __attribute__((format(printf, 3, 0)));
  // Owned copies, allocated with new[]: the caller frees them with delete[]. Null for null.
  static char* acopy(const char* src);
  static char* acopy(const char* src, int n);
  static int clear(char* dst);

  // Tests and comparisons (false for null arguments).
  static bool valid(const char* s);
  static const char* valid(const char* s, const char* def);
  static bool validData(const char* s);
  static int length(const char* s);
  static bool equal(const char* a, const char* b);
  static bool iequal(const char* a, const char* b);
  // n >= 1: the first n characters agree; n <= 0: the last -n characters of a are b.
  static bool equal(const char* a, const char* b, int n);
  static bool iequal(const char* a, const char* b, int n);
  static bool equal(const char* a, int n, const char* b);  // b has n characters, a starts with b
  static int icmp(const char* a, const char* b);
  static int icmp(const char* a, const char* b, int n);
  static bool isNum(const char* s);
  static bool isNum(const char* s, int n);
  static bool isAlphaNum(const char* s);
  static bool hasToken(const char* s, char sep, const char* token);
  static bool check(const char* s, const char* pattern);  // character-class pattern
  static bool match(const char* s, const char* pattern);  // wildcard pattern, prefix match
  static bool contains(const char* s, const char* t);
  static int where(const char* s, const char* t);

  // Searching and editing.
  static int index(const char* s, char c);
  static int index(const char* s, char c, int k);
  static int lastIndex(const char* s, char c);
  static int occurs(const char* s, char c);
  static char getChar(const char* s, int i);
  static int setChar(char* s, int i, char c);
  static const char* getField(const char* s, char sep, int k);
  static char* getField(char* s, char sep, int k);
  // dst (of size bytes) = n characters of s from start, cut at the end of s and at size-1 characters.
  static int subString(const char* s, int start, int n, char* dst, int size);
  static int lowCase(char* s);
  static int upCase(char* s);
  static int upCaseFirst(char* s);
  static int replace(char* s, char a, char b);
  static int chop(char* s);
  static int stripWS(char* s);
  static int trimWS(char* s);
  static int clean(char* s);

  // Numbers (-9999 for a null text).
  static int toInt(const char* s);
  static int toInt(const char* s, int pos);
  static float toFloat(const char* s);
  static float toFloat(const char* s, int pos);
  // Fixed-column field of n characters at pos; -9999 when it is empty or blank.
  static int toInt(const char* s, int pos, int n);
  static float toFloat(const char* s, int pos, int n);
  // Checked conversion for readers of file headers and tables: the decimal integer at the start of
  // s, after white space and with an optional sign, as "%d" scans it. 1 with the number in v; 0 when
  // no digit stands there; -1 when the number lies outside the range of v, which is then left as it
  // was: a number too large is refused, never wrapped or clamped into a believable one. *end, when
  // given, points past the digits read (at s when there are none), so that a caller can go on
  // scanning or quote the text as written.
  static int scanInt(const char* s, int& v, const char** end = nullptr);
  static int scanInt(const char* s, long long& v, const char** end = nullptr);
};

}  // namespace ZOL
