// Starting other programs without a shell.
#pragma once

#include <string>
#include <vector>

namespace quell {

// Starts argv[0] (looked up in PATH) with the given arguments, inheriting
// standard input, output and error, and does not wait for it; the child is
// reaped in the background. Returns false when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

}  // namespace quell
