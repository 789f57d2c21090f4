// The fuzz targets' invariant check: a broken invariant aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzz
