#include "tests/support/loopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quell::test {
namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// overwrite it.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int stream_socket(int family) {
#if defined(SOCK_CLOEXEC)
  // Setting the flag in the same call leaves no moment in which another thread's fork and exec
  // could inherit the descriptor.
  return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
  const int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd >= 0) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

int accept_connection(int listener) {
#if defined(SOCK_CLOEXEC)
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#else
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd >= 0) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

long send_quietly(int fd, const void* bytes, std::size_t size) {
#if defined(MSG_NOSIGNAL)
  return ::send(fd, bytes, size, MSG_NOSIGNAL);
#else
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  return ::send(fd, bytes, size, 0);
#endif
}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check, self-assignment would close the descriptor and lose it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Marking it closed makes a second close, or the destructor after it, do nothing.
  fd_ = -1;
}

void Socket::reset() {
  if (fd_ < 0) return;
  // Lingering for zero seconds makes close() discard unsent data and send a reset.
  const linger abort_on_close{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  close();
}

LoopbackListener::LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  if (socket_.fd() < 0) fail("socket");
  auto address = loopback_address(0);
  if (::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    fail("bind");
  if (::listen(socket_.fd(), 16) != 0) fail("listen");
  // Binding to port 0 let the system choose, so the real port is read back here.
  socklen_t length = sizeof address;
  if (::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fail("getsockname");
  port_ = ntohs(address.sin_port);
}

Socket LoopbackListener::accept() {
  const int fd = ::accept(socket_.fd(), nullptr, nullptr);
  if (fd < 0) fail("accept");
  return Socket(fd);
}

Socket connect_loopback(std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM, 0));
  if (socket.fd() < 0) fail("socket");
  auto address = loopback_address(port);
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    fail("connect");
  return socket;
}

// One thread is enough: the kernel completes the connection into the listen queue, so connect
// returns before accept is called. The listener closes on return without affecting the accepted
// connection.
LoopbackPair loopback_pair() {
  LoopbackListener listener;
  auto client = connect_loopback(listener.port());
  return {std::move(client), listener.accept()};
}

void set_read_timeout(int fd, int milliseconds) {
  // 1500 becomes 1 second and 500000 microseconds; 0 turns the time-out off.
  const timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) fail("setsockopt");
}

}  // namespace quell::test
