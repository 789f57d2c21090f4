// The launcher's two built-in brand pictures, "icon" (512 × 512) and "logo"
// (1346 × 193): PNG files embedded whole, decoded for the window icon and
// uploaded as textures of the same names.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"

namespace quell::gui {

std::span<const unsigned char> icon_png();
std::span<const unsigned char> logo_png();

// The window icon from the embedded "icon"; none when it does not decode.
std::optional<ui::Icon> window_icon();

// Decodes PNG bytes and uploads them as the texture `name` (linear
// filtering); none when they do not decode or the upload fails.
std::optional<ui::Texture> load_embedded_texture(ui::Textures& textures, std::string name,
                                                 std::span<const unsigned char> png);

}  // namespace quell::gui
