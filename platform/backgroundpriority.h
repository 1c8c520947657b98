#pragma once

// Lowers the scheduling priority (nice value) of the calling thread, and so
// of the programs it starts from now on, which inherit it. For bulk work on
// threads of its own (thumbnails of many files, the conversion program runs
// they need) that must not take the processor from the window's thread.
// Only ever lowers; false when the system refused.
bool lowerCurrentThreadPriority(int niceIncrement = 10);
