// Exchanging two folders in one step, where the system offers it.
#pragma once

#include <filesystem>

namespace quell::platform {

// Atomically swaps the names of two existing paths (renameat2 with
// RENAME_EXCHANGE on Linux, renamex_np with RENAME_SWAP on macOS). False
// when the system or the file system cannot; nothing has changed then.
bool exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quell::platform
