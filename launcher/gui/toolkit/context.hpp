// The toolkit context that every screen draws through, one per window.
//
// It holds this frame's input (pointer, presses, keys, time), the
// interaction rule (a rect and a stable id give hovered, clicked, pressed,
// dragged; a later widget wins where two overlap, a part a widget keeps on
// top wins over later widgets of its layer, and a higher layer wins over a
// lower one), boolean animations by id, pointer shapes, tooltips,
// keyboard focus requests, per-id memory, repaint requests and the window's
// commands, fonts and textures.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/ids.hpp"
#include "launcher/gui/toolkit/layers.hpp"
#include "launcher/gui/toolkit/painter.hpp"
#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/window_control.hpp"

namespace quell::gui::ui {

enum class Cursor : std::uint8_t {
  Default,
  PointingHand,
  Text,
  ResizeHorizontal,
  ResizeVertical,
  ResizeNwSe,  // GLFW 3.3 has no diagonal shape: the nearest (crosshair) stands in
  Move,
};

// What a widget senses. Disabled widgets sense hover only.
enum class Sense : std::uint8_t { Hover = 0, Click = 1, Drag = 2, ClickAndDrag = 3 };

struct Response {
  Id id = 0;
  Rect rect;
  bool enabled = true;
  bool hovered = false;
  bool clicked = false;            // primary press and release on it, not a drag
  bool secondary_clicked = false;  // secondary button released over it
  bool double_clicked = false;
  bool pressed = false;            // the primary button went down on it and is still down
  bool drag_started = false;       // the pointer moved far enough while pressed on it
  bool dragged = false;            // a drag of it is under way
  Vec2 drag_delta;                 // the pointer's travel this frame while dragged
};

enum class MouseButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2 };

struct PointerPress {
  MouseButton button = MouseButton::Primary;
  Vec2 pos;
};

enum class Key : std::uint8_t { Escape, Enter, Tab };

// A thread-safe handle for repaint requests; stays valid (and harmless)
// after the window has closed.
class RepaintSignal;

class Ui {
 public:
  Ui(Fonts& fonts, Textures& textures, WindowControl& window, Canvas& canvas,
     std::shared_ptr<RepaintSignal> repaint);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // --- frame ---------------------------------------------------------
  // The input time of this frame, in seconds since the window opened.
  double time() const { return time_; }
  // The window's inner rect in points, from (0, 0).
  Rect screen() const { return screen_; }
  std::uint64_t frame_number() const { return frame_; }
  Fonts& fonts() { return fonts_; }
  Textures& textures() { return textures_; }
  WindowControl& window() { return window_; }
  // A painter over the whole window on `layer`.
  Painter painter(Layer layer = Layer::Page);

  // --- pointer and keys ----------------------------------------------
  std::optional<Vec2> pointer() const { return pointer_; }
  bool button_down(MouseButton b = MouseButton::Primary) const;
  // Every button press of this frame and where it happened.
  std::span<const PointerPress> presses() const { return presses_; }
  // The wheel's travel this frame in points (positive: content moves down).
  Vec2 scroll() const { return scroll_; }
  // Takes the wheel's travel so that outer scroll areas do not see it.
  Vec2 take_scroll();
  bool key_pressed(Key key) const;
  // True once per frame for a key pressed in it: the first caller takes it.
  bool consume_key(Key key);
  // Whether Shift was held with this frame's Tab.
  bool shift() const { return shift_; }
  // Whether a popup of the toolkit is open (tooltips do not count).
  bool popup_open() const;

  // --- interaction ---------------------------------------------------
  Response interact(Rect rect, Id id, Sense sense, Layer layer, Rect clip, bool enabled = true);
  // Keeps `part` (a piece of the rect widget `id` interacts with this frame)
  // for that widget where widgets interacted after it on the same layer
  // overlap it: a handle that must stay grabbable where it is drawn. A
  // higher layer still covers it.
  void keep_on_top(Rect part, Id id, Layer layer, Rect clip);
  // Whether any widget of a layer above `layer` lies under the pointer.
  bool covered_above(Layer layer) const;
  void set_cursor(Cursor cursor) { cursor_ = cursor; }
  Cursor cursor() const { return cursor_; }
  // Shows `text` beside the pointer while `response` stays hovered (also
  // for disabled widgets).
  void tooltip(const Response& response, std::string_view text);

  // --- keyboard focus ------------------------------------------------
  // Gives the keyboard focus to the text edit `id` on the next frame.
  void request_focus(Id id);
  bool has_focus(Id id) const { return focus_ == id && id != 0; }
  // Tab in a focused text edit moves the focus to the next field of its
  // form, Shift+Tab to the previous one, in the order the fields were drawn;
  // past the first or the last field, and in a field of no form, the focus
  // leaves. While the focus is on its way (the field it goes to takes it a
  // frame or two later), the window holds typed characters back, so that
  // they land in that field.
  bool focus_moving() const { return moving_to_ != 0; }

  // --- animation -----------------------------------------------------
  // A value moving linearly to 1 while `target` is true and to 0 while it
  // is false, over `seconds`; repaints are requested while it moves. A new
  // id starts at its target.
  float animate_bool(Id id, bool target, float seconds);

  // --- memory --------------------------------------------------------
  // A value kept across frames under `id`, made from `initial` on first use.
  template <class T>
  T& memory(Id id, T initial = T{}) {
    auto [it, added] = memory_.try_emplace(id, std::move(initial));
    if (!added && !std::any_cast<T>(&it->second)) it->second = T{};
    return *std::any_cast<T>(&it->second);
  }

  // --- repaint -------------------------------------------------------
  void request_repaint();
  void request_repaint_after(std::chrono::milliseconds delay);
  // For background threads: the same requests through the Repainter
  // interface, valid for as long as anybody holds it.
  std::shared_ptr<Repainter> repainter() const;

  // --- used by the window shell and the toolkit's widgets ------------
  struct FrameInput;
  void begin_frame(const FrameInput& input);
  void end_frame();
  Canvas& canvas() { return canvas_; }
  // The toolkit's text edits report the keyboard focus they hold.
  void note_focus(Id id, bool focused);
  Id take_focus_request(Id id);
  // A text edit of `form` (0: of no form) drawn this frame, in drawing order.
  void note_field(Id form, Id id) { fields_.push_back({form, id}); }
  // The focused text edit `from` saw Tab (Shift+Tab when `backwards`).
  void move_focus(Id from, Id form, bool backwards) { move_ = FocusMove{from, form, backwards}; }

 private:
  struct Hit {
    Id id;
    Rect rect;
    Layer layer;
    bool on_top = false;  // kept over later hits of its layer
  };
  struct Anim {
    bool target;
    float from;
    double since;
  };
  struct Tip {
    Id id = 0;
    double since = 0;
    std::string text;
  };

  struct FocusMove {
    Id from;
    Id form;
    bool backwards;
  };

  Id winner(const std::vector<Hit>& hits) const;
  void paint_tooltip();
  Id field_after(const FocusMove& move) const;
  void settle_focus_move();

  Fonts& fonts_;
  Textures& textures_;
  WindowControl& window_;
  Canvas& canvas_;
  std::shared_ptr<RepaintSignal> repaint_;

  double time_ = 0;
  Rect screen_;
  std::uint64_t frame_ = 0;
  std::optional<Vec2> pointer_;
  Vec2 pointer_delta_;
  bool down_[3] = {};
  bool released_[3] = {};
  bool double_clicked_[3] = {};
  std::vector<PointerPress> presses_;
  Vec2 scroll_;
  bool keys_[3] = {};
  bool keys_taken_[3] = {};
  bool shift_ = false;
  bool popup_open_ = false;

  std::vector<Hit> hits_;
  std::vector<Hit> last_hits_;
  Id hovered_ = 0;  // the winner under the pointer, from the last frame's widgets
  Id press_id_ = 0;
  Vec2 press_pos_;
  bool dragging_ = false;
  bool drag_began_ = false;
  Cursor cursor_ = Cursor::Default;
  Tip tip_;
  Tip shown_tip_;

  Id pending_focus_ = 0;
  Id focus_request_ = 0;
  Id focus_ = 0;
  Id focus_seen_ = 0;
  std::vector<std::pair<Id, Id>> fields_;  // (form, field) drawn this frame
  std::optional<FocusMove> move_;          // Tab seen this frame
  Id moving_to_ = 0;                       // the field Tab sent the focus to
  int moving_frames_ = 0;                  // frames it has been on its way

  std::unordered_map<Id, Anim> anims_;
  std::unordered_map<Id, std::any> memory_;
};

// What the window shell gathers for one frame.
struct Ui::FrameInput {
  double time = 0;
  Rect screen;
  std::optional<Vec2> pointer;
  bool down[3] = {};
  bool pressed[3] = {};
  bool released[3] = {};
  bool double_clicked[3] = {};
  Vec2 press_pos[3];
  Vec2 scroll;
  bool keys[3] = {};
  bool shift = false;  // held with the Tab
  bool popup_open = false;
};

}  // namespace quell::gui::ui
