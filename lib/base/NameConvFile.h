// The result of naming one data file through a name convention.
#pragma once

#include "base/Date.h"
#include "base/String.h"

namespace ZOL {

// What one expansion of a name convention produced: the format word, the data file name, the
// companion header file name, the date that the name encodes, the parameter text and the
// convention's time step. A name that does not fit its field is refused with a warning and leaves
// the field empty: a cut name would point at some other file.
class NameConvFile {
public:
  static constexpr int kTypeSize = 20;
  static constexpr int kNameSize = 120;
  static constexpr int kParamSize = 50;

  NameConvFile();
  int init();

  int setType(const char* t);          // at most 19 characters (cut)
  int setFilename(const char* name);   // at most 119 characters; 0 (field emptied) when longer
  int setFilename(const String& name);
  int setHdrFilename(const char* name);
  int setHdrFilename(const String& name);
  int setParam(const char* p);         // at most 19 characters (cut)
  int setDate(const Date& d);
  int setOffset(int off);

  int getDate(Date& d) const;
  const Date& getDate() const { return date; }
  int getOffset() const { return offset; }
  const char* getType() const { return type; }
  const char* getFilename() const { return filename; }
  const char* getHdrFilename() const { return header; }
  const char* getParam() const { return param; }

  int print() const;

private:
  static int setName(char* field, const char* name, const char* what);

  char type[kTypeSize];
  char filename[kNameSize];
  char header[kNameSize];
  Date date;
  char param[kParamSize];
  int offset;
};

}  // namespace ZOL
