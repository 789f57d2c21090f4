// Asking the C library for huge pages: the launcher starts itself again,
// once, told to ask, and puts its environment back as it was.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "launcher/platform/libc_allocator.hpp"
#include "launcher/platform/memory.hpp"
#include "tests/support/run_process.hpp"

namespace quell {
namespace {

using platform::huge_pages_only_when_asked;
using platform::tunables_with_huge_pages;

TEST(HugePages, OnlyTheModeThatWaitsToBeAskedIsAskedOf) {
  EXPECT_TRUE(huge_pages_only_when_asked("always [madvise] never\n"));
  EXPECT_FALSE(huge_pages_only_when_asked("[always] madvise never\n"));
  EXPECT_FALSE(huge_pages_only_when_asked("always madvise [never]\n"));
  EXPECT_FALSE(huge_pages_only_when_asked(""));  // no such setting
}

TEST(HugePages, TheAskIsAddedToTheSettingsUnlessTheySayAlready) {
  struct Case {
    std::optional<std::string_view> tunables;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {std::nullopt, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
      {"glibc.malloc.hugetlb", std::nullopt},
      {"glibc.malloc.hugetlbx=0", "glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tunables_with_huge_pages(c.tunables), c.result) << c.tunables.value_or("(unset)");
}

// ---- the second start, in a child --------------------------------------------

// Whether the mapping that holds `address` asks for huge pages ("hg" among
// its flags).
bool asks_for_huge_pages(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {  // a mapping's first line
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

// The child: starts as the launcher does (this test program started again,
// with no arguments), then prints what its environment says and whether a
// large block asks for huge pages.
const bool probe_child = [] {
  if (!std::getenv("QUELL_HUGE_PAGES_PROBE")) return false;
  std::string self = test::own_executable();
  char* argv[] = {self.data(), nullptr};
  platform::use_huge_pages_for_large_blocks(argv);
  platform::limit_allocator_caches();
  const auto shown = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? "[" + std::string(value) + "]" : std::string("(unset)");
  };
  std::string name;
  std::getline(std::ifstream("/proc/self/comm"), name);
  void* block = std::malloc(8 << 20);
  std::memset(block, 1, 8 << 20);
  std::printf("name %s\ntunables %s\nbefore %s\nhuge pages %s\n", name.c_str(),
              shown("GLIBC_TUNABLES").c_str(), shown("QUELLMOOR_TUNABLES_BEFORE").c_str(),
              asks_for_huge_pages(block) ? "asked" : "not asked");
  std::free(block);
  std::fflush(stdout);
  std::_Exit(0);
}();

std::string huge_page_mode() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::stringstream text;
  text << mode.rdbuf();
  return text.str();
}

TEST(HugePages, TheSecondStartAsksAndPutsTheEnvironmentBack) {
#if !QUELL_LIBC_ALLOCATOR
  GTEST_SKIP() << "the C library's allocator is not the one in use";
#endif
  if (!huge_pages_only_when_asked(huge_page_mode()))
    GTEST_SKIP() << "this system's huge pages are not given only when asked: " << huge_page_mode();
  struct Case {
    std::optional<std::string> tunables;
    std::string shown;
    bool asked;
  };
  const Case cases[] = {
      {std::nullopt, "(unset)", true},
      {"", "[]", true},
      {"glibc.malloc.arena_max=4", "[glibc.malloc.arena_max=4]", true},
      {"glibc.malloc.hugetlb=0", "[glibc.malloc.hugetlb=0]", false},  // the user's choice
  };
  // The system's name of the process, as it shows in process lists.
  const std::string name =
      std::filesystem::path(test::own_executable()).filename().string().substr(0, 15);
  for (const Case& c : cases) {
    test::ProcessOptions options;
    options.env = {{"QUELL_HUGE_PAGES_PROBE", "1"},
                   {"GLIBC_TUNABLES", c.tunables},
                   {"QUELLMOOR_TUNABLES_BEFORE", std::nullopt}};
    const auto child = test::run_process({test::own_executable()}, options);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_EQ(child.out, "name " + name + "\ntunables " + c.shown +
                             "\nbefore (unset)\nhuge pages " + (c.asked ? "asked" : "not asked") +
                             "\n")
        << c.tunables.value_or("(unset)");
  }
}

}  // namespace
}  // namespace quell
