// Giving the memory the process has freed back to the system.
#pragma once

namespace quell::platform {

// Hands the freed memory that the allocator keeps for later use back to the
// system. Each thread allocates from an area of its own, which keeps what
// was freed in it: after a picture fetch has decoded a large picture on its
// thread, that memory would otherwise stay with the process. Takes a few
// milliseconds at most; not for the UI thread.
void give_back_free_memory();

}  // namespace quell::platform
