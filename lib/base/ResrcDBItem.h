// One declared option: the resource it fills, its environment variable, its letters and its help line.
#pragma once

namespace ZOL {

// The item does not own its texts: declarations point at constants (the standard option table) or at
// texts the program keeps for its whole run.
class ResrcDBItem {
public:
  constexpr ResrcDBItem() : name(nullptr), env(nullptr), cmdln(nullptr), help(nullptr), next(nullptr) {}
  constexpr ResrcDBItem(const char* name_, const char* env_, const char* cmdln_, const char* help_)
      : name(name_), env(env_), cmdln(cmdln_), help(help_), next(nullptr) {}

  const char* getName() const { return name; }
  const char* getEnv() const { return env; }
  const char* getCmdln() const { return cmdln; }  // null for a positional argument
  const char* getHelp() const { return help; }
  bool isPositional() const { return cmdln == nullptr; }

  const char* name;   // resource name that receives the value
  const char* env;    // the option's own environment variable
  const char* cmdln;  // option letters without the dash; null for a positional argument
  const char* help;   // help line
  ResrcDBItem* next;  // following item of the list
};

}  // namespace ZOL
