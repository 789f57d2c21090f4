// The account profile that the account service sends and the saved-accounts
// file keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "launcher/json_record.hpp"

namespace quell {

struct Summary {
  std::string id;  // never empty in a saved account
  std::string name;
  std::string email;
  std::uint32_t combat = 0;
  std::uint32_t total_level = 0;
  bool member = false;
  std::uint64_t member_until = 0;  // seconds since 1970-01-01 UTC; 0: none
  std::string mode;                // e.g. "survivor"
  std::string mode_name;           // e.g. "Survivor"
  std::uint16_t last_world = 0;    // 0: none
  std::uint16_t online_world = 0;  // 0: none
  bool fresh = false;
  std::optional<std::string> banned;

  bool operator==(const Summary&) const = default;
};

// The 13 keys in declaration order, `banned` as null when absent.
nlohmann::ordered_json summary_json(const Summary& summary);

// The longest texts a profile keeps, in characters. The service's texts are
// shown on the play bar, the character list and the account page, logged
// ("signed in as {}") and saved in "accounts.json": anything longer would
// only slow every frame and every start. A display name is 1 to 12
// characters by the game's rule, an e-mail address at most 254 by the mail
// standards; the rest is generous room for what the fields hold.
inline constexpr std::size_t MAX_ACCOUNT_NAME = 64;
inline constexpr std::size_t MAX_ACCOUNT_EMAIL = 254;
inline constexpr std::size_t MAX_ACCOUNT_MODE = 64;     // `mode` and `mode_name`
inline constexpr std::size_t MAX_ACCOUNT_BANNED = 200;  // as long as a message
// The longest id kept, in bytes. An id names the account's secret and is
// matched whole, so it is never cut: a profile with a longer id is refused.
inline constexpr std::size_t MAX_ACCOUNT_ID = 256;

// Cuts the profile's texts to the lengths above (ending in "…" where cut).
// False, with nothing cut, when the id is longer than MAX_ACCOUNT_ID.
bool fit_summary_texts(Summary& summary);

}  // namespace quell

namespace quell::json {
template <>
struct RecordTraits<quell::Summary> {
  static constexpr std::string_view name = "Summary";
  static std::vector<Field<quell::Summary>> fields();
};
}  // namespace quell::json
