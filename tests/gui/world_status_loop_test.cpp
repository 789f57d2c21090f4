#include "launcher/gui/work/world_status_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/world_server.hpp"

namespace quell::gui {
namespace {

using namespace std::chrono_literals;
using test::WorldServer;

const WorldStatus kOffline{WorldStatus::Offline{}};

bool is_online(const WorldStatus& status, std::uint32_t players, std::uint32_t capacity) {
  const auto* online = std::get_if<WorldStatus::Online>(&status.state);
  return online && online->players == players && online->capacity == capacity;
}

SharedManifest manifest_of(std::vector<WorldEntry> worlds) {
  Manifest manifest;
  manifest.version = "1.0.0";
  manifest.worlds = std::move(worlds);
  return share_manifest(std::move(manifest));
}

WorldEntry entry(std::uint16_t id, std::string host) {
  return WorldEntry{id, "World", std::move(host), false, "", ""};
}

// A loop run on the test's own thread with recorded pauses: `on_pause` runs
// at each pause and may change the state or drop the test's reference (the
// only strong one), which ends the loop at its next pass.
class WorldLoop : public ::testing::Test {
 protected:
  void run(std::function<void(std::size_t pause_number)> on_pause) {
    WorldLoopOptions options;
    options.ping = {2'000ms, 300ms};
    options.sleep = [&](std::chrono::milliseconds pause) {
      pauses.push_back(pause);
      on_pause(pauses.size());
    };
    world_status_loop(shared, repainter, options);
  }

  SharedHandle shared = make_shared_state(std::nullopt, std::nullopt);
  std::shared_ptr<test::CountingRepainter> repainter = std::make_shared<test::CountingRepainter>();
  std::vector<std::chrono::milliseconds> pauses;
};

TEST_F(WorldLoop, LooksEveryTwoSecondsUntilAManifestWithWorldsIsHeld) {
  WorldServer world(5, 100);
  SharedHandle keep = shared;
  run([&](std::size_t n) {
    if (n == 2) keep->lock()->manifest = manifest_of({});
    if (n == 3) keep->lock()->manifest = manifest_of({entry(4, world.host())});
    if (n == 4) shared.reset(), keep.reset();
  });
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{2s, 2s, 2s, 30s}));
  EXPECT_EQ(world.connections(), 1u);
  EXPECT_EQ(repainter->count(), 4u);
}

TEST_F(WorldLoop, OnePassAsksEveryWorldAndMergesInListOrder) {
  WorldServer up(412, 2'000), silent, wrong, oversized, later_duplicate(9, 90);
  silent.silent();
  wrong.reply_payload({0x01, 0x00});
  oversized.oversized();
  const std::string closed = "127.0.0.1:" + std::to_string(test::closed_port());
  shared->lock()->manifest =
      manifest_of({entry(1, up.host()), entry(2, silent.host()), entry(3, wrong.host()),
                   entry(4, oversized.host()), entry(5, closed), entry(6, up.host()),
                   entry(6, later_duplicate.host())});
  shared->lock()->worlds[77] = WorldStatus{WorldStatus::Online{1, 2, 3}};  // not listed any more

  std::optional<tarn_shared::protocol::WorldStatusMap> after_pass;
  run([&](std::size_t) {
    after_pass = shared->lock()->worlds;
    shared.reset();
  });
  ASSERT_TRUE(after_pass);
  const auto& worlds = *after_pass;
  EXPECT_EQ(worlds.size(), 7u);
  EXPECT_TRUE(is_online(worlds.at(1), 412, 2'000));
  for (const std::uint16_t id : {2, 3, 4, 5}) EXPECT_EQ(worlds.at(id), kOffline) << id;
  EXPECT_TRUE(is_online(worlds.at(6), 9, 90));
  EXPECT_TRUE(is_online(worlds.at(77), 1, 2));  // entries are never removed
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{30s});
  EXPECT_EQ(repainter->count(), 1u);
}

TEST_F(WorldLoop, NeverHoldsTheLockWhileAWorldIsSilent) {
  WorldServer silent, next(1, 10);
  silent.silent();
  shared->lock()->manifest = manifest_of({entry(1, silent.host()), entry(2, next.host())});
  std::weak_ptr<SharedCell> weak = shared;
  std::thread loop([&] { run([&](std::size_t) { shared.reset(); }); });
  // While the first world keeps the loop waiting, the state can be locked,
  // and even held until the loop has moved on to the second world.
  while (silent.connections() == 0) std::this_thread::sleep_for(1ms);
  {
    SharedHandle held = weak.lock();
    ASSERT_TRUE(held);
    auto state = held->lock();
    EXPECT_TRUE(state->worlds.empty());
    while (next.connections() == 0) std::this_thread::sleep_for(1ms);
  }
  loop.join();
  EXPECT_TRUE(weak.expired());
}

// The pass's results go into the map the state holds when the pass ends,
// so an entry written meanwhile stays; a frame that took the map before
// keeps seeing it unchanged.
TEST_F(WorldLoop, KeepsWhatWasWrittenDuringThePass) {
  WorldServer slow(8, 80);
  slow.slow(50ms);  // the pass lasts the half second its answer takes
  shared->lock()->manifest = manifest_of({entry(1, slow.host())});
  shared->lock()->worlds[2] = WorldStatus{WorldStatus::Offline{}};
  const WorldStatuses taken = shared->lock()->worlds;
  const std::weak_ptr<SharedCell> weak = shared;
  std::optional<tarn_shared::protocol::WorldStatusMap> after;
  std::thread loop([&] {
    run([&](std::size_t) {
      after = shared->lock()->worlds;
      shared.reset();
    });
  });
  while (slow.connections() == 0) std::this_thread::sleep_for(1ms);
  if (const SharedHandle held = weak.lock())  // let go at once, so the loop can end
    held->lock()->worlds[3] = WorldStatus{WorldStatus::Online{1, 1, 1}};
  loop.join();
  ASSERT_TRUE(after);
  EXPECT_TRUE(is_online(after->at(1), 8, 80));
  EXPECT_EQ(after->at(2), kOffline);
  EXPECT_TRUE(is_online(after->at(3), 1, 1)) << "written during the pass";
  EXPECT_EQ(taken.size(), 1u) << "what a frame took before does not change";
}

TEST_F(WorldLoop, DropsAPassWhoseStateWentAwayMeanwhile) {
  WorldServer silent;
  silent.silent();
  shared->lock()->manifest = manifest_of({entry(1, silent.host())});
  std::weak_ptr<SharedCell> weak = shared;
  WorldLoopOptions options;
  options.ping = {2'000ms, 300ms};
  options.sleep = [&](std::chrono::milliseconds pause) { pauses.push_back(pause); };
  std::thread loop(world_status_loop, weak, repainter, options);
  while (silent.connections() == 0) std::this_thread::sleep_for(1ms);
  shared.reset();  // the window goes away while the world is being asked
  loop.join();
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(repainter->count(), 0u);
}

// A world that drips its answer a byte at a time, each within the read
// time-out, costs each pass at most the whole exchange's deadline: the two
// healthy worlds around it are still asked every pass, one pass after the
// other, and keep their results.
TEST_F(WorldLoop, ADrippingWorldCostsEachPassAtMostItsDeadline) {
  WorldServer first(11, 100), last(33, 300);
  auto dripping = std::make_unique<WorldServer>();
  dripping->drip(100ms);
  shared->lock()->manifest =
      manifest_of({entry(1, first.host()), entry(2, dripping->host()), entry(3, last.host())});
  WorldLoopOptions options;
  options.ping = {300ms, 300ms};  // 900 ms for a whole exchange
  options.pass_pause = 300ms;
  options.sleep = [&](std::chrono::milliseconds pause) {
    pauses.push_back(pause);
    std::this_thread::sleep_for(pause);
  };
  std::weak_ptr<SharedCell> weak = shared;
  std::thread loop(world_status_loop, weak, repainter, options);
  std::this_thread::sleep_for(4'500ms);
  const auto worlds = shared->lock()->worlds;
  shared.reset();
  const std::size_t dripped = dripping->connections();
  dripping.reset();  // ends a drip still going, so the loop can end
  loop.join();

  // A pass lasts the dripping world's 0.9 s and the 0.3 s pause, plus a
  // little: about four passes in 4.5 s.
  const auto longest_gap = options.ping.whole() + options.pass_pause + 600ms;
  for (const WorldServer* healthy : {&first, &last}) {
    const auto times = healthy->connection_times();
    ASSERT_GE(times.size(), 3u) << healthy->host();
    for (std::size_t i = 1; i < times.size(); ++i)
      EXPECT_LT(times[i] - times[i - 1], longest_gap) << healthy->host() << " ping " << i;
  }
  EXPECT_GE(dripped, 3u);
  EXPECT_TRUE(is_online(worlds.at(1), 11, 100));
  EXPECT_EQ(worlds.at(2), kOffline);
  EXPECT_TRUE(is_online(worlds.at(3), 33, 300));
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(pauses.size(), 300ms));
}

// What the loop is doing when the window closes and sets its stop signal.
struct StopCase {
  const char* name;
  void (*behave)(WorldServer&);
  bool pass_done;  // stopped in the pause after a whole pass
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class WorldLoopStop : public WorldLoop, public ::testing::WithParamInterface<StopCase> {};

// The loop ends soon after its stop signal is set, whatever it waits for:
// not after the 30 s pause, nor after the exchange's time-outs (10 s each
// here), and a pass cut short leaves the map as it was.
TEST_P(WorldLoopStop, EndsSoonAfterTheStopRequest) {
  const StopCase& c = GetParam();
  WorldServer world(5, 100);
  c.behave(world);
  shared->lock()->manifest = manifest_of({entry(1, world.host())});
  WorldLoopOptions options;
  options.ping = {10s, 10s};
  options.stop = std::make_shared<StopSignal>();
  std::atomic<bool> ended{false};
  std::thread loop([&] {
    world_status_loop(shared, repainter, options);
    ended = true;
  });
  while (world.connections() == 0) std::this_thread::sleep_for(1ms);
  if (c.pass_done)
    while (repainter->count() == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(200ms);  // into the wait
  ASSERT_FALSE(ended);
  const auto until = std::chrono::steady_clock::now() + 2s;
  options.stop->request();
  while (!ended && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(ended) << "still running 2 s after the stop request";
  const auto worlds = shared->lock()->worlds;
  EXPECT_EQ(worlds.size(), c.pass_done ? 1u : 0u);
  EXPECT_EQ(repainter->count(), c.pass_done ? 1u : 0u);
  shared.reset();  // a loop that missed the request ends at its next pass
  loop.join();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorldLoopStop,
    ::testing::Values(StopCase{"InThePauseAfterAPass", [](WorldServer&) {}, true},
                      StopCase{"WhileAWorldIsSilent", [](WorldServer& w) { w.silent(); }, false},
                      StopCase{"WhileAWorldDripsItsAnswer", [](WorldServer& w) { w.drip(20ms); },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldLoop, EndsAtOnceWhenTheStateIsAlreadyGone) {
  std::weak_ptr<SharedCell> weak = shared;
  shared.reset();
  world_status_loop(weak, repainter, {});
  EXPECT_EQ(repainter->count(), 0u);
}

}  // namespace
}  // namespace quell::gui
