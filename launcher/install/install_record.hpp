// The install record: what is installed, kept as ".quell-install.json" at
// the top of the game folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quell {

inline constexpr std::string_view INSTALL_RECORD_FILE = ".quell-install.json";
// The largest record read: room for some 400,000 files with paths of 80
// characters. A larger one counts as damaged.
inline constexpr std::uint64_t INSTALL_RECORD_LIMIT = 64ull * 1024 * 1024;

struct InstallRecord {
  std::string version;
  std::string platform;
  std::string archive_sha256;                // lower-case hexadecimal
  std::map<std::string, std::string> files;  // relative path ('/') -> SHA-256

  bool operator==(const InstallRecord&) const = default;
};

// Reads a record's text: an object in any key order (unknown keys skipped,
// a key given twice is unreadable, missing keys empty) or an array of up to
// four elements. The error is the reader's own and is never shown.
std::expected<InstallRecord, std::string> read_install_record(std::string_view text);

// Reads ".quell-install.json" in `folder`; a missing, unreadable,
// malformed or oversized file, or anything but a regular file, gives none.
std::optional<InstallRecord> load_install_record(const std::filesystem::path& folder);

// The record file's exact written form (pretty-printed, no final newline).
std::string install_record_text(const InstallRecord& record);

// Writes ".quell-install.json" in `folder` whole; the error is the
// system's text alone.
std::expected<void, std::string> write_install_record(const std::filesystem::path& folder,
                                                      const InstallRecord& record);

}  // namespace quell
