#include "launcher/install/download.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/http.hpp"
#include "launcher/install/digest.hpp"
#include "launcher/install/hash_thread.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/disk.hpp"
#include "tarn_shared/text.hpp"

namespace quell {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Status = std::expected<void, std::string>;

constexpr std::size_t BUFFER_SIZE = 256 * 1024;
constexpr std::uint64_t WRITE_BACK_EVERY = 8 << 20;
constexpr auto REPORT_EVERY = 100ms;
constexpr auto WAIT_STEP = 100ms;
constexpr std::string_view CANCELLED = "Cancelled.";
constexpr std::string_view CANCELLED_RESUMABLE = "Cancelled. The download will resume next time.";

// Why one HTTP attempt ended without the whole package.
struct Failure {
  std::string text;
  bool retryable = false;
  bool discard = false;  // the partial file goes too
};
using Attempt = std::expected<void, Failure>;

std::unexpected<Failure> retryable(std::string text) {
  return std::unexpected(Failure{std::move(text), true});
}
std::unexpected<Failure> fatal(std::string text) {
  return std::unexpected(Failure{std::move(text), false});
}

// The length of a regular file; anything else there (a link, a folder)
// counts as no file, so nothing is resumed through it.
std::uint64_t file_length(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

void remove_quietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

std::optional<std::uint64_t> read_decimal(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Visible ASCII, spaces and tabs only.
bool plain_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '\t' || (c >= ' ' && c < 127); });
}

// The first byte position of a "content-range" header ("bytes N-M/T").
std::optional<std::uint64_t> range_start(const http::Response& head) {
  const auto header = head.header("content-range");
  if (!header || !plain_text(*header)) return std::nullopt;
  std::string_view text = trim(*header);
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  return read_decimal(trim(text.substr(0, text.find('-'))));
}

// "Not enough disk space ...": `needed` more bytes in `folder`, where only
// `free` are.
std::string no_room(std::uint64_t needed, const fs::path& folder, std::uint64_t free) {
  return fmt::format(
      "Not enough disk space to download the update: it needs {} more in {} and only {} is free.",
      human_size(needed), folder.string(), human_size(free));
}

// A package larger than any release; `size` says how large ("12.00 GB",
// "over 274.88 GB").
std::string too_large(std::string_view size) {
  return fmt::format(
      "The update's package is {}, more than any release of the game; it was not downloaded.",
      size);
}

// Why bytes could not be written: the system's error text, or a finished
// refusal (no room left, past the largest package) after which the partial
// file goes.
struct WriteFailure {
  std::string text;
  bool refused = false;
};
using Written = std::expected<void, WriteFailure>;

// What a download of unknown size is held to as its bytes arrive: the free
// space of the folder it is written in, and the largest package.
struct Bounds {
  fs::path folder;
  std::uint64_t ceiling = MAX_PACKAGE_SIZE;
};

// Writes what arrives into the partial file through 256 KiB buffers and
// sends a Download event at most every 0.1 s. A buffer is written out when
// full, and when 0.1 s have passed since the last write, so that a slow
// download still shows its progress. The bytes written also go to the
// package's digest (while it holds everything before them), hashed on a
// thread beside this one, so the package is not read again to be checked.
class PartialWriter {
 public:
  PartialWriter(UniqueFd file, std::uint64_t partial, std::uint64_t total,
                const InstallContext& context, Sha256& digest,
                std::optional<Bounds> bounds = std::nullopt)
      : file_(std::move(file)),
        total_(total),
        context_(context),
        bounds_(std::move(bounds)),
        state_(partial, Clock::now()),
        last_write_(state_.started),
        written_back_(partial),
        hasher_(digest, BUFFER_SIZE) {
    if (partial == 0) digest.reset();
    hashing_ = digest.bytes() == partial;
  }

  // Bytes written to the file and still in the buffer.
  std::uint64_t received() const { return state_.done + fill_; }
  std::uint64_t total() const { return total_; }

  Written take(std::string_view data) {
    while (!data.empty()) {
      const std::size_t n = std::min(data.size(), BUFFER_SIZE - fill_);
      std::memcpy(hasher_.buffer().data() + fill_, data.data(), n);
      fill_ += n;
      data.remove_prefix(n);
      if (fill_ == BUFFER_SIZE)
        if (auto written = flush(); !written) return written;
    }
    if (Clock::now() - last_write_ >= REPORT_EVERY) return flush();
    return {};
  }

  Written flush() {
    if (fill_ == 0) return {};
    const std::size_t length = std::exchange(fill_, 0);
    auto written = write_out({hasher_.buffer().data(), length});
    // What the file holds from here on is read from the disk by the check.
    if (!written) hashing_ = false;
    if (written && hashing_) hasher_.hand_over(length);
    return written;
  }

  void sync() { (void)::fsync(file_.get()); }

  // The last event of a transfer: everything on disk at the ending rate.
  void report_end() {
    context_.send({Progress::Download{state_.done, total_, download_rate(state_, state_.done)}});
  }

 private:
  Written write_out(std::string_view bytes) {
    if (bounds_)
      if (auto within = within_bounds(bytes.size()); !within) return within;
    if (auto written = write_all(file_.get(), bytes); !written)
      return std::unexpected(WriteFailure{written.error()});
    // The disk starts on what has come so far, so that the flush at the end
    // waits for little more than the last few MiB.
    const std::uint64_t end = state_.done + bytes.size();
    if (end - written_back_ >= WRITE_BACK_EVERY) {
      platform::start_writeback(file_.get(), written_back_, end - written_back_);
      written_back_ = end;
    }
    const auto now = Clock::now();
    last_write_ = now;
    if (state_.add(bytes.size(), now))
      context_.send({Progress::Download{state_.done, total_, state_.speed}});
    return {};
  }

  // Room on the disk for `bytes` more, and no more than the largest package.
  Written within_bounds(std::uint64_t bytes) const {
    if (bytes > bounds_->ceiling - state_.done)
      return std::unexpected(
          WriteFailure{too_large(fmt::format("over {}", human_size(bounds_->ceiling))), true});
    const auto free = platform::free_space(bounds_->folder);
    if (free && *free < bytes)
      return std::unexpected(WriteFailure{no_room(bytes, bounds_->folder, *free), true});
    return {};
  }

  UniqueFd file_;
  std::uint64_t total_;
  const InstallContext& context_;
  std::optional<Bounds> bounds_;  // only for a package of unknown size
  DownloadState state_;
  SteadyTime last_write_;
  std::uint64_t written_back_;  // bytes before this offset are on their way to the disk
  std::size_t fill_ = 0;        // bytes in the hasher's current buffer
  bool hashing_ = false;
  HashThread hasher_;  // last: it finishes the digest before the rest goes
};

// Everything one download needs, fixed for all its attempts, and the
// digest of the partial file's first bytes, which goes on from attempt to
// attempt.
struct DownloadJob {
  std::string url;
  fs::path part;
  std::uint64_t size = 0;  // the manifest's; 0 when unknown
  const InstallContext& context;
  Sha256& digest;

  // The most the partial file may hold.
  std::uint64_t limit() const { return size != 0 ? size : MAX_PACKAGE_SIZE; }
};

// Brings the digest up to the partial file's first `length` bytes before
// a resumed request: read from the disk once (on the first attempt of a
// run that resumes an earlier one's file), after that already there.
Attempt digest_partial(const DownloadJob& job, std::uint64_t length) {
  if (job.digest.bytes() == length) return {};
  job.digest.reset();
  auto hashed = hash_rest_of_file(job.part, job.digest, {}, job.context.cancel.get());
  if (job.context.cancelled()) return fatal(std::string(CANCELLED_RESUMABLE));
  if (!hashed) return fatal(fmt::format("Couldn't read the download: {}", hashed.error()));
  // Longer now than when measured: the attempt sees it again.
  if (job.digest.bytes() != length) job.digest.reset();
  return {};
}

// Where writing starts after this answer's head (0 or the partial length),
// or why the attempt ends.
std::expected<std::uint64_t, Failure> accept_status(const DownloadJob& job,
                                                    const http::Response& head,
                                                    std::uint64_t partial) {
  const std::uint16_t status = head.status;
  if (status == 200) {
    if (partial > 0) log_line("server ignored the Range header; restarting the download");
    return 0;
  }
  if (status == 206) {
    if (range_start(head) == partial) return partial;
    remove_quietly(job.part);
    return retryable("server sent an unexpected range");
  }
  if (status == 404)
    return fatal(fmt::format("The update file is missing on the server (404): {}", job.url));
  if (status == 416) {
    remove_quietly(job.part);
    return retryable("server rejected the resume range");
  }
  if (status >= 500) return retryable(fmt::format("server error {}", status));
  return fatal(fmt::format("Update server answered {} for {}", status, job.url));
}

std::uint64_t progress_total(const DownloadJob& job, const http::Response& head,
                             std::uint64_t offset) {
  if (job.size != 0) return job.size;
  const auto length = head.header("content-length");
  const auto n = length ? read_decimal(*length) : std::nullopt;
  return n ? *n + offset : 0;
}

// For a package of unknown size: the server's Content-Length, when it sends
// one, against the largest package and the disk's free space, before a
// byte is written. A body from byte 0 replaces what the partial file held.
std::expected<void, Failure> room_for_body(const DownloadJob& job, const http::Response& head,
                                           std::uint64_t offset) {
  const auto header = head.header("content-length");
  const auto length = header ? read_decimal(*header) : std::nullopt;
  if (!length) return {};
  if (*length > MAX_PACKAGE_SIZE - offset) {
    const std::uint64_t whole = *length > UINT64_MAX - offset ? UINT64_MAX : *length + offset;
    return fatal(too_large(human_size(whole)));
  }
  const std::uint64_t freed = offset == 0 ? file_length(job.part) : 0;
  const std::uint64_t needed = *length > freed ? *length - freed : 0;
  const fs::path folder = job.part.parent_path();
  const auto free = platform::free_space(folder);
  if (free && *free < needed) return fatal(no_room(needed, folder, *free));
  return {};
}

// A body that goes on from the partial length is appended to the existing
// file; one that starts at byte 0 (a 200, or a 206 from 0 to a request that
// sent no range) writes it from its start. A link in its place is not
// followed.
std::expected<UniqueFd, Failure> open_partial(const DownloadJob& job, bool append) {
  const int flags = append ? O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW
                           : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  UniqueFd file(::open(job.part.c_str(), flags, 0666));
  // Gone since it was measured: the next attempt measures it again.
  if (!file.valid() && append && errno == ENOENT)
    return retryable("the partial download disappeared before it could be resumed");
  if (!file.valid())
    return fatal(fmt::format("Can't write {}: {}", job.part.string(), errno_text()));
  return file;
}

// The client set-up shared with the manifest, with the context's speed
// floor: a body that trickles counts as a dropped connection.
http::Config download_config(const InstallContext& context) {
  http::Config config = http::standard_config();
  config.speed_floor = context.speed_floor;
  return config;
}

// A failure of the client that no retry can mend (a redirect it may not
// follow) ends the download at once and says so.
Failure transport_failure(const http::Failure& failure) {
  if (failure.for_safety)
    return Failure{fmt::format("The download was stopped for safety: {}.", failure.text)};
  return Failure{failure.text, true};
}

// One HTTP request for what the partial file still lacks.
class HttpAttempt {
 public:
  explicit HttpAttempt(const DownloadJob& job) : job_(job) {}

  Attempt run() {
    partial_ = file_length(job_.part);
    if (partial_ > job_.limit()) partial_ = 0;
    if (job_.size != 0 && partial_ == job_.size) return {};
    http::Client client(download_config(job_.context));
    http::Request request(job_.url);
    request.cancel = job_.context.cancel.get();
    if (partial_ > 0) {
      request.headers.emplace_back("Range", fmt::format("bytes={}-", partial_));
      job_.context.say(fmt::format("Resuming download at {}...", human_size(partial_)));
      if (auto digested = digest_partial(job_, partial_); !digested) return digested;
    }
    http::StreamHooks hooks;
    hooks.on_head = [this](const http::Response& head) { return on_head(head); };
    hooks.on_data = [this](std::string_view data) { return on_data(data); };
    auto answer = client.stream(request, hooks);
    if (writer_) {
      if (auto flushed = writer_->flush(); !flushed && !failure_)
        failure_ = write_failure(flushed.error());
    }
    return outcome(answer);
  }

 private:
  bool on_head(const http::Response& head) {
    auto offset = accept_status(job_, head, partial_);
    if (!offset) return stop(offset.error());
    std::optional<Bounds> bounds;
    if (job_.size == 0) {
      if (auto room = room_for_body(job_, head, *offset); !room) return stop(room.error());
      bounds = Bounds{job_.part.parent_path()};
    }
    auto file = open_partial(job_, *offset > 0);
    if (!file) return stop(file.error());
    writer_.emplace(std::move(*file), *offset, progress_total(job_, head, *offset), job_.context,
                    job_.digest, std::move(bounds));
    if (job_.context.cancelled()) return stop(Failure{std::string(CANCELLED_RESUMABLE)});
    return true;
  }

  bool on_data(std::string_view data) {
    // Bytes past the manifest's size can never verify: the body ends there.
    // Without a size the writer holds the body to its bounds.
    const bool past_size = job_.size != 0 && data.size() > job_.size - writer_->received();
    if (past_size) data = data.substr(0, job_.size - writer_->received());
    if (auto written = writer_->take(data); !written) return stop(write_failure(written.error()));
    if (job_.context.cancelled()) return stop(Failure{std::string(CANCELLED_RESUMABLE)});
    return !past_size;
  }

  bool stop(Failure failure) {
    failure_ = std::move(failure);
    return false;
  }

  static Failure write_failure(const WriteFailure& failure) {
    if (failure.refused) return Failure{failure.text, false, true};
    return Failure{fmt::format("Disk write failed (disk full?): {}", failure.text)};
  }

  Attempt outcome(const http::Result& answer) {
    if (failure_ && failure_->discard) {
      writer_.reset();
      remove_quietly(job_.part);
    }
    if (failure_) return std::unexpected(*failure_);
    if (job_.context.cancelled()) return fatal(std::string(CANCELLED_RESUMABLE));
    if (!answer) return std::unexpected(transport_failure(answer.error()));
    // A body cut short of its Content-Length, or a stalled read, is a read
    // error in the client's words (for example "transfer closed with 12
    // bytes remaining to read"), retried with that text. "connection closed
    // after ..." is for a body that ended in order short of the size.
    if (answer->body_error) return retryable(*answer->body_error);
    if (!writer_) return retryable("the server's answer ended before it began");
    writer_->sync();
    writer_->report_end();
    const std::uint64_t done = writer_->received();
    if (job_.size == 0 || done >= job_.size) return {};
    return retryable(
        fmt::format("connection closed after {} of {}", human_size(done), human_size(job_.size)));
  }

  const DownloadJob& job_;
  std::uint64_t partial_ = 0;
  std::optional<PartialWriter> writer_;
  std::optional<Failure> failure_;
};

// Waits `seconds` in steps of 100 ms; false when the cancel flag stops it.
bool back_off(unsigned seconds, const InstallContext& context, const WaitStep& wait_step) {
  for (unsigned step = 0; step < seconds * 10; ++step) {
    if (context.cancelled()) return false;
    if (wait_step)
      wait_step(WAIT_STEP);
    else
      std::this_thread::sleep_for(WAIT_STEP);
  }
  return !context.cancelled();
}

Status download(const DownloadJob& job, const WaitStep& wait_step) {
  const InstallContext& context = job.context;
  if (context.cancelled()) return std::unexpected(std::string(CANCELLED));
  for (std::uint32_t attempt = 1;; ++attempt) {
    auto done = HttpAttempt(job).run();
    if (done) return {};
    const Failure& failure = done.error();
    if (!failure.retryable) return std::unexpected(failure.text);
    log_line(fmt::format("download attempt {} failed: {}", attempt, failure.text));
    if (attempt - 1 == context.retries)
      return std::unexpected(
          fmt::format("Download interrupted: {}. Press the button again to resume.", failure.text));
    const unsigned seconds = 1u << std::min(attempt, 4u);
    context.say(fmt::format("Connection dropped ({}); resuming in {}s...", failure.text, seconds));
    if (!back_off(seconds, context, wait_step)) return std::unexpected(std::string(CANCELLED));
  }
}

// A package on this machine ("file://" removed) copied into the partial
// file: no resume and no retry.
Status copy_local(const fs::path& source, const fs::path& part, const InstallContext& context,
                  Sha256& digest) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid())
    return std::unexpected(fmt::format("Can't open {}: {}", source.string(), errno_text()));
  struct stat st {};
  const std::uint64_t total =
      ::fstat(in.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  UniqueFd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out.valid())
    return std::unexpected(fmt::format("Can't write {}: {}", part.string(), errno_text()));

  PartialWriter writer(std::move(out), 0, total, context, digest);
  std::vector<char> buffer(BUFFER_SIZE);
  for (;;) {
    if (context.cancelled()) return std::unexpected(std::string(CANCELLED));
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text());
    if (n == 0) break;
    if (auto written = writer.take({buffer.data(), static_cast<std::size_t>(n)}); !written)
      return std::unexpected(written.error().text);
  }
  if (auto written = writer.flush(); !written) return std::unexpected(written.error().text);
  writer.report_end();
  return {};
}

// The package already in "downloads" when its digest is the release's;
// otherwise it is deleted.
bool reuse_package(const fs::path& package, std::string_view sha256,
                   const InstallContext& context) {
  std::error_code ec;
  if (!fs::exists(package, ec)) return false;
  if (auto digest = sha256_file(package); digest && same_digest(*digest, sha256)) {
    context.say("Using the already downloaded package.");
    return true;
  }
  remove_quietly(package);
  return false;
}

// Checks the digest taken while downloading; only what it lacks (all of a
// partial file that was already whole, say) is read from the disk, and the
// stage's fraction counts both.
Status verify_download(const fs::path& part, std::string_view sha256, Sha256& streamed,
                       const InstallContext& context) {
  context.say("Verifying download...");
  const std::uint64_t length = file_length(part);
  const std::uint64_t size = std::max<std::uint64_t>(length, 1);
  const HashProgress verify_progress = [&](std::uint64_t bytes) {
    context.stage("Verifying", fraction(bytes, size));
  };
  if (streamed.bytes() > length) streamed.reset();
  auto hashed = hash_rest_of_file(part, streamed, verify_progress);
  if (!hashed)
    return std::unexpected(fmt::format("Couldn't read the download: {}", hashed.error()));
  const std::string digest = streamed.finish();
  if (!same_digest(digest, sha256)) {
    remove_quietly(part);
    log_line(fmt::format("sha256 mismatch: expected {}, got {}", sha256, digest));
    return std::unexpected(
        "Download failed verification (sha256 mismatch). It was deleted; try again, and if it "
        "keeps failing the release is broken.");
  }
  return {};
}

// Refuses a download of `size` bytes that the disk has no room for, before
// it starts. The partial file already there counts: it is resumed, or
// truncated when it is longer. A size of 0 (unknown) is checked once the
// server's answer comes, and as its bytes arrive.
Status check_room(const fs::path& part, std::uint64_t size) {
  const std::uint64_t have = file_length(part);
  const std::uint64_t needed = size > have ? size - have : 0;
  const auto free = platform::free_space(part.parent_path());
  if (!free || *free >= needed) return {};
  return std::unexpected(no_room(needed, part.parent_path(), *free));
}

// Whether a download ended because the disk (or the user's quota) is full;
// its partial file then goes, so that it doesn't keep the disk full.
bool out_of_space(std::string_view message) {
  return message.ends_with(std::strerror(ENOSPC)) || message.ends_with(std::strerror(EDQUOT));
}

// The names the launcher gives what it downloads: "quellmoor-" and 16
// lower-case hexadecimal digits, ".zip", and ".part" while partial.
bool package_name(std::string_view name) {
  constexpr std::string_view prefix = "quellmoor-";
  if (name.ends_with(".part")) name.remove_suffix(5);
  if (!name.starts_with(prefix) || !name.ends_with(".zip")) return false;
  name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::expected<void, std::string> fetch_package(const fs::path& package, const std::string& url,
                                               const Platform& platform,
                                               const InstallContext& context,
                                               const WaitStep& wait_step) {
  if (reuse_package(package, platform.sha256, context)) return {};
  fs::path part = package;
  part += ".part";
  const bool web = is_web_address(url);
  const std::string_view local = std::string_view(url).starts_with("file://")
                                     ? std::string_view(url).substr(7)
                                     : std::string_view(url);
  if (auto room = check_room(part, web ? platform.size : file_length(local)); !room) return room;
  Sha256 digest;
  auto done = web ? download({url, part, platform.size, context, digest}, wait_step)
                  : copy_local(local, part, context, digest);
  if (!done) {
    if (out_of_space(done.error())) remove_quietly(part);
    return done;
  }
  if (auto checked = verify_download(part, platform.sha256, digest, context); !checked)
    return checked;
  std::error_code ec;
  fs::rename(part, package, ec);
  if (ec) return std::unexpected(fmt::format("Couldn't finalise the download: {}", ec.message()));
  return {};
}

// Deletes the launcher's own older packages and partial files from
// "downloads", keeping the package just installed. Nothing else there is
// touched: no folder, no file of another name, and nothing at all when
// "downloads" is a link.
void prune_downloads(const fs::path& downloads, const fs::path& keep) {
  const int folder = ::open(downloads.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return;
  }
  std::vector<std::string> old;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != keep.filename().string() && package_name(name)) old.emplace_back(name);
  }
  for (const auto& name : old) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      (void)::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(listing);
}

DownloadState::DownloadState(std::uint64_t partial, SteadyTime now)
    : start_done(partial),
      done(partial),
      started(now),
      last_report(now),
      done_at_last_report(partial) {}

bool DownloadState::add(std::uint64_t bytes, SteadyTime now) {
  done += bytes;
  if (now - last_report < REPORT_EVERY) return false;
  const double seconds = std::chrono::duration<double>(now - last_report).count();
  const double rate = static_cast<double>(done - done_at_last_report) / seconds;
  speed = speed == 0 ? rate : 0.8 * speed + 0.2 * rate;
  last_report = now;
  done_at_last_report = done;
  return true;
}

double download_rate(const DownloadState& state, std::uint64_t done, SteadyTime now) {
  if (state.speed > 0) return state.speed;
  const double seconds =
      now < state.started
          ? 0.001
          : std::max(std::chrono::duration<double>(now - state.started).count(), 0.001);
  const std::uint64_t bytes = done > state.start_done ? done - state.start_done : 0;
  return static_cast<double>(bytes) / seconds;
}

std::optional<std::string> time_left(std::uint64_t done, std::uint64_t total, double speed) {
  if (done >= total || !(speed >= 1)) return std::nullopt;
  const std::uint64_t seconds = saturating_count(static_cast<double>(total - done) / speed);
  if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string package_file_name(std::string_view sha256) {
  return fmt::format("quellmoor-{}.zip", tarn_shared::ascii_lower(sha256.substr(0, 16)));
}

}  // namespace quell
