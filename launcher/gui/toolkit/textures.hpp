// Textures uploaded from RGBA pixels under a name, and released. Pixels are
// 8-bit RGBA with straight (unmultiplied) alpha, rows top first, as picture
// decoders give them. UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quell::gui::ui {

struct Texture {
  std::uint32_t handle = 0;  // the renderer's texture name; 0: none
  int width = 0;
  int height = 0;
  std::string name;

  explicit operator bool() const { return handle != 0; }
};

struct TextureOptions {
  // Clamped edges and linear mipmaps, for pictures drawn smaller than they
  // are. Filtering is linear either way.
  bool mipmaps = false;
};

class Textures {
 public:
  Textures() = default;
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // Fails on a size that does not match the pixels or exceeds the renderer.
  std::expected<Texture, std::string> upload(std::string name, std::span<const std::uint8_t> rgba, int width,
                                             int height, TextureOptions options = {});
  // Frees the texture; `texture` becomes empty. Releasing twice is harmless.
  void release(Texture& texture);
  std::size_t live() const { return live_; }

 private:
  std::size_t live_ = 0;
};

}  // namespace quell::gui::ui
