// Path rules for what a package may write: entry names confined to the
// unpack folder, link targets checked by text, and how many entries and
// how long a path a package may have.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quell {

// The longest link target the system can make.
inline constexpr std::size_t LINK_TARGET_LIMIT = PATH_MAX - 1;

// How much a package may hold. Everything made from a package grows with
// its entries and their paths (the install record lists each file, and
// installing, verifying and the window hold that list), so a package past
// either limit is refused before anything of it is unpacked. The install
// record's size limit is derived from these (see install_record.hpp).
struct PackageLimits {
  // Entries of the archive's central directory, folders and links
  // included. Installing, verifying and showing a package of this many
  // entries, each at the longest path, stays well under 1 GiB of memory.
  std::uint64_t entries = 100'000;
  // Bytes of an entry's relative path inside the game folder: a macOS path
  // is at most 1024 bytes whole, so no game file can have a longer one.
  std::size_t path_bytes = 1024;
};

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
