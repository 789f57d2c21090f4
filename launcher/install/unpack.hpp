// Unpacking a verified package into "game.staging", recording what was
// installed, and swapping it into place.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/install/install_lock.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"

namespace quell {

// On success the new version is in "game" (with its record) and the one
// before it in "game.prev". A failure leaves "game" as it was and removes
// the staging folder; the message is finished for the user. A package with
// more entries than `limits` allow is refused before anything of it is
// unpacked, one with a longer path when that entry is reached. Takes the
// install root's lock for the whole call.
std::expected<InstallRecord, std::string> unpack_and_install(
    const std::filesystem::path& install_root, const std::filesystem::path& package,
    std::string_view version, std::string_view platform_key, std::string_view archive_sha256,
    const InstallContext& context, const PackageLimits& limits = {});

// The same, for a caller that already holds the install root's lock.
std::expected<InstallRecord, std::string> unpack_and_install(
    const InstallLock& held, const std::filesystem::path& install_root,
    const std::filesystem::path& package, std::string_view version, std::string_view platform_key,
    std::string_view archive_sha256, const InstallContext& context,
    const PackageLimits& limits = {});

// More than any release of the game unpacks to: a package whose entries
// declare more is refused before anything is written.
inline constexpr std::uint64_t MAX_UNPACKED_SIZE = 256ull << 30;

}  // namespace quell
