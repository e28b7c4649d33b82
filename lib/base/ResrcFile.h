// Reader of resource files: key/value settings switched on and off by tags.
#pragma once

#include "base/File.h"

namespace ZOL {

class Resrc;
class String;

// Reads one resource file at a time and answers the (key, value) pairs that are switched on. Tags and
// open IF levels are not reset by open(): one reader that serves several files in turn carries both
// from one file into the next.
//
// File format, one item a line: '#' in the first column starts a comment; otherwise a key word and a
// value word ("..." for a value with blanks). The keywords DEF, UNDEF, IF, ELIF, ELSE and END control
// tags and conditions. Keys read program.resource, name.resource or program.variant.resource, with '*'
// matching any run of characters.
class ResrcFile {
public:
  static constexpr int kNameSize = 30;   // program name and resource name, 29 characters
  static constexpr int kTagSize = 20;    // one tag, 19 characters
  static constexpr int kMaxTags = 10;
  static constexpr int kMaxCond = 12;    // IF levels that are tracked one by one
  static constexpr int kKeySize = 50;    // key word, 49 characters
  static constexpr int kValueSize = 250;  // value word and line, 249 characters

  ResrcFile();
  explicit ResrcFile(Resrc& table);
  ResrcFile(Resrc& table, const char* path);
  ~ResrcFile();
  ResrcFile(const ResrcFile&) = delete;
  ResrcFile& operator=(const ResrcFile&) = delete;

  // Resets tags and IF levels, takes the resources "prog" and "name" of the table. Answers 1.
  int set(Resrc& table);
  // Takes the program name and the resource name (29 characters each). Answers 1.
  int set(const char* prog, const char* name);
  // Defines a tag (19 characters at most); a tag already defined is not defined twice. 1, or 0 when
  // all slots are taken.
  int setTag(const char* tag);
  bool isTag(const char* tag) const;  // the tag is defined (ignoring case)
  int getNumTags() const { return num_tags; }

  // Opens a regular file, or the first default file of a directory ("zol.cfg", ".zoldef", else
  // "Zol.res"); a null or empty path stands for "zol.cfg" here. Pipes, standard streams and other
  // special files are never opened. 1 when open, else 0.
  int open(const char* path);
  bool isOpen() const { return opened; }
  int close();

  // Next pair that is switched on: 1 with the key (lower case, a final ':' dropped) and the value;
  // -1 at the end of the file or when nothing is open.
  int get(String& key, String& value);
  // Next pair whose key is meant for this program; key becomes the resource name it names. 1 or -1.
  int getValid(String& key, String& value);
  // Whether the key is meant for this program, for the resource the key itself names.
  bool valid(const char* key) const;
  // Whether the key sets the given resource for this program.
  bool compare(const char* resource, const char* key) const;
  // out = the part of the key after its last '.' or '*' (the whole key when it holds neither). 1.
  int parseName(const char* key, String& out) const;
  // Opens the file and stores every valid pair in the table (kind 5). 1, or 0 when it does not open.
  int readFile(Resrc& table, const char* path);

  bool isActive() const { return active; }
  int getNumCond() const { return num_cond; }

private:
  enum CondState : unsigned char { kTaking = 0, kWaiting = 1, kDone = 2 };

  int readLine(char* line, int size);  // one whole line, the tail of a long one discarded
  int removeTag(const char* tag);
  void openLevel(bool taken);
  void updateActive();
  bool buildPattern(const char* resource, String& pattern) const;
  static bool matchKey(const char* key, const char* pattern);

  File file;
  char prog[kNameSize];
  char name[kNameSize];
  char tags[kMaxTags][kTagSize];
  int num_tags;
  CondState cond[kMaxCond];
  int num_cond;  // open IF levels; levels beyond kMaxCond are counted but never taken
  bool active;
  bool opened;
};

}  // namespace ZOL
