#include "launcher/gui/work/world_ping.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "launcher/install/game_launch.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/world_server.hpp"

namespace quell::gui {
namespace {

using namespace std::chrono_literals;
using test::WorldServer;

// Short waits: a silent world gives up after 300 ms instead of 2 s.
constexpr PingTimeouts kShort{2'000ms, 300ms};

WorldEntry world_at(std::string host) {
  return WorldEntry{1, "Ashfall", std::move(host), false, "", ""};
}

WorldStatus online(std::uint32_t players, std::uint32_t capacity, const WorldStatus& measured) {
  const auto* got = std::get_if<WorldStatus::Online>(&measured.state);
  return {WorldStatus::Online{players, capacity, got ? got->ping_ms : 0}};
}

const WorldStatus kOffline{WorldStatus::Offline{}};

TEST(WorldAddress, AppendsTheDefaultPortUnlessTheHostEndsInAValidOne) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"play.example", "play.example:43594"},
      {"  play.example \t\n", "play.example:43594"},
      {"play.example:5000", "play.example:5000"},
      {" play.example:5000 ", "play.example:5000"},
      {"play.example:+80", "play.example:+80"},
      {"play.example:000080", "play.example:000080"},
      {"play.example:0", "play.example:0"},
      {"play.example:65535", "play.example:65535"},
      {"play.example:65536", "play.example:65536:43594"},
      {"play.example:99999", "play.example:99999:43594"},
      {"play.example:", "play.example::43594"},
      {"play.example:+", "play.example:+:43594"},
      {"play.example:-1", "play.example:-1:43594"},
      {"play.example:8o", "play.example:8o:43594"},
      {"[::1]", "[::1]:43594"},
      {"::1", "::1"},
      {"\xc2\xa0"
       "10.0.0.1\xe3\x80\x80",
       "10.0.0.1:43594"},  // Unicode white space
      {"", ":43594"},
  };
  for (const auto& [host, address] : cases) EXPECT_EQ(world_address(host), address) << host;
}

TEST(PingMs, WholeMillisecondsTruncatedAndCapped) {
  const std::vector<std::pair<std::chrono::nanoseconds, std::uint32_t>> cases = {
      {0ns, 0},
      {41'900'000ns, 41},
      {999'999ns, 0},
      {9'998'999'999ns, 9'998},
      {9'999'000'000ns, 9'999},
      {12'345'600'000ns, 9'999},
      {std::chrono::nanoseconds::max(), 9'999},
  };
  for (const auto& [elapsed, ms] : cases) EXPECT_EQ(ping_ms(elapsed), ms) << elapsed.count();
}

TEST(PingWorld, OnlineWithThePongsCounts) {
  WorldServer server(5, 100);
  for (const std::string& host : {server.host(), "  " + server.host() + "\n",
                                  "127.0.0.1:+" + std::to_string(server.port())}) {
    const WorldStatus status = ping_world(world_at(host), kShort);
    EXPECT_EQ(status, online(5, 100, status)) << host;
    EXPECT_LT(std::get<WorldStatus::Online>(status.state).ping_ms, 2'000u) << host;
  }
  EXPECT_EQ(server.connections(), 3u);
  server.answer(1'203, 2'000);
  const WorldStatus busy = ping_world(world_at(server.host()), kShort);
  EXPECT_EQ(busy, online(1'203, 2'000, busy));
}

TEST(PingWorld, TheSpecimenPongPayload) {
  WorldServer server;
  server.reply_payload(test::hex("02 05 64 00"));
  const WorldStatus status = ping_world(world_at(server.host()), kShort);
  EXPECT_EQ(status, online(5, 100, status));
}

TEST(PingWorld, ASlowAnswerIsTimedWhole) {
  WorldServer server(7, 70);
  server.slow(40ms);  // 8 bytes, 40 ms before each
  const WorldStatus status = ping_world(world_at(server.host()), kShort);
  ASSERT_EQ(status, online(7, 70, status));
  EXPECT_GE(std::get<WorldStatus::Online>(status.state).ping_ms, 300u);
}

TEST(PingWorld, OfflineForEveryFailure) {
  struct Case {
    std::string what;
    std::function<void(WorldServer&)> behave;
  };
  const std::vector<Case> cases = {
      {"silent", [](WorldServer& s) { s.silent(); }},
      {"another variant", [](WorldServer& s) { s.reply_payload(test::hex("01 04 62 75 73 79")); }},
      {"variant out of range", [](WorldServer& s) { s.reply_payload(test::hex("18")); }},
      {"truncated pong", [](WorldServer& s) { s.reply_payload(test::hex("02 05")); }},
      {"empty payload", [](WorldServer& s) { s.reply_payload({}); }},
      {"oversized frame", [](WorldServer& s) { s.oversized(); }},
      {"hang-up", [](WorldServer& s) { s.hang_up(); }},
  };
  for (const Case& c : cases) {
    WorldServer server;
    c.behave(server);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ping_world(world_at(server.host()), kShort), kOffline) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.what;
    EXPECT_EQ(server.connections(), 1u) << c.what;
  }
}

struct DeadlineCase {
  const char* what;
  std::chrono::milliseconds pause;  // before each byte of the answer
  bool drip;                        // an announced 1 MiB payload, never ending
  bool online;
};

// Time-outs of 200 ms for the connection and for each read or write bound
// the whole exchange at 600 ms: each byte arriving within the read time-out
// no longer keeps a world's exchange going.
TEST(PingWorld, TheWholeExchangeHasADeadline) {
  const PingTimeouts timeouts{200ms, 200ms};
  ASSERT_EQ(timeouts.whole(), 600ms);
  ASSERT_EQ(PingTimeouts{}.whole(), 6s);

  const DeadlineCase cases[] = {
      {"eight bytes, 50 ms apart", 50ms, false, true},
      {"eight bytes, 150 ms apart", 150ms, false, false},
      {"a drip of 1 MiB, 100 ms apart", 100ms, true, false},
  };
  for (const DeadlineCase& c : cases) {
    WorldServer server(7, 70);
    if (c.drip)
      server.drip(c.pause);
    else
      server.slow(c.pause);
    const auto started = std::chrono::steady_clock::now();
    const WorldStatus status = ping_world(world_at(server.host()), timeouts);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(std::holds_alternative<WorldStatus::Online>(status.state), c.online) << c.what;
    EXPECT_LT(took, 600ms + 250ms) << c.what;
  }
}

TEST(PingWorld, ASilentWorldIsOfflineOnceTheReadTimeOutRunsOut) {
  WorldServer server;
  server.silent();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ping_world(world_at(server.host()), kShort), kOffline);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
}

// Only hosts that need no name server: tests send nothing off this machine.
TEST(PingWorld, OfflineWithoutAnAnswerer) {
  const std::string port = std::to_string(test::closed_port());
  for (const std::string& host :
       std::vector<std::string>{"127.0.0.1:" + port, "[nonsense]:80", "[127.0.0.1]:80", ""})
    EXPECT_EQ(ping_world(world_at(host), kShort), kOffline) << host;
}

TEST(PingWorld, BracketedIpv6Loopback) {
  if (!WorldServer::ipv6_available()) GTEST_SKIP() << "no IPv6 loopback here";
  WorldServer server(3, 30, WorldServer::Family::V6);
  const WorldStatus status = ping_world(world_at(server.host()), kShort);
  EXPECT_EQ(status, online(3, 30, status));
}

struct OfferCase {
  const char* what;
  std::string host;                   // "{v4}" and "{v6}" stand for the servers' ports
  std::optional<std::string> listed;  // the world's piece of the game's list
  bool v6 = false;                    // needs the IPv6 loopback
};

// One reading of the host for both: a world is pinged (and can come
// Online) exactly when the game's world list holds it, with the same
// trimmed host. White space is Unicode's (no-break space U+00A0, em space
// U+2003) and the port may be written "+N". A host that isn't a host name
// or address is neither listed nor asked, even when what the resolver
// would make of it leads to a live world ("::1:N" reads as host "::1").
TEST(WorldOffer, PingedExactlyWhenListedForTheGame) {
  WorldServer v4(5, 100);
  std::optional<WorldServer> v6;
  if (WorldServer::ipv6_available()) v6.emplace(3, 30, WorldServer::Family::V6);
  const OfferCase cases[] = {
      {"plain", "127.0.0.1:{v4}", "1=127.0.0.1:{v4}"},
      {"padded", " 127.0.0.1:{v4}\t", "1=127.0.0.1:{v4}"},
      {"plus port", "127.0.0.1:+{v4}", "1=127.0.0.1:+{v4}"},
      {"Unicode white space", "\u00a0127.0.0.1:{v4}\u2003", "1=127.0.0.1:{v4}"},
      {"bracketed ipv6 and port", "[::1]:{v6}", "1=[::1]:{v6}", true},
      {"bare ipv6 and port", "::1:{v6}", std::nullopt, true},
      {"comma and equals sign", "a,5=evil", std::nullopt},
      {"comma before a live port", "127.0.0.1,2=x:{v4}", std::nullopt},
      {"blank", "   ", std::nullopt},
  };
  for (const OfferCase& c : cases) {
    if (c.v6 && !v6) continue;
    const auto fill = [&](const std::string& text) {
      return fmt::format(fmt::runtime(text), fmt::arg("v4", v4.port()),
                         fmt::arg("v6", v6 ? v6->port() : 0));
    };
    const WorldServer& server = c.v6 ? *v6 : v4;
    const std::size_t before = server.connections();
    const WorldEntry entry = world_at(fill(c.host));
    EXPECT_EQ(worlds_env({entry}), c.listed ? fill(*c.listed) : "") << c.what;
    const WorldStatus status = ping_world(entry, kShort);
    EXPECT_EQ(std::holds_alternative<WorldStatus::Online>(status.state), c.listed.has_value())
        << c.what;
    EXPECT_EQ(server.connections() - before, c.listed ? 1u : 0u) << c.what;
  }
}

// The same rule on names that would need a name server to be pinged: what
// the ping would ask for, and what the game is given.
TEST(WorldOffer, NamesReadOneWayForBoth) {
  const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
      // host, address asked (none: not pinged), the game's list
      {"plain.test", "plain.test:43594", "1=plain.test"},
      {" padded.test ", "padded.test:43594", "1=padded.test"},
      {"plus.test:+80", "plus.test:+80", "1=plus.test:+80"},
      {"\u00a0nbsp.test\u2003", "nbsp.test:43594", "1=nbsp.test"},
      {"[::1]:7000", "[::1]:7000", "1=[::1]:7000"},
      {"a,5=evil", std::nullopt, ""},
      {"   ", std::nullopt, ""},
  };
  for (const auto& [host, address, listed] : cases) {
    EXPECT_EQ(valid_world_host(host), address.has_value()) << host;
    if (address) {
      EXPECT_EQ(world_address(host), *address) << host;
    }
    EXPECT_EQ(worlds_env({world_at(host)}), listed) << host;
  }
}

}  // namespace
}  // namespace quell::gui
