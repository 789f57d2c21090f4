// The worlds and account pages driven by synthetic pointer input on a
// hidden window: a click on a world's row saves that world; links whose
// address is blank or missing draw but open nothing, while a present one
// reaches the opener; unknown community kinds draw like any other.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/gui/pages/account_page.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/work/world_choice.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/gui/world_states.hpp"

namespace quell::gui::test {
namespace {

constexpr ui::Vec2 kWindow{1000, 700};
const ui::Rect kPage{{0, 0}, {1000, 700}};
constexpr float kScrolled = 800;

class PagesWindowTest : public AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    app_ = make_app();
  }
  // One frame with the pointer at `at` and the primary button as given.
  void step(std::optional<ui::Vec2> at, bool down, const std::function<void(ui::Ui&)>& draw) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame(draw);
  }
  // Hover, press and release at `at`.
  void click(ui::Vec2 at, const std::function<void(ui::Ui&)>& draw) {
    step(at, false, draw);
    step(at, false, draw);
    step(at, true, draw);
    step(at, false, draw);
  }
  Scene scene_{kWindow};
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
};

TEST_F(PagesWindowTest, ClickingAWorldsRowSavesThatWorld) {
  FrameSnapshot snapshot;
  snapshot.worlds = {{1, online(10, 100, 30)}, {3, offline()}};
  std::vector<WorldEntry> worlds;
  for (std::uint16_t id : {1, 2, 3}) worlds.push_back({id, "", "127.0.0.1", id == 1, "", ""});
  WorldsInput input{.worlds = worlds, .current = std::nullopt};
  const auto draw = [&](ui::Ui& ui) {
    input.now = ui.time();
    const auto current = choose_world(app_->settings.world, input.worlds, snapshot.worlds);
    input.current = current ? std::optional(current->id) : std::nullopt;
    ui::Area area = ui::Area(ui, ui.screen()).child(kPage);
    worlds_body(area, kPage, *app_, input, snapshot);
  };
  // Banner 210 and header 34, each followed by the layout's 6; rows of 62 + 6.
  const float third_row_centre = 216 + 40 + 2 * 68 + 32;
  click({500, third_row_centre}, draw);
  EXPECT_EQ(app_->settings.world, 3);
  EXPECT_EQ(read_settings().world, 3) << "written at once";
  // World 2 has no status: its row shows the spinner and is still a row.
  click({500, third_row_centre - 68}, draw);
  EXPECT_EQ(read_settings().world, 2);
}

TEST_F(PagesWindowTest, BlankLinksOpenNothing) {
  const std::vector<Social> socials = {
      {"", "  "}, {"Mastodon", ""}, {"Carrier pigeon", "ftp://files.example.com/"}};  // refused by the opener
  AccountInput input{.socials = socials};  // no store, account or support address
  float end = 0;
  const auto draw = [&](ui::Ui& ui) {
    input.now = ui.time();
    // Scrolled down, as the page's scroll area would, to the help row.
    ui::Area area = ui::Area(ui, ui.screen()).child({{0, -kScrolled}, kPage.max});
    account_body(area, kPage, *app_, input);
    end = area.cursor().y;
  };
  for (int i = 0; i < 3; ++i) scene_.frame(draw);  // fonts baked, layout settled
  // The help row: then 4 points, the closing note (40 + 6) and 20 points.
  const float help_top = end - 20 - 46 - 4 - (56 + 6);
  const float link_y = help_top + 4 + 21;
  const float support_x = kPage.left() + 36 + 90;
  const auto link_x = [&](int i) { return kPage.left() + 36 + 180 + 16 + 50.0f * i + 21; };

  click({support_x, link_y}, draw);
  click({link_x(0), link_y}, draw);
  click({link_x(1), link_y}, draw);
  EXPECT_EQ(log_.text().find("not opening"), std::string::npos) << log_.text();
  click({link_x(2), link_y}, draw);
  EXPECT_NE(log_.text().find("not opening ftp://files.example.com/"), std::string::npos)
      << "a present link reaches the opener: " << log_.text();
}

}  // namespace
}  // namespace quell::gui::test
