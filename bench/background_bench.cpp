// Speed of the window's background work: picture decoding and scaling, the
// picture fetch from the network and from the disk cache, and world pings
// over loopback.
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target background_bench && build/bench/bench/background_bench
#include <cstdio>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/gui/work/world_ping.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/world_server.hpp"

namespace {

using quell::bench::median_ms;

// Copies byte for byte: a char that is negative where char is signed wraps modulo 256, so a PNG's
// first byte, -119, becomes 137 (0x89). The iterator pair selects the vector's range constructor,
// and empty text gives an empty vector.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

int main() {
  using namespace quell;
  // Built outside the timed lambda, so encoding the PNG is not counted. The width sets the scale:
  // 1920 / 4000 = 0.48, and 1000 * 0.48 = 480 rows.
  const auto big_png = bytes_of(test::png_picture(4000, 1000, 0x336699ffu));
  std::printf("decode + scale 4000x1000 PNG to 1920x480: %.1f ms\n",
              median_ms(9, [&] { (void)gui::decode_picture(big_png); }));
  const auto fitting_png = bytes_of(test::png_picture(1920, 480, 0x336699ffu));
  std::printf("decode 1920x480 PNG (no scaling): %.1f ms\n",
              median_ms(9, [&] { (void)gui::decode_picture(fitting_png); }));
  const auto hero = gui::builtin_picture_bytes("hero");
  std::printf("decode built-in hero JPEG 1600x702 (%zu bytes): %.1f ms\n", hero.size(),
              median_ms(9, [&] { (void)gui::decode_picture(hero); }));

  // Both load timings below share this directory and server, so the two must outlive them.
  test::TempDir dir;
  test::HttpServer server;
  const std::string picture = test::png_picture(960, 540);
  test::Reply reply;
  reply.body = picture;
  server.reply("/p.png", reply);
  const std::string url = server.url("/p.png");
  std::printf("fetch 960x540 PNG (%zu bytes) over loopback HTTP: %.1f ms\n", picture.size(),
              median_ms(9, [&] {
                // Without this, runs after the first could be answered from disk. It is timed
                // along with the fetch; a missing directory is no error, so the first run passes
                // too.
                std::filesystem::remove_all(dir / "cache");
                (void)gui::load_picture("", dir / "cache", url);
              }));
  // Must follow the fetch timing, whose last run leaves the cache filled.
  std::printf("the same from the fresh disk cache: %.1f ms\n",
              median_ms(9, [&] { (void)gui::load_picture("", dir / "cache", url); }));

  test::WorldServer world(412, 2000);
  const WorldEntry entry{1, "Bench", world.host(), false, "", ""};
  std::printf("ping one loopback world (connect, Ping, Pong, close): %.3f ms\n",
              median_ms(201, [&] { (void)gui::ping_world(entry); }));
  return 0;
}
