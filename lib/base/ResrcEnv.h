// Environment lookup of resources.
#pragma once

namespace ZOL {

class Resrc;
class String;

class ResrcEnv {
public:
  // Looks up resource res in the environment; the first variable that is set wins:
  // the program-specific "zol_<name>_<res>" ("zol_<prog>_<variant>_<res>" for a name "+variant",
  // "zol_<prog>_<res>" without a name), then the option's own variable env (when given), then
  // "zol<res>". 1 with value set when found, else 0.
  static int get(Resrc& table, const char* res, const char* env, String& value);
};

}  // namespace ZOL
