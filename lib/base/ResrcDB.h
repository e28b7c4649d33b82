// Start-up of the programs that declare their options.
#pragma once

namespace ZOL {

class ResrcDBList;
class String;
class Strings;

class ResrcDB {
public:
  // The part of path after its last '/'. 1; 0 for a null path (name left empty).
  static int decodeProgramName(const char* path, String& name);
  // Fills Zol::resrc from the program path, the resource files, the environment and the command line,
  // each overriding the one before, then applies "message" and "file_path". Answers 1.
  static int create(const Strings& args, ResrcDBList& keyed, ResrcDBList& positional);
  // The help text, at message level 1.
  static int printHelp(const char* prog, ResrcDBList& keyed, ResrcDBList& positional);
};

}  // namespace ZOL
