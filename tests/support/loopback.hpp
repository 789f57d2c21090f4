// Real TCP connections over 127.0.0.1 for tests of socket code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quell::test {

// A socket descriptor, closed with the object.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  void close();
  // Closes so that the peer gets a reset instead of an orderly end.
  void reset();

 private:
  int fd_ = -1;
};

// A listening socket on 127.0.0.1 at a port the system chose.
class LoopbackListener {
 public:
  LoopbackListener();
  std::uint16_t port() const { return port_; }
  Socket accept();

 private:
  Socket socket_;
  std::uint16_t port_ = 0;
};

// Connects to 127.0.0.1 at `port`.
Socket connect_loopback(std::uint16_t port);

// Both ends of one loopback TCP connection.
struct LoopbackPair {
  Socket client;
  Socket server;
};
LoopbackPair loopback_pair();

// A new stream socket of `family`, closed on exec; -1 on failure.
int stream_socket(int family);

// Accepts one connection on `listener`, closed on exec; -1 on failure.
int accept_connection(int listener);

// send() that never raises SIGPIPE: MSG_NOSIGNAL where send() has it, the
// socket's SO_NOSIGPIPE elsewhere (macOS).
long send_quietly(int fd, const void* bytes, std::size_t size);

// Sets the read time-out of a socket (SO_RCVTIMEO), in milliseconds.
void set_read_timeout(int fd, int milliseconds);

}  // namespace quell::test
