#include "launcher/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace quell {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  (void)close();
}

std::expected<void, std::string> UniqueFd::close() {
  if (fd_ < 0) return {};
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(errno_text());
  return {};
}

std::string errno_text() {
  return std::strerror(errno);
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text());
    if (n == 0) return std::unexpected(std::string("nothing could be written"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes) {
  std::filesystem::path temp = path;
  temp.replace_filename(fmt::format(".{}.{}.tmp", path.filename().string(), ::getpid()));
  UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return std::unexpected(errno_text());
  auto done = write_all(out.get(), bytes);
  if (done && ::fsync(out.get()) != 0) done = std::unexpected(errno_text());
  if (auto closed = out.close(); done && !closed) done = closed;
  if (done && ::rename(temp.c_str(), path.c_str()) != 0) done = std::unexpected(errno_text());
  if (!done) ::unlink(temp.c_str());
  return done;
}

}  // namespace quell
