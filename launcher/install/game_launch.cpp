#include "launcher/install/game_launch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launcher/file_io.hpp"
#include "launcher/install/package_paths.hpp"
#include "launcher/install/world_host.hpp"
#include "launcher/json_record.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/desktop.hpp"
#include "tarn_shared/text.hpp"

extern char** environ;

namespace quell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view EXECUTABLE_KEY = "<key>CFBundleExecutable</key>";
constexpr std::string_view STRING_OPEN = "<string>";
constexpr std::string_view STRING_CLOSE = "</string>";
constexpr std::string_view NOT_INSTALLED = "The game isn't installed.";

bool has_app_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "app";
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The text after the first `marker`, up to a second one if there is one.
std::optional<std::string_view> after(std::string_view text, std::string_view marker) {
  const auto at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + marker.size());
  return rest.substr(0, rest.find(marker));
}

std::optional<std::string> executable_name(const fs::path& plist) {
  std::ifstream in(plist, std::ios::binary);
  std::ostringstream buffer;
  if (in) buffer << in.rdbuf();
  const std::string text = buffer.str();
  auto key = after(text, EXECUTABLE_KEY);
  if (!key) return std::nullopt;
  auto value = after(*key, STRING_OPEN);
  if (!value) return std::nullopt;
  return std::string(tarn_shared::trim_ascii_space(value->substr(0, value->find(STRING_CLOSE))));
}

// Where `path` really lies, links followed, is below `folder`; `folder`
// itself counts as the folder of that name in its real parent, so a link
// in its place leads nowhere inside.
bool resolves_inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path top = fs::canonical(folder.parent_path(), ec) / folder.filename();
  return !ec && real != top && starts_with_components(real, top);
}

// The first regular file listed in `folder` that really lies inside it.
std::optional<fs::path> first_regular_file(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_file(it->path()) && resolves_inside(it->path(), folder)) return it->path();
  return std::nullopt;
}

std::vector<fs::path> sorted_entries(const fs::path& folder) {
  std::vector<fs::path> paths;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string names_of(const EnvPairs& pairs) {
  std::vector<std::string> names;
  for (const auto& pair : pairs) names.push_back(json::quote_text(pair.first));
  return fmt::format("[{}]", fmt::join(names, ", "));
}

// The game's new log, with a second descriptor for standard error; neither
// when either cannot be made. It is made anew under a name of its own
// beside the old log, for the user alone and never through a link planted
// at either name, and takes the old log's place only once the game has
// started: a start that fails leaves the old log as it was.
struct GameLog {
  fs::path file;
  fs::path fresh;
  UniqueFd out;
  UniqueFd err;
};

GameLog open_game_log(const fs::path& file) {
  GameLog log;
  log.file = file;
  log.fresh = file;
  log.fresh.replace_filename(fmt::format(".{}.{}.new", file.filename().string(), ::getpid()));
  ::unlink(log.fresh.c_str());  // a leftover of an earlier process with this id
  log.out = UniqueFd(
      ::open(log.fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!log.out.valid()) return log;
  log.err = UniqueFd(::fcntl(log.out.get(), F_DUPFD_CLOEXEC, 0));
  if (!log.err.valid()) {
    log.out = UniqueFd();
    ::unlink(log.fresh.c_str());
  }
  return log;
}

// Puts the new log in the old one's place once the game has started, or
// removes it when the game could not start.
void settle_game_log(const GameLog& log, bool started) {
  if (!log.out.valid()) return;
  if (!started) {
    ::unlink(log.fresh.c_str());
  } else if (::rename(log.fresh.c_str(), log.file.c_str()) != 0) {
    log_line(fmt::format("the game's output stays in {}: it can't replace {}: {}",
                         log.fresh.string(), log.file.string(), errno_text()));
  }
}

// A world whose host would break the game's list ("1=H,2=K:m"), logged
// each time a list is made without it.
void log_left_out(const WorldEntry& world) {
  constexpr std::size_t SHOWN = 100;
  std::string host = json::quote_text(std::string_view(world.host).substr(0, SHOWN));
  if (world.host.size() > SHOWN) host += "...";
  log_line(fmt::format(
      "world {} left out of the game's world list: its host {} is not a host name or address",
      world.id, host));
}

// What a variable of the game's environment is, for the player, with
// its size.
std::string described(std::string_view name, std::string_view value, std::size_t size) {
  if (name == "TARN_WORLDS") {
    const auto count = value.empty() ? 0 : std::ranges::count(value, ',') + 1;
    return fmt::format("its world list ({} worlds, {})", count, human_size(size));
  }
  static constexpr std::pair<std::string_view, std::string_view> KNOWN[] = {
      {"TARN_LAUNCH_TOKEN", "its launch token"},
      {"TARN_RESUME_TOKEN", "its resume token"},
      {"TARN_AUTH_URL", "the account service's address"},
      {"TARN_CHARACTER", "its character name"},
  };
  for (const auto& [known, what] : KNOWN)
    if (name == known) return fmt::format("{} ({})", what, human_size(size));
  return fmt::format("its variable {} ({})", name, human_size(size));
}

// Why the game's variables can't be given to it: one is longer than the
// system takes for one environment variable (Linux: 32 pages) or, with the
// rest of the environment, they are more than it takes for a program's
// whole start (ARG_MAX, less room for the program's path). The longest of
// the game's own variables is named.
std::optional<std::string> environment_too_long(const EnvPairs& pairs) {
  constexpr std::size_t HEADROOM = 64 * 1024;
  // A later pair of the same name replaces an earlier one and the
  // launcher's own variable of that name.
  std::vector<std::pair<std::string_view, std::string_view>> own;
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    if (std::ranges::none_of(own, [&](const auto& p) { return p.first == it->first; }))
      own.emplace_back(it->first, it->second);
  const auto entry_size = [](const auto& pair) {
    return pair.first.size() + pair.second.size() + 2;
  };
  std::size_t total = 0;
  for (const auto& pair : own) total += entry_size(pair) + sizeof(char*);
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::ranges::none_of(own, [&](const auto& p) { return p.first == name; }))
      total += entry.size() + 1 + sizeof(char*);
  }
  const long arg_max = ::sysconf(_SC_ARG_MAX);
  const std::size_t whole_limit =
      (arg_max > 0 ? static_cast<std::size_t>(arg_max) : 256 * 1024) - HEADROOM;
  std::size_t entry_limit = whole_limit;
#if defined(__linux__)
  entry_limit = std::min<std::size_t>(entry_limit, 32 * static_cast<std::size_t>(::getpagesize()));
#endif
  const auto longest =
      std::ranges::max_element(own, {}, [&](const auto& pair) { return entry_size(pair); });
  if (longest == own.end()) return std::nullopt;
  const std::size_t entry = entry_size(*longest);
  if (entry <= entry_limit && total <= whole_limit) return std::nullopt;
  const std::size_t others = total - entry - sizeof(char*);
  const std::size_t room = std::min(entry_limit, others < whole_limit ? whole_limit - others : 0);
  return fmt::format(
      "Couldn't start the game: {} is longer than this system lets a program be given (at most "
      "{}).",
      described(longest->first, longest->second, entry), human_size(room));
}

}  // namespace

std::optional<fs::path> find_in_dir(const fs::path& folder, int depth,
                                    const std::function<bool(const fs::path&)>& match) {
  const std::vector<fs::path> paths = sorted_entries(folder);
  for (const auto& path : paths)
    if (match(path)) return path;
  if (depth > 1) {
    for (const auto& path : paths) {
      if (!is_folder(path) || has_app_extension(path)) continue;
      if (auto found = find_in_dir(path, 1, match)) return found;
    }
  }
  return std::nullopt;
}

bool is_app_bundle(const fs::path& path) {
  return is_folder(path) && has_app_extension(path);
}

std::expected<fs::path, std::string> bundle_executable(const fs::path& folder) {
  const auto bundle = find_in_dir(folder, 2, is_app_bundle);
  if (!bundle) return std::unexpected(std::string(NOT_INSTALLED));
  const fs::path contents = *bundle / "Contents";
  const fs::path programs = contents / "MacOS";
  if (auto name = executable_name(contents / "Info.plist")) {
    fs::path candidate = programs / *name;
    if (is_file(candidate)) {
      // A name that climbs out, is absolute or is a link leading away
      // would start a program that is not the game's.
      if (!resolves_inside(candidate, programs))
        return std::unexpected(fmt::format(
            "The game's Info.plist names a program outside its Contents/MacOS folder: {}",
            json::quote_text(*name)));
      return candidate;
    }
  }
  if (auto first = first_regular_file(programs)) return *first;
  return std::unexpected(std::string(NOT_INSTALLED));
}

std::optional<fs::path> find_bundle_executable(const fs::path& folder) {
  auto program = bundle_executable(folder);
  if (!program) return std::nullopt;
  return std::move(*program);
}

std::string worlds_env(const std::vector<WorldEntry>& worlds) {
  std::vector<std::string> parts;
  for (const auto& w : worlds) {
    if (!valid_world_host(w.host)) {
      log_left_out(w);
      continue;
    }
    parts.push_back(
        fmt::format("{}={}{}", w.id, trimmed_world_host(w.host), w.members ? ":m" : ""));
  }
  return fmt::format("{}", fmt::join(parts, ","));
}

std::string game_log_name(const std::optional<std::string>& character) {
  if (!character || character->empty()) return "game.log";
  std::string name;
  for (unsigned char c : *character) {
    if ((c & 0xC0) == 0x80) continue;  // continuation of a character already written
    if (c >= 'A' && c <= 'Z')
      name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      name += static_cast<char>(c);
    else
      name += '_';
  }
  return fmt::format("game-{}.log", name);
}

std::expected<GameCommand, std::string> game_command(const fs::path& install_root,
                                                     std::string_view worlds) {
  const fs::path game = install_root / "game";
  const auto program = bundle_executable(game);
  if (!program) return std::unexpected(program.error());
  GameCommand command{*program, program->has_parent_path() ? program->parent_path() : game, {}};
  if (!worlds.empty()) command.env.emplace_back("TARN_WORLDS", std::string(worlds));
  return command;
}

std::expected<ChildProcess, std::string> launch_game(const fs::path& install_root,
                                                     std::string_view worlds,
                                                     std::optional<std::uint16_t> world,
                                                     const EnvPairs& extra,
                                                     const std::optional<std::string>& character) {
  if (auto bundle = find_in_dir(install_root / "game", 2, is_app_bundle))
    platform::strip_quarantine(*bundle);

  auto game = game_command(install_root, worlds);
  if (!game) return std::unexpected(game.error());
  Command command{game->program.string(), {}, game->working_dir, game->env};
  if (world) command.env.emplace_back("TARN_WORLD", std::to_string(*world));
  command.env.insert(command.env.end(), extra.begin(), extra.end());
  if (auto too_long = environment_too_long(command.env)) return std::unexpected(*too_long);

  const fs::path folder = log_dir();
  (void)create_private_folders(folder);
  const std::string log_name = game_log_name(character);
  const GameLog log = open_game_log(folder / log_name);
  const Streams streams{NULL_DEVICE, log.out.valid() ? log.out.get() : INHERIT,
                        log.err.valid() ? log.err.get() : INHERIT};

  log_line(fmt::format("launching {} TARN_WORLDS={} TARN_WORLD={} (+{}) -> {}",
                       json::quote_text(command.program), worlds,
                       world ? fmt::format("Some({})", *world) : "None", names_of(extra),
                       log_name));

  auto child = spawn(command, streams);
  settle_game_log(log, child.has_value());
  if (!child) return std::unexpected(fmt::format("Couldn't start the game: {}", child.error()));
  return std::move(*child);
}

}  // namespace quell
