// The fuzz targets' invariant check: a broken invariant aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// For a strict reader with a writer: a refused text has a message; a record
// that reads, written out and read back, is the same record, and writing it
// again gives the same text.
template <class Read, class Write>
void check_round_trip(std::string_view text, Read read, Write write) {
  const auto record = read(text);
  if (!record) {
    check(!record.error().empty());
    return;
  }
  const std::string written = write(*record);
  const auto back = read(written);
  check(back.has_value());
  check(*back == *record);
  check(write(*back) == written);
}

}  // namespace fuzz
