#include "launcher/gui/work/world_ping.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "launcher/file_io.hpp"
#include "tarn_shared/protocol/frame.hpp"
#include "tarn_shared/protocol/server_message.hpp"

namespace quell::gui {

namespace protocol = tarn_shared::protocol;
using Clock = std::chrono::steady_clock;

namespace {

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};
using AddrInfo = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// The first address the system's resolver gives for "host:port" or
// "[v6]:port"; nothing on any failure.
AddrInfo resolve(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == address.npos) return nullptr;
  const auto port = parse_world_port(address.substr(colon + 1));
  if (!port) return nullptr;
  std::string_view host = address.substr(0, colon);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    hints.ai_family = AF_INET6;
    hints.ai_flags |= AI_NUMERICHOST;
  }
  if (host.empty() || host.find('\0') != host.npos) return nullptr;
  addrinfo* found = nullptr;
  const std::string name(host);
  const std::string service = std::to_string(*port);
  if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return nullptr;
  return AddrInfo(found);
}

bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// A stream socket that is closed on exec and does not block. Where socket()
// takes no flags for either (macOS), they are set on the new socket.
UniqueFd open_stream_socket(int family) {
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
  return UniqueFd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
#else
  UniqueFd fd(::socket(family, SOCK_STREAM, 0));
  if (!fd.valid() || ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0 || !set_blocking(fd.get(), false))
    return UniqueFd();
  return fd;
#endif
}

bool stop_requested(const StopSignal* stop) {
  return stop && stop->requested();
}

// The longest single wait: a whole step, or a short one when a stop request
// must be noticed soon.
std::chrono::milliseconds wait_step(std::chrono::milliseconds step, const StopSignal* stop) {
  return stop ? std::min(step, PING_STOP_CHECK) : step;
}

// Waits until the non-blocking connect finishes, at most `limit`.
bool finish_connect(int fd, std::chrono::milliseconds limit, const StopSignal* stop) {
  const auto deadline = Clock::now() + limit;
  pollfd waiting{fd, POLLOUT, 0};
  for (;;) {
    if (stop_requested(stop)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int n = ::poll(&waiting, 1, static_cast<int>(wait_step(left, stop).count()));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;
    if (n < 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
}

// A connected, blocking socket, or nothing.
UniqueFd connect_to(const addrinfo& address, std::chrono::milliseconds limit,
                    const StopSignal* stop) {
  UniqueFd fd = open_stream_socket(address.ai_family);
  if (!fd.valid()) return UniqueFd();
  if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS || !finish_connect(fd.get(), limit, stop)) return UniqueFd();
  }
  if (!set_blocking(fd.get(), true)) return UniqueFd();
  return fd;
}

// A socket time-out of at least 1 ms (0 would mean none at all).
timeval timeout_value(std::chrono::milliseconds limit) {
  limit = std::max(limit, std::chrono::milliseconds(1));
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  return {static_cast<time_t>(seconds.count()),
          static_cast<suseconds_t>((limit - seconds).count() * 1000)};
}

void set_io_timeouts(int fd, std::chrono::milliseconds limit) {
  const timeval value = timeout_value(limit);
  // A failure to set either is ignored.
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

// The time left until `deadline`, at most `step`; zero once it has passed.
std::chrono::milliseconds left_of(Clock::time_point deadline, std::chrono::milliseconds step) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), step);
}

// Reads from the socket with each read waiting at most the read time-out
// and never past the exchange's deadline; a stop request ends a read
// within PING_STOP_CHECK.
protocol::ReadSome deadline_reader(int fd, Clock::time_point deadline, std::chrono::milliseconds io,
                                   const StopSignal* stop) {
  return [fd, deadline, io, stop, read_some = protocol::socket_reader(fd)](
             std::span<std::uint8_t> bytes) -> protocol::IoResult<std::size_t> {
    const auto until = std::min(deadline, Clock::now() + io);
    for (;;) {
      if (stop_requested(stop))
        return std::unexpected(protocol::IoError{protocol::IoError::Kind::Os, ECANCELED,
                                                 "the exchange was asked to stop"});
      const auto left = left_of(until, wait_step(io, stop));
      if (left.count() == 0)
        return std::unexpected(protocol::IoError{protocol::IoError::Kind::TimedOut, ETIMEDOUT,
                                                 "the exchange outlasted its deadline"});
      const timeval value = timeout_value(left);
      (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
      auto got = read_some(bytes);
      if (got || got.error().kind != protocol::IoError::Kind::TimedOut) return got;
    }
  };
}

// The Pong of one exchange on a connected socket, or nothing.
std::optional<protocol::ServerMessage::Pong> exchange(int fd, Clock::time_point deadline,
                                                      std::chrono::milliseconds io,
                                                      const StopSignal* stop) {
  // The request goes out on a second handle of the same socket.
  UniqueFd writer(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!writer.valid()) return std::nullopt;
  set_io_timeouts(fd, left_of(deadline, io));
  if (!protocol::write_frame(writer.get(), protocol::ClientMessage::Ping)) return std::nullopt;
  const auto payload = protocol::read_frame(deadline_reader(fd, deadline, io, stop));
  // A stopped loop drops its results: a whole frame is not decoded for
  // nothing.
  if (!payload || stop_requested(stop)) return std::nullopt;
  const auto message = protocol::decode_server_message(*payload);
  if (!message) return std::nullopt;
  return message->pong();
}

}  // namespace

WorldStatus ping_world(const WorldEntry& world, const PingTimeouts& timeouts,
                       const StopSignal* stop) {
  if (!valid_world_host(world.host)) return {WorldStatus::Offline{}};
  const AddrInfo address = resolve(world_address(world.host));
  if (!address) return {WorldStatus::Offline{}};
  const auto started = Clock::now();
  const auto deadline = started + timeouts.whole();
  const UniqueFd socket = connect_to(*address, timeouts.connect, stop);
  if (!socket.valid()) return {WorldStatus::Offline{}};
  const auto pong = exchange(socket.get(), deadline, timeouts.io, stop);
  if (!pong) return {WorldStatus::Offline{}};
  return {WorldStatus::Online{pong->players, pong->capacity, ping_ms(Clock::now() - started)}};
}

std::uint32_t ping_ms(Clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (ms < 0) return 0;
  return ms >= PING_CAP_MS ? PING_CAP_MS : static_cast<std::uint32_t>(ms);
}

}  // namespace quell::gui
