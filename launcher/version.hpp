// The launcher's identity and built-in defaults.
#pragma once

#include <string_view>

namespace quell {

inline constexpr std::string_view LAUNCHER_VERSION = "0.3.0";
inline constexpr std::string_view DEFAULT_PLATFORM = "macos-universal";
inline constexpr std::string_view DEFAULT_MANIFEST_URL =
    "https://updates.quellmoor.example/launcher/manifest.json";
// Spells out the number of LAUNCHER_VERSION again, so a new version has to be entered in both
// places.
inline constexpr std::string_view USER_AGENT = "QuellMoorLauncher/0.3.0";

// The default size must not fall below the minimum: 1280 against 980, 760 against 620.
inline constexpr float DEFAULT_WINDOW_WIDTH = 1280;
inline constexpr float DEFAULT_WINDOW_HEIGHT = 760;
inline constexpr float MIN_WINDOW_WIDTH = 980;
inline constexpr float MIN_WINDOW_HEIGHT = 620;

}  // namespace quell
