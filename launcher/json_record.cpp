/*
 * Turns JSON text into a tree of Value nodes and reads plain values back out of it. parse drives
 * nlohmann's event parser with a TreeBuilder, whose callbacks hang each value under the innermost
 * open container and keep the text of a failure. The read_value overloads and the two integer
 * readers then take one node each, and either fill their output or return a description and leave
 * the output untouched. Descriptions of wrong values are put together by describe, while syntax
 * errors pass through shorten_excerpt and printable_text.
 */
#include "launcher/json_record.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tarn_shared/text.hpp"

namespace quell::json {
namespace {

// Destroying and reading a nested tree both recurse, so depth in the input becomes stack use; this
// bounds it. The message in TreeBuilder::open spells the number out, so change both together.
constexpr std::size_t kMaxDepth = 128;
// The most bytes of the document that a syntax error quotes.
constexpr std::size_t kMaxExcerpt = 40;

// The parameter is unsigned so that bytes of a UTF-8 character, 0x80 and up, stay above 0x20. As
// signed chars they would be negative and count as controls.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// "\u{a}": how the texts quoted in messages show a control character.
std::string control_escape(char32_t c) {
  return fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
}

// Characters beyond ASCII that end or rewrite a line where they are shown:
// the C1 controls (NEL among them), the line and paragraph separators, and
// the bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069), which reorder the rest of the line as it is displayed.
bool breaks_lines(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The reader's syntax errors quote the whole token being read, raw:
// "...; last read: '<token>'" and "number overflow parsing '<token>'". A
// broken manifest can make that token megabytes long, with DEL or bytes
// that are not UTF-8 in it. Keeps its last kMaxExcerpt bytes, printable.
std::string shorten_excerpt(const std::string& message) {
  std::size_t from = std::string::npos;
  for (std::string_view mark : {"; last read: '", "number overflow parsing '"})
    if (const auto at = message.find(mark); at != std::string::npos) {
      from = at + mark.size();
      break;
    }
  if (from == std::string::npos) return printable_text(message);
  // The token may hold quotes itself, so its end is searched from the back of the message. A match
  // before the token's start belongs to the text ahead of it and is passed over for the last
  // quote, then for the end of the message.
  std::size_t end = message.rfind("'; expected ");
  if (end == std::string::npos || end < from) end = message.rfind('\'');
  if (end == std::string::npos || end < from) end = message.size();
  std::string_view token(message.data() + from, end - from);
  std::string cut;
  // A token of 100 bytes loses its first 60. If the cut lands inside a three-byte character, the
  // one or two continuation bytes left at the front go too, which leaves 38 or 39.
  if (token.size() > kMaxExcerpt) {
    token.remove_prefix(token.size() - kMaxExcerpt);
    while (!token.empty() && (static_cast<unsigned char>(token.front()) & 0xC0) == 0x80)
      token.remove_prefix(1);  // start at a whole character
    cut = "...";
  }
  return printable_text(std::string_view(message).substr(0, from)) + cut + printable_text(token) +
         printable_text(std::string_view(message).substr(end));
}

// Builds the member-preserving tree from nlohmann's event stream.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // In these callbacks true tells the parser to go on and false stops it.
  bool null() override { return add(Value{Null{}}); }
  bool boolean(bool b) override { return add(Value{b}); }
  bool number_integer(number_integer_t n) override {
    Integer i;
    i.negative = n < 0;
    // Negating in unsigned arithmetic wraps instead of overflowing: -5 gives 5, and the lowest
    // 64-bit integer gives 2^63, which has no positive signed form.
    i.magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return add(Value{i});
  }
  bool number_unsigned(number_unsigned_t n) override { return add(Value{Integer{false, n}}); }
  bool number_float(number_float_t f, const string_t&) override { return add(Value{Float{f}}); }
  bool string(string_t& s) override { return add(Value{std::move(s)}); }
  // The interface demands this handler, but JSON text has no binary values to raise it.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value{Members{}}); }
  bool key(string_t& k) override {
    // One slot is enough at any depth. In {"a":{"b":1}} the key "a" is used up when the inner
    // object is attached, before "b" arrives.
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value{Array{}}); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " tag.
    if (auto pos = error_.find("] "); error_.starts_with("[json.exception") && pos != error_.npos)
      error_.erase(0, pos + 2);
    error_ = shorten_excerpt(error_);
    return false;
  }

  // A non-empty error text is the failure flag. Both parse_error and a refused open set it, which
  // is why parse can ignore what sax_parse returns. The tree is moved out, so call this once.
  std::expected<Value, std::string> result() {
    if (!error_.empty()) return std::unexpected(error_);
    return std::move(root_);
  }

 private:
  // Stores the value in the innermost open container, or as the root, and returns its address
  // there for open to push. That address stays valid while it is on the stack, because the
  // parent's vector grows only after this child has been closed.
  Value* attach(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    auto& parent = stack_.back()->data;
    if (auto* arr = std::get_if<Array>(&parent)) return &arr->emplace_back(std::move(v));
    // Only open pushes onto the stack, and only arrays and objects, so what is not an Array here
    // is a Members.
    auto& members = std::get<Members>(parent);
    return &members.emplace_back(std::move(pending_key_), std::move(v)).second;
  }
  bool add(Value v) {
    attach(std::move(v));
    return true;
  }
  bool open(Value v) {
    // The 128th nested container finds 127 open and is accepted; the next finds 128 and is refused
    // before it is attached.
    if (stack_.size() >= kMaxDepth) {
      error_ = "recursion limit exceeded (more than 128 nested arrays or objects)";
      return false;
    }
    stack_.push_back(attach(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Value root_;
  // The open containers, outermost first. They point into root_, so the builder must not be copied
  // or moved during a parse.
  std::vector<Value*> stack_;
  std::string pending_key_;
  std::string error_;
};

std::string float_text(double d) {
  // Infinities and NaN are handled first, since their text has no point or exponent and would
  // otherwise gain a ".0" below.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", d);  // shortest text that reads back the same
  // Keeps a whole-numbered float distinct from an integer in messages: 5 becomes 5.0, while 1e+30
  // already has its exponent and stays.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

std::string integer_text(const Integer& i) {
  return (i.negative ? "-" : "") + std::to_string(i.magnitude);
}

}  // namespace

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  // Bytes from 0x80 up are copied unchanged, so UTF-8 characters stay whole.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (is_control(c)) {
          out += control_escape(c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string printable_text(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    const auto character = tarn_shared::first_code_point(text);
    if (!character) {
      // Only the one bad byte is consumed, so decoding resumes right after it: a, 0xff, b comes
      // out as a\x{ff}b.
      out += fmt::format("\\x{{{:x}}}", c);
      text.remove_prefix(1);
    } else if (is_control(c)) {
      out += control_escape(c);
      text.remove_prefix(1);
    } else if (breaks_lines(character->value)) {
      out += control_escape(character->value);
      text.remove_prefix(character->length);
    } else {
      out += text.substr(0, character->length);
      text.remove_prefix(character->length);
    }
  }
  return out;
}

std::expected<Value, std::string> parse(std::string_view text) {
  // The reader below would skip a byte-order mark; JSON text has none.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected(
        std::string("syntax error at line 1, column 1: byte-order mark before the value"));
  TreeBuilder builder;
  nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  return builder.result();
}

// Arrays and objects are named by kind alone, so their contents never swell a message; strings are
// quoted in full.
std::string describe(const Value& v) {
  struct Visitor {
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(const Integer& i) const { return "integer `" + integer_text(i) + "`"; }
    std::string operator()(const Float& f) const {
      return "floating point `" + float_text(f.value) + "`";
    }
    std::string operator()(const std::string& s) const { return "string " + quote_text(s); }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Members&) const { return "map"; }
  };
  return std::visit(Visitor{}, v.data);
}

std::string invalid_type(const Value& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& v, std::string_view expected) {
  return "invalid value: " + describe(v) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

Result read_value(const Value& v, std::string& out, Duplicates) {
  const auto* s = std::get_if<std::string>(&v.data);
  if (!s) return std::unexpected(invalid_type(v, "a string"));
  out = *s;
  return {};
}

Result read_value(const Value& v, bool& out, Duplicates) {
  const auto* b = std::get_if<bool>(&v.data);
  if (!b) return std::unexpected(invalid_type(v, "a boolean"));
  out = *b;
  return {};
}

Result read_value(const Value& v, double& out, Duplicates) {
  if (const auto* f = std::get_if<Float>(&v.data)) {
    out = f->value;
    return {};
  }
  // A number written without a fraction is accepted too: 5 reads as 5.0. Magnitudes above 2^53 may
  // be rounded to the nearest double.
  if (const auto* i = std::get_if<Integer>(&v.data)) {
    out = static_cast<double>(i->magnitude) * (i->negative ? -1.0 : 1.0);
    return {};
  }
  return std::unexpected(invalid_type(v, "f64"));
}

Result read_unsigned(const Value& v, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  const auto* i = std::get_if<Integer>(&v.data);
  if (!i) return std::unexpected(invalid_type(v, name));
  // A wrong kind and a wrong size give different errors: with a max of 255, 1.5 is an invalid type
  // and 300 an invalid value. The caller can narrow the result without loss if max fits its type.
  if ((i->negative && i->magnitude != 0) || i->magnitude > max)
    return std::unexpected(invalid_value(v, name));
  out = i->magnitude;
  return {};
}

Result read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out) {
  const auto* i = std::get_if<Integer>(&v.data);
  if (!i) return std::unexpected(invalid_type(v, name));
  // Adding 1 before negating avoids overflow when min is the lowest 64-bit integer. For min -128
  // this gives 127 + 1 = 128, so -128 passes and -129 fails.
  const auto min_magnitude = static_cast<std::uint64_t>(-(min + 1)) + 1;
  if (i->negative ? i->magnitude > min_magnitude : i->magnitude > static_cast<std::uint64_t>(max))
    return std::unexpected(invalid_value(v, name));
  // The unsigned subtraction wraps and the cast brings it back: 5 becomes 2^64 - 5, then -5. A
  // magnitude of 2^63 works the same way.
  out = i->negative ? static_cast<std::int64_t>(0 - i->magnitude)
                    : static_cast<std::int64_t>(i->magnitude);
  return {};
}

// The result holds views and pointers into members, which must outlive it and stay unchanged. For
// b=1, a=2, b=3, Fail yields all three in that order, so the record reader can notice the second
// b, while LastWins yields a=2, b=3.
std::vector<std::pair<std::string_view, const Value*>> visit_order(const Members& members,
                                                                   Duplicates mode) {
  std::vector<std::pair<std::string_view, const Value*>> order;
  if (mode == Duplicates::Fail) {
    for (const auto& [key, value] : members) order.emplace_back(key, &value);
    return order;
  }
  std::map<std::string_view, const Value*> last;
  for (const auto& [key, value] : members) last[key] = &value;
  order.assign(last.begin(), last.end());
  return order;
}

}  // namespace quell::json
