#include "tests/support/game_bundle.hpp"

#include "tests/support/temp_dir.hpp"

namespace quell::test {

namespace fs = std::filesystem;

std::string info_plist(std::string_view executable) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleExecutable</key>\n  <string>" +
         std::string(executable) + "</string>\n</dict>\n</plist>\n";
}

fs::path write_app_bundle(const fs::path& folder, std::string_view bundle,
                          std::string_view executable, std::string_view script) {
  const fs::path contents = folder / bundle / "Contents";
  write_file(contents / "Info.plist", info_plist(executable));
  const fs::path program = contents / "MacOS" / executable;
  write_file(program, script);
  // The mode is set after the write because fs::permissions throws when the path doesn't exist.
  fs::permissions(program, fs::perms(0755));
  return program;
}

void write_installed_version(const fs::path& folder, std::string_view version,
                             std::string_view digest) {
  write_app_bundle(folder);
  write_file(folder / ".quell-install.json",
             "{\"version\": \"" + std::string(version) + "\", \"platform\": \"macos-universal\", " +
                 "\"archive_sha256\": \"" + std::string(digest) + "\", \"files\": {}}");
}

}  // namespace quell::test
