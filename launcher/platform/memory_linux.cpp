#include "launcher/platform/memory.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "launcher/platform/libc_allocator.hpp"

// The C library reads a setting that asks for huge pages from 2.35 on.
#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
#if __GLIBC_PREREQ(2, 35)
#define QUELL_ASKS_FOR_HUGE_PAGES 1
#endif
#endif
#ifndef QUELL_ASKS_FOR_HUGE_PAGES
#define QUELL_ASKS_FOR_HUGE_PAGES 0
#endif

namespace quell::platform {
namespace {

// Blocks from this size on are mappings of their own, unmapped when freed.
// Left to itself the C library raises this bound to the largest block freed
// so far (up to 32 MiB), after which a decoded picture stays in its
// worker's area. The window's drawing memory, about 3 MB freed and taken
// again every frame, stays below it. The price: each decode takes its
// pages from the system afresh, which on a virtual machine where that is
// slow made a 1920 x 1920 decode 180 ms instead of 31 (a bound of 16 MiB
// kept them, but left 100 to 200 MiB more in the areas); in huge pages
// (use_huge_pages_for_large_blocks) it is about 45.
constexpr int LARGE_BLOCK = 4 << 20;
// Free memory an area keeps at its end before it is handed back (fixed, as
// the bound above is: the C library would let it grow to twice that).
constexpr int KEPT_AT_END = 8 << 20;

#if QUELL_ASKS_FOR_HUGE_PAGES
// Where the system says how it gives huge pages.
constexpr const char* HUGE_PAGE_MODE = "/sys/kernel/mm/transparent_hugepage/enabled";
// The C library's settings, read as a process starts.
constexpr const char* TUNABLES = "GLIBC_TUNABLES";
// Set only between the two starts: "=" and the settings as they were, or
// empty when there were none.
constexpr const char* TUNABLES_BEFORE = "QUELLMOOR_TUNABLES_BEFORE";

// The system's huge-page mode, from a regular file (the system shows its
// settings as files of one page); empty when it can't be read.
std::string huge_page_mode() {
  std::array<char, 256> text{};
  const int fd = ::open(HUGE_PAGE_MODE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  ssize_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 4096)
    got = ::read(fd, text.data(), text.size());
  ::close(fd);
  return got > 0 ? std::string(text.data(), static_cast<std::size_t>(got)) : std::string();
}

// The program's own file, started again by its path (not through
// /proc/self/exe, whose name the system would then show as the process's
// name); empty when unknown.
std::string own_program() {
  std::array<char, 4096> path{};
  const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
  if (got <= 0 || static_cast<std::size_t>(got) >= path.size()) return {};
  return std::string(path.data(), static_cast<std::size_t>(got));
}

// Puts the C library's settings back as they were before the second start.
void restore_tunables(const std::string& before) {
  if (before.starts_with('='))
    ::setenv(TUNABLES, before.c_str() + 1, 1);
  else
    ::unsetenv(TUNABLES);
  ::unsetenv(TUNABLES_BEFORE);
}
#endif

}  // namespace

void use_huge_pages_for_large_blocks(char** argv) {
#if QUELL_ASKS_FOR_HUGE_PAGES
  if (const char* before = std::getenv(TUNABLES_BEFORE)) {
    restore_tunables(before);
    return;
  }
  if (!huge_pages_only_when_asked(huge_page_mode())) return;
  const char* now = std::getenv(TUNABLES);
  const auto asked =
      tunables_with_huge_pages(now ? std::optional<std::string_view>(now) : std::nullopt);
  const std::string program = own_program();
  if (!asked || program.empty()) return;
  std::string before;  // what restore_tunables reads
  if (now) before.append("=").append(now);
  ::setenv(TUNABLES_BEFORE, before.c_str(), 1);
  ::setenv(TUNABLES, asked->c_str(), 1);
  ::execv(program.c_str(), argv);
  restore_tunables(before);  // not started again: go on as it is
#else
  (void)argv;
#endif
}

void limit_allocator_caches() {
#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
  mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
  mallopt(M_TRIM_THRESHOLD, KEPT_AT_END);
#endif
}

}  // namespace quell::platform
