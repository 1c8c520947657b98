#include "platform/heaptuning.h"

// Before the test below: the C library's own headers are what define
// __GLIBC__, and without one of them the tuning was silently left out.
#include <cstdlib>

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
    // One heap for every thread. The network thread receives a pull answer
    // into a buffer of its full length; in a heap of the thread's own such a
    // block is mapped afresh for every answer and unmapped when the GUI
    // thread frees it, so each pull faulted all of its pages in again.
    mallopt(M_ARENA_MAX, 1);
#endif
}
