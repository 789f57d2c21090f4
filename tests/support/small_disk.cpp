/*
 * Runs a function in a forked child that has mounted a size-limited tmpfs, and brings its text
 * back through a pipe. The child first gets a mount namespace, as root directly or else through a
 * user namespace, and only then mounts and calls the body. The exit status separates a mount that
 * couldn't be made, which gives nullopt, from a body that broke off, which gives a message.
 */
#include "tests/support/small_disk.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

namespace quell::test {

namespace fs = std::filesystem;

namespace {

// The child's exit status for a failed mount; any other nonzero status is reported as an abnormal
// end.
constexpr int CANNOT_MOUNT = 3;

bool write_text(const char* file, std::string_view text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One write only, since the kernel takes an id map as a whole and won't accept it in pieces.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

#if defined(__linux__)
// A mount namespace of this (single-threaded) child: directly as root, or
// inside a user namespace of its own otherwise.
bool own_mount_namespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // Read before unshare: in a new user namespace without a map, both calls would return the
  // overflow id.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  (void)write_text("/proc/self/setgroups", "deny");
  // Maps a single id to itself, so uid 1000 writes "1000 1000 1". An unprivileged process may
  // write gid_map only once setgroups is denied.
  return write_text("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid)) &&
         write_text("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid));
}

bool mount_small_disk(const fs::path& folder, std::uint64_t bytes) {
  if (!own_mount_namespace()) return false;
  // Nothing mounted here may reach the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = fmt::format("size={}", bytes);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}
#else
// Mount namespaces are Linux's: elsewhere the tests that need one skip.
bool mount_small_disk(const fs::path&, std::uint64_t) {
  return false;
}
#endif

void send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::string> on_small_disk(const fs::path& folder, std::uint64_t bytes,
                                         const std::function<std::string()>& body) {
  fs::create_directories(folder);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (!mount_small_disk(folder, bytes)) ::_exit(CANNOT_MOUNT);
    // The body works on the child's copy of memory: of its results, only files outside the mount
    // and this text outlast it.
    send_all(pipe_fds[1], body());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  // Reads to the end before waiting, because a text larger than the pipe's buffer would otherwise
  // block the child for good.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_MOUNT) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fmt::format("the child process ended abnormally (status {:#x})", status);
  return text;
}

}  // namespace quell::test
