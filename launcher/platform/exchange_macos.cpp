/*
 * Swaps two paths with one renamex_np call, any failure becoming plain false.
 */
#include "launcher/platform/exchange.hpp"

#include <stdio.h>

namespace quell::platform {

bool exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  return ::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) == 0;
}

}  // namespace quell::platform
