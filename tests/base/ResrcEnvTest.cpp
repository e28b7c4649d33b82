/*
 * Checks which environment variable supplies a resource. The lookup tries zol_PROGRAM_RESOURCE,
 * then the variable declared for the option, then zol plus the resource name, and stops at the
 * first that is set. The program part comes from the prog and name entries of the resource table,
 * so each lookup builds a table first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/Resrc.h"
#include "base/ResrcEnv.h"
#include "base/String.h"

using namespace ZOL;

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// Sets the variables for the time of one lookup, then removes them again.
int lookUp(const char* prog, const char* name, const Vars& vars, const char* res, const char* env, String& value) {
  Resrc table;
  // Null leaves the entry out altogether, which is how the case without a name is made.
  if (prog != nullptr) table.set("prog", prog);
  if (name != nullptr) table.set("name", name);
  for (const auto& v : vars) setenv(v.first.c_str(), v.second.c_str(), 1);
  int got = ResrcEnv::get(table, res, env, value);
  // The environment belongs to the whole process, so a variable left behind would decide later
  // cases.
  for (const auto& v : vars) unsetenv(v.first.c_str());
  return got;
}

}  // namespace

TEST(ResrcEnv, FirstVariableThatIsSetWins) {
  // The full variable name has 4 + 33 + 1 + 24 = 62 characters. The cases set a 44-character
  // beginning of it as a rival, which must never be taken for the whole.
  const std::string longProg = "a_program_with_a_rather_long_name";
  const std::string longRes = "and_a_long_resource_name";
  const std::string longVar = "zol_" + longProg + "_" + longRes;
  struct Case { const char* prog; const char* name; Vars vars; const char* res; const char* env; const char* value; const char* why; };
  const Case cases[] = {
      {"frostzone", "frostzone",
       {{"zol_frostzone_message", "a"}, {"zolmess", "b"}, {"zolmessage", "c"}}, "message", "zolmess", "a",
       "the program's variable first"},
      {"frostzone", "frostzone", {{"zolmess", "b"}, {"zolmessage", "c"}}, "message", "zolmess", "b",
       "then the option's own"},
      {"frostzone", "frostzone", {{"zolmessage", "c"}}, "message", "zolmess", "c", "then zol + resource"},
      {"frostzone", "frostzone", {{"zolmessage", "c"}}, "message", "", "c", "an empty own variable is skipped"},
      {"frostzone", "frostzone", {{"zolmessage", ""}}, "message", nullptr, "", "an empty value counts as set"},
      {"frostzone", "frostzone", {{"zol_segjoin_message", "x"}}, "message", "zolmess", nullptr, "another program"},
      {"frostzone", "alt", {{"zol_alt_model", "eta"}, {"zol_frostzone_model", "ruc"}}, "model", nullptr, "eta",
       "the resource name, not the file name"},
      {"frostzone", "+test", {{"zol_frostzone_test_model", "v"}, {"zol_test_model", "w"}}, "model", nullptr, "v",
       "a variant"},
      {"frostzone", nullptr, {{"zol_frostzone_model", "p"}}, "model", nullptr, "p", "no name: the program"},
      {longProg.c_str(), longProg.c_str(), {{longVar, "whole"}, {longVar.substr(0, 44), "cut"}}, longRes.c_str(),
       nullptr, "whole", "long names are not cut"},
      {longProg.c_str(), longProg.c_str(), {{longVar.substr(0, 44), "cut"}}, longRes.c_str(), nullptr, nullptr,
       "a cut name is another variable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The old text shows whether a hit really writes the value, above all when the variable is set
    // but empty.
    String value("old");
    int got = lookUp(c.prog, c.name, c.vars, c.res, c.env, value);
    // A null value in the table means that no variable may be found.
    if (c.value == nullptr) {
      EXPECT_EQ(0, got);
    } else {
      EXPECT_EQ(1, got);
      EXPECT_STREQ(c.value, value.get());
    }
  }
}
