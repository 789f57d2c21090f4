// The update of the installed game to a release: check, download, verify,
// unpack, swap and prune, in one place.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/install/install_lock.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// One step of the back-off between download attempts. The default sleeps;
// tests pass one that returns at once (and may set the cancel flag).
using WaitStep = std::function<void(std::chrono::milliseconds)>;

// Brings the platform's package of the release into "downloads" of the
// install root (downloaded, copied from a local path, or the one already
// there), checks it and installs it. `location` is where the manifest was
// read from; relative package URLs are resolved against it. Unless `force`
// is set an installation that is already current is left alone and its
// record returned. The error is a finished message; nothing is half
// installed.
std::expected<InstallRecord, std::string> update_game(const std::filesystem::path& install_root,
                                                      const Manifest& manifest,
                                                      std::string_view location,
                                                      std::string_view platform_key, bool force,
                                                      const InstallContext& context,
                                                      const WaitStep& wait_step = {});

// The same, for a caller that already holds the install root's lock
// (`update_game` above takes it for the whole call).
std::expected<InstallRecord, std::string> update_game(
    const InstallLock& held, const std::filesystem::path& install_root, const Manifest& manifest,
    std::string_view location, std::string_view platform_key, bool force,
    const InstallContext& context, const WaitStep& wait_step = {});

}  // namespace quell
