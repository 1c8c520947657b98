#include "platform/heaptuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepLargeBlocksInHeap()
{
#ifdef __GLIBC__
    // Blocks below this come from the heap (the default moves up to 32 MB at
    // most); up to this much free memory at the heap's top stays there.
    constexpr int kKept = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kKept);
    mallopt(M_TRIM_THRESHOLD, kKept);
#endif
}
