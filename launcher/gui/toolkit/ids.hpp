// Stable widget ids: 64-bit hashes of texts and numbers. Repeated widgets
// salt their id with a fixed text and a key ("world-row" + world id).
#pragma once

#include <cstdint>
#include <string_view>

namespace quell::gui::ui {

using Id = std::uint64_t;

// FNV-1a over the bytes, folded into the seed.
Id hash_id(Id seed, std::string_view bytes);
Id hash_id(Id seed, std::uint64_t number);

inline Id make_id(std::string_view salt) { return hash_id(0xcbf29ce484222325ull, salt); }
inline Id make_id(std::string_view salt, std::string_view key) { return hash_id(make_id(salt), key); }
inline Id make_id(std::string_view salt, std::uint64_t key) { return hash_id(make_id(salt), key); }
// A derived id, such as one animation of a widget: the widget's id and a salt.
inline Id with_salt(Id id, std::string_view salt) { return hash_id(id, salt); }

}  // namespace quell::gui::ui
