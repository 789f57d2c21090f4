// Writing a package's regular files into the staging folder on the unpack
// workers: each file is inflated, written and hashed in one pass, several
// files at once, while the caller's thread walks the archive in order,
// makes folders and links, and reports progress in archive order.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "launcher/install/progress.hpp"
#include "launcher/install/worker_pool.hpp"
#include "launcher/install/zip_archive.hpp"

namespace quell {

// Which file on the disk a name or a descriptor leads to.
using FileId = std::pair<dev_t, ino_t>;

class FileWriters {
 public:
  using Status = std::expected<void, std::string>;

  // `package` is opened again by each worker (a libzip archive is read by
  // one thread at a time) and must still be the file `package_id` names.
  // `entries` is the archive's number of entries, for the stage's fraction.
  FileWriters(std::filesystem::path package, FileId package_id, std::uint64_t entries,
              const InstallContext& context);
  // Waits for the files being written.
  ~FileWriters();

  // Creates `target` (a link in its place is not followed) and hands the
  // entry `index` (declaring `size` bytes) to a worker to fill; waits while
  // enough are queued. The error is a finished message ("Can't write {}:
  // {}", "Cancelled.").
  Status write(std::uint64_t index, const std::string& relative,
               const std::filesystem::path& target, std::optional<std::uint32_t> mode,
               std::uint64_t size);
  // Sends "Unpacking" for the files finished in archive order, up to the
  // first that failed.
  void report();
  // Whether a file has failed (or seen the cancel): nothing more should be
  // handed over.
  bool failed() const;
  // Waits for every file handed over. The result is the first failure in
  // archive order: a file's, or else `later`, the caller's own failure at
  // an entry after those files.
  Status finish(std::optional<std::string> later);
  // The files written, in archive order, each with the digest of what its
  // file holds now (a later entry that wrote the same file through another
  // name counts, as it would read back). After `finish` only, once: the
  // paths are moved out.
  std::vector<std::pair<std::string, std::string>> take_files();

 private:
  struct Job {
    std::uint64_t index;
    std::string relative;
    FileId id;
    std::optional<std::uint32_t> mode;
    std::uint64_t size;  // as declared
    std::string digest;
    std::optional<std::string> error;  // a finished message
  };

  void run(std::size_t worker, Job& job, std::size_t number, int fd);
  std::expected<void, std::string> fill(std::size_t worker, Job& job, std::size_t number, int fd);
  std::expected<ZipArchive*, std::string> archive_of(std::size_t worker);
  bool stopped(std::size_t number) const;
  void fail(std::size_t number);
  // Waits until at most `unfinished` files are still being written.
  void wait_until(std::size_t unfinished);

  std::filesystem::path package_;
  FileId package_id_;
  std::uint64_t entries_;
  const InstallContext& context_;
  std::deque<Job> jobs_;  // stable places for the workers to fill
  std::set<FileId> seen_;
  std::size_t reported_ = 0;
  std::atomic<std::size_t> first_failed_;
  std::vector<std::optional<ZipArchive>> archives_;  // one per worker, opened on first use
  WorkerPool pool_;  // last: it stops (and joins) before the rest goes
};

}  // namespace quell
