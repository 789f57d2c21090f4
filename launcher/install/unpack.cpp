#include "launcher/install/unpack.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/install/digest.hpp"
#include "launcher/install/file_writers.hpp"
#include "launcher/install/game_launch.hpp"
#include "launcher/install/install_lock.hpp"
#include "launcher/install/package_paths.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/zip_archive.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/desktop.hpp"
#include "launcher/platform/disk.hpp"
#include "tarn_shared/text.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

using Status = std::expected<void, std::string>;

constexpr std::string_view MAC_METADATA = "__MACOSX";

bool is_folder_name(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

bool is_link(const std::optional<std::uint32_t>& mode) {
  return mode && (*mode & S_IFMT) == S_IFLNK;
}

// An entry at the install record's place (in any letter case: a disk that
// ignores case makes them one file) would be overwritten by the record, or
// have the record written through it.
bool takes_record_name(std::string_view relative) {
  return tarn_shared::ascii_lower(relative.substr(0, relative.find('/'))) == INSTALL_RECORD_FILE;
}

// Unpacks the entries of one archive into the staging folder: this thread
// walks the entries in order (names, folders, links), and the regular
// files are written and hashed by the unpack workers.
class Unpacker {
 public:
  Unpacker(fs::path staging, const InstallContext& context, const PackageLimits& limits)
      : staging_(std::move(staging)), context_(context), limits_(limits) {
    std::error_code ec;
    real_staging_ = fs::canonical(staging_, ec);
    if (ec) real_staging_ = normalize_path(fs::absolute(staging_, ec));
  }

  Status unpack(const ZipArchive& archive, const fs::path& package, FileId package_id) {
    const std::uint64_t count = archive.size();
    writers_.emplace(package, package_id, count, context_);
    std::optional<std::string> failure;
    for (std::uint64_t i = 0; i < count && !writers_->failed(); ++i) {
      writers_->report();
      if (auto done = entry(archive, i); !done) {
        failure = std::move(done.error());
        break;
      }
    }
    if (auto written = writers_->finish(std::move(failure)); !written) return written;
    return check_links();
  }

  std::vector<std::pair<std::string, std::string>> take_files() { return writers_->take_files(); }

 private:
  Status entry(const ZipArchive& archive, std::uint64_t index) {
    if (context_.cancelled()) return std::unexpected("Cancelled.");
    auto reader = archive.open(index);
    if (!reader) return std::unexpected(fmt::format("Corrupt package: {}", reader.error()));
    const ZipEntry entry = archive.entry(index);
    const auto relative = entry.name_has_nul ? std::nullopt : confined_path(entry.name);
    if (!relative) return unsafe_path(entry.name);
    if (relative->substr(0, relative->find('/')) == MAC_METADATA) return {};
    if (relative->size() > limits_.path_bytes)
      return std::unexpected(fmt::format("Package has a path longer than {} bytes: {}",
                                         limits_.path_bytes, entry.name));
    if (takes_record_name(*relative))
      return std::unexpected(
          fmt::format("Package would overwrite the install record: {}", entry.name));

    const fs::path target = relative->empty() ? staging_ : staging_ / *relative;
    if (is_folder_name(entry.name)) {
      if (!stays_inside(target)) return unsafe_path(entry.name);
      return make_folders(target);
    }
    if (!stays_inside(target.parent_path())) return unsafe_path(entry.name);
    if (auto made = make_folders(target.parent_path()); !made) return made;
    if (is_link(entry.mode)) return make_link(*reader, target, *relative);
    return writers_->write(index, *relative, target, entry.mode, archive.declared_size(index));
  }

  // Where `path` really lies, following the links already unpacked, must
  // be the staging folder or below it: a link made by an earlier entry
  // never carries a later one outside.
  bool stays_inside(const fs::path& path) const {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return !ec && starts_with_components(real, real_staging_);
  }

  static Status make_folders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
  }

  Status make_link(ZipEntryReader& reader, const fs::path& at, const std::string& relative) {
    auto target = reader.read_up_to(LINK_TARGET_LIMIT);
    if (!target) return std::unexpected(target.error());
    if (target->size() > LINK_TARGET_LIMIT)
      return std::unexpected(
          fmt::format("Package has a link whose target is too long: {}", relative));
    const bool inside = !target->starts_with('/') &&
                        starts_with_components(normalize_path(at.parent_path() / *target),
                                               normalize_path(staging_));
    if (!inside) return std::unexpected(fmt::format("Package has an unsafe link: {}", relative));
    std::error_code ec;
    fs::create_symlink(*target, at, ec);
    if (ec) return std::unexpected(ec.message());
    links_.emplace_back(at, relative);
    return {};
  }

  // Once every entry is in place, each link must also lead into the
  // staging folder when the links it passes through are followed: the
  // text check alone misses a link that climbs through another link.
  Status check_links() const {
    for (const auto& [at, relative] : links_) {
      if (!link_leads_inside(at, real_staging_))
        return std::unexpected(fmt::format("Package has an unsafe link: {}", relative));
    }
    return {};
  }

  static Status unsafe_path(std::string_view name) {
    return std::unexpected(fmt::format("Package has an unsafe path: {}", name));
  }

  fs::path staging_;
  fs::path real_staging_;
  const InstallContext& context_;
  PackageLimits limits_;
  std::optional<FileWriters> writers_;
  std::vector<std::pair<fs::path, std::string>> links_;
};

Status fresh_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) return std::unexpected(fmt::format("Can't clear {}: {}", folder.string(), ec.message()));
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("Can't create {}: {}", folder.string(), ec.message()));
  return {};
}

struct OpenPackage {
  ZipArchive archive;
  FileId id;
};

std::string too_many_entries(std::uint64_t entries, const PackageLimits& limits) {
  return fmt::format(
      "Package has {} entries, more than the {} any release of the game may have; it was not "
      "unpacked.",
      entries, limits.entries);
}

std::string not_a_zip(std::string_view why) {
  return fmt::format("The package isn't a valid zip: {}", why);
}

// Opens the package; one with more entries than `limits` allow is refused
// from its directory's headers, counted before the zip reader loads its
// list of entries.
std::expected<OpenPackage, std::string> open_package(const fs::path& package,
                                                     const PackageLimits& limits) {
  const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const std::string why = errno_text();
    if (fd >= 0) ::close(fd);
    return std::unexpected(why);
  }
  const auto counted = count_entries(fd, limits.entries);
  if (!counted || *counted > limits.entries) {
    ::close(fd);
    return std::unexpected(counted ? too_many_entries(*counted, limits)
                                   : not_a_zip(counted.error()));
  }
  auto archive = ZipArchive::from_fd(fd);
  if (!archive)
    return std::unexpected(not_a_zip(archive.error()));
  if (archive->size() > limits.entries)
    return std::unexpected(too_many_entries(archive->size(), limits));
  return OpenPackage{std::move(*archive), {st.st_dev, st.st_ino}};
}

using UnpackedFiles = std::vector<std::pair<std::string, std::string>>;

// The unpacked files' digests, taken as they were written, go into the
// record one by one (moved: the list is not kept); a path listed twice
// keeps one entry.
std::expected<std::map<std::string, std::string>, std::string> record_files(
    UnpackedFiles files, const InstallContext& context) {
  std::map<std::string, std::string> digests;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (context.cancelled()) return std::unexpected("Cancelled.");
    digests.insert_or_assign(std::move(files[k].first), std::move(files[k].second));
    context.stage("Checking files", fraction(k + 1, files.size()));
  }
  return digests;
}

// The sum of the sizes the entries declare; each entry delivers exactly its
// declared size, so this is what unpacking writes.
std::uint64_t declared_size(const ZipArchive& archive) {
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < archive.size(); ++i) {
    const std::uint64_t size = archive.declared_size(i);
    total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
  }
  return total;
}

// Refuses a package that declares more than any release unpacks to, or
// more than the disk has room for, before anything is written.
Status check_unpacked_size(const ZipArchive& archive, const fs::path& staging) {
  const std::uint64_t needed = declared_size(archive);
  if (needed > MAX_UNPACKED_SIZE)
    return std::unexpected(fmt::format(
        "Package declares {} of files, more than any release of the game; it was not unpacked.",
        human_size(needed)));
  const auto free = platform::free_space(staging);
  if (free && *free < needed)
    return std::unexpected(fmt::format(
        "Not enough disk space to unpack the game: it needs {} in {} and only {} is free.",
        human_size(needed), staging.parent_path().string(), human_size(*free)));
  return {};
}

void remove_staging(const fs::path& staging) {
  std::error_code ec;
  fs::remove_all(staging, ec);
}

// Unpacks the package into the staging folder; the files written with
// their digests. The package's reading (its lists of entries, one per
// unpack worker) is let go before the record is built.
std::expected<UnpackedFiles, std::string> unpack_package(const fs::path& staging,
                                                         const fs::path& package,
                                                         const InstallContext& context,
                                                         const PackageLimits& limits) {
  auto archive = open_package(package, limits);
  if (!archive) return std::unexpected(archive.error());
  if (auto room = check_unpacked_size(archive->archive, staging); !room)
    return std::unexpected(room.error());
  Unpacker unpacker(staging, context, limits);
  if (auto unpacked = unpacker.unpack(archive->archive, package, archive->id); !unpacked)
    return std::unexpected(unpacked.error());
  return unpacker.take_files();
}

}  // namespace

// Everything of an install after the lock: staging, record and swap.
static std::expected<InstallRecord, std::string> stage_and_swap(
    const fs::path& install_root, const fs::path& package, std::string_view version,
    std::string_view platform_key, std::string_view archive_sha256, const InstallContext& context,
    const PackageLimits& limits) {
  const fs::path staging = install_root / "game.staging";
  if (auto ready = fresh_folder(staging); !ready) return std::unexpected(ready.error());
  context.say("Unpacking...");
  auto files = unpack_package(staging, package, context, limits);
  if (!files) return std::unexpected(files.error());

  context.say("Checking files...");
  InstallRecord record{std::string(version),
                       std::string(platform_key),
                       tarn_shared::ascii_lower(archive_sha256),
                       {}};
  auto digests = record_files(std::move(*files), context);
  if (!digests) return std::unexpected(digests.error());
  record.files = std::move(*digests);

  if (!find_bundle_executable(staging))
    return std::unexpected(
        "The downloaded package doesn't contain the game. The release is broken.");
  if (auto written = write_install_record(staging, record, limits); !written)
    return std::unexpected(written.error());
  platform::strip_quarantine(staging);
  if (auto flushed = platform::flush_tree(staging); !flushed)
    return std::unexpected(
        fmt::format("Can't write {} to the disk: {}", staging.string(), flushed.error()));
  if (auto swapped = swap_in_new_version(install_root); !swapped)
    return std::unexpected(swapped.error());

  log_line(fmt::format("installed {} ({} files)", record.version, record.files.size()));
  return record;
}

std::expected<InstallRecord, std::string> unpack_and_install(
    const InstallLock&, const fs::path& install_root, const fs::path& package,
    std::string_view version, std::string_view platform_key, std::string_view archive_sha256,
    const InstallContext& context, const PackageLimits& limits) {
  auto record = stage_and_swap(install_root, package, version, platform_key, archive_sha256,
                               context, limits);
  // Whatever was unpacked before a failure would only hold the disk.
  if (!record) remove_staging(install_root / "game.staging");
  return record;
}

std::expected<InstallRecord, std::string> unpack_and_install(
    const fs::path& install_root, const fs::path& package, std::string_view version,
    std::string_view platform_key, std::string_view archive_sha256, const InstallContext& context,
    const PackageLimits& limits) {
  // Another launcher unpacking into the same staging folder, or swapping
  // while this one does, would leave a game of mixed or missing files.
  (void)create_private_folders(install_root);
  const auto lock = lock_for_change(install_root);
  if (!lock) return std::unexpected(lock.error());
  return unpack_and_install(*lock, install_root, package, version, platform_key, archive_sha256,
                            context, limits);
}

}  // namespace quell
