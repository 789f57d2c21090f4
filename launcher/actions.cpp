/*
 * Carries out one command-line action from start to finish without a window. run_action answers
 * help and version by itself; for the rest it builds one ActionRun and calls the method that
 * matches the name. Those methods hand the install root, and where progress is reported the shared
 * context, to the install engine, print what comes back and turn an engine error into the returned
 * message. The two launching actions first settle an interrupted change of versions, then choose
 * the worlds value, and only then ask for the game.
 */
#include "launcher/actions.hpp"

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "launcher/console_progress.hpp"
#include "launcher/help.hpp"
#include "launcher/install/download.hpp"
#include "launcher/install/game_launch.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/verify.hpp"
#include "launcher/json_record.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/version.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

using Outcome = std::expected<void, std::string>;

// One headless action: what it was given, its console and the context it
// hands to the install engine (a cancel flag nobody sets).
class ActionRun {
 public:
  // Keeps references to the options and the stream, so both must outlive the run; the install root
  // is copied into a path.
  ActionRun(const Options& options, const std::string& install_root, std::ostream& out)
      : options_(options), root_(install_root), out_(out), console_(out) {
    // The callback holds this object's address, so an ActionRun must stay where it was built;
    // run_action keeps it as a local and never copies it.
    context_.progress = [this](const Progress& event) { console_.print_progress(event); };
    context_.retries = options.retries;
  }

  Outcome headless_update() {
    print(fmt::format("Install root: {}\n", root_.string()));
    print(fmt::format("Fetching manifest {}\n", options_.manifest));
    auto fetched = fetch_manifest(options_.manifest);
    if (!fetched) return std::unexpected(fetched.error());
    const Manifest& manifest = fetched->manifest;
    const auto installed = installed_version(root_);
    print(fmt::format("Latest version {} (installed: {})\n", manifest.version,
                      installed ? installed->version : "none"));
    // Refused before save_manifest_cache and update_game are reached, so this action leaves the
    // cache and the game as they were when the launcher is too old.
    if (launcher_too_old(manifest))
      return std::unexpected(fmt::format(
          "This launcher ({}) is too old for release {}; get the new launcher{}", LAUNCHER_VERSION,
          manifest.version,
          manifest.launcher_url ? fmt::format(" at {}", *manifest.launcher_url) : std::string()));
    // Saved ahead of the update, so a later launch that can't fetch the manifest has this text to
    // fall back on even if update_game fails.
    save_manifest_cache(root_, fetched->text);
    auto record = update_game(root_, manifest, options_.manifest, options_.platform, options_.force,
                              context_);
    if (!record) return std::unexpected(record.error());
    print(fmt::format("OK: version {} installed in {} ({} files)\n", record->version,
                      (root_ / "game").string(), record->files.size()));
    return {};
  }

  Outcome verify() {
    // Three outcomes: a check that couldn't run gives its own error, an empty list is success, and
    // a filled list is printed and then counts as failure. Two damaged paths give two "damaged:"
    // lines and the message "2 damaged file(s)".
    auto damaged = verify_installed(root_, context_);
    if (!damaged) return std::unexpected(damaged.error());
    if (damaged->empty()) {
      print("OK: all files intact\n");
      return {};
    }
    for (const auto& path : *damaged) print(fmt::format("damaged: {}\n", path));
    return std::unexpected(fmt::format("{} damaged file(s)", damaged->size()));
  }

  Outcome repair_installation() {
    std::optional<ManifestAt> release;
    // A failed fetch is no error here: release stays empty and repair is still called, to settle
    // what it can do without one.
    if (auto fetched = fetch_manifest(options_.manifest))
      release = ManifestAt{std::move(fetched->manifest), options_.manifest};
    auto repaired = repair(root_, release, options_.platform, context_);
    if (!repaired) return std::unexpected(repaired.error());
    print(fmt::format("OK: {}\n", *repaired));
    return {};
  }

  Outcome roll_back() {
    auto version = rollback(root_);
    if (!version) return std::unexpected(version.error());
    print(fmt::format("OK: rolled back to {}\n", *version));
    return {};
  }

  Outcome launch() {
    settle_if_free();
    auto child = launch_game(root_, worlds(), std::nullopt, {}, std::nullopt);
    if (!child) return std::unexpected(child.error());
    print("OK: game started\n");
    return {};
  }

  Outcome print_launch() {
    // Settles first like launch, so that both read the same state of the game folder.
    settle_if_free();
    // Worked out once, so the command and the printed TARN_WORLDS line can't differ; a second call
    // could fetch another manifest.
    const std::string list = worlds();
    auto command = game_command(root_, list);
    if (!command) return std::unexpected(command.error());
    print(fmt::format("exe: {}\n", command->program.string()));
    print(fmt::format("cwd: {}\n", command->working_dir.string()));
    print(fmt::format("TARN_WORLDS={}\n", list));
    return {};
  }

 private:
  // One line; its texts (versions, paths, the world list) shown printable.
  void print(std::string_view line) {
    // The line end comes off first so that only the text passes through printable_text, and is put
    // back after it.
    if (line.ends_with('\n')) line.remove_suffix(1);
    out_ << json::printable_text(line) << '\n' << std::flush;
  }

  // A change of versions that a killed launcher left half done is finished
  // before "game" is read, unless another launcher is at work there now.
  void settle_if_free() const { (void)lock_for_change(root_); }

  // The worlds value from the fetched manifest, else the cached one, else
  // empty.
  std::string worlds() const {
    // Each call fetches again, and a failed fetch is passed over silently, so launching also works
    // from the cache alone.
    if (auto fetched = fetch_manifest(options_.manifest))
      return worlds_env(fetched->manifest.worlds);
    if (auto cached = load_manifest_cache(root_)) return worlds_env(cached->worlds);
    return {};
  }

  const Options& options_;
  fs::path root_;
  std::ostream& out_;
  ConsoleProgress console_;
  InstallContext context_;
};

}  // namespace

std::expected<void, std::string> run_action(std::string_view action, const Options& options,
                                            const std::string& install_root, std::ostream& out) {
  if (action == "--help" || action == "-h") {
    out << HELP << std::flush;
    return {};
  }
  if (action == "--version") {
    out << version_line() << std::flush;
    return {};
  }
  ActionRun run(options, install_root, out);
  if (action == "--headless-update") return run.headless_update();
  if (action == "--verify") return run.verify();
  if (action == "--repair") return run.repair_installation();
  if (action == "--rollback") return run.roll_back();
  if (action == "--launch") return run.launch();
  if (action == "--print-launch") return run.print_launch();
  // parse_command_line accepts only names that have a branch above; this answers a caller that
  // passes some other name.
  return std::unexpected("the " + std::string(action) + " action is not available in this build");
}

}  // namespace quell
