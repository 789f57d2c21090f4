/*
 * Checks length-prefixed framing at three levels: building frames as plain bytes, exchanging them
 * over a real loopback connection, and reading or writing through scripted callables that replace
 * the socket. A frame is a four-byte little-endian payload length followed by the payload, which
 * may hold at most MAX_FRAME bytes. The socket tests write on one end of a pair and look at the
 * other. The scripted ones fix the exact order of pieces, interruptions and errors, which a real
 * socket can't produce on demand.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <deque>
#include <thread>

#include "tarn_shared/protocol/frame.hpp"
#include "tarn_shared/protocol/server_message.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/loopback.hpp"

namespace tarn_shared::protocol {
namespace {

using quell::test::hex;
using quell::test::loopback_pair;
using quell::test::LoopbackPair;
using quell::test::to_hex;

// Guards the reading tests: a read that should have stopped by itself fails
// with TimedOut after this long instead of hanging the suite.
constexpr int GUARD_MS = 20'000;

// Loops because send may accept only part of the data; each pass drops what was sent from the
// front of the span, and an empty span sends nothing. A failed ASSERT returns from this helper
// only, so the calling test carries on.
void send_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto sent = ::send(fd, bytes.data(), bytes.size(), 0);
    ASSERT_GT(sent, 0) << "send failed: " << errno;
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
}

// The term i * 7 alone would repeat every 256 bytes, so a lost or swapped block of that size would
// go unseen. Adding i / 251 shifts later blocks: byte 0 is 0, while byte 256 is 1792 + 1, which is
// 1 modulo 256.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// The payload is the single byte 01, so the length in front of it is 1, lowest byte first.
TEST(Frame, PingIsFiveBytes) {
  EXPECT_EQ(to_hex(encode_frame(ClientMessage::Ping)), "01 00 00 00 01");
}

// The limit applies to the payload without its four length bytes. A payload of MAX_FRAME + 1 bytes
// gives an error value and no frame.
TEST(Frame, PayloadOverTheLimitIsNotFramed) {
  EXPECT_EQ(frame_of(hex("02 05 64 00")).value(), hex("04 00 00 00 02 05 64 00"));
  const auto over = frame_of(pattern(MAX_FRAME + 1));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, IoError::Kind::InvalidData);
}

TEST(FrameExchange, PingGoesOutWhole) {
  auto pair = loopback_pair();
  ASSERT_TRUE(write_frame(pair.client.fd(), ClientMessage::Ping).has_value());
  // Closing the writing end makes recv return 0 once the sent bytes are drained. The loop can
  // therefore collect everything, and a stray extra byte would show up in the comparison.
  pair.client.close();
  quell::test::set_read_timeout(pair.server.fd(), GUARD_MS);
  std::vector<std::uint8_t> received;
  std::uint8_t buffer[16];
  for (;;) {
    const auto got = ::recv(pair.server.fd(), buffer, sizeof buffer, 0);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    received.insert(received.end(), buffer, buffer + got);
  }
  EXPECT_EQ(to_hex(received), "01 00 00 00 01");
}

// The largest frame arrives whole, in many reads, while the peer still writes.
TEST(FrameExchange, LargestFrameIsRead) {
  auto pair = loopback_pair();
  quell::test::set_read_timeout(pair.client.fd(), GUARD_MS);
  const auto payload = pattern(MAX_FRAME);
  const auto bytes = frame_of(payload);
  ASSERT_TRUE(bytes.has_value());
  // The frame may be larger than the socket buffers hold, so sending it from this thread before
  // reading could block forever.
  std::thread peer([&] { send_all(pair.server.fd(), *bytes); });
  const auto frame = read_frame(pair.client.fd());
  // The join has to come before the assertions: a failed ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the process.
  peer.join();
  ASSERT_TRUE(frame.has_value()) << frame.error().message;
  EXPECT_EQ(frame->size(), MAX_FRAME);
  EXPECT_TRUE(*frame == payload);
}

// One byte over the limit is refused from the length alone: nothing more is
// read (the peer sends nothing more and keeps the connection open).
TEST(FrameExchange, FrameOverTheLimitIsRefusedAtOnce) {
  auto pair = loopback_pair();
  quell::test::set_read_timeout(pair.client.fd(), GUARD_MS);
  send_all(pair.server.fd(), hex("01 00 10 00"));
  const auto frame = read_frame(pair.client.fd());
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().kind, IoError::Kind::InvalidData);
  EXPECT_EQ(frame.error().message, "frame too large");

  // The largest length four bytes can express is refused in the same way. Adding the four header
  // bytes to it in 32 bits would wrap round to 3, which would look like a small frame.
  send_all(pair.server.fd(), hex("FF FF FF FF 02"));
  const auto largest = read_frame(pair.client.fd());
  ASSERT_FALSE(largest.has_value());
  EXPECT_EQ(largest.error().message, "frame too large");
}

// A length of zero is valid for the framing layer. Only the message decoder rejects the empty
// payload, because the variant index is missing.
TEST(FrameExchange, EmptyFrameIsAnEmptyPayload) {
  auto pair = loopback_pair();
  send_all(pair.server.fd(), hex("00 00 00 00"));
  const auto frame = read_frame(pair.client.fd());
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(frame->empty());
  const auto message = decode_server_message(*frame);
  ASSERT_FALSE(message.has_value());
  EXPECT_EQ(message.error(), DecodeError::EndOfInput);
}

// The four payload bytes are variant index 2, then 5, 100 (hex 64) and false.
TEST(FrameExchange, PongFrameDecodes) {
  auto pair = loopback_pair();
  send_all(pair.server.fd(), hex("04 00 00 00 02 05 64 00"));
  const auto frame = read_frame(pair.client.fd());
  ASSERT_TRUE(frame.has_value());
  const auto message = decode_server_message(*frame);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->pong(), (ServerMessage::Pong{5, 100, false}));
}

TEST(FrameExchange, EarlyCloseIsUnexpectedEnd) {
  // The stream ends before any byte, inside the length, inside a five-byte payload, and inside a
  // payload of exactly the largest allowed length. That last length passes the size check, so the
  // error must come from the missing bytes.
  for (const char* sent : {"", "01 00", "05 00 00 00 02 05", "00 00 10 00 01 02 03"}) {
    SCOPED_TRACE(sent);
    auto pair = loopback_pair();
    quell::test::set_read_timeout(pair.client.fd(), GUARD_MS);
    send_all(pair.server.fd(), hex(sent));
    pair.server.close();
    const auto frame = read_frame(pair.client.fd());
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error().kind, IoError::Kind::UnexpectedEof) << frame.error().message;
  }
}

// A peer that never answers: the socket's read time-out ends the read with
// an error value.
TEST(FrameExchange, ReadTimeOutIsAnError) {
  auto pair = loopback_pair();
  // Here the time-out is the expected result, so it is far shorter than GUARD_MS. Two of the four
  // length bytes do arrive, so the read is stopped in the middle of a frame.
  quell::test::set_read_timeout(pair.client.fd(), 50);
  send_all(pair.server.fd(), hex("05 00"));
  const auto frame = read_frame(pair.client.fd());
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().kind, IoError::Kind::TimedOut);
}

// Writing to a connection that is closed fails with an error value; the
// broken-pipe signal never ends the process.
TEST(FrameExchange, WriteToClosedConnectionFails) {
  {
    SCOPED_TRACE("closed for writing here");
    auto pair = loopback_pair();
    // Shutting down the sending side locally makes the very first write fail, with no dependence
    // on when a peer's packet arrives.
    ASSERT_EQ(::shutdown(pair.client.fd(), SHUT_WR), 0);
    const auto result = write_frame(pair.client.fd(), ClientMessage::Ping);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().os_code, EPIPE) << result.error().message;
  }
  {
    SCOPED_TRACE("reset by the peer");
    auto pair = loopback_pair();
    pair.server.reset();
    std::vector<int> codes;
    // Early writes may succeed until the reset reaches this end, hence the repeated attempts. Two
    // failures are collected because the error code may change from one write to the next; either
    // code is accepted for both.
    for (int i = 0; i < 100 && codes.size() < 2; ++i)
      if (const auto result = write_frame(pair.client.fd(), ClientMessage::Ping); !result)
        codes.push_back(result.error().os_code);
    ASSERT_EQ(codes.size(), 2u);
    for (const int code : codes) EXPECT_TRUE(code == ECONNRESET || code == EPIPE) << code;
  }
}

// No open descriptor is negative, so the system call itself fails and its code must come through
// unchanged.
TEST(FrameExchange, BadDescriptorIsAnError) {
  EXPECT_EQ(read_frame(-1).error().os_code, EBADF);
  EXPECT_EQ(write_frame(-1, ClientMessage::Ping).error().os_code, EBADF);
}

// A scripted byte stream: each call hands out the next step's bytes (at most
// what fits) or fails with the step's error.
struct Step {
  std::vector<std::uint8_t> bytes;
  // When this is set, the step fails and its bytes are ignored.
  std::optional<IoError> error;
};

// The returned reader keeps a reference to the deque, so the deque must outlive it. Each call uses
// up the front step; an empty deque returns 0, which means end of stream, as with recv.
ReadSome scripted_reader(std::deque<Step>& steps) {
  return [&steps](std::span<std::uint8_t> out) -> IoResult<std::size_t> {
    if (steps.empty()) return 0;
    auto& step = steps.front();
    if (step.error) {
      // The error is copied first because pop_front destroys the step it lives in.
      auto error = *step.error;
      steps.pop_front();
      return std::unexpected(error);
    }
    const auto n = std::min(out.size(), step.bytes.size());
    std::copy_n(step.bytes.begin(), n, out.begin());
    // Bytes that did not fit in the caller's buffer stay at the front of the step for the next
    // call.
    step.bytes.erase(step.bytes.begin(), step.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (step.bytes.empty()) steps.pop_front();
    return n;
  };
}

// The frame is 20,004 bytes long. One interruption comes before the first byte and one after a
// single length byte, so the reader must keep its partial length across a retry. The two bytes
// after the frame must not end up in the payload.
TEST(FrameReading, InterruptedReadsAreRepeatedAndPiecesJoined) {
  const auto payload = pattern(20'000);  // larger than the read buffer
  const auto frame = frame_of(payload).value();
  std::deque<Step> steps;
  steps.push_back({{}, os_error(EINTR)});
  steps.push_back({{frame.begin(), frame.begin() + 1}, {}});
  steps.push_back({{}, os_error(EINTR)});
  steps.push_back({{frame.begin() + 1, frame.begin() + 9'000}, {}});
  steps.push_back({{frame.begin() + 9'000, frame.end()}, {}});
  steps.push_back({{0xAA, 0xBB}, {}});  // the next frame's bytes
  const auto read = read_frame(scripted_reader(steps));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_TRUE(*read == payload);
}

// Unlike EINTR, a reset is not retried: the read ends inside the payload and keeps the system's
// error code.
TEST(FrameReading, OtherFailuresStopTheRead) {
  std::deque<Step> steps;
  steps.push_back({{0x05, 0x00, 0x00, 0x00, 0x02}, {}});
  steps.push_back({{}, os_error(ECONNRESET)});
  const auto read = read_frame(scripted_reader(steps));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, IoError::Kind::Os);
  EXPECT_EQ(read.error().os_code, ECONNRESET);
}

TEST(FrameWriting, InterruptedAndPartialSendsComplete) {
  std::vector<std::uint8_t> sent;
  int calls = 0;
  const WriteSome writer = [&](std::span<const std::uint8_t> bytes) -> IoResult<std::size_t> {
    // Odd calls are interrupted and even calls take one byte, so the five-byte frame needs ten
    // calls. After an interruption the same byte must be offered again, neither skipped nor sent
    // twice.
    if (++calls % 2 == 1) return std::unexpected(os_error(EINTR));
    sent.push_back(bytes[0]);  // one byte per call
    return 1;
  };
  const auto frame = encode_frame(ClientMessage::Ping);
  ASSERT_TRUE(write_all(writer, frame).has_value());
  EXPECT_EQ(sent, frame);
}

// A writer that accepts nothing makes no progress, so write_all must report it; simply trying
// again would never end with this writer.
TEST(FrameWriting, ZeroBytesSentIsWriteZero) {
  const WriteSome writer = [](std::span<const std::uint8_t>) -> IoResult<std::size_t> { return 0; };
  const auto result = write_all(writer, encode_frame(ClientMessage::Ping));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, IoError::Kind::WriteZero);
}

}  // namespace
}  // namespace tarn_shared::protocol
