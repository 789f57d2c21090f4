/*
 * Describes every server message as a tree of shapes and decodes payloads by walking that tree.
 * The small builder functions describe the nested records, and build_server_message joins them
 * into one enumeration. server_message_shape builds the tree on first use and keeps it;
 * decode_server_message runs the general decoder over it and moves the result into a
 * ServerMessage. Since the wire carries no field names or types, the order and widths in these
 * tables are the format itself.
 */
#include "tarn_shared/protocol/server_message.hpp"

#include <utility>

namespace tarn_shared::protocol {
namespace {

using namespace shapes;

// The game record types that the messages carry, named after the shared
// library's own: ItemId (data), NpcKind (content), Quarry (contracts),
// PetRecord (pets), Patch (farming), Room and Placed (homestead).
struct GameRecords {
  // Members are initialised in the order they are declared, so item_id and npc_kind must stand
  // before quarry and item_stack, which use them.
  ShapeRef item_id = enumeration(1010);
  ShapeRef npc_kind = enumeration(287);
  // Index 0 is followed by an npc_kind, index 1 by an index below 20.
  ShapeRef quarry = enumeration(2, {{0, {npc_kind}}, {1, {enumeration(20)}}});
  ShapeRef pet_record = record({enumeration(28), u32(), u8()});
  ShapeRef patch =
      record({i16(), i16(), u8(), opt(u8()), u8(), u32(), u8(), enumeration(3), u8(), boolean()});
  ShapeRef room = record({u8(), u8(), enumeration(13), u8()});
  ShapeRef placed = record({u8(), u8(), u8(), u8()});
  ShapeRef item_stack = record({item_id, u32()});
};

ShapeRef tile() {
  return record({i16(), i16()});
}

// Either variant starts with its index. The two arrays in the first are fixed at 14 and 7 elements
// and have no count on the wire.
ShapeRef kind(const GameRecords& g) {
  return enumeration(2, {{0,
                          {text(), u32(), enumeration(4), array(u8(), 14), array(opt(g.item_id), 7),
                           opt(record({enumeration(28), u8()}))}},
                         {1, {g.npc_kind, u16()}}});
}

// Variants left out of an enumeration's table carry no fields. In the first one here index 0
// stands alone, index 1 is followed by a u32 and index 2 by two i32 values.
ShapeRef entity(const GameRecords& g) {
  return record({
      u32(),
      i16(),
      i16(),
      u8(),
      u8(),
      opt(tile()),
      opt(tile()),
      enumeration(3, {{1, {u32()}}, {2, {i32(), i32()}}}),
      enumeration(3, {{1, {opt(g.item_id)}}}),
      u16(),
      u16(),
      u8(),
      opt(kind(g)),
      opt(record({opt(enumeration(6)), list(tile())})),
      opt(record({u8(), enumeration(3), u8()})),
  });
}

// All seven variants carry fields, and each set begins with a u32.
ShapeRef event() {
  return enumeration(7, {
                            {0, {u32(), i32(), enumeration(7), opt(u32())}},
                            {1, {u32(), opt(u32()), boolean(), boolean()}},
                            {2, {u32(), enumeration(8)}},
                            {3, {u32(), enumeration(19)}},
                            {4, {u32(), text()}},
                            {5, {u32(), u32(), enumeration(2)}},
                            {6, {u32(), enumeration(17), u32()}},
                        });
}

ShapeRef route() {
  return record({enumeration(9), list(tile()), u16(), u16()});
}

ShapeRef offer(const GameRecords& g) {
  // enumeration(1) allows index 0 only, so the first field is either the byte 00 or the bytes 01
  // 00.
  return record(
      {opt(enumeration(1)), g.item_id, u32(), u32(), u32(), u64(), u32(), u64(), boolean()});
}

// The player record: 29 fields.
ShapeRef player_record(const GameRecords& g) {
  // A field added, dropped or given another width here shifts the reading of everything after it.
  // The fixed arrays are always sent in full: 28 empty stacks take 28 zero tags.
  return record({
      array(opt(g.item_stack), 28),
      array(opt(g.item_id), 7),
      array(u32(), 17),
      u32(),
      boolean(),
      boolean(),
      enumeration(3),
      list(u8()),
      list(u16()),
      array(u8(), 14),
      array(opt(g.item_id), 3),
      list(record({g.item_id, list(record({enumeration(11), u8()}))})),
      u32(),
      record({u16(), u16(), u8(), u8()}),
      u32(),
      u32(),
      u16(),
      boolean(),
      record({list(g.pet_record), opt(enumeration(28))}),
      enumeration(4),
      enumeration(4, {{2, {enumeration(14)}}}),
      opt(g.item_stack),
      u32(),
      boolean(),
      opt(record({i32(), i32(), u32()})),
      list(record({u32(), u32(), list(g.item_stack), u32()})),
      list(g.item_id),
      record({opt(record({g.quarry, u32(), u32(), u8(), boolean()})), u32(), u32(), u32(),
              list(g.quarry), list(g.npc_kind), u32()}),
      list(g.patch),
  });
}

ShapeRef build_server_message() {
  // Needed only while the tree is built: the tree holds its own references to the shapes it uses.
  const GameRecords g;
  // VARIANTS bounds the index that the decoder accepts, and the table gives the fields. A new
  // variant with fields needs both: with VARIANTS raised but no entry, it would decode as a
  // variant without fields and leave its bytes unread.
  return enumeration(
      ServerMessage::VARIANTS,
      {
          {0, {u32(), text(), u32(), u64(), text(), boolean()}},
          {1, {text()}},
          {ServerMessage::PONG, {u32(), u32(), boolean()}},
          {3,
           {u64(), list(entity(g)), list(record({u32(), g.item_id, u32(), i16(), i16(), u8()})),
            list(u32()), list(record({u32(), enumeration(92), i16(), i16(), u8(), u8(), u8()})),
            list(event())}},
          {4, {player_record(g)}},
          {5, {enumeration(9), opt(text()), text()}},
          {6, {enumeration(17), u32()}},
          {7,
           {opt(record({text(), text(), list(text()), enumeration(4, {{2, {g.npc_kind}}}),
                        enumeration(10), text()}))}},
          {8, {enumeration(8), i32(), i32(), f32()}},
          {9,
           {opt(record({enumeration(20), opt(u32()), i32(), i32(), text(), text(),
                        opt(enumeration(3)), u16(), u16(), u32(), u32(), u32(),
                        list(record({text(), i32(), i32()})), list(route()), list(route())}))}},
          {10, {opt(list(g.item_stack))}},
          {11, {opt(enumeration(40))}},
          {12,
           {opt(record({list(offer(g)), opt(record({g.item_id, u32(), opt(u32()), u64(),
                                                    opt(record({u32(), u32()})),
                                                    opt(record({u32(), u32()}))}))}))}},
          {13, {opt(u32())}},
          {14, {enumeration(17), u32()}},
          {15, {u64()}},
          {16, {text()}},
          {17,
           {text(), opt(g.item_id), opt(enumeration(28)), opt(u32()), i16(), i16(), enumeration(3),
            u32(), boolean()}},
          {18,
           {opt(record({text(), i32(), i32(), list(g.room), list(g.placed), enumeration(5),
                        boolean(), opt(g.room), boolean()}))}},
          {19, {list(record({text(), boolean(), u16()})), list(text())}},
          {20, {}},
          {21, {list(g.item_id), opt(record({i32(), i32(), u32()}))}},
          {22, {u64(), boolean(), boolean()}},
          {23, {text()}},
      });
}

}  // namespace

std::optional<ServerMessage::Pong> ServerMessage::pong() const {
  // The size test comes before the fields are indexed, because a ServerMessage can be filled in by
  // hand and need not match its variant.
  if (index != PONG || fields.size() != 3) return std::nullopt;
  // The decoder holds every unsigned width as a 64-bit value, so that is the type to ask for. The
  // shape reads both numbers as u32, so for a decoded message the casts below lose nothing.
  const auto* players = std::get_if<std::uint64_t>(&fields[0].data);
  const auto* capacity = std::get_if<std::uint64_t>(&fields[1].data);
  const auto* flag = std::get_if<bool>(&fields[2].data);
  if (!players || !capacity || !flag) return std::nullopt;
  return Pong{static_cast<std::uint32_t>(*players), static_cast<std::uint32_t>(*capacity), *flag};
}

// Never destroyed: a decode on another thread may still walk the shapes
// while the process ends.
const Shape& server_message_shape() {
  // A local static is initialised once, even when several threads make the first call together.
  static const ShapeRef& shape = *new const ShapeRef(build_server_message());
  return *shape;
}

Decoded<ServerMessage> decode_server_message(std::span<const std::uint8_t> payload) {
  RecordReader reader(payload);
  auto value = decode_value(server_message_shape(), reader);
  if (!value) return std::unexpected(value.error());
  // std::get throws on another alternative, but the outermost shape is an enumeration, and a
  // successful decode of one holds a Variant. The reference is not const, so the fields can be
  // moved out instead of copied.
  auto& variant = std::get<Value::Variant>(value->data);
  return ServerMessage{variant.index, std::move(variant.fields)};
}

}  // namespace tarn_shared::protocol
