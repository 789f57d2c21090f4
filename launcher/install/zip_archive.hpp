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

// The most entries that any end record in the tail of the archive open at
// `fd` declares, plainly or through a zip64 locator (0 when it has none):
// read before the archive is opened, as the zip reader loads its whole
// list of entries when it opens it.
std::uint64_t declared_entries(int fd);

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
