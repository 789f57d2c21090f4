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
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/work/decode_budget.hpp"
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
  // Its mipmaps (mipmaps.hpp), when made beforehand.
  std::vector<std::vector<std::uint8_t>> mipmaps{};
  // The decode budget's hold on these pixels (decode_budget.hpp), given
  // back when the picture is freed: a picture waiting in the inbox for its
  // upload still takes its room there. None for a picture made otherwise.
  std::shared_ptr<const DecodeBudget::Lease> held{};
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
  // Takes the oldest result out; none when the inbox is empty.
  std::optional<FetchedImage> take_oldest();
  // Takes the whole list out, leaving it empty.
  std::vector<FetchedImage> take();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<FetchedImage> items_;
};

// The most picture data (mipmaps included) the window turns into textures
// in one frame; a larger picture still goes, alone in its frame: one
// picture of 1920 x 1920 (20 MB with its mipmaps) a frame, or four of
// 960 x 540. On a software renderer, copying those 20 MB into the storage
// of a texture given up takes the UI thread about 2 ms; new storage for
// them takes far longer (60 to 100 ms on a busy virtual machine).
inline constexpr std::uint64_t UPLOAD_BYTES_PER_FRAME = 8ull << 20;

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

// Starts a frame: moves waiting results into their slots, oldest first (a
// picture becomes a texture named "img:{key}", a failure a Failed slot; a
// replaced Ready slot's texture is released). Before each picture comes
// in, the pictures beyond the budget that were not drawn in the last frame
// are released to make room for it, and one of the same size lends it its
// texture's storage. A picture that arrives after it left the view is
// released at once when the budget has no room for it. The pictures
// uploaded stop once they reach UPLOAD_BYTES_PER_FRAME; the results left
// wait in the inbox for the next frame, which is asked for at once.
// First of all it gives up the waiting fetches of pictures not drawn in the
// last frame: their slots go, and drawn again they are asked for again.
void drain_image_inbox(ImageCache& cache, ui::Textures& textures);
// Whether any slot is still Loading.
bool any_image_loading(const ImageCache& cache);
// Releases every texture of the cache (when the window closes).
void release_images(ImageCache& cache, ui::Textures& textures);

}  // namespace quell::gui
