// The window application's fields that the whole-window frame uses, held by
// a test, with a hand-made snapshot in the pretended states "play",
// "offline" and "downloading".
#pragma once

#include <string>
#include <string_view>

#include "launcher/gui/frame.hpp"
#include "tests/gui/world_states.hpp"

namespace quell::gui::test {

// A release with five worlds and a support address.
inline Manifest demo_manifest() {
  Manifest m;
  m.version = "1.4.2";
  m.support_url = "https://support.example.com/";
  m.platforms["macos-universal"] = {"https://cdn.example.com/q.zip", std::string(64, 'a'),
                                    412'000'000};
  const char* names[] = {"Emberfall", "Stillwater", "Ashgrove", "Gullreach", "Northmere"};
  for (std::uint16_t i = 0; i < 5; ++i) {
    WorldEntry w;
    w.id = static_cast<std::uint16_t>(i + 1);
    w.name = names[i];
    m.worlds.push_back(w);
  }
  return m;
}

struct FrameFixture {
  Page page = Page::Home;
  std::optional<std::size_t> open_article;
  bool settings_open = false, world_menu_open = false, characters_open = false;
  bool sign_in_open = false, sign_in_busy = false, accounts_saved = true, member = false;
  ui::Texture icon, logo;
  ImageCache images;
  std::optional<ResizeDrag> window_frame;
  FrameHandOffs hand_offs;

  Manifest manifest = demo_manifest();
  bool has_manifest = true;
  WorldStatusMap worlds;
  FrameSnapshotView snapshot;

  // The snapshot as the pretended state rewrites it once the check is done.
  void pretend(std::string_view state) {
    const bool offline = state == "offline";
    snapshot.check_done = true;
    snapshot.online = !offline;
    snapshot.busy = state == "downloading";
    const std::uint32_t players[] = {412, 187, 96, 1203, 50};
    worlds.clear();
    for (std::size_t i = 0; i < manifest.worlds.size(); ++i) {
      worlds[manifest.worlds[i].id] =
          offline ? checking() : online(players[i], 2000, 31 + 9 * static_cast<std::uint32_t>(i));
    }
  }

  FrameApp app() {
    return {page,
            open_article,
            settings_open,
            world_menu_open,
            characters_open,
            sign_in_open,
            sign_in_busy,
            accounts_saved,
            member,
            icon ? &icon : nullptr,
            logo ? &logo : nullptr,
            images,
            window_frame,
            hand_offs};
  }

  void draw(ui::Ui& ui) {
    snapshot.manifest = has_manifest ? &manifest : nullptr;
    snapshot.worlds = &worlds;
    FrameApp frame = app();
    ui::Area root(ui, ui.screen());
    frame_ui(frame, root, snapshot);
  }
};

}  // namespace quell::gui::test
