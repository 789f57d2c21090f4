#include "launcher/install/file_writers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <memory>

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/install/digest.hpp"
#include "launcher/install/hash_thread.hpp"
#include "launcher/platform/disk.hpp"

namespace quell {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each worker copies through one buffer of this size.
constexpr std::size_t COPY_CHUNK = 256 * 1024;
constexpr std::uint64_t WRITE_BACK_EVERY = 8 << 20;
// Files from this size on are hashed beside the worker.
constexpr std::uint64_t HASH_BESIDE_FROM = 4 << 20;
// How long the caller's thread waits at a time, so that a cancel is seen
// well within 100 ms.
constexpr auto POLL = 20ms;
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// What the archive asks for: group and others lose their write bits, the
// set-user, set-group and sticky bits go, and the owner keeps read and
// write.
mode_t installed_mode(std::uint32_t mode) {
  return static_cast<mode_t>((mode & 0155) | 0600);
}

}  // namespace

FileWriters::FileWriters(fs::path package, FileId package_id, std::uint64_t entries,
                         const InstallContext& context)
    : package_(std::move(package)),
      package_id_(package_id),
      entries_(entries),
      context_(context),
      first_failed_(NONE),
      archives_(unpack_workers(entries)),
      pool_("unpack", archives_.size()) {}

FileWriters::~FileWriters() = default;

FileWriters::Status FileWriters::write(std::uint64_t index, const std::string& relative,
                                       const fs::path& target, std::optional<std::uint32_t> mode,
                                       std::uint64_t size) {
  // Not truncated yet: the same file may still be being written by a worker
  // under another name.
  auto fd = std::make_shared<UniqueFd>(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  struct stat st {};
  if (!fd->valid() || ::fstat(fd->get(), &st) != 0)
    return std::unexpected(fmt::format("Can't write {}: {}", target.string(), errno_text()));
  const FileId id{st.st_dev, st.st_ino};
  if (!seen_.insert(id).second) wait_until(0);
  if (st.st_size != 0 && ::ftruncate(fd->get(), 0) != 0)
    return std::unexpected(fmt::format("Can't write {}: {}", target.string(), errno_text()));

  wait_until(2 * pool_.threads() - 1);
  if (context_.cancelled()) return std::unexpected("Cancelled.");
  const std::size_t number = jobs_.size();
  Job* job = &jobs_.emplace_back(Job{index, relative, id, mode, size, {}, {}});
  pool_.submit([this, job, number, fd](std::size_t worker) {
    run(worker, *job, number, fd->get());
    (void)fd->close();  // before the file counts as finished
  });
  return {};
}

void FileWriters::wait_until(std::size_t unfinished) {
  while (pool_.unfinished() > unfinished) {
    const std::size_t seen = pool_.finished();
    report();
    if (pool_.unfinished() > unfinished) pool_.wait_for_more(seen, POLL);
  }
  report();
}

void FileWriters::report() {
  const std::size_t done = pool_.finished_in_order();
  for (; reported_ < done && !context_.cancelled(); ++reported_) {  // nothing once cancelled
    const Job& job = jobs_[reported_];
    if (job.error) return;
    context_.stage("Unpacking", fraction(job.index + 1, entries_));
  }
}

bool FileWriters::failed() const {
  return first_failed_.load() != NONE;
}

FileWriters::Status FileWriters::finish(std::optional<std::string> later) {
  wait_until(0);
  for (const Job& job : jobs_)
    if (job.error) return std::unexpected(*job.error);
  if (later) return std::unexpected(std::move(*later));
  return {};
}

std::vector<std::pair<std::string, std::string>> FileWriters::take_files() {
  std::map<FileId, const std::string*> last;
  for (const Job& job : jobs_) last[job.id] = &job.digest;
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(jobs_.size());
  for (Job& job : jobs_) out.emplace_back(std::move(job.relative), *last.at(job.id));
  return out;
}

// A file after the first failure is left as it is; nothing of it is
// reported.
bool FileWriters::stopped(std::size_t number) const {
  return number > first_failed_.load(std::memory_order_relaxed);
}

void FileWriters::fail(std::size_t number) {
  std::size_t first = first_failed_.load();
  while (number < first && !first_failed_.compare_exchange_weak(first, number)) {
  }
}

void FileWriters::run(std::size_t worker, Job& job, std::size_t number, int fd) {
  if (stopped(number)) return;
  if (auto filled = fill(worker, job, number, fd); !filled) {
    if (stopped(number)) return;
    job.error = std::move(filled.error());
    fail(number);
  }
}

std::expected<void, std::string> FileWriters::fill(std::size_t worker, Job& job, std::size_t number,
                                                   int fd) {
  auto archive = archive_of(worker);
  if (!archive) return std::unexpected(archive.error());
  auto reader = (*archive)->open(job.index);
  if (!reader) return std::unexpected(fmt::format("Corrupt package: {}", reader.error()));
  Sha256 digest;
  // A large file is hashed on a thread beside this one while the next
  // chunk is inflated and written; small ones here, as many go at once.
  std::optional<HashThread> hasher;
  std::vector<char> own_buffer;
  if (job.size >= HASH_BESIDE_FROM)
    hasher.emplace(digest, COPY_CHUNK);
  else
    own_buffer.resize(COPY_CHUNK);
  std::uint64_t written = 0;
  std::uint64_t written_back = 0;
  for (;;) {
    if (context_.cancelled()) return std::unexpected("Cancelled.");
    if (stopped(number)) return {};
    std::vector<char>& buffer = hasher ? hasher->buffer() : own_buffer;
    auto n = reader->read(buffer.data(), buffer.size());
    if (!n) return std::unexpected(fmt::format("Unpacking {} failed: {}", job.relative, n.error()));
    if (*n == 0) break;
    if (auto w = write_all(fd, {buffer.data(), *n}); !w)
      return std::unexpected(fmt::format("Unpacking {} failed: {}", job.relative, w.error()));
    if (hasher)
      hasher->hand_over(*n);
    else
      digest.add(buffer.data(), *n);
    written += *n;
    // The disk starts on the file while it is written, so that the flush
    // before the swap has little left to wait for.
    if (written - written_back >= WRITE_BACK_EVERY) {
      platform::start_writeback(fd, written_back, written - written_back);
      written_back = written;
    }
  }
  platform::start_writeback(fd, written_back, 0);
  if (hasher) hasher->wait();
  if (job.mode) (void)::fchmod(fd, installed_mode(*job.mode));
  job.digest = digest.finish();
  return {};
}

std::expected<ZipArchive*, std::string> FileWriters::archive_of(std::size_t worker) {
  auto& archive = archives_[worker];
  if (archive) return &*archive;
  const int fd = ::open(package_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || FileId{st.st_dev, st.st_ino} != package_id_) {
    const std::string why = fd < 0 ? errno_text() : "the package changed while it was unpacked";
    if (fd >= 0) ::close(fd);
    return std::unexpected(fmt::format("Corrupt package: {}", why));
  }
  auto opened = ZipArchive::from_fd(fd);
  if (!opened) return std::unexpected(fmt::format("Corrupt package: {}", opened.error()));
  archive.emplace(std::move(*opened));
  return &*archive;
}

}  // namespace quell
