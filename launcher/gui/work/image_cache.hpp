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

#include <chrono>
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
#include "launcher/gui/work/color_image.hpp"
#include "launcher/gui/work/picture_budget.hpp"
#include "launcher/gui/work/picture_queue.hpp"
#include "launcher/gui/work/picture_upload.hpp"
#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/shown_pictures.hpp"

namespace quell::gui {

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

// Pictures go into their textures a slice of rows at a time
// (picture_upload.hpp), one picture after the other. A frame copies slices
// until it has copied UPLOAD_BYTES_PER_FRAME or spent the cache's
// upload_time (UPLOAD_TIME_PER_FRAME), and at least one slice. On a
// software renderer, copying 8 MB into the storage of a texture given up
// takes the UI thread about 2 ms; into new storage, whose pages the system
// then hands out one by one, it takes ten times as long on a busy virtual
// machine: the time keeps those frames short, and a 1920 x 1920 picture
// (20 MB with its mipmaps) comes in over a few frames.
inline constexpr std::uint64_t UPLOAD_BYTES_PER_FRAME = 8ull << 20;
inline constexpr std::uint64_t UPLOAD_SLICE_BYTES = 512ull << 10;
inline constexpr std::chrono::microseconds UPLOAD_TIME_PER_FRAME{2000};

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
  // The picture being copied into its texture; its slot stays Loading
  // until the last row is in.
  std::optional<PictureUpload> uploading{};
  std::chrono::nanoseconds upload_time = UPLOAD_TIME_PER_FRAME;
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
// released at once when the budget has no room for it, and so is one that
// leaves the view, with no room for it, while it is being copied. A frame
// copies pictures in slices up to its share (UPLOAD_BYTES_PER_FRAME,
// upload_time); what is left waits for the next frame, which is asked for
// at once.
// First of all it gives up the waiting fetches of pictures not drawn in the
// last frame: their slots go, and drawn again they are asked for again.
void drain_image_inbox(ImageCache& cache, ui::Textures& textures);
// Whether any slot is still Loading.
bool any_image_loading(const ImageCache& cache);
// Releases every texture of the cache (when the window closes).
void release_images(ImageCache& cache, ui::Textures& textures);

}  // namespace quell::gui
