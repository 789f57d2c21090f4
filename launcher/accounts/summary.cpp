/*
 * Maps the account profile to and from JSON and limits the size of its texts. The field table
 * drives reading and summary_json does the writing; they are separate lists, so a new member needs
 * an entry in both under the same key. Cutting is a separate step that a reader has to call after
 * filling the record.
 */
#include "launcher/accounts/summary.hpp"

#include "tarn_shared/text.hpp"

namespace quell::json {

std::vector<Field<quell::Summary>> RecordTraits<quell::Summary>::fields() {
  using S = quell::Summary;
  return {field("id", &S::id),
          field("name", &S::name),
          field("email", &S::email),
          field("combat", &S::combat),
          field("total_level", &S::total_level),
          field("member", &S::member),
          field("member_until", &S::member_until),
          field("mode", &S::mode),
          field("mode_name", &S::mode_name),
          field("last_world", &S::last_world),
          field("online_world", &S::online_world),
          field("fresh", &S::fresh),
          field("banned", &S::banned)};
}

}  // namespace quell::json

namespace quell {

nlohmann::ordered_json summary_json(const Summary& s) {
  // The ordered type keeps insertion order, so the order of these assignments is the order of the
  // written keys.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = s.id;
  out["name"] = s.name;
  out["email"] = s.email;
  out["combat"] = s.combat;
  out["total_level"] = s.total_level;
  out["member"] = s.member;
  out["member_until"] = s.member_until;
  out["mode"] = s.mode;
  out["mode_name"] = s.mode_name;
  out["last_world"] = s.last_world;
  out["online_world"] = s.online_world;
  out["fresh"] = s.fresh;
  // A default-built value is null, so the key is written even without a ban.
  out["banned"] = s.banned ? nlohmann::ordered_json(*s.banned) : nlohmann::ordered_json();
  return out;
}

bool fit_summary_texts(Summary& s) {
  // Checked before any cut, so a refused profile stays unchanged. An id of 256 bytes passes and
  // one of 257 is refused.
  if (s.id.size() > MAX_ACCOUNT_ID) return false;
  const auto cut = [](std::string& text, std::size_t limit) {
    text = tarn_shared::cut_text(text, limit);
  };
  cut(s.name, MAX_ACCOUNT_NAME);
  cut(s.email, MAX_ACCOUNT_EMAIL);
  cut(s.mode, MAX_ACCOUNT_MODE);
  cut(s.mode_name, MAX_ACCOUNT_MODE);
  if (s.banned) cut(*s.banned, MAX_ACCOUNT_BANNED);
  return true;
}

}  // namespace quell
