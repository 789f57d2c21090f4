/*
 * Plays a game server on the loopback address that answers a ping properly or misbehaves in a
 * chosen way. One thread accepts connections and serves them one after another, while the public
 * methods, called from the test, replace the behaviour under a lock. Each connection works from a
 * copy taken when it is accepted, so a change counts from the next connection on. A pipe watched
 * in the thread's waits lets the destructor stop it even in the middle of a reply.
 */
#include "tests/support/world_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tarn_shared/protocol/frame.hpp"
#include "tarn_shared/protocol/record_writer.hpp"
#include "tarn_shared/protocol/server_message.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/run_process.hpp"

namespace quell::test {

namespace protocol = tarn_shared::protocol;

namespace {

// Reads errno, so it must be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// What a connection gets. Only Reply and Slow use the payload, and only Slow and Drip use the
// pause.
struct Behaviour {
  enum class Kind { Reply, Silent, Slow, Drip, Oversized, HangUp };
  Kind kind = Kind::Reply;
  std::vector<std::uint8_t> payload;
  std::chrono::milliseconds pause{0};
};

// Listens on 127.0.0.1 or ::1 at a port the system chose.
Socket listen_on(WorldServer::Family family, std::uint16_t& port) {
  const bool v6 = family == WorldServer::Family::V6;
  Socket socket(stream_socket(v6 ? AF_INET6 : AF_INET));
  if (socket.fd() < 0) fail("socket");
  // Large enough for either family. It starts zeroed, and the port left at 0 asks the system to
  // choose one.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto& address = reinterpret_cast<sockaddr_in6&>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    length = sizeof address;
  } else {
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof address;
  }
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  if (::bind(socket.fd(), address, length) != 0) fail("bind");
  if (::listen(socket.fd(), 16) != 0) fail("listen");
  // Reads back the address to learn the chosen port, which is stored in network byte order.
  if (::getsockname(socket.fd(), address, &length) != 0) fail("getsockname");
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                  : reinterpret_cast<sockaddr_in&>(storage).sin_port);
  return socket;
}

std::vector<std::uint8_t> frame(std::span<const std::uint8_t> payload) {
  auto framed = protocol::frame_of(payload);
  if (!framed) throw std::runtime_error(framed.error().message);
  return *framed;
}

}  // namespace

// State shared by the test's thread and the server thread. The family, listener, port and pipe are
// set before the thread starts and stay as they are until it is joined, so they are read without
// the lock.
struct WorldServer::Impl {
  Family family = Family::V4;
  Socket listener;
  std::uint16_t port = 0;
  // The byte is never read back, so once written the pipe stays readable and every later wait ends
  // at once too.
  int wake[2] = {-1, -1};  // written once to end every wait
  mutable std::mutex lock;
  Behaviour behaviour;
  std::atomic<std::size_t> connections{0};
  std::vector<std::chrono::steady_clock::time_point> accepted;  // under `lock`
  std::thread thread;

  // Waits until `fd` is readable; false when the server is stopping or
  // `limit` passed (a negative limit waits without end).
  bool wait_readable(int fd, int limit_ms) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      const int n = ::poll(fds, 2, limit_ms);
      if (n < 0 && errno == EINTR) continue;
      // Stopping wins even when `fd` is readable as well.
      return n > 0 && fds[1].revents == 0;
    }
  }
  // Sleeps for `pause`; false when the server is stopping.
  bool pause_for(std::chrono::milliseconds pause) const {
    pollfd fd{wake[0], POLLIN, 0};
    // Zero means the whole pause went by with nothing on the wake pipe.
    return ::poll(&fd, 1, static_cast<int>(pause.count())) == 0;
  }

  void run() {
    // The next connection is accepted only when the current one is done, so a Silent or Drip
    // client keeps later ones waiting in the listen queue.
    while (wait_readable(listener.fd(), -1)) {
      Socket connection(accept_connection(listener.fd()));
      if (connection.fd() < 0) continue;
      // Raised before the time is recorded under the lock, so connections() can briefly be one
      // ahead of the size of connection_times().
      ++connections;
      Behaviour now;
      {
        std::lock_guard guard(lock);
        accepted.push_back(std::chrono::steady_clock::now());
        // Copied so that the lock is free while serving; a long Silent or Drip connection would
        // otherwise block the setters.
        now = behaviour;
      }
      serve(connection.fd(), now);
    }
  }

  void serve(int fd, const Behaviour& now) {
    // Leaves before reading anything, so the client gets no answer to its ping.
    if (now.kind == Behaviour::Kind::HangUp) return;
    if (!read_ping(fd)) return;
    switch (now.kind) {
      case Behaviour::Kind::Reply:
        send_all(fd, frame(now.payload));
        break;
      case Behaviour::Kind::Silent:
        // Until the client gives up (its read ends) or the server stops.
        while (wait_readable(fd, -1)) {
          char byte;
          if (::recv(fd, &byte, 1, 0) <= 0) break;
        }
        break;
      case Behaviour::Kind::Slow:
        for (const std::uint8_t byte : frame(now.payload)) {
          // The pause comes before every byte, the first included: a frame of 14 bytes at 10 ms
          // takes at least 140 ms.
          if (!pause_for(now.pause)) return;
          if (send_quietly(fd, &byte, 1) != 1) return;
        }
        break;
      case Behaviour::Kind::Drip: {
        // A frame of the largest accepted length, then its payload a byte at
        // a time until the client goes away or the server stops.
        const std::uint32_t length = protocol::MAX_FRAME;
        // The length goes out lowest byte first, so 0x01020304 would be sent as 04 03 02 01. The
        // fifth byte already belongs to the payload.
        const std::uint8_t head[5] = {std::uint8_t(length), std::uint8_t(length >> 8),
                                      std::uint8_t(length >> 16), std::uint8_t(length >> 24), 0x02};
        send_all(fd, head);
        const std::uint8_t byte = 0;
        while (pause_for(now.pause) && send_quietly(fd, &byte, 1) == 1) {
        }
        break;
      }
      case Behaviour::Kind::Oversized: {
        // One more than the limit. Only four bytes of the announced payload follow, so a client
        // has to judge by the length alone.
        const std::uint32_t length = protocol::MAX_FRAME + 1;
        const std::uint8_t head[8] = {std::uint8_t(length),
                                      std::uint8_t(length >> 8),
                                      std::uint8_t(length >> 16),
                                      std::uint8_t(length >> 24),
                                      0x02,
                                      0x05,
                                      0x64,
                                      0x00};
        send_all(fd, head);
        break;
      }
      case Behaviour::Kind::HangUp:
        break;
    }
  }

  // Waits for at least five bytes, the four of a length and one of payload, without looking at
  // what they say. The 5000 ms limit applies to each wait, not to the whole ping. False when the
  // client closes, a wait runs out or the server stops.
  bool read_ping(int fd) const {
    std::vector<std::uint8_t> got;
    while (got.size() < 5) {
      if (!wait_readable(fd, 5000)) return false;
      std::uint8_t buffer[16];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      got.insert(got.end(), buffer, buffer + n);
    }
    return true;
  }

  static void send_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // May take only part of the bytes; the loop goes on with the rest and gives up quietly once
      // the client has gone.
      const long n = send_quietly(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
  }
};

WorldServer::WorldServer(std::uint32_t players, std::uint32_t capacity, Family family)
    : impl_(std::make_unique<Impl>()) {
  impl_->family = family;
  impl_->listener = listen_on(family, impl_->port);
  if (!cloexec_pipe(impl_->wake)) fail("pipe");
  answer(players, capacity);
  // Started last, because run uses the listener, the wake pipe and the behaviour from its first
  // moment.
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

WorldServer::~WorldServer() {
  const char stop = 1;
  (void)!::write(impl_->wake[1], &stop, 1);
  // Joined before the pipe is closed, since the thread may still be polling its read end.
  impl_->thread.join();
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

std::uint16_t WorldServer::port() const {
  return impl_->port;
}

std::string WorldServer::host() const {
  // The brackets keep the address's own colons apart from the one before the port, as in
  // "[::1]:4000".
  const std::string address = impl_->family == Family::V6 ? "[::1]" : "127.0.0.1";
  return address + ":" + std::to_string(impl_->port);
}

void WorldServer::answer(std::uint32_t players, std::uint32_t capacity) {
  reply_payload(pong_payload(players, capacity));
}

void WorldServer::reply_payload(std::vector<std::uint8_t> payload) {
  std::lock_guard guard(impl_->lock);
  impl_->behaviour = Behaviour{Behaviour::Kind::Reply, std::move(payload), {}};
}

void WorldServer::silent() {
  std::lock_guard guard(impl_->lock);
  impl_->behaviour = Behaviour{Behaviour::Kind::Silent, {}, {}};
}

void WorldServer::slow(std::chrono::milliseconds pause) {
  std::lock_guard guard(impl_->lock);
  // Keeps the payload of a Reply set earlier, so answer(3, 20) and then slow() sends 3 of 20
  // slowly. After any other kind, an earlier slow() included, it falls back to 5 of 100.
  auto payload = impl_->behaviour.kind == Behaviour::Kind::Reply ? impl_->behaviour.payload
                                                                 : pong_payload(5, 100);
  impl_->behaviour = Behaviour{Behaviour::Kind::Slow, std::move(payload), pause};
}

void WorldServer::drip(std::chrono::milliseconds pause) {
  std::lock_guard guard(impl_->lock);
  impl_->behaviour = Behaviour{Behaviour::Kind::Drip, {}, pause};
}

// Returns a copy made under the lock, as the server thread may be adding to the list.
std::vector<std::chrono::steady_clock::time_point> WorldServer::connection_times() const {
  std::lock_guard guard(impl_->lock);
  return impl_->accepted;
}

void WorldServer::oversized() {
  std::lock_guard guard(impl_->lock);
  impl_->behaviour = Behaviour{Behaviour::Kind::Oversized, {}, {}};
}

void WorldServer::hang_up() {
  std::lock_guard guard(impl_->lock);
  impl_->behaviour = Behaviour{Behaviour::Kind::HangUp, {}, {}};
}

std::size_t WorldServer::connections() const {
  return impl_->connections.load();
}

bool WorldServer::ipv6_available() {
  Socket socket(stream_socket(AF_INET6));
  if (socket.fd() < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  // Creating the socket is not proof enough: a machine may support IPv6 yet have no ::1 address,
  // and then bind fails. Port 0 avoids a clash with a port in use.
  return ::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

std::vector<std::uint8_t> WorldServer::pong_payload(std::uint32_t players, std::uint32_t capacity) {
  // The order of these writes is the message's layout, so it must match what the client reads.
  protocol::RecordWriter writer;
  writer.variant_index(protocol::ServerMessage::PONG);
  writer.u32(players);
  writer.u32(capacity);
  writer.boolean(false);
  return writer.take();
}

}  // namespace quell::test
