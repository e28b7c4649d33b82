/*
 * Keeps named text settings in a singly linked list, searched from the front by exact name.
 * Lookups go through `find`, and the numeric and boolean forms interpret the stored text anew on
 * every call. New items are created only in `add`, which links them at the tail, so printing and
 * iteration follow insertion order. `rewind`, `getNext` and `getValues` share the one cursor
 * `cur`, so two interleaved walks over the same table disturb each other.
 */
#include "base/Resrc.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/StrLib.h"
#include "base/String.h"

namespace ZOL {

namespace {

// Null is accepted, so an absent name falls to the caller's default. So do "-5", ".5" and " 7",
// whose first character is no digit.
bool startsWithDigit(const char* s) { return s && *s >= '0' && *s <= '9'; }

}  // namespace

Resrc::~Resrc() { clear(); }

ResrcItem* Resrc::find(const char* name) const {
  if (!name) return nullptr;
  for (ResrcItem* item = root; item; item = item->next)
    if (strcmp(item->name, name) == 0) return item;
  return nullptr;
}

const char* Resrc::get(const char* name) const {
  const ResrcItem* item = find(name);
  if (!item) return nullptr;
  return item->data ? item->data : "";
}

const char* Resrc::get(const char* name, const char* def) const {
  const char* v = get(name);
  return v ? v : def;
}

// Trailing text is ignored: "12abc" gives 12, and "99999999999" gives INT_MAX.
int Resrc::get(const char* name, int def) const {
  const char* v = get(name);
  if (!startsWithDigit(v)) return def;
  errno = 0;
  long long n = strtoll(v, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return (int)n;
}

float Resrc::get(const char* name, float def) const {
  const char* v = get(name);
  if (!startsWithDigit(v)) return def;
  double x = strtod(v, nullptr);
  if (x > FLT_MAX) return FLT_MAX;  // also an overflowing "1e999"
  return (float)x;
}

// Anything but the three words counts as true, even "0" and the empty value of an option given
// alone.
bool Resrc::getBool(const char* name) const {
  const char* v = get(name);
  if (!v) return false;
  return !(StrLib::iequal(v, "no") || StrLib::iequal(v, "off") || StrLib::iequal(v, "false"));
}

int Resrc::getType(const char* name) const {
  const ResrcItem* item = find(name);
  return item ? item->type : 0;
}

int Resrc::scanf(const char* name, const char* format, ...) const {
  const char* v = get(name);
  if (!v || !format) return 0;
  va_list args;
  va_start(args, format);
  // An item without a value is scanned as "", where a format with a conversion yields EOF (-1),
  // not the 0 of an absent name.
  int n = vsscanf(v, format, args);
  va_end(args);
  return n;
}

int Resrc::print(const char* name) const {
  const char* v = get(name);
  if (v)
    printf("%s: %s\n", name, v);
  else
    printf("%s: not set\n", name ? name : "");
  return 1;
}

int Resrc::add(const char* name, const char* value, int kind) {
  if (!name) return 0;
  // The new value is copied first: value may be this item's own text.
  char* data = nullptr;
  if (value && !(data = StrLib::acopy(value))) return 0;
  ResrcItem* item = find(name);
  if (item) {
    delete[] item->data;
    item->data = data;
    item->type = kind;
    return 1;
  }
  // The item is linked only once both texts are copied, so a failed allocation leaves the list
  // unchanged.
  item = new (std::nothrow) ResrcItem;
  char* copy = item ? StrLib::acopy(name) : nullptr;
  if (!copy) {
    delete item;
    delete[] data;
    return 0;
  }
  item->name = copy;
  item->data = data;
  item->type = kind;
  item->next = nullptr;
  if (last)
    last->next = item;
  else
    root = item;
  last = item;
  return 1;
}

int Resrc::set(const char* name, const String& value) { return add(name, value.get(), kSet); }

// An existing item keeps its source kind: text appended to a value from a file still counts as
// kFile. A null value changes nothing and creates no item.
int Resrc::join(const char* name, const char* value, char sep, bool front) {
  ResrcItem* item = find(name);
  if (!item) return value ? add(name, value, kSet) : 1;
  if (!value) return 1;
  if (!item->data) {
    char* data = StrLib::acopy(value);
    if (!data) return 0;
    item->data = data;
    return 1;
  }
  if (sep == '\0') sep = '\n';
  size_t nold = strlen(item->data), nnew = strlen(value);
  // Two extra bytes hold the separator and the final NUL: "ab" joined with "c" needs 2 + 1 + 2 =
  // 5.
  char* data = new (std::nothrow) char[nold + nnew + 2];
  if (!data) return 0;
  const char* first = front ? value : item->data;
  const char* second = front ? item->data : value;
  size_t nfirst = front ? nnew : nold, nsecond = front ? nold : nnew;
  memcpy(data, first, nfirst);
  data[nfirst] = sep;
  memcpy(data + nfirst + 1, second, nsecond + 1);
  // Released only after both copies, since value may point into the old text.
  delete[] item->data;
  item->data = data;
  return 1;
}

int Resrc::append(const char* name, const char* value, char sep) { return join(name, value, sep, false); }

int Resrc::prepend(const char* name, const char* value, char sep) { return join(name, value, sep, true); }

int Resrc::clear() {
  ResrcItem* item = root;
  while (item) {
    ResrcItem* next = item->next;
    delete[] item->name;
    delete[] item->data;
    delete item;
    item = next;
  }
  root = cur = last = nullptr;
  return 1;
}

int Resrc::rewind() {
  cur = root;
  return 1;
}

const char* Resrc::getNext() {
  if (!cur) return nullptr;
  const char* name = cur->name;
  cur = cur->next;
  return name;
}

// With more 0 the walk starts at the first item; otherwise it continues at the cursor.
int Resrc::getValues(String& name, String& value, int more) {
  ResrcItem* item = more ? cur : root;
  if (!item) return 0;
  name.copy(item->name);
  value.copy(item->data ? item->data : "");
  cur = item->next;
  return 1;
}

int Resrc::printAll() const {
  for (const ResrcItem* item = root; item; item = item->next) {
    // Kinds kProgram and kSet print without a source label.
    const char* source = item->type == kFile ? " (file): "
                         : item->type == kEnv ? " (env): "
                         : item->type == kCommand ? " (cmd): "
                                                  : ": ";
    printf("%s%s%s\n", item->name, source, item->data ? item->data : "");
  }
  return 1;
}

}  // namespace ZOL
