/*
 * Hands out the bytes of the two embedded pictures and decodes them anew on each request, either
 * into a window icon or into a texture. Failures come back as an empty optional, so the caller can
 * go on without the picture.
 */
#include "launcher/gui/brand.hpp"

#include "launcher/gui/work/images.hpp"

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

std::optional<ui::Icon> window_icon() {
  auto picture = decode_picture(icon_png());
  if (!picture) return std::nullopt;
  // The pixels are moved rather than copied, as the decoded picture ends here.
  return ui::Icon{picture->width, picture->height, std::move(picture->rgba)};
}

std::optional<ui::Texture> load_embedded_texture(ui::Textures& textures, std::string name,
                                                 std::span<const unsigned char> png) {
  const auto picture = decode_picture(png);
  if (!picture) return std::nullopt;
  // Both pictures are drawn far smaller than they are: mipmaps keep them smooth.
  auto texture = textures.upload(std::move(name), picture->rgba, picture->width, picture->height,
                                 ui::TextureOptions{.mipmaps = true, .levels = picture->mipmaps});
  // The reason for a failed upload is dropped; the caller learns only that there is no texture.
  if (!texture) return std::nullopt;
  return *texture;
}

}  // namespace quell::gui
