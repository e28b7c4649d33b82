// Loading conventions, template expansion and reading names back.
#include "base/NameConv.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/DateTool.h"
#include "base/File.h"
#include "base/FileTool.h"
#include "base/LookupTable.h"
#include "base/StrLib.h"
#include "base/Strings.h"
#include "base/Zol.h"

namespace ZOL {

namespace {

// Names one latest-file search may try per directory alternative: over two years of hourly files.
// Every name costs a look at the disk, so a count typed or derived beyond this would keep a program
// busy for many seconds without a sensible answer at its end.
constexpr int kMaxSearch = 20000;

// One template code: '%', an optional count, then a letter or "{resource}".
struct Code {
  int count = 1;
  bool hasCount = false;
  char letter = '\0';
  const char* name = nullptr;
  int nameLen = 0;
};

// Reads the code after a '%'; answers the number of characters it takes.
int parseCode(const char* t, Code& c) {
  int i = 0;
  int n = 0;
  while (std::isdigit(static_cast<unsigned char>(t[i]))) {
    if (n < 100000) n = n * 10 + (t[i] - '0');
    c.hasCount = true;
    i++;
  }
  c.count = n < 1 ? 1 : n;
  if (t[i] == '\0') return i;
  if (t[i] == '{') {
    int j = i + 1;
    while (t[j] != '\0' && t[j] != '}') j++;
    c.letter = '{';
    c.name = t + i + 1;
    c.nameLen = j - (i + 1);
    return t[j] == '}' ? j + 1 : j;
  }
  c.letter = t[i];
  return i + 1;
}

struct DirCode {
  char code;
  const char* resource;
};

const DirCode kDirCodes[] = {
    {'C', "con_path"},   {'D', "data_path"},  {'F', "file_path"}, {'G', "grid_path"},
    {'I', "image_path"}, {'M', "model_path"}, {'R', "raw_path"},  {'S', "sat_path"},
    {'T', "text_path"},  {'W', "watch_path"},
};

// The path resource of a directory code, null for any other letter.
const char* dirResource(char code) {
  for (const auto& d : kDirCodes) {
    if (d.code == code) return d.resource;
  }
  return nullptr;
}

// Key values and extensions go into paths: they may not climb out of or into directories.
bool safeComponent(const char* v) {
  return std::strchr(v, '/') == nullptr && std::strstr(v, "..") == nullptr;
}

// A date field rounded down to a multiple of n; a missing (negative) field stays missing.
int roundDown(int v, int n) { return v < 0 ? Zol::MISS : v - v % n; }

void writeNumber(String& out, int v, const char* format, const char* missing) {
  if (v < 0) {
    out.append(missing);
    return;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  out.append(buf);
}

// Exactly n digits at p, read into v; p moves past them.
bool readDigits(const char*& p, int n, int& v) {
  int x = 0;
  for (int i = 0; i < n; i++) {
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    x = x * 10 + (p[i] - '0');
  }
  v = x;
  p += n;
  return true;
}

// Up to n digits at p (at least one), read into v; p moves past them.
bool readSomeDigits(const char*& p, int n, int& v) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  int x = 0;
  for (int i = 0; i < n && std::isdigit(static_cast<unsigned char>(*p)); i++, p++) x = x * 10 + (*p - '0');
  v = x;
  return true;
}

// Year (up to four digits), then month, day, hour and minute (up to two digits each), each read
// only when its first digit is there; fields not reached are MISS. Answers the fields read.
int readDigitDate(const char*& p, int v[5]) {
  static const int widths[5] = {4, 2, 2, 2, 2};
  int n = 0;
  for (int i = 0; i < 5; i++) v[i] = Zol::MISS;
  for (int i = 0; i < 5 && readSomeDigits(p, widths[i], v[i]); i++) n++;
  return n;
}

// Length of a free-text field (key value or extension) at p: up to the template's next literal
// character, up to the first digit when a numeric date code follows, else the rest of the name.
int fieldLength(const char* p, const char* t) {
  while (*t == '{' || *t == '}') t++;
  int n = 0;
  if (*t == '%') {
    Code c;
    parseCode(t + 1, c);
    if (c.letter == '%') {
      while (p[n] != '\0' && p[n] != '%') n++;
    } else if (c.letter != '\0' && std::strchr("Yymdhnj", c.letter) != nullptr) {
      while (p[n] != '\0' && !std::isdigit(static_cast<unsigned char>(p[n]))) n++;
    } else {
      n = StrLib::length(p);
    }
    return n;
  }
  if (*t == '\0') return StrLib::length(p);
  char stop = *t == ' ' ? '_' : *t;
  while (p[n] != '\0' && p[n] != stop) n++;
  return n;
}

// Walks a template as names are written: literal characters go out as they stand in a name (a
// space as '_', the braces around a resource code dropped), "%%" as '%', and every other code goes
// to expand, which appends what it stands for.
template <typename Expand>
void walkTemplate(const char* t, String& out, Expand expand) {
  while (*t != '\0') {
    if (*t != '%') {
      if (*t == ' ') {
        out.append('_');
      } else if (*t != '{' && *t != '}') {
        out.append(*t);
      }
      t++;
      continue;
    }
    Code c;
    t += parseCode(t + 1, c) + 1;
    if (c.letter == '%') {
      out.append('%');
    } else if (c.letter != '\0') {
      expand(c);
    }
  }
}

// A directory code: one of the path letters or a %{resource}.
bool isDirCode(const Code& c) { return c.letter == '{' || dirResource(c.letter) != nullptr; }

// Offers each non-empty directory of a ':'-separated list, with its place in the list, to visit
// until visit answers true; answers whether one did.
template <typename Visit>
bool findDir(const char* list, Visit visit) {
  int n = FileTool::numPath(list);
  String alt(256);
  for (int k = 0; k < n; k++) {
    if (!FileTool::getPath(list, k, alt) || alt.length() == 0) continue;
    if (visit(k, alt)) return true;
  }
  return false;
}

}  // namespace

NameConv::NameConv() {
  initParam();
  init();
}

NameConv::NameConv(const char* spec) {
  initParam();
  init();
  set(spec);
}

int NameConv::init() {
  file[0] = '\0';
  hdr[0] = '\0';
  ext[0] = '\0';
  for (auto& k : key) k[0] = '\0';
  numkey = 0;
  min_size = 0;
  min_time = Zol::MISS;
  type[0] = '\0';
  param[0] = '\0';
  off = 0;
  date.init();
  cpath = 0;
  npath = 0;
  pexist = true;
  found = false;
  undersized.clear();
  undersizedSize = -1;
  return 1;
}

int NameConv::initParam() {
  path.clear();
  limit = 500;
  output = false;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Small setters

int NameConv::setPath(const char* p) {
  if (p == nullptr) {
    path.clear();
    return 1;
  }
  const char* res = nullptr;
  if (p[0] == '+') {
    res = p + 1;
  } else if (std::strncmp(p, "res=", 4) == 0 || std::strncmp(p, "res:", 4) == 0) {
    res = p + 4;
  }
  if (res != nullptr) {
    const char* v = Zol::getResrc(res);
    if (v == nullptr) return 0;
    path.copy(v);
    return 1;
  }
  path.copy(p);
  return 1;
}

int NameConv::setPath(const String& p) { return setPath(p.get()); }

int NameConv::setExt(const char* e) {
  if (e == nullptr) {
    ext[0] = '\0';
    return 1;
  }
  if (!safeComponent(e) || StrLib::length(e) >= kExtSize) {
    Zol::outWarning("NameConv: Extension refused: %s\n", e);
    return 0;
  }
  StrLib::copy(ext, kExtSize, e);
  return 1;
}

int NameConv::setKey(char c, const char* v) {
  if (v == nullptr) v = "";
  if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
  if (!safeComponent(v) || StrLib::length(v) > kKeyValueMax) {
    Zol::outWarning("NameConv: Key value refused: %c = %s\n", c, v);
    return 0;
  }
  int slot = -1;
  for (int i = 0; i < numkey; i++) {
    if (key[i][0] == c) slot = i;
  }
  if (slot < 0) {
    if (numkey >= kMaxKeys) return 0;
    slot = numkey++;
  }
  key[slot][0] = c;
  StrLib::copy(key[slot] + 1, kKeySize - 1, v);
  return 1;
}

const char* NameConv::getKey(char c) const {
  for (int i = 0; i < numkey; i++) {
    if (key[i][0] == c) return key[i] + 1;
  }
  return "";
}

int NameConv::setLateDate(const Date& d) {
  late_date = d;
  return 1;
}

int NameConv::setLateLimit(int n) {
  limit = n;
  return 1;
}

int NameConv::setOutput(bool o) {
  output = o;
  return 1;
}

int NameConv::getDate(Date& d) const {
  d = date;
  return 1;
}

// A template that does not fit its field is refused whole: a cut template names other files.
int NameConv::setTemplate(char* field, const char* text, const char* what) {
  field[0] = '\0';
  if (text == nullptr) return 1;
  if (StrLib::length(text) >= kTemplateSize) {
    Zol::outWarning("NameConv: %s template longer than %d characters refused: %s\n", what,
                    kTemplateSize - 1, text);
    return 0;
  }
  StrLib::copy(field, kTemplateSize, text);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Time step and fixed dates

int NameConv::setOffset(const char* templ) {
  int best = Zol::MISS;
  if (templ == nullptr) return best;
  for (const char* t = templ; *t != '\0';) {
    if (*t != '%') {
      t++;
      continue;
    }
    Code c;
    t += parseCode(t + 1, c) + 1;
    // Counts run to six digits: the product is taken in 64 bits, and a step the int cannot hold
    // (over 68 years) is held at its largest value.
    int64_t step = 0;
    switch (c.letter) {
      case 'd':
      case 'j': step = c.count * int64_t{86400}; break;
      case 'h': step = c.count * int64_t{3600}; break;
      case 'n': step = c.count * int64_t{60}; break;
      default: break;
    }
    if (step > INT_MAX) step = INT_MAX;
    if (step > 0 && (best == Zol::MISS || step < best)) best = static_cast<int>(step);
  }
  return best;
}

int NameConv::setFixDate(const DateVal& d) {
  fix_date = d;
  return 1;
}

int NameConv::setFixDate(const char* text) {
  fix_date.init();
  if (!StrLib::valid(text)) return 0;
  DateVal& f = fix_date;
  int len = StrLib::length(text);
  bool colon = std::strchr(text, ':') != nullptr;
  bool digit0 = std::isdigit(static_cast<unsigned char>(text[0])) != 0;
  if (text[0] == '#') {
    const char* p = text + 1;
    int v[5];
    readDigitDate(p, v);
    f.year = v[0];
    f.month = v[1];
    f.day = v[2];
    f.hour = v[3];
    f.min = v[4];
  } else if (len == 6 && !colon) {
    std::sscanf(text, "%2d%2d%2d", &f.month, &f.day, &f.hour);
  } else if (len == 4 && digit0 && !colon) {
    std::sscanf(text, "%2d%2d", &f.day, &f.hour);
  } else if (len == 3 && digit0 && !colon) {
    std::sscanf(text, "%1d%2d", &f.day, &f.hour);
  } else if (std::strchr(text, 'd') != nullptr) {
    std::sscanf(text, "%dd%d:%d", &f.day, &f.hour, &f.min);
  } else if (text[0] == ':') {
    std::sscanf(text, ":%d", &f.min);
  } else if (text[0] == '-' && text[1] == ':') {
    int m = Zol::MISS;
    if (std::sscanf(text + 2, "%d", &m) == 1) f.min = -m;
  } else {
    std::sscanf(text, "%d:%d", &f.hour, &f.min);
    // "-0:15" asks for the latest quarter hour: the hour part carries only the sign.
    if (text[0] == '-' && f.hour == 0) {
      f.hour = Zol::MISS;
      if (f.min != Zol::MISS) f.min = -f.min;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Loading a convention

void NameConv::applyParams(const char* text) {
  Strings items(text, ',');
  for (int i = 0; i < items.getNum(); i++) {
    const char* s = items.getString(i);
    if (s == nullptr) continue;
    if (std::strncmp(s, "min=", 4) == 0) {
      min_time = std::atoi(s + 4);
    } else if (std::strncmp(s, "size=", 5) == 0) {
      min_size = std::atoi(s + 5);
    }
  }
}

// The format column: "size,word" when it starts with a digit, else "word,size".
void NameConv::applyFormat(const char* text) {
  if (!StrLib::valid(text)) return;
  const char* comma = std::strchr(text, ',');
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    min_size = std::atoi(text);
    if (comma != nullptr) StrLib::copy(type, kTypeSize, comma + 1);
  } else {
    int n = comma != nullptr ? static_cast<int>(comma - text) : StrLib::length(text);
    StrLib::copy(type, kTypeSize - 1, text, n);
    if (comma != nullptr && std::isdigit(static_cast<unsigned char>(comma[1])))
      min_size = std::atoi(comma + 1);
  }
}

int NameConv::applyLine(const char* name, const char* tfile, const char* thdr, const char* format,
                        const char* params) {
  (void)name;
  if (!setTemplate(file, tfile, "File")) return 0;
  if (thdr[0] != '\0' && thdr[0] != '-' && !setTemplate(hdr, thdr, "Header")) {
    file[0] = '\0';
    return 0;
  }
  applyFormat(format);
  StrLib::copy(param, kParamSize, params);
  applyParams(params);
  off = setOffset(file);
  return 1;
}

namespace {

constexpr int kColumn = NameConv::kLineMax + 1;

// One line of the convention file, split into its five columns.
struct ConvLine {
  char col[5][kColumn];
  int read(const char* line) {
    for (auto& c : col) c[0] = '\0';
    return std::sscanf(line, "%199s %199s %199s %199s %199s", col[0], col[1], col[2], col[3],
                       col[4]);
  }
};

// One line of at most kLineMax characters; File::readLine throws the tail of a longer line away,
// so that it is never taken for a line of its own.
bool readWholeLine(File& f, char* buf) {
  if (f.readLine(buf, NameConv::kLineMax + 1) <= 0) return false;
  StrLib::trimWS(buf);
  return true;
}

}  // namespace

bool NameConv::findConvFile(String& cnvPath) {
  const char* cnv = Zol::getResrc("name_conv", "name.cnv");
  if (!StrLib::valid(cnv)) cnv = "name.cnv";
  const char* dirs = Zol::getResrc("file_path");
  if (dirs == nullptr) dirs = Zol::getDatabasePath();
  bool there = FileTool::addPath(dirs, cnv, cnvPath);
  if (!there) {
    String alt(256);
    if (FileTool::addPath(dirs, "name_conv", alt)) {
      cnvPath.copy(alt);
      there = true;
    }
  }
  return there;
}

int NameConv::readConvFile(const char* name, const char* hdrPart, const char* fmtPart) {
  String cnvPath(256);
  bool there = findConvFile(cnvPath);
  File f;
  // A convention file that is there but cannot be read (not a regular file, or no line end within
  // the line readers' limit) is read and told of once for the run: every name is looked up in it.
  LookupTable::Open opened = there ? LookupTable::openPath(cnvPath.get(), f) : LookupTable::REFUSED;
  if (opened != LookupTable::OPENED) {
    std::string why = there ? LookupTable::reason(cnvPath.get()) : std::string();
    if (opened == LookupTable::REFUSED && why.empty())
      Zol::outWarning("NameConv: No file name convention file: %s\n", cnvPath.get());
    else if (opened == LookupTable::REFUSED)
      Zol::outWarning("NameConv: No file name convention file: %s: %s\n", cnvPath.get(), why.c_str());
    setTemplate(file, name, "File");
    off = setOffset(file);
    return 0;
  }
  Zol::outDebug(5, "Opening name convention file: %s\n", cnvPath.get());

  // An exact name wins wherever it stands; failing that, the first line whose name is the
  // convention name up to a '_' ("ruc4" for "ruc4_sfc", never "ruc" for "ruc4").
  int nameLen = StrLib::length(name);
  char line[kColumn + 1];
  ConvLine cur;
  ConvLine* partial = nullptr;
  ConvLine* exact = nullptr;
  ConvLine prefix;
  while (readWholeLine(f, line)) {
    if (line[0] == '#' || StrLib::length(line) < 20) continue;
    if (cur.read(line) < 2) continue;
    int lineLen = StrLib::length(cur.col[0]);
    if (StrLib::iequal(cur.col[0], name)) {
      exact = &cur;
      break;
    }
    if (partial == nullptr && lineLen < nameLen && StrLib::iequal(cur.col[0], name, lineLen) &&
        name[lineLen] == '_') {
      prefix = cur;
      partial = &prefix;
    }
  }
  bool endless = f.isEndless();
  LookupTable::close(cnvPath.get(), f);
  if (endless) {
    setTemplate(file, name, "File");
    off = setOffset(file);
    return 0;
  }

  if (exact != nullptr) {
    Zol::outDebug(5, "File name match for: %s\n", name);
    return applyLine(name, exact->col[1], exact->col[2], exact->col[3], exact->col[4]);
  }
  if (partial != nullptr) {
    const char* e = std::strrchr(name, '_') + 1;
    if (setExt(e)) {
      Zol::outDebug(5, "File name partial match for: %s-%s ext: %s\n", name, partial->col[0], ext);
      return applyLine(name, partial->col[1], partial->col[2], partial->col[3], partial->col[4]);
    }
  }

  // No line: the name is its own template, with the header and format word given after it.
  int ok = setTemplate(file, name, "File");
  if (ok && StrLib::valid(hdrPart) && hdrPart[0] != '-') ok = setTemplate(hdr, hdrPart, "Header");
  if (!ok) file[0] = '\0';
  if (StrLib::valid(fmtPart)) StrLib::copy(type, kTypeSize, fmtPart);
  off = setOffset(file);
  Zol::outDebug(1, "No file name conversion for: %s\n", name);
  return ok;
}

int NameConv::set(const char* spec) {
  init();
  if (!StrLib::valid(spec)) return 0;
  if (StrLib::iequal(spec, "none")) return 1;
  if (spec[0] == '@') {
    int ok = setTemplate(file, spec + 1, "File");
    off = setOffset(file);
    return ok;
  }
  Strings parts(spec, ',');
  Strings pieces(parts.getString(0), ':');
  const char* name = pieces.getString(0);
  if (name == nullptr) name = "";
  for (int i = 1; i < pieces.getNum(); i++) {
    const char* p = pieces.getString(i);
    if (p == nullptr || p[1] != '=' || !std::isalpha(static_cast<unsigned char>(p[0]))) continue;
    setKey(p[0], p + 2);  // keys beyond 20 are ignored
  }
  int ok = readConvFile(name, parts.getString(1), parts.getString(2));
  // Parameters given after the name are the caller's own and win over the convention line's.
  for (int i = 3; i < parts.getNum(); i++) applyParams(parts.getString(i));
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Template expansion

// The directory list of a path code: the convention's own path when set, else the resource's
// value ("." when the resource is absent or empty).
int NameConv::dirList(char code, const char* name, int nameLen, String& list) const {
  if (path.length() > 0) {
    list.copy(path);
    return 1;
  }
  String res(64);
  if (code == '{') {
    res.copy(name, nameLen);
  } else {
    res.copy(dirResource(code));
  }
  const char* v = Zol::getResrc(res.get());
  if (v != nullptr && code == 'D' && v[0] == '+') v = Zol::getResrc(v + 1);
  list.copy(StrLib::valid(v) ? v : ".");
  return 1;
}

int NameConv::expandDir(char code, const char* name, int nameLen, bool checkExist, String& out) {
  String list(256);
  dirList(code, name, nameLen, list);
  npath = FileTool::numPath(list.get());
  String alt(256);
  int k = cpath < npath ? cpath : 0;
  if (!FileTool::getPath(list.get(), k, alt) || alt.length() == 0) alt.copy(".");
  out.append(alt);
  if (checkExist && !FileTool::exist(out.get())) pexist = false;
  return 1;
}

int NameConv::encode(const Date& d, int which, String& out) {
  out.clear();
  const char* t = which == 0 ? file : hdr;
  if (t[0] == '\0') return 0;
  DateVal rec;
  walkTemplate(t, out, [&](const Code& c) {
    int n = c.count;
    // A date field rounded down to the code's count; the name records the date it stands for.
    auto field = [&](int& kept, int value, const char* format, const char* missing) {
      kept = roundDown(value, n);
      writeNumber(out, kept, format, missing);
    };
    switch (c.letter) {
      case 'Y': field(rec.year, d.year, "%4.4d", "0000"); break;
      case 'y': {
        int yy = roundDown(d.year % 100, n);
        if (d.year >= 0) rec.year = d.year - d.year % 100 + yy;
        writeNumber(out, d.year < 0 ? Zol::MISS : yy, "%2.2d", "00");
        break;
      }
      case 'm': field(rec.month, d.month, "%2.2d", "00"); break;
      case 'd': field(rec.day, d.day, "%2.2d", "00"); break;
      case 'h': field(rec.hour, d.hour, "%2.2d", "00"); break;
      case 'n': field(rec.min, d.min, "%2.2d", "00"); break;
      case 'B':
      case 'b':
        rec.month = d.month;
        if (d.month >= 1 && d.month <= 12) {
          out.append(c.letter == 'B' ? DateTool::getMonth(d.month) : DateTool::getMonthLower(d.month));
        } else {
          out.append(c.letter == 'B' ? "XXX" : "xxx");
        }
        break;
      case 'j':
        rec.month = d.month;
        rec.day = d.day;
        // A date without its day has no day of year, whatever its count of seconds says.
        writeNumber(out, d.month > 0 && d.day > 0 ? d.jday : Zol::MISS, "%3.3d", "000");
        break;
      case 'e': out.append(ext); break;
      case '{': expandDir('{', c.name, c.nameLen, false, out); break;
      default:
        if (isDirCode(c)) {
          expandDir(c.letter, nullptr, 0, true, out);
        } else if (std::isalpha(static_cast<unsigned char>(c.letter))) {
          const char* v = getKey(c.letter);
          if (v[0] == '\0') {
            out.append('0');
          } else if (c.hasCount) {
            out.append(v, n);
          } else {
            out.append(v);
          }
        } else {
          out.append(c.letter);
        }
        break;
    }
  });
  date.set(rec);
  Zol::outDebug(6, "Filename: %s\n", out.get());
  if (Zol::checkMessage(12 + 6)) {
    Zol::outDebug(6, "Date: ");
    date.print();
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reading a name back

int NameConv::parsePath(const char* name, const char* templ) {
  if (name == nullptr || templ == nullptr) return 0;
  int parts = StrLib::occurs(templ, '/');
  int end = StrLib::length(name);
  for (int k = 0; k < parts; k++) {
    while (end > 0 && name[end - 1] != '/') end--;
    if (end == 0) return 0;
    end--;  // the '/' itself
  }
  return end > 0 ? end : 0;
}

int NameConv::decode(const char* name) {
  if (name == nullptr || file[0] == '\0') return 0;
  DateVal rec;
  const char* t = file;
  const char* p = name;
  int step = 0;
  while (*t != '\0') {
    if (*t == '{' || *t == '}') {
      t++;
      continue;
    }
    if (*t != '%') {
      char want = *t == ' ' ? '_' : *t;
      if (*p != want) return 0;
      p++;
      t++;
      continue;
    }
    Code c;
    t += parseCode(t + 1, c) + 1;
    Zol::outDebug(4, "Filename decode: %d = %s\n", step++, p);
    Zol::outDebug(5, "%s = %s\n", t, p);
    int v = 0;
    switch (c.letter) {
      case '\0': break;
      case '%':
        if (*p != '%') return 0;
        p++;
        break;
      case 'Y':
        if (!readDigits(p, 4, rec.year)) return 0;
        break;
      case 'y':
        if (!readDigits(p, 2, v)) return 0;
        rec.year = v > 49 ? 1900 + v : 2000 + v;
        break;
      case 'm':
        if (!readDigits(p, 2, rec.month)) return 0;
        break;
      case 'd':
        if (!readDigits(p, 2, rec.day)) return 0;
        break;
      case 'h':
        if (!readDigits(p, 2, rec.hour)) return 0;
        break;
      case 'n':
        if (!readDigits(p, 2, rec.min)) return 0;
        break;
      case 'j': {
        int m = 0, dd = 0;
        if (!readDigits(p, 3, v)) return 0;
        if (!Date::setJulian(rec.year, v, m, dd)) return 0;
        rec.month = m;
        rec.day = dd;
        break;
      }
      case 'B':
      case 'b': {
        char mon[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3; i++) {
          if (!std::isalpha(static_cast<unsigned char>(p[i]))) return 0;
          mon[i] = p[i];
        }
        rec.month = DateTool::decodeMonth(mon);
        if (rec.month == 0) return 0;
        p += 3;
        break;
      }
      case 'e': {
        int n = StrLib::length(ext);
        if (n > 0 && std::strncmp(p, ext, n) == 0) {
          p += n;
        } else {
          n = fieldLength(p, t);
          if (n >= kExtSize) return 0;
          String e(kExtSize);
          e.copy(p, n);
          if (!setExt(e.get())) return 0;
          p += n;
        }
        break;
      }
      default:
        if (isDirCode(c)) {
          String list(256);
          dirList(c.letter, c.name, c.nameLen, list);
          bool skipped = findDir(list.get(), [&](int k, const String& alt) {
            if (std::strncmp(p, alt.get(), alt.length()) != 0 ||
                (p[alt.length()] != '/' && p[alt.length()] != '\0'))
              return false;
            p += alt.length();
            cpath = k;
            return true;
          });
          if (!skipped) {
            int n = parsePath(p, t);
            if (n <= 0) return 0;
            path.copy(p, n);
            cpath = 0;
            p += n;
          }
        } else if (std::isalpha(static_cast<unsigned char>(c.letter))) {
          int n = c.hasCount ? c.count : fieldLength(p, t);
          if (n > kKeyValueMax || StrLib::length(p) < n) return 0;
          char val[kKeyValueMax + 1];
          StrLib::copy(val, n + 1, p);
          if (!setKey(c.letter, val)) return 0;
          p += n;
        } else {
          if (*p != c.letter) return 0;
          p++;
        }
        break;
    }
  }
  // The whole name must fit: "x.grb.old" is no file of the template "%y.grb".
  if (*p != '\0') return 0;
  date.set(rec);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Naming files and the latest-file search

namespace {

// An offset of a time specification: days 'd' hours, or hours, each with an optional ':' and
// minutes ("6", "1:30", "1d6", "2d"). Answers minutes; p moves past the offset.
long readOffset(const char*& p) {
  int a = 0;
  long days = 0, hours = 0, mins = 0;
  if (readSomeDigits(p, 6, a)) {
    if (*p == 'd' || *p == 'D') {
      days = a;
      p++;
      if (readSomeDigits(p, 6, a)) hours = a;
    } else {
      hours = a;
    }
  }
  if (*p == ':' && std::isdigit(static_cast<unsigned char>(p[1]))) {
    p++;
    readSomeDigits(p, 6, a);
    mins = a;
  }
  return days * 1440 + hours * 60 + mins;
}

// A sign of a time specification: '+' forward, '-' or none backward.
int readSign(const char*& p) {
  if (*p == '+') {
    p++;
    return 1;
  }
  if (*p == '-') p++;
  return -1;
}

// Date from digit fields; parts not given default to 1980-01-01 00:00.
void setDigitDate(Date& d, const int v[5]) {
  d.set(v[0] == Zol::MISS ? 1980 : v[0], v[1] == Zol::MISS ? 1 : v[1], v[2] == Zol::MISS ? 1 : v[2],
        v[3] == Zol::MISS ? 0 : v[3], v[4] == Zol::MISS ? 0 : v[4], 0.0f);
}

int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && Date::isYearLeap(year) ? 29 : days[month - 1];
}

// The fields of a zolcurtime value: an optional '#', a four-digit year, then two digits each for as
// many of month, day, hour and minute as are given, each within its range, and nothing after them.
// false for any other text, which would otherwise pass for a wrong "now" (a month 13 rolled into
// the next year, a two-digit year taken as year 8).
bool readNowValue(const char* text, int v[5]) {
  const char* p = text[0] == '#' ? text + 1 : text;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(p[digits]))) digits++;
  if (p[digits] != '\0' || digits < 4 || digits > 12 || digits % 2 != 0) return false;
  readDigitDate(p, v);
  if (v[1] != Zol::MISS && (v[1] < 1 || v[1] > 12)) return false;
  if (v[2] != Zol::MISS && (v[2] < 1 || v[2] > daysInMonth(v[0], v[1]))) return false;
  if (v[3] != Zol::MISS && v[3] > 23) return false;
  if (v[4] != Zol::MISS && v[4] > 59) return false;
  return true;
}

// The zolcurtime value last found unreadable: a run asks for "now" several times (the file search,
// the age of a model run) and is told once.
String badNowValue;

}  // namespace

bool NameConv::qualifies(const char* name) const {
  if (output) return true;
  int64_t size = FileTool::getSize(name);
  if (size > min_size) return true;
  // A file that is there but too small reads, to a user, as a file that was found: its name is
  // kept so that a search that finds nothing can say what it passed over.
  if (size >= 0 && undersized.length() == 0) {
    undersized.copy(name);
    undersizedSize = size;
  }
  return false;
}

// "Now" for time specifications: the program's current time, else the late date the caller fixed,
// else the environment variable zolcurtime, else the clock.
void NameConv::baseTime(const char*& s, Date& base) const {
  int v[5];
  if (s[0] == '#' && std::isdigit(static_cast<unsigned char>(s[1]))) {
    s++;
    readDigitDate(s, v);
    setDigitDate(base, v);
    return;
  }
  if (s[0] == '#') s++;
  if (Zol::getInitTime() == Zol::MISS && late_date.isSet()) {
    base = late_date;
    return;
  }
  getNow(base);
}

int NameConv::getNow(Date& now) {
  if (Zol::getInitTime() != Zol::MISS) {
    now.set(Zol::getInitTime());
    return 1;
  }
  // An empty value is taken as no value, as the shell's "zolcurtime= program" means.
  const char* env = std::getenv("zolcurtime");
  if (env != nullptr && env[0] != '\0') {
    int v[5];
    if (readNowValue(env, v)) {
      setDigitDate(now, v);
      return 1;
    }
    if (!StrLib::equal(badNowValue.get(), env)) {
      Zol::outWarning("zolcurtime \"%s\" is not a time ('#' optional, then year, month, day, hour and minute "
                      "digits): the clock is used\n",
                      env);
      badNowValue.copy(env);
    }
  }
  now.set(Date::getCurrentSeconds());
  return 1;
}

namespace {

// Steps a date back by one calendar unit: 1 hour, 2 day, 3 month, 4 year.
void stepBack(Date& d, int unit) {
  switch (unit) {
    case 1: d.addHours(-1); break;
    case 2: d.addDays(-1); break;
    case 3: d.addMonths(-1); break;
    case 4: d.addYears(-1); break;
    default: break;
  }
}

}  // namespace

// Moves the base time to the latest date not after it that has the fixed parts. A negative fixed
// hour or minute -N rounds the base's value down to a multiple of N. When the fixed parts lie later
// than the base, the date goes back by one unit above the coarsest fixed part (a fixed hour goes one
// day back, a fixed day and hour one month back), so every fixed part holds in the result.
void NameConv::applyFixDate(Date& base) const {
  const DateVal& f = fix_date;
  DateVal v = base.get();
  int unit = 0;
  bool any = false;
  if (f.month >= 1 && f.month <= 12) {
    v.month = f.month;
    unit = 4;
    any = true;
  }
  if (f.day >= 1 && f.day <= 31) {
    v.day = f.day;
    if (unit == 0) unit = 3;
    any = true;
  }
  if (f.hour >= 0) {
    v.hour = f.hour;
    if (unit == 0) unit = 2;
    any = true;
  } else if (f.hour != Zol::MISS && v.hour >= 0) {
    v.hour = roundDown(v.hour, -f.hour);
    any = true;
  }
  if (f.min >= 0) {
    v.min = f.min;
    if (unit == 0) unit = 1;
    any = true;
  } else if (f.min != Zol::MISS && v.min >= 0) {
    v.min = roundDown(v.min, -f.min);
    any = true;
  }
  if (!any) return;
  Date cand;
  cand.set(v);
  if (unit > 0 && base.isSet() && cand.isSet() && cand.getSeconds() > base.getSeconds()) {
    stepBack(cand, unit);
  }
  // A fixed day that a month lacks (the 31st in November) goes on back to a month that has it.
  if (unit >= 3) {
    for (int k = 0; k < 12 && cand.day > daysInMonth(cand.year, cand.month); k++) stepBack(cand, unit);
    cand.set(cand.get());
  }
  base = cand;
}

// Tries the directory alternatives for one date; cpath is left at the first that holds a file
// (or, for output, whose directory exists), else at 0. Answers whether one qualified.
int NameConv::checkAlternatives(const Date& d, int debugLevel) {
  String name(256);
  npath = 1;
  for (cpath = 0; cpath < npath; cpath++) {
    pexist = true;
    encode(d, 0, name);
    if (debugLevel == 4) {
      Zol::outDebug(4, "LATE0: %s %d\n", name.get(), pexist ? 1 : 0);
    } else {
      Zol::outDebug(debugLevel, "LATE0: %s\n", name.get());
    }
    if (pexist && qualifies(name.get())) return 1;
  }
  cpath = 0;
  return 0;
}

// The latest-file search: from start, count names in steps of the template's time step, over
// every directory alternative in turn. Answers the date of the last name expanded.
Date NameConv::search(const Date& start, int dir, int count, const char* rest) {
  String name(256);
  Date last = start;
  bool hit = false;
  npath = 1;
  for (cpath = 0; cpath < npath && !hit; cpath++) {
    Date t = start;
    for (int k = 0; k < count; k++) {
      pexist = true;
      encode(t, 0, name);
      last = date;
      Zol::outDebug(3, "LATE:%d %d %d %d %d\n", t.year, t.month, t.day, t.hour, t.min);
      Zol::outDebug(3, "LATE: %s\n", name.get());
      if (!pexist) break;
      if (qualifies(name.get())) {
        hit = true;
        break;
      }
      t.addMinutes(dir * (off / 60));
    }
    if (hit) break;
  }
  Zol::outDebug(3, "LATEST: %s %s %d %ld\n", rest, name.get(), cpath,
                static_cast<long>(last.getSeconds()));
  return last;
}

// Fills the result with the names expanded for d; `date` keeps the data file's date.
int NameConv::finish(const Date& d, NameConvFile& result) {
  String name(256), hname(256);
  pexist = true;
  encode(d, 0, name);
  bool dirOk = pexist;
  Date fileDate = date;
  if (hdr[0] != '\0') {
    int keep = npath;
    encode(d, 1, hname);
    npath = keep;
    date = fileDate;
  }
  result.setType(type);
  int fits = result.setFilename(name);
  fits &= result.setHdrFilename(hname);
  result.setDate(fileDate);
  result.setOffset(off);
  result.setParam(param);
  found = fits && file[0] != '\0' && dirOk && qualifies(name.get());
  return 1;
}

int NameConv::setFile(const Date& d, NameConvFile& result) {
  result.init();
  undersized.clear();
  undersizedSize = -1;
  checkAlternatives(d, 4);
  return finish(d, result);
}

int NameConv::setLatest(const char* spec, NameConvFile& result) {
  result.init();
  found = false;
  undersized.clear();
  undersizedSize = -1;
  const char* s = spec != nullptr ? spec : "la";
  if (*s == '>') {
    output = true;
    s++;
  }
  if (*s == '@') {
    result.setType(type);
    found = result.setFilename(s + 1) != 0;
    return 1;
  }

  Date base;
  baseTime(s, base);
  applyFixDate(base);

  Date d = base;
  int dir = readSign(s);
  bool used = false;
  if (std::isdigit(static_cast<unsigned char>(*s)) || *s == '\0') {
    d.addMinutes(static_cast<int>(dir * readOffset(s)));
    used = true;
  }
  if (*s == '\0') {
    checkAlternatives(d, 3);
    return finish(d, result);
  }

  if (used) dir = readSign(s);
  if (*s == 'l' || *s == 'L') {
    s++;
    if (*s == 'a' || *s == 'A') s++;
    int count = limit;
    if (min_time != Zol::MISS && off > 0) {
      long least = static_cast<long>(min_time) * 60 / off + 1;
      if (least > count) count = static_cast<int>(least < kMaxSearch ? least : kMaxSearch);
    }
    if (*s == '#' && std::isdigit(static_cast<unsigned char>(s[1]))) {
      s++;
      int n = 0;
      readSomeDigits(s, 6, n);
      count = n;
    }
    Zol::outDebug(4, "LATE LIMIT: %d\n", count);
    // A template without a time code names one file whatever the date: there is nothing to step.
    if (off == Zol::MISS || off <= 0) count = 1;
    if (count < 1) count = 1;
    if (count > kMaxSearch) {
      Zol::outWarning("NameConv: search of %d names cut to %d\n", count, kMaxSearch);
      count = kMaxSearch;
    }
    d = search(d, dir, count, s);
    dir = readSign(s);
  }
  if (std::isdigit(static_cast<unsigned char>(*s))) d.addMinutes(static_cast<int>(dir * readOffset(s)));

  if (Zol::checkMessage(12 + 4)) {
    Zol::outDebug(4, "Base date: ");
    base.print();
  }
  if (cpath >= npath) cpath = 0;
  return finish(d, result);
}

// ---------------------------------------------------------------------------------------------
// Listing pattern

int NameConv::toPattern(String& out) const {
  out.clear();
  walkTemplate(file, out, [&](const Code& c) {
    switch (c.letter) {
      case 'Y': out.append("????"); break;
      case 'j':
      case 'b':
      case 'B': out.append("???"); break;
      case 'd':
      case 'h':
      case 'm':
      case 'n':
      case 'y': out.append("??"); break;
      case 'e': out.append(ext[0] != '\0' ? ext : "*"); break;
      default:
        if (isDirCode(c)) {
          // The first directory of the list that exists, else the first one.
          String list(256), hit(256), first(256);
          dirList(c.letter, c.name, c.nameLen, list);
          bool got = findDir(list.get(), [&](int, const String& alt) {
            if (first.length() == 0) first.copy(alt);
            if (!FileTool::isDir(alt.get())) return false;
            hit.copy(alt);
            return true;
          });
          out.append(got ? hit.get() : (first.length() > 0 ? first.get() : "."));
        } else if (std::isalpha(static_cast<unsigned char>(c.letter))) {
          const char* v = getKey(c.letter);
          if (v[0] != '\0') {
            out.append(v);
          } else if (c.hasCount) {
            for (int i = 0; i < c.count && i < 100; i++) out.append('?');
          } else {
            out.append('*');
          }
        } else {
          out.append(c.letter);
        }
        break;
    }
  });
  return 1;
}

// ---------------------------------------------------------------------------------------------

int NameConv::print() const {
  std::printf("NameConv\n");
  std::printf("  File: %s\n", file);
  std::printf("  Header: %s\n", hdr);
  std::printf("  Extension: %s\n", ext);
  for (int i = 0; i < numkey; i++) std::printf("  Key: %c = %s\n", key[i][0], key[i] + 1);
  std::printf("  Path: %s\n", path.get());
  std::printf("  Date: ");
  date.print();
  std::printf("  Min size: %d\n", min_size);
  std::printf("  Min time: %d\n", min_time);
  std::printf("  Offset: %d\n", off);
  std::printf("  File format: %s\n", type);
  std::printf("  Params: %s\n", param);
  return 1;
}

}  // namespace ZOL
