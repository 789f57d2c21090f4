// Textures uploaded from RGBA pixels under a name, and released. Pixels are
// 8-bit RGBA with straight (unmultiplied) alpha, rows top first, as picture
// decoders give them. UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quell::gui::ui {

struct Texture {
  std::uint32_t handle = 0;  // the renderer's texture name; 0: none
  int width = 0;
  int height = 0;
  std::string name;
  int levels = 0;  // the mipmaps given with its pixels (TextureOptions::levels)

  explicit operator bool() const { return handle != 0; }
};

struct TextureOptions {
  // Clamped edges and linear mipmaps, for pictures drawn smaller than they
  // are. Filtering is linear either way.
  bool mipmaps = false;
  // With mipmaps: their pixels, made beforehand, level 1 first, each level
  // half the size of the one before (rounded down, at least 1 pixel); the
  // texture samples no further than the last one given. Uploading them is a
  // copy. Without them the renderer makes the mipmaps on the UI thread,
  // which on a software renderer takes several times as long as the upload.
  std::span<const std::vector<std::uint8_t>> levels{};
};

// A side of mipmap `level` (0: the picture): halved per level, rounded
// down, at least 1.
int level_side(int side, std::size_t level);

// Whether `rgba` (and each of the mipmaps `levels`, level 1 first) holds
// the pixels of a `width` x `height` picture that the renderer can take;
// the refusal names the texture `name`.
std::expected<void, std::string> check_pixels(std::string_view name,
                                              std::span<const std::uint8_t> rgba, int width,
                                              int height,
                                              std::span<const std::vector<std::uint8_t>> levels);

class Textures {
 public:
  Textures() = default;
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // Fails on a size that does not match the pixels (or a mipmap's its
  // level) or exceeds the renderer.
  std::expected<Texture, std::string> upload(std::string name, std::span<const std::uint8_t> rgba, int width,
                                             int height, TextureOptions options = {});
  // Storage for a picture of `width` x `height` and `mipmaps` levels below
  // it (linear mipmaps, clamped edges), its pixels copied in afterwards by
  // fill(), a few rows at a time if need be. The storage is `spare`'s, a
  // texture given up, when it has that size and that many mipmaps: then no
  // storage is allocated (which on a software renderer costs more than the
  // copy). `spare` is used up: taken over, or released when it does not fit.
  // Fails on a size the renderer can't take or more mipmaps than the
  // picture has.
  std::expected<Texture, std::string> reserve(Texture& spare, std::string name, int width,
                                              int height, std::size_t mipmaps);
  // Copies `rows` rows of `level` (0: the picture, 1: its first mipmap),
  // from `first_row` on, into the texture: `pixels` are those rows, packed.
  // Rows outside the level are left out.
  void fill(const Texture& texture, std::size_t level, int first_row, int rows,
            const std::uint8_t* pixels) const;
  // Frees the texture; `texture` becomes empty. Releasing twice is harmless.
  void release(Texture& texture);
  std::size_t live() const { return live_; }
  // How many textures were given storage of their own so far.
  std::size_t allocated() const { return allocated_; }

 private:
  std::size_t live_ = 0;
  std::size_t allocated_ = 0;
};

}  // namespace quell::gui::ui
