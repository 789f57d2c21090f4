// Frames of a window that draws a list of pictures from a cache, as a
// page does: the inbox is drained, then each picture is asked for.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "launcher/gui/work/images.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {

using PictureStates = std::map<std::string, ImageSlot::State>;

// One frame drawing `keys`: their states in it.
inline PictureStates picture_frame(Scene& scene, ImageCache& cache,
                                   const std::vector<std::string>& keys) {
  PictureStates states;
  scene.frame([&](ui::Ui& ui) {
    drain_image_inbox(cache, ui.textures());
    for (const auto& k : keys) states[k] = image_get_or_fetch(cache, k).state;
  });
  return states;
}

// Frames of `keys` until `done` holds of their states, for 10 s at most;
// whether it did.
template <class Done>
bool frames_until(Scene& scene, ImageCache& cache, const std::vector<std::string>& keys,
                  Done done) {
  using namespace std::chrono_literals;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    if (done(picture_frame(scene, cache, keys))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Frames of `keys` until all of them are shown, for 10 s at most; whether
// they were.
inline bool show_pictures(Scene& scene, ImageCache& cache, const std::vector<std::string>& keys) {
  return frames_until(scene, cache, keys, [](const PictureStates& states) {
    return std::ranges::all_of(states,
                               [](const auto& s) { return s.second == ImageSlot::State::Ready; });
  });
}

}  // namespace quell::gui::test
