// A local release of Quellmoor, for the README's main job (tools/demo_release)
// and for tests: an HTTP server on 127.0.0.1 serving
//
//   /manifest.json                      the release manifest
//   /packages/quellmoor-<version>.zip   the package, with Range support
//
// The package holds a tiny game application bundle, "Quellmoor.app", whose
// executable is a script that prints the TARN_ variables it was started
// with and exits; or, for benchmarks, any zip file given.
//
// More services mount here: routes go on `server()`, and their addresses
// go into the manifest with `edit_manifest` (for example "auth_url", the
// worlds' hosts, news pictures). The manifest is rendered anew for every
// request, so edits show at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::test {

struct DemoReleaseOptions {
  std::string version = "1.0.0";
  std::string platform = "macos-universal";
  // More files for the demo package (path in the zip, content).
  std::vector<std::pair<std::string, std::string>> extra_files;
  // Serve this zip as the package instead of building the demo game.
  std::optional<std::filesystem::path> package_file;
};

// The demo game's executable script for `version`.
std::string demo_game_script(std::string_view version);

class DemoRelease {
 public:
  explicit DemoRelease(DemoReleaseOptions options = {});
  DemoRelease(const DemoRelease&) = delete;
  DemoRelease& operator=(const DemoRelease&) = delete;

  HttpServer& server() { return server_; }
  const HttpServer& server() const { return server_; }
  std::string manifest_url() const;
  std::string package_url() const;
  const std::filesystem::path& package_path() const { return package_; }
  const std::string& package_sha256() const { return sha256_; }
  std::uint64_t package_size() const { return size_; }

  // From now on the package comes in pieces of `chunk` bytes with `delay`
  // before each (ranges still honoured): a slow download.
  void serve_package_slowly(std::size_t chunk, std::chrono::milliseconds delay);

  // Changes the served manifest (a JSON object) under the server's lock.
  void edit_manifest(const std::function<void(nlohmann::json&)>& change);
  // The manifest's text as it is served now.
  std::string manifest_text() const;

 private:
  struct Shared;
  DemoReleaseOptions options_;
  std::unique_ptr<TempDir> folder_;  // holds the built package
  std::filesystem::path package_;
  std::string sha256_;
  std::uint64_t size_ = 0;
  std::shared_ptr<Shared> shared_;
  HttpServer server_;  // last: it stops before the rest goes
};

// `size` bytes that do not compress, so that a package holding them is about
// that big (and a slow server keeps its download going for a while).
std::string incompressible_bytes(std::size_t size);

// The SHA-256 of a file as lower-case hexadecimal (throws when unreadable).
std::string file_sha256(const std::filesystem::path& file);

}  // namespace quell::test
