#include "launcher/install/digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "launcher/install/file_io.hpp"

namespace quell {

namespace {

constexpr std::size_t CHUNK = 1 << 20;
constexpr auto REPORT_EVERY = std::chrono::milliseconds(100);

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

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& file,
                                                    const HashProgress& progress) {
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(errno_text());

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected("SHA-256 is not available");

  std::vector<unsigned char> buffer(CHUNK);
  std::uint64_t hashed = 0;
  auto last_report = std::chrono::steady_clock::now();
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    if (n == 0) break;
    EVP_DigestUpdate(md.get(), buffer.data(), static_cast<std::size_t>(n));
    hashed += static_cast<std::uint64_t>(n);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_report > REPORT_EVERY) {
      if (progress) progress(hashed);
      last_report = now;
    }
  }
  if (progress) progress(hashed);

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(md.get(), digest, &length) != 1)
    return std::unexpected("SHA-256 is not available");
  return hex(digest, length);
}

bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace quell
