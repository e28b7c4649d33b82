// Choosing data files: by name, by convention and date, by time specification, and in series.
#include "base/Filename.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/FileTool.h"
#include "base/Prog.h"
#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

Filename::Filename()
    : is_set(false), fixed(false), num_file(1), file_off(Zol::MISS), num_type(UNK), num_dir(1) {
  type[0] = '\0';
  param[0] = '\0';
  init();
}

Filename::Filename(const char* n) : Filename() { set(n); }

Filename::Filename(const char* c, const Date& d) : Filename() { set(c, d); }

Filename::Filename(const char* c, const char* spec) : Filename() { set(c, spec); }

int Filename::init() {
  is_set = false;
  fixed = false;
  type[0] = '\0';
  param[0] = '\0';
  name.clear();
  hdr.clear();
  date.init();
  base_date.init();
  files.set(0);
  num_file = 1;
  file_off = Zol::MISS;
  num_type = UNK;
  num_dir = 1;
  return 1;
}

int Filename::initParam() { return 1; }

// ---------------------------------------------------------------------------------------------
// Naming

bool Filename::usableConv() const {
  const char* f = conv.getFile();
  return f[0] != '\0' && !StrLib::iequal(f, "none");
}

int Filename::loadConv(const char* spec) {
  int ok = conv.set(spec);
  StrLib::copy(type, kTypeSize, conv.getType());
  StrLib::copy(param, kParamSize, conv.getParam());
  file_off = conv.getOffset();
  return ok;
}

int Filename::takeResult(const NameConvFile& r) {
  name.copy(r.getFilename());
  hdr.copy(r.getHdrFilename());
  date = r.getDate();
  setBaseDate(date);
  is_set = true;
  fixed = false;
  return 1;
}

int Filename::evaluate(const char* spec) {
  NameConvFile r;
  conv.setLatest(spec, r);
  return takeResult(r);
}

// A file named through the convention counts only when the convention found it (for reading, larger
// than its minimum size) and it is there.
int Filename::answer() const { return conv.isFound() && exist() ? 1 : 0; }

int Filename::set(const char* n) {
  if (n == nullptr) return 0;
  name.copy(n);
  is_set = true;
  return 1;
}

int Filename::set(const char* c, const Date& d) {
  if (!StrLib::valid(c)) return 1;
  loadConv(c);
  NameConvFile r;
  conv.setFile(d, r);
  takeResult(r);
  return 1;
}

int Filename::set(const char* c, const char* spec) {
  if (StrLib::valid(c)) {
    loadConv(c);
    evaluate(spec);
    return answer();
  }
  if (spec == nullptr) return 0;
  // Without a convention the text is the file itself; there is no series to step through.
  name.copy(spec);
  hdr.clear();
  is_set = true;
  fixed = true;
  return exist() ? 1 : 0;
}

int Filename::setNameConv(const char* c) {
  loadConv(c);
  return 1;
}

int Filename::setDate(const Date& d) {
  if (!d.isSet()) return 0;
  if (fixed) return exist() ? 1 : 0;
  NameConvFile r;
  conv.setFile(d, r);
  takeResult(r);
  return answer();
}

// A one-step search from the given date. The convention's search limit and late date are put back
// afterwards, so that later searches of this file are not cut to one step.
int Filename::setDate(const Date& d, const char* unused) {
  (void)unused;
  if (!d.isSet()) return 0;
  if (fixed) return exist() ? 1 : 0;
  Date keepDate = conv.getLateDate();
  int keepLimit = conv.getLateLimit();
  conv.setLateDate(d);
  conv.setLateLimit(1);
  evaluate("la");
  conv.setLateDate(keepDate);
  conv.setLateLimit(keepLimit);
  return answer();
}

int Filename::checkFile(const char* text) {
  if (text == nullptr) text = "";
  if (StrLib::equal(text, "exit")) Zol::exit(Zol::NOERR);

  const char* literal = nullptr;
  if (text[0] == '@') {
    literal = text + 1;
  } else if (FileTool::isStdio(text)) {
    literal = "-";
  } else if (!usableConv()) {
    literal = text;
  }
  if (literal == nullptr) {
    // Time specifications. The file's date is the one the specification named ("#2008122512-6"
    // names the 06Z file), so it comes from the evaluation, not from the text.
    if (text[0] == '#') return evaluate(text);
    if (StrLib::iequal(text, "cu=", 3)) return evaluate(text + 3);
    if (StrLib::iequal(text, "cu")) return evaluate("");
    if (StrLib::iequal(text, "la", 2)) return evaluate(text);

    // A file name: read back through the convention, it names the file of its date again.
    bool bothFull = FileTool::isFullPath(text) && FileTool::isFullPath(conv.getFile());
    if (bothFull || !conv.decode(text)) {
      literal = text;
    } else {
      Date d;
      conv.getDate(d);
      NameConvFile r;
      conv.setFile(d, r);
      takeResult(r);
      fixed = conv.getOffset() == Zol::MISS;
      return 1;
    }
  }
  name.copy(literal);
  hdr.clear();
  fixed = true;
  is_set = true;
  return 1;
}

// A list of file texts: a newline after the first character makes a list of lines, else the
// texts are separated by ','. Empty trailing items do not count.
int Filename::splitList(const char* text, Strings& items) const {
  if (!StrLib::valid(text)) {
    items.set(0);
    return 0;
  }
  char sep = std::strchr(text + 1, '\n') != nullptr ? '\n' : ',';
  items.set(text, sep);
  int n = items.getNum();
  while (n > 0 && !items.valid(n - 1)) n--;
  return n;
}

int Filename::takeList(const Strings& items) {
  int n = items.getNum();
  while (n > 0 && !items.valid(n - 1)) n--;
  if (n == 0) return 1;
  const char* first = items.getString(0);
  checkFile(first != nullptr ? first : "");
  is_set = true;
  const char* second = items.getString(1);
  if (second != nullptr && std::strncmp(second, "nh=", 3) == 0) {
    setNumFiles(second + 3);
    return 1;
  }
  if (n > 1) {
    files.set(items);
    num_file = n;
    num_type = FILES;
  }
  return 1;
}

int Filename::setFile(const char* text) {
  Strings items;
  if (StrLib::valid(text)) {
    items.set(text, ',');
    return takeList(items);
  }
  const char* fn = Zol::getResrc("filename");
  if (fn == nullptr) {
    evaluate(Zol::getResrc("current", "la"));
    return 1;
  }
  splitList(fn, items);
  return takeList(items);
}

int Filename::setFile(int i) {
  if (i < 0 || i >= num_file) return 0;
  if (num_type == FILES) {
    const char* s = files.getString(i);
    name.copy(s != nullptr ? s : "");
    hdr.clear();
    return 1;
  }
  if (fixed) return i == 0 ? 1 : 0;
  if (!base_date.isSet()) return 0;
  // Backward series count from -(num_file - 1) up to the base date itself.
  long k = num_dir < 0 ? i - (num_file - 1) : i;
  if (k != 0 && (file_off == Zol::MISS || file_off == 0)) return 0;
  Date d = base_date;
  if (k != 0) {
    long secs = k * static_cast<long>(file_off);
    d.addMinutes(static_cast<int>(secs / 60));
    if (secs % 60 != 0) d.addSeconds(static_cast<float>(secs % 60));
  }
  NameConvFile r;
  conv.setFile(d, r);
  name.copy(r.getFilename());
  hdr.copy(r.getHdrFilename());
  date = r.getDate();
  return 1;
}

int Filename::setFilePrompt(const char* prompt) {
  const char* fn = Zol::getResrc("filename");
  const char* cur = Zol::getResrc("current");
  if (fn != nullptr) {
    if (StrLib::equal(fn, "list")) {
      listFile();
      Zol::exit(Zol::NOERR);
    }
    Strings items;
    int n = splitList(fn, items);
    if (n > 1) {
      files.set(items);
      num_file = n;
      num_type = FILES;
    }
    const char* first = items.getString(0);
    if (cur == nullptr) {
      checkFile(first != nullptr ? first : "");
      is_set = true;
      return exist() ? 1 : 0;
    }
    setNameConv(first);
  } else if (cur == nullptr && Zol::getResrc("inter") != nullptr) {
    Zol::print("List of available files:\n");
    listFile();
    Zol::print("\n");
    char buf[160];
    for (int k = 0; k < 4; k++) {
      if (!Prog::prompt(prompt != nullptr ? prompt : "", buf, sizeof buf)) return 0;
      if (StrLib::equal(buf, "list")) {
        listFile();
        continue;
      }
      checkFile(buf);
      is_set = true;
      if (exist()) return 1;
      Zol::outMessage("File not found: %s\n", name.get());
    }
    return 0;
  }
  evaluate(cur != nullptr ? cur : "la");
  return answer();
}

int Filename::setNumFiles(int n) {
  if (n < 0) {
    num_file = -n;
    num_dir = -1;
  } else {
    num_file = n;
    num_dir = 1;
  }
  if (num_type != FILES) num_type = HOURS;
  return 1;
}

namespace {

// A span in hours with an optional ':' and minutes, or ':' and minutes alone; answers minutes.
long readSpan(const char*& p) {
  long hours = 0, mins = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    if (hours < 10000000) hours = hours * 10 + (*p - '0');
    p++;
  }
  if (*p == ':') {
    p++;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (mins < 10000000) mins = mins * 10 + (*p - '0');
      p++;
    }
  }
  return hours * 60 + mins;
}

}  // namespace

int Filename::setNumFiles(const char* text) {
  if (!StrLib::valid(text)) return 0;
  const char* p = text;
  num_dir = 1;
  if (*p == '-') {
    num_dir = -1;
    p++;
  }
  long span = readSpan(p) * 60;
  long step = conv.getOffset();
  if (*p == ',') {
    p++;
    step = readSpan(p) * 60;
  }
  if (step == Zol::MISS) {
    num_file = 1;
    file_off = Zol::MISS;
  } else {
    // A zero step counts hours; the series then steps by the hour too.
    if (step <= 0) step = 3600;
    long n = span / step + 1;
    num_file = static_cast<int>(n < 100000 ? n : 100000);
    file_off = static_cast<int>(step);
    Zol::outDebug(5, "Set NumFiles: %ld %ld = %d\n", span, step, num_file);
  }
  if (num_type != FILES) num_type = HOURS;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Access and small setters

const char* Filename::getName(int i) const {
  if (i == 0) return name.get();
  const char* s = files.getString(i);
  return s != nullptr ? s : "";
}

int Filename::getDate(Date& d) const {
  d = date;
  return 1;
}

DateVal Filename::getDateval() const { return date.get(); }

bool Filename::exist() const { return name.length() > 0 && FileTool::exist(name.get()); }

int Filename::setName(const char* n) {
  name.copy(n != nullptr ? n : "");
  return 1;
}

int Filename::setHeader(const char* h) {
  hdr.copy(h != nullptr ? h : "");
  return 1;
}

int Filename::setType(const char* t) {
  StrLib::copy(type, kTypeSize, t);
  return 1;
}

int Filename::setBaseDate(const Date& d) {
  base_date = d;
  base_date.fix();
  // The filled-in parts must count in the seconds, weekday and day of year too.
  DateVal v = base_date.get();
  if (base_date.isSet()) base_date.set(v);
  return 1;
}

int Filename::addOutPath(const char* dirs) {
  String out(256);
  FileTool::addOutPath(dirs, name.get(), out);
  name.copy(out);
  if (hdr.length() > 0) {
    FileTool::addOutPath(dirs, hdr.get(), out);
    hdr.copy(out);
  }
  return 1;
}

int Filename::setPath(const char* p) { return conv.setPath(p); }
int Filename::setFixDate(const char* text) { return conv.setFixDate(text); }
int Filename::setFixDate(const DateVal& d) { return conv.setFixDate(d); }
int Filename::setLateDate(const Date& d) { return conv.setLateDate(d); }
int Filename::setLateLimit(int n) { return conv.setLateLimit(n); }
int Filename::setOutput(bool o) { return conv.setOutput(o); }

int Filename::print() const {
  std::printf("Filename: %s - %s\n", name.get(), hdr.get());
  if (num_file != 1) std::printf("  Num: %d\n", num_file);
  if (num_type == FILES) std::printf("Num type: files\n");
  if (num_type == HOURS) std::printf("Num type: hours\n");
  if (fixed) std::printf("File is fixed\n");
  std::printf("  Date: ");
  date.print();
  if (type[0] != '\0') std::printf("  Type: %s\n", type);
  return 1;
}

int Filename::printConv() const { return conv.print(); }

// ---------------------------------------------------------------------------------------------
// Listing the available files

namespace {

// '?' takes one character, '*' any run of characters; everything else matches itself.
bool wildMatch(const char* s, const char* p) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s != '\0') {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' || *p == *s) {
      p++;
      s++;
    } else if (star != nullptr) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  return *p == '\0';
}

bool hasWild(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

// Walks the pattern's '/'-separated parts through the directory entries: a part with '?' or '*'
// is matched against the entries of the directory reached so far.
void walk(const std::string& base, const std::vector<std::string>& parts, size_t k,
          std::vector<std::string>& found) {
  if (k == parts.size()) {
    struct stat st;
    if (!base.empty() && stat(base.c_str(), &st) == 0) found.push_back(base);
    return;
  }
  const std::string& part = parts[k];
  auto join = [&](const std::string& leaf) {
    if (base.empty()) return leaf;
    if (base.back() == '/') return base + leaf;
    return base + "/" + leaf;
  };
  if (!hasWild(part)) {
    walk(join(part), parts, k + 1, found);
    return;
  }
  DIR* dir = opendir(base.empty() ? "." : base.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (wildMatch(e->d_name, part.c_str())) names.push_back(e->d_name);
  }
  closedir(dir);
  for (const auto& n : names) walk(join(n), parts, k + 1, found);
}

}  // namespace

int Filename::listFile() {
  String pattern(256);
  conv.toPattern(pattern);
  Zol::outDebug(1, "SEARCH: %s\n", pattern.get());
  if (pattern.length() == 0) return 1;

  String expanded(256);
  FileTool::addUserPath(pattern.get(), expanded);
  std::string pat = expanded.get();
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= pat.size()) {
    size_t slash = pat.find('/', start);
    if (slash == std::string::npos) slash = pat.size();
    if (slash > start) parts.push_back(pat.substr(start, slash - start));
    start = slash + 1;
  }
  std::vector<std::string> found;
  walk(pat[0] == '/' ? "/" : "", parts, 0, found);
  std::sort(found.begin(), found.end());

  // Several names per line across an 80-column line.
  size_t width = 0;
  for (const auto& f : found) width = std::max(width, f.size());
  width += 2;
  size_t perLine = std::max<size_t>(1, 80 / width);
  std::string out;
  for (size_t i = 0; i < found.size(); i++) {
    out += found[i];
    bool last = (i + 1) % perLine == 0 || i + 1 == found.size();
    if (last) {
      out += '\n';
    } else {
      out.append(width - found[i].size(), ' ');
    }
  }
  Zol::print(out.c_str());
  return 1;
}

}  // namespace ZOL
