/*
 * Paints the whole window once per call and acts on clicks in the same pass, since each button
 * reports its click from the call that paints it. The entry point works out the regions, then
 * paints from the bottom up: ground, page, rail, top bar, play bar, open overlays, grips and
 * outline. Data comes in through a read-only snapshot view, while changes go out through
 * references to the application's fields or straight to the window. A resize drag is the one thing
 * remembered between calls, and it lives in the application, not here.
 */
#include "launcher/gui/frame.hpp"

#include <chrono>
#include <string_view>

#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

using namespace std::chrono_literals;

constexpr Color kWindowGround = Palette::ground;  // (12,11,10)
constexpr Color kBarGround = Palette::panel;      // (17,15,13)
constexpr Color kRule = Palette::line;            // (40,36,32)
constexpr Color kSeparator = Palette::edge;       // (66,58,50)
constexpr Color kOutline = rgb(52, 46, 40);
constexpr Color kButtonHover = rgb(52, 46, 40);
constexpr Color kGripMark = white_alpha(18);

constexpr char32_t kHelpIcon = Icons::help;
constexpr char32_t kMemberIcon = Icons::crown;
constexpr char32_t kMinimiseIcon = Icons::minus;
constexpr char32_t kCloseIcon = Icons::close;

// The values are positional, so their order has to match the members of PageSwitch; the five
// neighbouring bools could be swapped without a type error.
PageSwitch page_switch(FrameApp& app) {
  return {app.page,         app.open_article, app.world_menu_open, app.characters_open,
          app.sign_in_open, app.sign_in_busy, app.accounts_saved};
}

// The test matters because invoking an empty std::function throws.
void call(const std::function<void(ui::Area&)>& part, ui::Area& root) {
  if (part) part(root);
}

void call(const std::function<void(ui::Area&, Rect)>& part, ui::Area& root, Rect rect) {
  if (part) part(root, rect);
}

// A horizontal or vertical rule one point thick.
void rule(const ui::Painter& p, Vec2 from, Vec2 to, Color color) {
  // Equal y values choose the horizontal form, so both ends must be given the very same y. The
  // thickness is added below or to the right of the line, which is why callers ruling along a
  // right or bottom edge subtract 1 first to stay inside it.
  const Rect r = from.y == to.y ? Rect{from, {to.x, to.y + 1}} : Rect{from, {to.x + 1, to.y}};
  p.rect_filled(r, {}, color);
}

void draw_rail(FrameApp& app, ui::Area& root, const FrameRegions& regions) {
  const ui::Painter p = root.painter();
  const Rect rail = regions.rail;
  p.rect_filled(rail, {}, kBarGround);
  rule(p, {rail.right() - 1, rail.top()}, {rail.right() - 1, rail.bottom()}, kRule);
  for (std::size_t i = 0; i < kRail.size(); ++i) {
    const RailEntry& entry = kRail[i];
    // Entry 3 is the first one placed from the bottom edge. Its button starts 224 above that edge,
    // so a rule at 232 lies 8 points over it and parts the two groups, inset by 22 on both sides
    // of the 92-point rail.
    if (i == 3) {
      const float y = regions.window.bottom() - 232;
      rule(p, {rail.left() + 22, y}, {rail.left() + 70, y}, kRule);
    }
    if (rail_button(app.page, root, rail_button_rect(regions.window, entry), entry.target,
                    entry.icon, entry.label, entry.scale)) {
      show_page(page_switch(app), entry.target);
    }
  }
}

// The icon and the logo (or its fallback text); the right edge of what
// was drawn.
float draw_brand(const FrameApp& app, ui::Area& root, Rect w) {
  float x = w.left() + 22;
  if (app.icon != nullptr && *app.icon) {
    root.painter().image(*app.icon, Rect::from_size({x, w.top() + 12}, {28, 28}));
    // The icon takes 28 points and a gap of 12 follows; without an icon the logo or text starts at
    // the left margin of 22 instead.
    x = w.left() + 62;
  }
  // The height is tested because it divides below. The logo is scaled to 19 points high with its
  // proportions kept: 200 x 50 pixels give a width of 76.
  if (app.logo != nullptr && *app.logo && app.logo->height > 0) {
    const float width = 19.0f * static_cast<float>(app.logo->width) / app.logo->height;
    root.painter().image(*app.logo, Rect::from_size({x, w.top() + 26 - 9.5f}, {width, 19}));
    return x + width;
  }
  const Vec2 size =
      paint_text(root, "QUELLMOOR", display(26), Palette::text, 1, x, w.top() + 14, 300, 2);
  return x + size.x;
}

void draw_online_badge(ui::Area& root, Rect w, float x, const BadgeText& badge) {
  const ui::Painter p = root.painter();
  const float y0 = w.top();
  rule(p, {x, y0 + 16}, {x, y0 + 36}, kSeparator);
  p.circle_filled({x + 16, y0 + 26}, 3.5f, badge.color);
  // A weaker circle of twice the radius, painted over the dot, gives it a halo.
  p.circle_filled({x + 16, y0 + 26}, 7, badge.color.scaled(46.0f / 255));
  paint_text(root, badge.text, cond(13), Palette::muted, 1, x + 28, y0 + 18, 220, 1.2f);
}

void draw_top_bar(FrameApp& app, ui::Area& root, const FrameRegions& regions,
                  const FrameSnapshotView& snapshot, bool maximised) {
  ui::Ui& ui = root.ui();
  const Rect w = regions.window;
  const Rect bar = regions.top_bar;
  const ui::Painter p = root.painter();
  p.rect_filled(bar, Corners::top(maximised ? 0 : kWindowRadius), kBarGround);
  rule(p, {bar.left(), bar.bottom() - 1}, {bar.right(), bar.bottom() - 1}, kRule);
  // The accent line fades in up to a fifth of the width and out again by half of it: in a window
  // 1000 wide it peaks at 200 and ends at 500. It spans 51 to 53, so it covers the rule at the
  // bar's foot and reaches one point below the bar.
  const float x20 = w.left() + 0.2f * w.width(), x50 = w.left() + 0.5f * w.width();
  const Color accent = Palette::accent.scaled(89.0f / 255);
  p.hgradient({{w.left(), w.top() + 51}, {x20, w.top() + 53}}, ui::TRANSPARENT, accent);
  p.hgradient({{x20, w.top() + 51}, {x50, w.top() + 53}}, accent, ui::TRANSPARENT);

  const ui::Response drag =
      root.interact(bar, ui::make_id("frame-top-bar"), ui::Sense::ClickAndDrag);
  // A drag begun without the primary button held does not move the window.
  if (drag.drag_started && ui.button_down(ui::MouseButton::Primary)) ui.window().start_drag();
  if (drag.double_clicked) ui.window().set_maximised(!maximised);

  const float brand_right = draw_brand(app, root, w);
  // An empty map that outlives the call gives the reference below something to bind to when the
  // snapshot has no worlds, and spares a copy when it has.
  static const WorldStatusMap kNoWorlds;
  const WorldStatusMap& worlds = snapshot.worlds != nullptr ? *snapshot.worlds : kNoWorlds;
  // A ready tally is preferred because the other overload lists and counts the worlds again on
  // every frame.
  const auto badge =
      snapshot.worlds_tally != nullptr
          ? online_badge(snapshot.manifest, *snapshot.worlds_tally, snapshot.online,
                         snapshot.check_done)
          : online_badge(snapshot.manifest, worlds, snapshot.online, snapshot.check_done);
  if (badge) draw_online_badge(root, w, brand_right + 12, *badge);

  const TopBarControls controls = top_bar_controls(w);
  if (icon_button(root, controls.close, ui::make_id("frame-close"), kCloseIcon, Palette::bad, 18,
                  true)
          .clicked) {
    ui.window().close();
  }
  if (icon_button(root, controls.minimise, ui::make_id("frame-minimise"), kMinimiseIcon,
                  kButtonHover, 18, true)
          .clicked) {
    ui.window().minimise();
  }
  // Falls in the gap between the member button, which ends 124 from the right edge, and the
  // minimise button, which starts at 100.
  rule(p, {w.right() - 110, w.top() + 14}, {w.right() - 110, w.top() + 38}, kSeparator);
  const std::string_view member_label = app.selected_member ? "MEMBER" : "BECOME A MEMBER";
  if (action_button(root, controls.member, ui::make_id("frame-member"), member_label, 15,
                    kMemberIcon, ButtonStyle::Member, true)
          .clicked) {
    show_page(page_switch(app), Page::Account);
  }
  // Null without a manifest, and an empty optional when the manifest names no support site. Both
  // cases disable the button, and the double dereference at the end is valid only behind that
  // check.
  const std::optional<std::string>* support =
      snapshot.manifest != nullptr ? &snapshot.manifest->support_url : nullptr;
  const bool help_enabled = support != nullptr && support->has_value();
  const ui::Response help = icon_button(root, controls.help, ui::make_id("frame-help"), kHelpIcon,
                                        kButtonHover, 19, help_enabled);
  ui.tooltip(help, help_enabled ? "Help & support" : "Support site coming soon");
  if (help.clicked && help_enabled) open_url(**support);
}

// The right edge runs along the page's scroll bar; where the bar's thumb
// lies under it, the thumb keeps the pointer (the scroll area keeps it on
// top), so the edge resizes only beside it.
void run_resize_grips(FrameApp& app, ui::Area& root, Rect w) {
  ui::Ui& ui = root.ui();
  // Indexed together with grip_rects and kGrips, so all three must keep the order right edge,
  // bottom edge, corner.
  constexpr ui::Cursor kShapes[] = {ui::Cursor::ResizeHorizontal, ui::Cursor::ResizeVertical,
                                    ui::Cursor::ResizeNwSe};
  const auto rects = grip_rects(w);
  Vec2 size = ui.window().inner_size();
  // Falls back to the drawn rectangle when the window reports no usable size, so a drag never
  // starts from zero.
  if (size.x <= 0 || size.y <= 0) size = w.size();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ui::Response r = root.interact(rects[i], ui::make_id("frame-grip", i), ui::Sense::Drag);
    // The dragged test keeps the resize cursor while the pointer runs ahead of the thin grip.
    if (r.hovered || r.dragged) ui.set_cursor(kShapes[i]);
    if (r.drag_started && ui.pointer()) {
      // The starting size and pointer are stored once and every later frame measures from them, so
      // rounding in the window's actual size does not add up during the drag.
      app.window_frame = ResizeDrag{size, *ui.pointer(), kGrips[i].horizontal, kGrips[i].vertical};
    }
  }
  if (!app.window_frame) return;
  // The drag ends on the button's state, not on a grip's response, and also when the pointer
  // position is unknown.
  if (!ui.button_down(ui::MouseButton::Primary) || !ui.pointer()) {
    app.window_frame.reset();
    return;
  }
  const Vec2 wanted = resized_size(*app.window_frame, *ui.pointer());
  // A window that settles a fraction of a point off the wanted size would otherwise be asked to
  // resize on every frame of the drag.
  if (size_differs(wanted, size)) ui.window().set_inner_size(wanted);
}

void paint_grip_marks(const ui::Area& root, Rect w) {
  const ui::Painter p = root.painter();
  const Vec2 c = w.max;
  // Each pass draws one diagonal across the bottom-right corner, longer as d grows.
  for (float d : {5.0f, 9.0f, 13.0f}) p.line({c.x - d, c.y - 3}, {c.x - 3, c.y - d}, 1, kGripMark);
}

}  // namespace

void frame_ui(FrameApp& app, ui::Area& root, const FrameSnapshotView& snapshot) {
  ui::Ui& ui = root.ui();
  // Arrived images are taken in before anything is painted, so this frame can already use them.
  drain_image_inbox(app.images, ui.textures());
  // Asks for another frame within 50 ms while a job or an image load runs, so that its progress
  // shows without any input.
  if (snapshot.busy || any_image_loading(app.images)) ui.request_repaint_after(50ms);
  // Read once, so that corners, grips and outline agree within the frame even if a click in the
  // top bar changes the window.
  const bool maximised = ui.window().maximised();
  const float radius = maximised ? 0 : kWindowRadius;
  const FrameRegions regions = frame_regions(root.rect());

  root.on_layer(ui::Layer::Background)
      .painter()
      .rect_filled(regions.window, Corners::same(radius), kWindowGround);
  call(app.hand_offs.page_body, root, regions.page);
  draw_rail(app, root, regions);
  draw_top_bar(app, root, regions, snapshot, maximised);
  call(app.hand_offs.play_bar, root, regions.play_bar);
  // The open flags are references read after the rail, top bar and play bar have run, so a change
  // made by those parts counts in this same frame.
  if (app.world_menu_open) call(app.hand_offs.world_picker, root);
  if (app.characters_open) call(app.hand_offs.character_list, root);
  if (app.settings_open) call(app.hand_offs.settings_panel, root);
  if (!maximised) {
    run_resize_grips(app, root, regions.window);
    paint_grip_marks(root, regions.window);
  }
  // Painted on the topmost layer so that page and overlays cannot cover the window's edge.
  root.on_layer(ui::Layer::TopMost)
      .painter()
      .rect_stroke(regions.window, Corners::same(radius), 1, kOutline);
}

}  // namespace quell::gui
