#pragma once
// Process-wide memory settings, made once at start-up before any window.

namespace qolva::platform {

// Lets the heap grow in large steps. A list of many thousand projects
// allocates several hundred thousand small texts; grown in the allocator's
// default steps of 128 KiB, the heap is extended thousands of times while the
// list is read, and that, not the reading, dominates the time.
void growHeapInLargeSteps();

} // namespace qolva::platform
