// The help text and the version line.
#pragma once

#include <string>
#include <string_view>

namespace quell {

extern const std::string_view HELP;
std::string version_line();

}  // namespace quell
