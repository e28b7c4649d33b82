// Static helpers between numbers and texts, and byte dumps.
#pragma once

namespace ZOL {

class String;

class Tools {
public:
  static bool isInt(const char* s);    // starts with a digit, or '-' and a digit
  static bool isFloat(const char* s);  // starts with a digit, '.'+digit, '-'+digit or "-."+digit
  static int toString(float x, String& out);
  static int toString(float x, int digits, String& out);
  static int toInt(float x);  // packed code of a float (level and parameter identifiers)
  static float calcInterval(float a, float b, int n);
  static int dumpHex(const void* data, int n);
  static int printClean(const void* data, int n);
  static int printControl(const void* data, int n);
  static int swap(float a, float b);  // takes its floats by value: no effect
};

}  // namespace ZOL
