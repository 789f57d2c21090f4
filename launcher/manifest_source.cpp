/*
 * Obtains manifest text from the web, a file or a pipe, keeps a copy on disk, resolves the
 * references a manifest makes, and compares versions. fetch_manifest chooses the route by the
 * source's prefix and returns the parsed manifest with its exact text, the form
 * save_manifest_cache stores. load_manifest_cache puts that text through parse_manifest again, so
 * a cached copy meets the same checks as a fetched one. relative_to_pipe depends on the same idea
 * of a relative reference as resolve_url, so the two must change together.
 */
#include "launcher/manifest_source.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <sys/stat.h>

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/http.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell {

namespace {

std::string system_message(int error) {
  return std::system_category().message(error);
}

// Takes the outcome of a read so that an earlier failure passes through unchanged; only text that
// was read is checked.
std::expected<std::string, std::string> utf8_text(std::expected<std::string, std::string> text) {
  if (text && !tarn_shared::valid_utf8(*text))
    return std::unexpected(std::string("the file is not valid UTF-8 text"));
  return text;
}

// The cache as UTF-8 text, or the system's description of the failure. The
// cache is the launcher's own file: only a regular file is read, and no
// more of it than a manifest from the web may hold.
std::expected<std::string, std::string> read_cache_text(const std::filesystem::path& file) {
  return utf8_text(read_regular_file(file, kManifestBodyLimit));
}

// The manifest at a path the user gave, as UTF-8 text: a regular file or a
// pipe (scripts pipe manifests in through "/dev/stdin" or "<(...)"), no
// more of it than a manifest from the web may hold.
std::expected<std::string, std::string> read_named_text(std::string_view path,
                                                        const std::atomic<bool>* cancel,
                                                        std::chrono::milliseconds time_limit) {
  // System calls end a path at its first NUL, so a longer name would open a different, shorter
  // path.
  if (path.find('\0') != path.npos) return std::unexpected(system_message(EINVAL));
  return utf8_text(read_named_file(std::string(path), kManifestBodyLimit, cancel, time_limit));
}

std::expected<std::string, std::string> fetch_over_http(std::string_view source,
                                                        const std::atomic<bool>* cancel,
                                                        std::chrono::milliseconds time_limit) {
  http::Config config = http::standard_config();
  config.total_timeout = time_limit;  // a trickling server can't hold the check forever
  http::Client client(config);
  http::Request request{std::string(source)};
  request.cancel = cancel;
  auto response = client.fetch(request, kManifestBodyLimit);
  if (!response)
    return std::unexpected("Couldn't reach the update server: " + response.error().text);
  // Only 200 is taken as a complete manifest; other success codes, such as 204 or 206, are errors
  // too.
  if (response->status != 200)
    return std::unexpected(fmt::format("Update server answered {} for the manifest.",
                                       http::status_text(response->status)));
  auto text = http::body_text(std::move(*response));
  if (!text) return std::unexpected("Manifest download failed: " + text.error());
  return text;
}

std::expected<std::string, std::string> read_local(std::string_view source,
                                                   const std::atomic<bool>* cancel,
                                                   std::chrono::milliseconds time_limit) {
  std::string_view path = source;
  if (path.starts_with("file://")) path.remove_prefix(7);
  auto text = read_named_text(path, cancel, time_limit);
  if (!text)
    return std::unexpected(fmt::format("Couldn't read manifest {}: {}", source, text.error()));
  return text;
}

// The parent folder of a local path; empty when it has none.
std::string_view parent_folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  if (slash == path.npos) return {};
  if (path == "/") return {};  // the root has no parent
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // An empty parent here means the only slash was the leading one: "/a" gives "/", while "/a/b/"
  // gives "/a".
  return parent.empty() ? std::string_view("/") : parent;
}

// "/dev/stdin" or a descriptor's name: "/dev/fd/N", "/proc/self/fd/N",
// "/proc/thread-self/fd/N", "/proc/<pid>/fd/N". `path` is normalised.
bool names_descriptor(std::string_view path) {
  if (path == "/dev/stdin" || path.starts_with("/dev/fd/")) return true;
  if (!path.starts_with("/proc/")) return false;
  path.remove_prefix(6);
  const auto slash = path.find('/');
  // For "/proc/self/fd/0" the rest is "self/fd/0": the slash is at 4 and "/fd/0" follows. The
  // middle part must not be empty, but is not checked to be a process number.
  return slash != path.npos && slash > 0 && path.substr(slash).starts_with("/fd/");
}

// resolve_url takes `reference` relative to the base's location: the
// reference holds no scheme, is not a full path, nor "file:".
bool is_relative_reference(std::string_view base, std::string_view reference) {
  return !base.empty() && reference.find("://") == reference.npos && !reference.starts_with('/') &&
         !reference.starts_with("file:");
}

std::uint64_t version_piece(std::string_view piece) {
  piece = tarn_shared::trim_white_space(piece);
  if (piece.starts_with('+')) piece.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
  // A piece counts as 0 unless all of it is a number that fits 64 bits, so "", "3a" and an
  // overflowing run of digits give 0 and parsing a version never fails.
  if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) return 0;
  return n;
}

}  // namespace

std::expected<FetchedManifest, std::string> fetch_manifest(std::string_view source,
                                                           const std::atomic<bool>* cancel,
                                                           std::chrono::milliseconds time_limit) {
  auto text = is_web_address(source) ? fetch_over_http(source, cancel, time_limit)
                                     : read_local(source, cancel, time_limit);
  if (!text) return std::unexpected(text.error());
  auto manifest = parse_manifest(*text);
  if (!manifest) return std::unexpected(manifest.error());
  return FetchedManifest{std::move(*manifest), std::move(*text)};
}

// Saving is best effort: both results are dropped, and the caller isn't told of a failure.
void save_manifest_cache(const std::filesystem::path& install_root, std::string_view text) {
  (void)create_private_folders(install_root);
  // Written beside the cache and renamed over it, so a failed write never
  // leaves half a cache.
  (void)replace_file(install_root / "manifest.cache.json", text);
}

// A missing, unreadable or invalid cache gives the same empty result, so callers can't tell these
// apart.
std::optional<Manifest> load_manifest_cache(const std::filesystem::path& install_root) {
  auto text = read_cache_text(install_root / "manifest.cache.json");
  if (!text) return std::nullopt;
  auto manifest = parse_manifest(*text);
  if (!manifest) return std::nullopt;
  return std::move(*manifest);
}

// The match is case-sensitive, and fetch_manifest treats whatever doesn't match as a local path.
bool is_web_address(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

bool names_local_from_web(std::string_view manifest_source, std::string_view resolved) {
  return is_web_address(manifest_source) && !is_web_address(resolved);
}

bool source_is_pipe(std::string_view manifest_source) {
  if (is_web_address(manifest_source)) return false;
  std::string_view path = manifest_source;
  if (path.starts_with("file://")) path.remove_prefix(7);
  if (path.empty() || path.find('\0') != path.npos) return false;
  // The name is tested before the file's type, because standard input redirected from a regular
  // file would look regular to stat. Normalising first lets "/dev/./fd/3" match.
  if (names_descriptor(std::filesystem::path(path).lexically_normal().generic_string()))
    return true;
  struct stat st {};
  // stat follows links, so a link to a pipe counts as one. A path that can't be examined does not.
  if (::stat(std::string(path).c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool relative_to_pipe(std::string_view manifest_source, std::string_view reference) {
  // The text test goes first, so the file system is consulted only for a relative reference.
  return is_relative_reference(manifest_source, reference) && source_is_pipe(manifest_source);
}

std::string resolve_url(std::string_view base, std::string_view reference) {
  if (reference.find("://") != reference.npos) return std::string(reference);
  if (base.empty() && reference.empty()) return {};
  if (!reference.empty() && (base.empty() || reference.starts_with('/')))
    return std::string(reference);
  if (reference.starts_with("file:")) return std::string(reference.substr(5));
  if (const auto scheme = base.find("://"); scheme != base.npos) {
    const std::string_view cut = base.substr(0, std::min(base.find_first_of("#?"), base.size()));
    const auto slash = cut.rfind('/');
    if (slash != cut.npos && slash >= scheme + 3)
      return std::string(cut.substr(0, slash + 1)) + std::string(reference);
    return std::string(cut) + "/" + std::string(reference);
  }
  const std::string_view parent = parent_folder(base);
  if (parent.empty()) return std::string(reference);
  // The parent ends in a slash only when it is the root, where adding another would double it.
  if (parent.back() == '/') return std::string(parent) + std::string(reference);
  return std::string(parent) + "/" + std::string(reference);
}

// "v1.4.0-rc1" gives the numbers 1, 4, 0 and the suffix "rc1". The list of numbers is never empty:
// blank text gives a single 0.
Version parse_version(std::string_view text) {
  text = tarn_shared::trim_white_space(text);
  while (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
  Version version;
  std::string_view numbers = text;
  if (const auto sep = text.find_first_of("-+"); sep != text.npos) {
    numbers = text.substr(0, sep);
    version.suffix = std::string(text.substr(sep + 1));
  }
  for (;;) {
    const auto dot = numbers.find('.');
    version.numbers.push_back(version_piece(numbers.substr(0, dot)));
    if (dot == numbers.npos) break;
    numbers.remove_prefix(dot + 1);
  }
  return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  const std::size_t length = std::max(a.numbers.size(), b.numbers.size());
  for (std::size_t i = 0; i < length; ++i) {
    // The shorter list is padded with zeros, so 1.2 equals 1.2.0, and pieces compare as numbers,
    // so 1.10 is above 1.9.
    const std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    const std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  if (a.suffix && b.suffix) return *a.suffix <=> *b.suffix;
  // With equal numbers, a version with a suffix ranks below the one without: 1.0-rc1 comes before
  // 1.0. Two suffixes are compared as plain text.
  if (a.suffix) return std::strong_ordering::less;
  if (b.suffix) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

// A manifest that sets no minimum accepts any launcher, and a launcher equal to the minimum is new
// enough.
bool launcher_too_old(const Manifest& manifest) {
  if (!manifest.min_launcher) return false;
  return compare_versions(parse_version(LAUNCHER_VERSION), parse_version(*manifest.min_launcher)) <
         0;
}

}  // namespace quell
