// Time to build one frame of the news pages: the page area's work for the
// News page with 10,000 entries, for an article whose body is 1 MiB, for
// the News and Home pages with twelve 1 MiB bodies that have no blank line
// and no teaser (each card's summary would be the whole body), and for an
// article that is one 1 MiB paragraph at two window widths; that is text
// layout and the draw lists, not the rasteriser. Goal: every steady frame
// under 16 ms, an article's first frame under 50 ms. Needs a display (a
// hidden window gives the fonts and textures):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target news_frame_bench
//   xvfb-run -a build/bench/bench/news_frame_bench
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/pages/page_area.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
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
constexpr gui::ui::Rect kNarrowPage{{92, 52}, {980, 532}};  // of a 980 × 620 window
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

// A megabyte of text in `separator`-joined sentences: with "\n" a body
// without a blank line (its summary is all of it), with " " one paragraph.
std::string megabyte_of(std::string_view separator) {
  std::string body;
  for (std::size_t i = 0; body.size() < (1u << 20); ++i)
    body += fmt::format("The convoy left the mill at dusk with {} carts of salt and lamp oil.{}", i,
                        separator);
  body.resize(1u << 20);
  return body;
}

// The calling thread's processor time in milliseconds: what the frame
// itself costs, whatever else the machine is busy with.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
  double wall = 0;  // milliseconds
  double cpu = 0;   // milliseconds of the UI thread
};

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

struct Bench {
  test::TempDir home;
  test::ScopedLog log{home.path()};
  std::unique_ptr<gui::App> app;
  // Changed between the runs below, and each time handed to the window as
  // a new shared value (publish()): the window never sees a manifest change
  // once it is shared, and keeps what it derives from one.
  std::shared_ptr<Manifest> manifest = std::make_shared<Manifest>();
  gui::FrameSnapshot snapshot;
  std::unique_ptr<gui::ui::WindowShell> shell;
  gui::ui::Rect page = kPage;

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
    manifest->version = "1.0.0";
    publish();
    snapshot.check_done = snapshot.online = true;
  }

  void publish() { snapshot.manifest = share_manifest(*manifest); }

  using Before = std::function<void(gui::ui::Ui&)>;
  using Draw = std::function<void(gui::ui::Area&)>;

  // One frame: `before`, then `draw` (the whole page area unless given)
  // timed without the rasteriser.
  Timing frame(const Before& before = {}, const Draw& draw = {}) {
    Timing t;
    shell->frame([&](gui::ui::Ui& ui) {
      gui::drain_image_inbox(app->images, ui.textures());
      if (before) before(ui);
      const auto start = Clock::now();
      const double cpu = thread_cpu_ms();
      gui::ui::Area root(ui, ui.screen());
      if (draw)
        draw(root);
      else
        gui::page_body(*app, root, page, snapshot);
      t.cpu = thread_cpu_ms() - cpu;
      t.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    });
    return t;
  }

  // The medians of a run of frames after the first ones settled (fonts
  // baked, pictures in, layouts kept).
  Timing steady(const Before& before = {}, const Draw& draw = {}) {
    for (int i = 0; i < 10; ++i) frame(before, draw);
    std::vector<double> wall, cpu;
    for (int i = 0; i < kFrames; ++i) {
      const Timing t = frame(before, draw);
      wall.push_back(t.wall);
      cpu.push_back(t.cpu);
    }
    return {median(wall), median(cpu)};
  }
};

void scroll_to(gui::ui::Ui& ui, gui::ui::Id id, float fraction, gui::ui::Rect page = kPage) {
  auto& state = ui.memory<gui::ui::ScrollState>(id);
  state.offset = fraction * std::max(0.0f, state.content_height - page.height());
}

void report(const char* what, Timing t) {
  std::printf("%-58s %7.2f ms wall  %7.2f ms UI-thread CPU\n", what, t.wall, t.cpu);
}

}  // namespace

int main() {
  Bench b;
  std::vector<NewsItem>& news = b.manifest->news;
  for (std::size_t i = 0; i < 10'000; ++i) news.push_back(entry(i));
  b.publish();

  b.app->page = gui::Page::News;
  report("News page, 10,000 entries, first frame", b.frame());
  report("News page, 10,000 entries, top", b.steady());
  const auto middle = [](gui::ui::Ui& ui) {
    scroll_to(ui, gui::ui::make_id("page-scroll", "news"), 0.5f);
  };
  report("News page, 10,000 entries, scrolled to the middle", b.steady(middle));
  // The body alone, in the page's scroll area, given its input as the page
  // area would (made outside the timing).
  const gui::NewsInput news_input{b.snapshot.manifest->news, 0};
  const auto news_only = [&](gui::ui::Area& root) {
    gui::ui::scroll_area(root, kPage, gui::ui::make_id("page-scroll", "news"), [&](gui::ui::Area& c) {
      gui::news_body(c, kPage, *b.app, news_input, b.snapshot);
    });
  };
  report("News body alone, 10,000 entries, scrolled to the middle", b.steady(middle, news_only));
  b.app->news_filter = "EVENT";
  report("News page, 10,000 entries, one tag chosen", b.steady());
  b.app->news_filter.reset();
  b.app->page = gui::Page::PatchNotes;
  report("Patch notes page (the page area's copy of 10,000 entries)", b.steady());
  b.app->page = gui::Page::Home;
  report("Home page, 10,000 entries", b.steady());

  std::vector<double> copies;
  for (int i = 0; i < 21; ++i) {
    const double start = thread_cpu_ms();
    const Manifest copy = *b.snapshot.manifest;
    copies.push_back(thread_cpu_ms() - start);
  }
  std::printf("%-58s %7.2f ms UI-thread CPU\n", "copy of the manifest with 10,000 entries (the snapshot's)",
              median(copies));

  news.resize(8);
  news[0].body = megabyte_body();
  news[0].teaser.clear();
  b.publish();
  b.app->page = gui::Page::News;
  report("News page with a 1 MiB body among 8 entries", b.steady());
  b.app->open_article = 0;
  report("article, 1 MiB body, first frame", b.frame());
  // While the paragraphs out of view are laid out, a few milliseconds' worth
  // per frame: the slowest of those frames.
  Timing worst;
  for (int i = 0; i < 200; ++i) {
    const Timing t = b.frame();
    worst = {std::max(worst.wall, t.wall), std::max(worst.cpu, t.cpu)};
  }
  report("article, 1 MiB body, slowest of the next 200 frames", worst);
  report("article, 1 MiB body, top", b.steady());
  const auto article_middle = [](gui::ui::Ui& ui) {
    scroll_to(ui, gui::ui::make_id("article-scroll", 0), 0.5f);
  };
  report("article, 1 MiB body, scrolled to the middle", b.steady(article_middle));
  const std::vector<NewsItem>& shown = b.snapshot.manifest->news;
  const gui::ArticleInput article_input{shown[0], 0, 0, shown};
  const auto article_only = [&](gui::ui::Area& root) {
    gui::ui::scroll_area(root, kPage, gui::ui::make_id("article-scroll", 0), [&](gui::ui::Area& c) {
      gui::article_body(c, kPage, *b.app, article_input);
    });
  };
  report("article body alone, 1 MiB body, scrolled to the middle",
         b.steady(article_middle, article_only));

  // Twelve 1 MiB bodies in single lines without a teaser.
  b.app->open_article.reset();
  news.resize(12);
  for (std::size_t i = 0; i < news.size(); ++i) {
    news[i] = entry(i);
    news[i].body = megabyte_of("\n");
  }
  b.publish();
  b.app->page = gui::Page::News;
  report("News page, 12 entries of 1 MiB without a blank line", b.steady());
  b.app->page = gui::Page::Home;
  report("Home page, 12 entries of 1 MiB without a blank line", b.steady());

  // One article of a single 1 MiB paragraph, at both window sizes.
  news.resize(2);
  news[0].body = megabyte_of(" ");
  b.publish();
  b.app->page = gui::Page::News;
  for (const auto& [name, rect] : {std::pair{"1280", kPage}, std::pair{"980", kNarrowPage}}) {
    b.page = rect;
    b.app->open_article.reset();
    b.frame();  // the list, so that the article is opened anew
    b.app->open_article = 0;
    report(fmt::format("article, one 1 MiB paragraph, {} wide, first frame", name).c_str(),
           b.frame());
    Timing slowest;
    for (int i = 0; i < 200; ++i) {
      const Timing t = b.frame();
      slowest = {std::max(slowest.wall, t.wall), std::max(slowest.cpu, t.cpu)};
    }
    report(fmt::format("article, one 1 MiB paragraph, {} wide, slowest of next 200", name).c_str(),
           slowest);
    report(fmt::format("article, one 1 MiB paragraph, {} wide, top", name).c_str(), b.steady());
    const auto paragraph_middle = [rect](gui::ui::Ui& ui) {
      scroll_to(ui, gui::ui::make_id("article-scroll", 0), 0.5f, rect);
    };
    report(fmt::format("article, one 1 MiB paragraph, {} wide, middle", name).c_str(),
           b.steady(paragraph_middle));
    const auto paragraph_top = [](gui::ui::Ui& ui) {
      scroll_to(ui, gui::ui::make_id("article-scroll", 0), 0);
    };
    b.frame(paragraph_top);
  }
  gui::release_images(b.app->images, b.shell->ui().textures());
  return 0;
}
