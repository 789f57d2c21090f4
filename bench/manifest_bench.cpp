// How long the manifest takes to parse and to fetch at its 4 MiB limit, and
// how fast the HTTP client streams a body over loopback.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target manifest_bench && build/bench/bench/manifest_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/timing.hpp"
#include "launcher/http.hpp"
#include "launcher/manifest.hpp"
#include "launcher/manifest_source.hpp"
#include "tests/support/http_server.hpp"

namespace {

using quell::bench::median_ms;

// A manifest just under the 4 MiB limit: news with long bodies, many worlds.
std::string big_manifest() {
  const std::string sha(64, 'a');
  std::string text = R"({"version":"1.0.0","notes":["one","two"],"platforms":{)";
  for (int i = 0; i < 20; ++i)
    text += fmt::format(R"({}"p{}":{{"url":"p{}.zip","sha256":"{}","size":{}}})", i ? "," : "", i,
                        i, sha, i * 1000);
  text += R"(},"worlds":[)";
  for (int i = 0; i < 500; ++i)
    text += fmt::format(
        R"({}{{"id":{},"name":"World {}","host":"w{}.example:43594","members":{},"location":"Here","activity":"Trade"}})",
        i ? "," : "", i, i, i, i % 2 ? "true" : "false");
  text += R"(],"news":[)";
  const std::string body(900, 'x');
  for (int i = 0; text.size() < 4'100'000; ++i)
    text += fmt::format(
        R"({}{{"title":"News {}","date":"2024-01-01","body":"{}","teaser":"t","featured":false}})",
        i ? "," : "", i, body);
  return text + "]}";
}

}  // namespace

int main() {
  const std::string text = big_manifest();
  const double mib = static_cast<double>(text.size()) / (1024 * 1024);

  const double parse = median_ms(9, [&] {
    if (!quell::parse_manifest(text)) std::abort();
  });
  fmt::print("parse_manifest, {:.2f} MiB: {:.1f} ms ({:.0f} MiB/s)\n", mib, parse,
             mib / parse * 1000);

  quell::test::HttpServer server;
  server.reply("/manifest.json", quell::test::Reply::json(200, text));
  const double fetch = median_ms(9, [&] {
    if (!quell::fetch_manifest(server.url("/manifest.json"))) std::abort();
  });
  fmt::print("fetch_manifest over loopback, {:.2f} MiB: {:.1f} ms\n", mib, fetch);

  const std::size_t size = 256u << 20;
  server.reply("/package.zip", quell::test::Reply::text(200, std::string(size, 'z')));
  quell::http::Client client(quell::http::standard_config());
  std::size_t received = 0;
  quell::http::StreamHooks hooks;
  hooks.on_data = [&](std::string_view data) { return received += data.size(), true; };
  const double stream = median_ms(5, [&] {
    received = 0;
    auto r = client.stream(quell::http::Request(server.url("/package.zip")), hooks);
    if (!r || received != size) std::abort();
  });
  fmt::print("stream 256 MiB over loopback: {:.0f} ms ({:.0f} MiB/s)\n", stream,
             256 / stream * 1000);
}
