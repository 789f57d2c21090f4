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

}  // namespace

void ImageInbox::push(FetchedImage image) {
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(image));
}

std::vector<FetchedImage> ImageInbox::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(items_, {});
}

void drain_image_inbox(ImageCache& cache, ui::Textures& textures) {
  for (FetchedImage& image : cache.inbox->take()) {
    ImageSlot slot = slot_for(image, textures);
    ImageSlot& stored = cache.slots[std::move(image.key)];
    if (stored.state == ImageSlot::State::Ready) textures.release(stored.texture);
    stored = std::move(slot);
  }
}

bool any_image_loading(const ImageCache& cache) {
  return std::ranges::any_of(cache.slots, [](const auto& entry) {
    return entry.second.state == ImageSlot::State::Loading;
  });
}

void release_images(ImageCache& cache, ui::Textures& textures) {
  for (auto& [key, slot] : cache.slots) textures.release(slot.texture);
  cache.slots.clear();
}

}  // namespace quell::gui
