// The numbered table of standard options and standard option groups.
#pragma once

#include "base/ResrcDBList.h"

namespace ZOL {

// Programs declare their common options by number so that an option has the same letters, environment
// variable and help line in every program.
class ZolResrc {
public:
  static constexpr int kNumOptions = 73;  // standard options 0 to 72
  static constexpr int kFirstGroup = 73;  // standard groups 73 to 88
  static constexpr int kLastGroup = 88;

  // Appends standard option n (0..72) or the members of standard group n (73..88); any other n
  // appends nothing. Answers 1.
  static int add(ResrcDBList& list, int n);

  // The declaration of standard option n, null outside 0..72.
  static const ResrcDBItem* getOption(int n);
  // Number of the standard option whose resource name is exactly name, -1 when none.
  static int find(const char* name);
};

}  // namespace ZOL
