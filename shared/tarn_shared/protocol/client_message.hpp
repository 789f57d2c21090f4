// What a client sends to a game server, as far as the launcher sends it.
#pragma once

#include <cstdint>

#include "tarn_shared/protocol/record_writer.hpp"

namespace tarn_shared::protocol {

// The enumeration's variants by wire index; none of those used carries fields.
enum class ClientMessage : std::uint32_t {
  Ping = 1,  // asks a world server for its status
};

inline void encode_client_message(ClientMessage message, RecordWriter& writer) {
  writer.variant_index(static_cast<std::uint32_t>(message));
}

}  // namespace tarn_shared::protocol
