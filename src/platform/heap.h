#pragma once
// Process-wide memory settings, made once at start-up before any window.

namespace qolva::platform {

// Prepares the heap for large lists and documents. A list of many thousand
// projects allocates several hundred thousand small texts; on a heap grown in
// the allocator's default steps of 128 KiB, one 4 KiB page at a time, the
// growth and its page faults, not the reading, dominate the time. The heap
// takes its address space in one piece on large pages instead.
void growHeapInLargeSteps();

} // namespace qolva::platform
