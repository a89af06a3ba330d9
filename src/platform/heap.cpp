#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qolva::platform {

void growHeapInLargeSteps()
{
#if defined(__GLIBC__)
    // The extra room is address space until it is used; when the heap
    // shrinks again, at most this much stays with the process.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

} // namespace qolva::platform
