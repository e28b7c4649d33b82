/*
 * Fills, empties and prints the record of one expanded name convention. Both file names go through
 * setName, which refuses what does not fit, while type and parameter text are cut; so only the
 * name setters can answer 0.
 */
#include "base/NameConvFile.h"

#include <cstdio>

#include "base/StrLib.h"
#include "base/Zol.h"

namespace ZOL {

NameConvFile::NameConvFile() {
  filename[0] = '\0';
  header[0] = '\0';
  init();
}

// Needed before an object is reused: a field that no setter touches would otherwise keep its
// previous value.
int NameConvFile::init() {
  type[0] = '\0';
  param[0] = '\0';
  offset = 0;
  filename[0] = '\0';
  header[0] = '\0';
  date.init();
  return 1;
}

// A file name is refused whole when it does not fit: a name cut at the field's end would name a
// different file, which is worse than naming none.
int NameConvFile::setName(char* field, const char* name, const char* what) {
  // Emptied before the checks, so a null name clears the field and answers 1, and a refused name
  // leaves no older one behind. The name must therefore not point into this same field.
  field[0] = '\0';
  if (name == nullptr) return 1;
  // The terminator takes one of the 120 bytes: 119 characters fit, 120 are refused.
  if (StrLib::length(name) >= kNameSize) {
    Zol::outWarning("NameConvFile: %s name longer than %d characters refused: %s\n", what,
                    kNameSize - 1, name);
    return 0;
  }
  StrLib::copy(field, kNameSize, name);
  return 1;
}

int NameConvFile::setType(const char* t) {
  StrLib::copy(type, kTypeSize, t);
  return 1;
}

int NameConvFile::setFilename(const char* name) { return setName(filename, name, "File"); }
int NameConvFile::setFilename(const String& name) { return setName(filename, name.get(), "File"); }
int NameConvFile::setHdrFilename(const char* name) { return setName(header, name, "Header"); }
int NameConvFile::setHdrFilename(const String& name) { return setName(header, name.get(), "Header"); }

int NameConvFile::setParam(const char* p) {
  StrLib::copy(param, 20, p);
  return 1;
}

int NameConvFile::setDate(const Date& d) {
  date = d;
  return 1;
}

int NameConvFile::setOffset(int off) {
  offset = off;
  return 1;
}

int NameConvFile::getDate(Date& d) const {
  d = date;
  return 1;
}

// The parameter text and the offset are not shown.
int NameConvFile::print() const {
  std::printf("NameConvFile: %s - %s\n", filename, header);
  std::printf("  Date: ");
  date.print();
  if (type[0] != '\0') std::printf("  Type: %s\n", type);
  return 1;
}

}  // namespace ZOL
