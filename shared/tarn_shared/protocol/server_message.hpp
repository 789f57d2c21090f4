// What a game server sends to a client: 24 variants, decoded from a frame's
// payload by one table of shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn_shared/protocol/record_reader.hpp"
#include "tarn_shared/protocol/shape.hpp"

namespace tarn_shared::protocol {

struct ServerMessage {
  // The world server's status answer.
  struct Pong {
    std::uint32_t players = 0;
    std::uint32_t capacity = 0;
    bool flag = false;  // read past, never used by the launcher
    bool operator==(const Pong&) const = default;
  };

  static constexpr std::uint32_t VARIANTS = 24;
  static constexpr std::uint32_t PONG = 2;

  std::uint32_t index = 0;    // the variant, 0 to 23
  std::vector<Value> fields;  // its fields, in wire order

  // Players, capacity and flag when this is the Pong variant.
  std::optional<Pong> pong() const;
};

// The wire shape of the whole enumeration, with every nested game record.
const Shape& server_message_shape();

// Decodes one message from the start of `payload`; bytes after it are ignored.
Decoded<ServerMessage> decode_server_message(std::span<const std::uint8_t> payload);

}  // namespace tarn_shared::protocol
