// Small pieces of POSIX file handling shared by the launcher's modules.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace quell {

// Owns one file descriptor (-1 for none) and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the system's text when closing reports an error.
  std::expected<void, std::string> close();

 private:
  int fd_;
};

// The text of the current errno.
std::string errno_text();

// Writes every byte, retrying interrupted writes; the system's text on
// failure.
std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// Writes `bytes` to a temporary file beside `path` (named after it and this
// process), flushes it to the disk and renames it over `path`: the file
// holds either its old or its new content, never part of one. The
// temporary file is made anew with `mode` (before the umask), never
// through a link planted at its name, and removed on failure; the error is
// the system's text.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes, mode_t mode = 0600);
// The same through the temporary file `temp`, which must lie in the same
// folder as `path`.
std::expected<void, std::string> replace_file_via(const std::filesystem::path& temp,
                                                  const std::filesystem::path& path,
                                                  std::string_view bytes, mode_t mode = 0600);

// Reads the file at `path` whole when it is a regular file of at most
// `limit` bytes. A link is followed, but only to a regular file: a FIFO, a
// device, a socket or a folder is refused without blocking (checked before
// opening and again on what was opened), and so is a larger file, before
// any of it is read. The error is the system's text or says what was
// refused.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::uint64_t limit);

// Opens the file at `path` for reading under the same rules as
// read_regular_file, for a reader that takes it piece by piece.
std::expected<UniqueFd, std::string> open_regular_file(const std::filesystem::path& path,
                                                       std::uint64_t limit);

// The bytes of an open file as a stream buffer, read in chunks and never
// more than `limit` of them: a file that holds more ends there, marked as
// too long.
class FileInput : public std::streambuf {
 public:
  FileInput(int fd, std::uint64_t limit) : fd_(fd), left_(limit) {}
  // The file held more than the limit.
  bool too_long() const { return too_long_; }
  // A read failed (the system's text), or none.
  const std::string& error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::uint64_t left_;
  bool too_long_ = false;
  std::string error_;
  std::array<char, 64 * 1024> chunk_{};
};

// Reads a file that the user named (a path on the command line): a regular
// file as read_regular_file does, or a pipe ("/dev/stdin" fed by a pipe,
// "<(...)", a named FIFO), read until its writer closes it, but refused as
// soon as more than `limit` bytes came through it. Any other kind (a
// device, a socket) is refused without reading. A set `cancel` flag or the
// `time_limit` ends the wait for a pipe that is still open, within a tenth
// of a second, with an error.
std::expected<std::string, std::string> read_named_file(
    const std::filesystem::path& path, std::uint64_t limit,
    const std::atomic<bool>* cancel = nullptr,
    std::chrono::milliseconds time_limit = std::chrono::milliseconds::max());

// Creates `folder` and its missing parents, each with mode 0700 (before the
// umask): the folders the launcher keeps for one user are that user's
// alone. Folders that exist keep their modes. An empty error means done.
std::error_code create_private_folders(const std::filesystem::path& folder);

}  // namespace quell
