/*
 * Keeps option declarations in a chain with one shared cursor for walking it. New items go in
 * through the last pointer, so the order of the add() calls is kept without a walk. A walk starts
 * with rewind() or first() and goes on with next(); get() and print() leave the cursor alone and
 * may be used in the middle of one.
 */
#include "base/ResrcDBList.h"

#include <cstdio>
#include <new>

namespace ZOL {

ResrcDBList::ResrcDBList() : beg(nullptr), last(nullptr), cur(nullptr), num(0) {}

ResrcDBList::~ResrcDBList() {
  ResrcDBItem* item = beg;
  while (item != nullptr) {
    ResrcDBItem* following = item->next;
    delete item;
    item = following;
  }
}

int ResrcDBList::add(const char* name, const char* env, const char* cmdln, const char* help) {
  // The nothrow form makes a lack of memory a null pointer, tested before any link changes, so a
  // failed add leaves the list as it was.
  ResrcDBItem* item = new (std::nothrow) ResrcDBItem(name, env, cmdln, help);
  if (item == nullptr) return 0;
  if (last == nullptr) {
    beg = item;
  } else {
    last->next = item;
  }
  last = item;
  num++;
  return 1;
}

int ResrcDBList::rewind() {
  cur = beg;
  return 1;
}

ResrcDBItem* ResrcDBList::first() {
  cur = beg;
  return beg;
}

// Answers the item under the cursor before moving on, so next() right after first() gives the
// first item again. Once the cursor is null it stays so, even if items are added, until rewind()
// or first().
ResrcDBItem* ResrcDBList::next() {
  ResrcDBItem* item = cur;
  if (item != nullptr) cur = item->next;
  return item;
}

int ResrcDBList::first(ResrcDBItem& out) {
  ResrcDBItem* item = first();
  if (item == nullptr) return 0;
  out = *item;
  return 1;
}

int ResrcDBList::next(ResrcDBItem& out) {
  ResrcDBItem* item = next();
  if (item == nullptr) return 0;
  out = *item;
  return 1;
}

ResrcDBItem* ResrcDBList::get(int i) {
  ResrcDBItem* item = beg;
  for (int k = 0; k < i && item != nullptr; k++) item = item->next;
  return item;
}

const ResrcDBItem* ResrcDBList::get(int i) const {
  return const_cast<ResrcDBList*>(this)->get(i);
}

int ResrcDBList::get(int i, ResrcDBItem& out) {
  ResrcDBItem* item = get(i);
  if (item == nullptr) return 0;
  out = *item;
  return 1;
}

int ResrcDBList::print() const {
  for (const ResrcDBItem* item = beg; item != nullptr; item = item->next) {
    // A positional item has no letters; printing "(null)" keeps the line's four fields.
    std::printf("%s %s %s %s\n", item->name ? item->name : "(null)", item->env ? item->env : "(null)",
                item->cmdln ? item->cmdln : "(null)", item->help ? item->help : "(null)");
  }
  return 1;
}

}  // namespace ZOL
