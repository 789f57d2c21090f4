/*
 * Checks RGBA pictures against their stated size, then creates, fills and deletes OpenGL textures
 * for them. An upload is validated before a texture is made; then come its sampling, its levels
 * and, if wanted but not given, generated mipmaps. A reservation defines the same storage with
 * null pixels, and fill() copies rows in later. The checks, the storage and the row copies all
 * size their levels by level_side(), so they agree. The counters follow the handles made and
 * deleted, so taking over a spare changes neither.
 */
#include "launcher/gui/toolkit/textures.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "launcher/gui/toolkit/gl.hpp"

namespace quell::gui::ui {
namespace {

// Each side is widened before the product, which in int would overflow at 32768 x 16384 x 4 =
// 2^31. Negative sides would become huge, so the shape is checked first.
std::size_t rgba_bytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// How many mipmaps a picture has below itself, down to 1 x 1.
std::size_t mipmap_count(int width, int height) {
  // Follows the longer side down to 1: 300 x 100 goes 150, 75, 37, 18, 9, 4, 2, 1, which makes 8.
  std::size_t count = 0;
  for (int side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

// A size the renderer takes, with no more mipmaps than the picture has.
std::expected<void, std::string> check_shape(std::string_view name, int width, int height,
                                             std::size_t mipmaps) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (width <= 0 || height <= 0 || width > max_size || height > max_size)
    return std::unexpected(fmt::format("texture {} has an unusable size {}x{}", name, width, height));
  // Past this test the level count is small enough for the shift in level_side() and for the casts
  // to int.
  if (mipmaps > mipmap_count(width, height))
    return std::unexpected(
        fmt::format("texture {}: {} mipmaps for {}x{} pixels", name, mipmaps, width, height));
  return {};
}

// The given mipmaps, when there are any and they are wanted.
std::span<const std::vector<std::uint8_t>> given_levels(const TextureOptions& options) {
  // Levels given while mipmaps are off are not uploaded, though upload() still checks their sizes.
  return options.mipmaps ? options.levels : std::span<const std::vector<std::uint8_t>>{};
}

// Set before the pixels: knowing the filter and the last level, the renderer
// allocates the storage of every level at once, not once for the picture
// and again for its mipmaps. `last_level`: the last mipmap sampled (none:
// the renderer's default).
void set_sampling(bool mipmaps, std::optional<std::size_t> last_level) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  // Without this limit GL expects levels down to 1 x 1, and a texture that has only some of them
  // is incomplete under a mipmap filter.
  if (last_level)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(*last_level));
}

// New storage for the picture and `mipmaps` levels below it in the bound
// texture, each level's pixels from `pixels(level)` (null: left unfilled).
template <typename Pixels>
void define_levels(int width, int height, std::size_t mipmaps, Pixels pixels) {
  // Unpack settings belong to the context, not the texture, so they are set to packed rows here
  // whatever was used before.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The bound is inclusive because level 0 is the picture: 2 mipmaps define 3 levels.
  for (std::size_t level = 0; level <= mipmaps; ++level)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, level_side(width, level),
                 level_side(height, level), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels(level));
}

// Runs `work` with `id` bound, then binds back what was bound before.
template <typename Work>
void with_bound(GLuint id, Work work) {
  GLint last = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  glBindTexture(GL_TEXTURE_2D, id);
  work();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
}

}  // namespace

// The shift rounds down and the maximum keeps thin pictures alive: 300 x 5 at level 3 is 37 x 1,
// as 5 >> 3 is 0.
int level_side(int side, std::size_t level) {
  return std::max(1, side >> level);
}

std::expected<void, std::string> check_pixels(std::string_view name,
                                              std::span<const std::uint8_t> rgba, int width,
                                              int height,
                                              std::span<const std::vector<std::uint8_t>> levels) {
  // Comes first because the byte counts below need positive sides and a bounded number of levels.
  if (auto shape = check_shape(name, width, height, levels.size()); !shape) return shape;
  if (rgba.size() != rgba_bytes(width, height))
    return std::unexpected(fmt::format("texture {}: {} bytes for {}x{} pixels", name, rgba.size(), width, height));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // levels[0] is mipmap 1, hence i + 1: for a 64 x 16 picture levels[1] is 16 x 4 and must hold
    // 256 bytes.
    const int w = level_side(width, i + 1), h = level_side(height, i + 1);
    if (levels[i].size() != rgba_bytes(w, h))
      return std::unexpected(fmt::format("texture {}: {} bytes for mipmap {} of {}x{} pixels", name,
                                         levels[i].size(), i + 1, w, h));
  }
  return {};
}

// Deletes no textures: the holders give theirs back through release().
Textures::~Textures() = default;

std::expected<Texture, std::string> Textures::upload(std::string name,
                                                     std::span<const std::uint8_t> rgba, int width,
                                                     int height, TextureOptions options) {
  if (auto checked = check_pixels(name, rgba, width, height, options.levels); !checked)
    return std::unexpected(std::move(checked.error()));
  const auto levels = given_levels(options);
  GLuint id = 0;
  glGenTextures(1, &id);
  with_bound(id, [&] {
    set_sampling(options.mipmaps,
                 levels.empty() ? std::nullopt : std::optional<std::size_t>(levels.size()));
    define_levels(width, height, levels.size(), [&](std::size_t level) {
      return level == 0 ? rgba.data() : levels[level - 1].data();
    });
    // Generation reads level 0, so it has to follow define_levels().
    if (options.mipmaps && levels.empty()) glGenerateMipmap(GL_TEXTURE_2D);
  });
  ++live_;
  ++allocated_;
  return Texture{id, width, height, std::move(name), static_cast<int>(levels.size())};
}

std::expected<Texture, std::string> Textures::reserve(Texture& spare, std::string name, int width,
                                                      int height, std::size_t mipmaps) {
  if (spare && spare.width == width && spare.height == height &&
      spare.levels == static_cast<int>(mipmaps)) {
    // The exchange empties `spare`, leaving one owner of the handle. The old picture's pixels stay
    // in the storage until fill() overwrites them.
    Texture texture = std::exchange(spare, Texture{});
    texture.name = std::move(name);
    return texture;
  }
  // Happens before the shape check, so `spare` is gone even when the call then fails.
  release(spare);
  if (auto shape = check_shape(name, width, height, mipmaps); !shape)
    return std::unexpected(std::move(shape.error()));
  GLuint id = 0;
  glGenTextures(1, &id);
  with_bound(id, [&] {
    // The limit is passed even when it is 0, so that the mipmap filter finds a picture without
    // mipmaps complete.
    set_sampling(true, mipmaps);
    define_levels(width, height, mipmaps, [](std::size_t) -> const std::uint8_t* { return nullptr; });
  });
  ++live_;
  ++allocated_;
  return Texture{id, width, height, std::move(name), static_cast<int>(mipmaps)};
}

void Textures::fill(const Texture& texture, std::size_t level, int first_row, int rows,
                    const std::uint8_t* pixels) const {
  // Refused requests are dropped silently. The level is tested before level_side() shifts by it.
  if (!texture || level > static_cast<std::size_t>(texture.levels) || first_row < 0) return;
  const int w = level_side(texture.width, level), h = level_side(texture.height, level);
  // On a level 16 rows high, 8 rows from row 12 become 4; a start at or past row 16 leaves none.
  rows = std::min(rows, h - first_row);
  if (rows <= 0) return;
  with_bound(texture.handle, [&] {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are copied at the level's full width, so `pixels` must hold w * rows * 4 bytes for the
    // clamped row count.
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, first_row, w, rows, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
  });
}

void Textures::release(Texture& texture) {
  if (texture.handle) {
    GLuint id = texture.handle;
    glDeleteTextures(1, &id);
    --live_;
  }
  texture = Texture{};
}

}  // namespace quell::gui::ui
