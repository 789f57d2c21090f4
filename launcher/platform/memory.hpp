// How the allocator keeps the memory the process has freed, and where it
// takes new memory from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quell::platform {

// Called once at start-up, before other threads run. Large blocks (a
// decoded picture, a texture's storage, a download's body) go back to the
// system as soon as they are freed, and no thread's allocation area keeps
// more than a few MiB free at its end. Each thread allocates from an area
// of its own: a picture worker that decoded a large picture would otherwise
// keep that memory for the next one, in every worker's area, and giving it
// back later by trimming every area makes the window take its own drawing
// memory from the system again, page by page.
void limit_allocator_caches();

// Called first thing by a process that opens the window, with its
// arguments, before any other thread runs. New memory costs a fault for
// every page the first time it is touched, which on a virtual machine can
// take 10 µs a page: the renderer clears a picture's texture storage as it
// allocates it, 20 MB for 1920 x 1920 with its mipmaps, and that one frame
// took 50 to 70 ms. In huge pages it takes 4 to 20.
// Where the system gives huge pages only to memory that asks for them
// (Linux's "madvise" mode), the C library asks only when told so as the
// process starts. The program then starts itself again, once, in place and
// told so, and the second start puts the environment back as it was before
// anything else runs: what the launcher starts (the game, a browser)
// inherits nothing. Does nothing when the environment already says whether
// to ask, when the system gives huge pages to all memory or to none, under
// a sanitizer's allocator, and on macOS.
void use_huge_pages_for_large_blocks(char** argv);

// The two decisions behind it, apart for testing.
// Whether a huge-page mode (the text of the system's setting, the chosen
// mode in brackets: "always [madvise] never") gives them only when asked.
bool huge_pages_only_when_asked(std::string_view mode);
// The C library's settings (`tunables`, none when not set) with huge pages
// asked for; none when they already say whether to ask.
std::optional<std::string> tunables_with_huge_pages(std::optional<std::string_view> tunables);

}  // namespace quell::platform
