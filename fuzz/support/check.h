#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

// Stops the run with a message when an invariant of the code under test breaks; the
// fuzzer keeps the input that did it.
inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz_support
