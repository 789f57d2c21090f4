// How much of the processor a thread of the launcher's may take.
#pragma once

#include <string_view>

namespace quell::platform {

// Names the calling thread after its job, as process lists and profilers
// show it (cut to the system's 15 characters).
void name_this_thread(std::string_view name);

// From now on the calling thread gives way to the others when they want
// the processor: background work (decoding pictures) then slows the
// window's frames, which a software renderer draws on every core, as
// little as it can, and still goes on when the machine is busy. Linux: the
// lowest priority (niceness 19), not the idle class, under which a loaded
// machine would hold pictures back for good; macOS: the utility quality of
// service. A refusal leaves the thread as it was.
void lower_this_thread_priority();

}  // namespace quell::platform
