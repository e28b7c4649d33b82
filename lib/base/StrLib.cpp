/*
 * Works on NUL-terminated character arrays: bounded copying, comparing, pattern tests, searching,
 * editing in place and number conversion. The functions keep no state between calls, and null
 * texts are tested before they are read. Short forms hand over to fuller ones: both widths of
 * scanInt() share one checked conversion, and the column forms of toInt() and toFloat() first cut
 * their field into a local buffer. A size argument counts the terminating NUL, whereas the n of
 * the four-argument copy() does not, so that call needs n + 1 bytes.
 */
#include "base/StrLib.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Const.h"

namespace ZOL {

namespace {

constexpr int kMissing = Const::MISS;
// Fixed-column numeric fields are at most this many characters.
constexpr int kMaxColumnField = 31;

// Folds only the ASCII capitals, so the comparisons built on it do not change with the locale.
inline int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Whether one character fits one item of a character-class pattern (single-letter items only).
bool fitsClass(char item, unsigned char c) {
  // The letters listed here stand for classes, so a pattern that needs a literal 'd' has to write
  // it as the set "[d]". The character comes in unsigned because the ctype functions are undefined
  // for negative values other than EOF.
  switch (item) {
    case 'A': return isalnum(c);
    case 'a': return isalpha(c);
    case 'd': return isdigit(c);
    case 'b': return c == ' ' || c == '\t';
    case 'c': return iscntrl(c);
    case 'l': return islower(c);
    case 'u': return isupper(c);
    case 'p': return ispunct(c);
    case 's': return isspace(c);
    case 'g': return isgraph(c);
    default: return (char)c == item;
  }
}

// A bracketed set "[...]" starting at p (on the '['). Sets *end just past the closing ']' (or at the
// pattern's end when it is missing) and answers whether c is one of the set's characters. With
// allowNot, a leading '^' inverts the set.
bool inSet(const char* p, char c, bool allowNot, const char** end) {
  // Set members are taken one by one, without ranges: "[a-c]" holds 'a', '-' and 'c'. An empty set
  // fits nothing, not even when inverted as "[^]".
  p++;
  bool invert = false;
  if (allowNot && *p == '^') {
    invert = true;
    p++;
  }
  bool found = false;
  bool empty = true;
  while (*p && *p != ']') {
    empty = false;
    if (*p == c) found = true;
    p++;
  }
  *end = *p ? p + 1 : p;
  if (empty) return false;
  return invert ? !found : found;
}

// The checked conversion of both widths: strtoll reads what "%d" reads (white space, a sign, decimal
// digits) and tells an overflow of its own width by ERANGE; the narrower range is checked after.
int scanIntIn(const char* s, long long lo, long long hi, long long& v, const char** end) {
  if (end) *end = s;
  if (!s) return 0;
  char* stop = nullptr;
  int saved = errno;
  // ERANGE is the only way to tell a true LLONG_MAX from a number strtoll cut down to it, so errno
  // must be zero before the call. The caller's errno is put back afterwards.
  errno = 0;
  long long n = strtoll(s, &stop, 10);
  bool overflow = errno == ERANGE;
  errno = saved;
  // No digits gives 0 with *end still at the start; a number out of range gives -1 with *end past
  // its digits, so a parser can go on behind it. In both cases v keeps its old value.
  if (stop == s) return 0;
  if (end) *end = stop;
  if (overflow || n < lo || n > hi) return -1;
  v = n;
  return 1;
}

// Clamp a long to the int range so that out-of-range numbers never overflow.
int toIntClamped(const char* s) {
  long v = strtol(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

}  // namespace

// ---------------------------------------------------------------- copying into fixed buffers

int StrLib::copy(char* dst, int size, const char* src) {
  if (!dst || size <= 0) return 0;
  if (!src) {
    dst[0] = 0;
    return 0;
  }
  // Reading stops after size - 1 characters, so src needs no NUL within that reach. A longer text
  // is cut and still answers 1: size 4 turns "hello" into "hel".
  size_t n = strnlen(src, (size_t)size - 1);
  memmove(dst, src, n);
  dst[n] = 0;
  return 1;
}

int StrLib::copy(char* dst, int size, char c) {
  if (!dst || size <= 0) return 0;
  if (size == 1) {
    dst[0] = 0;
    return 0;
  }
  dst[0] = c;
  dst[1] = 0;
  return 1;
}

int StrLib::copy(char* dst, int n, const char* src, int m) {
  if (!dst) return 0;
  if (!src) {
    if (n >= 0) dst[0] = 0;
    return 0;
  }
  int srcLen = (int)strlen(src);
  // The smaller of n and m rules, and a negative result counts back from the end, with -1 meaning
  // the whole text. For "hello", n = 10 and m = -2 give 5 + 1 - 2 = 4, so "hell" is copied.
  int k = n < m ? n : m;
  if (k < 0) k = srcLen + 1 + k;
  if (k < 0) k = 0;
  if (k > srcLen) k = srcLen;
  // A non-negative n is what the destination was declared to hold: never exceed it.
  if (n >= 0 && k > n) k = n;
  memmove(dst, src, k);
  dst[k] = 0;
  return 1;
}

int StrLib::append(char* dst, int size, const char* src) {
  if (!dst || !src || size <= 0) return 0;
  size_t have = strnlen(dst, (size_t)size);
  if (have >= (size_t)size) return 0;  // no NUL inside the buffer: nothing is safe to append
  size_t room = (size_t)size - 1 - have;
  // The length is fixed before anything moves. When src is dst, the move overwrites the old NUL,
  // and a count taken later would have no end to find.
  size_t n = strnlen(src, room);
  memmove(dst + have, src, n);  // src may be dst itself
  dst[have + n] = 0;
  return 1;
}

int StrLib::append(char* dst, int size, const char* src, int m) {
  if (!dst || !src || size <= 0) return 0;
  size_t have = strnlen(dst, (size_t)size);
  if (have >= (size_t)size) return 0;
  size_t room = (size_t)size - 1 - have;
  // A negative m appends nothing here, unlike in the four-argument copy(), where it counts from
  // the end.
  if (m < 0) m = 0;
  if ((size_t)m < room) room = (size_t)m;
  size_t n = strnlen(src, room);
  memmove(dst + have, src, n);
  dst[have + n] = 0;
  return 1;
}

// Moves raw bytes, the smaller of the two counts, and adds no NUL. A count of zero or less moves
// nothing and still answers 1.
int StrLib::bcopy(void* dst, int n, const void* src, int m) {
  if (!dst || !src) return 0;
  int k = n < m ? n : m;
  if (k > 0) memmove(dst, src, (size_t)k);
  return 1;
}

int StrLib::vprintf(char* dst, int size, const char* format, va_list args) {
  if (!dst || !format) return 0;
  // Without room the text is only measured. The answer is the full length wanted, so a result of
  // size or more means that the text was cut.
  if (size <= 0) return vsnprintf(nullptr, 0, format, args);
  int want = vsnprintf(dst, (size_t)size, format, args);
  if (want < 0) dst[0] = 0;
  return want;
}

int StrLib::vaprintf(char* dst, int size, const char* format, va_list args) {
  if (!dst || !format) return 0;
  size_t have = size > 0 ? strnlen(dst, (size_t)size) : 0;
  // A buffer that is full, or has no NUL within size, is left untouched and the new text only
  // measured. The answer covers the appended text alone, not what dst already held.
  if (size <= 0 || have >= (size_t)size - 1) return vsnprintf(nullptr, 0, format, args);
  int want = vsnprintf(dst + have, (size_t)size - have, format, args);
  if (want < 0) dst[have] = 0;
  return want;
}

int StrLib::printf(char* dst, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(dst, size, format, args);
  va_end(args);
  return n;
}

int StrLib::aprintf(char* dst, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vaprintf(dst, size, format, args);
  va_end(args);
  return n;
}

char* StrLib::acopy(const char* src) {
  if (!src) return nullptr;
  return acopy(src, (int)strlen(src));
}

char* StrLib::acopy(const char* src, int n) {
  if (!src) return nullptr;
  int srcLen = (int)strlen(src);
  // A negative n counts as in copy(): -1 takes the whole text, -2 leaves out its last character.
  // The result comes from new[], so the caller must release it with delete[].
  if (n < 0) n = srcLen + 1 + n;
  if (n < 0) n = 0;
  if (n > srcLen) n = srcLen;
  char* p = new (std::nothrow) char[n + 1];
  if (!p) return nullptr;
  memcpy(p, src, n);
  p[n] = 0;
  return p;
}

int StrLib::clear(char* dst) {
  if (!dst) return 0;
  dst[0] = 0;
  return 1;
}

// ---------------------------------------------------------------- tests and comparisons

bool StrLib::valid(const char* s) { return s && *s; }

const char* StrLib::valid(const char* s, const char* def) { return valid(s) ? s : def; }

// Only the blank counts as empty; a text holding just a tab is data.
bool StrLib::validData(const char* s) {
  if (!s) return false;
  for (; *s; s++)
    if (*s != ' ') return true;
  return false;
}

int StrLib::length(const char* s) { return s ? (int)strlen(s) : 0; }

bool StrLib::equal(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool StrLib::iequal(const char* a, const char* b) {
  if (!a || !b) return false;
  while (*a && lower((unsigned char)*a) == lower((unsigned char)*b)) a++, b++;
  return *a == 0 && *b == 0;
}

bool StrLib::equal(const char* a, const char* b, int n) {
  if (!a || !b) return false;
  if (n >= 1) return strncmp(a, b, (size_t)n) == 0;
  // With n of zero or less, the last -n characters of a are compared with the whole of b. For
  // "zol.cfg" and n = -4 the start is 7 - 4 = 3, so b must be ".cfg".
  int start = (int)strlen(a) + n;
  if (start < 0) return false;  // a is shorter than the tail asked for
  return strcmp(a + start, b) == 0;
}

bool StrLib::iequal(const char* a, const char* b, int n) {
  if (!a || !b) return false;
  if (n >= 1) return icmp(a, b, n) == 0;
  int start = (int)strlen(a) + n;
  if (start < 0) return false;
  return iequal(a + start, b);
}

// Here a may be a slice of a longer text: "key=1" with n = 3 equals "key". The length test on b
// keeps "keys" from passing on its first three characters.
bool StrLib::equal(const char* a, int n, const char* b) {
  if (!a || !b || n < 0) return false;
  return strlen(b) == (size_t)n && strncmp(a, b, (size_t)n) == 0;
}

int StrLib::icmp(const char* a, const char* b) {
  if (!a || !b) return 0;
  while (*a && lower((unsigned char)*a) == lower((unsigned char)*b)) a++, b++;
  return lower((unsigned char)*a) - lower((unsigned char)*b);
}

int StrLib::icmp(const char* a, const char* b, int n) {
  if (!a || !b) return 0;
  for (int i = 0; i < n; i++) {
    int d = lower((unsigned char)a[i]) - lower((unsigned char)b[i]);
    // Stopping at the NUL of a, or at a difference, which includes b ending first, keeps the loop
    // inside both texts even when n is larger than either.
    if (d != 0 || a[i] == 0) return d;
  }
  return 0;
}

bool StrLib::isNum(const char* s) {
  if (!valid(s)) return false;
  if (*s == '-') s++;
  for (; *s; s++)
    if (*s < '0' || *s > '9') return false;
  return true;
}

bool StrLib::isNum(const char* s, int n) {
  if (!valid(s)) return false;
  for (int i = 0; i < n; i++)
    if (s[i] < '0' || s[i] > '9') return false;  // also stops at the NUL of a shorter text
  return true;
}

// One letter or digit anywhere is enough; the other characters do not matter.
bool StrLib::isAlphaNum(const char* s) {
  if (!s) return false;
  for (; *s; s++)
    if (isalnum((unsigned char)*s)) return true;
  return false;
}

bool StrLib::hasToken(const char* s, char sep, const char* token) {
  if (!s || !token) return false;
  size_t tl = strlen(token);
  const char* p = s;
  while (true) {
    const char* e = strchr(p, sep);
    // A search for NUL finds the terminator, and stepping past it would leave the text. With a
    // zero separator the whole text is therefore one piece.
    if (sep == 0) e = nullptr;
    size_t pl = e ? (size_t)(e - p) : strlen(p);
    if (!e && pl == 0) return false;  // an empty last piece is no token
    // Both lengths must agree, so "ab" is not found in "abc,d". An empty token does match an empty
    // piece before a separator, as in "a,,b".
    if (pl == tl && strncmp(p, token, pl) == 0) return true;
    if (!e) return false;
    p = e + 1;
  }
}

// Each pattern item takes one character, and text beyond the pattern is ignored: "12-x" passes
// "dd-". A '^' in a set is an ordinary character here, unlike in match().
bool StrLib::check(const char* s, const char* pattern) {
  if (!s || !pattern) return false;
  const char* p = pattern;
  while (*p) {
    if (*s == 0) return false;
    if (*p == '[') {
      const char* end;
      if (!inSet(p, *s, false, &end)) return false;
      p = end;
    } else {
      if (!fitsClass(*p, (unsigned char)*s)) return false;
      p++;
    }
    s++;
  }
  return true;
}

// Wildcard match of a prefix of s, left to right without backtracking.
bool StrLib::match(const char* s, const char* pattern) {
  if (!s || !pattern) return false;
  const char* p = pattern;
  while (*p) {
    switch (*p) {
      case '.':
      case '?':
        if (*s == 0) return false;
        s++;
        p++;
        break;
      case '_':
        // The end of the text fails here too, since NUL is neither of the two characters.
        if (*s != ' ' && *s != '_') return false;
        s++;
        p++;
        break;
      case '[': {
        if (*s == 0) return false;
        const char* end;
        if (!inSet(p, *s, true, &end)) return false;
        s++;
        p = end;
        break;
      }
      case '*':
      case '-': {
        // The wildcard runs to the first character equal to the one after it, which the next round
        // then matches. There is no second try: "a*bc" fails on "abbc", because the run stops at
        // the first 'b' and 'c' then meets the second.
        char stop = p[1];
        if (stop == 0) return true;
        while (*s && *s != stop && !(stop == '_' && *s == ' ')) s++;
        if (*s == 0) return false;
        p++;
        break;
      }
      case '(': {
        // Alternatives up to the matching ')': take the first that fits here.
        const char* close = strchr(p, ')');
        const char* groupEnd = close ? close : p + strlen(p);
        const char* alt = p + 1;
        bool fitted = false;
        bool ranOut = false;
        // The bound includes groupEnd so that an empty last alternative, as in "(ab|)", is tried
        // and fits without using text. The first fit is final: "(a|ab)c" fails on "abc", since 'a'
        // is taken and 'c' then meets 'b'.
        while (alt <= groupEnd) {
          const char* altEnd = alt;
          while (altEnd < groupEnd && *altEnd != '|') altEnd++;
          const char* t = s;
          const char* q = alt;
          bool ok = true;
          ranOut = false;
          while (q < altEnd) {
            if (*t == 0) {
              ok = false;
              ranOut = true;
              break;
            }
            if (*q == '[') {
              const char* end;
              bool in = inSet(q, *t, true, &end);
              if (end > altEnd) end = altEnd;
              if (!in) {
                ok = false;
                break;
              }
              q = end;
            } else if (*q == '.' || *q == '?' || *q == *t) {
              q++;
            } else {
              ok = false;
              break;
            }
            t++;
          }
          if (ok) {
            s = t;
            fitted = true;
            break;
          }
          if (altEnd >= groupEnd) break;
          alt = altEnd + 1;
        }
        if (!fitted) return ranOut;
        p = close ? close + 1 : groupEnd;
        break;
      }
      default:
        if (*s != *p) return false;
        s++;
        p++;
        break;
    }
  }
  return true;
}

bool StrLib::contains(const char* s, const char* t) { return s && t && strstr(s, t) != nullptr; }

int StrLib::where(const char* s, const char* t) {
  if (!s || !t) return -1;
  const char* p = strstr(s, t);
  return p ? (int)(p - s) : -1;
}

// ---------------------------------------------------------------- searching and editing

int StrLib::index(const char* s, char c) { return index(s, c, 0); }

// k counts from 0 and goes down only on a hit: in "a.b.c" the '.' with k = 1 is at 3.
int StrLib::index(const char* s, char c, int k) {
  if (!s || k < 0) return -1;
  for (int i = 0; s[i]; i++)
    if (s[i] == c && k-- == 0) return i;
  return -1;
}

int StrLib::lastIndex(const char* s, char c) {
  if (!s) return -1;
  int at = -1;
  for (int i = 0; s[i]; i++)
    if (s[i] == c) at = i;
  return at;
}

int StrLib::occurs(const char* s, char c) {
  if (!s) return 0;
  int n = 0;
  for (; *s; s++)
    if (*s == c) n++;
  return n;
}

char StrLib::getChar(const char* s, int i) {
  if (!s) return 0;
  int n = (int)strlen(s);
  // A negative index counts from the end, -1 being the last character. The NUL itself is out of
  // range, so the terminator can't be overwritten.
  if (i < 0) i += n;
  if (i < 0 || i >= n) return 0;
  return s[i];
}

int StrLib::setChar(char* s, int i, char c) {
  if (!s) return 0;
  int n = (int)strlen(s);
  if (i < 0) i += n;
  if (i < 0 || i >= n) return 0;
  s[i] = c;
  return 1;
}

// Runs of separators count as one and leading ones are skipped, so field 1 of ",,a,b" is "b". The
// pointer leads into s and the field is not cut off: later fields follow it.
const char* StrLib::getField(const char* s, char sep, int k) {
  if (!s || k < 0) return nullptr;
  const char* p = s;
  while (true) {
    while (*p && *p == sep) p++;
    if (*p == 0) return nullptr;
    if (k-- == 0) return p;
    while (*p && *p != sep) p++;
  }
}

char* StrLib::getField(char* s, char sep, int k) {
  return const_cast<char*>(getField(static_cast<const char*>(s), sep, k));
}

int StrLib::subString(const char* s, int start, int n, char* dst, int size) {
  if (!s || !dst || size <= 0) return 0;
  int sl = (int)strlen(s);
  // A start equal to the length is allowed and gives an empty text with answer 1; beyond it the
  // answer is 0.
  if (start < 0 || start > sl) {
    dst[0] = 0;
    return 0;
  }
  if (n < 0) n = 0;
  // Comparing with the difference avoids start + n, which could overflow for a very large n.
  if (n > sl - start) n = sl - start;
  if (n > size - 1) n = size - 1;
  memmove(dst, s + start, n);
  dst[n] = 0;
  return 1;
}

int StrLib::lowCase(char* s) {
  if (!valid(s)) return 0;
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') *s = (char)(*s - 'A' + 'a');
  return 1;
}

int StrLib::upCase(char* s) {
  if (!valid(s)) return 0;
  for (; *s; s++)
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
  return 1;
}

// Only lowers: a capital stays as the first character or right after a blank, and small letters
// are never raised. "HELLO big WORLD" becomes "Hello big World".
int StrLib::upCaseFirst(char* s) {
  if (!valid(s)) return 0;
  for (int i = 1; s[i]; i++)
    if (s[i - 1] != ' ' && s[i] >= 'A' && s[i] <= 'Z') s[i] = (char)(s[i] - 'A' + 'a');
  return 1;
}

int StrLib::replace(char* s, char a, char b) {
  if (!s) return 0;
  if (a == 0) return 1;
  for (; *s; s++)
    if (*s == a) *s = b;  // a NUL written here ends the text, and the loop with it
  return 1;
}

int StrLib::chop(char* s) {
  if (!s) return 0;
  size_t n = strlen(s);
  if (n > 0) s[n - 1] = 0;
  return 1;
}

int StrLib::stripWS(char* s) {
  if (!s) return 0;
  // The write position never passes the read position, so the text can be packed in place.
  char* d = s;
  for (const char* p = s; *p; p++)
    if (!isspace((unsigned char)*p)) *d++ = *p;
  *d = 0;
  return 1;
}

int StrLib::trimWS(char* s) {
  if (!s) return 0;
  size_t n = strlen(s);
  while (n > 0 && isspace((unsigned char)s[n - 1])) n--;
  s[n] = 0;
  return 1;
}

int StrLib::clean(char* s) {
  if (!valid(s)) return 0;
  // DEL counts as a control byte along with the bytes below the blank and above 126.
  auto control = [](char c) { return (unsigned char)c < 32 || (unsigned char)c >= 127; };
  // Control bytes at the end are cut off, those further in become blanks so that columns keep
  // their place: "a\tb\n" becomes "a b". Bytes of multibyte characters lie above 126 and are
  // replaced as well.
  int i = (int)strlen(s) - 1;
  while (i >= 0 && control(s[i])) s[i--] = 0;
  for (; i >= 0; i--)
    if (control(s[i])) s[i] = ' ';
  return 1;
}

// ---------------------------------------------------------------- numbers

int StrLib::toInt(const char* s) { return s ? toIntClamped(s) : kMissing; }

int StrLib::toInt(const char* s, int pos) {
  if (!s) return kMissing;
  // A position at or past the end gives 0, as does text without a number; only a null text gives
  // the missing value. The column form below answers missing for a blank field too.
  if (pos < 0 || pos > (int)strlen(s)) return 0;
  return toIntClamped(s + pos);
}

float StrLib::toFloat(const char* s) { return s ? strtof(s, nullptr) : kMissing; }

float StrLib::toFloat(const char* s, int pos) {
  if (!s) return kMissing;
  if (pos < 0 || pos > (int)strlen(s)) return 0;
  return strtof(s + pos, nullptr);
}

namespace {
// The field of n characters at pos, cut at the end of s and at kMaxColumnField characters, without
// trailing white space; false when it is empty or blank.
bool columnField(const char* s, int pos, int n, char* field) {
  field[0] = 0;
  if (pos < 0 || n <= 0) return false;
  int sl = (int)strlen(s);
  if (pos >= sl) return false;
  // The cap comes before the copy because the callers' buffers hold kMaxColumnField characters and
  // a NUL.
  if (n > kMaxColumnField) n = kMaxColumnField;
  if (n > sl - pos) n = sl - pos;
  memcpy(field, s + pos, n);
  field[n] = 0;
  while (n > 0 && isspace((unsigned char)field[n - 1])) field[--n] = 0;
  return n > 0;
}
}  // namespace

int StrLib::toInt(const char* s, int pos, int n) {
  if (!s) return kMissing;
  char field[kMaxColumnField + 1];
  // Cutting the field out first keeps the conversion from running into the next column: "12345" at
  // pos 1 with n = 2 gives 23, not 2345.
  if (!columnField(s, pos, n, field)) return kMissing;
  return toIntClamped(field);
}

float StrLib::toFloat(const char* s, int pos, int n) {
  if (!s) return kMissing;
  char field[kMaxColumnField + 1];
  if (!columnField(s, pos, n, field)) return kMissing;
  return strtof(field, nullptr);
}

int StrLib::scanInt(const char* s, int& v, const char** end) {
  long long n = 0;
  int r = scanIntIn(s, INT_MIN, INT_MAX, n, end);
  // v is written only on success, so a default put there by the caller survives both 0 and -1.
  if (r == 1) v = int(n);
  return r;
}

int StrLib::scanInt(const char* s, long long& v, const char** end) {
  return scanIntIn(s, LLONG_MIN, LLONG_MAX, v, end);
}

}  // namespace ZOL
