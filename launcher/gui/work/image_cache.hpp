// The picture cache's slots and inbox: what the window frame turns into
// textures at the start of every frame. The fetches (images.hpp) wait in
// the cache's picture queue for one of its few workers, which push their
// results into the inbox under its lock; only the UI thread touches the
// slots.
//
// Shown pictures are kept within a budget (SHOWN_PICTURES_BYTES): once they
// take more, those not drawn for a while are released, least recently drawn
// first. A released picture's slot is gone; the next time it is drawn it
// shows the loading placeholder while it is read again from the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/work/picture_budget.hpp"
#include "launcher/gui/work/picture_queue.hpp"
#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/shown_pictures.hpp"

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
  ui::Texture texture;      // only when Ready
  std::uint64_t drawn = 0;  // the frame (ShownPictures) it was last drawn in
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
  std::shared_ptr<Repainter> repainter;  // asked by the fetches; may be none
  // One slot per reference key requested, until its picture is released.
  std::unordered_map<std::string, ImageSlot> slots;
  std::shared_ptr<ImageInbox> inbox = std::make_shared<ImageInbox>();
  // The Ready slots' pictures by when they were last drawn.
  ShownPictures shown{SHOWN_PICTURES_BYTES};
  // Keys whose pictures were released: fetched again from the disk.
  std::unordered_set<std::string> released{};
  // The fetches of Loading slots until a worker takes them. Last: it is
  // destroyed first, ending the workers.
  PictureQueue fetches{PICTURE_FETCH_WORKERS};
};

// What a texture of this picture takes, its mipmaps included.
std::uint64_t texture_bytes(int width, int height);

// Starts a frame: moves every waiting result into its slot (a picture
// becomes a texture named "img:{key}", a failure a Failed slot; a replaced
// Ready slot's texture is released), then releases the pictures beyond the
// budget that were not drawn in the last frame. A picture that arrives
// after it left the view is released at once when the budget has no room
// for it.
// First of all it gives up the waiting fetches of pictures not drawn in the
// last frame: their slots go, and drawn again they are asked for again.
void drain_image_inbox(ImageCache& cache, ui::Textures& textures);
// Whether any slot is still Loading.
bool any_image_loading(const ImageCache& cache);
// Releases every texture of the cache (when the window closes).
void release_images(ImageCache& cache, ui::Textures& textures);

}  // namespace quell::gui
