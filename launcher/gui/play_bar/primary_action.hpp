// The one thing the player can do next, chosen afresh on every frame from
// the snapshot and never stored, and how the play bar's big button shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"

namespace quell::gui {

struct PrimaryAction {
  enum class Kind : std::uint8_t {
    Checking,
    Install,
    Update,
    Downloading,  // fraction: done / total
    Busy,         // label, and a fraction for a stage
    Play,
    Playing,
    SignIn,
    Retry,
    NewLauncher,
    Unavailable,
  };
  Kind kind = Kind::Checking;
  std::string label;              // Busy only
  std::optional<float> fraction;  // Downloading always; Busy for a stage

  bool operator==(const PrimaryAction&) const = default;
};

using ActionKind = PrimaryAction::Kind;

// The first of the ordered rules that holds for this frame's snapshot.
PrimaryAction choose_primary_action(const FrameSnapshot& snapshot);

// How the button shows an action; a hovered download shows "PAUSE".
struct ActionLook {
  std::string label;
  Color label_color;
  std::optional<char32_t> icon;
  bool clickable = false;
  bool primary_face = false;  // the pulsing accent face; else the plain one
  bool spinner = false;
};
ActionLook action_look(const PrimaryAction& action, bool hovered = false);

// The label's size: 36 pt, or 28 pt for a label of 10 bytes or more.
float label_font_size(std::string_view label);

// The tooltip of a clickable action, or none.
std::optional<std::string_view> primary_tooltip(ActionKind kind);

// done / total as a 32-bit float; 0 when the total is 0.
float download_fraction(std::uint64_t done, std::uint64_t total);

// "{}%" with 100 × fraction rounded to a whole number.
std::string percent_text(float fraction);

}  // namespace quell::gui
