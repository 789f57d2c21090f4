// Feeds arbitrary text to parse_accounts_file, the reader of the saved
// accounts ("accounts.json"). Besides the sanitizers' checks: a refused
// text has a message; a file that reads, written out by accounts_file_text
// and read back, is the same file, and writing it again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "launcher/accounts/account_book.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto file = quell::parse_accounts_file(text);
  if (!file) {
    fuzz::check(!file.error().empty());
    return 0;
  }
  const std::string written = quell::accounts_file_text(*file);
  const auto back = quell::parse_accounts_file(written);
  fuzz::check(back.has_value());
  fuzz::check(*back == *file);
  fuzz::check(quell::accounts_file_text(*back) == written);
  return 0;
}
