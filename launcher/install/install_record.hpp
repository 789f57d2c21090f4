// The install record: what is installed, kept as ".quell-install.json" at
// the top of the game folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/package_paths.hpp"

namespace quell {

inline constexpr std::string_view INSTALL_RECORD_FILE = ".quell-install.json";

// The most bytes one file of the record can take as written, for a path
// of `path_bytes`: its line's indent, the path in quotes with every byte
// escaped at worst ("\u0001" is six bytes for one), ": ", the digest in
// quotes, ",\n".
constexpr std::uint64_t record_entry_bytes(std::size_t path_bytes) {
  return 4 + (2 + 6 * std::uint64_t{path_bytes}) + 2 + (2 + 64) + 2;
}
// Room for the rest of the record: its version, platform key and package
// digest, which come from one manifest (at most 4 MiB of text), and the
// lines around them.
inline constexpr std::uint64_t RECORD_HEAD_BYTES = 8ull << 20;
// The largest record the launcher writes, and so reads: every entry of
// the largest package a file at the longest path. Anything larger counts
// as damaged.
constexpr std::uint64_t install_record_limit(const PackageLimits& limits = {}) {
  return RECORD_HEAD_BYTES + limits.entries * record_entry_bytes(limits.path_bytes);
}

struct InstallRecord {
  std::string version;
  std::string platform;
  std::string archive_sha256;                // lower-case hexadecimal
  std::map<std::string, std::string> files;  // relative path ('/') -> SHA-256

  bool operator==(const InstallRecord&) const = default;
};

// A published install record: one read-only value shared by the window's
// state, each frame and the jobs. Whoever reads a newer record makes a new
// value; nobody changes one that is shared.
using SharedInstallRecord = std::shared_ptr<const InstallRecord>;

inline SharedInstallRecord share_install_record(InstallRecord record) {
  return std::make_shared<const InstallRecord>(std::move(record));
}

// Reads a record's text: an object in any key order (unknown keys skipped,
// a key given twice is unreadable, missing keys empty) or an array of up to
// four elements. A record of more files than `limits` allow a package is
// unreadable. The error is the reader's own and is never shown.
std::expected<InstallRecord, std::string> read_install_record(std::string_view text,
                                                              const PackageLimits& limits = {});

// Reads ".quell-install.json" in `folder` as it streams from the disk
// (never the whole text at once); a missing, unreadable, malformed or
// oversized file (see install_record_limit), or anything but a regular
// file, gives none.
std::optional<InstallRecord> load_install_record(const std::filesystem::path& folder,
                                                 const PackageLimits& limits = {});

// The record file's exact written form (pretty-printed, no final newline).
std::string install_record_text(const InstallRecord& record);

// Writes ".quell-install.json" in `folder` whole, piece by piece. A record
// that the reader would refuse (more files than `limits` allow, or larger
// than install_record_limit) is not written: the error then says so in a
// full sentence; otherwise it is the system's text alone.
std::expected<void, std::string> write_install_record(const std::filesystem::path& folder,
                                                      const InstallRecord& record,
                                                      const PackageLimits& limits = {});

}  // namespace quell
