// libFuzzer target: LoadFile on arbitrary file bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "loadcheck.h"

// Aborting on a non-empty answer makes libFuzzer record this input as a crash; an empty answer
// returns 0 and fuzzing continues.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string broken = CheckStoreBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
