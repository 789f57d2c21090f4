/*
 * Starts programs with posix_spawnp and follows each one through a ChildProcess. spawn prepares
 * the arguments, environment and stream actions, then wraps the new process id; spawn_detached and
 * run_quietly build on it. Every wait goes through reap, which records the exit status, because
 * the system hands out a child's status only once.
 */
#include "launcher/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace quell {

namespace fs = std::filesystem;

// ---- ChildProcess ---------------------------------------------------------

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child being replaced gets one look that doesn't block. If it still runs, it is neither
    // ended nor waited for.
    if (pid_ > 0 && !status_) reap(false);
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) reap(false);
}

std::optional<int> ChildProcess::reap(bool block) {
  // Once a child is reaped the system may give its id to another process, so a recorded status
  // must prevent any further waitpid.
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  // Zero comes back only with WNOHANG and means the child is still running.
  if (got == 0) return std::nullopt;
  if (got < 0)
    status_ = -1;  // not our child any more: nothing left to wait for
  else if (WIFEXITED(raw))
    status_ = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw))
    status_ = 128 + WTERMSIG(raw);
  else
    return std::nullopt;
  return status_;
}

std::optional<int> ChildProcess::try_wait() {
  return reap(false);
}

int ChildProcess::wait() {
  // A blocking reap returns none only for a change that is neither an exit nor a death by signal,
  // so the wait goes on.
  while (!reap(true)) {
  }
  return *status_;
}

// ---- spawning -------------------------------------------------------------

namespace {

std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : command.env) {
    // The "=" keeps longer names apart: setting HOME removes "HOME=/a" but leaves "HOMEPAGE=b".
    const std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(prefix); });
    env.push_back(prefix + value);
  }
  return env;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged while they
// are used. The null at the end marks where the list stops.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  int stream(int target, int source) {
    if (source == INHERIT) return 0;
    if (source == NULL_DEVICE)
      return posix_spawn_file_actions_addopen(&actions_, target, "/dev/null",
                                              target == 0 ? O_RDONLY : O_WRONLY, 0);
    // The child carries out the actions in the order they were added. With out = 5 and err = 1,
    // descriptor 1 already leads to 5 when it is copied to 2, so both streams end up there.
    return posix_spawn_file_actions_adddup2(&actions_, source, target);
  }
  int chdir(const fs::path& folder) {
    return posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

}  // namespace

std::expected<ChildProcess, std::string> spawn(const Command& command, const Streams& streams) {
  // A program named by a relative path must still be found after the
  // child changes its folder.
  std::string program = command.program;
  // A bare name is left alone so that PATH is still searched. With the launcher in /opt/q,
  // "bin/game" becomes "/opt/q/bin/game".
  if (!command.working_dir.empty() && program.find('/') != std::string::npos) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(program, ec);
    if (!ec) program = absolute.string();
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env = child_environment(command);

  FileActions actions;
  if (!actions.ok()) return std::unexpected(std::strerror(ENOMEM));
  int rc = actions.stream(0, streams.in);
  if (rc == 0) rc = actions.stream(1, streams.out);
  if (rc == 0) rc = actions.stream(2, streams.err);
  if (rc == 0 && !command.working_dir.empty()) rc = actions.chdir(command.working_dir);
  // The posix_spawn family returns its error code instead of setting errno.
  if (rc != 0) return std::unexpected(std::strerror(rc));

  auto args = pointers(argv);
  auto envp = pointers(env);
  pid_t pid = 0;
  rc = posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, args.data(), envp.data());
  if (rc != 0) return std::unexpected(std::strerror(rc));
  return ChildProcess(pid);
}

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto child = spawn({argv[0], {argv.begin() + 1, argv.end()}, {}, {}});
  if (!child) return false;
  // An ended child stays in the process table until someone waits for it. The thread owns the
  // child and blocks in wait, so the caller doesn't have to.
  std::thread([reaper = std::move(*child)]() mutable { reaper.wait(); }).detach();
  return true;
}

std::expected<int, std::string> run_quietly(const Command& command) {
  auto child = spawn(command, {NULL_DEVICE, NULL_DEVICE, NULL_DEVICE});
  if (!child) return std::unexpected(child.error());
  return child->wait();
}

}  // namespace quell
