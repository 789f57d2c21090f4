#include "launcher/gui/brand.hpp"

#include <limits>

#include <stb_image.h>

namespace quell::assets {
std::span<const unsigned char> picture_icon();
std::span<const unsigned char> picture_logo();
}  // namespace quell::assets

namespace quell::gui {

std::span<const unsigned char> icon_png() {
  return assets::picture_icon();
}
std::span<const unsigned char> logo_png() {
  return assets::picture_logo();
}

std::optional<RgbaPicture> decode_png(std::span<const unsigned char> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return std::nullopt;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return std::nullopt;
  RgbaPicture out{w, h,
                  std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(pixels);
  return out;
}

std::optional<ui::Icon> window_icon() {
  auto picture = decode_png(icon_png());
  if (!picture) return std::nullopt;
  return ui::Icon{picture->width, picture->height, std::move(picture->rgba)};
}

std::optional<ui::Texture> load_embedded_texture(ui::Textures& textures, std::string name,
                                                 std::span<const unsigned char> png) {
  const auto picture = decode_png(png);
  if (!picture) return std::nullopt;
  // Both pictures are drawn far smaller than they are: mipmaps keep them smooth.
  auto texture = textures.upload(std::move(name), picture->rgba, picture->width, picture->height,
                                 ui::TextureOptions{.mipmaps = true});
  if (!texture) return std::nullopt;
  return *texture;
}

}  // namespace quell::gui
