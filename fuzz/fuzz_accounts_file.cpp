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
  fuzz::check_round_trip(std::string_view(reinterpret_cast<const char*>(data), size),
                         quell::parse_accounts_file, quell::accounts_file_text);
  return 0;
}
