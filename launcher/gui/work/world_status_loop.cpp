#include "launcher/gui/work/world_status_loop.hpp"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/background_threads.hpp"

namespace quell::gui {

namespace {

using Result = std::pair<std::uint16_t, WorldStatus>;

// The held manifest (none before the first one), or nothing when the state
// is gone. The pass reads its worlds from that shared value: a newer
// manifest replaces the state's, never this one.
std::optional<SharedManifest> held_manifest(const std::weak_ptr<SharedCell>& weak) {
  const SharedHandle shared = weak.lock();
  if (!shared) return std::nullopt;
  return shared->lock()->manifest;
}

void merge_into(WorldStatusMap& map, const std::vector<Result>& results) {
  for (const auto& [id, status] : results) map.insert_or_assign(id, status);
}

// Merges a pass's results in list order (a later duplicate id wins); false
// when the state is gone. The new map is made outside the lock (frames may
// hold the current one, which is then copied, and a long list makes that
// copy long); it replaces the state's at once unless someone wrote the map
// meanwhile, when the results go into that one under the lock.
bool merge(const std::weak_ptr<SharedCell>& weak, const std::vector<Result>& results) {
  const SharedHandle shared = weak.lock();
  if (!shared) return false;
  const WorldStatuses before = shared->lock()->worlds;
  WorldStatuses after = before;
  after.edit([&](WorldStatusMap& map) { merge_into(map, results); });
  auto state = shared->lock();
  if (state->worlds.same(before))
    state->worlds = std::move(after);
  else
    state->worlds.edit([&](WorldStatusMap& map) { merge_into(map, results); });
  return true;
}

}  // namespace

void world_status_loop(std::weak_ptr<SharedCell> shared, std::shared_ptr<Repainter> repainter,
                       WorldLoopOptions options) {
  const StopSignal* stop = options.stop.get();
  if (!options.sleep) {
    options.sleep = [stop = options.stop](std::chrono::milliseconds pause) {
      if (stop)
        (void)stop->sleep_for(pause);
      else
        std::this_thread::sleep_for(pause);
    };
  }
  const auto stopped = [stop] { return stop && stop->requested(); };
  try {
    while (!stopped()) {
      const auto manifest = held_manifest(shared);
      if (!manifest) return;
      const std::vector<WorldEntry> no_worlds;
      const std::vector<WorldEntry>& worlds = *manifest ? (*manifest)->worlds : no_worlds;
      std::vector<Result> results;
      results.reserve(worlds.size());
      for (const WorldEntry& world : worlds) {
        if (stopped()) return;
        results.emplace_back(world.id, ping_world(world, options.ping, stop));
      }
      if (stopped() || !merge(shared, results)) return;
      repainter->request_repaint();
      options.sleep(worlds.empty() ? options.idle_pause : options.pass_pause);
    }
  } catch (const std::exception&) {
    // Out of memory or a failing thread primitive: the statuses stay as
    // they are for the rest of the run.
  }
}

void start_world_status_loop(std::weak_ptr<SharedCell> shared, std::shared_ptr<Repainter> repainter,
                             std::shared_ptr<StopSignal> stop) {
  WorldLoopOptions options;
  options.stop = std::move(stop);
  try {
    start_background_thread("worlds", [shared = std::move(shared), repainter = std::move(repainter),
                                       options = std::move(options)]() mutable {
      world_status_loop(std::move(shared), std::move(repainter), std::move(options));
    });
  } catch (const std::system_error&) {
    // No thread to be had: the worlds stay unknown (shown as checking).
  }
}

}  // namespace quell::gui
