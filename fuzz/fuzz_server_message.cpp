// Feeds arbitrary payloads to decode_server_message. Besides the sanitizers'
// checks: a decoded message re-encodes, and its re-encoding decodes to the
// same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/fuzz_check.hpp"
#include "tarn_shared/protocol/server_message.hpp"

using namespace tarn_shared::protocol;
using fuzz::check;

namespace {

std::vector<std::uint8_t> encode(const ServerMessage& message) {
  RecordWriter writer;
  check(encode_value(server_message_shape(),
                     Value{Value::Variant{message.index, message.fields}}, writer));
  return writer.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message = decode_server_message(std::span(data, size));
  if (!message) return 0;
  check(message->index < ServerMessage::VARIANTS);
  check(message->pong().has_value() == (message->index == ServerMessage::PONG));

  const auto canonical = encode(*message);
  check(canonical.size() <= size);
  const auto again = decode_server_message(canonical);
  check(again.has_value());
  check(encode(*again) == canonical);
  return 0;
}
