// One libFuzzer program per target: ZOL_FUZZ_TARGET names the entry of tests/fuzz/FuzzEntries.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ZOLFuzz::Target* target = ZOLFuzz::findTarget(ZOL_FUZZ_TARGET);
  if (target == nullptr) {
    std::fprintf(stderr, "no fuzz target named %s\n", ZOL_FUZZ_TARGET);
    std::abort();
  }
  target->entry(data, size);
  return 0;
}
