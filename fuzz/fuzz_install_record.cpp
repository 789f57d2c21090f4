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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = quell::read_install_record(text);
  if (!record) {
    fuzz::check(!record.error().empty());
    return 0;
  }
  const std::string written = quell::install_record_text(*record);
  const auto back = quell::read_install_record(written);
  fuzz::check(back.has_value());
  fuzz::check(*back == *record);
  fuzz::check(quell::install_record_text(*back) == written);
  return 0;
}
