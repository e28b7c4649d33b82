// GribLookahead: the chunks of a GRIB file kept for the search of messages.
#include "grid/GribLookahead.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace ZOL {

// Compares the file's present look with the one last seen and drops the chunks only when they
// differ; true tells the caller that this happened.
bool GribLookahead::sync() {
  const FileLook now = FileLook::of(file.getFP());
  size = now.length();
  if (now == seen) return false;
  seen = now;
  forget();
  // Octets are read through the file's stream, by the chunks and by the reader of messages alike.
  file.forgetBuffered();
  return true;
}

// The buffers stay allocated for reuse. An index of -1 matches no chunk, so the next call of
// chunk() reads the file again.
void GribLookahead::forget() {
  for (Slot& s : slots) {
    s.index = s.base = -1;
    s.stamp = 0;
  }
  last = nullptr;
  markAt = -1;
}

// Answered from the bitmap chunk() builds, one bit per start: offset 130 in the chunk is bit 2 of
// word 2. A mark running over the chunk's end has no bit and is compared through at().
bool GribLookahead::isMark(int64_t off) {
  if (off < 0 || (size >= 0 && off + 4 > size)) return false;
  const Slot* s = chunk(off / kChunk);
  if (!s) return false;
  int in = int(off - s->base);
  if (in + 4 <= s->held) return s->anyMark && ((s->marks[in >> 6] >> (in & 63)) & 1);
  const unsigned char* p;
  return at(off, 4, p) == 4 && std::memcmp(p, "7777", 4) == 0;
}

// The bound before limits where a match starts, not where it ends. The switch to the arena comes
// first because it empties every slot, so no slot pointer may be held across this call.
int64_t GribLookahead::find(const char* what, int64_t from, int64_t before) {
  if (!arena && loaded > kArenaAfter) useArena();
  if (size >= 0) before = std::min(before, size);
  for (int64_t off = std::max<int64_t>(from, 0); off < before;) {
    const Slot* s = last && off >= last->base && off < last->base + last->held ? last : chunk(off / kChunk);
    if (!s) return -1;
    const int64_t base = s->base;
    const int stop = int(std::min<int64_t>(before, base + s->held) - base);
    int i = int(off - base);
    // A chunk cut short by the end of the file comes round again with off at its end, and the
    // search stops here.
    if (i >= stop) return -1;
    last = s;
    // Starts whose four octets lie in this chunk, then those that run into the next. Candidates
    // close together are looked for octet by octet, the rest by memchr.
    const int whole = std::min(stop, s->held - 3);
    const unsigned char* d = s->data;
    const unsigned char c0 = static_cast<unsigned char>(what[0]);
    for (int near = std::min(whole, i + 32); i < near; i++)
      if (d[i] == c0 && std::memcmp(d + i, what, 4) == 0) return base + i;
    while (i < whole) {
      const void* q = std::memchr(d + i, c0, size_t(whole - i));
      if (!q) {
        i = whole;
        break;
      }
      i = int(static_cast<const unsigned char*>(q) - d);
      if (std::memcmp(d + i, what, 4) == 0) return base + i;
      i++;
    }
    // at() may read the next chunk, never into this chunk's slot; d is not used after it.
    for (i = std::max(i, whole); i < stop; i++) {
      const unsigned char* p;
      if (at(base + i, 4, p) == 4 && std::memcmp(p, what, 4) == 0) return base + i;
    }
    off = base + stop;
  }
  return -1;
}

void GribLookahead::release() {
  for (Slot& s : slots) {
    // In the arena the slots' buffers are parts of one block, freed once below.
    if (!arena) {
      delete[] s.data;
      delete[] s.marks;
    }
    s = Slot();
  }
  std::free(arena);
  arena = nullptr;
  last = nullptr;
  loaded = 0;
}

void GribLookahead::useArena() {
  constexpr size_t kData = size_t(kSlots) * kChunk, kMarks = size_t(kSlots) * (kChunk / 8);
  void* p = nullptr;
  if (posix_memalign(&p, size_t(2) << 20, kData + kMarks) != 0 || !p) return;
#ifdef MADV_HUGEPAGE
  madvise(p, kData + kMarks, MADV_HUGEPAGE);
#endif
  // Only after the allocation succeeded, so a failure keeps the old buffers; and before arena is
  // set, since release() frees it.
  release();
  if (slots.empty()) slots.resize(kSlots);
  arena = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < slots.size(); i++) {
    slots[i].data = arena + i * kChunk;
    slots[i].marks = reinterpret_cast<uint64_t*>(arena + kData + i * (kChunk / 8));
  }
}

// Each index has one possible slot, so loading a chunk overwrites any other whose index differs by
// a multiple of kSlots. The index must not be negative.
const GribLookahead::Slot* GribLookahead::chunk(int64_t index) {
  if (slots.empty()) slots.resize(kSlots);
  Slot& s = slots[size_t(index % kSlots)];
  if (s.index == index) return &s;
  if (!s.data) s.data = new (std::nothrow) unsigned char[kChunk];
  if (!s.marks) s.marks = new (std::nothrow) uint64_t[kChunk / 64];
  if (!s.data || !s.marks) return nullptr;
  loaded++;
  s.stamp = ++changes;
  if (last == &s) last = nullptr;
  s.index = index;
  s.base = index * kChunk;
  int got = file.seek(index * kChunk, SEEK_SET) == 0 ? file.read(s.data, kChunk) : 0;
  // A failed seek or read leaves an empty chunk, kept under its index until forgotten or replaced.
  s.held = got > 0 ? got : 0;
  std::memset(s.marks, 0, kChunk / 8);
  s.anyMark = false;
  for (int i = 0; i + 4 <= s.held;) {
    const void* q = std::memchr(s.data + i, '7', size_t(s.held - 3 - i));
    if (!q) break;
    i = int(static_cast<const unsigned char*>(q) - s.data);
    if (std::memcmp(s.data + i, "7777", 4) == 0) {
      s.marks[i >> 6] |= uint64_t(1) << (i & 63);
      s.anyMark = true;
    }
    // Moves on by one octet, so that overlapping marks count: "77777" sets two bits.
    i++;
  }
  return &s;
}

}  // namespace ZOL
