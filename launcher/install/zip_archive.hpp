// Reading a package (a zip archive) entry by entry, over libzip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_file;

namespace quell {

struct ZipEntry {
  std::string name;                   // UTF-8, or read as code page 437
  bool name_has_nul = false;          // the raw name held a NUL byte
  std::optional<std::uint32_t> mode;  // Unix mode, or derived from DOS attributes
};

// One open entry; its content is inflated and checked against the CRC-32
// and the declared size as it is read.
class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader();

  // Bytes read into `buffer`, 0 at the end; the error is the reader's text.
  std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity);
  // The whole remaining content.
  std::expected<std::string, std::string> read_all();
  // The remaining content, but never more than `limit` + 1 bytes: a longer
  // result means the entry holds more than `limit`.
  std::expected<std::string, std::string> read_up_to(std::size_t limit);

 private:
  friend class ZipArchive;
  ZipEntryReader(zip_file* file, std::optional<std::uint64_t> size)
      : file_(file), declared_(size) {}
  zip_file* file_ = nullptr;
  std::optional<std::uint64_t> declared_;
  std::uint64_t delivered_ = 0;
};

// How many entries the archive open at `fd` holds, taken before it is
// opened: the zip reader loads its whole list of entries when it opens it,
// and reads on past a count that old zip tools wrapped at 65,536. Each
// directory that an end record in the tail points at, plainly or through a
// zip64 locator, counts with the larger of the number it declares and the
// entry headers it holds, walked through a buffer of bounded size; the
// result is the largest (0 for none). Once one passes `ceiling` the walk
// stops there, with that directory's whole count. The error, when more
// directories hold entries than any honest archive has, is the text
// ZipArchive::from_fd gives for an archive whose entries it can't tell.
std::expected<std::uint64_t, std::string> count_entries(int fd, std::uint64_t ceiling);

class ZipArchive {
 public:
  // Takes the open file `fd` (closed in every case). The error is the zip
  // reader's text (for example "Not a zip archive").
  static std::expected<ZipArchive, std::string> from_fd(int fd);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::uint64_t size() const;
  ZipEntry entry(std::uint64_t index) const;
  // The uncompressed size the central directory declares (0 when none).
  std::uint64_t declared_size(std::uint64_t index) const;
  std::expected<ZipEntryReader, std::string> open(std::uint64_t index) const;

 private:
  ZipArchive(zip* archive, std::vector<bool> nul_names)
      : archive_(archive), nul_names_(std::move(nul_names)) {}
  zip* archive_ = nullptr;
  std::vector<bool> nul_names_;
};

}  // namespace quell
