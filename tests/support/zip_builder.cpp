/*
 * Collects entries in memory and writes them as a zip archive through libzip, and damages or
 * forges finished archives byte by byte. The builder calls only append to a list and return the
 * builder, so they chain; write() then turns the list into a file. Apart from truncate_to(), the
 * functions that alter an archive load it whole, work out a position, change bytes and store the
 * result over the old file. They expect the end record to be the last 22 bytes, so the archive
 * they are given can't carry a comment. write_wrapped() goes round libzip and streams the headers
 * itself.
 */
#include "tests/support/zip_builder.hpp"

#include "tests/support/game_bundle.hpp"
#include "tests/support/temp_dir.hpp"

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quell::test {

namespace fs = std::filesystem;

namespace {

// The file type bits of a Unix mode; or-ed with 0644 they give 0100644.
constexpr std::uint32_t REGULAR = 0100000;
constexpr std::uint32_t LINK = 0120000;

// Reads a little-endian number of up to four bytes, starting from its highest byte. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended into the result.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

void store(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where one entry's pieces lie in the archive's bytes.
struct Located {
  std::size_t central = 0;  // its central directory header
  std::size_t local = 0;    // its local header
  std::size_t data = 0;     // its (compressed) data
  std::size_t compressed_size = 0;
};

// Walks the central directory from the offset in the end record and returns the first entry of
// that name, so a later duplicate is never reached. The positions hold only until bytes are
// inserted or removed before them.
Located locate(const std::string& bytes, std::string_view entry) {
  if (bytes.size() < 22) throw std::runtime_error("not an archive");
  const std::size_t eocd = bytes.size() - 22;
  std::size_t pos = le(bytes, eocd + 16, 4);
  const std::size_t count = le(bytes, eocd + 10, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t name_len = le(bytes, pos + 28, 2);
    const std::size_t extra_len = le(bytes, pos + 30, 2);
    const std::size_t comment_len = le(bytes, pos + 32, 2);
    if (bytes.compare(pos + 46, name_len, entry) == 0 && name_len == entry.size()) {
      Located at{pos, le(bytes, pos + 42, 4), 0, le(bytes, pos + 20, 4)};
      // The data starts after the 30 fixed bytes, the name and the extra field of the local
      // header. Both lengths are read from that header, because its extra field may differ in
      // length from the central one.
      at.data = at.local + 30 + le(bytes, at.local + 26, 2) + le(bytes, at.local + 28, 2);
      return at;
    }
    // A central header has 46 fixed bytes followed by three variable parts; leaving one out would
    // put the next read in the middle of a header.
    pos += 46 + name_len + extra_len + comment_len;
  }
  throw std::runtime_error("no entry " + std::string(entry));
}

}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string content,
                             std::optional<std::uint32_t> mode, Method method) {
  // Without a mode the entry stays without one, which makes write() mark it as made on DOS with no
  // attributes.
  entries_.push_back({std::move(name), std::move(content),
                      mode ? std::optional(REGULAR | *mode) : std::nullopt, method, false});
  return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
  entries_.push_back({std::move(name), {}, 040755, Method::Store, true});
  return *this;
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target, Method method) {
  entries_.push_back({std::move(name), std::move(target), LINK | 0777, method, false});
  return *this;
}

ZipBuilder& ZipBuilder::app(std::string name, std::string executable, std::string script) {
  file(name + "/Contents/Info.plist", info_plist(executable));
  return file(name + "/Contents/MacOS/" + executable, std::move(script), 0755);
}

void ZipBuilder::write(const fs::path& out) const {
  // A failed removal, such as when there is no old file, is ignored here; zip_open reports what
  // really stands in the way.
  std::error_code ec;
  fs::remove(out, ec);
  int code = 0;
  zip_t* archive = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("zip_open failed");
  // The error text belongs to the archive, so it is copied before zip_discard frees it. A failed
  // zip_close leaves the archive open, so it ends here too.
  auto fail = [&](const char* what) {
    const std::string text = std::string(what) + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(text);
  };
  // Entries are taken by reference because libzip gets pointers into their content and reads them
  // only in zip_close; a copy made for each turn would be gone by then.
  for (const auto& e : entries_) {
    zip_int64_t index = 0;
    if (e.is_folder) {
      zip_source_t* empty = zip_source_buffer(archive, nullptr, 0, 0);
      index = zip_file_add(archive, e.name.c_str(), empty, ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* data = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0) fail("zip_file_add");
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, i, e.method == Method::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             0);
    const bool unix = e.mode.has_value();
    // The Unix mode lives in the upper 16 bits of the external attributes: 0100644 is 0x81A4 and
    // is stored as 0x81A40000.
    if (zip_file_set_external_attributes(archive, i, 0, unix ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS,
                                         unix ? (*e.mode << 16) : 0) != 0)
      fail("zip_file_set_external_attributes");
  }
  if (zip_close(archive) != 0) fail("zip_close");
}

void corrupt_crc(const fs::path& zip, std::string_view entry) {
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  // Flips bits in the lowest CRC byte of both headers by the same mask, so the two still agree
  // with each other but no longer with the data.
  bytes[at.central + 16] = static_cast<char>(bytes[at.central + 16] ^ 0x5A);
  bytes[at.local + 14] = static_cast<char>(bytes[at.local + 14] ^ 0x5A);
  store(zip, bytes);
}

void corrupt_data(const fs::path& zip, std::string_view entry) {
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  if (at.compressed_size == 0) throw std::runtime_error("entry has no data");
  // The middle byte of the compressed data, for example index 4 of 9. The headers keep their CRC
  // and sizes.
  const std::size_t middle = at.data + at.compressed_size / 2;
  bytes[middle] = static_cast<char>(bytes[middle] ^ 0xFF);
  store(zip, bytes);
}

void rename_raw(const fs::path& zip, std::string_view entry, std::string_view raw) {
  // An equal length keeps every offset and length field valid, so only the name bytes need to
  // change. The view's length is used, so `raw` may contain a NUL.
  if (raw.size() != entry.size()) throw std::runtime_error("rename_raw needs the same length");
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  bytes.replace(at.central + 46, raw.size(), raw);
  bytes.replace(at.local + 30, raw.size(), raw);
  store(zip, bytes);
}

void set_declared_size(const fs::path& zip, std::string_view entry, std::uint32_t size) {
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  // The uncompressed size sits at 24 in the central header and at 22 in the local one, lowest byte
  // first.
  for (std::size_t field : {at.central + 24, at.local + 22})
    for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  store(zip, bytes);
}

void set_method(const fs::path& zip, std::string_view entry, std::uint16_t method) {
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  for (std::size_t field : {at.central + 10, at.local + 8}) {
    bytes[field] = static_cast<char>(method & 0xFF);
    bytes[field + 1] = static_cast<char>(method >> 8);
  }
  store(zip, bytes);
}

namespace {

// Overwrites `width` bytes in place, which must already exist; higher bits of `value` are dropped.
void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string le_bytes(std::uint64_t value, int width) {
  std::string out(static_cast<std::size_t>(width), '\0');
  put_le(out, 0, value, width);
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// Both kinds copy the directory with `from` replaced wherever its bytes occur, not just in names.
// With the end record at 500 and a directory of 100 bytes, kInComment puts the copy at 522 and the
// forged record at 622, with a comment length of 122. kZip64Locator puts the copy at 500, the
// zip64 record at 600, the locator at 656 and the real record at 676.
void forge_end_record(const fs::path& zip, ForgedEnd kind, std::string_view from,
                      std::string_view to) {
  if (from.size() != to.size()) throw std::runtime_error("forge_end_record needs the same length");
  std::string bytes = read_file(zip);
  const std::size_t eocd = bytes.size() - 22;
  const std::size_t cd_offset = le(bytes, eocd + 16, 4);
  const std::size_t cd_size = le(bytes, eocd + 12, 4);
  const std::size_t count = le(bytes, eocd + 10, 2);
  std::string copy = bytes.substr(cd_offset, cd_size);
  replace_all(copy, from, to);
  std::string end = bytes.substr(eocd);
  if (kind == ForgedEnd::kInComment) {
    std::string forged = end;
    // The copy begins right after the real record's 22 bytes. Count and size stay as they are,
    // since the copy is as long as the original.
    put_le(forged, 16, eocd + 22, 4);
    // The comment length has two bytes, so copy and forged record together must not exceed 65,535
    // bytes.
    put_le(end, 20, copy.size() + forged.size(), 2);
    bytes = bytes.substr(0, eocd) + end + copy + forged;
  } else {
    const std::size_t copy_at = eocd;
    const std::size_t zip64_at = copy_at + copy.size();
    // A zip64 end record of 56 bytes; its size field says 44 because it leaves out the signature
    // and itself. It gives the offset of the original directory.
    std::string zip64 = le_bytes(0x06064b50, 4) + le_bytes(44, 8) + le_bytes(45, 2) +
                        le_bytes(45, 2) + le_bytes(0, 4) + le_bytes(0, 4) + le_bytes(count, 8) +
                        le_bytes(count, 8) + le_bytes(cd_size, 8) + le_bytes(cd_offset, 8);
    std::string locator =
        le_bytes(0x07064b50, 4) + le_bytes(0, 4) + le_bytes(zip64_at, 8) + le_bytes(1, 4);
    put_le(end, 16, copy_at, 4);
    bytes = bytes.substr(0, eocd) + copy + zip64 + locator + end;
  }
  store(zip, bytes);
}

void declare_entries(const fs::path& zip, std::uint64_t entries) {
  std::string bytes = read_file(zip);
  const std::size_t eocd = bytes.size() - 22;
  std::string end = bytes.substr(eocd);
  // 0xFFFF in the plain field means that the count is in the zip64 record, so 65,535 itself must
  // go there too. For 70,000 both plain fields hold 0xFFFF and the zip64 record holds 70,000.
  const std::uint64_t plain = entries < 0xFFFF ? entries : 0xFFFF;
  put_le(end, 8, plain, 2);
  put_le(end, 10, plain, 2);
  std::string zip64;
  if (entries >= 0xFFFF) {
    const std::size_t cd_size = le(bytes, eocd + 12, 4);
    const std::size_t cd_offset = le(bytes, eocd + 16, 4);
    zip64 = le_bytes(0x06064b50, 4) + le_bytes(44, 8) + le_bytes(45, 2) + le_bytes(45, 2) +
            le_bytes(0, 4) + le_bytes(0, 4) + le_bytes(entries, 8) + le_bytes(entries, 8) +
            le_bytes(cd_size, 8) + le_bytes(cd_offset, 8);
    // The zip64 record takes the place where the end record stood, so the locator points at the
    // old `eocd`.
    zip64 += le_bytes(0x07064b50, 4) + le_bytes(0, 4) + le_bytes(eocd, 8) + le_bytes(1, 4);
  }
  store(zip, bytes.substr(0, eocd) + zip64 + end);
}

void add_unicode_path(const fs::path& zip, std::string_view entry, std::string_view utf8_name) {
  std::string bytes = read_file(zip);
  const Located at = locate(bytes, entry);
  const std::size_t name_len = le(bytes, at.central + 28, 2);
  const std::size_t extra_len = le(bytes, at.central + 30, 2);
  const std::string raw = bytes.substr(at.central + 46, name_len);
  // The field's size covers version, CRC and name: a name of 4 bytes gives 9, and 13 with the id
  // and size in front. The CRC ties the field to the raw name, so a rename_raw() afterwards would
  // make it stale.
  const std::string field =
      le_bytes(0x7075, 2) + le_bytes(5 + utf8_name.size(), 2) + std::string(1, '\1') +
      le_bytes(crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())),
               4) +
      std::string(utf8_name);
  // Goes behind any extra fields already there. The insertion lies after all local entries and
  // after the directory's start, so those offsets hold; only this header's extra length and the
  // directory's size grow.
  bytes.insert(at.central + 46 + name_len + extra_len, field);
  put_le(bytes, at.central + 30, extra_len + field.size(), 2);
  // Computed after the insertion, which moved the end record.
  const std::size_t eocd = bytes.size() - 22;
  put_le(bytes, eocd + 12, le(bytes, eocd + 12, 4) + field.size(), 4);
  store(zip, bytes);
}

namespace {

struct Stored {
  std::string name;
  std::string content;
  std::uint32_t mode = 0644;
};

// Entry `i` of write_wrapped's archive.
Stored wrapped_entry(std::uint64_t i, bool game) {
  if (game && i == 0) return {"Q.app/Contents/Info.plist", info_plist("Game")};
  if (game && i == 1) return {"Q.app/Contents/MacOS/Game", "#!/bin/sh\necho game\n", 0755};
  // The number is the entry's index, so with `game` these names begin at f2.
  return {"__MACOSX/f" + std::to_string(i), {}};
}

// A header's fields from the version needed on: version 2.0, no flags,
// stored, no time, the content's CRC-32 and size (twice), the name's length
// and no extra field.
std::string header_fields(const Stored& e) {
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                         static_cast<uInt>(e.content.size()));
  // These 26 bytes are the same in both kinds of header. With the signature they make the local
  // header's 30; the central one adds six more fields to reach 46.
  return le_bytes(20, 2) + std::string(8, '\0') + le_bytes(crc, 4) +
         le_bytes(e.content.size(), 4) + le_bytes(e.content.size(), 4) +
         le_bytes(e.name.size(), 2) + le_bytes(0, 2);
}

}  // namespace

void write_wrapped(const fs::path& out, std::uint64_t entries, bool game) {
  // The upper byte 3 stands for Unix, so that readers take the upper half of the external
  // attributes as a mode.
  constexpr std::uint16_t MADE_ON_UNIX = (3 << 8) | 20;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  std::string chunk;
  const auto flush = [&](bool always) {
    // Collects about 1 MiB before each write, which bounds the memory used.
    if (!always && chunk.size() < (1u << 20)) return;
    file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.clear();
  };
  std::uint64_t offset = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const Stored e = wrapped_entry(i, game);
    chunk += le_bytes(0x04034b50, 4) + header_fields(e) + e.name + e.content;
    offset += 30 + e.name.size() + e.content.size();
    flush(false);
  }
  const std::uint64_t directory_at = offset;
  std::uint64_t local = 0;
  // The second pass makes each entry anew instead of remembering it. `local` repeats the first
  // pass's sums, so wrapped_entry() must give the same result for the same index.
  for (std::uint64_t i = 0; i < entries; ++i) {
    const Stored e = wrapped_entry(i, game);
    // No comment, disk 0, no internal attributes.
    chunk += le_bytes(0x02014b50, 4) + le_bytes(MADE_ON_UNIX, 2) + header_fields(e) +
             std::string(6, '\0') + le_bytes((REGULAR | e.mode) << 16, 4) + le_bytes(local, 4) +
             e.name;
    local += 30 + e.name.size() + e.content.size();
    offset += 46 + e.name.size();
    flush(false);
  }
  // `offset` only grows and now stands at the directory's end, so this one test covers every
  // offset and size written in four bytes.
  if (offset > 0xFFFFFFFFu) throw std::runtime_error("write_wrapped: past 4 GiB");
  // The plain count has two bytes: 65,536 entries are stored as 0 and 65,537 as 1.
  const std::uint64_t wrapped = entries % 0x10000;
  chunk += le_bytes(0x06054b50, 4) + le_bytes(0, 4) + le_bytes(wrapped, 2) + le_bytes(wrapped, 2) +
           le_bytes(offset - directory_at, 4) + le_bytes(directory_at, 4) + le_bytes(0, 2);
  flush(true);
  if (!file) throw std::runtime_error("write_wrapped: can't write " + out.string());
}

void break_central_header(const fs::path& zip, std::uint64_t index) {
  std::string bytes = read_file(zip);
  if (bytes.size() < 22) throw std::runtime_error("not an archive");
  std::size_t pos = le(bytes, bytes.size() - 22 + 16, 4);
  // Steps by header lengths alone, because the count in a write_wrapped() archive may have
  // wrapped.
  for (std::uint64_t i = 0; i < index; ++i)
    pos += 46 + le(bytes, pos + 28, 2) + le(bytes, pos + 30, 2) + le(bytes, pos + 32, 2);
  // An index equal to the number of entries lands on the end record, whose signature differs, and
  // throws here.
  if (le(bytes, pos, 4) != 0x02014b50) throw std::runtime_error("no such central header");
  bytes[pos] = 'X';
  store(zip, bytes);
}

void truncate_to(const fs::path& zip, std::uintmax_t size) {
  // A `size` above the present length would extend the file with zero bytes.
  fs::resize_file(zip, size);
}

}  // namespace quell::test
