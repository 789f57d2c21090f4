// The patch notes page: the release's notes, each with its NEW, FIX or
// CHANGE tag, and on wide windows a box with what is installed and the
// verify and check buttons.
#include "launcher/gui/pages/patch_notes_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/panels/maintenance.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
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
constexpr char32_t kEmptyIcon = Icons::notes;
// The longest tag a line is tested for: "new skills".
constexpr std::size_t kTagChars = 10;
constexpr float kFirstNoteTop = 22;  // below the card's top
// Notes this far above or below the view are drawn too.
constexpr float kViewMargin = 64;
// What a frame measures of a long list at least, and then for as long as
// this lasts.
constexpr std::size_t kMeasureNotes = 4096;
constexpr std::size_t kMeasureChars = 64 * 1024;
constexpr auto kMeasureTime = std::chrono::milliseconds(6);

ui::Id notes_cache_id() {
  return ui::make_id("patch-notes-cache");
}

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
constexpr char32_t kVerifyIcon = Icons::shield_check;
constexpr char32_t kCheckIcon = Icons::refresh;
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

// The notes as the list shows them. Each note's height is measured once for
// a manifest, a wrap width and the fonts (a short one-line note without
// being laid out), not on every frame; a frame tags, cleans, lays out and
// paints only the notes in view (their layouts kept while they stay in
// view), and the others take their place in the card by their measured
// heights. A long list is measured from its top in slices, a few
// milliseconds' worth per frame; until a note is measured it counts as one
// row (what an empty or short note takes).
struct ShownNote {
  std::size_t index = 0;
  PatchNote note;
  ui::TextLayout text;
  float height() const { return std::max(text.size.y, kTextLineHeight); }
};

struct NotesCache {
  std::weak_ptr<const Manifest> of;  // whose notes
  float wrap = -1;
  std::uint64_t generation = 0;  // of the font atlas the heights were measured with
  // tops[i]: how far note i starts below the first note, for every note
  // measured so far and the one after them.
  std::vector<double> tops{0.0};
  std::vector<ShownNote> shown;  // the notes in view on the last frame
  NotesProgress last;

  std::size_t measured() const { return tops.size() - 1; }
};

ui::TextFormat note_format() {
  ui::TextFormat format = text_format(body(15), Palette::muted);
  format.line_height = kTextLineHeight;
  return format;
}

ui::Wrap note_wrap(float list_width) {
  return {.max_width = std::max(list_width - 130, 10.0f), .max_rows = 0};
}

// Whether a line is sure to make one row at `wrap` without laying it out:
// no line break, and even with every character as wide as the widest glyph
// the font has (an icon, one em; twice that is allowed) it fits. A
// character takes at least a byte, and the shown text has at most two
// characters more than its line (an upper-cased first letter may become
// three).
bool one_row(std::string_view line, const ui::TextFormat& format, float wrap) {
  constexpr std::size_t kShownExtra = 2;
  const float widest = 2 * format.font.size + format.letter_spacing;
  return static_cast<float>(line.size() + kShownExtra) * widest <= wrap &&
         line.find('\n') == std::string_view::npos;
}

ShownNote lay_out_note(ui::Fonts& fonts, std::size_t index, std::string_view line,
                       const ui::Wrap& wrap) {
  PatchNote note = shown_note(line);
  ui::TextLayout text = ui::layout_text(fonts, note.text, note_format(), wrap);
  return {index, std::move(note), std::move(text)};
}

// The notes' cache for this frame's manifest, wrap width and fonts; emptied
// when any of them changed.
NotesCache& notes_cache(ui::Ui& ui, const SharedManifest& manifest, float wrap) {
  auto& cache = ui.memory<NotesCache>(notes_cache_id());
  const std::uint64_t generation = ui.fonts().generation();
  if (cache.of.lock() != manifest || cache.wrap != wrap || cache.generation != generation) {
    cache = {};
    cache.of = manifest;
    cache.wrap = wrap;
    cache.generation = generation;
    cache.tops.reserve(manifest->notes.size() + 1);
  }
  return cache;
}

// Measures notes from the first one not yet measured: at least kMeasureNotes
// notes or kMeasureChars bytes of laid-out text (every note of an ordinary
// release on the first frame), then more for as long as kMeasureTime allows.
void measure_more(ui::Fonts& fonts, NotesCache& cache, const std::vector<std::string>& lines,
                  bool whole) {
  const ui::TextFormat format = note_format();
  const ui::Wrap wrap{cache.wrap, 0};
  const auto until = std::chrono::steady_clock::now() + kMeasureTime;
  std::size_t notes = 0, chars = 0;
  while (cache.measured() < lines.size()) {
    const std::string_view line = lines[cache.measured()];
    float height = kTextLineHeight;
    const bool laid = !one_row(line, format, cache.wrap);
    if (laid) {
      const ShownNote note = lay_out_note(fonts, cache.measured(), line, wrap);
      height = note.height();
      chars += note.note.text.size();
      ++cache.last.laid_out;
    }
    cache.tops.push_back(cache.tops.back() + height + 2 * kNoteGap);
    ++notes;
    if (whole || (notes < kMeasureNotes && chars < kMeasureChars)) continue;
    // The clock is read after each note laid out, and after every so many
    // notes measured without.
    if ((laid || notes % 256 == 0) && std::chrono::steady_clock::now() >= until) break;
  }
}

// How far note i starts below the first note: measured, or one row per note
// after the measured ones.
double note_top(const NotesCache& cache, std::size_t i) {
  const std::size_t measured = cache.measured();
  if (i <= measured) return cache.tops[i];
  return cache.tops[measured] +
         static_cast<double>(i - measured) * (kTextLineHeight + 2 * kNoteGap);
}

double list_height(const NotesCache& cache, std::size_t count) {
  if (count == 0) return kEmptyListHeight;
  return note_top(cache, count) + kListPadding;
}

// The first note that reaches below `y` (from the first note's top).
std::size_t first_note_below(const NotesCache& cache, std::size_t count, double y) {
  std::size_t lo = 0, hi = count;  // the answer lies in [lo, hi]
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (note_top(cache, mid + 1) <= y)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The note's layout from the last frame when it was in view, else made now.
ShownNote take_shown(ui::Fonts& fonts, NotesCache& cache, std::vector<ShownNote>& before,
                     std::size_t index, std::string_view line) {
  const auto kept = std::ranges::lower_bound(before, index, {}, &ShownNote::index);
  if (kept != before.end() && kept->index == index) return std::move(*kept);
  ++cache.last.laid_out;
  return lay_out_note(fonts, index, line, {cache.wrap, 0});
}

// Paints the notes in view (and a few points around it). Notes not measured
// yet follow the one before them by their own heights.
void note_rows(ui::Area& area, Rect card, NotesCache& cache,
               const std::vector<std::string>& lines) {
  const ui::Painter p = area.painter();
  const double first_top = double{card.top()} + kFirstNoteTop;
  const Rect clip = area.clip();
  const std::size_t first =
      first_note_below(cache, lines.size(), double{clip.top()} - kViewMargin - first_top);
  std::vector<ShownNote> before = std::move(cache.shown);
  cache.shown.clear();
  double y = first_top + note_top(cache, first);
  std::size_t i = first;
  for (; i < lines.size() && y <= double{clip.bottom()} + kViewMargin; ++i) {
    if (i < cache.measured()) y = first_top + note_top(cache, i);
    ShownNote& n =
        cache.shown.emplace_back(take_shown(area.ui().fonts(), cache, before, i, lines[i]));
    const float top = static_cast<float>(y);
    pill(area, n.note.label, n.note.color, false, card.left() + 22, top);
    if (!n.text.empty()) p.text({card.left() + kTextLeft, top}, n.text);
    const float rule = top + n.height() + kNoteGap;
    p.line({card.left() + 22, rule}, {card.right() - 22, rule}, 1, kNoteRule);
    y += double{n.height()} + 2 * kNoteGap;
  }
  cache.last.drawn = {first, i};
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
  // The tags are tested on the start of the lower-cased line only: its
  // first characters lower-case to the same bytes alone as in the whole.
  const std::string s = ui::to_lower(tarn_shared::utf8_prefix(t, kTagChars));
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
  facts.installed = snapshot.install != nullptr;
  facts.has_manifest = (snapshot.manifest != nullptr);
  facts.platform_build = snapshot.platform_build;
  return {maintenance_enabled(MaintenanceAction::Verify, facts),
          maintenance_enabled(MaintenanceAction::CheckForUpdates, facts)};
}

PatchNote shown_note(std::string_view line) {
  return tag_note(tarn_shared::cut_text(tarn_shared::trim_white_space(line), kNoteChars));
}

NotesProgress patch_notes_progress(ui::Ui& ui) {
  return ui.memory<NotesCache>(notes_cache_id()).last;
}

void patch_notes_body(ui::Area& area, ui::Rect page, App& app, const PatchNotesInput& input,
                      const FrameSnapshot& snapshot) {
  banner(area, page, snapshot);
  const float w = page.width();
  const bool with_box = shows_install_box(w);
  const float list_width = notes_list_width(w);
  const std::vector<std::string>& lines = input.notes;
  // The window's notes are those of the snapshot's manifest, kept from
  // frame to frame; a list handed in otherwise is measured whole for this
  // frame alone.
  const bool kept = snapshot.manifest && &snapshot.manifest->notes == &lines;
  NotesCache own;
  NotesCache& cache =
      kept ? notes_cache(area.ui(), snapshot.manifest, note_wrap(list_width).max_width) : own;
  if (!kept) cache.wrap = note_wrap(list_width).max_width;
  cache.last = {};
  measure_more(area.ui().fonts(), cache, lines, !kept);
  if (cache.measured() < lines.size()) area.ui().request_repaint();
  cache.last.measured = cache.measured();

  const float height = static_cast<float>(list_height(cache, lines.size()));
  const Rect r = area.allocate({w, std::max(height, with_box ? kBoxHeight : 0.0f) + 10});
  const Rect card = Rect::from_size({page.left() + kInset, r.top()}, {list_width, height});
  const ui::Painter p = area.painter();
  p.rect_filled(card, Corners::same(kCardRadius), Palette::placeholder);
  p.rect_stroke(card, Corners::same(kCardRadius), 1, Palette::line);
  if (lines.empty()) {
    empty_state(area, card, kEmptyIcon, "No patch notes", "This release didn't come with any.");
  } else {
    note_rows(area, card, cache, lines);
  }
  if (with_box) install_box(area, app, card, snapshot);
  area.add_space(kBottomSpace);
}

}  // namespace quell::gui
