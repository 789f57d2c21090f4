/*
 * Draws the bar along the window's bottom and passes its clicks on to the play flow. The snapshot
 * decides the primary action, and that one value sets the button's look, its progress, what a
 * click starts and the status text, so they agree within a frame. Each control follows the same
 * pattern: it takes its response for a fixed id, eases a hover amount from 0 to 1, paints from
 * that amount and handles the click last. Moving parts are computed from the toolkit's clock, and
 * the pulse and the spinner ask for the next repaint themselves.
 */
#include "launcher/gui/play_bar/play_bar.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/chrome/world_title.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/play_bar/play_flow.hpp"
#include "launcher/gui/play_bar/status_texts.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/gui/work/world_facts.hpp"

namespace quell::gui {
namespace {

using namespace std::chrono_literals;

// Bar.
constexpr float kBarRadius = 10;
constexpr Color kBarTint{33, 11, 5, 56};
// Primary button.
constexpr float kFaceRadius = 8;
constexpr float kButtonHoverSeconds = 0.15f;
constexpr Color kHotBorder = rgb(255, 170, 120);
constexpr Color kSheenTop{34, 34, 34, 34};
constexpr Color kSheenMid{6, 6, 6, 6};
constexpr Color kSheenBottom{0, 0, 0, 46};
constexpr Color kPlainFace = rgb(28, 25, 22);
constexpr Color kFillSheenTop{26, 26, 26, 26};
constexpr Color kFillSheenBottom{0, 0, 0, 40};
constexpr float kSpinnerRoom = 26;
// These are the longest waits before the next frame while something moves: 40 ms is 25 frames a
// second, 30 ms about 33.
constexpr auto kPulseRepaint = 40ms;
constexpr auto kSpinnerRepaint = 30ms;
// Gear and chips.
constexpr float kChipSeconds = 0.14f;
constexpr Color kRestFill = rgb(31, 28, 25);
constexpr Color kHotFill = rgb(44, 39, 34);
constexpr float kChipRadius = 8;
constexpr char32_t kGearIcon = Icons::gear;
constexpr char32_t kChevron = Icons::chevron_right;
constexpr char32_t kUserIcon = Icons::user;
constexpr char32_t kStarIcon = Icons::crown;
constexpr char32_t kWorldIcon = Icons::world;
constexpr char32_t kMembersWorldIcon = Icons::star;
// Status area.
constexpr char32_t kAlertIcon = Icons::alert;
constexpr Color kTrack = rgb(8, 7, 6);
constexpr Color kShine{60, 60, 60, 60};
constexpr float kNoticeIndent = 24;
constexpr float kNoticeSize = 14;
constexpr std::uint32_t kNoticeRows = 2;
constexpr float kNoticeRowMiddle = 9;

float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// The part after the decimal point, also for negative values: 2.75 gives 0.75 and -0.25 gives
// 0.75. The subtraction is done in double so that a long running time doesn't cost the animation
// its precision.
float frac(double v) {
  return static_cast<float>(v - std::floor(v));
}

void pointing_hand_if(ui::Ui& ui, bool hovered) {
  if (hovered) ui.set_cursor(ui::Cursor::PointingHand);
}

void paint_background(ui::Area& root, Rect bar) {
  const ui::Painter p = root.painter();
  // A maximised window has square corners, so the bar's bottom corners follow it.
  const bool maximised = root.ui().window().maximised();
  p.rect_filled(bar, Corners::bottom(maximised ? 0 : kBarRadius), Palette::panel);
  // The tint fades in from 40 % of the width and stops 2 short of the right and bottom edges.
  p.hgradient({{bar.left() + 0.4f * bar.width(), bar.top()}, {bar.right() - 2, bar.bottom() - 2}},
              ui::TRANSPARENT, kBarTint);
  p.rect_filled({bar.min, {bar.right(), bar.top() + 1}}, {}, Palette::line);
}

// --- primary button ---------------------------------------------------

void paint_primary_face(ui::Area& root, Rect b, ActionKind kind, float h) {
  ui::Ui& ui = root.ui();
  // Hovering moves the face from a quarter to three quarters of the way from accent to hot. A
  // launcher update keeps a flat warn colour, and there hovering shows only in the glow.
  const Color face = kind == ActionKind::NewLauncher
                         ? Palette::warn
                         : mix(Palette::accent, Palette::hot, unit(0.25f + 0.5f * h));
  // The pulse swings between 0 and 1 about every 2.9 seconds (2π / 2.2). The glow below then runs
  // from 0.55 to 0.80 at rest and from 0.95 to 1.20 when hovered.
  const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(2.2 * ui.time()));
  paint_glow(root, b, face, kFaceRadius, 0.4f * h + 0.55f + 0.25f * pulse);
  // Without this request the pulse would stand still whenever nothing else causes a repaint.
  ui.request_repaint_after(kPulseRepaint);
  const ui::Painter p = root.painter();
  p.rect_filled(b, Corners::same(kFaceRadius), face);
  // The sheen stays one unit inside the border. Its halves meet at `mid` in the same colour, so no
  // seam shows.
  const Rect in = b.shrink(1);
  const float mid = in.center().y;
  p.vgradient({in.min, {in.right(), mid}}, kSheenTop, kSheenMid);
  p.vgradient({{in.left(), mid}, in.max}, kSheenMid, kSheenBottom);
  p.rect_stroke(b, Corners::same(kFaceRadius), 1, kHotBorder);
}

void paint_plain_face(const ui::Area& root, Rect b) {
  root.painter().rect_filled(b, Corners::same(kFaceRadius), kPlainFace);
  root.painter().rect_stroke(b, Corners::same(kFaceRadius), 1, Palette::edge);
}

// The part of the button a download or a stage has done.
void paint_button_progress(const ui::Area& root, Rect b, const PrimaryAction& a) {
  // Work without a known fraction paints nothing here, and neither does an action other than a
  // download or a busy stage.
  if (!a.fraction) return;
  const bool download = a.kind == ActionKind::Downloading;
  if (!download && a.kind != ActionKind::Busy) return;
  const Rect part{b.min, {b.left() + unit(*a.fraction) * b.width(), b.bottom()}};
  if (part.empty()) return;
  // The full rounded button is painted through a clip of the finished part. The left corners stay
  // round and the leading edge stays straight; a rounded rectangle of the part's own width would
  // bulge at that edge.
  const ui::Painter p = root.painter().with_clip(part);
  // A download fills strongly because its percentage is the main thing shown; a busy stage is only
  // a faint wash behind its label.
  p.rect_filled(b, Corners::same(kFaceRadius), Palette::accent.scaled(download ? 0.85f : 0.35f));
  if (download) p.vgradient(part, kFillSheenTop, kFillSheenBottom);
}

void paint_download_text(const ui::Area& root, Rect b, float fraction) {
  const ui::TextLayout title =
      layout_run(root, "DOWNLOADING", cond(12), Palette::muted, 2, b.width(), 1);
  const ui::TextLayout percent =
      layout_run(root, percent_text(fraction), display(32), Palette::text, 2, b.width(), 1);
  // The two lines overlap a little: the block counts as their heights less 6, and the percentage
  // starts a fixed 12 below the title's top. Each line is centred on its own width.
  const float top = b.center().y - (title.size.y + percent.size.y - 6) / 2;
  const ui::Painter p = root.painter();
  p.text({b.center().x - title.size.x / 2, top}, title);
  p.text({b.center().x - percent.size.x / 2, top + 12}, percent);
}

void paint_spinner(ui::Area& root, Vec2 center) {
  ui::Ui& ui = root.ui();
  std::array<Vec2, 25> points;
  for (std::size_t k = 0; k < points.size(); ++k) {
    // The 25 points have 24 gaps that together cover 4.4 radians, about 252 degrees, so the arc
    // stays open. At 6 radians a second it turns once in roughly 1.05 seconds.
    const double angle = 6 * ui.time() + static_cast<double>(k) * 4.4 / 24;
    points[k] = {center.x + 8 * static_cast<float>(std::cos(angle)),
                 center.y + 8 * static_cast<float>(std::sin(angle))};
  }
  root.painter().polyline(points, 2, Palette::accent);
  ui.request_repaint_after(kSpinnerRepaint);
}

// One line: icon, two spaces, label; a spinner in front when the look has
// one.
void paint_button_label(ui::Area& root, Rect b, const ActionLook& look) {
  // An empty label leaves out the icon and the spinner as well.
  if (look.label.empty()) return;
  const Color c = look.label_color;
  const std::string glyph = look.icon ? glyph_text(*look.icon) : std::string();
  std::vector<ui::TextSection> sections;
  if (look.icon) {
    sections.push_back({glyph, text_format(icons(26), c, 0, ui::VAlign::Center)});
    sections.push_back({"  ", text_format(display(20), c)});
  }
  sections.push_back(
      {look.label, text_format(display(label_font_size(look.label)), c, 2.5f, ui::VAlign::Center)});
  const ui::TextLayout text = ui::layout_text(root.ui().fonts(), sections, {.max_rows = 1});
  const float room = look.spinner ? kSpinnerRoom : 0;
  // Spinner and text are centred as one block. With text 100 wide and a spinner, the block is 126
  // wide: it starts 63 left of the centre and the text starts 37 left of it.
  const float left = b.center().x - (room + text.size.x) / 2;
  const float cy = b.center().y;
  if (look.spinner) paint_spinner(root, {left + 9, cy});
  root.painter().text({left + room, cy - text.size.y / 2 + 1}, text);
}

void primary_button(App& app, ui::Area& root, Rect b, const FrameSnapshot& s) {
  const PrimaryAction action = choose_primary_action(s);
  // The look is needed twice. Whether the button can be clicked decides how it senses the pointer,
  // and only the response to that tells whether the hovered look applies.
  const bool clickable = action_look(action).clickable;
  ui::Ui& ui = root.ui();
  const ui::Id id = ui::make_id("play-bar-primary");
  const ui::Response r =
      root.interact(b, id, clickable ? ui::Sense::Click : ui::Sense::Hover, clickable);
  // The salt gives the animation an id of its own, apart from the button's interaction id. An
  // action that can't be clicked eases back to rest even under the pointer.
  const float h = ui.animate_bool(ui::with_salt(id, "hover"), clickable && r.hovered,
                                  kButtonHoverSeconds);
  const ActionLook look = action_look(action, clickable && r.hovered);
  if (look.primary_face)
    paint_primary_face(root, b, action.kind, h);
  else
    paint_plain_face(root, b);
  // Progress goes over the face and under the text, so this call has to stay between the two.
  paint_button_progress(root, b, action);
  // Hovering a download swaps the percentage for the look's label. A download without a fraction
  // yet shows as 0.
  if (action.kind == ActionKind::Downloading && !r.hovered)
    paint_download_text(root, b, action.fraction.value_or(0));
  else
    paint_button_label(root, b, look);
  // The click gets the same action that was just painted, so it starts what the button showed.
  on_primary_action(app, ui, r, clickable, action, s);
}

// --- gear and chips -----------------------------------------------------

void paint_chip(const ui::Area& root, Rect chip, float a) {
  const ui::Painter p = root.painter();
  p.rect_filled(chip, Corners::same(kChipRadius),
                mix(Palette::placeholder, kRestFill, 0.5f + 0.5f * a));
  p.rect_stroke(chip, Corners::same(kChipRadius), 1, mix(Palette::edge, Palette::accent, a));
}

void paint_icon(const ui::Area& root, char32_t icon, float size, Color color, Vec2 center) {
  paint_layout_centered(root, layout_run(root, glyph_text(icon), icons(size), color, 0, kNoWrap, 0),
                        center);
}

void gear(App& app, ui::Area& root, Rect g) {
  ui::Ui& ui = root.ui();
  const ui::Id id = ui::make_id("play-bar-gear");
  const ui::Response r = root.interact(g, id, ui::Sense::Click);
  // The gear stays lit while the settings are open, even with the pointer elsewhere.
  const float a = ui.animate_bool(ui::with_salt(id, "hover"), app.settings_open || r.hovered,
                                  kChipSeconds);
  const ui::Painter p = root.painter();
  p.rect_filled(g, Corners::same(kChipRadius), mix(kRestFill, kHotFill, a));
  p.rect_stroke(g, Corners::same(kChipRadius), 1, mix(Palette::edge, Palette::accent, a));
  paint_icon(root, kGearIcon, 24, mix(Palette::subtle, Palette::text, a), g.center());
  ui.tooltip(r, "Settings");
  pointing_hand_if(ui, r.hovered);
  if (r.clicked) toggle_settings(app);
}

void account_chip_text(App& app, ui::Area& root, Rect chip) {
  const float tx = chip.left() + 58;
  // The text starts 58 in, past the avatar, and ends 30 before the right edge to leave room for
  // the chevron. A chip 250 wide leaves 162.
  const float t = chip.width() - 88;
  const float cy = chip.center().y;
  // No selection and a selected id that isn't among the saved accounts both give null, and both
  // show the sign-in invitation.
  const Saved* saved =
      app.accounts.selected ? app.accounts.find(*app.accounts.selected) : nullptr;
  if (!saved) {
    const ui::Painter p = root.painter();
    const Vec2 c{chip.left() + 30, cy};
    p.circle_filled(c, 18, Palette::accent.scaled(0.14f));
    p.circle_stroke(c, 18, 1.5f, Palette::accent.scaled(0.6f));
    paint_icon(root, kUserIcon, 18, Palette::hot, c);
    paint_text(root, "SIGN IN", cond(16), Palette::text, 1, tx, chip.top() + 8, t, 1);
    paint_text(root, "Add your Quellmoor account", body(13), Palette::subtle, 1, tx,
               chip.top() + 31, t, 0);
    return;
  }
  const Summary& account = saved->account;
  avatar_badge(root, account.name, saved->signed_out, {chip.left() + 30, cy}, 18);
  // The name gets 70 less than the line so that the member icon, centred 10 past the end of the
  // drawn text, still fits before the chevron.
  const Vec2 name = paint_text(root, ui::to_upper(row_text(account.name)), cond(16), Palette::text, 1, tx,
                               chip.top() + 8, t - 70, 1);
  if (account.member)
    paint_icon(root, kStarIcon, 14, Palette::warn, {tx + name.x + 10, chip.top() + 17});
  // An account counts as playing when at least one running game was started with its id.
  const bool playing = std::ranges::any_of(
      app.running, [&](const RunningGame& g) { return g.account == account.id; });
  const auto [line, color] = chip_account_line(*saved, playing);
  paint_text(root, line, body(13), color, 1, tx, chip.top() + 31, t, 0);
}

void account_chip(App& app, ui::Area& root, Rect chip) {
  ui::Ui& ui = root.ui();
  const ui::Id id = ui::make_id("play-bar-account-chip");
  const ui::Response r = root.interact(chip, id, ui::Sense::Click);
  const float a = ui.animate_bool(ui::with_salt(id, "hover"), app.characters_open || r.hovered,
                                  kChipSeconds);
  paint_chip(root, chip, a);
  account_chip_text(app, root, chip);
  paint_icon(root, kChevron, 18, mix(Palette::subtle, Palette::hot, a),
             {chip.right() - 18, chip.center().y});
  pointing_hand_if(ui, r.hovered);
  if (r.clicked) account_chip_click(app);
}

void world_chip_text(ui::Area& root, Rect chip, const WorldEntry* world, const FrameSnapshot& s) {
  const Rect square = Rect::from_size({chip.left() + 10, chip.top() + 10}, {36, 36});
  const float tx = chip.left() + 58;
  const ui::Painter p = root.painter();
  // With no world to show, the chip says so in its own two lines and leaves out the status dot.
  if (!world) {
    p.rect_filled(square, Corners::same(6), Palette::dim.scaled(0.14f));
    paint_icon(root, kWorldIcon, 20, Palette::dim, square.center());
    paint_text(root, "NO WORLDS LISTED", cond(15.5f), Palette::muted, 1, tx, chip.top() + 9,
               chip.width() - 90, 1);
    paint_text(root, "The game picks a local world", body(13), Palette::dim, 1, tx,
               chip.top() + 30, chip.width() - 90, 0);
    return;
  }
  const Color tone = world->members ? Palette::warn : Palette::muted;
  p.rect_filled(square, Corners::same(6), tone.scaled(0.14f));
  paint_icon(root, world->members ? kMembersWorldIcon : kWorldIcon, 20, tone, square.center());
  paint_text(root, world_title(*world), cond(15.5f), Palette::text, 1, tx, chip.top() + 9,
             chip.width() - 90, 1);
  const auto [color, text] = world_status_line(world->location, world_status(s.worlds, world->id));
  // The status dot takes the place where the title's text begins, so the status text starts 13
  // further right than the title and gets 10 less width.
  p.circle_filled({chip.left() + 62, chip.top() + 38}, 3.5f, color);
  paint_text(root, text, body(13), Palette::subtle, 1, chip.left() + 71, chip.top() + 30,
             chip.width() - 100, 0);
}

void world_chip(App& app, ui::Area& root, Rect chip, const FrameSnapshot& s) {
  ui::Ui& ui = root.ui();
  const WorldEntry* world =
      chosen_world(world_facts_for(app.world_facts, s.manifest, s.worlds), app.settings.world);
  // Clicking depends on the list and not on `world`: with an empty list the picker would close
  // itself as soon as it was drawn.
  const bool listed = s.manifest && !s.manifest->worlds.empty();
  const ui::Id id = ui::make_id("play-bar-world-chip");
  const ui::Response r = root.interact(chip, id, listed ? ui::Sense::Click : ui::Sense::Hover);
  const float a = ui.animate_bool(ui::with_salt(id, "hover"),
                                  listed && (r.hovered || app.world_menu_open), kChipSeconds);
  paint_chip(root, chip, a);
  world_chip_text(root, chip, world, s);
  // Without a list the chip gets no chevron, no pointing hand and no click, so it doesn't look
  // like a button.
  if (!listed) return;
  paint_icon(root, kChevron, 18, mix(Palette::subtle, Palette::hot, a),
             {chip.right() - 20, chip.center().y});
  pointing_hand_if(ui, r.hovered);
  if (r.clicked) world_chip_click(app);
}

// --- status area --------------------------------------------------------

void paint_progress_part(const ui::Area& root, Rect part, double time) {
  const ui::Painter p = root.painter();
  p.rect_filled(part.expand(2), Corners::same(4), Palette::accent.scaled(0.25f));
  p.rect_filled(part, Corners::same(3), Palette::accent);
  // The shine's centre crosses the part once every 2 seconds, and the band reaches 30 to each side
  // but is cut at the ends. For a part from 0 to 200 with the centre at 10, the band runs from 0
  // to 40 and is brightest at 20.
  const float c = part.left() + frac(0.5 * time) * part.width();
  const float l = std::max(c - 30, part.left()), r = std::min(c + 30, part.right());
  if (r <= l) return;
  const float m = (l + r) / 2;
  p.hgradient({{l, part.top()}, {m, part.bottom()}}, ui::TRANSPARENT, kShine);
  p.hgradient({{m, part.top()}, {r, part.bottom()}}, kShine, ui::TRANSPARENT);
}

void paint_progress_bar(const ui::Area& root, Rect bar, const FrameSnapshot& s, double time) {
  const ui::Painter p = root.painter();
  p.rect_filled(bar, Corners::same(3), kTrack);
  p.rect_stroke(bar, Corners::same(3), 1, Palette::line);
  const float w = bar.width();
  Rect part = bar;
  if (const auto f = determinate_fraction(s.progress)) {
    part.max.x = bar.left() + unit(*f) * w;
  } else {
    // Without a known fraction, a block a quarter of the bar wide passes through about every 1.4
    // seconds. On a bar 400 wide it is 100 wide and its left edge runs from -100 to 400, so it
    // slides in and out at the ends. The intersection cuts what lies outside the bar.
    part.min.x = bar.left() - 0.25f * w + frac(0.7 * time) * 1.25f * w;
    part.max.x = part.min.x + 0.25f * w;
    part = part.intersect(bar);
  }
  // A part of half a unit or less is skipped, which also covers the moment when the moving block
  // is outside the bar.
  if (part.width() > 0.5f) paint_progress_part(root, part, time);
}

// The icon at the left of the status line, its left middle at (l, middle).
void paint_status_icon(const ui::Area& root, float l, float middle, Color color) {
  const ui::TextLayout icon =
      layout_run(root, glyph_text(kAlertIcon), icons(17), color, 0, kNoWrap, 0);
  root.painter().text({l, middle - icon.size.y / 2}, icon);
}

// A notice in place of the status line and the version line: the icon in
// warn, the text in up to two rows, the block centred on the area's
// middle; the whole text as a tooltip, for what the rows cut.
void notice_lines(const ui::Area& root, Rect area, std::string_view text) {
  const float l = area.left() + kNoticeIndent;
  const float w = area.right() - l;
  // The wrap width is kept at 10 or more, so a very narrow area can't pass a zero or negative
  // width to the layout.
  const ui::TextLayout rows = layout_run(root, text, strong(kNoticeSize), Palette::text, 0,
                                         std::max(w, 10.0f), kNoticeRows);
  const float top = area.center().y - rows.size.y / 2;
  // The icon lines up with the middle of the first row, not of the whole block, so it stays beside
  // the first words when the text takes two rows.
  paint_status_icon(root, area.left(), top + kNoticeRowMiddle, Palette::warn);
  root.painter().text({l, top}, rows);
  // Only the height the rows take up senses the pointer, not the whole status area.
  const ui::Response r = root.interact({{area.left(), top}, {area.right(), top + rows.size.y}},
                                       ui::make_id("play-bar-notice"), ui::Sense::Hover);
  root.ui().tooltip(r, text);
}

void status_area(const ui::Area& root, Rect area, const FrameSnapshot& s, const ShownStatus& line,
                 double time) {
  // A notice takes over the whole area, so the progress bar and its caption are left out even
  // while a job runs.
  if (line.look == StatusLook::Notice) return notice_lines(root, area, line.text);
  const float l = area.left(), r = area.right();
  const float cy = area.center().y;
  // A running job needs three lines and starts higher: text at cy - 26, bar from cy - 2 to cy + 4,
  // caption at cy + 12. Otherwise the text starts at cy - 20 and the version line at cy + 4.
  const float y = s.busy ? cy - 26 : cy - 20;
  if (line.look == StatusLook::Error) {
    paint_status_icon(root, l, y + 9, Palette::bad);
    paint_text(root, line.text, strong(15.5f), Palette::bad, 1, l + 24, y, r - l - 24, 0);
  } else {
    paint_text(root, line.text, strong(15.5f), Palette::text, 1, l, y, r - l, 0);
  }
  if (s.busy) {
    paint_progress_bar(root, {{l, y + 24}, {r, y + 30}}, s, time);
    paint_text(root, progress_caption(s.progress), cond(13), Palette::subtle, 1, l, y + 38, r - l,
               0.8f);
  } else {
    paint_text(root, version_line(s), cond(12.5f), Palette::dim, 1, l, y + 24, r - l, 1);
  }
}

}  // namespace

void on_primary_action(App& app, ui::Ui& ui, const ui::Response& response, bool clickable,
                       const PrimaryAction& action, const FrameSnapshot& snapshot) {
  // An action that can't be clicked gets no tooltip and no pointing hand either, whatever the
  // response says.
  if (!clickable) return;
  if (const auto tip = primary_tooltip(action.kind)) ui.tooltip(response, *tip);
  pointing_hand_if(ui, response.hovered);
  if (response.clicked) primary_click(app, action, snapshot);
}

void play_bar(App& app, ui::Area& root, Rect bar, const FrameSnapshot& s) {
  const PlayBarLayout l = play_bar_layout(bar);
  // The background comes first because it covers the whole bar and would hide controls painted
  // before it.
  paint_background(root, bar);
  primary_button(app, root, l.button, s);
  gear(app, root, l.gear);
  account_chip(app, root, l.account_chip);
  world_chip(app, root, l.world_chip, s);
  if (!l.status_shown) return;
  // The choice depends on the snapshot alone, so this gives the same action the button used, even
  // if a click above has changed the App in the meantime.
  const PrimaryAction action = choose_primary_action(s);
  const StatusInputs inputs{app.running, !app.accounts.accounts.empty(), app.platform};
  status_area(root, l.status, s, shown_status(action, s, inputs), root.ui().time());
}

}  // namespace quell::gui
