// What differs between macOS and Linux desktops.
#pragma once

#include <filesystem>
#include <string>

namespace quell::platform {

// The command that hands a folder or address to the desktop:
// "open" on macOS, "xdg-open" on Linux.
const char* open_command();

// Removes the download-quarantine attribute from an installed application:
// macOS runs `xattr -dr com.apple.quarantine <path>` to its end with its
// output on the null device, ignoring how it ends; Linux has none.
void strip_quarantine(const std::filesystem::path& path);

// Name of this operating system as shown to the account service.
const char* device_name();

}  // namespace quell::platform
