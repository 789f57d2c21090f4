// The launcher's two built-in brand pictures, "icon" (512 × 512) and "logo"
// (1346 × 193): PNG files embedded whole, decoded for the window icon and
// uploaded as textures of the same names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"

namespace quell::gui {

std::span<const unsigned char> icon_png();
std::span<const unsigned char> logo_png();

// A decoded picture: 8-bit RGBA, straight alpha, rows top first.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes PNG bytes; none when they do not decode.
std::optional<RgbaPicture> decode_png(std::span<const unsigned char> bytes);

// The window icon from the embedded "icon"; none when it does not decode.
std::optional<ui::Icon> window_icon();

// Decodes PNG bytes and uploads them as the texture `name` (linear
// filtering); none when they do not decode or the upload fails.
std::optional<ui::Texture> load_embedded_texture(ui::Textures& textures, std::string name,
                                                 std::span<const unsigned char> png);

}  // namespace quell::gui
