// The program the game is started with lies inside its bundle's
// Contents/MacOS, whatever Info.plist names and wherever links there lead.
#include "launcher/install/game_launch.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>

#include "tests/support/game_bundle.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

struct ProgramCase {
  const char* name;
  std::string executable;  // the name Info.plist gives
  // Makes Contents/MacOS's content; `outside` is a folder beside "game"
  // holding a runnable "tool".
  std::function<void(const fs::path& macos, const fs::path& outside)> make;
  std::optional<std::string> found;  // path below Contents/MacOS, or none for the refusal
};

void file(const fs::path& path) {
  test::write_file(path, "#!/bin/sh\n");
}

const ProgramCase PROGRAM_CASES[] = {
    {"NamedInside", "Run", [](auto& m, auto&) { file(m / "Run"); }, "Run"},
    {"NamedInASubfolder", "bin/Run", [](auto& m, auto&) { file(m / "bin" / "Run"); }, "bin/Run"},
    {"ClimbingBackInside", "bin/../Run",
     [](auto& m, auto&) {
       file(m / "Run");
       fs::create_directories(m / "bin");
     },
     "bin/../Run"},
    {"LinkInsideMacOS", "Run",
     [](auto& m, auto&) {
       file(m / "real");
       fs::create_symlink("real", m / "Run");
     },
     "Run"},
    {"ClimbingOutOfTheGame", "../../../../outside/tool", [](auto& m, auto&) { file(m / "Run"); },
     std::nullopt},
    {"ClimbingIntoResources", "../Resources/tool",
     [](auto& m, auto&) {
       file(m / "Run");
       file(m.parent_path() / "Resources" / "tool");
     },
     std::nullopt},
    {"AbsoluteName", "/bin/sh", [](auto& m, auto&) { file(m / "Run"); }, std::nullopt},
    {"LinkLeavingTheGame", "Run",
     [](auto& m, auto& o) { fs::create_symlink(o / "tool", m / "Run"); }, std::nullopt},
    {"LinkIntoResources", "Run",
     [](auto& m, auto&) {
       file(m.parent_path() / "Resources" / "tool");
       fs::create_symlink("../Resources/tool", m / "Run");
     },
     std::nullopt},
    {"MacOSIsALinkElsewhere", "tool",
     [](auto& m, auto& o) {
       fs::remove_all(m);
       fs::create_directory_symlink(o, m);
     },
     std::nullopt},
    // Without a usable name the first regular file that lies inside is taken;
    // a link leading out is passed over.
    {"FallBackPassesOverALinkLeavingTheGame", "Missing",
     [](auto& m, auto& o) { fs::create_symlink(o / "tool", m / "Run"); }, std::nullopt},
};

class BundleExecutable : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(BundleExecutable, StaysInsideContentsMacOS) {
  const ProgramCase& c = GetParam();
  test::TempDir dir;
  const fs::path outside = dir / "outside";
  file(outside / "tool");
  const fs::path contents = dir / "game" / "Q.app" / "Contents";
  test::write_file(contents / "Info.plist", test::info_plist(c.executable));
  fs::create_directories(contents / "MacOS");
  c.make(contents / "MacOS", outside);

  auto command = game_command(dir.path(), "");
  if (c.found) {
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(command->program, contents / "MacOS" / *c.found);
    EXPECT_EQ(find_bundle_executable(dir / "game"), command->program);
    return;
  }
  ASSERT_FALSE(command) << command->program;
  EXPECT_EQ(find_bundle_executable(dir / "game"), std::nullopt);
  // A name that exists but leads away is named in the refusal; when none is
  // usable at all the game counts as not installed.
  const bool named_file_exists = fs::exists(contents / "MacOS" / c.executable);
  EXPECT_EQ(command.error(),
            named_file_exists
                ? fmt::format("The game's Info.plist names a program outside its Contents/MacOS "
                              "folder: \"{}\"",
                              c.executable)
                : "The game isn't installed.");
}

INSTANTIATE_TEST_SUITE_P(Table, BundleExecutable, ::testing::ValuesIn(PROGRAM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
