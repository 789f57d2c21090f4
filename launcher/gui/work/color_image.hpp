// A decoded picture, and what one fetch of a picture gives the window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/work/decode_budget.hpp"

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

}  // namespace quell::gui
