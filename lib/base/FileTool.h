// Static path helpers: '~' expansion, parent directories, file tests, look-up in a ':'-separated list.
#pragma once

#include <cstdint>

namespace ZOL {

class String;

// Every path argument has '~' expanded first. In a ':'-separated directory list an empty element
// stands for the current directory ".".
class FileTool {
public:
  static bool isStdio(const char* name);  // "-", or "std" / "stdn" in any case
  static int addUserPath(const char* path, String& out);
  static int makeDir(const char* path, int unused = 0);  // creates the missing parents, not the last part
  static bool exist(const char* name);
  static bool isDir(const char* name);
  static bool isFile(const char* name);
  static bool isFifo(const char* name);
  static bool isDevice(const char* name);
  static int64_t getSize(const char* name);     // bytes, -1 when the entry cannot be examined
  static int64_t getModTime(const char* name);  // seconds since 1970, -1 when it cannot be examined
  static int remove(const char* name);          // 0 done, -1 failed
  static bool isFullPath(const char* name);     // "http://", '/', '.' or '~' at the start
  static int numPath(const char* list);         // the number of ':' plus 1
  static int getPath(const char* list, int k, String& out);  // element k; 0 when there are fewer
  static int addPathDelim(String& s);
  // The first directory of the list that holds the name; out = the path found (or built from the last
  // element); answers whether out exists.
  static bool addPath(const char* list, const char* name, String& out);
  static bool checkPath(const char* list, const char* name);
  // The first element that is a directory receives the name; answers whether out exists already.
  static bool addOutPath(const char* list, const char* name, String& out);

  // A file name found inside a data file, as a path beside that data file. Refused with a warning:
  // pipes, the standard streams, names starting with '~' or '/', and names with a ".." component.
  static int resolveDataName(const char* dataFile, const char* word, String& out);
};

}  // namespace ZOL
