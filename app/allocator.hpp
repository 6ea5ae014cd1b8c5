// The C library allocator's settings for both programs, made first thing in main.
#pragma once

namespace qv::app {

// Buffers of tens of megabytes (a bridge message, an answer, an export's notes) are made
// on one thread and freed on another; with the C library's moving threshold such buffers
// stay in the heaps after the first one. Mapped and unmapped each time, they go straight
// back to the system.
void tune_allocator();

}  // namespace qv::app
