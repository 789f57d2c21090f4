// SHA-256 of files, and how digests are compared.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quell {

// An incremental SHA-256: fed the bytes as they pass (written to a file,
// read from one), finished once.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void add(const void* bytes, std::size_t length);
  std::uint64_t bytes() const { return bytes_; }
  // 64 lower-case hexadecimal characters; the digest starts over after.
  std::string finish();
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint64_t bytes_ = 0;
};

// Receives the number of bytes hashed so far.
using HashProgress = std::function<void(std::uint64_t)>;

// The file's SHA-256 as 64 lower-case hexadecimal characters, read in 1 MiB
// chunks. `progress` is called at most about every 100 ms and once more
// with the total at the end. The error is the system's text alone.
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& file,
                                                    const HashProgress& progress = {});

// Feeds `digest` the file's bytes from `digest.bytes()` on to its end, so a
// digest of the file's first part goes on with the rest. `progress` gets
// `digest.bytes()` as for `sha256_file`. When `stop` is set between two
// reads the result is "Cancelled."; other errors are the system's text, or
// "not a regular file" for anything else (a FIFO, a device), which is not
// read.
std::expected<void, std::string> hash_rest_of_file(const std::filesystem::path& file,
                                                   Sha256& digest,
                                                   const HashProgress& progress = {},
                                                   const std::atomic<bool>* stop = nullptr);

// Digests are compared ignoring ASCII case, with equal lengths required.
bool same_digest(std::string_view a, std::string_view b);

}  // namespace quell
