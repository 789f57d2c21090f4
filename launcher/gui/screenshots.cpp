/*
 * Decides when a window is ready to be captured and turns the captured frame into a PNG file.
 * save_screenshot runs the whole path: it copies the pixels, converts them to straight alpha and
 * calls write_png_file, which checks the name, encodes in memory and then replaces the file.
 * Failures travel back as text in std::expected and are printed in save_screenshot alone. The
 * shared flag is set after success and failure alike, so a run waiting on it is not left hanging.
 */
#include "launcher/gui/screenshots.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <stb_image_write.h>

#include "launcher/file_io.hpp"
#include "launcher/json_record.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t SETTLED_FRAMES = 13;
constexpr auto SETTLED_TIME = 1500ms;
constexpr auto GIVE_UP_TIME = 12s;

// Only PNG keeps the alpha channel; JPEG (and anything else) is refused.
std::expected<void, std::string> check_format(const fs::path& path) {
  const std::string ext = tarn_shared::ascii_lower(path.extension().string());
  if (ext == ".png") return {};
  // A file called just ".png" also ends up here, since std::filesystem treats a leading dot as
  // part of the stem.
  if (ext.empty())
    return std::unexpected(fmt::format("{} has no file extension; use a .png file", path.string()));
  if (ext == ".jpg" || ext == ".jpeg")
    return std::unexpected(fmt::format(
        "{} names a JPEG file, which has no alpha channel; use a .png file", path.string()));
  return std::unexpected(
      fmt::format("{} names an unsupported picture format; use a .png file", path.string()));
}

std::expected<std::string, std::string> encode_png(std::span<const std::uint8_t> rgba, int width,
                                                   int height) {
  // The encoder is given a bare pointer and would read past the end of a short buffer, so the size
  // must match exactly: 1280x720 needs 3,686,400 bytes. The sign tests come first because a
  // negative int would turn into a huge size_t.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::unexpected(fmt::format("the captured frame is unusable ({}x{}, {} bytes)", width,
                                       height, rgba.size()));
  std::string bytes;
  const int ok = stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        // Appending keeps the result right however many pieces the encoder delivers.
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
      },
      &bytes, width, height, 4, rgba.data(), width * 4);
  if (!ok) return std::unexpected(std::string("the PNG encoder failed"));
  return bytes;
}

}  // namespace

bool capture_due(bool check_done, bool pictures_loading, std::uint32_t frames,
                 ShotClock::duration since_creation) {
  // Tested before everything else, so a check or a picture that never finishes still ends in a
  // capture.
  if (since_creation > GIVE_UP_TIME) return true;
  return check_done && !pictures_loading && frames >= SETTLED_FRAMES &&
         since_creation > SETTLED_TIME;
}

void unpremultiply(std::span<std::uint8_t> rgba) {
  // The i + 3 bound leaves an incomplete last pixel untouched.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero, and alpha 255 would change nothing.
    if (a == 0 || a == 255) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      // Adding 0.5 makes the cast round: 64 at alpha 128 gives 127.5 + 0.5, so 128. A channel
      // larger than its alpha would pass 255 and not fit the byte, hence the cap on the next line.
      const double c = rgba[i + k] * 255.0 / a + 0.5;
      rgba[i + k] = static_cast<std::uint8_t>(std::min(c, 255.0));
    }
  }
}

std::expected<void, std::string> write_png_file(const std::string& path,
                                                std::span<const std::uint8_t> rgba, int width,
                                                int height) {
  // Checked first, so a wrong extension costs no encoding and leaves the disk alone.
  if (auto format = check_format(path); !format) return format;
  auto png = encode_png(rgba, width, height);
  if (!png) return std::unexpected(png.error());
  // Whole or not at all; a picture the player asked for, so readable as
  // any file they make.
  auto saved = replace_file(path, *png, 0666);
  if (!saved) return std::unexpected(fmt::format("{}: {}", path, saved.error()));
  return {};
}

void save_screenshot(const std::string& path, const std::shared_ptr<std::atomic<bool>>& saved,
                     const std::shared_ptr<Repainter>& repainter, const ui::CapturedFrame& frame) {
  std::vector<std::uint8_t> straight = frame.rgba;
  unpremultiply(straight);
  if (auto written = write_png_file(path, straight, frame.width, frame.height)) {
    std::cout << fmt::format("screenshot: {} ({}x{})", path, frame.width, frame.height)
              << std::endl;
  } else {
    std::cerr << fmt::format("screenshot failed: {}", json::printable_text(written.error()))
              << std::endl;
  }
  // The flag must be set before the repaint is requested; the other way round, the update could
  // run too early and still see false.
  saved->store(true);
  if (repainter) repainter->request_repaint();
}

}  // namespace quell::gui
