/*
 * Wraps POSIX descriptors for writing, replacing and reading files, with failures returned as
 * text. A replacement is written in full to a temporary name and then renamed over the target.
 * Reads check a file's kind and size before and after opening it, then ask for one byte more than
 * the limit allows, so that growth is noticed. read_named_file also takes named pipes, which it
 * waits on in short steps so that a cancel flag or time limit can end the wait.
 */
#include "launcher/file_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace quell {

// Closes the descriptor held so far before taking the other's, and drops any error of that close;
// moving onto itself changes nothing.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// An error from closing is lost here, so a writer that needs it calls close() first, as
// replace_file_via does.
UniqueFd::~UniqueFd() {
  (void)close();
}

std::expected<void, std::string> UniqueFd::close() {
  if (fd_ < 0) return {};
  // The number is given up before the call, so even a failed close is not repeated; by then the
  // system may have handed the same number to another file.
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(errno_text());
  return {};
}

std::string errno_text() {
  return std::strerror(errno);
}

// One write may take only part of the bytes, so the rest is offered again until none is left;
// empty input succeeds without a write.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text());
    // Without this a write that takes nothing would repeat forever.
    if (n == 0) return std::unexpected(std::string("nothing could be written"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes, mode_t mode) {
  std::filesystem::path temp = path;
  // The temporary file lies in the target's own folder because rename can't cross file systems.
  // For "settings.json" and process 4242 it is ".settings.json.4242.tmp".
  temp.replace_filename(fmt::format(".{}.{}.tmp", path.filename().string(), ::getpid()));
  return replace_file_via(temp, path, bytes, mode);
}

std::expected<void, std::string> replace_file_via(const std::filesystem::path& temp,
                                                  const std::filesystem::path& path,
                                                  std::string_view bytes, mode_t mode) {
  // A leftover of an earlier process with this id, or anything planted at
  // the name, goes; the file is then made anew, never opened through a link.
  ::unlink(temp.c_str());
  UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out.valid()) return std::unexpected(errno_text());
  auto done = write_all(out.get(), bytes);
  // Synced before the rename; otherwise a crash could leave the final name on a file whose data
  // never reached the disk.
  if (done && ::fsync(out.get()) != 0) done = std::unexpected(errno_text());
  // The close always runs, but its error is kept only when nothing failed earlier, so the first
  // cause is the one reported.
  if (auto closed = out.close(); done && !closed) done = closed;
  // The rename swaps the files in one step: a reader finds the old content or the new, never a
  // part. On failure the target stays as it was and the temporary file is removed.
  if (done && ::rename(temp.c_str(), path.c_str()) != 0) done = std::unexpected(errno_text());
  if (!done) ::unlink(temp.c_str());
  return done;
}

namespace {

// Uses a larger unit only when it divides evenly: 1048576 is "1 MiB", 65536 is "64 KiB" and 1536
// stays "1536 bytes". Zero divides by everything, so it is kept out of both units.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;
  if (bytes != 0 && bytes % MiB == 0) return fmt::format("{} MiB", bytes / MiB);
  if (bytes != 0 && bytes % KiB == 0) return fmt::format("{} KiB", bytes / KiB);
  return fmt::format("{} bytes", bytes);
}

// Why a file of this kind and size is not read; none when it may be.
std::optional<std::string> refusal(const struct stat& st, std::uint64_t limit) {
  if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
  // The limit itself is allowed; only a larger size is refused.
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return fmt::format("the file is larger than {}", size_text(limit));
  return std::nullopt;
}

}  // namespace

std::expected<UniqueFd, std::string> open_regular_file(const std::filesystem::path& path,
                                                       std::uint64_t limit) {
  // Looked at before it is opened, so that no device is opened at all, and
  // again once open, as the name may have been given to another file since.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno_text());
  if (auto refused = refusal(st, limit)) return std::unexpected(*refused);
  // O_NONBLOCK keeps the open from hanging if the name has become a pipe with no writer; the
  // second check then refuses it.
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(errno_text());
  if (::fstat(in.get(), &st) != 0) return std::unexpected(errno_text());
  if (auto refused = refusal(st, limit)) return std::unexpected(*refused);
  return in;
}

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::uint64_t limit) {
  auto in = open_regular_file(path, limit);
  if (!in) return std::unexpected(in.error());
  struct stat st {};
  if (::fstat(in->get(), &st) != 0) return std::unexpected(errno_text());

  std::string bytes;
  // The measured size only reserves memory; the loop below reads to the real end, whether the file
  // has grown or shrunk.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    // One byte past the limit tells a file that grew since it was measured.
    const std::uint64_t room = limit - std::min<std::uint64_t>(limit, bytes.size()) + 1;
    // With a limit of 100000 the first read asks for 65536 bytes and, if it gets them, the next
    // for 34465, which is the remainder plus the one extra byte.
    const ssize_t n = ::read(in->get(), buffer, std::min<std::uint64_t>(sizeof buffer, room));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text());
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit)
      return std::unexpected(fmt::format("the file is larger than {}", size_text(limit)));
  }
  return bytes;
}

// Refills the stream's buffer once it is used up, keeping in left_ how many bytes may still be
// handed out.
FileInput::int_type FileInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // After a failure or an overlong file each further call reports the end. The stream itself can't
  // tell these from a real end, so too_long_ and error_ hold the difference.
  if (too_long_ || !error_.empty()) return traits_type::eof();
  // One byte past the limit tells a file that grew since it was measured.
  const std::uint64_t wanted = std::min<std::uint64_t>(chunk_.size(), left_ + 1);
  ssize_t n = 0;
  do {
    n = ::read(fd_, chunk_.data(), wanted);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error_ = errno_text();
  if (n <= 0) return traits_type::eof();
  auto got = static_cast<std::uint64_t>(n);
  // The extra byte is never handed out: with 5 bytes left and 6 read, the flag is set, 5 are
  // delivered and the next call reports the end.
  if (got > left_) {
    too_long_ = true;
    got = left_;
  }
  left_ -= got;
  if (got == 0) return traits_type::eof();
  setg(chunk_.data(), chunk_.data(), chunk_.data() + got);
  return traits_type::to_int_type(*gptr());
}

namespace {

// How long one wait for a pipe's data lasts before the cancel flag and the
// time limit are looked at again.
constexpr std::chrono::milliseconds PIPE_WAIT_STEP{100};

// Waits until the pipe has data or is closed; an error when cancelled or
// past `deadline`.
std::expected<void, std::string> wait_for_pipe(int fd, const std::atomic<bool>* cancel,
                                               std::chrono::steady_clock::time_point deadline) {
  pollfd waiting{fd, POLLIN, 0};
  for (;;) {
    if (cancel && cancel->load()) return std::unexpected(std::string("the read was cancelled"));
    // Rounded up, so that a remaining part of a millisecond still counts as time left instead of
    // ending the wait early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected(std::string("the pipe did not end in time"));
    // With 250 ms left and no data, the waits last about 100, 100 and 50 ms.
    const int n = ::poll(&waiting, 1, static_cast<int>(std::min(left, PIPE_WAIT_STEP).count()));
    // A closed or failed pipe also ends the wait; the read that follows tells which it was.
    if (n > 0) return {};
    if (n < 0 && errno != EINTR) return std::unexpected(errno_text());
  }
}

std::expected<std::string, std::string> read_pipe(int fd, std::uint64_t limit,
                                                  const std::atomic<bool>* cancel,
                                                  std::chrono::milliseconds time_limit) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  // A very long time limit would overflow when added to the clock, so it becomes the latest time
  // point instead.
  const auto deadline = time_limit >= room ? Clock::time_point::max() : now + time_limit;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    auto ready = wait_for_pipe(fd, cancel, deadline);
    if (!ready) return std::unexpected(ready.error());
    // One byte past the limit tells a pipe that holds too much.
    const std::uint64_t room = limit - std::min<std::uint64_t>(limit, bytes.size()) + 1;
    const ssize_t n = ::read(fd, buffer, std::min<std::uint64_t>(sizeof buffer, room));
    // The descriptor doesn't block, so the data may be gone again after the wait; the loop then
    // goes back to waiting under the same deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::unexpected(errno_text());
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit)
      return std::unexpected(fmt::format("the pipe holds more than {}", size_text(limit)));
  }
}

}  // namespace

std::expected<std::string, std::string> read_named_file(const std::filesystem::path& path,
                                                        std::uint64_t limit,
                                                        const std::atomic<bool>* cancel,
                                                        std::chrono::milliseconds time_limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno_text());
  // Folders take this way too, so they get the system's own message for a directory.
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return read_regular_file(path, limit);
  if (!S_ISFIFO(st.st_mode)) return std::unexpected(std::string("not a regular file or a pipe"));
  // Opened without waiting for a writer, and checked again once open.
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(errno_text());
  if (::fstat(in.get(), &st) != 0) return std::unexpected(errno_text());
  // The name may have been given to something else between the look and the open, so the opened
  // file itself must be a pipe.
  if (!S_ISFIFO(st.st_mode)) return std::unexpected(std::string("not a regular file or a pipe"));
  return read_pipe(in.get(), limit, cancel, time_limit);
}

std::error_code create_private_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return {};
  const std::filesystem::path parent = folder.parent_path();
  // Parents are made first, and the recursion ends at an existing folder, an empty path or a root
  // that is its own parent.
  if (!parent.empty() && parent != folder) {
    if (auto failed = create_private_folders(parent)) return failed;
  }
  // Only the owner gets access to folders made here; existing ones keep their mode. EEXIST is let
  // through because another process may have made the folder meanwhile, and the next check makes
  // sure it is one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::error_code(errno, std::generic_category());
  if (!std::filesystem::is_directory(folder, ec))
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

}  // namespace quell
