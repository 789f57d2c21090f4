// Whether the C library's allocator serves the process's allocations:
// QUELL_LIBC_ALLOCATOR is 1 then, 0 under a sanitizer whose allocator
// serves every allocation (the C library's allocator settings have nothing
// to act on then).
#pragma once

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
