// Starting other programs without a shell.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quell {

// Starts argv[0] (looked up in PATH) with the given arguments, inheriting
// standard input, output and error, and does not wait for it; the child is
// reaped in the background. Returns false when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// What to run: a program (looked up in PATH when it names no folder), its
// arguments, the folder it starts in (empty: the launcher's) and variables
// set on top of the launcher's environment, in order (a later pair with the
// same name wins).
struct Command {
  std::string program;
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  std::vector<std::pair<std::string, std::string>> env;
};

// Where a child's standard streams go: a descriptor of the launcher's, or
// one of these.
inline constexpr int INHERIT = -1;
inline constexpr int NULL_DEVICE = -2;
struct Streams {
  int in = INHERIT;
  int out = INHERIT;
  int err = INHERIT;
};

// A started child for its owner to poll and reap.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  // Reaps the child if it has already ended; never waits.
  ~ChildProcess();

  pid_t id() const { return pid_; }
  // The exit status once the child has ended (128 + the signal when a
  // signal ended it), none while it runs. Never blocks.
  std::optional<int> try_wait();
  // Waits for the end and returns the exit status.
  int wait();

 private:
  std::optional<int> reap(bool block);
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Spawns the command; the error is the system's text.
std::expected<ChildProcess, std::string> spawn(const Command& command, const Streams& streams = {});

// Runs the command to its end with every stream on the null device; the
// exit status, or the system's text when it could not start.
std::expected<int, std::string> run_quietly(const Command& command);

}  // namespace quell
