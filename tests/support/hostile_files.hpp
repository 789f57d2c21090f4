// Files that are not what a reader expects, put where the launcher keeps
// its own, and the modes the launcher gives what it makes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quell::test {

// A named way to put something other than a small regular file at a path.
struct HostileFile {
  std::string name;
  std::function<void(const std::filesystem::path&)> make;
};

// A FIFO with no writer (opening it for reading the usual way waits
// forever), a link to /dev/zero (reading it never ends), and a sparse
// file of 1.5 GB (reading it whole would take that much memory).
std::vector<HostileFile> hostile_files();

void make_fifo(const std::filesystem::path& path);
void make_sparse_file(const std::filesystem::path& path, std::uint64_t size);

// The permission bits (07777) of the path itself, links not followed.
mode_t mode_of(const std::filesystem::path& path);

// Sets the process's umask for the life of the object, then restores it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

}  // namespace quell::test
