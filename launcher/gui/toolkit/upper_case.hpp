// Full Unicode upper-casing for labels ("straße" -> "STRASSE").
#pragma once

#include <string>
#include <string_view>

namespace quell::gui::ui {

// Upper-cases UTF-8 text by the Unicode rules (language-neutral, with the
// one-to-many mappings); invalid bytes become U+FFFD.
std::string to_upper(std::string_view text);

}  // namespace quell::gui::ui
