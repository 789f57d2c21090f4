// The patch notes page's rules apart from painting: how a note line is
// tagged and cleaned, and what the install box shows and allows.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/context.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"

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

// The most characters of one note that the list lays out (no real note
// comes near): a longer note is cut, ending in "…".
inline constexpr std::size_t kNoteChars = 2000;
// A manifest line as the list shows it: trimmed, cut to kNoteChars, tagged.
PatchNote shown_note(std::string_view line);

// What the last frame that drew the list did: the notes it drew (those in
// view and a few points around), how many notes it laid out (to measure or
// to draw them; a note that stays in view keeps its layout), and how many
// notes have their height measured for the current width (the others count
// one row each until then).
struct NotesProgress {
  ui::RowRange drawn;
  std::size_t laid_out = 0;
  std::size_t measured = 0;
};
NotesProgress patch_notes_progress(ui::Ui& ui);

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
