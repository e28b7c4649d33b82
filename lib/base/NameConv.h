// One file name convention: templates that turn a date into a data file name, and the search for the
// latest file of a convention.
#pragma once

#include <cstdint>

#include "base/Date.h"
#include "base/DateVal.h"
#include "base/NameConvFile.h"
#include "base/String.h"

namespace ZOL {

// A convention holds a file template and an optional header template. Template codes ('%', an
// optional count N, a letter): %Y %y %m %B %b %d %h %n %j date parts (rounded down to a multiple of N),
// %e the extension, %C %D %F %G %I %M %R %S %T %W and %{resource} directories from the path
// resources (':'-separated alternatives), %% a percent sign, and any other letter the value of that
// key (its first N characters when N is given). Conventions come from the name convention file
// (resource "name_conv", default "name.cnv", on the database path) or are given inline.
//
// Time specifications (setLatest): an optional '>' (names for writing), then either '@' and a file
// name, or: an optional '#' with year, month, day, hour and minute digits (else "now"), an optional
// signed offset ("6", "1:30", "1d6"), an optional "la" with an optional '#' and a step count (the
// latest-file search, '+' in front searches forward), and a final signed offset.
class NameConv {
public:
  static constexpr int kTemplateSize = 80;   // templates keep at most 79 characters
  static constexpr int kExtSize = 30;
  static constexpr int kMaxKeys = 20;
  static constexpr int kKeySize = 30;
  static constexpr int kKeyValueMax = 19;    // characters of a key's value
  static constexpr int kTypeSize = 20;
  static constexpr int kParamSize = 50;
  static constexpr int kLineMax = 199;       // characters read of one convention file line

  NameConv();
  explicit NameConv(const char* spec);

  int init();       // templates, keys, extension, format word, parameters, sizes, step
  int initParam();  // path, search limit, output flag

  // Loads a convention: "none", '@' and a template, or name[:c=value...][,header[,format[,param...]]].
  // 1, or 0 for an empty text, a missing convention file or a refused template.
  int set(const char* spec);

  int setPath(const char* p);  // '+', "res=" or "res:" in front names a resource holding the list
  int setPath(const String& p);
  const char* getPath() const { return path.get(); }
  const char* getFile() const { return file; }
  const char* getHeader() const { return hdr; }
  const char* getExt() const { return ext; }
  const char* getType() const { return type; }
  const char* getParam() const { return param; }
  int getMinSize() const { return min_size; }
  int getMinTime() const { return min_time; }
  int getOffset() const { return off; }
  int getLateLimit() const { return limit; }
  const Date& getLateDate() const { return late_date; }
  const DateVal& getFixDate() const { return fix_date; }
  bool isOutput() const { return output; }
  // Whether the last setFile or setLatest named a file that qualifies: its directory exists and,
  // unless names are for writing, the file is larger than the minimum size.
  bool isFound() const { return found; }
  // The newest name that the last setFile or setLatest found on disk but passed over for holding no
  // more than the minimum size (a file cut short, or a FIFO or device, whose size is 0), and what it
  // holds; "" and -1 when there was none.
  const char* getUndersized() const { return undersized.get(); }
  int64_t getUndersizedSize() const { return undersizedSize; }

  int setExt(const char* e);            // 0 (refused) for '/' or "..", or over 29 characters
  int setKey(char c, const char* v);    // 0 when 20 keys are in use or the value is refused
  const char* getKey(char c) const;     // "" when there is no such key

  int setOffset(const char* templ);     // the template's time step in seconds, MISS without one
  int setFixDate(const char* text);
  int setFixDate(const DateVal& d);
  int setLateDate(const Date& d);
  int setLateLimit(int n);
  int setOutput(bool o);

  int getDate(Date& d) const;

  int encode(const Date& d, int which, String& out);
  int encodeFile(const Date& d, String& out) { return encode(d, 0, out); }
  int encodeHdr(const Date& d, String& out) { return encode(d, 1, out); }
  int decode(const char* name);

  int setFile(const Date& d, NameConvFile& result);
  int setLatest(const char* spec, NameConvFile& result);

  static int parsePath(const char* name, const char* templ);
  // The name convention file that set() reads: the resource name_conv (default "name.cnv") on the
  // database path, else a file "name_conv" there. true when one exists; cnvPath then names it, else
  // the first name tried.
  static bool findConvFile(String& cnvPath);
  // "Now" as every time specification without a late date sees it: the program's current time when
  // set, else the environment variable zolcurtime (an optional '#', a four-digit year, then two
  // digits each for month, day, hour and minute as far as given), else the clock. A zolcurtime that
  // is not such a time gives the clock and one warning naming it. Others that reckon from "now" take
  // it here, so a replayed run sees one time everywhere. Answers 1.
  static int getNow(Date& now);
  // The file template as a listing pattern: date fields become '?' runs, path codes their first
  // existing directory, keys their value ('?' runs or '*' without one), %e the extension or '*'.
  int toPattern(String& out) const;

  int print() const;

private:
  int readConvFile(const char* name, const char* hdrPart, const char* fmtPart);
  int applyLine(const char* name, const char* tfile, const char* thdr, const char* format,
                const char* params);
  void applyParams(const char* text);
  void applyFormat(const char* text);
  int setTemplate(char* field, const char* text, const char* what);
  int dirList(char code, const char* name, int nameLen, String& list) const;
  int expandDir(char code, const char* name, int nameLen, bool checkExist, String& out);
  bool qualifies(const char* name) const;
  int checkAlternatives(const Date& d, int debugLevel);
  Date search(const Date& start, int dir, int count, const char* rest);
  void baseTime(const char*& s, Date& base) const;
  void applyFixDate(Date& base) const;
  int finish(const Date& d, NameConvFile& result);

  char file[kTemplateSize];
  char hdr[kTemplateSize];
  String path;
  char ext[kExtSize];
  char key[kMaxKeys][kKeySize];
  int numkey;
  int min_size;
  int min_time;
  char type[kTypeSize];
  char param[kParamSize];
  int off;
  Date date;
  DateVal fix_date;
  Date late_date;
  bool output;
  int limit;
  int cpath;
  int npath;
  bool pexist;
  bool found;
  mutable String undersized;
  mutable int64_t undersizedSize;
};

}  // namespace ZOL
