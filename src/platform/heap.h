#pragma once
// Process-wide memory settings, made once at start-up before any window.

namespace qolva::platform {

// Prepares the heap for large lists and documents: its address space is
// taken in one piece on large pages, and blocks up to that size, a list's
// text blocks included, are served from it, so a start with a large list
// faults in a few large pages instead of thousands of small ones.
// bench_projectlist's BM_StartToList shows the gain (its last argument 1
// with the set-up, 0 without).
void growHeapInLargeSteps();

} // namespace qolva::platform
