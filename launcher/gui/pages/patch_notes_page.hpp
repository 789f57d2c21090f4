// The patch notes page's rules apart from painting: how a note line is
// tagged and cleaned, and what the install box shows and allows.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"

namespace quell::gui {

// One note as the list shows it.
struct PatchNote {
  std::string text;
  std::string_view label;  // "NEW", "FIX" or "CHANGE"
  Color color;             // `accent`, `good` or `steel`
  bool operator==(const PatchNote&) const = default;
};

// Tags a manifest note line by how it begins ("new:", "added", "fix:",
// "fixed", ...; any case), cleaning the "new:" and "fix:" forms.
PatchNote tag_note(std::string_view line);

// The text after a four-byte "new:" or "fix:" tag: leading ' ', '-' and ':'
// dropped and the first character upper-cased.
std::string clean_note_text(std::string_view tagged);

// The install box stands beside the list from this page width on.
inline constexpr float INSTALL_BOX_MIN_WIDTH = 900;
bool shows_install_box(float page_width);
// The list card's width: the page's inner width, less the box and its gap
// when the box shows.
float notes_list_width(float page_width);

struct InstallRow {
  std::string_view label;
  std::string value;
  bool operator==(const InstallRow&) const = default;
};
// "Installed", "Latest", "Launcher" and "Platform" with their values.
std::array<InstallRow, 4> install_rows(const FrameSnapshot& snapshot, std::string_view platform);

// Whether VERIFY and CHECK can be pressed: the settings panel's rules.
struct InstallButtons {
  bool verify = false;
  bool check = false;
  bool operator==(const InstallButtons&) const = default;
};
InstallButtons install_buttons(const FrameSnapshot& snapshot);

}  // namespace quell::gui
