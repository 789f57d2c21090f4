// Builds real zip archives for tests with libzip's writer, hostile ones
// included: any entry name ("../x", "/abs", "a\\b"), Unix modes, symbolic
// links with any target, and damage done to the written bytes afterwards
// (a wrong CRC, a flipped data byte, a raw name with a NUL, truncation).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quell::test {

class ZipBuilder {
 public:
  enum class Method { Store, Deflate };

  // A regular file; `mode` is the Unix permission (type bits added), none
  // for an entry without a Unix mode.
  ZipBuilder& file(std::string name, std::string content, std::optional<std::uint32_t> mode = 0644,
                   Method method = Method::Deflate);
  // A folder entry; the name is used as given (end it with '/').
  ZipBuilder& folder(std::string name);
  // A symbolic link entry (mode 0120777) whose content is the target.
  ZipBuilder& symlink(std::string name, std::string target, Method method = Method::Store);
  // An application bundle "<name>/Contents/..." whose Info.plist names
  // `executable` and whose Contents/MacOS/<executable> holds `script`.
  ZipBuilder& app(std::string name, std::string executable = "Game",
                  std::string script = "#!/bin/sh\necho game\n");

  // Writes the archive (replacing `out`); throws std::runtime_error when
  // libzip fails.
  void write(const std::filesystem::path& out) const;

 private:
  struct Entry {
    std::string name;
    std::string content;
    std::optional<std::uint32_t> mode;  // full Unix mode with type bits
    Method method = Method::Deflate;
    bool is_folder = false;
  };
  std::vector<Entry> entries_;
};

// Damage to an archive written by ZipBuilder (no comment, no zip64). The
// entry is found by its name in the central directory; these throw
// std::runtime_error when it is not there.
void corrupt_crc(const std::filesystem::path& zip, std::string_view entry);
void corrupt_data(const std::filesystem::path& zip, std::string_view entry);
// Writes another uncompressed size into both headers (a forged size; the
// data stays as it is). Below 0xFFFFFFFF, which would announce zip64.
void set_declared_size(const std::filesystem::path& zip, std::string_view entry,
                       std::uint32_t size);
// Writes another compression method number into both headers.
void set_method(const std::filesystem::path& zip, std::string_view entry, std::uint16_t method);
// Overwrites the name in both headers with `raw` of the same length.
void rename_raw(const std::filesystem::path& zip, std::string_view entry, std::string_view raw);
// A second end-of-directory record that points at a copy of the central
// directory in which the raw name `from` is written as `to` (same length):
// kInComment puts copy and record in the archive's comment, after the real
// record; kZip64Locator puts the copy after the real directory and makes
// the real record (whose plain fields now name the copy) follow a zip64
// record and locator that name the original.
enum class ForgedEnd { kInComment, kZip64Locator };
void forge_end_record(const std::filesystem::path& zip, ForgedEnd kind, std::string_view from,
                      std::string_view to);
// Makes the end record declare `entries` entries (the central directory
// itself stays as it is): in its own fields below 65,535, otherwise
// through a zip64 end record and locator put before it.
void declare_entries(const std::filesystem::path& zip, std::uint64_t entries);
// Gives `entry`'s central header a Unicode path field (0x7075, version 1,
// with the CRC-32 of the raw name) holding `utf8_name`.
void add_unicode_path(const std::filesystem::path& zip, std::string_view entry,
                      std::string_view utf8_name);
// Writes, straight to the disk and without zip64, an archive of `entries`
// stored entries, as old zip tools write any number of them: the end
// record holds the count modulo 65,536. With `game`, the first two are the
// bundle "Q.app" (as ZipBuilder::app makes it); the others are empty files
// "__MACOSX/f0", "__MACOSX/f1", ..., which unpacking passes over. Memory
// stays small however many entries there are; throws std::runtime_error
// past the 4 GiB that plain offsets reach.
void write_wrapped(const std::filesystem::path& out, std::uint64_t entries, bool game = false);
// Breaks the signature of the central header of entry number `index`,
// found by walking the directory of an archive without a comment (whatever
// count its end record gives).
void break_central_header(const std::filesystem::path& zip, std::uint64_t index);
// Cuts the file to its first `size` bytes.
void truncate_to(const std::filesystem::path& zip, std::uintmax_t size);

}  // namespace quell::test
