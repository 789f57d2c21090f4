/*
 * Runs one window's immediate-mode interaction: begin_frame takes in the input, widgets then call
 * interact and the helpers while they draw, and end_frame settles what they reported. Hit testing
 * lags one frame, because a widget drawn early cannot know what will later cover it: interact
 * fills hits_, end_frame swaps it into last_hits_, and the next begin_frame picks hovered_ from
 * that. Focus is handed over in a similar way, from pending_focus_ to focus_request_ at the start
 * of a frame, for a text edit to take and confirm through note_focus.
 */
#include "launcher/gui/toolkit/context.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "launcher/gui/toolkit/repaint_signal.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui::ui {

namespace {

constexpr float DRAG_THRESHOLD = 6.0f;          // points the pointer moves before a press becomes a drag
constexpr double TOOLTIP_DELAY = 0.4;           // seconds of hover before a tooltip shows
constexpr auto ANIMATION_FRAME = std::chrono::milliseconds(16);
// Frames (counting frames drawn again after baking fonts) that a focus
// moved by Tab may take to arrive before typing goes on without it.
constexpr int MAX_FOCUS_MOVE_FRAMES = 8;

bool senses_click(Sense s) { return s == Sense::Click || s == Sense::ClickAndDrag; }
bool senses_drag(Sense s) { return s == Sense::Drag || s == Sense::ClickAndDrag; }

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Ui::Ui(Fonts& fonts, Textures& textures, WindowControl& window, Canvas& canvas, std::shared_ptr<RepaintSignal> repaint)
    : fonts_(fonts), textures_(textures), window_(window), canvas_(canvas), repaint_(std::move(repaint)) {}

Ui::~Ui() = default;

Painter Ui::painter(Layer layer) { return Painter(canvas_, layer, screen_); }

bool Ui::button_down(MouseButton b) const { return down_[static_cast<int>(b)]; }

Vec2 Ui::take_scroll() {
  Vec2 s = scroll_;
  scroll_ = {};
  return s;
}

bool Ui::key_pressed(Key key) const { return keys_[static_cast<int>(key)]; }

// Taking a key leaves keys_ alone, so key_pressed still reports it afterwards.
bool Ui::consume_key(Key key) {
  const int k = static_cast<int>(key);
  if (!keys_[k] || keys_taken_[k]) return false;
  keys_taken_[k] = true;
  return true;
}

bool Ui::popup_open() const { return popup_open_; }

void Ui::begin_frame(const FrameInput& in) {
  ++frame_;
  time_ = in.time;
  screen_ = in.screen;
  // Zero in a frame where the pointer enters or leaves, so a drag never jumps from an unknown
  // position.
  pointer_delta_ = (in.pointer && pointer_) ? *in.pointer - *pointer_ : Vec2{};
  pointer_ = in.pointer;
  presses_.clear();
  // Buttons and keys share this loop because there happen to be three of each; a fourth of either
  // needs its own bound and larger arrays.
  for (int b = 0; b < 3; ++b) {
    down_[b] = in.down[b];
    released_[b] = in.released[b];
    double_clicked_[b] = in.double_clicked[b];
    if (in.pressed[b]) presses_.push_back({static_cast<MouseButton>(b), in.press_pos[b]});
    keys_[b] = in.keys[b];
    keys_taken_[b] = false;
  }
  shift_ = in.shift;
  // A new primary press drops the old owner, which leaves press_id_ at 0 for interact to claim.
  // The drag test below therefore cannot succeed before the frame after the press.
  if (in.pressed[0]) {
    press_id_ = 0;
    press_pos_ = in.press_pos[0];
    dragging_ = false;
  }
  drag_began_ = false;
  if (press_id_ && down_[0] && pointer_ && !dragging_ && distance(*pointer_, press_pos_) >= DRAG_THRESHOLD)
    dragging_ = drag_began_ = true;
  scroll_ = in.scroll;
  popup_open_ = in.popup_open;
  hits_.clear();
  hovered_ = winner(last_hits_);
  cursor_ = Cursor::Default;
  tip_ = {};
  focus_request_ = pending_focus_;
  pending_focus_ = 0;
  focus_seen_ = 0;
  fields_.clear();
  move_.reset();
}

Id Ui::winner(const std::vector<Hit>& hits) const {
  if (!pointer_) return 0;
  const Hit* best = nullptr;
  // The layer is compared first, so a part kept on top still loses to a higher layer. On equal
  // rank the later hit wins, through >= below.
  auto rank = [](const Hit& h) { return std::pair(h.layer, h.on_top); };
  for (const Hit& h : hits)
    if (h.rect.contains(*pointer_) && (!best || rank(h) >= rank(*best))) best = &h;
  return best ? best->id : 0;
}

bool Ui::covered_above(Layer layer) const {
  if (!pointer_) return false;
  for (const Hit& h : last_hits_)
    if (h.layer > layer && h.rect.contains(*pointer_)) return true;
  return false;
}

Response Ui::interact(Rect rect, Id id, Sense sense, Layer layer, Rect clip, bool enabled) {
  Response r;
  r.id = id;
  r.rect = rect;
  r.enabled = enabled;
  // A disabled widget still records its hit below, so it covers what lies under it and can show a
  // tooltip.
  if (!enabled) sense = Sense::Hover;
  const Rect live = rect.intersect(clip);
  hits_.push_back({id, live, layer});

  const bool inside = pointer_ && live.contains(*pointer_);
  const bool someone_else_pressed = press_id_ != 0 && press_id_ != id && down_[0];
  // hovered_ is 0 when nothing from the last frame lay under the pointer; accepting it lets a
  // widget that has just appeared respond at once.
  r.hovered = inside && (hovered_ == 0 || hovered_ == id) && !someone_else_pressed;

  const bool interactive = senses_click(sense) || senses_drag(sense);
  // The first widget to claim the press keeps it until end_frame sees the button up. The test uses
  // where the press happened, not where the pointer is now.
  if (interactive && r.hovered && !presses_.empty() && down_[0] && press_id_ == 0) {
    for (const PointerPress& p : presses_)
      if (p.button == MouseButton::Primary && live.contains(p.pos)) press_id_ = id;
  }
  const bool mine = interactive && press_id_ == id;
  r.pressed = mine && down_[0];
  if (mine && senses_drag(sense)) {
    r.dragged = dragging_ && down_[0];
    r.drag_started = r.dragged && drag_began_;
    if (r.dragged) r.drag_delta = pointer_delta_;
  }
  // dragging_ survives into the release frame, since end_frame clears it after the widgets have
  // run. A click-only widget ignores it and still clicks if released inside.
  const bool was_drag = senses_drag(sense) && dragging_;
  r.clicked = mine && senses_click(sense) && released_[0] && inside && !was_drag;
  r.double_clicked = interactive && r.hovered && double_clicked_[0];
  r.secondary_clicked = interactive && r.hovered && released_[1];
  return r;
}

void Ui::keep_on_top(Rect part, Id id, Layer layer, Rect clip) {
  hits_.push_back({id, part.intersect(clip), layer, true});
}

void Ui::tooltip(const Response& response, std::string_view text) {
  if (!response.hovered || text.empty()) return;
  tip_ = {response.id, 0, std::string(text)};
}

float Ui::animate_bool(Id id, bool target, float seconds) {
  auto [it, added] = anims_.try_emplace(id, Anim{target, target ? 1.0f : 0.0f, time_});
  Anim& a = it->second;
  auto value = [&] {
    if (!(seconds > 0)) return a.target ? 1.0f : 0.0f;
    const float step = static_cast<float>((time_ - a.since) / seconds);
    return std::clamp(a.target ? a.from + step : a.from - step, 0.0f, 1.0f);
  };
  if (!added && a.target != target) {
    // value() reads since and target, so it must run before they change. With 0.2 seconds, a flip
    // 0.05 s after starting from 0 stores 0.25, and the way back takes 0.05 s instead of jumping.
    a.from = value();
    a.since = time_;
    a.target = target;
  }
  const float v = value();
  if (v != (a.target ? 1.0f : 0.0f)) request_repaint_after(ANIMATION_FRAME);
  return v;
}

void Ui::request_focus(Id id) {
  pending_focus_ = id;
  request_repaint();
}

void Ui::request_repaint() { repaint_->request_repaint(); }

void Ui::request_repaint_after(std::chrono::milliseconds delay) { repaint_->request_repaint_after(delay); }

std::shared_ptr<Repainter> Ui::repainter() const { return repaint_; }

void Ui::note_focus(Id id, bool focused) {
  // Losing focus needs no record: focus_seen_ restarts at 0 each frame, so a field that stops
  // reporting loses has_focus at end_frame.
  if (focused) focus_seen_ = id;
}

Id Ui::take_focus_request(Id id) {
  if (focus_request_ != id) return 0;
  focus_request_ = 0;
  return id;
}

void Ui::end_frame() {
  // A tooltip shows once its widget has been hovered for a moment.
  if (tip_.id && tip_.id == shown_tip_.id) {
    // Only the text is refreshed for the same widget; keeping since means changing text does not
    // restart the delay.
    shown_tip_.text = tip_.text;
  } else {
    shown_tip_ = tip_;
    shown_tip_.since = time_;
  }
  if (shown_tip_.id) {
    const double left = TOOLTIP_DELAY - (time_ - shown_tip_.since);
    // Rounded up so that the wake-up is not due before the delay has passed: 0.1234 s left asks
    // for 124 ms.
    if (left > 0) request_repaint_after(std::chrono::milliseconds(static_cast<int>(std::ceil(left * 1000))));
    else paint_tooltip();
  }

  if (released_[0] || !down_[0]) {
    press_id_ = 0;
    dragging_ = false;
  }
  focus_ = focus_seen_;
  if (focus_request_) pending_focus_ = focus_request_;  // not drawn this frame: keep asking
  // Comes after the line above so that a Tab target replaces a request still waiting.
  settle_focus_move();
  // Widgets moved or appeared: the hover winner may differ next frame.
  const Id next = winner(hits_);
  if (next != hovered_) request_repaint();
  last_hits_.swap(hits_);
}

Id Ui::field_after(const FocusMove& move) const {
  if (move.form == 0) return 0;
  std::vector<Id> order;
  for (const auto& [form, id] : fields_)
    if (form == move.form) order.push_back(id);
  const auto at = std::ranges::find(order, move.from);
  if (at == order.end()) return 0;
  // With fields A, B, C, moving on from B gives C and moving back gives A; going back from A or on
  // from C gives 0, so no field is asked to take the focus.
  if (move.backwards) return at == order.begin() ? 0 : *std::prev(at);
  return std::next(at) == order.end() ? 0 : *std::next(at);
}

void Ui::settle_focus_move() {
  // Arrival ends the wait at once; otherwise the count passes 8 on the ninth frame after the Tab
  // and the wait is dropped. This precedes the new move below, which restarts the count.
  if (moving_to_ && (focus_seen_ == moving_to_ || ++moving_frames_ > MAX_FOCUS_MOVE_FRAMES))
    moving_to_ = 0;
  if (!move_) return;
  const Id target = field_after(*move_);
  // Cleared only now because field_after reads the move by reference.
  move_.reset();
  if (!target) return;
  pending_focus_ = target;
  moving_to_ = target;
  moving_frames_ = 0;
  request_repaint();
}

void Ui::paint_tooltip() {
  if (!pointer_) return;
  TextFormat format;
  format.font = {Family::Proportional, 13.5f};
  format.color = Color::rgb(238, 230, 217);
  const TextLayout text = layout_text(fonts_, shown_tip_.text, format, Wrap{320, 0});
  const Vec2 pad{8, 5};
  Vec2 size = text.size + pad * 2;
  Vec2 at = *pointer_ + Vec2{12, 18};
  // The inner max keeps the upper bound from falling below the lower one, which clamp does not
  // allow, when the box is wider than the screen; the box then starts at the left edge.
  at.x = std::clamp(at.x, screen_.min.x, std::max(screen_.min.x, screen_.max.x - size.x));
  // Flips above the pointer when there is no room below: pointer at 590, box 30 tall, screen
  // bottom 600 gives 608 + 30 = 638, so the top moves to 552.
  if (at.y + size.y > screen_.max.y) at.y = pointer_->y - 8 - size.y;
  const Rect box = Rect::from_size(at, size);
  Painter p = painter(Layer::Tooltip);
  p.shadow(box, Corners::same(4), Shadow{{0, 3}, 10, 0, Color::premultiplied(0, 0, 0, 120)});
  p.rect_filled(box, Corners::same(4), Color::rgb(22, 20, 18));
  p.rect_stroke(box, Corners::same(4), 1, Color::rgb(66, 58, 50));
  p.text(at + pad, text);
}

}  // namespace quell::gui::ui
