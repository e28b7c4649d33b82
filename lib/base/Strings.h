// List of owned texts: command lines, split fields, words of a line.
#pragma once

namespace ZOL {

// Index accessors never fail: an index out of range answers null, 0, -1 or -9999 so callers can read
// optional fields without counting first. An entry may be empty (null); accessors read it as "".
class Strings {
public:
  Strings();
  explicit Strings(int n);
  Strings(int argc, const char* const* argv);
  Strings(const char* text);
  Strings(const char* text, char sep);
  Strings(const char* text, char sep, int max);
  Strings(const Strings& other);
  Strings& operator=(const Strings& other);
  ~Strings();

  // Building: each replaces the list.
  int set(int n);                              // n empty entries; 1
  int set(int argc, const char* const* argv);  // copies of argv[0..argc-1]; 1
  int set(const char* text);                   // blank-separated words; the count
  int set(const char* text, char sep);         // fields at sep; the count
  int set(const char* text, char sep, int max);  // at most max fields when max >= 0; the count
  int set(const char* text, const char* pattern);  // fields picked by %c %d %D %f items; the count
  int set(const Strings& other);               // copies; the count
  int set(int i, const char* text);            // replaces entry i; 0 for an empty text or bad i

  // Reading.
  int getNum() const { return num; }
  const char* getString(int i) const;           // null when out of range or empty
  const char* getString(int i, int pos) const;  // from character pos; null when i or pos out of range
  const char* getString(int i, char c) const;   // at the first c, or null
  const char* getStringAfter(int i, char c) const;
  bool valid(int i) const;
  int getLength(int i) const;
  char getChar(int i, int pos) const;
  int getInt(int i) const;
  int getInt(int i, int pos) const;
  int getIntAfter(int i, char c) const;
  float getFloat(int i) const;
  float getFloat(int i, int pos) const;
  float getFloatAfter(int i, char c) const;
  int scanf(int i, const char* format, ...) const __attribute__((format(scanf, 3, 4)));
  int scanf(int i, int pos, const char* format, ...) const __attribute__((format(scanf, 4, 5)));
  int index(int i, char c) const;
  bool contains(int i, const char* s) const;
  bool equal(int i, const char* s) const;
  bool equal(int i, int pos, const char* s) const;
  bool equal(int i, const char* s, int n) const;
  bool iequal(int i, const char* s) const;
  bool iequal(int i, int pos, const char* s) const;
  bool iequal(int i, const char* s, int n) const;
  bool check(int i, const char* pattern) const;
  int find(const char* s) const;
  int print() const;

private:
  class SourceText;
  int alloc(int n);    // frees the list, then n null entries
  void freeAll();
  const char* entry(int i) const;  // entry i, "" for an empty entry, null when out of range
  int addField(int i, const char* text, int n);

  int num;
  char** vals;
};

}  // namespace ZOL
