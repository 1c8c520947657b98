#pragma once

// Keeps large freed blocks in the process's heap for reuse. A library's pull
// answer and what is made of it are tens of megabytes, freed at the end of
// every pull; left to the defaults the allocator returns such blocks to the
// system and the next pull faults every page in again, which on a virtual
// machine costs more than the pull's own work. Call once, first thing.
void keepLargeBlocksInHeap();
