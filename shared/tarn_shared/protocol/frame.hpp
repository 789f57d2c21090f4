// Frames: a 4-byte little-endian payload length, then the payload (one
// message in the record encoding), sent and received over a stream socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tarn_shared/protocol/client_message.hpp"

namespace tarn_shared::protocol {

// The largest payload length that read_frame accepts.
inline constexpr std::size_t MAX_FRAME = 1'048'576;

// A failed frame read or write.
struct IoError {
  enum class Kind {
    Os,             // the system call failed: os_code holds errno
    TimedOut,       // the socket's read or write time-out ran out (os_code holds errno)
    Interrupted,    // a call cut short by a signal; the frame operations repeat it
    WriteZero,      // a send reported 0 bytes sent
    UnexpectedEof,  // the stream ended inside a frame
    InvalidData,    // the bytes make no acceptable frame (or message)
  };
  Kind kind = Kind::Os;
  int os_code = 0;
  std::string message;
};

// An error of the system call that failed with `code` (an errno value).
IoError os_error(int code);

template <typename T>
using IoResult = std::expected<T, IoError>;

// One read or write call on a byte stream: the count moved, or the error.
// A read of 0 bytes means the stream has ended.
using ReadSome = std::function<IoResult<std::size_t>(std::span<std::uint8_t>)>;
using WriteSome = std::function<IoResult<std::size_t>(std::span<const std::uint8_t>)>;

// The frame of a client message, built in memory: its length, then its
// payload, in one buffer (for Ping: 01 00 00 00 01).
std::vector<std::uint8_t> encode_frame(ClientMessage message);
// The frame of any payload; a payload above MAX_FRAME, which no reader would
// accept, is refused with InvalidData.
IoResult<std::vector<std::uint8_t>> frame_of(std::span<const std::uint8_t> payload);

// Writes all of `bytes`: repeats interrupted calls, fails on a call that
// sends nothing (WriteZero) and on any other failure.
IoResult<void> write_all(const WriteSome& write_some, std::span<const std::uint8_t> bytes);

// Reads one frame and returns its payload. A length above MAX_FRAME fails
// with InvalidData ("frame too large") before anything more is read or
// allocated; the end of the stream inside the frame fails with UnexpectedEof.
// Reads through a buffer of 8,192 bytes; bytes read past the frame are dropped.
IoResult<std::vector<std::uint8_t>> read_frame(const ReadSome& read_some);

// The same over a connected stream socket. Time-outs set on it (SO_RCVTIMEO,
// SO_SNDTIMEO) end a blocked call with TimedOut. A send to a peer that has
// closed fails with an error instead of raising the broken-pipe signal.
IoResult<void> write_frame(int socket, ClientMessage message);
IoResult<std::vector<std::uint8_t>> read_frame(int socket);

// One send or recv on a socket, as write_all and read_frame use them.
WriteSome socket_writer(int socket);
ReadSome socket_reader(int socket);

// Ignores the broken-pipe signal for the whole process, so a write to a
// closed connection anywhere fails with an error instead of ending it.
void ignore_broken_pipe_signal();

}  // namespace tarn_shared::protocol
