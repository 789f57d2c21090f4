/*
 * Sets up a release to download: the constructor builds a zip of a small game, or takes a given
 * one, measures it, writes the manifest from the results and serves both over HTTP. The order
 * matters, because the manifest carries the digest and size of the finished file. Afterwards the
 * manifest lives behind a mutex that is shared with the request handler, so it can be edited while
 * the server runs.
 */
#include "tests/support/demo_release.hpp"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "tests/support/demo_news.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell::test {

namespace fs = std::filesystem;

// Held by a shared_ptr, so the route's handler has its own reference. The mutex guards every use
// of the manifest once that route exists.
struct DemoRelease::Shared {
  mutable std::mutex mutex;
  nlohmann::json manifest;
};

namespace {

constexpr std::string_view BUNDLE = "Quellmoor.app";
constexpr std::string_view EXECUTABLE = "Quellmoor";

// The name, digest and size must describe the same file. The package address is relative, to be
// resolved against the manifest's own.
nlohmann::json demo_manifest(const DemoReleaseOptions& options, const std::string& package_name,
                             const std::string& sha256, std::uint64_t size) {
  return {
      {"version", options.version},
      {"notes",
       {"A local demo release of Quellmoor.", "New: the Brackwater Fair runs for three days on the green.",
        "Added a lantern slot to every cart.", "Fix: bridges repaired by a player remember who fixed them.",
        "Fixed carts losing their cargo across world changes.",
        "Rebalanced the Saltmarsh ferry prices."}},
      {"news", demo_news()},
      {"platforms",
       {{options.platform,
         {{"url", "packages/" + package_name}, {"sha256", sha256}, {"size", size}}}}},
      {"worlds", nlohmann::json::array({{{"id", 1},
                                         {"name", "Amberfall"},
                                         {"host", "127.0.0.1"},
                                         {"location", "Local"},
                                         {"activity", "Trade"}},
                                        {{"id", 2},
                                         {"name", "Greywater"},
                                         {"host", "127.0.0.1"},
                                         {"members", true},
                                         {"location", "Local"},
                                         {"activity", "Quests"}}})},
  };
}

}  // namespace

// fmt fills the one {} with the version, so a literal brace added to the script must be doubled.
// The closing echo sets the exit status, so finding no TARN_ variables is not a failure.
std::string demo_game_script(std::string_view version) {
  return fmt::format(
      "#!/bin/sh\n"
      "# The Quellmoor demo game: tells what it was started with, and ends.\n"
      "echo \"Quellmoor demo game {} started in $(pwd)\"\n"
      "env | grep '^TARN_' | sort\n"
      "echo \"Quellmoor demo game ends\"\n",
      version);
}

std::string file_sha256(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("can't read " + file.string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  // The last block is usually short: read then fails, but gcount still tells how much came. A file
  // of 2.5 MiB takes two full blocks and a half one, and the next read, with a count of 0, ends
  // the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    EVP_DigestUpdate(md.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(md.get(), digest, &length);
  std::string hex;
  // Pads to two digits, so that byte 0x0a gives "0a" and the text keeps its full length.
  for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

DemoRelease::DemoRelease(DemoReleaseOptions options)
    : options_(std::move(options)),
      folder_(std::make_unique<TempDir>()),
      shared_(std::make_shared<Shared>()) {
  // A given package is served from where it lies, and extra_files is not used then.
  if (options_.package_file) {
    package_ = *options_.package_file;
  } else {
    package_ = *folder_ / fmt::format("quellmoor-{}.zip", options_.version);
    ZipBuilder zip;
    zip.app(std::string(BUNDLE), std::string(EXECUTABLE), demo_game_script(options_.version));
    for (const auto& [name, content] : options_.extra_files) zip.file(name, content);
    zip.write(package_);
  }
  // Measured from the file on disk, so the zip must be written completely before this.
  sha256_ = file_sha256(package_);
  size_ = fs::file_size(package_);
  const std::string package_name = package_.filename().string();
  // Needs no lock: the route that shares the manifest is added only below.
  shared_->manifest = demo_manifest(options_, package_name, sha256_, size_);

  server_.serve_file("/packages/" + package_name, package_);
  // Captures the shared state and not `this`. The text is made under the lock, so a reply never
  // shows a half-made edit.
  server_.route("GET", "/manifest.json", [shared = shared_](const RecordedRequest&) {
    std::lock_guard lock(shared->mutex);
    return Reply::json(200, shared->manifest.dump(2));
  });
}

std::string DemoRelease::manifest_url() const {
  return server_.url("/manifest.json");
}

std::string DemoRelease::package_url() const {
  return server_.url("/packages/" + package_.filename().string());
}

void DemoRelease::serve_package_slowly(std::size_t chunk, std::chrono::milliseconds delay) {
  // The package is read once, here, and the handler keeps the bytes; later changes to the file
  // don't show in its replies.
  server_.route("GET", "/packages/" + package_.filename().string(),
                [bytes = read_file(package_), chunk, delay](const RecordedRequest& request) {
                  Reply reply = range_reply(request, bytes);
                  reply.chunk_size = chunk;
                  reply.chunk_delay = delay;
                  return reply;
                });
}

// `change` runs with the lock held, so it must not call edit_manifest or manifest_text, which
// would wait for the same mutex.
void DemoRelease::edit_manifest(const std::function<void(nlohmann::json&)>& change) {
  std::lock_guard lock(shared_->mutex);
  change(shared_->manifest);
}

std::string DemoRelease::manifest_text() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->manifest.dump(2);
}

// A xorshift generator with a fixed start: the same size gives the same bytes on every run. The
// start must not be zero, since shifts and xors would keep it zero.
std::string incompressible_bytes(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Keeps only the low eight bits of the state for each byte.
    c = static_cast<char>(x);
  }
  return out;
}

}  // namespace quell::test
