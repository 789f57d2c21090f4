/*
 * Walks a folder and describes each entry as text in an ordered map, so two snapshots can be
 * compared with ==.
 */
#include "tests/support/tree_snapshot.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "tests/support/temp_dir.hpp"

namespace quell::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> tree_snapshot(const fs::path& folder, const std::string& skip) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    // A plain text prefix, not a path component: "log" also leaves out "logs/a".
    if (!skip.empty() && relative.starts_with(skip)) {
      // Without this the walk would still visit everything below a skipped folder.
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    // lstat describes a link itself, where stat would describe its target. The mask below drops
    // the type bits, so 0100644 prints as 644.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    if (S_ISLNK(st.st_mode))
      out[relative] = "link -> " + fs::read_symlink(it->path(), ec).string();
    else if (S_ISDIR(st.st_mode))
      out[relative] = "dir";
    else
      out[relative] = fmt::format("file {:o}: {}", st.st_mode & 07777, read_file(it->path()));
  }
  return out;
}

}  // namespace quell::test
