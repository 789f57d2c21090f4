// The painting layers, bottom to top. Everything painted on a layer lies
// above everything of the layers before it, whatever the order of the calls;
// hover follows the same order.
#pragma once

#include <cstdint>

struct ImDrawList;

namespace quell::gui::ui {

enum class Layer : std::uint8_t {
  Background,  // the window's own ground
  Page,        // pages and the window frame
  Overlay,     // floating panels (world picker, character list)
  Modal,       // modal dialogs and their backdrop
  TopMost,     // the window outline and other marks above everything
  Tooltip,     // tooltips
};
inline constexpr int LAYER_COUNT = 6;

// The frame's draw list split into one channel per layer (owned by the
// window shell; screens reach it through their Painter).
class Canvas {
 public:
  virtual ~Canvas() = default;
  // The draw list, switched to `layer`'s channel.
  virtual ImDrawList* select(Layer layer) = 0;
};

}  // namespace quell::gui::ui
