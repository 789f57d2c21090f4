#include "launcher/paths.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "launcher/file_io.hpp"
#include "launcher/json_record.hpp"
#include "launcher/platform/desktop.hpp"
#include "launcher/process.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

fs::path home_dir() {
  if (const char* home = std::getenv("HOME")) return fs::path(home);
  if (const char* profile = std::getenv("USERPROFILE")) return fs::path(profile);
  return fs::path(".");
}

void create_folder(const fs::path& folder) {
  (void)create_private_folders(folder);
}

struct LogFile {
  std::mutex lock;
  UniqueFd fd;
};

// Never destroyed: a detached thread may still log while the process ends.
LogFile& log_file() {
  static auto* file = new LogFile;
  return *file;
}

fs::path settings_path() {
  return data_dir() / "launcher.json";
}

// How long start-up waits for another launcher that is moving the log
// aside at the same moment.
constexpr auto LOG_FOLDER_WAIT = std::chrono::seconds(2);

// The log folder, locked against other launchers for as long as the result
// lives; invalid when the lock could not be had in time.
UniqueFd lock_log_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fd;
  const auto until = std::chrono::steady_clock::now() + LOG_FOLDER_WAIT;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until)
      return UniqueFd();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fd;
}

// Every running launcher holds a shared lock on the log it writes to: a
// log that can't be locked alone is still some launcher's.
bool held_by_another_launcher(const fs::path& log) {
  UniqueFd fd(::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// "launcher.log" for appending, made 0600 when missing, never through a
// link nor to anything but a regular file, and locked shared for the run.
UniqueFd open_log_file(const fs::path& log) {
  UniqueFd fd(::open(log.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     0600));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
  (void)::flock(fd.get(), LOCK_SH | LOCK_NB);
  return fd;
}

}  // namespace

fs::path data_dir() {
  return home_dir() / "Library" / "Application Support" / "QuellMoor";
}

fs::path log_dir() {
  return home_dir() / "Library" / "Logs" / "QuellMoor";
}

void open_log() {
  close_log();  // this process's own earlier log is not another launcher's
  const fs::path folder = log_dir();
  create_folder(folder);
  const fs::path current = folder / "launcher.log";
  // The previous run's log is moved aside only when no launcher still
  // writes to it (a window open while a headless action starts): that one
  // would go on writing to a file about to be replaced. Both then add
  // their lines to the same log.
  const UniqueFd folder_lock = lock_log_folder(folder);
  if (folder_lock.valid() && !held_by_another_launcher(current)) {
    std::error_code ec;
    fs::rename(current, folder / "launcher.old.log", ec);
  }
  UniqueFd fd = open_log_file(current);
  if (!fd.valid()) return;
  auto& log = log_file();
  std::lock_guard guard(log.lock);
  log.fd = std::move(fd);
}

void close_log() {
  auto& log = log_file();
  std::lock_guard guard(log.lock);
  log.fd = UniqueFd();
}

void log_line(std::string_view message) {
  using namespace std::chrono;
  const auto since_epoch = system_clock::now().time_since_epoch();
  const long long seconds =
      std::max<long long>(0, duration_cast<std::chrono::seconds>(since_epoch).count());
  // Messages carry texts from servers and files (versions, names, hosts,
  // error texts): escaped, none of them can end this line or forge another.
  const std::string line = fmt::format("[{}] {}\n", seconds, json::printable_text(message));
  auto& log = log_file();
  std::lock_guard guard(log.lock);
  if (log.fd.valid()) (void)write_all(log.fd.get(), line);
}

}  // namespace quell

namespace quell::json {
template <>
struct RecordTraits<quell::Settings> {
  static constexpr std::string_view name = "Settings";
  static std::vector<Field<quell::Settings>> fields() {
    return {field("install_dir", &quell::Settings::install_dir),
            field("close_on_play", &quell::Settings::close_on_play),
            field("world", &quell::Settings::world)};
  }
};
}  // namespace quell::json

namespace quell {

Settings parse_settings(std::string_view text) {
  auto settings = json::read_document<Settings>(text, json::Duplicates::Fail);
  return settings ? *settings : Settings{};
}

Settings read_settings() {
  const auto text = read_regular_file(settings_path(), SETTINGS_FILE_LIMIT);
  if (!text) return {};
  return parse_settings(*text);
}

std::string settings_text(const Settings& s) {
  const std::string dir =
      nlohmann::json(s.install_dir).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return fmt::format("{{\n  \"install_dir\": {},\n  \"close_on_play\": {},\n  \"world\": {}\n}}",
                     dir, s.close_on_play ? "true" : "false", s.world);
}

void save_settings(const Settings& settings) {
  create_folder(data_dir());
  // Through a temporary file: a failed save (a full disk, the process
  // ended half-way) keeps the settings saved before.
  (void)replace_file(settings_path(), settings_text(settings));
}

void open_folder(const fs::path& folder) {
  create_folder(folder);
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  spawn_detached({platform::open_command(), (ec ? folder : absolute).string()});
}

bool is_web_url(std::string_view url) {
  auto starts_with_nocase = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts_with_nocase("http://") || starts_with_nocase("https://");
}

void open_url(std::string_view url) {
  if (!is_web_url(url)) {
    log_line(fmt::format("not opening {}: only web addresses are opened", url));
    return;
  }
  spawn_detached({platform::open_command(), std::string(url)});
}

std::string slug(std::string_view title) {
  std::string out;
  for (unsigned char c : title) {
    if (c < 0x80 && std::isalpha(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (c < 0x80 && std::isdigit(c)) {
      out += static_cast<char>(c);
    } else if ((c & 0xC0) == 0x80) {
      // continuation byte of a character already counted
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  if (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string human_size(std::uint64_t bytes) {
  const double n = static_cast<double>(bytes);
  if (bytes >= 1'000'000'000) return fmt::format("{:.2f} GB", n / 1e9);
  if (bytes >= 1'000'000) return fmt::format("{:.1f} MB", n / 1e6);
  if (bytes >= 1'000) return fmt::format("{:.0f} KB", n / 1e3);
  return fmt::format("{} B", bytes);
}

}  // namespace quell
