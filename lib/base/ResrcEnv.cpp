#include "base/ResrcEnv.h"

#include <cstdlib>

#include "base/Resrc.h"
#include "base/String.h"

namespace ZOL {

namespace {

// Copies the variable's value when it is set (an empty value counts as set).
bool lookUp(const String& variable, String& value) {
  const char* found = std::getenv(variable.get());
  if (found == nullptr) return false;
  value.copy(found);
  return true;
}

}  // namespace

int ResrcEnv::get(Resrc& table, const char* res, const char* env, String& value) {
  if (res == nullptr || res[0] == '\0') return 0;
  const char* prog = table.get("prog");
  const char* name = table.get("name");
  if (prog == nullptr) prog = "";
  if (name == nullptr) name = "";

  // The names are built whole: a long program or resource name must not turn into another variable.
  String variable(64);
  variable.copy("zol_");
  if (name[0] == '+') {
    variable.append(prog);
    variable.append('_');
    variable.append(name + 1);
  } else if (name[0] != '\0') {
    variable.append(name);
  } else {
    variable.append(prog);
  }
  variable.append('_');
  variable.append(res);
  if (lookUp(variable, value)) return 1;

  if (env != nullptr && env[0] != '\0') {
    variable.copy(env);
    if (lookUp(variable, value)) return 1;
  }

  variable.copy("zol");
  variable.append(res);
  if (lookUp(variable, value)) return 1;
  return 0;
}

}  // namespace ZOL
