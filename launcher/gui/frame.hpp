// The whole-window frame: the window's background, the navigation rail,
// the top bar with its online badge and window buttons, the resize grips and
// the outline, around the page, the play bar and the overlays it hands off.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/pages/page.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

// What the frame reads of this frame's snapshot of the shared state.
struct FrameSnapshotView {
  const Manifest* manifest = nullptr;
  const WorldStatusMap* worlds = nullptr;
  bool busy = false;
  bool check_done = false;
  bool online = false;
  // The tally of the manifest's worlds with that map, when worked out
  // already; otherwise the frame counts them.
  const WorldTally* worlds_tally = nullptr;
};

// The parts drawn inside the frame by other screens; an empty one draws
// nothing.
struct FrameHandOffs {
  std::function<void(ui::Area& root, Rect page)> page_body;
  std::function<void(ui::Area& root, Rect bar)> play_bar;
  std::function<void(ui::Area& root)> world_picker;
  std::function<void(ui::Area& root)> character_list;
  std::function<void(ui::Area& root)> settings_panel;
};

// The window application's fields that the frame reads and changes.
struct FrameApp {
  Page& page;
  std::optional<std::size_t>& open_article;
  bool& settings_open;
  bool& world_menu_open;
  bool& characters_open;
  bool& sign_in_open;
  bool sign_in_busy;     // a sign-in or create request is in flight
  bool accounts_saved;   // the saved accounts are not empty
  bool selected_member;  // the selected saved account has the member flag
  const ui::Texture* icon;
  const ui::Texture* logo;
  ImageCache& images;
  std::optional<ResizeDrag>& window_frame;
  FrameHandOffs hand_offs;
};

// Draws the whole window for one frame into `root` (which covers it).
void frame_ui(FrameApp& app, ui::Area& root, const FrameSnapshotView& snapshot);

}  // namespace quell::gui
