/*
 * Closes an owned file descriptor at most once and writes whole buffers to a descriptor, giving
 * failed system calls back as errno's text.
 */
#include "launcher/install/file_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  // fd_ is -1 before the result is known, so even after a failed close the destructor won't close
  // a number that may since belong to another file.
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
    // Retrying here could loop forever, as no bytes were taken.
    if (n == 0) return std::unexpected(std::string("nothing could be written"));
    // A write may be short: after 300 of 1000 bytes, the loop goes on with the remaining 700.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace quell
