// The picture cache's slots and inbox: what the window frame turns into
// textures at the start of every frame. Fetch threads (images.hpp) push
// their results into the inbox under its lock; only the UI thread touches
// the slots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/toolkit/textures.hpp"

namespace quell::gui {

// A decoded picture: 8-bit RGBA, not premultiplied, rows top first.
struct ColorImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The result of one fetch; no picture when it failed.
struct FetchedImage {
  std::string key;
  std::optional<ColorImage> picture;
};

struct ImageSlot {
  enum class State { Loading, Ready, Failed };
  State state = State::Loading;
  ui::Texture texture;  // only when Ready
};

class ImageInbox {
 public:
  void push(FetchedImage image);
  // Takes the whole list out, leaving it empty.
  std::vector<FetchedImage> take();

 private:
  std::mutex mutex_;
  std::vector<FetchedImage> items_;
};

struct ImageCache {
  std::string base;                      // the manifest source, for relative references
  std::filesystem::path cache_folder;    // where downloaded pictures are kept
  std::shared_ptr<Repainter> repainter;  // asked by the fetch threads; may be none
  // One slot per reference key ever requested; never evicted.
  std::unordered_map<std::string, ImageSlot> slots;
  std::shared_ptr<ImageInbox> inbox = std::make_shared<ImageInbox>();
};

// Moves every waiting result into its slot: a picture becomes a texture
// named "img:{key}", a failure a Failed slot. A replaced Ready slot's
// texture is released.
void drain_image_inbox(ImageCache& cache, ui::Textures& textures);
// Whether any slot is still Loading.
bool any_image_loading(const ImageCache& cache);
// Releases every texture of the cache (when the window closes).
void release_images(ImageCache& cache, ui::Textures& textures);

}  // namespace quell::gui
