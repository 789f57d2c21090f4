#include "launcher/install/zip_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <fmt/format.h>
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "launcher/file_io.hpp"
#include "tarn_shared/text.hpp"

namespace quell {

namespace {

// ---- raw names ----------------------------------------------------------
// libzip turns a NUL inside an entry name into a space, and may take a
// name from its Unicode path field instead, so the names are read again
// here from the central directory's bytes. Which end record libzip follows
// is its own choice (the first that fits, a zip64 one when a locator
// precedes it, a later one that covers more of the file), so every
// directory an end record in the file's tail can point at is read: those
// that show libzip's names are the ones it may unpack, and a NUL in any of
// them marks the entry. An archive where none shows libzip's names is
// refused.

constexpr std::uint32_t EOCD_SIG = 0x06054b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIG = 0x07064b50;
constexpr std::uint32_t ZIP64_EOCD_SIG = 0x06064b50;
constexpr std::uint32_t CENTRAL_SIG = 0x02014b50;
constexpr std::uint16_t UNICODE_PATH_ID = 0x7075;
constexpr std::size_t EOCD_SIZE = 22;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::uint64_t CENTRAL_LIMIT = 256ull << 20;
// libzip finds an end record that starts up to this far from the end of
// the file: a longest comment and one byte more (measured).
constexpr std::uint64_t TAIL_SIZE = EOCD_SIZE + 0xFFFF + 1;
// Old zip tools write the count of a directory without zip64 modulo this,
// and libzip reads past such a count while entry headers follow.
constexpr std::uint64_t PLAIN_COUNT_WRAP = 0x10000;
// Directories read at most: an honest archive has one end record (two
// readings with zip64); a tail full of forged ones is refused.
constexpr std::size_t DIRECTORY_LIMIT = 8;
constexpr std::string_view AMBIGUOUS = "its list of entries is ambiguous";

std::uint64_t le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool read_at(int fd, std::uint64_t offset, std::size_t length, std::vector<unsigned char>& out) {
  out.resize(length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

struct CentralDirectory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;  // as the end record declares it
  bool zip64 = false;
  bool operator==(const CentralDirectory&) const = default;

  // Whether libzip takes this directory to hold `count` entries: the count
  // it declares or, without zip64, that count wrapped.
  bool may_hold(std::uint64_t count) const {
    if (count == entries) return true;
    return !zip64 && count > entries && (count - entries) % PLAIN_COUNT_WRAP == 0;
  }
};

// The zip64 record that a locator just before the end record at `eocd_at`
// names, if there is one.
std::optional<CentralDirectory> zip64_directory(int fd, std::uint64_t eocd_at) {
  std::vector<unsigned char> locator, record;
  if (eocd_at < 20 || !read_at(fd, eocd_at - 20, 20, locator) ||
      le(&locator[0], 4) != ZIP64_LOCATOR_SIG)
    return std::nullopt;
  if (!read_at(fd, le(&locator[8], 8), 56, record) || le(&record[0], 4) != ZIP64_EOCD_SIG)
    return std::nullopt;
  return CentralDirectory{le(&record[48], 8), le(&record[40], 8), le(&record[32], 8), true};
}

// Every directory that an end record in the tail points at, plainly or
// through a zip64 locator.
std::vector<CentralDirectory> possible_directories(int fd, std::uint64_t file_size) {
  std::vector<CentralDirectory> found;
  if (file_size < EOCD_SIZE) return found;
  const std::uint64_t tail = std::min(file_size, TAIL_SIZE);
  std::vector<unsigned char> buf;
  if (!read_at(fd, file_size - tail, tail, buf)) return found;
  auto add = [&](const CentralDirectory& cd) {
    if (std::find(found.begin(), found.end(), cd) == found.end()) found.push_back(cd);
  };
  for (std::size_t pos = 0; pos + EOCD_SIZE <= tail; ++pos) {
    if (le(&buf[pos], 4) != EOCD_SIG) continue;
    add({le(&buf[pos + 16], 4), le(&buf[pos + 12], 4), le(&buf[pos + 10], 2), false});
    if (auto zip64 = zip64_directory(fd, file_size - tail + pos)) add(*zip64);
  }
  return found;
}

struct RawName {
  std::string shown;  // as libzip gives it
  bool has_nul = false;
};

// The name libzip gives an entry: its Unicode path field when that is
// version 1, carries the CRC-32 of the raw name (NULs made spaces) and is
// UTF-8 without a NUL; else the raw name with NULs made spaces.
RawName raw_name(const unsigned char* name, std::size_t name_len, const unsigned char* extra,
                 std::size_t extra_len) {
  std::string raw(reinterpret_cast<const char*>(name), name_len);
  const bool raw_nul = raw.find('\0') != std::string::npos;
  std::replace(raw.begin(), raw.end(), '\0', ' ');
  for (std::size_t at = 0; at + 4 <= extra_len;) {
    const std::size_t id = le(extra + at, 2);
    const std::size_t len = le(extra + at + 2, 2);
    if (len > extra_len - at - 4) break;
    const unsigned char* data = extra + at + 4;
    if (id == UNICODE_PATH_ID) {
      const auto crc =
          crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
      const std::string unicode(reinterpret_cast<const char*>(data + 5), len < 5 ? 0 : len - 5);
      if (len >= 5 && data[0] == 1 && le(data + 1, 4) == crc &&
          unicode.find('\0') == std::string::npos && tarn_shared::valid_utf8(unicode))
        return {unicode, false};
      break;
    }
    at += 4 + len;
  }
  return {std::move(raw), raw_nul};
}

// Which names of the directory `cd` hold a NUL, when it can be followed
// and shows libzip's names (`shown`, as many as it may hold); none
// otherwise. Each name is compared as it is read, so that no list of them
// is kept beside libzip's own.
std::optional<std::vector<bool>> read_directory(int fd, std::uint64_t file_size,
                                                const CentralDirectory& cd,
                                                const std::vector<std::string_view>& shown) {
  if (cd.size > CENTRAL_LIMIT || cd.offset > file_size || cd.size > file_size - cd.offset ||
      shown.size() > cd.size / CENTRAL_SIZE)
    return std::nullopt;
  std::vector<unsigned char> dir;
  if (!read_at(fd, cd.offset, static_cast<std::size_t>(cd.size), dir)) return std::nullopt;
  std::vector<bool> marks(shown.size(), false);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (dir.size() - pos < CENTRAL_SIZE || le(&dir[pos], 4) != CENTRAL_SIG) return std::nullopt;
    const std::size_t name_len = le(&dir[pos + 28], 2);
    const std::size_t extra_len = le(&dir[pos + 30], 2);
    const std::size_t comment_len = le(&dir[pos + 32], 2);
    const std::size_t record = CENTRAL_SIZE + name_len + extra_len + comment_len;
    if (dir.size() - pos < record) return std::nullopt;
    const unsigned char* name = &dir[pos + CENTRAL_SIZE];
    const RawName raw = raw_name(name, name_len, name + name_len, extra_len);
    if (raw.shown != shown[i]) return std::nullopt;
    marks[i] = raw.has_nul;
    pos += record;
  }
  return marks;
}

// Which of libzip's names (`shown`) hold a NUL in some directory of the
// file that shows those names; none when no directory does, or when too
// many could.
std::optional<std::vector<bool>> names_with_nul(int fd,
                                                const std::vector<std::string_view>& shown) {
  if (shown.empty()) return std::vector<bool>{};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  std::vector<bool> marks(shown.size(), false);
  bool seen = false;
  std::size_t read = 0;
  for (const auto& cd : possible_directories(fd, file_size)) {
    if (!cd.may_hold(shown.size())) continue;
    if (++read > DIRECTORY_LIMIT) return std::nullopt;
    const auto found = read_directory(fd, file_size, cd, shown);
    if (!found) continue;
    seen = true;
    for (std::size_t i = 0; i < found->size(); ++i)
      if ((*found)[i]) marks[i] = true;
  }
  if (!seen) return std::nullopt;
  return marks;
}

// ---- counting entries -----------------------------------------------------
// libzip loads a directory's whole list of entries when it opens the
// archive, and keeps reading entry headers past the count of a directory
// without zip64 for as long as they follow (old zip tools wrap that count
// at 65,536). So the headers are counted here, before libzip sees the
// archive, through a buffer of bounded size.

constexpr std::size_t FIRST_WINDOW = 4 << 10;
constexpr std::size_t LARGEST_WINDOW = 1 << 20;

// Reads forward through a file, up to `end`, one window at a time; the
// window starts small (most end records found in a tail point at no
// directory) and doubles with each refill.
class ForwardReader {
 public:
  ForwardReader(int fd, std::uint64_t end) : fd_(fd), end_(end) {}

  // The `n` bytes at `offset` (n at most FIRST_WINDOW), or null when they
  // reach past the end or can't be read.
  const unsigned char* at(std::uint64_t offset, std::size_t n) {
    if (offset > end_ || n > end_ - offset) return nullptr;
    if (offset >= start_ && offset - start_ <= buf_.size() && n <= buf_.size() - (offset - start_))
      return &buf_[offset - start_];
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(window_, end_ - offset));
    window_ = std::min(window_ * 2, LARGEST_WINDOW);
    start_ = offset;
    if (!read_at(fd_, offset, length, buf_)) {
      buf_.clear();
      return nullptr;
    }
    return buf_.data();
  }

 private:
  int fd_;
  std::uint64_t end_;
  std::uint64_t start_ = 0;
  std::size_t window_ = FIRST_WINDOW;
  std::vector<unsigned char> buf_;
};

// The entry headers at the start of the directory `cd`, one after another
// while each lies whole inside it and inside the file: as far as libzip
// reads, whatever count the end record declares, before it finds anything
// wrong. Counting stops once it passes `stop_after`.
std::uint64_t count_headers(int fd, std::uint64_t file_size, const CentralDirectory& cd,
                            std::uint64_t stop_after) {
  if (cd.offset >= file_size) return 0;
  const std::uint64_t end = cd.offset + std::min(cd.size, file_size - cd.offset);
  ForwardReader reader(fd, end);
  std::uint64_t count = 0;
  for (std::uint64_t pos = cd.offset; count <= stop_after;) {
    const unsigned char* header = reader.at(pos, CENTRAL_SIZE);
    if (!header || le(header, 4) != CENTRAL_SIG) break;
    const std::uint64_t record =
        CENTRAL_SIZE + le(header + 28, 2) + le(header + 30, 2) + le(header + 32, 2);
    if (record > end - pos) break;
    ++count;
    pos += record;
  }
  return count;
}

// ---- modes ----------------------------------------------------------------

constexpr std::uint32_t DOS_READ_ONLY = 0x01;
constexpr std::uint32_t DOS_FOLDER = 0x10;

std::optional<std::uint32_t> entry_mode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0 ||
      attributes == 0)
    return std::nullopt;
  if (opsys == ZIP_OPSYS_UNIX) return attributes >> 16;
  if (opsys == ZIP_OPSYS_DOS) {
    std::uint32_t mode = (attributes & DOS_FOLDER) ? 040775 : 0100664;
    if (attributes & DOS_READ_ONLY) mode &= ~0222u;
    return mode;
  }
  return std::nullopt;
}

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

std::expected<std::uint64_t, std::string> count_entries(int fd, std::uint64_t ceiling) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return 0;
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  // Each place walked once: end records that differ only in the count they
  // declare point at the same headers.
  struct Walk {
    std::uint64_t offset, size, headers;
  };
  std::vector<Walk> walks;
  std::size_t holding = 0;  // directories that hold any entry
  std::uint64_t most = 0;
  for (const auto& cd : possible_directories(fd, file_size)) {
    auto walk = std::ranges::find_if(
        walks, [&](const Walk& w) { return w.offset == cd.offset && w.size == cd.size; });
    if (walk == walks.end()) {
      walks.push_back({cd.offset, cd.size, count_headers(fd, file_size, cd, ceiling)});
      walk = std::prev(walks.end());
      if (walk->headers > 0 && ++holding > DIRECTORY_LIMIT)
        return std::unexpected(std::string(AMBIGUOUS));
    }
    // Past the ceiling: the whole count, for the refusal to tell.
    if (walk->headers > ceiling)
      return std::max(cd.entries, count_headers(fd, file_size, cd, UINT64_MAX));
    most = std::max({most, cd.entries, walk->headers});
    if (most > ceiling) return most;
  }
  return most;
}

// ---- ZipEntryReader -------------------------------------------------------

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      declared_(other.declared_),
      delivered_(other.delivered_) {}

ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  if (this != &other) {
    if (file_) zip_fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    declared_ = other.declared_;
    delivered_ = other.delivered_;
  }
  return *this;
}

ZipEntryReader::~ZipEntryReader() {
  if (file_) zip_fclose(file_);
}

std::expected<std::size_t, std::string> ZipEntryReader::read(char* buffer, std::size_t capacity) {
  const zip_int64_t n = zip_fread(file_, buffer, capacity);
  if (n < 0) return std::unexpected(std::string(zip_file_strerror(file_)));
  delivered_ += static_cast<std::uint64_t>(n);
  if (declared_ && delivered_ > *declared_)
    return std::unexpected(
        fmt::format("the entry is larger than its declared {} bytes", *declared_));
  if (declared_ && n == 0 && delivered_ < *declared_)
    return std::unexpected(
        fmt::format("the entry ended after {} of its declared {} bytes", delivered_, *declared_));
  return static_cast<std::size_t>(n);
}

std::expected<std::string, std::string> ZipEntryReader::read_all() {
  std::string content;
  char buffer[8192];
  for (;;) {
    auto n = read(buffer, sizeof buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return content;
    content.append(buffer, *n);
  }
}

std::expected<std::string, std::string> ZipEntryReader::read_up_to(std::size_t limit) {
  std::string content;
  char buffer[8192];
  while (content.size() <= limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - content.size());
    auto n = read(buffer, wanted);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    content.append(buffer, *n);
  }
  return content;
}

// ---- ZipArchive -----------------------------------------------------------

std::expected<ZipArchive, std::string> ZipArchive::from_fd(int fd) {
  // libzip closes `fd` once it has its own copy; the names are read again
  // through another.
  const UniqueFd raw(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);
    return std::unexpected(zip_error_text(code));
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // Views of libzip's own raw names, which stay as they are while the
  // archive is open.
  std::vector<std::string_view> shown;
  shown.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    shown.emplace_back(name ? name : "");
  }
  auto nul_names = raw.valid() ? names_with_nul(raw.get(), shown) : std::nullopt;
  if (!nul_names) {
    zip_discard(archive);
    return std::unexpected(std::string(AMBIGUOUS));
  }
  return ZipArchive(archive, std::move(*nul_names));
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), nul_names_(std::move(other.nul_names_)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    if (archive_) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
    nul_names_ = std::move(other.nul_names_);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

std::uint64_t ZipArchive::size() const {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

ZipEntry ZipArchive::entry(std::uint64_t index) const {
  ZipEntry entry;
  if (const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS)) entry.name = name;
  entry.name_has_nul = index < nul_names_.size() && nul_names_[index];
  entry.mode = entry_mode(archive_, index);
  return entry;
}

std::uint64_t ZipArchive::declared_size(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

std::expected<ZipEntryReader, std::string> ZipArchive::open(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0)
    return std::unexpected(std::string(zip_strerror(archive_)));
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) return std::unexpected(std::string(zip_strerror(archive_)));
  std::optional<std::uint64_t> declared;
  if (st.valid & ZIP_STAT_SIZE) declared = st.size;
  return ZipEntryReader(file, declared);
}

}  // namespace quell
