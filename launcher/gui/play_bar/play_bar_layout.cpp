/*
 * Places the play bar's controls from both ends inward: the button and then the gear from the
 * right edge, the two chips from the left, and the status area in what remains. Later rectangles
 * are measured from earlier ones, so the order of the assignments matters.
 */
#include "launcher/gui/play_bar/play_bar_layout.hpp"

#include <algorithm>

namespace quell::gui {
namespace {

constexpr float kButtonInset = 24;  // from the bar's right edge
constexpr float kButtonHeight = 62;
constexpr float kGearGap = 14;
constexpr float kGearSize = 52;
constexpr float kChipLeft = 20;
constexpr float kChipHeight = 56;
constexpr float kChipGap = 12;
constexpr float kStatusGap = 28;
constexpr float kStatusInset = 14;  // from the bar's top and bottom
constexpr float kStatusMinWidth = 80;

// A fifth of the bar's width, held within limits: a bar 1200 wide gives 240.
float share(float width, float low, float high) {
  return std::clamp(0.2f * width, low, high);
}

}  // namespace

PlayBarLayout play_bar_layout(ui::Rect bar) {
  const float w = bar.width();
  const float cy = bar.center().y;
  PlayBarLayout l;
  const float b = share(w, 220, 270);
  l.button = {{bar.right() - kButtonInset - b, cy - kButtonHeight / 2},
              {bar.right() - kButtonInset, cy + kButtonHeight / 2}};
  const float gear_left = l.button.left() - kGearGap - kGearSize;
  l.gear = ui::Rect::from_size({gear_left, cy - kGearSize / 2}, {kGearSize, kGearSize});
  l.account_chip = ui::Rect::from_size({bar.left() + kChipLeft, cy - kChipHeight / 2},
                                       {share(w, 210, 280), kChipHeight});
  l.world_chip = ui::Rect::from_size({l.account_chip.right() + kChipGap, cy - kChipHeight / 2},
                                     {share(w, 210, 290), kChipHeight});
  l.status = {{l.world_chip.right() + kStatusGap, bar.top() + kStatusInset},
              {gear_left - kStatusGap, bar.bottom() - kStatusInset}};
  // On a narrow bar the status edges can meet or cross. With the button and chips at their low
  // limits the width is w - 818, so the bar must be at least 898 wide.
  l.status_shown = l.status.width() >= kStatusMinWidth;
  return l;
}

}  // namespace quell::gui
