// Checking the installed files against the install record, and repairing a
// damaged installation from the kept package or a new download.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/install/progress.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// The relative paths of the recorded files that are missing, unreadable or
// changed, in the record's order; or a finished message. It runs under the
// install root's lock, so a change of version by another launcher is never
// taken for damage: while one is under way the check is refused.
std::expected<std::vector<std::string>, std::string> verify_installed(
    const std::filesystem::path& install_root, const InstallContext& context);

// A fetched manifest with the location it was read from.
struct ManifestAt {
  Manifest manifest;
  std::string location;
};

// Verifies, and reinstalls when anything is damaged: from the package kept
// in "downloads" when it matches the record (no network), else by
// downloading the release anew when a manifest is given. The result is the
// message for the user. The install root's lock is held throughout.
std::expected<std::string, std::string> repair(const std::filesystem::path& install_root,
                                               const std::optional<ManifestAt>& release,
                                               std::string_view platform_key,
                                               const InstallContext& context);

}  // namespace quell
