#include "launcher/install/verify.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <algorithm>
#include <map>

#include "launcher/file_io.hpp"
#include "launcher/install/digest.hpp"
#include "launcher/install/download.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/package_paths.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/install/worker_pool.hpp"
#include "launcher/install/zip_archive.hpp"
#include "launcher/paths.hpp"

namespace quell {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long this thread waits at a time for the hashes, so that a cancel is
// seen well within 100 ms.
constexpr auto POLL = 20ms;

bool intact(const fs::path& file, std::string_view expected) {
  const auto digest = sha256_file(file);
  return digest && same_digest(*digest, expected);
}

// The links the package makes (relative path -> target); none when it
// isn't there, can't be read, or has more entries than any package
// installs.
std::map<std::string, std::string> package_links(const fs::path& package) {
  std::map<std::string, std::string> links;
  const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return links;
  const auto counted = count_entries(fd, PackageLimits{}.entries);
  if (!counted || *counted > PackageLimits{}.entries) {
    ::close(fd);
    return links;
  }
  auto archive = ZipArchive::from_fd(fd);
  if (!archive) return links;
  for (std::uint64_t i = 0; i < archive->size(); ++i) {
    const ZipEntry entry = archive->entry(i);
    if (!entry.mode || (*entry.mode & S_IFMT) != S_IFLNK || entry.name_has_nul) continue;
    const auto relative = confined_path(entry.name);
    if (!relative || relative->empty() || relative->substr(0, relative->find('/')) == "__MACOSX")
      continue;
    auto reader = archive->open(i);
    if (!reader) continue;
    auto target = reader->read_up_to(LINK_TARGET_LIMIT);
    if (target && target->size() <= LINK_TARGET_LIMIT) links[*relative] = std::move(*target);
  }
  return links;
}

// Links in the game folder that lead out of it, and links of the kept
// package that are missing there or lead elsewhere than it says. The
// record lists files only, so links are checked against the folder itself
// and the package.
std::vector<std::string> damaged_links(const fs::path& game, const fs::path& kept_package) {
  std::vector<std::string> damaged;
  std::error_code ec;
  const fs::path real_game = fs::canonical(game, ec);
  if (ec) return damaged;
  for (fs::recursive_directory_iterator it(game, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_symlink(type_ec) && !link_leads_inside(it->path(), real_game))
      damaged.push_back(it->path().lexically_relative(game).generic_string());
  }
  for (const auto& [relative, target] : package_links(kept_package)) {
    std::error_code read_ec;
    const fs::path found = fs::read_symlink(game / relative, read_ec);
    if (read_ec || found.native() != target) damaged.push_back(relative);
  }
  return damaged;
}

// Reinstalls the recorded version from the package kept in "downloads";
// none when that package is missing or no longer the recorded one.
std::optional<std::expected<std::string, std::string>> repair_from_kept_package(
    const InstallLock& held, const fs::path& install_root, const InstallRecord& record,
    std::size_t damaged, std::string_view platform_key, const InstallContext& context) {
  const fs::path kept = install_root / "downloads" / package_file_name(record.archive_sha256);
  std::error_code ec;
  if (!fs::exists(kept, ec) || !intact(kept, record.archive_sha256)) return std::nullopt;
  auto installed = unpack_and_install(held, install_root, kept, record.version, platform_key,
                                      record.archive_sha256, context);
  if (!installed) return std::unexpected(installed.error());
  return fmt::format("Repaired {} file(s).", damaged);
}

std::expected<std::vector<std::string>, std::string> verify_files(const fs::path& install_root,
                                                                  const InstallContext& context);

// The recorded files that are missing, unreadable or changed, in the
// record's order. The files are hashed on the hash workers, several at a
// time; this thread checks the cancel flag before each file and sends one
// stage per file, in the record's order, as the hashes come in.
std::expected<std::vector<std::string>, std::string> damaged_files(const fs::path& game,
                                                                   const InstallRecord& record,
                                                                   const InstallContext& context) {
  const std::size_t n = record.files.size();
  std::vector<const std::pair<const std::string, std::string>*> entries;
  entries.reserve(n);
  for (const auto& entry : record.files) entries.push_back(&entry);
  std::vector<char> bad(n, 0);  // each written by one job, read once it has finished
  WorkerPool pool("verify", std::min(install_workers(), std::max<std::size_t>(n, 1)));
  for (std::size_t k = 0; k < n; ++k)
    pool.submit([&, k](std::size_t) {
      Sha256 digest;
      const auto hashed =
          hash_rest_of_file(game / entries[k]->first, digest, {}, context.cancel.get());
      bad[k] = !hashed || !same_digest(digest.finish(), entries[k]->second);
    });

  std::vector<std::string> damaged;
  for (std::size_t k = 0; k < n; ++k) {
    for (;;) {
      if (context.cancelled()) return std::unexpected("Cancelled.");
      const std::size_t seen = pool.finished();
      if (pool.finished_in_order() > k) break;
      pool.wait_for_more(seen, POLL);
    }
    if (bad[k]) damaged.push_back(entries[k]->first);
    context.stage("Verifying files", fraction(k + 1, n));
  }
  return damaged;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> verify_installed(
    const fs::path& install_root, const InstallContext& context) {
  std::error_code ec;
  if (!fs::is_directory(install_root, ec))
    return std::unexpected("The game isn't installed (no install record).");
  const auto lock = lock_for_change(install_root);
  if (!lock) return std::unexpected(lock.error());
  return verify_files(install_root, context);
}

namespace {

std::expected<std::vector<std::string>, std::string> verify_files(const fs::path& install_root,
                                                                  const InstallContext& context) {
  const fs::path game = install_root / "game";
  const auto record = load_install_record(game);
  if (!record) return std::unexpected("The game isn't installed (no install record).");

  auto files = damaged_files(game, *record, context);
  if (!files) return files;
  std::vector<std::string> damaged = std::move(*files);
  const std::size_t n = record->files.size();
  const auto links =
      damaged_links(game, install_root / "downloads" / package_file_name(record->archive_sha256));
  damaged.insert(damaged.end(), links.begin(), links.end());
  std::sort(damaged.begin(), damaged.end());
  damaged.erase(std::unique(damaged.begin(), damaged.end()), damaged.end());
  log_line(fmt::format("verify: {} files, {} bad", n, damaged.size()));
  return damaged;
}

}  // namespace

std::expected<std::string, std::string> repair(const fs::path& install_root,
                                               const std::optional<ManifestAt>& release,
                                               std::string_view platform_key,
                                               const InstallContext& context) {
  std::error_code ec;
  if (!fs::is_directory(install_root, ec)) {
    if (!release)
      return std::unexpected(
          "Can't repair: the update server is unreachable and no package is cached.");
    ec = create_private_folders(install_root);  // else the lock says what is wrong
  }
  const auto lock = lock_for_change(install_root);
  if (!lock) return std::unexpected(lock.error());
  if (const auto record = installed_version(install_root)) {
    context.say("Verifying files...");
    const auto damaged = verify_files(install_root, context);
    if (!damaged) return std::unexpected(damaged.error());
    if (damaged->empty()) return fmt::format("All {} files are intact.", record->files.size());
    context.say(fmt::format("{} damaged file(s); reinstalling...", damaged->size()));
    if (auto repaired = repair_from_kept_package(*lock, install_root, *record, damaged->size(),
                                                 platform_key, context))
      return *repaired;
  }
  if (!release)
    return std::unexpected(
        "Can't repair: the update server is unreachable and no package is cached.");
  auto installed = update_game(*lock, install_root, release->manifest, release->location,
                               platform_key, true, context);
  if (!installed) return std::unexpected(installed.error());
  return std::string("Reinstalled the game.");
}

}  // namespace quell
