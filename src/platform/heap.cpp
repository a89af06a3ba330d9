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
    // The heap's address space is taken in one piece of 512 MiB now and
    // marked for large pages: a large list or document then costs one page
    // fault per 2 MiB instead of one per 4 KiB. Address space is not memory:
    // only the pages used count, and the heap keeps what it used (up to its
    // peak) instead of handing it back and faulting it in again next time.
    constexpr int kReserve = 512 << 20;
    mallopt(M_TRIM_THRESHOLD, kReserve);
    mallopt(M_TOP_PAD, kReserve);
    // (Blocks above the mmap threshold bypass the heap.)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const auto begin = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void *grow = std::malloc(512 << 10);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (begin + huge - 1) & ~(huge - 1);
    if (grow && end > from)
        madvise(reinterpret_cast<void *>(from), end - from, MADV_HUGEPAGE);
    std::free(grow);
    // Later growth, should the heap ever pass the reserve, in 64 MiB steps.
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
}

} // namespace qolva::platform
