// What a folder holds, for comparing before and after an operation.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace quell::test {

// Every path below `folder` (relative, '/'-separated) mapped to what it is:
// "dir", "link -> <target>", or "file <octal mode>: <content>". Links are
// not followed. Paths starting with `skip` (relative) are left out.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder,
                                                 const std::string& skip = {});

}  // namespace quell::test
