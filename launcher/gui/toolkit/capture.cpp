/*
 * Owns an offscreen framebuffer with one colour texture, and copies its contents to the window or
 * into memory. A frame calls bind(), paints, and then uses present() or read(), both of which do
 * nothing useful before a successful bind(). The OpenGL context must be current for these calls,
 * and also for destruction while a framebuffer is held.
 */
#include "launcher/gui/toolkit/capture.hpp"

#include <cstring>

#include "launcher/gui/toolkit/gl.hpp"

namespace quell::gui::ui {

std::uint32_t CapturedFrame::at(int x, int y) const {
  // Outside the frame the result is 0, the same value as a fully transparent black pixel.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  // Red ends up in the top byte: {255, 128, 0, 255} gives 0xFF8000FF.
  return static_cast<std::uint32_t>(rgba[i]) << 24 | static_cast<std::uint32_t>(rgba[i + 1]) << 16 |
         static_cast<std::uint32_t>(rgba[i + 2]) << 8 | rgba[i + 3];
}

OffscreenTarget::~OffscreenTarget() { destroy(); }

void OffscreenTarget::destroy() {
  if (fbo_) {
    GLuint f = fbo_;
    glDeleteFramebuffers(1, &f);
  }
  if (color_) {
    GLuint t = color_;
    glDeleteTextures(1, &t);
  }
  // Zeroed handles make a second call harmless, as when release() is followed by the destructor.
  fbo_ = color_ = 0;
  width_ = height_ = 0;
}

bool OffscreenTarget::bind(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // The framebuffer is reused as long as the size stays the same.
  if (!fbo_ || width != width_ || height != height_) {
    destroy();
    GLuint f = 0, t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // OpenGL's default minifying filter expects mipmaps, which this texture does not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &f);
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    // Stored before the completeness check, so that destroy() can free both objects if it fails.
    fbo_ = f;
    color_ = t;
    width_ = width;
    height_ = height;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      destroy();
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width, height);
  return true;
}

void OffscreenTarget::present(int width, int height) const {
  if (!fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // If the window's size differs from the framebuffer's, the picture is scaled without smoothing.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

CapturedFrame OffscreenTarget::read() const {
  CapturedFrame frame;
  // Without a framebuffer the frame is 0x0 with no pixels, which the PNG writer refuses.
  if (!fbo_) return frame;
  frame.width = width_;
  frame.height = height_;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  // Rows are packed with no padding, matching the buffer size computed above whatever alignment
  // was set before.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  frame.rgba.resize(flipped.size());
  // OpenGL returns the bottom row first, so rows are copied in reverse: with height 3, row 0 comes
  // from row 2.
  for (int y = 0; y < height_; ++y)
    std::memcpy(frame.rgba.data() + static_cast<std::size_t>(y) * row,
                flipped.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
  return frame;
}

}  // namespace quell::gui::ui
