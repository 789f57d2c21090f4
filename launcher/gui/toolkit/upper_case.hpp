// Full Unicode case mapping for labels ("straße" -> "STRASSE").
#pragma once

#include <string>
#include <string_view>

namespace quell::gui::ui {

// Upper-cases UTF-8 text by the Unicode rules (language-neutral, with the
// one-to-many mappings); invalid bytes become U+FFFD.
std::string to_upper(std::string_view text);
// Lower-cases UTF-8 text by the same rules.
std::string to_lower(std::string_view text);
// The first character upper-cased (it may become several, "ß" -> "SS"),
// the rest unchanged; text that does not start with well-formed UTF-8
// comes back as it is.
std::string upper_first(std::string_view text);

}  // namespace quell::gui::ui
