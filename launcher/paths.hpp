// Per-user folders, the launcher's log, its settings file, and small text
// helpers the screens share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quell {

// Home folder + "Library/Application Support/QuellMoor". Not created.
std::filesystem::path data_dir();
// Home folder + "Library/Logs/QuellMoor". Not created.
std::filesystem::path log_dir();

// Creates the log folder, moves "launcher.log" to "launcher.old.log" and
// opens a fresh "launcher.log" for appending, holding a shared lock on it
// for the run. A log that another running launcher holds is not moved:
// this one appends to it. Every failure is swallowed: the run then logs
// nothing.
void open_log();
// Appends "[<unix seconds>] <message>\n" to the log under one process-wide
// lock. Never fails.
void log_line(std::string_view message);
// Closes the log (tests only; the launcher keeps it open until exit).
void close_log();

struct Settings {
  std::string install_dir;
  bool close_on_play = false;
  std::uint16_t world = 0;

  bool operator==(const Settings&) const = default;
};

// The largest settings file read; a larger one counts as damaged.
inline constexpr std::uint64_t SETTINGS_FILE_LIMIT = 1024 * 1024;

// Reads "launcher.json" from the data folder; any failure (a missing,
// damaged or oversized file, or anything but a regular file) gives
// defaults.
Settings read_settings();
// Parses a settings text; any failure gives defaults.
Settings parse_settings(std::string_view text);
// The file's exact written form.
std::string settings_text(const Settings& settings);
// Writes "launcher.json" whole; every failure is ignored.
void save_settings(const Settings& settings);

// Creates the folder and shows it in the system's file browser.
void open_folder(const std::filesystem::path& folder);
// Opens an http:// or https:// address in the default browser. Anything
// else is refused (and logged): the addresses come from the manifest.
void open_url(std::string_view url);
// True for the addresses open_url accepts.
bool is_web_url(std::string_view url);

// "Hello, World! 2024" -> "hello-world-2024".
std::string slug(std::string_view title);
// Decimal units: 999 B, 1 KB, 1.5 MB, 2.50 GB.
std::string human_size(std::uint64_t bytes);

}  // namespace quell
