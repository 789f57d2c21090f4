/*
 * Computes SHA-256 through OpenSSL and compares digests as hex text. The byte count kept beside
 * the OpenSSL context doubles as the file offset: hashing a file starts reading where the digest
 * stands, so one begun on streamed bytes can go on from disk. Hashing a whole file is the same
 * loop with a fresh digest, then finished into text.
 */
#include "launcher/install/digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "launcher/file_io.hpp"

namespace quell {

namespace {

constexpr std::size_t CHUNK = 1 << 20;
constexpr auto REPORT_EVERY = std::chrono::milliseconds(100);

// High nibble first, so the byte 0xA7 becomes "a7".
std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  reset();
}
// Defaulted here, where State is complete. A moved-from digest has no state left and may only be
// assigned to or destroyed.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::reset() {
  // SHA-256 is always there in OpenSSL's default provider.
  EVP_DigestInit_ex(state_->md.get(), EVP_sha256(), nullptr);
  bytes_ = 0;
}

void Sha256::add(const void* bytes, std::size_t length) {
  EVP_DigestUpdate(state_->md.get(), bytes, length);
  bytes_ += length;
}

std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(state_->md.get(), digest, &length);
  // A finalised context takes no more data until it is initialised again; this also puts the byte
  // count back to 0.
  reset();
  return hex(digest, length);
}

// On an error or a stop the digest keeps what it was fed, so a later call goes on from there.
std::expected<void, std::string> hash_rest_of_file(const std::filesystem::path& file,
                                                   Sha256& digest, const HashProgress& progress,
                                                   const std::atomic<bool>* stop) {
  // Only a regular file has an end: a FIFO would hold the open forever and
  // a device (a link to /dev/zero) the reading.
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(errno_text());
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(errno_text());
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  std::vector<unsigned char> buffer(CHUNK);
  auto last_report = std::chrono::steady_clock::now();
  for (;;) {
    if (stop && stop->load(std::memory_order_relaxed)) return std::unexpected("Cancelled.");
    // With 3 MiB already hashed of a 5 MiB file, full reads start at 3 and 4 MiB, and the one at 5
    // MiB returns 0. A file shorter than the count ends at once, leaving the digest unchanged.
    const ssize_t n =
        ::pread(in.get(), buffer.data(), buffer.size(), static_cast<off_t>(digest.bytes()));
    if (n < 0) {
      // Nothing was added, so the retry reads the same offset.
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    if (n == 0) break;
    digest.add(buffer.data(), static_cast<std::size_t>(n));
    const auto now = std::chrono::steady_clock::now();
    if (now - last_report > REPORT_EVERY) {
      if (progress) progress(digest.bytes());
      last_report = now;
    }
  }
  // Runs for an empty file too.
  if (progress) progress(digest.bytes());
  return {};
}

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& file,
                                                    const HashProgress& progress) {
  Sha256 digest;
  if (auto hashed = hash_rest_of_file(file, digest, progress); !hashed)
    return std::unexpected(hashed.error());
  return digest.finish();
}

bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace quell
