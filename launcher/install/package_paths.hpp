// Path rules for what a package may write: entry names confined to the
// unpack folder, and link targets checked by text.
#pragma once

#include <climits>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quell {

// The longest link target the system can make.
inline constexpr std::size_t LINK_TARGET_LIMIT = PATH_MAX - 1;

// Resolves "." and ".." by text alone: "." is dropped, ".." removes the
// last component gathered so far (nothing at the start or after the root),
// a leading root stays. Nothing on the disk is consulted.
std::filesystem::path normalize_path(const std::filesystem::path& path);

// True when `path` begins, component by component, with `prefix`.
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& prefix);

// True when the link at `link` leads into `real_top` (a path without links)
// or below it, with its folder and every link on the way resolved; a link
// that can't be read or resolved leads nowhere inside.
bool link_leads_inside(const std::filesystem::path& link, const std::filesystem::path& real_top);

// The relative path an entry name stands for, with '/' and '\' both taken
// as separators, "." dropped and inner ".." resolved; none for a name that
// holds a NUL, is absolute, carries a drive or root prefix, or climbs above
// the top.
std::optional<std::string> confined_path(std::string_view name);

}  // namespace quell
