/*
 * Sends and receives frames made of a four-byte length, lowest byte first, and a payload. Writing
 * encodes the message, adds the length and lets write_all repeat until every byte is taken;
 * reading takes the length, checks it and then fills the payload. Both loops work on callbacks,
 * and the socket functions only supply callbacks around send and recv. Failures travel back as
 * IoError values.
 */
#include "tarn_shared/protocol/frame.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <system_error>

namespace tarn_shared::protocol {
namespace {

// The most bytes handed to one system call.
constexpr std::size_t MAX_CALL_BYTES = INT_MAX;
constexpr std::size_t READ_BUFFER_BYTES = 8'192;

IoError error_of(IoError::Kind kind, std::string message) {
  return IoError{kind, 0, std::move(message)};
}

// Repeats a call that a signal cut short.
template <typename Call>
auto retry_interrupted(const Call& call) {
  for (;;) {
    auto result = call();
    // Only an interruption is retried; a timeout goes back to the caller like other errors.
    if (result || result.error().kind != IoError::Kind::Interrupted) return result;
  }
}

// Reads through one buffer that lives as long as one frame read.
class BufferedReader {
 public:
  // Keeps a reference, so the source must outlive the reader.
  explicit BufferedReader(const ReadSome& source) : source_(source) {}

  // Fills `out` completely, or fails.
  IoResult<void> read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
      if (start_ == end_) {
        // A request at least as large as the buffer bypasses it.
        const auto target = out.size() >= buffer_.size() ? out : std::span<std::uint8_t>(buffer_);
        const auto got = retry_interrupted([&] { return source_(target); });
        if (!got) return std::unexpected(got.error());
        // The source has ended with bytes still owed, even if part of `out` is already filled.
        if (*got == 0)
          return std::unexpected(error_of(IoError::Kind::UnexpectedEof, "unexpected end of file"));
        // The bytes went straight into `out`, so there is nothing to copy from the buffer.
        if (target.data() == out.data()) {
          out = out.subspan(*got);
          continue;
        }
        start_ = 0;
        end_ = *got;
      }
      // What is left over serves the next request: if the first read brings 14 bytes, 4 fill the
      // length and 10 wait for the payload.
      const std::size_t n = std::min(out.size(), end_ - start_);
      std::copy_n(buffer_.begin() + start_, n, out.begin());
      start_ += n;
      out = out.subspan(n);
    }
    return {};
  }

 private:
  const ReadSome& source_;
  std::array<std::uint8_t, READ_BUFFER_BYTES> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

#if defined(MSG_NOSIGNAL)
// Makes a write to a closed connection fail with EPIPE instead of raising SIGPIPE.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#else
constexpr int SEND_FLAGS = 0;
#endif

// Where send has no MSG_NOSIGNAL, the socket itself is told not to signal.
void keep_socket_from_signalling([[maybe_unused]] int socket) {
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

// The payload's length (at most MAX_FRAME), then the payload.
std::vector<std::uint8_t> length_prefixed(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame;
  frame.reserve(4 + payload.size());
  auto length = static_cast<std::uint32_t>(payload.size());
  // Lowest byte first, as read_frame expects: a length of 300 is written as 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i, length >>= 8) frame.push_back(static_cast<std::uint8_t>(length));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

}  // namespace

IoError os_error(int code) {
  auto kind = IoError::Kind::Os;
  if (code == EINTR) kind = IoError::Kind::Interrupted;
  // A socket with a time limit reports its expiry with these codes. Both are tested because
  // systems may give them different values.
  if (code == EAGAIN || code == EWOULDBLOCK) kind = IoError::Kind::TimedOut;
  return IoError{kind, code, std::generic_category().message(code)};
}

std::vector<std::uint8_t> encode_frame(ClientMessage message) {
  RecordWriter writer;
  encode_client_message(message, writer);
  return length_prefixed(writer.bytes());
}

IoResult<std::vector<std::uint8_t>> frame_of(std::span<const std::uint8_t> payload) {
  // Has to come before length_prefixed, which narrows the size to 32 bits.
  if (payload.size() > MAX_FRAME)
    return std::unexpected(error_of(IoError::Kind::InvalidData, "frame too large"));
  return length_prefixed(payload);
}

IoResult<void> write_all(const WriteSome& write_some, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto chunk = bytes.first(std::min(bytes.size(), MAX_CALL_BYTES));
    const auto sent = retry_interrupted([&] { return write_some(chunk); });
    if (!sent) return std::unexpected(sent.error());
    // Without this check, a writer that takes nothing would keep the loop running forever.
    if (*sent == 0)
      return std::unexpected(error_of(IoError::Kind::WriteZero, "failed to write whole frame"));
    // A call may take only part of the chunk, and the rest goes out next time round. The bound
    // keeps subspan within range whatever count the callback reports.
    bytes = bytes.subspan(std::min(*sent, bytes.size()));
  }
  return {};
}

IoResult<std::vector<std::uint8_t>> read_frame(const ReadSome& read_some) {
  BufferedReader reader(read_some);
  std::array<std::uint8_t, 4> prefix{};
  if (auto ok = reader.read_exact(prefix); !ok) return std::unexpected(ok.error());
  // Each byte is widened before its shift, since shifting a plain int by 24 could reach the sign
  // bit.
  const std::uint32_t length =
      static_cast<std::uint32_t>(prefix[0]) | static_cast<std::uint32_t>(prefix[1]) << 8 |
      static_cast<std::uint32_t>(prefix[2]) << 16 | static_cast<std::uint32_t>(prefix[3]) << 24;
  // Checked before the payload is allocated, so a bad prefix can't ask for close to 4 GiB.
  if (length > MAX_FRAME)
    return std::unexpected(error_of(IoError::Kind::InvalidData, "frame too large"));
  std::vector<std::uint8_t> payload(length);
  if (auto ok = reader.read_exact(payload); !ok) return std::unexpected(ok.error());
  return payload;
}

// The callback holds the descriptor's number without owning it, so the socket must stay open while
// the callback is in use.
WriteSome socket_writer(int socket) {
  return [socket](std::span<const std::uint8_t> bytes) -> IoResult<std::size_t> {
    const auto sent =
        ::send(socket, bytes.data(), std::min(bytes.size(), MAX_CALL_BYTES), SEND_FLAGS);
    if (sent < 0) return std::unexpected(os_error(errno));
    return static_cast<std::size_t>(sent);
  };
}

ReadSome socket_reader(int socket) {
  return [socket](std::span<std::uint8_t> bytes) -> IoResult<std::size_t> {
    const auto got = ::recv(socket, bytes.data(), std::min(bytes.size(), MAX_CALL_BYTES), 0);
    if (got < 0) return std::unexpected(os_error(errno));
    // Zero means the other side has closed the connection, which read_exact turns into
    // UnexpectedEof.
    return static_cast<std::size_t>(got);
  };
}

IoResult<void> write_frame(int socket, ClientMessage message) {
  keep_socket_from_signalling(socket);
  return write_all(socket_writer(socket), encode_frame(message));
}

IoResult<std::vector<std::uint8_t>> read_frame(int socket) {
  return read_frame(socket_reader(socket));
}

// Applies to the whole process, so writes to closed pipes also fail with an error, not just those
// to sockets.
void ignore_broken_pipe_signal() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tarn_shared::protocol
