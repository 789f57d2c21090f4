// How the allocator keeps the memory the process has freed.
#pragma once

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

}  // namespace quell::platform
