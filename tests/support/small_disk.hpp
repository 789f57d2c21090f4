// A small file system of its own for one test: a child process mounts a
// tmpfs of a chosen size in a private mount namespace, so that a full disk
// is real and the rest of the machine never sees the mount.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quell::test {

// Creates `folder`, then runs `body` in a child process that sees a fresh
// tmpfs of `bytes` mounted there, and returns the text the body returned
// (the mount goes with the child). None when this machine can't give a
// child a mount of its own; callers skip their test then. A child that
// ends in another way gives a text saying so.
std::optional<std::string> on_small_disk(const std::filesystem::path& folder, std::uint64_t bytes,
                                         const std::function<std::string()>& body);

}  // namespace quell::test
