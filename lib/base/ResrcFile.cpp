#include "base/ResrcFile.h"

#include <cctype>
#include <cstring>

#include "base/FileTool.h"
#include "base/Resrc.h"
#include "base/StrLib.h"
#include "base/String.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// Default file names looked for in a directory of the search path, in this order.
const char* const kDirFiles[] = {"zol.cfg", ".zoldef"};
const char* const kLastDirFile = "Zol.res";

// The IF tag that is always taken: files can fence settings meant for this generation of the system.
const char* const kVersionTag = "V6";

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* skipBlanks(const char* p) {
  while (*p != '\0' && isBlank(*p)) p++;
  return p;
}

// Position of the resource part of a key: just after its last '.' or '*'; null when it has neither.
const char* resourcePart(const char* key) {
  const char* dot = std::strrchr(key, '.');
  const char* star = std::strrchr(key, '*');
  const char* sep = dot > star ? dot : star;
  return sep != nullptr ? sep + 1 : nullptr;
}

}  // namespace

ResrcFile::ResrcFile() : num_tags(0), num_cond(0), active(true), opened(false) {
  prog[0] = '\0';
  name[0] = '\0';
  std::memset(tags, 0, sizeof tags);
  std::memset(cond, 0, sizeof cond);
}

ResrcFile::ResrcFile(Resrc& table) : ResrcFile() { set(table); }

ResrcFile::ResrcFile(Resrc& table, const char* path) : ResrcFile() {
  set(table);
  open(path);
}

ResrcFile::~ResrcFile() { close(); }

int ResrcFile::set(Resrc& table) {
  num_tags = 0;
  num_cond = 0;
  active = true;
  const char* p = table.get("prog");
  const char* n = table.get("name");
  StrLib::copy(prog, kNameSize, p != nullptr ? p : "");
  StrLib::copy(name, kNameSize, n != nullptr ? n : "");
  return 1;
}

int ResrcFile::set(const char* p, const char* n) {
  StrLib::copy(prog, kNameSize, p != nullptr ? p : "");
  StrLib::copy(name, kNameSize, n != nullptr ? n : "");
  return 1;
}

bool ResrcFile::isTag(const char* tag) const {
  if (tag == nullptr || tag[0] == '\0') return false;
  char cut[kTagSize];
  StrLib::copy(cut, kTagSize, tag);
  for (int i = 0; i < num_tags; i++) {
    if (StrLib::iequal(tags[i], cut)) return true;
  }
  return false;
}

int ResrcFile::setTag(const char* tag) {
  if (tag == nullptr || tag[0] == '\0') return 0;
  // Search-path tags are added again for every file that opens; defining them once keeps the slots
  // free for the tags the files define themselves.
  if (isTag(tag)) return 1;
  if (num_tags >= kMaxTags) return 0;
  StrLib::copy(tags[num_tags++], kTagSize, tag);
  return 1;
}

int ResrcFile::removeTag(const char* tag) {
  char cut[kTagSize];
  StrLib::copy(cut, kTagSize, tag);
  for (int i = 0; i < num_tags; i++) {
    if (!StrLib::iequal(tags[i], cut)) continue;
    for (int k = i + 1; k < num_tags; k++) std::memcpy(tags[k - 1], tags[k], kTagSize);
    num_tags--;
    tags[num_tags][0] = '\0';
    return 1;
  }
  return 0;
}

int ResrcFile::open(const char* path) {
  close();
  if (path == nullptr || path[0] == '\0') path = kDirFiles[0];
  // Resource files are read, never run or streamed: a "|command" element starts nothing, "-" and its
  // kin do not read standard input, and FIFOs and devices, which could block, are not opened.
  if (path[0] == '|' || FileTool::isStdio(path)) return 0;
  String full(200);
  FileTool::addUserPath(path, full);

  String target(200);
  if (FileTool::isDir(full.get())) {
    target.copy(full);
    FileTool::addPathDelim(target);
    int base = target.length();
    bool found = false;
    for (const char* candidate : kDirFiles) {
      target.trunc(base);
      target.append(candidate);
      if (FileTool::isFile(target.get())) {
        found = true;
        break;
      }
    }
    if (!found) {
      target.trunc(base);
      target.append(kLastDirFile);
    }
  } else {
    target.copy(full);
  }
  if (!FileTool::isFile(target.get())) return 0;
  opened = file.open(target.get(), "r") == 1;
  return opened ? 1 : 0;
}

int ResrcFile::close() {
  if (opened) file.close();
  opened = false;
  return 1;
}

// Reads one line whole into line (at most size-1 characters, without its line end). The tail of a
// longer line is thrown away, so it can never pass for a line of its own. 0 at the end of the file.
int ResrcFile::readLine(char* line, int size) {
  int n = file.readLine(line, size);
  if (n <= 0) {
    line[0] = '\0';
    return 0;
  }
  if (n > size - 1) n = size - 1;
  line[n] = '\0';
  if (line[n - 1] == '\n') line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  return 1;
}

void ResrcFile::openLevel(bool taken) {
  // Levels beyond the tracked ones are only counted: they stay off, and their END still closes them.
  if (num_cond < kMaxCond) cond[num_cond] = taken ? kTaking : kWaiting;
  num_cond++;
}

void ResrcFile::updateActive() {
  active = num_cond <= kMaxCond;
  for (int i = 0; active && i < num_cond; i++) active = cond[i] == kTaking;
}

int ResrcFile::get(String& key, String& value) {
  key.clear();
  value.clear();
  if (!opened) return -1;
  char line[kValueSize];
  while (readLine(line, kValueSize)) {
    if (line[0] == '#') continue;
    const char* p = skipBlanks(line);
    if (*p == '\0') continue;

    // Key word: kept to its field, the rest of an overlong key skipped (never spilled into the value).
    const char* keyStart = p;
    while (*p != '\0' && !isBlank(*p)) p++;
    char word[kKeySize];
    StrLib::copy(word, kKeySize - 1, keyStart, static_cast<int>(p - keyStart));
    p = skipBlanks(p);

    // Value word, or the text of a quoted value: up to the closing quote or the end of the line.
    bool hasValue = *p != '\0';
    char text[kValueSize];
    text[0] = '\0';
    if (*p == '"') {
      const char* start = p + 1;
      const char* close = std::strchr(start, '"');
      int n = close != nullptr ? static_cast<int>(close - start) : static_cast<int>(std::strlen(start));
      StrLib::copy(text, kValueSize - 1, start, n);
    } else if (hasValue) {
      const char* start = p;
      while (*p != '\0' && !isBlank(*p)) p++;
      StrLib::copy(text, kValueSize - 1, start, static_cast<int>(p - start));
    }

    bool isDef = StrLib::iequal(word, "def");
    bool isUndef = StrLib::iequal(word, "undef");
    if (isDef || isUndef) {
      if (text[0] == '\0') continue;
      if (isDef) {
        if (num_tags < kMaxTags) StrLib::copy(tags[num_tags++], kTagSize, text);
      } else {
        removeTag(text);
      }
      if (!active) continue;
    } else if (StrLib::iequal(word, "if")) {
      openLevel(hasValue && (StrLib::iequal(text, kVersionTag) || isTag(text)));
      updateActive();
      continue;
    } else if (StrLib::iequal(word, "elif")) {
      if (num_cond == 0) {
        Zol::outWarning("ResrcFile::get: elif without an if\n");
      } else if (num_cond <= kMaxCond) {
        CondState& state = cond[num_cond - 1];
        if (state == kWaiting) {
          if (hasValue && isTag(text)) state = kTaking;
        } else {
          state = kDone;
        }
      }
      updateActive();
      continue;
    } else if (StrLib::iequal(word, "else")) {
      if (num_cond == 0) {
        Zol::outWarning("ResrcFile::get: else without an if\n");
      } else if (num_cond <= kMaxCond) {
        CondState& state = cond[num_cond - 1];
        state = state == kWaiting ? kTaking : kDone;
      }
      updateActive();
      continue;
    } else if (StrLib::iequal(word, "end")) {
      if (num_cond == 0) {
        Zol::outWarning("ResrcFile::get: end without an if\n");
      } else {
        num_cond--;
      }
      updateActive();
      continue;
    } else if (!hasValue || !active) {
      continue;
    }

    key.copy(word);
    key.lowCase();
    if (key.length() > 0 && key.getChar(-1) == ':') key.chop();
    value.copy(text);
    return 1;
  }
  return -1;
}

int ResrcFile::getValid(String& key, String& value) {
  while (get(key, value) == 1) {
    if (!valid(key.get())) continue;
    char head[60];
    StrLib::copy(head, sizeof head, key.get());
    parseName(head, key);
    return 1;
  }
  return -1;
}

bool ResrcFile::buildPattern(const char* resource, String& pattern) const {
  pattern.clear();
  if (name[0] == '+') {
    pattern.append(prog);
    pattern.append('.');
    pattern.append(name + 1);
  } else if (name[0] != '\0') {
    pattern.append(name);
  } else {
    pattern.append(prog);
  }
  pattern.append('.');
  pattern.append(resource);
  return true;
}

// Matches a key against the pattern of this program, both case-sensitive. A '*' in the key takes the
// text after it (up to the next '*') at its first occurrence in the rest of the pattern; there is no
// backtracking, and a key that ends in '*' never matches.
bool ResrcFile::matchKey(const char* key, const char* pattern) {
  const char* k = key;
  const char* p = pattern;
  while (*p != '\0') {
    if (*k == '\0') return false;
    if (*k == '*') {
      const char* seg = k + 1;
      const char* segEnd = std::strchr(seg, '*');
      size_t segLen = segEnd != nullptr ? static_cast<size_t>(segEnd - seg) : std::strlen(seg);
      const char* at = nullptr;
      for (const char* q = p; *q != '\0' && std::strlen(q) >= segLen; q++) {
        if (std::strncmp(q, seg, segLen) == 0) {
          at = q;
          break;
        }
      }
      if (at == nullptr) return false;
      p = at + segLen;
      k = seg + segLen;
      continue;
    }
    if (*k != *p) return false;
    k++;
    p++;
  }
  return *k == '\0';
}

bool ResrcFile::valid(const char* key) const {
  if (key == nullptr) return false;
  // A bare key names no program; a key that ends in its separator names no resource.
  const char* part = resourcePart(key);
  if (part == nullptr || part[0] == '\0') return false;
  char resource[kNameSize];
  StrLib::copy(resource, kNameSize, part);
  String pattern(100);
  buildPattern(resource, pattern);
  return matchKey(key, pattern.get());
}

bool ResrcFile::compare(const char* resource, const char* key) const {
  if (resource == nullptr || key == nullptr || resource[0] == '\0') return false;
  String pattern(100);
  buildPattern(resource, pattern);
  return matchKey(key, pattern.get());
}

int ResrcFile::parseName(const char* key, String& out) const {
  if (key == nullptr) {
    out.clear();
    return 1;
  }
  const char* part = resourcePart(key);
  out.copy(part != nullptr ? part : key);
  return 1;
}

int ResrcFile::readFile(Resrc& table, const char* path) {
  if (!open(path)) return 0;
  String key(kKeySize);
  String value(kValueSize);
  while (getValid(key, value) == 1) table.set(key.get(), value.get(), 5);
  close();
  return 1;
}

}  // namespace ZOL
