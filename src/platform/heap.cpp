#include "platform/heap.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qolva::platform {

void growHeapInLargeSteps()
{
#if defined(__GLIBC__)
    constexpr size_t kStep = size_t(64) << 20;
    // Memory set aside this way is address space until it is used; when the
    // heap shrinks again, at most one step stays with the process.
    mallopt(M_TOP_PAD, int(kStep));
    // The first step is taken now and marked for large pages, so that a
    // large list is not read one 4 KiB page fault at a time.
    const auto begin = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // (Blocks above the mmap threshold, at most 32 MiB, bypass the heap.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    void *grow = std::malloc(16 << 20);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (begin + huge - 1) & ~(huge - 1);
    if (grow && end > from)
        madvise(reinterpret_cast<void *>(from), end - from, MADV_HUGEPAGE);
    std::free(grow);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace qolva::platform
