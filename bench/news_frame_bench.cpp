// Time to build one frame of the news pages: the page area's work for the
// News page with 10,000 entries and for an article whose body is 1 MiB,
// that is text layout and the draw lists, not the rasteriser. Needs a
// display (a hidden window gives the fonts and textures):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target news_frame_bench
//   xvfb-run -a build/bench/bench/news_frame_bench
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/timing.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/pages/page_area.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/demo_news.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace quell;
using Clock = std::chrono::steady_clock;

constexpr gui::ui::Rect kPage{{92, 52}, {1280, 672}};  // the page area of a 1280 × 760 window
constexpr int kFrames = 41;

NewsItem entry(std::size_t i) {
  static const char* kCategories[] = {"update", "event", "patch", "dev_blog", "members", "community"};
  NewsItem item;
  item.title = fmt::format("Dispatch {} from the county: roads, fairs and bridges", i);
  item.date = fmt::format("2026-{:02}-{:02}", 1 + i % 12, 1 + i % 28);
  item.category = kCategories[i % std::size(kCategories)];
  item.body = "The bridges hold again.\n\nCarts keep their cargo across world changes.";
  item.featured = i == 3;
  return item;
}

// A megabyte of article: the demo's long article's paragraphs over and over.
std::string megabyte_body() {
  const std::string unit = test::long_article_body(4);
  std::string body;
  while (body.size() < (1u << 20)) body += unit + "\r\n\r\n";
  body.resize(1u << 20);
  return body;
}

struct Bench {
  test::TempDir home;
  test::ScopedLog log{home.path()};
  std::unique_ptr<gui::App> app;
  gui::FrameSnapshot snapshot;
  std::unique_ptr<gui::ui::WindowShell> shell;

  Bench() {
    LaunchOptions options;
    options.install_dir = (home / "root").string();
    options.platform = "macos-universal";
    options.shot_state = "play";  // accounts in memory only
    app = gui::build_app(std::move(options), std::make_shared<test::CountingRepainter>());
    gui::ui::WindowOptions window;
    window.visible = false;
    window.centred = false;
    auto opened = gui::ui::WindowShell::open(window);
    if (!opened) throw std::runtime_error(opened.error());
    shell = std::move(*opened);
    snapshot.manifest = Manifest{};
    snapshot.manifest->version = "1.0.0";
    snapshot.check_done = snapshot.online = true;
  }

  // One frame: `before` then the page area, timed without the rasteriser.
  double frame(const std::function<void(gui::ui::Ui&)>& before = {}) {
    double ms = 0;
    shell->frame([&](gui::ui::Ui& ui) {
      gui::drain_image_inbox(app->images, ui.textures());
      if (before) before(ui);
      const auto start = Clock::now();
      gui::ui::Area root(ui, ui.screen());
      gui::page_body(*app, root, kPage, snapshot);
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    });
    return ms;
  }

  // The median of a run of frames after the first ones settled (fonts
  // baked, pictures in, layouts kept).
  double steady(const std::function<void(gui::ui::Ui&)>& before = {}) {
    for (int i = 0; i < 10; ++i) frame(before);
    return bench::median_ms(kFrames, [&] { frame(before); });
  }
};

void scroll_to(gui::ui::Ui& ui, gui::ui::Id id, float fraction) {
  auto& state = ui.memory<gui::ui::ScrollState>(id);
  state.offset = fraction * std::max(0.0f, state.content_height - kPage.height());
}

}  // namespace

int main() {
  Bench b;
  std::vector<NewsItem>& news = b.snapshot.manifest->news;
  for (std::size_t i = 0; i < 10'000; ++i) news.push_back(entry(i));

  b.app->page = gui::Page::News;
  std::printf("News page, 10,000 entries, first frame: %.1f ms\n", b.frame());
  std::printf("News page, 10,000 entries, top: %.2f ms per frame\n", b.steady());
  const auto middle = [](gui::ui::Ui& ui) {
    scroll_to(ui, gui::ui::make_id("page-scroll", "news"), 0.5f);
  };
  std::printf("News page, 10,000 entries, scrolled to the middle: %.2f ms per frame\n",
              b.steady(middle));
  b.app->news_filter = "EVENT";
  std::printf("News page, 10,000 entries, one tag chosen: %.2f ms per frame\n", b.steady());
  b.app->news_filter.reset();
  b.app->page = gui::Page::Home;
  std::printf("Home page, 10,000 entries: %.2f ms per frame\n", b.steady());

  std::printf("copy of the manifest with 10,000 entries (the snapshot's): %.2f ms\n",
              bench::median_ms(21, [&] { Manifest copy = *b.snapshot.manifest; (void)copy; }));

  news.resize(8);
  news[0].body = megabyte_body();
  news[0].teaser.clear();
  b.app->page = gui::Page::News;
  std::printf("News page with a 1 MiB body among 8 entries: %.2f ms per frame\n", b.steady());
  b.app->open_article = 0;
  std::printf("article, 1 MiB body, first frame (lays it out): %.1f ms\n", b.frame());
  std::printf("article, 1 MiB body, top: %.2f ms per frame\n", b.steady());
  const auto article_middle = [](gui::ui::Ui& ui) {
    scroll_to(ui, gui::ui::make_id("article-scroll", 0), 0.5f);
  };
  std::printf("article, 1 MiB body, scrolled to the middle: %.2f ms per frame\n",
              b.steady(article_middle));
  gui::release_images(b.app->images, b.shell->ui().textures());
  return 0;
}
