// The launcher's own files replaced by things that are not small regular
// files: each reader gives up at once and goes on as for a missing or
// damaged file, in-process and as the real binary.
#include <fmt/format.h>

#include <gtest/gtest.h>
#include <chrono>

#include "launcher/accounts/account_book.hpp"
#include "launcher/accounts/credential_store.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/paths.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::string_view MANIFEST = R"({"version": "1.0.0", "worlds": [
  {"id": 1, "name": "One", "host": "127.0.0.1"}]})";

class HostileFiles : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = dir / "home";
  fs::path root = dir / "root";
  test::ScopedEnv home_env{"HOME", home.c_str()};

  HostileFiles() {
    fs::create_directories(data_dir());
    fs::create_directories(root);
  }
  // Each of the launcher's files with its reader, which tells whether the
  // file was taken as missing or damaged.
  struct Reader {
    const char* name;
    fs::path file;
    std::function<bool()> gives_nothing;
  };
  std::vector<Reader> readers() {
    return {
        {"launcher.json", data_dir() / "launcher.json",
         [] { return read_settings() == Settings{}; }},
        {"accounts.json", data_dir() / "accounts.json",
         [] {
           return AccountBook::load(data_dir() / "accounts.json", std::make_shared<MemoryStore>())
               .accounts.empty();
         }},
        {"manifest.cache.json", root / "manifest.cache.json",
         [this] { return !load_manifest_cache(root); }},
        {".quell-install.json", root / "game" / ".quell-install.json",
         [this] { return !load_install_record(root / "game") && !installed_version(root); }},
    };
  }
  // Every file holding what its reader takes.
  void write_good_files() {
    save_settings(Settings{"/games", true, 3});
    AccountBook book =
        AccountBook::load(data_dir() / "accounts.json", std::make_shared<MemoryStore>());
    Summary ada;
    ada.id = "a1";
    ASSERT_TRUE(book.remember(ada, "token", 1));
    save_manifest_cache(root, MANIFEST);
    test::write_installed_version(root / "game", "1.0.0");
  }
};

TEST_F(HostileFiles, EachReaderTakesThemAsMissingOrDamaged) {
  for (const auto& hostile : test::hostile_files()) {
    write_good_files();
    for (auto& reader : readers()) {
      SCOPED_TRACE(fmt::format("{} as {}", reader.name, hostile.name));
      ASSERT_FALSE(reader.gives_nothing()) << "the good file is read";
      fs::remove(reader.file);
      hostile.make(reader.file);
      EXPECT_TRUE(reader.gives_nothing());
      fs::remove(reader.file);
    }
  }
}

// A manifest named on the command line is a regular file or a pipe, within
// the size a manifest from the web may have; a device is refused, and a
// FIFO that nobody writes to ends the read at the time limit.
TEST_F(HostileFiles, ALocalManifestMustBeARegularFileOrAPipeOfAtMost4MiB) {
  const std::pair<const char*, const char*> reasons[] = {
      {"Fifo", "the pipe did not end in time"},
      {"LinkToDevZero", "not a regular file or a pipe"},
      {"SparseHugeFile", "the file is larger than 4 MiB"},
  };
  for (const auto& hostile : test::hostile_files()) {
    const fs::path file = dir / hostile.name;
    hostile.make(file);
    std::string reason;
    for (const auto& [name, text] : reasons)
      if (hostile.name == name) reason = text;
    EXPECT_EQ(fetch_manifest(file.string(), nullptr, std::chrono::milliseconds(300)).error(),
              fmt::format("Couldn't read manifest {}: {}", file.string(), reason));
  }
}

// The binary that once waited forever for a writer: every file it reads at
// the start of a headless action is a FIFO, and the actions still end with
// their usual answers.
TEST_F(HostileFiles, HeadlessActionsEndWhenEveryFileIsAFifo) {
  test::write_app_bundle(root / "game");
  for (auto& reader : readers()) test::make_fifo(reader.file);
  fs::create_directories(home / "Library" / "Logs" / "QuellMoor");
  test::make_fifo(home / "Library" / "Logs" / "QuellMoor" / "launcher.log");
  test::ProcessOptions options;
  options.env["HOME"] = home.string();
  options.timeout_seconds = 20;
  const std::string unreachable =
      fmt::format("http://127.0.0.1:{}/manifest.json", test::closed_port());
  const std::vector<std::string> at{"--manifest", unreachable, "--install-dir", root.string()};

  auto print = test::run_launcher({"--print-launch", at[0], at[1], at[2], at[3]}, options);
  EXPECT_EQ(print.status, 0) << print.err;
  EXPECT_TRUE(print.out.ends_with("\nTARN_WORLDS=\n")) << print.out;

  auto verify = test::run_launcher({"--verify", at[0], at[1], at[2], at[3]}, options);
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.err, "error: The game isn't installed (no install record).\n");
}

}  // namespace
}  // namespace quell
