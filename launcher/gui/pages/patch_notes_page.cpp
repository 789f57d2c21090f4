// The patch notes page: the release's notes, each with its NEW, FIX or
// CHANGE tag, and on wide windows a box with what is installed and the
// verify and check buttons.
#include "launcher/gui/pages/patch_notes_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/panels/maintenance.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/gui/work/install_jobs.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

// Banner.
constexpr float kBannerHeight = 128;
constexpr Color kBannerTint{24, 8, 4, 41};
constexpr float kRuleFadeIn = 0.05f;
constexpr float kRuleFadeOut = 0.5f;
constexpr std::string_view kSubtitle = "Every change in the latest release.";

// The list card.
constexpr float kInset = 36;
constexpr float kCardRadius = 12;
constexpr float kTextLeft = 110;
constexpr float kTextLineHeight = 22;
constexpr float kNoteGap = 10;
constexpr float kListPadding = 38;
constexpr float kEmptyListHeight = 160;
constexpr Color kNoteRule{28, 25, 22, 179};
constexpr char32_t kEmptyIcon = 0xEB6E;

// The install box.
constexpr float kBoxGap = 24;
constexpr float kBoxWidth = 280;
constexpr float kBoxHeight = 250;
constexpr float kBoxPadding = 20;
constexpr std::array<float, 4> kBoxRows{48, 76, 104, 132};
constexpr float kValueMaxWidth = 150;
constexpr float kButtonTop = 192;
constexpr Vec2 kButtonSize{115, 38};
constexpr float kCheckLeft = 145;
constexpr char32_t kVerifyIcon = 0xEB22;
constexpr char32_t kCheckIcon = 0xEB13;
constexpr float kBottomSpace = 24;

PatchNote note(std::string text, std::string_view label, Color color) {
  return {std::move(text), label, color};
}
PatchNote new_note(std::string text) {
  return note(std::move(text), "NEW", Palette::accent);
}
PatchNote fix_note(std::string text) {
  return note(std::move(text), "FIX", Palette::good);
}
PatchNote change_note(std::string text) {
  return note(std::move(text), "CHANGE", Palette::steel);
}

void banner(ui::Area& area, ui::Rect page, const FrameSnapshot& snapshot) {
  const float w = page.width();
  const Rect r = area.allocate({w, kBannerHeight});
  paint_vgradient(area, r, kBannerTint, ui::TRANSPARENT);
  const Color glow = Palette::accent.scaled(0.5f);
  const float fade_in = r.left() + kRuleFadeIn * r.width();
  const float fade_out = r.left() + kRuleFadeOut * r.width();
  paint_hgradient(area, {{r.left(), r.bottom() - 1}, {fade_in, r.bottom()}}, ui::TRANSPARENT, glow);
  paint_hgradient(area, {{fade_in, r.bottom() - 1}, {fade_out, r.bottom()}}, glow, ui::TRANSPARENT);
  const Vec2 title = paint_text(area, "PATCH NOTES", display(52), Palette::text, 1, r.left() + 36,
                                r.top() + 28, 500, 2);
  if (snapshot.manifest) {
    pill(area, fmt::format("v{}", row_text(snapshot.manifest->version)), Palette::accent, false,
         r.left() + 36 + title.x + 16, r.top() + 44);
  }
  paint_text(area, kSubtitle, body(15), Palette::subtle, 1, r.left() + 38, r.top() + 84, w, 0);
}

struct LaidNote {
  PatchNote note;
  ui::TextLayout text;
  float height() const { return std::max(text.size.y, kTextLineHeight); }
};

std::vector<LaidNote> lay_out_notes(const ui::Area& area, const std::vector<std::string>& lines,
                                    float list_width) {
  ui::TextFormat format = text_format(body(15), Palette::muted);
  format.line_height = kTextLineHeight;
  const ui::Wrap wrap{.max_width = std::max(list_width - 130, 10.0f), .max_rows = 0};
  std::vector<LaidNote> notes;
  notes.reserve(lines.size());
  for (const std::string& line : lines) {
    PatchNote n = tag_note(line);
    ui::TextLayout text = ui::layout_text(area.ui().fonts(), n.text, format, wrap);
    notes.push_back({std::move(n), std::move(text)});
  }
  return notes;
}

float list_height(const std::vector<LaidNote>& notes) {
  if (notes.empty()) return kEmptyListHeight;
  float h = kListPadding;
  for (const LaidNote& n : notes) h += n.height() + 2 * kNoteGap;
  return h;
}

void note_rows(ui::Area& area, Rect card, const std::vector<LaidNote>& notes) {
  const ui::Painter p = area.painter();
  float y = card.top() + 22;
  for (const LaidNote& n : notes) {
    pill(area, n.note.label, n.note.color, false, card.left() + 22, y);
    if (!n.text.empty()) p.text({card.left() + kTextLeft, y}, n.text);
    y += n.height() + kNoteGap;
    p.line({card.left() + 22, y}, {card.right() - 22, y}, 1, kNoteRule);
    y += kNoteGap;
  }
}

void install_box(ui::Area& area, App& app, Rect card, const FrameSnapshot& snapshot) {
  const Rect box{{card.right() + kBoxGap, card.top()},
                 {card.right() + kBoxGap + kBoxWidth, card.top() + kBoxHeight}};
  const ui::Painter p = area.painter();
  p.rect_filled(box, Corners::same(kCardRadius), Palette::placeholder);
  p.rect_stroke(box, Corners::same(kCardRadius), 1, Palette::line);
  paint_text(area, "YOUR INSTALL", cond(13), Palette::subtle, 0, box.left() + kBoxPadding,
             box.top() + 18, 200, 1.6f);
  const auto rows = install_rows(snapshot, app.platform);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float y = box.top() + kBoxRows[i];
    paint_text(area, rows[i].label, body(14), Palette::subtle, 0, box.left() + kBoxPadding, y, 120,
               0);
    const ui::TextLayout value =
        layout_run(area, rows[i].value, strong(14.5f), Palette::text, 0, kValueMaxWidth, 1);
    if (!value.empty()) p.text({box.right() - kBoxPadding - value.size.x, y}, value);
  }
  const InstallButtons enabled = install_buttons(snapshot);
  const float top = box.top() + kButtonTop;
  const Rect verify = Rect::from_size({box.left() + kBoxPadding, top}, kButtonSize);
  const Rect check = Rect::from_size({box.left() + kCheckLeft, top}, kButtonSize);
  if (action_button(area, verify, ui::make_id("patch-install-box", "verify"), "VERIFY", 13.5f,
                    kVerifyIcon, ButtonStyle::Quiet, enabled.verify)
          .clicked)
    start_verify_job(job_inputs(app));
  if (action_button(area, check, ui::make_id("patch-install-box", "check"), "CHECK", 13.5f,
                    kCheckIcon, ButtonStyle::Quiet, enabled.check)
          .clicked)
    start_check_job(job_inputs(app));
}

}  // namespace

std::string clean_note_text(std::string_view tagged) {
  std::string_view rest = tagged.substr(std::min<std::size_t>(4, tagged.size()));
  const std::size_t start = rest.find_first_not_of(" -:");
  if (start == std::string_view::npos) return {};
  return ui::upper_first(rest.substr(start));
}

PatchNote tag_note(std::string_view line) {
  const std::string_view t = tarn_shared::trim_white_space(line);
  const std::string s = ui::to_lower(t);
  const auto starts = [&](std::string_view prefix) { return s.starts_with(prefix); };
  if (s.size() <= 3) return change_note(std::string(t));
  if (starts("new:")) return new_note(clean_note_text(t));
  if (starts("new skills") || starts("added")) return new_note(std::string(t));
  if (starts("fix:")) return fix_note(clean_note_text(t));
  if (starts("fixed") || starts("bugfix")) return fix_note(std::string(t));
  return change_note(std::string(t));
}

bool shows_install_box(float page_width) {
  return page_width >= INSTALL_BOX_MIN_WIDTH;
}

float notes_list_width(float page_width) {
  const float inner = page_width - 2 * kInset;
  return shows_install_box(page_width) ? inner - kBoxWidth - kBoxGap : inner;
}

std::array<InstallRow, 4> install_rows(const FrameSnapshot& snapshot, std::string_view platform) {
  return {{
      {"Installed", std::string(snapshot.install ? row_text(snapshot.install->version) : "Not installed")},
      {"Latest", std::string(snapshot.manifest ? row_text(snapshot.manifest->version) : "-")},
      {"Launcher", std::string(LAUNCHER_VERSION)},
      {"Platform", std::string(platform)},
  }};
}

InstallButtons install_buttons(const FrameSnapshot& snapshot) {
  MaintenanceFacts facts;
  facts.busy = snapshot.busy;
  facts.installed = snapshot.install.has_value();
  facts.has_manifest = (snapshot.manifest != nullptr);
  facts.platform_build = snapshot.platform_build;
  return {maintenance_enabled(MaintenanceAction::Verify, facts),
          maintenance_enabled(MaintenanceAction::CheckForUpdates, facts)};
}

void patch_notes_body(ui::Area& area, ui::Rect page, App& app, const PatchNotesInput& input,
                      const FrameSnapshot& snapshot) {
  banner(area, page, snapshot);
  const float w = page.width();
  const bool with_box = shows_install_box(w);
  const float list_width = notes_list_width(w);
  const std::vector<LaidNote> notes = lay_out_notes(area, input.notes, list_width);
  const float height = list_height(notes);
  const Rect r = area.allocate({w, std::max(height, with_box ? kBoxHeight : 0.0f) + 10});
  const Rect card = Rect::from_size({page.left() + kInset, r.top()}, {list_width, height});
  const ui::Painter p = area.painter();
  p.rect_filled(card, Corners::same(kCardRadius), Palette::placeholder);
  p.rect_stroke(card, Corners::same(kCardRadius), 1, Palette::line);
  if (notes.empty()) {
    empty_state(area, card, kEmptyIcon, "No patch notes", "This release didn't come with any.");
  } else {
    note_rows(area, card, notes);
  }
  if (with_box) install_box(area, app, card, snapshot);
  area.add_space(kBottomSpace);
}

}  // namespace quell::gui
