#include "launcher/platform/memory.hpp"

#include <malloc.h>

// Under AddressSanitizer the sanitizer's allocator serves every allocation
// and the C library's arenas are never set up: trimming them reads through
// null pointers. There is nothing of the C library's to give back then.
#if defined(__SANITIZE_ADDRESS__)
#define QUELL_LIBC_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define QUELL_LIBC_ALLOCATOR 0
#endif
#endif
#ifndef QUELL_LIBC_ALLOCATOR
#define QUELL_LIBC_ALLOCATOR 1
#endif

namespace quell::platform {

void give_back_free_memory() {
#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
  malloc_trim(0);
#endif
}

}  // namespace quell::platform
