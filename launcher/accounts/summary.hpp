// The account profile that the account service sends and the saved-accounts
// file keeps.
#pragma once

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

}  // namespace quell

namespace quell::json {
template <>
struct RecordTraits<quell::Summary> {
  static constexpr std::string_view name = "Summary";
  static std::vector<Field<quell::Summary>> fields();
};
}  // namespace quell::json
