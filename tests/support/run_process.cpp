/*
 * Runs child programs with a chosen environment, folder and standard input, and gathers both
 * output streams until they end or a deadline passes. run_process prepares the environment and
 * argument arrays before it forks, so the child has only to redirect its descriptors, change
 * folder and exec. The parent reads both outputs in one poll loop while a second thread feeds the
 * input, so a full pipe in one direction can't stall the others. The pipes are closed on exec,
 * which leaves the new program just the copies on 0, 1 and 2.
 */
#include "tests/support/run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

extern char** environ;

namespace quell::test {
namespace {

// Going through a map makes an override replace the inherited entry, where appending would leave
// two entries of one name.
std::vector<std::string> build_environment(const ProcessOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// Writes `input` to the pipe's end `fd` and closes it; stops early when the
// reader has gone.
void feed(int fd, std::string input) {
  std::string_view left = input;
  while (!left.empty()) {
    const ssize_t n = ::write(fd, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace

bool cloexec_pipe(int (&fds)[2]) {
#if defined(__APPLE__)
  // No pipe2 here: the flag is set on both ends just after.
  if (::pipe(fds) != 0) return false;
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0)
    return true;
  ::close(fds[0]);
  ::close(fds[1]);
  return false;
#else
  return ::pipe2(fds, O_CLOEXEC) == 0;
#endif
}

std::string own_executable() {
#if defined(__APPLE__)
  // With no buffer the call fails but stores the size it needs, terminating null included.
  std::uint32_t size = 0;
  (void)_NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
#else
  // By its path, so that a child started from it has this program's name.
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/proc/self/exe") : path.string();
#endif
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  if (!cloexec_pipe(out_pipe) || !cloexec_pipe(err_pipe)) return {};
  if (options.input) {
    if (!cloexec_pipe(in_pipe)) return {};
    // A program that stops reading early must not end the test with the
    // broken-pipe signal.
    ::signal(SIGPIPE, SIG_IGN);
  }
  std::vector<std::string> env = build_environment(options);
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // execve wants mutable char pointers. They point into env and argv_copy, so neither vector may
  // change from here on.
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // The copies dup2 makes don't inherit the close-on-exec flag, so these survive execve while
    // the originals vanish.
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (options.input) {
      dup2(in_pipe[0], 0);
    } else {
      int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd >= 0) dup2(null_fd, 0);
    }
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(127);
    // execve does not search PATH, so argv[0] must be a path. On failure _exit ends the child
    // without running the exit handlers or flushing the buffers copied from the parent.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never see the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::thread feeder;
  if (options.input) {
    close(in_pipe[0]);
    feeder = std::thread(feed, in_pipe[1], *options.input);
  }

  ProcessResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  while (open_count > 0) {
    // Measured afresh each round, so steady output can't push the deadline back.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the stream still open can be waited for alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // Joined after the wait: the child's exit closes its read end, which lets a feed blocked on a
  // full pipe fail and return.
  if (feeder.joinable()) feeder.join();
  // A child ended by a signal, the SIGKILL of the deadline included, gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ProcessResult run_launcher(const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> argv = {QUELL_LAUNCHER_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, options);
}

}  // namespace quell::test
