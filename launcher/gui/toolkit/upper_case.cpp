/*
 * Maps case by converting UTF-8 to an ICU string, applying ICU's mapping and converting back.
 */
#include "launcher/gui/toolkit/upper_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "tarn_shared/text.hpp"

namespace quell::gui::ui {

namespace {

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_upper(std::string_view text) {
  icu::UnicodeString s = from_utf8(text);
  // The root locale keeps labels independent of the user's language; Turkish rules would turn "i"
  // into "İ".
  s.toUpper(icu::Locale::getRoot());
  return to_utf8(s);
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString s = from_utf8(text);
  s.toLower(icu::Locale::getRoot());
  return to_utf8(s);
}

std::string upper_first(std::string_view text) {
  const auto first = tarn_shared::first_code_point(text);
  if (!first) return std::string(text);
  // `length` counts bytes, 2 for "é", so only the first character is mapped and the tail is copied
  // bytewise.
  return to_upper(text.substr(0, first->length)) + std::string(text.substr(first->length));
}

}  // namespace quell::gui::ui
