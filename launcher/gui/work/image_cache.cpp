#include "launcher/gui/work/image_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

// The slot of a result: a picture is uploaded, into `spare`'s storage when
// it fits (ui::Textures::upload_into).
ImageSlot slot_for(const FetchedImage& image, ui::Textures& textures, ui::Texture& spare) {
  if (!image.picture) {
    textures.release(spare);
    return {ImageSlot::State::Failed, {}};
  }
  const ColorImage& picture = *image.picture;
  auto texture =
      textures.upload_into(spare, fmt::format("img:{}", image.key), picture.rgba, picture.width,
                           picture.height, {.mipmaps = true, .levels = picture.mipmaps});
  if (!texture) {
    log_line(fmt::format("image unavailable: {} ({})", image.key, texture.error()));
    return {ImageSlot::State::Failed, {}};
  }
  return {ImageSlot::State::Ready, std::move(*texture)};
}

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

// A picture that was still loading when it left the view, and has no room:
// uploading it would only make it the next one released.
bool arrives_unseen(const ImageCache& cache, const ImageSlot& slot, const FetchedImage& image) {
  return image.picture && slot.state == ImageSlot::State::Loading &&
         !cache.shown.lately(slot.drawn) &&
         !cache.shown.room_for(texture_bytes(image.picture->width, image.picture->height));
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

// Moves one result into its slot; what its upload copied.
std::uint64_t store(ImageCache& cache, ui::Textures& textures, FetchedImage& image) {
  if (arrives_unseen(cache, cache.slots[image.key], image)) {
    image.picture.reset();
    release(cache, std::move(image.key));
    return 0;
  }
  const ColorImage* picture = image.picture ? &*image.picture : nullptr;
  ui::Texture spare = make_room(cache, textures, image.key, picture);
  const std::uint64_t copied = picture ? texture_bytes(picture->width, picture->height) : 0;
  ImageSlot slot = slot_for(image, textures, spare);
  image.picture.reset();
  ImageSlot& stored = cache.slots[image.key];
  slot.drawn = stored.drawn;
  if (slot.state == ImageSlot::State::Ready)
    cache.shown.hold(image.key, texture_bytes(slot.texture.width, slot.texture.height));
  stored = std::move(slot);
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
  // pixels are freed once it is a texture.
  std::uint64_t uploaded = 0;
  while (uploaded < UPLOAD_BYTES_PER_FRAME) {
    std::optional<FetchedImage> image = cache.inbox->take_oldest();
    if (!image) break;
    uploaded += store(cache, textures, *image);
  }
  release_unseen(cache, textures);
  if (!cache.inbox->empty() && cache.repainter) cache.repainter->request_repaint();
}

bool any_image_loading(const ImageCache& cache) {
  return std::ranges::any_of(cache.slots, [](const auto& entry) {
    return entry.second.state == ImageSlot::State::Loading;
  });
}

void release_images(ImageCache& cache, ui::Textures& textures) {
  (void)cache.inbox->take();  // the waiting pictures' memory goes back at once
  for (auto& [key, slot] : cache.slots) textures.release(slot.texture);
  cache.slots.clear();
  cache.shown.clear();
  cache.released.clear();
}

}  // namespace quell::gui
