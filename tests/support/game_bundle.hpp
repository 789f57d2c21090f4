// Installed-game fixtures: application bundles and install records written
// straight to the disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quell::test {

// An XML Info.plist naming `executable` as CFBundleExecutable.
std::string info_plist(std::string_view executable);

// Writes "<folder>/<bundle>/Contents/Info.plist" naming `executable` and
// "<folder>/<bundle>/Contents/MacOS/<executable>" holding `script`, mode
// 0755. Returns the executable's path.
std::filesystem::path write_app_bundle(const std::filesystem::path& folder,
                                       std::string_view bundle = "Quellmoor.app",
                                       std::string_view executable = "Quellmoor",
                                       std::string_view script = "#!/bin/sh\nexit 0\n");

// Writes an installed version into `folder` (for example root/"game"): a
// bundle and a ".quell-install.json" of `version` and `digest` with an
// empty file map.
void write_installed_version(const std::filesystem::path& folder, std::string_view version,
                             std::string_view digest = std::string(64, 'a'));

}  // namespace quell::test
