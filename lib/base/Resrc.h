// Ordered table of named text settings ("resources") with the kind of their source.
#pragma once

namespace ZOL {

class String;

// One setting: its name, its value (null when set without a value) and the kind of its source.
struct ResrcItem {
  char* name;
  char* data;
  int type;
  ResrcItem* next;
};

// Items keep the place at which their name was first added; at most one item per name; names are
// compared exactly and case-sensitively. The table owns every name and value text.
// Source kinds: 1 program path, 2 resource file, 3 environment, 4 command line, 5 set by the program.
class Resrc {
public:
  static constexpr int kProgram = 1;
  static constexpr int kFile = 2;
  static constexpr int kEnv = 3;
  static constexpr int kCommand = 4;
  static constexpr int kSet = 5;

  // Constant-initialised, so the program-wide table is usable from any static initialiser.
  constexpr Resrc() : root(nullptr), cur(nullptr), last(nullptr) {}
  ~Resrc();
  Resrc(const Resrc&) = delete;
  Resrc& operator=(const Resrc&) = delete;

  // Lookups. get(name): the value, "" for an item without value, null when absent.
  const char* get(const char* name) const;
  const char* get(const char* name, const char* def) const;  // def only when absent
  // Numbers are read (strtol/strtod, clamped to the type) only when the value starts with a digit.
  int get(const char* name, int def) const;
  float get(const char* name, float def) const;
  float get(const char* name, double def) const { return get(name, (float)def); }
  bool getBool(const char* name) const;  // false when absent or "no", "off", "false" (any case)
  int getType(const char* name) const;   // source kind, 0 when absent
  int scanf(const char* name, const char* format, ...) const __attribute__((format(scanf, 3, 4)));
  int print(const char* name) const;

  // Changes: 1, or 0 when no memory (or a null name). The value may point into this table's own
  // texts: the new text is copied before the old one is released.
  int add(const char* name, const char* value, int kind);
  int put(const char* name, const char* value) { return add(name, value, kSet); }
  int set(const char* name, const char* value) { return add(name, value, kSet); }
  int set(const char* name, const String& value);
  int set(const char* name, const char* value, int kind) { return add(name, value, kind); }
  // Joins old value, separator and value (newline when sep is NUL); creates the item (kind 5) when absent.
  int append(const char* name, const char* value, char sep = '\0');
  int prepend(const char* name, const char* value, char sep = '\0');
  int clear();

  // Iteration in table order.
  int rewind();
  const char* getNext();  // the name at the cursor, cursor moves on; null at the end
  int getValues(String& name, String& value, int more);
  int printAll() const;

private:
  ResrcItem* find(const char* name) const;
  int join(const char* name, const char* value, char sep, bool front);

  ResrcItem* root;
  ResrcItem* cur;
  ResrcItem* last;
};

}  // namespace ZOL
