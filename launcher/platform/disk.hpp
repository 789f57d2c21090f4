// Free space and flushing to the disk.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quell::platform {

// Bytes an unprivileged writer may still use on the file system that holds
// `path`; the error is the system's text.
std::expected<std::uint64_t, std::string> free_space(const std::filesystem::path& path);

// Flushes a folder's own entries (names created, renamed or removed in it)
// to the disk; the error is the system's text.
std::expected<void, std::string> flush_folder(const std::filesystem::path& folder);

// Flushes everything written below `folder` (files, links and folders) to
// the disk: syncfs on Linux, each file and folder in turn on macOS.
std::expected<void, std::string> flush_tree(const std::filesystem::path& folder);

}  // namespace quell::platform
