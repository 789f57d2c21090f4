#include "launcher/gui/toolkit/textures.hpp"

#include <fmt/format.h>

#include "launcher/gui/toolkit/gl.hpp"

namespace quell::gui::ui {

Textures::~Textures() = default;

std::expected<Texture, std::string> Textures::upload(std::string name, std::span<const std::uint8_t> rgba, int width,
                                                     int height, TextureOptions options) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (width <= 0 || height <= 0 || width > max_size || height > max_size)
    return std::unexpected(fmt::format("texture {} has an unusable size {}x{}", name, width, height));
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::unexpected(fmt::format("texture {}: {} bytes for {}x{} pixels", name, rgba.size(), width, height));

  GLint last = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (options.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
  ++live_;
  return Texture{id, width, height, std::move(name)};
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
