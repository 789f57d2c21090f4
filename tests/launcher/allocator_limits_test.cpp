// What the allocator keeps of the memory a worker freed: a decoded picture
// goes back to the system when it is freed, not into the worker's area for
// the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "launcher/platform/libc_allocator.hpp"
#include "launcher/platform/memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quell {
namespace {

#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
// Takes `bytes`, touches every page and frees them again.
void use_and_free(std::size_t bytes) {
  void* block = std::malloc(bytes);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, bytes);
  std::free(block);
}

// Free bytes kept in the allocation areas of every thread.
std::size_t kept_free() {
  return mallinfo2().fordblks;
}
#endif

// Left to itself the C library raises the size from which blocks are
// mappings of their own to the largest one freed: a worker's next picture
// then stays in its area once freed (12 MiB here), and so on for each worker.
TEST(AllocatorLimits, APictureAWorkerFreesGoesBackToTheSystem) {
#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
  platform::limit_allocator_caches();
  std::size_t before = 0, after = 0;
  std::thread worker([&] {
    use_and_free(16 << 20);  // the largest picture so far
    before = kept_free();
    use_and_free(12 << 20);  // the next one
    after = kept_free();
  });
  worker.join();
  EXPECT_LT(after, before + (1 << 20)) << "kept " << (after - before) << " bytes";
#else
  GTEST_SKIP() << "the C library's allocator is not the one in use";
#endif
}

}  // namespace
}  // namespace quell
