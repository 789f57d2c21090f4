/*
 * Creates filesystem entries that block, never end or look huge when read, and reads or sets
 * permission state for checks on created files.
 */
#include "tests/support/hostile_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace quell::test {

namespace fs = std::filesystem;

void make_fifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

void make_sparse_file(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // ftruncate extends the file without writing data, so the size costs little disk space where
  // sparse files are supported.
  const bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("truncate failed");
}

std::vector<HostileFile> hostile_files() {
  return {
      {"Fifo", [](const fs::path& p) { make_fifo(p); }},
      {"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"SparseHugeFile", [](const fs::path& p) { make_sparse_file(p, 1'500'000'000); }},
  };
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  // The failure value has bits outside 07777, so it equals no real mode.
  if (::lstat(path.c_str(), &st) != 0) return static_cast<mode_t>(-1);
  return st.st_mode & 07777;
}

// umask() returns the mask it replaces, and it applies to all threads of the process.
ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() {
  ::umask(old_);
}

}  // namespace quell::test
