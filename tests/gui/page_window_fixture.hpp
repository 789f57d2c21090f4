// A window's page area drawn frame by frame with synthetic input, for tests
// that click their way through a page. The application resolves pictures
// against a manifest file of the test's own: a missing one fails on the
// disk, never on the network.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>

#include "launcher/gui/pages/page_area.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {

class PageWindowTest : public AppTest {
 protected:
  using Draw = std::function<void(ui::Ui&)>;

  PageWindowTest(ui::Vec2 window, ui::Rect page) : scene_(window), page_(page) {}

  void SetUp() override {
    ASSERT_TRUE(scene_);
    LaunchOptions options;
    options.manifest = (home_.path() / "manifest.json").string();
    app_ = make_app(std::move(options));
  }
  void TearDown() override {
    if (app_) release_images(app_->images, scene_.ui().textures());
  }

  // The page area as the window draws it from `snapshot_`.
  virtual void draw_page(ui::Ui& ui) {
    drain_image_inbox(app_->images, ui.textures());
    ui::Area root(ui, ui.screen());
    page_body(*app_, root, page_, snapshot_);
  }
  // One frame of `draw` (the page area when none is given) with the pointer
  // at `at`, its button down or not; returns the vertices it painted.
  int step(ui::Vec2 at, bool down, const Draw& draw = {}) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) { draw ? draw(ui) : draw_page(ui); });
    return ImGui::GetDrawData()->TotalVtxCount;
  }
  void click(ui::Vec2 at, const Draw& draw = {}) {
    step(at, false, draw);
    step(at, true, draw);
    step(at, false, draw);
  }

  Scene scene_;
  const ui::Rect page_;
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
  FrameSnapshot snapshot_;
};

}  // namespace quell::gui::test
