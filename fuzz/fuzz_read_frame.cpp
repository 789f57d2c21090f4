// Feeds arbitrary byte streams to read_frame. The first input byte picks how
// the stream arrives: its high bit a real socket pair, else a scripted
// stream handing out at most (low bits + 1) bytes per call with some calls
// interrupted (the second byte's bits). The rest is the stream. Checks that
// the result is exactly what the frame rules say.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/fuzz_check.hpp"
#include "tarn_shared/protocol/frame.hpp"

using namespace tarn_shared::protocol;
using fuzz::check;

namespace {

// Writes the whole stream into a socket pair, closes the writing end, and
// reads one frame from the other. The stream must fit the socket's buffer.
IoResult<std::vector<std::uint8_t>> read_through_socket(std::span<const std::uint8_t> stream) {
  int fds[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  const int size = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  while (!stream.empty()) {
    const auto sent = ::send(fds[1], stream.data(), stream.size(), MSG_NOSIGNAL);
    check(sent > 0);
    stream = stream.subspan(static_cast<std::size_t>(sent));
  }
  ::close(fds[1]);
  auto result = read_frame(fds[0]);
  ::close(fds[0]);
  return result;
}

IoResult<std::vector<std::uint8_t>> read_scripted(std::span<const std::uint8_t> stream,
                                                  std::size_t chunk, std::uint8_t interrupts) {
  std::size_t calls = 0;
  const ReadSome source = [&](std::span<std::uint8_t> out) -> IoResult<std::size_t> {
    if (calls < 8 && (interrupts >> calls++ & 1)) return std::unexpected(os_error(EINTR));
    const auto n = std::min({out.size(), stream.size(), chunk});
    std::copy_n(stream.begin(), n, out.begin());
    stream = stream.subspan(n);
    return n;
  };
  return read_frame(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 256 * 1024) return -1;
  const std::uint8_t mode = data[0];
  const std::uint8_t interrupts = data[1];
  const std::span<const std::uint8_t> stream(data + 2, size - 2);

  const auto frame = (mode & 0x80) ? read_through_socket(stream)
                                   : read_scripted(stream, (mode & 0x7F) + 1u, interrupts);

  if (stream.size() < 4) {
    check(!frame && frame.error().kind == IoError::Kind::UnexpectedEof);
    return 0;
  }
  const std::size_t length = stream[0] | stream[1] << 8 | stream[2] << 16 |
                             static_cast<std::size_t>(stream[3]) << 24;
  if (length > MAX_FRAME) {
    check(!frame && frame.error().kind == IoError::Kind::InvalidData);
  } else if (stream.size() - 4 < length) {
    check(!frame && frame.error().kind == IoError::Kind::UnexpectedEof);
  } else {
    check(frame.has_value() && frame->size() == length &&
          std::equal(frame->begin(), frame->end(), stream.begin() + 4));
  }
  return 0;
}
