// Interaction driven by synthetic pointer and key input on a hidden window:
// overlap and layer order, clicks, drags, disabled widgets, key
// consumption, focus and Tab through a form's fields, text edits,
// animations and scroll areas.
#include <gtest/gtest.h>

#include <imgui.h>
#include <thread>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/toolkit/modal.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/gui/toolkit/widgets.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using ui::Rect;
using ui::Sense;

// The input carries over from frame to frame: step() sets the pointer and button each time and
// clears `typed`, while wheel, escape, enter and shift stay as set until the test resets them.
class InteractionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scene_); }
  // One frame with the pointer at `at` and the primary button as given.
  void step(std::optional<ui::Vec2> at, bool down, const std::function<void(ui::Ui&)>& draw) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    input_.typed.clear();
    scene_.frame(draw);
  }
  Scene scene_;
  ui::SyntheticInput input_;
};

struct Pair {
  ui::Response first, second;
};

// Two overlapping widgets, drawn in this order.
std::function<void(ui::Ui&)> overlapping(Pair& out, ui::Layer first_layer = ui::Layer::Page) {
  // Captures `out` by reference, so the Pair has to outlive the function. The widgets share the
  // square from 60 to 110: (80, 80) hits both, (20, 20) only the first and (200, 200) neither.
  return [&out, first_layer](ui::Ui& ui) {
    const Rect screen = ui.screen();
    out.first = ui.interact({{10, 10}, {110, 110}}, ui::make_id("first"), Sense::Click, first_layer, screen);
    out.second = ui.interact({{60, 60}, {160, 160}}, ui::make_id("second"), Sense::Click, ui::Layer::Page, screen);
  };
}

TEST_F(InteractionTest, TheLaterOfTwoOverlappingWidgetsWins) {
  Pair r;
  // Two frames, because in the first one the earlier widget is asked about before the later one
  // has been seen; the second frame is judged with both known.
  for (int i = 0; i < 2; ++i) step(ui::Vec2{80, 80}, false, overlapping(r));
  EXPECT_FALSE(r.first.hovered);
  EXPECT_TRUE(r.second.hovered);
  step(ui::Vec2{80, 80}, true, overlapping(r));
  EXPECT_TRUE(r.second.pressed);
  EXPECT_FALSE(r.first.pressed);
  step(ui::Vec2{80, 80}, false, overlapping(r));
  EXPECT_TRUE(r.second.clicked);
  EXPECT_FALSE(r.first.clicked);
  step(ui::Vec2{20, 20}, false, overlapping(r));
  step(ui::Vec2{20, 20}, false, overlapping(r));
  EXPECT_TRUE(r.first.hovered) << "outside the overlap the first one is reachable";
}

TEST_F(InteractionTest, AHigherLayerWinsWhateverTheOrder) {
  Pair r;
  for (int i = 0; i < 2; ++i) step(ui::Vec2{80, 80}, false, overlapping(r, ui::Layer::Overlay));
  EXPECT_TRUE(r.first.hovered);
  EXPECT_FALSE(r.second.hovered);
}

TEST_F(InteractionTest, APartKeptOnTopWinsOverLaterWidgetsOfItsLayerOnly) {
  // The first widget keeps its lower-right quarter, which the second one
  // (drawn later, on the layer given) overlaps.
  auto draw = [](Pair& out, ui::Layer second_layer) {
    return [&out, second_layer](ui::Ui& ui) {
      const Rect screen = ui.screen();
      const ui::Id first = ui::make_id("first");
      out.first = ui.interact({{10, 10}, {110, 110}}, first, Sense::Drag, ui::Layer::Page, screen);
      // Claims for the first widget exactly the square where the two overlap, (60, 60) to (110,
      // 110).
      ui.keep_on_top({{60, 60}, {110, 110}}, first, ui::Layer::Page, screen);
      out.second = ui.interact({{60, 60}, {160, 160}}, ui::make_id("second"), Sense::Drag, second_layer, screen);
    };
  };
  Pair r;
  for (int i = 0; i < 2; ++i) step(ui::Vec2{80, 80}, false, draw(r, ui::Layer::Page));
  EXPECT_TRUE(r.first.hovered);
  EXPECT_FALSE(r.second.hovered);
  step(ui::Vec2{80, 80}, true, draw(r, ui::Layer::Page));
  // Still inside the kept part, so the 20 units of travel go to the widget that took the press.
  step(ui::Vec2{80, 100}, true, draw(r, ui::Layer::Page));
  EXPECT_TRUE(r.first.dragged);
  EXPECT_FALSE(r.second.dragged);
  step(ui::Vec2{130, 130}, false, draw(r, ui::Layer::Page));
  step(ui::Vec2{130, 130}, false, draw(r, ui::Layer::Page));
  EXPECT_TRUE(r.second.hovered) << "beyond the kept part the later one wins";

  // Same geometry, second widget now on Overlay: keep_on_top() ranks within its own layer and does
  // not lift the first above a higher one.
  for (int i = 0; i < 2; ++i) step(ui::Vec2{80, 80}, false, draw(r, ui::Layer::Overlay));
  EXPECT_FALSE(r.first.hovered) << "a higher layer still covers the kept part";
  EXPECT_TRUE(r.second.hovered);
}

TEST_F(InteractionTest, AClickIsAPressAndReleaseOnTheSameWidget) {
  Pair r;
  step(ui::Vec2{20, 20}, false, overlapping(r));
  step(ui::Vec2{20, 20}, true, overlapping(r));
  EXPECT_TRUE(r.first.pressed);
  // `pressed` follows the widget that took the press, `hovered` the pointer, so with the button
  // held outside both they part.
  step(ui::Vec2{200, 200}, true, overlapping(r));
  EXPECT_TRUE(r.first.pressed) << "still held down on it";
  EXPECT_FALSE(r.first.hovered);
  step(ui::Vec2{200, 200}, false, overlapping(r));
  EXPECT_FALSE(r.first.clicked) << "released outside";
  EXPECT_FALSE(r.second.clicked);
}

TEST_F(InteractionTest, DragsStartPastTheThresholdAndReportTravel) {
  ui::Response r;
  std::vector<ui::PointerPress> presses;
  auto draw = [&](ui::Ui& ui) {
    r = ui.interact({{0, 0}, {100, 50}}, ui::make_id("bar"), Sense::ClickAndDrag, ui::Layer::Page, ui.screen());
    // Hands the drag to the window as a title bar would; the drag reports expected below have to
    // go on regardless.
    if (r.drag_started) ui.window().start_drag();
    presses.assign(ui.presses().begin(), ui.presses().end());
  };
  step(ui::Vec2{10, 10}, false, draw);
  step(ui::Vec2{10, 10}, true, draw);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].pos, (ui::Vec2{10, 10}));
  step(ui::Vec2{12, 10}, true, draw);
  EXPECT_FALSE(r.dragged) << "below the threshold";
  step(ui::Vec2{30, 14}, true, draw);
  EXPECT_TRUE(r.drag_started);
  EXPECT_TRUE(r.dragged);
  // The delta is measured from the previous frame, not from the press: (30, 14) less (12, 10) is
  // (18, 4), where the press at (10, 10) would give (20, 4).
  EXPECT_EQ(r.drag_delta, (ui::Vec2{18, 4}));
  EXPECT_TRUE(presses.empty());
  step(ui::Vec2{40, 14}, true, draw);
  // Set in the one frame where the drag begins; `dragged` stays on while the drag lasts.
  EXPECT_FALSE(r.drag_started);
  EXPECT_TRUE(r.dragged);
  step(ui::Vec2{40, 14}, false, draw);
  EXPECT_FALSE(r.clicked) << "a drag is not a click";
}

TEST_F(InteractionTest, DisabledWidgetsAreHoveredButNeverClickedAndShowTooltips) {
  ui::Response r;
  auto draw = [&](ui::Ui& ui) {
    // The last argument disables the widget: it still reports hovering, which the tooltip needs,
    // but takes no press.
    r = ui.interact({{0, 0}, {100, 50}}, ui::make_id("off"), Sense::Click, ui::Layer::Page, ui.screen(), false);
    ui.tooltip(r, "Support site coming soon");
  };
  step(ui::Vec2{10, 10}, false, draw);
  step(ui::Vec2{10, 10}, true, draw);
  EXPECT_TRUE(r.hovered);
  EXPECT_FALSE(r.pressed);
  step(ui::Vec2{10, 10}, false, draw);
  EXPECT_FALSE(r.clicked);
  // Lets the pointer rest long enough for the tooltip's delay to pass before the captured frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  ui::CapturedFrame shot;
  scene_.shell().capture_next_frame([&](const ui::CapturedFrame& f) { shot = f; });
  step(ui::Vec2{10, 10}, false, draw);
  // Counts fully opaque pixels in a block right of and below the pointer at (10, 10): 178 by 32 is
  // 5696 pixels, of which more than 200 have to be covered.
  int lit = 0;
  for (int y = 28; y < 60; ++y)
    for (int x = 22; x < 200; ++x) lit += pixel(shot, x, y).a == 255;
  EXPECT_GT(lit, 200) << "the tooltip box is painted beside the pointer";
}

TEST_F(InteractionTest, EscapeIsConsumedOnce) {
  // `next_frame` starts true, so the expected false can come only from the call in the second
  // frame.
  bool first = false, second = false, next_frame = true;
  input_.escape = true;
  step(std::nullopt, false, [&](ui::Ui& ui) {
    first = ui.consume_key(ui::Key::Escape);
    second = ui.consume_key(ui::Key::Escape);
  });
  // `escape` is still set in the input, so this frame sees the key held, which isn't a new press.
  step(std::nullopt, false, [&](ui::Ui& ui) { next_frame = ui.consume_key(ui::Key::Escape); });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(next_frame) << "held down is not pressed again";
}

TEST_F(InteractionTest, TextEditTakesFocusOnRequestAndSubmitsOnEnter) {
  std::string text;
  ui::TextEditResponse r;
  const ui::Id id = ui::make_id("signin-field", 0);
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    ui::TextEditOptions o;
    o.max_chars = 5;
    o.hint = "you@example.com";
    r = ui::text_edit(area, {{10, 10}, {200, 40}}, id, text, o);
  };
  step(std::nullopt, false, draw);
  // The field was drawn once before the request; the focus may take up to three frames to arrive.
  scene_.ui().request_focus(id);
  for (int i = 0; i < 3 && !r.has_focus; ++i) step(std::nullopt, false, draw);
  ASSERT_TRUE(r.has_focus) << "focus request honoured";
  EXPECT_TRUE(scene_.ui().has_focus(id));
  // Eleven characters against a limit of five. "héllo" is five characters but six bytes in UTF-8,
  // so the limit has to count characters.
  input_.typed = U"héllo world";
  step(std::nullopt, false, draw);
  EXPECT_EQ(text, "héllo") << "five characters at most";
  EXPECT_TRUE(r.changed);
  // Enter gives up the focus and submits in the same frame; it is reset afterwards because step()
  // leaves it set.
  input_.enter = true;
  step(std::nullopt, false, draw);
  EXPECT_TRUE(r.lost_focus);
  EXPECT_TRUE(r.submitted);
  input_.enter = false;
  step(std::nullopt, false, draw);
  EXPECT_FALSE(r.has_focus);
  EXPECT_FALSE(scene_.ui().has_focus(id));
}

// Three fields of a form with a field of no form drawn between them.
struct TabForm {
  static constexpr const char* kNames[] = {"first", "alone", "second", "third"};
  std::string texts[4];
  ui::Id ids[4] = {ui::make_id("first"), ui::make_id("alone"), ui::make_id("second"),
                   ui::make_id("third")};

  void draw(ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    for (int i = 0; i < 4; ++i) {
      ui::TextEditOptions o;
      // Field 1 gets no form, so Tab from "first" has to skip it to reach "second".
      if (i != 1) o.form = ui::make_id("form");
      ui::text_edit(area, Rect::from_size({10, 10 + 45.0f * i}, {200, 35}), ids[i], texts[i], o);
    }
  }
  // The field that holds the focus, or "none".
  std::string focused(const ui::Ui& ui) const {
    for (int i = 0; i < 4; ++i)
      if (ui.has_focus(ids[i])) return kNames[i];
    return "none";
  }
};

TEST_F(InteractionTest, TabMovesTheFocusThroughTheFormsFieldsInDrawingOrder) {
  TabForm form;
  const auto draw = [&](ui::Ui& ui) { form.draw(ui); };
  // Types `text` in one frame, then draws until the focus has settled.
  const auto type = [&](std::u32string text, bool shift = false) {
    // step() clears the text after the first of the six frames, so it is typed once; Shift stays
    // held for all six and is then let go.
    input_.typed = std::move(text);
    input_.shift = shift;
    for (int i = 0; i < 6; ++i) step(std::nullopt, false, draw);
    input_.shift = false;
  };
  step(std::nullopt, false, draw);
  scene_.ui().request_focus(form.ids[0]);
  type(U"");
  ASSERT_EQ(form.focused(scene_.ui()), "first");

  type(U"a\tb");  // in one frame: what follows the Tab goes where the Tab went
  EXPECT_EQ(form.focused(scene_.ui()), "second") << "the field of no form is passed over";
  // The c goes to "second", the first Tab leads to "third", the next out of the form, and the d
  // then has no field to go to.
  type(U"c\t\td");
  EXPECT_EQ(form.focused(scene_.ui()), "none") << "Tab in the last field leaves the form";
  EXPECT_EQ(form.texts[0], "a");
  EXPECT_EQ(form.texts[1], "") << "nothing typed reaches a field Tab passes over";
  EXPECT_EQ(form.texts[2], "bc");
  EXPECT_EQ(form.texts[3], "") << "nor one Tab leaves at once";

  // Backwards from "third": "second", then "first", then out, again passing over "alone".
  scene_.ui().request_focus(form.ids[3]);
  type(U"");
  type(U"\t", true);
  EXPECT_EQ(form.focused(scene_.ui()), "second");
  type(U"\t", true);
  EXPECT_EQ(form.focused(scene_.ui()), "first");
  type(U"\t", true);
  EXPECT_EQ(form.focused(scene_.ui()), "none") << "Shift+Tab in the first field leaves the form";

  scene_.ui().request_focus(form.ids[1]);
  type(U"");
  ASSERT_EQ(form.focused(scene_.ui()), "alone");
  type(U"x\ty");
  EXPECT_EQ(form.focused(scene_.ui()), "none") << "a field of no form lets go on Tab";
  EXPECT_EQ(form.texts[1], "x");
  // "a", "bc" and "" joined: the y typed after the Tab landed in none of the form's fields.
  EXPECT_EQ(form.texts[0] + form.texts[2] + form.texts[3], "abc");
}

TEST_F(InteractionTest, APasswordEditShowsABulletForEveryCharacter) {
  // The same row painted three ways: masked, as plain bullets, as plain
  // asterisks. The masked one must look like the bullets.
  auto paint = [&](std::string text, bool password) {
    // `text` is a by-value parameter because text_edit() takes a string it may change. With the
    // frame off, the comparison is left to the text.
    return scene_.paint([&](ui::Ui& ui) {
      ui::Area area(ui, ui.screen());
      ui::TextEditOptions o;
      o.password = password;
      o.frame = false;
      ui::text_edit(area, {{10, 10}, {300, 50}}, ui::make_id("mask"), text, o);
    });
  };
  const auto masked = paint("sesame", true);
  const auto bullets = paint("\u2022\u2022\u2022\u2022\u2022\u2022", false);
  const auto stars = paint("******", false);
  // `lit` guards the comparison: two empty pictures would also differ nowhere. Differences up to 8
  // in the red channel are ignored.
  int differ_from_bullets = 0, differ_from_stars = 0, lit = 0;
  for (int y = 10; y < 50; ++y) {
    for (int x = 10; x < 300; ++x) {
      const Pixel m = pixel(masked, x, y);
      lit += m.r > 100;
      differ_from_bullets += std::abs(m.r - pixel(bullets, x, y).r) > 8;
      differ_from_stars += std::abs(m.r - pixel(stars, x, y).r) > 8;
    }
  }
  EXPECT_GT(lit, 20) << "something is drawn";
  EXPECT_EQ(differ_from_bullets, 0) << "the mask is a row of bullets";
  EXPECT_GT(differ_from_stars, 20) << "not asterisks";
}

// Characters typed past the fonts' first ranges (ASCII and a little
// punctuation): one the fonts hold is baked into the field's font before
// the frame that takes it is drawn, so the field draws it and not the
// replacement mark, and the frame is drawn once (its edit reported).
TEST_F(InteractionTest, TypedCharactersTheFontsHoldAreBakedIntoTheFieldsFont) {
  const ui::FontId font_id{ui::Family::Proportional, 15.5f};
  std::string text;
  ui::TextEditResponse r;
  const ui::Id id = ui::make_id("typed-field");
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    ui::TextEditOptions o;
    o.font = font_id;
    r = ui::text_edit(area, {{10, 10}, {300, 40}}, id, text, o);
  };
  step(std::nullopt, false, draw);
  scene_.ui().request_focus(id);
  for (int i = 0; i < 3 && !r.has_focus; ++i) step(std::nullopt, false, draw);
  ASSERT_TRUE(r.has_focus);
  ui::Fonts& fonts = scene_.ui().fonts();
  // The cases share one field and its focus, so the second typing is added to the first: "joséx"
  // and then " Müller". The expected text of each includes what came before.
  const struct {
    std::u32string typed;
    std::string text;
    char32_t beyond;  // the character past the first ranges
  } cases[] = {{U"jos\u00E9x", "jos\u00E9x", 0xE9}, {U" M\u00FCller", "jos\u00E9x M\u00FCller", 0xFC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // FindGlyphNoFallback() gives null for a character not baked, where FindGlyph() would give the
    // replacement glyph. In the second case this also shows that the first typing baked é without
    // ü.
    ASSERT_EQ(fonts.font(font_id)->FindGlyphNoFallback(static_cast<ImWchar>(c.beyond)), nullptr)
        << "not baked before it is typed";
    input_.typed = c.typed;
    step(std::nullopt, false, draw);
    EXPECT_EQ(text, c.text) << "the text keeps what was typed";
    EXPECT_TRUE(r.changed) << "the frame's last drawing took the typing";
    // Looked up again after the frame, as a rebuild of the atlas makes earlier glyph pointers
    // stale.
    const ImFontGlyph* g = fonts.font(font_id)->FindGlyphNoFallback(static_cast<ImWchar>(c.beyond));
    ASSERT_NE(g, nullptr) << "baked in the frame it was typed";
    EXPECT_TRUE(g->Visible);
    EXPECT_FALSE(fonts.needs_rebuild());
  }
}

// What a field shows, compared with the same field holding another text:
// a character the fonts hold looks unlike the replacement mark; one they
// do not hold (CJK here, or past U+FFFF, which Dear ImGui cannot hold at
// all) looks exactly like it, the mark labels draw.
TEST_F(InteractionTest, AFieldDrawsHeldCharactersAndTheReplacementMarkForOthers) {
  const ui::FontId font_id{ui::Family::Proportional, 15.5f};
  auto paint = [&](std::string text) {
    return scene_.paint([&](ui::Ui& ui) {
      ui::Area area(ui, ui.screen());
      ui::TextEditOptions o;
      o.font = font_id;
      ui::text_edit(area, {{10, 10}, {300, 50}}, ui::make_id("shown"), text, o);
    });
  };
  auto differing = [](const ui::CapturedFrame& a, const ui::CapturedFrame& b) {
    int n = 0;
    for (int y = 10; y < 50; ++y)
      for (int x = 10; x < 300; ++x) n += std::abs(pixel(a, x, y).r - pixel(b, x, y).r) > 8;
    return n;
  };
  // Draws once so the font of this size exists before it is asked for its fallback character.
  paint("");
  ImFont* font = scene_.ui().fonts().font(font_id);
  ASSERT_NE(font, nullptr);
  const std::string mark = glyph_text(font->FallbackChar);
  ASSERT_EQ(scene_.ui().fonts().glyph(font, 0x4E2D), font->FallbackGlyph) << "the mark labels draw";
  // One unheld character gives one mark, whatever its size: U+1F600 takes two UTF-16 units but
  // shows a single mark. In the held cases the marks replace characters which the fonts do have,
  // so the pictures have to differ.
  const struct {
    std::string text;
    std::string with_marks;  // the same text with the mark for what is not held
    bool held;
  } cases[] = {
      {"M\u00FCller", "M" + mark + "ller", true},
      {"\u0141\u00F3d\u017A", mark + mark + "d" + mark, true},
      {"A\u4E2D\u6587B", "A" + mark + mark + "B", false},
      {"A\U0001F600B", "A" + mark + "B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto shown = paint(c.text);
    const auto marks = paint(c.with_marks);
    if (c.held) EXPECT_GT(differing(shown, marks), 20) << "drawn as itself";
    else EXPECT_EQ(differing(shown, marks), 0) << "drawn as the replacement mark";
  }
}

// Dear ImGui edits in 16-bit characters: a field whose text holds a
// character past U+FFFF or bytes that are not UTF-8 (a folder's name, say)
// becomes U+FFFD there once edited. What the edit writes back is exactly
// what it shows: no stray zero bytes, nothing cut off its end.
TEST_F(InteractionTest, AnEditOfTextDearImGuiCannotHoldWritesBackWhatItShows) {
  // 0xFF never occurs in UTF-8, and 0xC3 alone is the first half of a two-byte sequence. The last
  // case types a character past U+FFFF itself, so U+FFFD is what is written back.
  const struct {
    std::string before;
    std::u32string typed;
    std::string after;
  } cases[] = {
      {"x\U0001F600y", U"Z", "Z"},
      {"ab\xFF", U"xyz", "xyz"},
      {"Spiele \U0001F3AE\U0001F3AE", U"M\u00FCller", "M\u00FCller"},
      {"\xC3", U"\U0001F600!", "\uFFFD!"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    std::string text = c.before;
    ui::TextEditResponse r;
    // A new id for each case, so no editing state is left over from the field before.
    const ui::Id id = ui::make_id("unheld", n++);
    auto draw = [&](ui::Ui& ui) {
      ui::Area area(ui, ui.screen());
      r = ui::text_edit(area, {{10, 10}, {300, 40}}, id, text);
    };
    step(std::nullopt, false, draw);
    scene_.ui().request_focus(id);
    for (int i = 0; i < 3 && !r.has_focus; ++i) step(std::nullopt, false, draw);
    ASSERT_TRUE(r.has_focus);
    input_.typed = c.typed;  // the focus request selected it all: this replaces it
    step(std::nullopt, false, draw);
    step(std::nullopt, false, draw);
    EXPECT_EQ(text, c.after);
  }
}

// A field full of distinct characters no font holds costs one rebuild of
// the atlas and leaves it the size it was; drawing it again costs none.
TEST_F(InteractionTest, AFieldOfThousandsOfUnheldCharactersLeavesTheAtlasAsItWas) {
  std::string text;
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    ui::text_edit(area, {{10, 10}, {300, 40}}, ui::make_id("cjk"), text);
  };
  step(std::nullopt, false, draw);
  ui::Fonts& fonts = scene_.ui().fonts();
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int width = atlas.TexWidth, height = atlas.TexHeight;
  // Taken after the first frame, so the builds needed to draw an empty field aren't counted.
  const auto generation = fonts.generation();
  for (char32_t c = 0x4E00; c < 0x4E00 + 5000; ++c) text += glyph_text(c);
  // The first frame may rebuild the atlas; the second draws the same text and must not do so
  // again, hence at most one step in the generation.
  step(std::nullopt, false, draw);
  step(std::nullopt, false, draw);
  EXPECT_LE(fonts.generation(), generation + 1);
  EXPECT_EQ(atlas.TexWidth, width);
  EXPECT_EQ(atlas.TexHeight, height);
  EXPECT_FALSE(fonts.needs_rebuild());
}

TEST_F(InteractionTest, AModalAboveKeepsClicksFromTheTextEditBelow) {
  std::string text;
  ui::TextEditResponse edit;
  ui::ModalResponse m;
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    // The edit is drawn first and the modal over it, so (20, 20) lies both on the edit and on the
    // backdrop.
    edit = ui::text_edit(area, {{10, 10}, {200, 40}}, ui::make_id("below"), text);
    m = ui::modal(ui, ui::make_id("settings"), {.content_width = 100}, [](ui::Area& a) { a.allocate({100, 40}); });
  };
  step(ui::Vec2{20, 20}, false, draw);
  step(ui::Vec2{20, 20}, false, draw);
  step(ui::Vec2{20, 20}, true, draw);
  step(ui::Vec2{20, 20}, false, draw);
  EXPECT_FALSE(edit.has_focus);
  EXPECT_TRUE(m.backdrop_clicked);
  const ui::Vec2 inside = m.frame.center();
  step(inside, true, draw);
  step(inside, false, draw);
  EXPECT_FALSE(m.backdrop_clicked) << "a click on the frame is not on the backdrop";
  input_.escape = true;
  step(inside, false, draw);
  EXPECT_TRUE(m.escape);
  input_.escape = false;
  // Without the modal the same click reaches the edit.
  auto alone = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    edit = ui::text_edit(area, {{10, 10}, {200, 40}}, ui::make_id("below"), text);
  };
  step(ui::Vec2{20, 20}, false, alone);
  step(ui::Vec2{20, 20}, false, alone);
  step(ui::Vec2{20, 20}, true, alone);
  step(ui::Vec2{20, 20}, false, alone);
  EXPECT_TRUE(edit.has_focus);
}

TEST_F(InteractionTest, AnimationsMoveLinearlyAndAskForFrames) {
  const ui::Id id = ui::make_id("hover-anim");
  float v = -1;
  step(std::nullopt, false, [&](ui::Ui& ui) { v = ui.animate_bool(id, false, 0.2f); });
  EXPECT_EQ(v, 0.0f) << "a new animation starts at its target";
  double t0 = 0;
  // The target flips in this frame, so the value is still 0 and `t0` is where the motion starts.
  step(std::nullopt, false, [&](ui::Ui& ui) {
    t0 = ui.time();
    v = ui.animate_bool(id, true, 0.2f);
  });
  EXPECT_EQ(v, 0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double t1 = 0;
  // Halfway for a 0.1 s wait: 0.1 / 0.2 is 0.5. The frame times are used because a sleep may run
  // longer than asked.
  step(std::nullopt, false, [&](ui::Ui& ui) {
    t1 = ui.time();
    v = ui.animate_bool(id, true, 0.2f);
  });
  EXPECT_NEAR(v, (t1 - t0) / 0.2, 1e-4);
  EXPECT_GT(v, 0.3f);
  EXPECT_LT(v, 1.0f);
  // At least 250 ms since the flip, more than the 200 ms of the animation, so the value has to
  // stop at exactly 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  step(std::nullopt, false, [&](ui::Ui& ui) { v = ui.animate_bool(id, true, 0.2f); });
  EXPECT_EQ(v, 1.0f);
}

TEST_F(InteractionTest, ScrollAreasScrollByWheelWithinTheirContent) {
  ui::ScrollState s;
  ui::Response row;
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    // Ten rows of 54 with nine gaps of 6 make 594, seen through a window 100 high.
    s = ui::scroll_area(area, {{0, 0}, {200, 100}}, ui::make_id("page", 1), [&](ui::Area& content) {
      for (int i = 0; i < 10; ++i) {
        const Rect cell = content.allocate({200, 54});
        if (i == 0) row = content.interact(cell, ui::make_id("row"), Sense::Click);
      }
    });
  };
  step(ui::Vec2{50, 50}, false, draw);
  EXPECT_FLOAT_EQ(s.content_height, 10 * 54 + 9 * 6);
  // One notch down moves the content by 50. The wheel is put back to 0 afterwards because step()
  // would repeat it.
  input_.wheel = -1;
  step(ui::Vec2{50, 50}, false, draw);
  input_.wheel = 0;
  EXPECT_FLOAT_EQ(s.offset, 50);
  // At an offset of 50 the first row ends at 54 - 50 = 4, so y = 2 still hits it.
  step(ui::Vec2{50, 2}, false, draw);
  step(ui::Vec2{50, 2}, false, draw);
  EXPECT_TRUE(row.hovered) << "the first row still shows at the top";
  // A hundred notches would be 5000 further; the offset stops at 594 - 100 = 494, which puts the
  // first row from -494 to -440.
  input_.wheel = -100;
  step(ui::Vec2{50, 50}, false, draw);
  EXPECT_FLOAT_EQ(s.offset, s.content_height - 100) << "clamped to the end";
  step(ui::Vec2{50, 2}, false, draw);
  step(ui::Vec2{50, 2}, false, draw);
  EXPECT_FALSE(row.hovered) << "scrolled out of the clip";
  // Upwards, since from the end of the content that is the direction in which a wheel taken by the
  // area would show.
  input_.wheel = 3;
  step(ui::Vec2{300, 200}, false, draw);
  EXPECT_FLOAT_EQ(s.offset, s.content_height - 100) << "the wheel outside the area does nothing";
}

TEST_F(InteractionTest, CheckboxFlipsOnClick) {
  bool value = false;
  ui::Response r;
  auto draw = [&](ui::Ui& ui) {
    ui::Area area(ui, ui.screen());
    ui::TextFormat f;
    f.font = {ui::Family::Proportional, 14.5f};
    r = ui::checkbox(area, ui::make_id("close-on-play"), value, "Close the launcher when the game starts", f);
  };
  step(ui::Vec2{5, 5}, false, draw);
  step(ui::Vec2{5, 5}, true, draw);
  step(ui::Vec2{5, 5}, false, draw);
  EXPECT_TRUE(r.clicked);
  EXPECT_TRUE(value);
  // Wider than the box alone, so the label is part of what can be clicked.
  EXPECT_GT(r.rect.width(), 200);
}

}  // namespace
}  // namespace quell::gui::test
