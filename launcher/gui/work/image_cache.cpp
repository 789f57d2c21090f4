#include "launcher/gui/work/image_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

// The slot is removed and the key remembered: drawn again, its picture is
// read again from the disk.
void release(ImageCache& cache, std::string key) {
  cache.slots.erase(key);
  cache.released.insert(std::move(key));
}

// Releases the pictures beyond the budget that were not drawn lately.
void release_unseen(ImageCache& cache, ui::Textures& textures) {
  for (std::string& key : cache.shown.over_budget()) {
    const auto it = cache.slots.find(key);
    if (it == cache.slots.end()) continue;
    textures.release(it->second.texture);
    release(cache, std::move(key));
  }
}

// A picture whose slot left the view, with no room for it: uploading it
// (or the rest of it) would only make it the next one released.
bool unseen_without_room(const ImageCache& cache, const ImageSlot& slot,
                         const ColorImage& picture) {
  return !cache.shown.lately(slot.drawn) &&
         !cache.shown.room_for(texture_bytes(picture.width, picture.height));
}

// A picture that was still loading when it left the view, and has no room.
bool arrives_unseen(const ImageCache& cache, const ImageSlot& slot, const FetchedImage& image) {
  return image.picture && slot.state == ImageSlot::State::Loading &&
         unseen_without_room(cache, slot, *image.picture);
}

// Gives up the fetches still waiting for pictures that left the view: not
// drawn in the last frame. Their slots go, so that drawn again they are
// asked for again.
void drop_unwanted_fetches(ImageCache& cache) {
  const auto drawn = [&cache](const std::string& key) -> std::optional<std::uint64_t> {
    const auto it = cache.slots.find(key);
    if (it == cache.slots.end() || !cache.shown.lately(it->second.drawn)) return std::nullopt;
    return it->second.drawn;
  };
  for (const std::string& key : cache.fetches.drop_unwanted(drawn)) cache.slots.erase(key);
}

// Before a result comes in under `key`: gives up the texture it replaces,
// and the pictures not drawn lately that the budget needs room from for
// `picture`. One of those textures of the picture's size is kept for the
// picture to take over, so that no new storage is allocated for it.
ui::Texture make_room(ImageCache& cache, ui::Textures& textures, const std::string& key,
                      const ColorImage* picture) {
  std::vector<ui::Texture> given_up;
  if (ImageSlot& replaced = cache.slots[key]; replaced.state == ImageSlot::State::Ready) {
    given_up.push_back(std::exchange(replaced.texture, {}));
    cache.shown.forget(key);
  }
  const std::uint64_t incoming = picture ? texture_bytes(picture->width, picture->height) : 0;
  for (std::string& other : cache.shown.over_budget(incoming)) {
    const auto it = cache.slots.find(other);
    if (it == cache.slots.end()) continue;
    given_up.push_back(std::exchange(it->second.texture, {}));
    release(cache, std::move(other));
  }
  ui::Texture spare;
  for (ui::Texture& texture : given_up) {
    if (!spare && picture && texture.width == picture->width && texture.height == picture->height)
      spare = std::move(texture);
    else
      textures.release(texture);
  }
  return spare;
}

// Sets the slot of `key` (created when it is missing), keeping when it was
// last drawn.
void settle(ImageCache& cache, const std::string& key, ImageSlot slot) {
  ImageSlot& stored = cache.slots[key];
  slot.drawn = stored.drawn;
  if (slot.state == ImageSlot::State::Ready)
    cache.shown.hold(key, texture_bytes(slot.texture.width, slot.texture.height));
  stored = std::move(slot);
}

void fail(ImageCache& cache, const std::string& key, const std::string& why) {
  log_line(fmt::format("image unavailable: {} ({})", key, why));
  settle(cache, key, {ImageSlot::State::Failed, {}});
}

// Takes the oldest result out of the inbox. A failure, or a picture that
// arrives unseen, settles at once; a picture gets room and the storage of
// its texture, and becomes the upload under way. False when the inbox is
// empty.
bool take_next(ImageCache& cache, ui::Textures& textures) {
  std::optional<FetchedImage> image = cache.inbox->take_oldest();
  if (!image) return false;
  if (arrives_unseen(cache, cache.slots[image->key], *image)) {
    release(cache, std::move(image->key));
    return true;
  }
  ui::Texture spare = make_room(cache, textures, image->key,
                                image->picture ? &*image->picture : nullptr);
  if (!image->picture) {
    settle(cache, image->key, {ImageSlot::State::Failed, {}});
    return true;
  }
  ColorImage& picture = *image->picture;
  const std::string name = fmt::format("img:{}", image->key);
  if (auto usable = ui::check_pixels(name, picture.rgba, picture.width, picture.height,
                                     picture.mipmaps);
      !usable) {
    textures.release(spare);
    fail(cache, image->key, usable.error());
    return true;
  }
  cache.slots[image->key].state = ImageSlot::State::Loading;  // until its last row is in
  auto texture = textures.reserve(spare, name, picture.width, picture.height,
                                  picture.mipmaps.size());
  if (!texture) {
    fail(cache, image->key, texture.error());
    return true;
  }
  cache.uploading = PictureUpload{std::move(image->key), std::move(picture), std::move(*texture)};
  return true;
}

// Copies the next slice of the upload under way; once its last row is in,
// its slot is Ready and its pixels are freed. An upload whose picture left
// the view, with no room for it, is given up (its storage released, its
// slot gone), as a picture arriving unseen is. What it copied.
std::uint64_t copy_slice(ImageCache& cache, ui::Textures& textures) {
  PictureUpload& upload = *cache.uploading;
  const auto it = cache.slots.find(upload.key);
  if (it == cache.slots.end() || unseen_without_room(cache, it->second, upload.picture)) {
    textures.release(upload.texture);
    std::string key = std::move(upload.key);
    cache.uploading.reset();
    if (it != cache.slots.end()) release(cache, std::move(key));
    return 0;
  }
  const std::uint64_t copied = upload.copy_next(textures, UPLOAD_SLICE_BYTES);
  if (upload.done()) {
    settle(cache, upload.key, {ImageSlot::State::Ready, std::move(upload.texture)});
    cache.uploading.reset();
  }
  return copied;
}

}  // namespace

void ImageInbox::push(FetchedImage image) {
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(image));
}

std::optional<FetchedImage> ImageInbox::take_oldest() {
  const std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  FetchedImage oldest = std::move(items_.front());
  items_.pop_front();
  return oldest;
}

std::vector<FetchedImage> ImageInbox::take() {
  const std::lock_guard lock(mutex_);
  std::vector<FetchedImage> all(std::make_move_iterator(items_.begin()),
                                std::make_move_iterator(items_.end()));
  items_.clear();
  return all;
}

bool ImageInbox::empty() const {
  const std::lock_guard lock(mutex_);
  return items_.empty();
}

std::uint64_t texture_bytes(int width, int height) {
  const std::uint64_t base =
      std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4;
  return base + base / 3;  // the mipmaps take a third more
}

void drain_image_inbox(ImageCache& cache, ui::Textures& textures) {
  cache.shown.next_frame();
  drop_unwanted_fetches(cache);
  // One picture after the other: room is made before each, and each one's
  // pixels are freed once it is a texture. At least one slice goes each
  // frame, so that every upload ends.
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t copied = 0;
  while (copied < UPLOAD_BYTES_PER_FRAME &&
         (copied == 0 || std::chrono::steady_clock::now() - start < cache.upload_time)) {
    if (!cache.uploading && !take_next(cache, textures)) break;
    if (cache.uploading) copied += copy_slice(cache, textures);
  }
  release_unseen(cache, textures);
  if ((cache.uploading || !cache.inbox->empty()) && cache.repainter)
    cache.repainter->request_repaint();
}

bool any_image_loading(const ImageCache& cache) {
  return std::ranges::any_of(cache.slots, [](const auto& entry) {
    return entry.second.state == ImageSlot::State::Loading;
  });
}

void release_images(ImageCache& cache, ui::Textures& textures) {
  (void)cache.inbox->take();  // the waiting pictures' memory goes back at once
  if (cache.uploading) textures.release(cache.uploading->texture);
  cache.uploading.reset();
  for (auto& [key, slot] : cache.slots) textures.release(slot.texture);
  cache.slots.clear();
  cache.shown.clear();
  cache.released.clear();
}

}  // namespace quell::gui
