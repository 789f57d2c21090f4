// A game world server for tests and the local demo: a TCP listener on the
// loopback address that answers each connection's Ping frame with a Pong of
// its configured players and capacity, or misbehaves on demand.
//
//   WorldServer world(412, 2000);        // answers Pong{412, 2000}
//   WorldEntry entry{1, "Ashfall", world.host()};
//   world.silent();                       // from now on: reads, never answers
//
// Connections are served one after another on the server's own thread, so a
// silent or slow answer delays the next connection. Every wait of the
// server ends at once when it is destroyed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quell::test {

class WorldServer {
 public:
  enum class Family { V4, V6 };

  explicit WorldServer(std::uint32_t players = 5, std::uint32_t capacity = 100,
                       Family family = Family::V4);
  ~WorldServer();
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  std::uint16_t port() const;
  // The world's host text: "127.0.0.1:{port}" or "[::1]:{port}".
  std::string host() const;

  // Behaviours; each replaces the previous one for later connections.
  // Answers Ping with Pong{players, capacity, flag false}.
  void answer(std::uint32_t players, std::uint32_t capacity);
  // Answers Ping with one frame of this payload (another message variant,
  // a malformed message).
  void reply_payload(std::vector<std::uint8_t> payload);
  // Reads the Ping and never answers; keeps the connection open until the
  // client closes it.
  void silent();
  // Answers with the Pong frame one byte at a time, `pause` before each.
  void slow(std::chrono::milliseconds pause);
  // Answers with a frame header that announces the largest payload, then
  // sends one byte of it every `pause` until the client goes away.
  void drip(std::chrono::milliseconds pause);
  // Answers with a frame header that announces a payload above the frame
  // limit, then a few bytes of it.
  void oversized();
  // Accepts the connection and closes it at once.
  void hang_up();

  // Connections accepted so far.
  std::size_t connections() const;
  // When each of them was accepted.
  std::vector<std::chrono::steady_clock::time_point> connection_times() const;

  // True when this machine can listen on the IPv6 loopback address.
  static bool ipv6_available();

  // The frame payload of a Pong: 02, players, capacity, flag 00.
  static std::vector<std::uint8_t> pong_payload(std::uint32_t players, std::uint32_t capacity);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quell::test
