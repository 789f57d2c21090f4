// The picture fetches waiting for their turn, and the few workers that run
// them.
//
// A page asks for the pictures in view every frame; while the player drags
// through a long page, a picture enters and leaves the view within a few
// frames. Its fetch waits here until a worker is free; the workers (at most
// the number given, started as the work comes and counted as background
// threads) take the picture drawn most lately first, among those the one
// asked for last: the one the player has just come to. The window gives up
// the fetches of pictures that left the view before their turn
// (drop_unwanted), so none of them is downloaded or decoded then; drawn
// again, they are asked for again.
//
// A picture's fetch and decode take their memory on the worker's thread,
// and the C library keeps what a thread freed in an allocation area of
// that thread's own: a few workers keep a few such areas, where a thread
// per picture filled one area per processor core (how much an area keeps
// is bounded at start-up, platform/memory.hpp). The workers run at the
// lowest priority: on a software renderer the window's frames are drawn on
// every core, and a decode must not hold one of them up.
//
// Destroying the queue gives up what waits, tells the running fetches
// through their stop flag and lets the workers end; it does not wait for
// them (start-up waits a short while for background threads before the
// process ends).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quell::gui {

class PictureQueue {
 public:
  // One fetch; `stop` is set once the queue stops, for a download to end.
  using Job = std::function<void(const std::atomic<bool>& stop)>;

  // Fetches run on at most `workers` threads (at least one).
  explicit PictureQueue(std::size_t workers);
  ~PictureQueue();
  PictureQueue(PictureQueue&& other) noexcept;
  PictureQueue& operator=(PictureQueue&& other) noexcept;
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // Queues the fetch of `key`, drawn in `frame`, and starts a worker when
  // the waiting fetches outnumber the idle workers and fewer than the
  // limit run. Throws std::system_error when no thread can be had and no
  // worker runs (nothing is queued then).
  void add(std::string key, std::uint64_t frame, Job job);

  // Each waiting fetch takes the frame its key was last drawn in, from
  // `drawn`; those it gives nothing for are given up. Their keys.
  std::vector<std::string> drop_unwanted(
      const std::function<std::optional<std::uint64_t>(const std::string& key)>& drawn);

  // How many fetches wait for a worker.
  std::size_t waiting() const;
  // How many workers run now, and the most that ever ran at once.
  std::size_t workers() const;
  std::size_t most_workers() const;

 private:
  struct State;
  static void work(const std::shared_ptr<State>& state);
  void stop();
  std::shared_ptr<State> state_;  // shared with the workers
};

}  // namespace quell::gui
