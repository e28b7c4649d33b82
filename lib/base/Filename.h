// The programs' handle on one data file chosen through a name convention.
#pragma once

#include "base/Date.h"
#include "base/DateVal.h"
#include "base/NameConv.h"
#include "base/String.h"
#include "base/Strings.h"

namespace ZOL {

// One data file: named literally, or through a name convention and a date or a time specification
// ("la" = the latest file). Holds the data and header file names, the convention's format word, the
// file's date and a base date, and can step through a series of files (the files of the times after
// or before the chosen one, or an explicit list).
class Filename {
public:
  enum NumType { UNK = 0, HOURS = 1, FILES = 2 };
  static constexpr int kTypeSize = 30;
  static constexpr int kParamSize = 50;

  Filename();
  explicit Filename(const char* name);
  Filename(const char* conv, const Date& date);
  Filename(const char* conv, const char* spec);
  Filename(const Filename&) = delete;
  Filename& operator=(const Filename&) = delete;

  int init();
  int initParam();

  int set(const char* name);
  int set(const char* conv, const Date& date);
  int set(const char* conv, const char* spec);
  int setNameConv(const char* conv);
  int setDate(const Date& d);
  int setDate(const Date& d, const char* unused);
  int setFile(const char* text);
  int setFile(int i);
  int setFilePrompt(const char* prompt);
  int checkFile(const char* text);
  int setNumFiles(int n);
  int setNumFiles(const char* text);

  bool isSet() const { return is_set; }
  bool isFixed() const { return fixed; }
  const char* getType() const { return type; }
  const char* getName() const { return name.get(); }
  const char* getName(int i) const;
  const char* getHeader() const { return hdr.get(); }
  bool validHeader() const { return hdr.length() > 0; }
  int getOffset() const { return file_off; }
  int getNumFiles() const { return num_file; }
  int getNumDir() const { return num_dir; }
  int getNumType() const { return num_type; }
  int getDate(Date& d) const;
  const Date& getBaseDate() const { return base_date; }
  DateVal getDateval() const;
  bool exist() const;

  int setName(const char* n);
  int setHeader(const char* h);
  int setType(const char* t);
  int setBaseDate(const Date& d);
  int addOutPath(const char* dirs);
  int setPath(const char* p);
  int setFixDate(const char* text);
  int setFixDate(const DateVal& d);
  int setLateDate(const Date& d);
  int setLateLimit(int n);
  int setOutput(bool o);

  int print() const;
  int printConv() const;
  const NameConv& getConv() const { return conv; }  // the convention and what its last naming met
  int listFile();

private:
  bool usableConv() const;
  int loadConv(const char* spec);
  int takeResult(const NameConvFile& r);
  int evaluate(const char* spec);
  int answer() const;
  int splitList(const char* text, Strings& items) const;
  int takeList(const Strings& items);
  int buildPattern(String& pattern) const;

  bool is_set;
  bool fixed;
  char type[kTypeSize];
  String name;
  String hdr;
  char param[kParamSize];
  Date date;
  Date base_date;
  NameConv conv;
  Strings files;
  int num_file;
  int file_off;
  int num_type;
  int num_dir;
};

}  // namespace ZOL
