// Unpacking a verified package into "game.staging", recording what was
// installed, and swapping it into place.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"

namespace quell {

// On success the new version is in "game" (with its record) and the one
// before it in "game.prev". A failure leaves "game" as it was and the
// staging folder behind; the message is finished for the user.
std::expected<InstallRecord, std::string> unpack_and_install(
    const std::filesystem::path& install_root, const std::filesystem::path& package,
    std::string_view version, std::string_view platform_key, std::string_view archive_sha256,
    const InstallContext& context);

}  // namespace quell
