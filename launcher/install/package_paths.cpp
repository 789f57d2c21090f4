/*
 * Resolves and compares paths so that names and links can be held below one folder. normalize_path
 * and confined_path work on text alone, gathering components in a list that ".." pops;
 * link_leads_inside asks the disk, then compares through starts_with_components. A ".." with
 * nothing left to pop is dropped by normalize_path but makes confined_path refuse the name.
 */
#include "launcher/install/package_paths.hpp"

#include <vector>

namespace quell {

namespace fs = std::filesystem;

fs::path normalize_path(const fs::path& path) {
  fs::path root = path.root_path();
  std::vector<fs::path> parts;
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path out = root;
  for (const auto& part : parts) out /= part;
  return out;
}

bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (const auto& part : prefix) {
    if (part.empty()) continue;  // a trailing separator
    // Whole components are compared, so "/a/bc" does not begin with "/a/b".
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

bool link_leads_inside(const fs::path& link, const fs::path& real_top) {
  std::error_code ec;
  const fs::path parent = fs::canonical(link.parent_path(), ec);
  fs::path destination;
  if (!ec) destination = fs::read_symlink(link, ec);
  // A relative target counts from the link's resolved folder, while an absolute one replaces it;
  // the target's last components need not exist.
  if (!ec) destination = fs::weakly_canonical(parent / destination, ec);
  return !ec && starts_with_components(destination, real_top);
}

namespace {

bool has_drive_prefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

std::optional<std::string> confined_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
  if (has_drive_prefix(name)) return std::nullopt;

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      // "a/../../b" ends here: the first ".." removes "a", the second finds nothing.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  // Empty, not none, for a name such as "a/..", which resolves to the top itself.
  return out;
}

}  // namespace quell
