// Declared options of a program, in declaration order.
#pragma once

#include "base/ResrcDBItem.h"

namespace ZOL {

// Singly linked list of option declarations. The list owns its items (released with the list) but not
// the texts they point at, which must outlive it.
class ResrcDBList {
public:
  ResrcDBList();
  ~ResrcDBList();
  ResrcDBList(const ResrcDBList&) = delete;
  ResrcDBList& operator=(const ResrcDBList&) = delete;

  // Appends a declaration at the end. Answers 1 (0 only when no memory is left).
  int add(const char* name, const char* env, const char* cmdln, const char* help);

  int rewind();                      // cursor to the first item; 1
  ResrcDBItem* first();              // first item (cursor stays on it), null when empty
  ResrcDBItem* next();               // item at the cursor, cursor moves on; null past the end
  int first(ResrcDBItem& out);       // copy of the first item; 0 when empty
  int next(ResrcDBItem& out);        // copy of the item at the cursor, cursor moves on; 0 past the end
  ResrcDBItem* get(int i);           // item i (a negative i gives the first); null when absent
  const ResrcDBItem* get(int i) const;
  int get(int i, ResrcDBItem& out);  // copy of item i; 0 when absent
  int getNum() const { return num; }

  // Each item as "name env letters help" on one line of standard output; a positional item, which has
  // no letters, shows "(null)" there. Answers 1.
  int print() const;

private:
  ResrcDBItem* beg;
  ResrcDBItem* last;
  ResrcDBItem* cur;
  int num;
};

}  // namespace ZOL
