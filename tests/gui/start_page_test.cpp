// The start page table of "--page".
#include <gtest/gtest.h>

#include "launcher/gui/start_page.hpp"

namespace quell::gui::test {
namespace {

struct PageCase {
  // Becomes the last part of the test's name, where gtest takes only letters, digits and
  // underscores; hence "patch_notes" for the option "patch-notes".
  const char* name;
  // nullopt stands for no option given, which is a different input from an empty string.
  std::optional<std::string> option;
  Page page;
  // An index of 0 is still an open article; only nullopt means that none is open.
  std::optional<std::size_t> article;
  // The table fills these by position, so their order here decides which overlay a row's true
  // belongs to.
  bool settings, world_menu, characters, sign_in;
};

class StartPageTable : public ::testing::TestWithParam<PageCase> {};

// Each row checks all the fields, so an overlay opened by mistake fails as surely as a wrong page.
TEST_P(StartPageTable, ChoosesPageAndOverlay) {
  const PageCase& c = GetParam();
  const StartView v = start_view(c.option);
  EXPECT_EQ(v.page, c.page);
  EXPECT_EQ(v.open_article, c.article);
  EXPECT_EQ(v.settings_open, c.settings);
  EXPECT_EQ(v.world_menu_open, c.world_menu);
  EXPECT_EQ(v.characters_open, c.characters);
  EXPECT_EQ(v.sign_in, c.sign_in);
}

// Options match exactly: "News" and " news" land on Home with nothing open, just as the unknown
// "store" does. The overlay options also keep Home as the page beneath, and "patch" and
// "patch-notes" lead to the same page.
INSTANTIATE_TEST_SUITE_P(
    Table, StartPageTable,
    ::testing::Values(
        PageCase{"absent", std::nullopt, Page::Home, std::nullopt, false, false, false, false},
        PageCase{"home", "home", Page::Home, std::nullopt, false, false, false, false},
        PageCase{"news", "news", Page::News, std::nullopt, false, false, false, false},
        PageCase{"article", "article", Page::News, 0, false, false, false, false},
        PageCase{"worlds", "worlds", Page::Worlds, std::nullopt, false, false, false, false},
        PageCase{"patch", "patch", Page::PatchNotes, std::nullopt, false, false, false, false},
        PageCase{"patch_notes", "patch-notes", Page::PatchNotes, std::nullopt, false, false, false,
                 false},
        PageCase{"account", "account", Page::Account, std::nullopt, false, false, false, false},
        PageCase{"settings", "settings", Page::Home, std::nullopt, true, false, false, false},
        PageCase{"world_menu", "world-menu", Page::Home, std::nullopt, false, true, false, false},
        PageCase{"characters", "characters", Page::Home, std::nullopt, false, false, true, false},
        PageCase{"signin", "signin", Page::Home, std::nullopt, false, false, false, true},
        PageCase{"capitals", "News", Page::Home, std::nullopt, false, false, false, false},
        PageCase{"blank_around", " news", Page::Home, std::nullopt, false, false, false, false},
        PageCase{"unknown", "store", Page::Home, std::nullopt, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell::gui::test
