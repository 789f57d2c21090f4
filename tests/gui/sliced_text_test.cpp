// A long paragraph laid out a slice at a time gives the rows that one
// layout of the whole of it gives, whatever the slices cut: words, UTF-8
// sequences, a word longer than a row.
#include "launcher/gui/pages/sliced_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// Sentences are appended until the text holds at least 40,000 bytes. The ü and the dash take
// several bytes each, so a cut by byte count can land inside one. The long run of w follows
// sentences 7, 57, 107 and so on.
std::string paragraph() {
  std::string text;
  for (int i = 0; text.size() < 40'000; ++i) {
    text += "The convoy left Grünwald at dusk with ";
    text += std::to_string(i);
    text += " carts of salt — and lamp oil. ";
    if (i % 50 == 7) text += std::string(300, 'w') + " ";  // wider than a row
  }
  return text;
}

struct Rows {
  std::vector<float> widths;
  std::size_t glyphs = 0;
  float height = 0;
};

Rows whole(ui::Fonts& fonts, const std::string& text, const ui::TextFormat& format, float width) {
  const ui::TextLayout layout = ui::layout_text(fonts, text, format, {.max_width = width});
  return {layout.row_widths, layout.glyphs.size(), layout.size.y};
}

// Stacks the slices back into one set of rows, to compare with what whole() returns.
Rows sliced(ui::Fonts& fonts, const std::string& text, const ui::TextFormat& format, float width,
            std::size_t bytes) {
  // Starts afresh on each call, so a frame callback that runs again does not carry on from a
  // finished text.
  SlicedText t;
  t.text = text;
  Rows rows;
  // The cap turns a slicer that never finishes into a failed check instead of a hang.
  for (int steps = 0; !t.done && steps < 100'000; ++steps)
    lay_out_next_slice(fonts, t, format, width, bytes);
  EXPECT_TRUE(t.done);
  for (const TextSlice& s : t.slices) {
    // Compared before this slice's height is added: its top must equal the summed heights of those
    // before it, 0 for the first.
    EXPECT_FLOAT_EQ(s.top, rows.height) << "slices follow one another";
    rows.widths.insert(rows.widths.end(), s.layout.row_widths.begin(), s.layout.row_widths.end());
    rows.glyphs += s.layout.glyphs.size();
    rows.height += s.layout.size.y;
  }
  EXPECT_FLOAT_EQ(t.height, rows.height);
  return rows;
}

TEST(SlicedText, GivesTheRowsOfTheWholeText) {
  Scene scene({400, 300});
  ASSERT_TRUE(scene);
  const std::string text = paragraph();
  ui::TextFormat format = text_format(body(16.5f), Palette::muted);
  format.line_height = 26;
  for (const float width : {780.0f, 300.0f}) {
    Rows expected;
    // Twice, so that every glyph is baked before the second measures.
    for (int i = 0; i < 2; ++i)
      scene.frame([&](ui::Ui& ui) { expected = whole(ui.fonts(), text, format, width); });
    // A 97-byte slice is shorter than the 300-byte run of w, so it cannot hold that word whole.
    for (const std::size_t bytes : {std::size_t{97}, std::size_t{512}, kTextSliceBytes}) {
      SCOPED_TRACE(testing::Message() << width << " wide, slices of " << bytes);
      Rows got;
      scene.frame([&](ui::Ui& ui) { got = sliced(ui.fonts(), text, format, width, bytes); });
      // Compares exactly, row count included, which is why the glyphs have to be baked beforehand.
      EXPECT_EQ(got.widths, expected.widths);
      EXPECT_EQ(got.glyphs, expected.glyphs);
      EXPECT_FLOAT_EQ(got.height, expected.height);
    }
  }
}

TEST(SlicedText, AnEmptyTextIsOneEmptyRow) {
  Scene scene({200, 100});
  ASSERT_TRUE(scene);
  SlicedText t;
  ui::TextFormat format = text_format(body(16.5f), Palette::muted);
  format.line_height = 26;
  // One call has to finish an empty text, and its height is one line_height, 26, not 0.
  scene.frame([&](ui::Ui& ui) { lay_out_next_slice(ui.fonts(), t, format, 300); });
  EXPECT_TRUE(t.done);
  EXPECT_FLOAT_EQ(t.height, 26);
}

}  // namespace
}  // namespace quell::gui::test
