// Feeds arbitrary text to read_install_record, the reader of the
// ".quell-install.json" record. Besides the sanitizers' checks: a refused
// text has a message; a record that reads, written out by
// install_record_text and read back, is the same record, and writing it
// again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "launcher/install/install_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::check_round_trip(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [](std::string_view text) { return quell::read_install_record(text); },
      quell::install_record_text);
  return 0;
}
