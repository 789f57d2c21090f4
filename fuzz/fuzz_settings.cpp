// Feeds arbitrary text to parse_settings, the reader of "launcher.json"
// (any failure gives the defaults). Besides the sanitizers' checks: the
// settings read, written out by settings_text and read back, are the same
// settings, and writing them again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "launcher/paths.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const quell::Settings settings = quell::parse_settings(text);
  const std::string written = quell::settings_text(settings);
  const quell::Settings back = quell::parse_settings(written);
  fuzz::check(back == settings);
  fuzz::check(quell::settings_text(back) == written);
  return 0;
}
