#include "launcher/gui/work/image_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

ImageSlot slot_for(const FetchedImage& image, ui::Textures& textures) {
  if (!image.picture) return {ImageSlot::State::Failed, {}};
  const ColorImage& picture = *image.picture;
  auto texture = textures.upload(fmt::format("img:{}", image.key), picture.rgba, picture.width,
                                 picture.height, {.mipmaps = true});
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

}  // namespace

void ImageInbox::push(FetchedImage image) {
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(image));
}

std::vector<FetchedImage> ImageInbox::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(items_, {});
}

std::uint64_t texture_bytes(int width, int height) {
  const std::uint64_t base =
      std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4;
  return base + base / 3;  // the mipmaps take a third more
}

void drain_image_inbox(ImageCache& cache, ui::Textures& textures) {
  cache.shown.next_frame();
  drop_unwanted_fetches(cache);
  // One picture after the other: each one's pixels are freed once it is a
  // texture, and room is made before the next.
  for (FetchedImage& image : cache.inbox->take()) {
    ImageSlot& stored = cache.slots[image.key];
    if (arrives_unseen(cache, stored, image)) {
      image.picture.reset();
      release(cache, std::move(image.key));
      continue;
    }
    ImageSlot slot = slot_for(image, textures);
    image.picture.reset();
    slot.drawn = stored.drawn;
    if (stored.state == ImageSlot::State::Ready) {
      textures.release(stored.texture);
      cache.shown.forget(image.key);
    }
    if (slot.state == ImageSlot::State::Ready)
      cache.shown.hold(image.key, texture_bytes(slot.texture.width, slot.texture.height));
    stored = std::move(slot);
    release_unseen(cache, textures);
  }
  release_unseen(cache, textures);
}

bool any_image_loading(const ImageCache& cache) {
  return std::ranges::any_of(cache.slots, [](const auto& entry) {
    return entry.second.state == ImageSlot::State::Loading;
  });
}

void release_images(ImageCache& cache, ui::Textures& textures) {
  for (auto& [key, slot] : cache.slots) textures.release(slot.texture);
  cache.slots.clear();
  cache.shown.clear();
  cache.released.clear();
}

}  // namespace quell::gui
