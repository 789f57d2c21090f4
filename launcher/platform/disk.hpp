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

// Opens `path` with `open_flags` (close-on-exec added) and flushes it to the
// disk; the error is the system's text.
std::expected<void, std::string> flush_path(const std::filesystem::path& path, int open_flags);

// Flushes a folder's own entries (names created, renamed or removed in it)
// to the disk; the error is the system's text.
std::expected<void, std::string> flush_folder(const std::filesystem::path& folder);

// Starts writing the file's bytes from `offset` on (`length` of them, or
// all when 0) to the disk without waiting for them, so that a later flush
// has little left to wait for: the disk works while the launcher goes on.
// Only a hint (Linux); where the system has no such call nothing happens.
void start_writeback(int fd, std::uint64_t offset, std::uint64_t length);

// Flushes everything written below `folder` (files, links and folders) to
// the disk: syncfs on Linux, each file and folder in turn on macOS.
std::expected<void, std::string> flush_tree(const std::filesystem::path& folder);

}  // namespace quell::platform
