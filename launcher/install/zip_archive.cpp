#include "launcher/install/zip_archive.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>
#include <algorithm>
#include <utility>

namespace quell {

namespace {

// ---- raw names ----------------------------------------------------------
// libzip turns a NUL inside an entry name into a space, so the raw names
// are looked at separately in the central directory. The scan only marks
// names; when it cannot follow the archive it marks nothing and libzip's
// own reading decides.

constexpr std::uint32_t EOCD_SIG = 0x06054b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIG = 0x07064b50;
constexpr std::uint32_t ZIP64_EOCD_SIG = 0x06064b50;
constexpr std::uint32_t CENTRAL_SIG = 0x02014b50;
constexpr std::size_t EOCD_SIZE = 22;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::uint64_t CENTRAL_LIMIT = 256ull << 20;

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
  std::uint64_t entries = 0;
};

std::optional<CentralDirectory> find_central_directory(int fd, std::uint64_t file_size) {
  if (file_size < EOCD_SIZE) return std::nullopt;
  const std::uint64_t tail = std::min<std::uint64_t>(file_size, EOCD_SIZE + 0xFFFF);
  std::vector<unsigned char> buf;
  if (!read_at(fd, file_size - tail, tail, buf)) return std::nullopt;
  for (std::size_t pos = tail - EOCD_SIZE + 1; pos-- > 0;) {
    if (le(&buf[pos], 4) != EOCD_SIG) continue;
    CentralDirectory cd{le(&buf[pos + 16], 4), le(&buf[pos + 12], 4), le(&buf[pos + 10], 2)};
    if (cd.entries != 0xFFFF && cd.size != 0xFFFFFFFF && cd.offset != 0xFFFFFFFF) return cd;
    const std::uint64_t eocd_at = file_size - tail + pos;
    std::vector<unsigned char> locator, record;
    if (eocd_at < 20 || !read_at(fd, eocd_at - 20, 20, locator) ||
        le(&locator[0], 4) != ZIP64_LOCATOR_SIG)
      return std::nullopt;
    if (!read_at(fd, le(&locator[8], 8), 56, record) || le(&record[0], 4) != ZIP64_EOCD_SIG)
      return std::nullopt;
    return CentralDirectory{le(&record[48], 8), le(&record[40], 8), le(&record[32], 8)};
  }
  return std::nullopt;
}

std::vector<bool> names_with_nul(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  const auto cd = find_central_directory(fd, file_size);
  if (!cd || cd->size > CENTRAL_LIMIT || cd->offset > file_size ||
      cd->size > file_size - cd->offset)
    return {};
  std::vector<unsigned char> dir;
  if (!read_at(fd, cd->offset, static_cast<std::size_t>(cd->size), dir)) return {};
  std::vector<bool> marks;
  std::size_t pos = 0;
  while (marks.size() < cd->entries) {
    if (dir.size() - pos < CENTRAL_SIZE || le(&dir[pos], 4) != CENTRAL_SIG) return {};
    const std::size_t name_len = le(&dir[pos + 28], 2);
    const std::size_t extra_len = le(&dir[pos + 30], 2);
    const std::size_t comment_len = le(&dir[pos + 32], 2);
    const std::size_t record = CENTRAL_SIZE + name_len + extra_len + comment_len;
    if (dir.size() - pos < record) return {};
    const auto* name = &dir[pos + CENTRAL_SIZE];
    marks.push_back(std::find(name, name + name_len, 0) != name + name_len);
    pos += record;
  }
  return marks;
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

// ---- ZipArchive -----------------------------------------------------------

std::expected<ZipArchive, std::string> ZipArchive::from_fd(int fd) {
  std::vector<bool> nul_names = names_with_nul(fd);
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);
    return std::unexpected(zip_error_text(code));
  }
  if (nul_names.size() != static_cast<std::size_t>(zip_get_num_entries(archive, 0)))
    nul_names.clear();
  return ZipArchive(archive, std::move(nul_names));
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
