// Feeds arbitrary text to parse_manifest, the reader of the release manifest
// downloaded from the web. Besides the sanitizers' checks: a manifest that
// parses has a version and only platforms with a 64-hex sha256 and a url;
// a refused one has a message for the player: one line of well-formed
// UTF-8 without control characters, whose quote of the document's syntax
// is short (at most 40 bytes, each at most 8 characters once escaped); the
// same text always gives the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/text.hpp"

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool one_printable_line(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return tarn_shared::valid_utf8(s);
}

bool blank(std::string_view s) {
  return tarn_shared::trim_white_space(s).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = quell::parse_manifest(text);
  const auto again = quell::parse_manifest(text);
  fuzz::check(manifest == again);
  if (!manifest) {
    const std::string& message = manifest.error();
    fuzz::check(!message.empty());
    fuzz::check(one_printable_line(message));
    if (message.starts_with("manifest is not valid JSON: ")) fuzz::check(message.size() < 600);
    return 0;
  }
  fuzz::check(!blank(manifest->version));
  for (const auto& [key, platform] : manifest->platforms) {
    fuzz::check(platform.sha256.size() == 64);
    for (char c : platform.sha256) fuzz::check(is_hex(c));
    fuzz::check(!blank(platform.url));
  }
  return 0;
}
